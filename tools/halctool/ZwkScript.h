#pragma once
// Compiles the script language of UI movies into one action block (the body
// of a tag 12): var, function (closures), if/else, while, for, return, new,
// array and object literals, operators, members, calls; trace, fscommand2,
// fscommand (getURL2 of "FSCommand:" + command), getURL and the timeline
// calls become their actions; new constructs a name or a member (new a.b.C()). Only actions of
// Actions.def are emitted. A block that pushes strings opens with one
// constant pool in order of first appearance in the source (function and
// parameter names too); adjacent pushes merge; integer literals push as
// type 7, other numbers as type 6. Identical source gives identical bytes.
#include <cstdint>
#include <string>
#include <vector>

namespace zwk {

// False with "LINE:COL message" for source it cannot compile.
bool CompileScript(const std::string& source, std::vector<uint8_t>& block, std::string& message);

}  // namespace zwk
