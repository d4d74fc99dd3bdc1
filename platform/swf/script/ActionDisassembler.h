#pragma once
// Lists an action block (a tag-12 body or a function body) one action a
// line: "OFFSET CODE NAME OPERANDS" with the decimal offset in the block and
// the code as %02X; push items as c3, "text", 7, 1.5d, 1.5f, r0, null,
// undefined, true; branches as +N ->TARGET; functions as "name" (a, b) SIZE
// with their bodies two spaces deeper. A record that does not fit its block
// prints "bad record" and ends the listing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace swf::script {

enum class OperandKind { None, Frame, Label, Goto2, Push, Pool, Register, Branch, Function, Url, Flags };

struct ActionInfo {
    uint8_t code;
    const char* name;
    OperandKind operands;
    int pops;    // -1: decided by the stack
    int pushes;  // -1: decided by the record or the stack
};

// Text in double quotes, control characters, '"' and '\\' as \xNN, so a
// listing stays one line per record whatever the movie holds.
std::string QuoteText(const char* s, std::size_t n);

// The row of Actions.def for code, or null for an action the stage does not know.
const ActionInfo* FindAction(uint8_t code);
const std::vector<ActionInfo>& Actions();

// Appends the listing of [data, data + size) to lines, each prefixed by
// indent spaces; offsets count from base (a function body's offset in its
// block). False when a bad record ended it.
bool Disassemble(const uint8_t* data, std::size_t size, int indent, std::vector<std::string>& lines,
                 std::size_t base = 0);

}  // namespace swf::script
