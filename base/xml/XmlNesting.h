#pragma once
// Limits every XML text meets before a parser sees it. The parsers recurse
// once per nested element, so a hostile depth would overflow the stack; and
// TinyXML steps over a UTF-8 sequence by its lead byte, past a terminator
// that ends it early.
#include <cstddef>
#include <vector>

class XmlNesting {
public:
    // The deepest element nesting a document may have (the root is depth 1).
    static constexpr int kMaxDepth = 256;
    // Zero bytes after a text's end: room for the longest UTF-8 sequence.
    static constexpr std::size_t kPadding = 8;

    // True when no element of the NUL-terminated text lies deeper than
    // kMaxDepth as either parser (rapidxml, TinyXML) reads it. Tags are
    // counted as written (comments, CDATA, processing instructions, DOCTYPEs
    // and quoted attribute values skipped as that parser skips them);
    // malformed text is left to the parser.
    static bool WithinDepth(const char* text);
    // The first `size` bytes of text followed by kPadding zero bytes.
    static std::vector<char> Padded(const char* text, std::size_t size);
};
