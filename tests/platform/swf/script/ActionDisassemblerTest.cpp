// The action table and its listing: one case per row of Actions.def (a test
// checks that every row has one), the two blocks worked out by hand, and
// records that do not fit their block.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/swf/script/ActionDisassembler.h"

namespace {

using Bytes = std::vector<uint8_t>;
using swf::script::Disassemble;

// Turns a block of action bytes into its listing, one string per record, which the tests compare
// whole with expected lines. Blocks are spelled out as raw bytes, with Text and Cat supplying the
// strings and joining the pieces. The table in Cases drives two tests: one lists each record
// alone, the other holds the table against Actions(). The remaining tests list longer blocks,
// where offsets, nested function bodies and damaged records matter.
std::vector<std::string> List(const Bytes& block) {
    std::vector<std::string> lines;
    Disassemble(block.data(), block.size(), 0, lines);
    return lines;
}

// Strings in a record end with a zero byte, so Text("") is not empty: it gives the single byte
// that stands for the name of an anonymous function.
Bytes Text(const std::string& s) {
    Bytes out(s.begin(), s.end());
    out.push_back(0);
    return out;
}

// Adds no lengths or separators, so the length words written by hand in the callers must already
// count the joined strings.
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// One record per row: its bytes and the line it lists as.
const std::map<uint8_t, std::pair<Bytes, std::string>>& Cases() {
    // Each key repeats the first byte of its record. Multi-byte numbers are low byte first: the
    // Push length 0x19 is 25, made up of items of 4, 5, 1, 1, 2, 2, 5, 2 and 3 bytes, and the last
    // item, 00 01, reads as c256. Branch targets count from the end of the 5-byte record, so -5
    // gives ->0 and +7 gives ->12. A second entry with the same key would be dropped silently by
    // the map.
    static const std::map<uint8_t, std::pair<Bytes, std::string>> cases = {
        {0x00, {{0x00}, "0 00 End"}},
        {0x04, {{0x04}, "0 04 NextFrame"}},
        {0x05, {{0x05}, "0 05 PreviousFrame"}},
        {0x06, {{0x06}, "0 06 Play"}},
        {0x07, {{0x07}, "0 07 Stop"}},
        {0x81, {{0x81, 0x02, 0x00, 0x05, 0x00}, "0 81 GotoFrame 5"}},
        {0x8C, {Cat({{0x8C, 0x05, 0x00}, Text("menu")}), "0 8C GoToLabel \"menu\""}},
        {0x9F, {{0x9F, 0x03, 0x00, 0x03, 0x02, 0x00}, "0 9F GotoFrame2 play bias 2"}},
        {0x96, {Cat({{0x96, 0x19, 0x00, 0x00}, Text("hi"), {0x01, 0x00, 0x00, 0xC0, 0x3F, 0x02, 0x03, 0x04, 0x01,
                                                              0x05, 0x01, 0x07, 0xFF, 0xFF, 0xFF, 0xFF, 0x08, 0x03,
                                                              0x09, 0x00, 0x01}}),
                "0 96 Push \"hi\" 1.5f null undefined r1 true -1 c3 c256"}},
        {0x17, {{0x17}, "0 17 Pop"}},
        {0x4C, {{0x4C}, "0 4C PushDuplicate"}},
        {0x4D, {{0x4D}, "0 4D StackSwap"}},
        {0x88, {Cat({{0x88, 0x06, 0x00, 0x02, 0x00}, Text("a"), Text("b")}), "0 88 ConstantPool 2 \"a\" \"b\""}},
        {0x87, {{0x87, 0x01, 0x00, 0x02}, "0 87 StoreRegister r2"}},
        {0x1C, {{0x1C}, "0 1C GetVariable"}},
        {0x1D, {{0x1D}, "0 1D SetVariable"}},
        {0x3C, {{0x3C}, "0 3C DefineLocal"}},
        {0x4E, {{0x4E}, "0 4E GetMember"}},
        {0x4F, {{0x4F}, "0 4F SetMember"}},
        {0x22, {{0x22}, "0 22 GetProperty"}},
        {0x23, {{0x23}, "0 23 SetProperty"}},
        {0x47, {{0x47}, "0 47 Add2"}},
        {0x0B, {{0x0B}, "0 0B Subtract"}},
        {0x0C, {{0x0C}, "0 0C Multiply"}},
        {0x0D, {{0x0D}, "0 0D Divide"}},
        {0x3F, {{0x3F}, "0 3F Modulo"}},
        {0x50, {{0x50}, "0 50 Increment"}},
        {0x51, {{0x51}, "0 51 Decrement"}},
        {0x49, {{0x49}, "0 49 Equals2"}},
        {0x66, {{0x66}, "0 66 StrictEquals"}},
        {0x48, {{0x48}, "0 48 Less2"}},
        {0x67, {{0x67}, "0 67 Greater"}},
        {0x12, {{0x12}, "0 12 Not"}},
        {0x44, {{0x44}, "0 44 TypeOf"}},
        {0x4A, {{0x4A}, "0 4A ToNumber"}},
        {0x4B, {{0x4B}, "0 4B ToString"}},
        {0x99, {{0x99, 0x02, 0x00, 0xFB, 0xFF}, "0 99 Jump -5 ->0"}},
        {0x9D, {{0x9D, 0x02, 0x00, 0x07, 0x00}, "0 9D If +7 ->12"}},
        {0x9B, {Cat({{0x9B, 0x0A, 0x00}, Text("f"), {0x02, 0x00}, Text("a"), Text("b"), {0x00, 0x00}}),
                "0 9B DefineFunction \"f\" (a, b) 0"}},
        {0x3D, {{0x3D}, "0 3D CallFunction"}},
        {0x52, {{0x52}, "0 52 CallMethod"}},
        {0x3E, {{0x3E}, "0 3E Return"}},
        {0x40, {{0x40}, "0 40 NewObject"}},
        {0x53, {{0x53}, "0 53 NewMethod"}},
        {0x43, {{0x43}, "0 43 InitObject"}},
        {0x42, {{0x42}, "0 42 InitArray"}},
        {0x83, {Cat({{0x83, 0x07, 0x00}, Text("u.x"), Text("_b")}), "0 83 GetURL \"u.x\" \"_b\""}},
        {0x9A, {{0x9A, 0x01, 0x00, 0x40}, "0 9A GetURL2 64"}},
        {0x26, {{0x26}, "0 26 Trace"}},
        {0x2D, {{0x2D}, "0 2D FSCommand2"}},
    };
    return cases;
}

// Each block holds one record and mostly no End, so running out of bytes exactly at a record
// boundary must add no line. The If target 12 lies past its 5-byte block and is still listed as
// computed.
TEST(ActionDisassemblerTest, EveryRowListsItsRecord) {
    for (const auto& [code, c] : Cases()) {
        // The cast makes a failure print the code as a number; a uint8_t would be streamed as a
        // character.
        EXPECT_EQ(List(c.first), std::vector<std::string>{c.second}) << std::hex << int(code);
    }
}

TEST(ActionDisassemblerTest, EveryRowOfTheTableHasACaseAndCodesAreUnique) {
    std::set<uint8_t> seen;
    for (const swf::script::ActionInfo& info : swf::script::Actions()) {
        // insert reports false in second when the code was already seen, which is how a duplicate
        // row shows up.
        EXPECT_TRUE(seen.insert(info.code).second) << info.name;
        EXPECT_EQ(Cases().count(info.code), 1u) << info.name;
        // Codes from 0x80 up are followed by a length word and operands; lower ones are a single
        // byte. The comparison checks both directions at once.
        EXPECT_EQ(info.code >= 0x80, info.operands != swf::script::OperandKind::None) << info.name;
    }
    // With each row found in Cases, equal sizes also rule out the reverse: a case whose row is
    // gone from the table.
    EXPECT_EQ(seen.size(), Cases().size());
}

TEST(ActionDisassemblerTest, TraceOfOneAndAHalf) {
    // The double 1.5 is 0x3FF8000000000000, stored high word first with each word low byte first:
    // 00 00 F8 3F, then four zeros. Type byte and value make 9 bytes, so after the 3-byte header
    // the next record starts at 12.
    const Bytes block = {0x96, 0x09, 0x00, 0x06, 0x00, 0x00, 0xF8, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x26, 0x00};
    EXPECT_EQ(List(block), (std::vector<std::string>{"0 96 Push 1.5d", "12 26 Trace", "13 00 End"}));
}

TEST(ActionDisassemblerTest, ChooseBlockWithItsFunctions) {
    // A function's body follows its record and is not counted in the record's length, only in the
    // size word that ends it. The first one starts at 70 and takes 3 + 16 bytes, so its 20-byte
    // body runs from 89 up to 109, where the outer code resumes.
    const Bytes block = Cat({{0x88, 0x43, 0x00, 0x07, 0x00},
                             Text("choose"), Text("what"), Text("send"), Text("onMainMenuSelect"),
                             Text("btnWorkouts"), Text("onRelease"), Text("workouts"),
                             {0x9B, 0x10, 0x00}, Text("choose"), {0x01, 0x00}, Text("what"), {0x14, 0x00},
                             {0x96, 0x02, 0x00, 0x08, 0x01, 0x1C, 0x96, 0x09, 0x00, 0x08, 0x03, 0x08, 0x02, 0x07, 0x03,
                              0x00, 0x00, 0x00, 0x2D, 0x17},
                             {0x96, 0x02, 0x00, 0x08, 0x04, 0x1C, 0x96, 0x02, 0x00, 0x08, 0x05, 0x9B, 0x05, 0x00, 0x00,
                              0x00, 0x00, 0x0E, 0x00, 0x96, 0x09, 0x00, 0x08, 0x06, 0x07, 0x01, 0x00, 0x00, 0x00, 0x08,
                              0x00, 0x3D, 0x17, 0x4F, 0x00}});
    // Stops the test early if a byte was lost or added, since that would shift the offsets
    // expected below.
    ASSERT_EQ(block.size(), 144u);
    // Body lines are indented by two spaces, but their offsets still count from the start of the
    // whole block.
    EXPECT_EQ(List(block),
              (std::vector<std::string>{
                  "0 88 ConstantPool 7 \"choose\" \"what\" \"send\" \"onMainMenuSelect\" \"btnWorkouts\" \"onRelease\" "
                  "\"workouts\"",
                  "70 9B DefineFunction \"choose\" (what) 20",
                  "  89 96 Push c1",
                  "  94 1C GetVariable",
                  "  95 96 Push c3 c2 3",
                  "  107 2D FSCommand2",
                  "  108 17 Pop",
                  "109 96 Push c4",
                  "114 1C GetVariable",
                  "115 96 Push c5",
                  "120 9B DefineFunction \"\" () 14",
                  "  128 96 Push c6 1 c0",
                  "  140 3D CallFunction",
                  "  141 17 Pop",
                  "142 4F SetMember",
                  "143 00 End",
              }));
}

TEST(ActionDisassemblerTest, RecordsThatDoNotFitEndTheBlock) {
    // The lines are the complete listing, so a case also fails if anything is listed after the bad
    // record.
    struct Case {
        const char* what;
        Bytes block;
        std::vector<std::string> lines;
    };
    // How much is listed depends on what fails. If the length word is cut or runs past the block,
    // the record gets no line of its own. If the operands are wrong, the offset, code and name
    // stay but no operand is shown, even the readable r1 of the StoreRegister case. A body that is
    // too long (9 bytes claimed, 1 present) leaves the function's line whole and puts the error at
    // the body's indent. Code 0x69 is below 0x80, so it is passed as one byte and Play follows at
    // 1.
    const std::vector<Case> cases = {
        {"length past the block", {0x06, 0x96, 0x05, 0x00, 0x07}, {"0 06 Play", "bad record"}},
        {"length word cut", {0x96, 0x05}, {"bad record"}},
        {"push item cut", {0x96, 0x02, 0x00, 0x07, 0x01}, {"0 96 Push", "bad record"}},
        {"push type 10", {0x96, 0x01, 0x00, 0x0A}, {"0 96 Push", "bad record"}},
        {"string without end", {0x8C, 0x02, 0x00, 'a', 'b'}, {"0 8C GoToLabel", "bad record"}},
        {"function body past the block",
         Cat({{0x9B, 0x05, 0x00}, Text(""), {0x00, 0x00, 0x09, 0x00}, {0x06}}),
         {"0 9B DefineFunction \"\" () 9", "  bad record"}},
        {"operands left over", {0x87, 0x02, 0x00, 0x01, 0x02}, {"0 87 StoreRegister", "bad record"}},
        {"unknown code is listed and passed", {0x69, 0x06}, {"0 69 unknown", "1 06 Play"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(List(c.block), c.lines) << c.what;
    }
}

}  // namespace
