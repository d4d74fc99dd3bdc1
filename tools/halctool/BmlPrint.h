#pragma once
// The tree of a binary XML image as `halctool bml dump` prints it: one line
// per node, two spaces per open section.
class BinXmlReader;

namespace halctool {

// The reader must be valid (its whole stream checked).
void PrintBmlTree(BinXmlReader& reader);

}  // namespace halctool
