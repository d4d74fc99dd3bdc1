/*
 * Compiles script source straight to SWF action bytes, without a syntax tree. Lex cuts the text
 * into tokens, the Compiler's constructor gathers names and strings into a constant pool, and
 * Compile walks the tokens by recursive descent, writing stack code through an Emitter as it
 * reads. Where bytes must come in another order than the source, as with call arguments or a for
 * loop's update, the part goes into its own Emitter and is appended later. The pool record is
 * built last but placed first, since compiling can still add strings. An error is thrown and ends
 * the whole script.
 */
#include "tools/halctool/ZwkScript.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/swf/script/ActionCodes.h"

namespace zwk {

namespace {

using swf::script::Action;

// Ends the whole compilation; CompileScript turns it into its return value and message.
struct Failure {
    std::string message;
};

enum class T { Name, Number, String, Punct, End };

// text is the source spelling, except for strings, where it is the decoded value. A string can
// therefore read "(" or "var", which is why Is and IsWord test the type as well. number and
// integer mean something for numbers only.
struct Token {
    T type;
    std::string text;
    double number = 0;
    bool integer = false;
    int line = 1, column = 1;
};

[[noreturn]] void Fail(const Token& at, const std::string& what) {
    throw Failure{std::to_string(at.line) + ":" + std::to_string(at.column) + " " + what};
}

// Four hexadecimal digits at s[at] as one UTF-16 unit.
bool HexUnit(const std::string& s, std::size_t at, uint32_t& unit) {
    if (at + 4 > s.size()) {
        return false;
    }
    unit = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        const char c = s[i];
        const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                     : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                                            : -1;
        if (d < 0) {
            return false;
        }
        unit = unit << 4 | uint32_t(d);
    }
    return true;
}

// Strings are UTF-8 in the movie; a lone surrogate is written as its own three bytes.
void AppendUtf8(std::string& out, uint32_t c) {
    // Each range adds one continuation byte of six bits: 0xE9 becomes C3 A9, and 0x1F600 becomes
    // F0 9F 98 80.
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | c >> 6);
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | c >> 12);
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | c >> 18);
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Lines and columns count from 1, columns in bytes, so a two-byte UTF-8 character moves the column
// by two. The returned list ends with an End token even for empty source, which Peek and Next rely
// on to stay inside it.
std::vector<Token> Lex(const std::string& s) {
    std::vector<Token> out;
    int line = 1, column = 1;
    std::size_t i = 0;
    auto advance = [&](std::size_t n) {
        for (std::size_t k = 0; k < n && i < s.size(); ++k, ++i) {
            if (s[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
    };
    // The first match wins, so longer signs must stand before their own beginnings: with "=" ahead
    // of "==", a == b would come out as two assignments.
    static const char* const puncts[] = {"===", "!==", "==", "!=", "<=", ">=", "&&", "||", "++", "--", "+=", "-=",
                                         "*=", "/=", "{", "}", "(", ")", "[", "]", ";", ",", ".", ":", "=", "<",
                                         ">", "+", "-", "*", "/", "%", "!", "?"};
    while (i < s.size()) {
        const char c = s[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            advance(1);
            continue;
        }
        if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
            while (i < s.size() && s[i] != '\n') {
                advance(1);
            }
            continue;
        }
        if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            const std::size_t end = s.find("*/", i + 2);
            if (end == std::string::npos) {
                Fail(Token{T::End, "", 0, false, line, column}, "comment without end");
            }
            advance(end + 2 - i);
            continue;
        }
        // End serves as "nothing matched yet" until one of the branches sets the type; the check
        // after the sign table depends on it.
        Token t{T::End, "", 0, false, line, column};
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '$') {
            std::size_t j = i;
            while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '_' || s[j] == '$')) {
                ++j;
            }
            t.type = T::Name;
            t.text = s.substr(i, j - i);
            advance(j - i);
        } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                   (c == '.' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
            const char* begin = s.c_str() + i;
            char* end = nullptr;
            t.number = std::strtod(begin, &end);
            const std::string text(begin, std::size_t(end - begin));
            t.type = T::Number;
            t.text = text;
            // Only a number spelled without point or exponent and within 32-bit range is an
            // integer: 2147483647 is, while 2147483648, 1.0 and 1e3 are pushed as doubles.
            t.integer = text.find_first_of(".eE") == std::string::npos && t.number <= 2147483647.0;
            advance(text.size());
        } else if (c == '"' || c == '\'') {
            std::string value;
            std::size_t j = i + 1;
            for (; j < s.size() && s[j] != c; ++j) {
                if (s[j] == '\n') {
                    Fail(t, "string without end");
                }
                if (s[j] == '\\' && j + 1 < s.size() && s[j + 1] == 'u') {
                    uint32_t unit = 0;
                    if (!HexUnit(s, j + 2, unit)) {
                        Fail(t, "\\u needs four hexadecimal digits");
                    }
                    // j stops on the last hex digit, not after it, because the loop's own ++j
                    // takes the next step.
                    j += 5;
                    // A high surrogate and its low one make one character.
                    uint32_t low = 0;
                    if (unit >= 0xD800 && unit < 0xDC00 && j + 2 < s.size() && s[j + 1] == '\\' && s[j + 2] == 'u' &&
                        HexUnit(s, j + 3, low) && low >= 0xDC00 && low < 0xE000) {
                        // For D83D followed by DE00 this is 0x10000 + (0x3D << 10) + 0x200 =
                        // 0x1F600.
                        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                        j += 6;
                    }
                    AppendUtf8(value, unit);
                } else if (s[j] == '\\' && j + 1 < s.size()) {
                    // An unknown escape stands for the character itself, which covers quotes and
                    // the backslash.
                    const char e = s[++j];
                    value += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
                } else {
                    value += s[j];
                }
            }
            if (j >= s.size()) {
                Fail(t, "string without end");
            }
            // Strings are written with a closing zero, in the pool and in records, so one inside
            // would cut the string short and shift all that follow it.
            if (value.find('\0') != std::string::npos) {
                Fail(t, "strings cannot hold a zero character");
            }
            t.type = T::String;
            t.text = value;
            advance(j + 1 - i);
        } else {
            for (const char* p : puncts) {
                if (s.compare(i, std::strlen(p), p) == 0) {
                    t.type = T::Punct;
                    t.text = p;
                    break;
                }
            }
            if (t.type != T::Punct) {
                Fail(t, std::string("unexpected character '") + c + "'");
            }
            advance(t.text.size());
        }
        out.push_back(t);
    }
    out.push_back(Token{T::End, "", 0, false, line, column});
    return out;
}

// Name refuses these words, so they cannot be declared or used as parameters or as members after a
// dot. Keys of an object literal are read without Name and may be any of them.
bool IsKeyword(const std::string& s) {
    static const char* const words[] = {"var",  "function", "if",   "else", "while",     "for",  "return",
                                        "new",  "true",     "false", "null", "undefined", "this", "typeof"};
    for (const char* w : words) {
        if (s == w) {
            return true;
        }
    }
    return false;
}

// These count as actions only directly before "("; elsewhere, as in x = stop, they are plain
// variables. After a dot they are ordinary method names.
bool IsActionCall(const std::string& s) {
    static const char* const names[] = {"trace",     "fscommand2", "fscommand",   "getURL",      "play",        "stop",
                                        "nextFrame", "prevFrame",  "gotoAndPlay", "gotoAndStop"};
    for (const char* n : names) {
        if (s == n) {
            return true;
        }
    }
    return false;
}

// One block of actions with its branch fix-ups; pushes merge unless a
// branch lands between them.
class Emitter {
public:
    std::vector<uint8_t> bytes;

    // Any action closes the open push, since an item added to that push later would reach the
    // stack before the action runs.
    void Op(Action a) {
        bytes.push_back(uint8_t(a));
        lastPush_ = std::string::npos;
    }
    // The payload must not exceed 65535 bytes, since its length is written in 16 bits, low byte
    // first.
    void Record(Action a, const std::vector<uint8_t>& payload) {
        bytes.push_back(uint8_t(a));
        bytes.push_back(uint8_t(payload.size()));
        bytes.push_back(uint8_t(payload.size() >> 8));
        bytes.insert(bytes.end(), payload.begin(), payload.end());
        lastPush_ = std::string::npos;
    }
    // Appends one typed push item, into the push just before when there is one.
    void PushItem(const std::vector<uint8_t>& item) {
        if (lastPush_ == std::string::npos || lastPush_ + 3 > bytes.size()) {
            lastPush_ = bytes.size();
            bytes.push_back(uint8_t(Action::Push));
            bytes.push_back(0);
            bytes.push_back(0);
        }
        bytes.insert(bytes.end(), item.begin(), item.end());
        // The length is rewritten after each item. An integer (5 bytes) followed by a one-byte
        // pool index (2 bytes) gives one push record with length 7.
        const std::size_t length = bytes.size() - lastPush_ - 3;
        bytes[lastPush_ + 1] = uint8_t(length);
        bytes[lastPush_ + 2] = uint8_t(length >> 8);
    }
    // A branch whose target is set later; returns where its offset lives.
    std::size_t Branch(Action a) {
        // The zero offset is a placeholder; the caller has to pass the returned position to Land
        // or Patch.
        Record(a, {0, 0});
        return bytes.size() - 2;
    }
    void Land(std::size_t fixup) { Patch(fixup, bytes.size()); }
    void Patch(std::size_t fixup, std::size_t target) {
        // Offsets count from the byte after the branch. A branch at byte 10 has its offset at 13
        // and ends at 15: landing at 20 stores 5, jumping back to 4 stores -11, written F5 FF.
        const long offset = long(target) - long(fixup + 2);
        bytes[fixup] = uint8_t(offset);
        bytes[fixup + 1] = uint8_t(offset >> 8);
        lastPush_ = std::string::npos;  // something lands here
    }
    // For a spot that a later branch will jump back to: the next push must start a record of its
    // own there, as a target inside an older one would not be an action boundary.
    void Mark() { lastPush_ = std::string::npos; }

    // Start of the push new items merge into, or npos.
    std::size_t lastPush_ = std::string::npos;
};

class Compiler {
public:
    // tokens is kept by reference and must outlive the compiler.
    explicit Compiler(const std::vector<Token>& tokens) : t_(tokens) {
        // The pool: names and strings by first appearance.
        for (std::size_t i = 0; i < t_.size(); ++i) {
            const Token& k = t_[i];
            const bool call = i + 1 < t_.size() && t_[i + 1].text == "(";
            // "this" is a keyword read as a variable: it needs its string too.
            const bool variable = !IsKeyword(k.text) || k.text == "this";
            if (k.type == T::String || (k.type == T::Name && variable && !(IsActionCall(k.text) && call))) {
                // The index is the pool's size before the insertion, and a repeated string adds
                // nothing, so order_ at the index stored for s is s itself.
                if (pool_.emplace(k.text, uint32_t(pool_.size())).second) {
                    order_.push_back(k.text);
                }
            }
            // fscommand pushes the URL's prefix, and an empty target when it has no argument.
            if (k.type == T::Name && k.text == "fscommand" && call) {
                for (const char* implied : {"FSCommand:", ""}) {
                    if (pool_.emplace(implied, uint32_t(pool_.size())).second) {
                        order_.push_back(implied);
                    }
                }
            }
        }
    }

    std::vector<uint8_t> Compile() {
        Emitter body;
        while (Peek().type != T::End) {
            Statement(body);
        }
        body.Op(Action::End);
        std::vector<uint8_t> out;
        if (!order_.empty()) {
            if (order_.size() > 65535) {
                Fail(Peek(), "more than 65535 names and strings");
            }
            // The strings follow their 16-bit count, each with a closing zero: x and hi give 02 00
            // 78 00 68 69 00.
            std::vector<uint8_t> payload = {uint8_t(order_.size()), uint8_t(order_.size() >> 8)};
            for (const std::string& s : order_) {
                payload.insert(payload.end(), s.begin(), s.end());
                payload.push_back(0);
            }
            if (payload.size() > 65535) {
                Fail(Peek(), "the constant pool is over 65535 bytes");
            }
            Emitter pool;
            pool.Record(Action::ConstantPool, payload);
            out = pool.bytes;
        }
        out.insert(out.end(), body.bytes.begin(), body.bytes.end());
        return out;
    }

private:
    // Looking past the end gives the End token again, so the parser can peek ahead without
    // checking the size.
    const Token& Peek(std::size_t ahead = 0) const { return t_[std::min(pos_ + ahead, t_.size() - 1)]; }
    const Token& Next() {
        const Token& k = Peek();
        if (pos_ < t_.size() - 1) {
            ++pos_;
        }
        return k;
    }
    bool Is(const char* text) const { return Peek().type == T::Punct && Peek().text == text; }
    bool IsWord(const char* word) const { return Peek().type == T::Name && Peek().text == word; }
    void Expect(const char* text) {
        if (!Is(text)) {
            Fail(Peek(), std::string("expected '") + text + "'");
        }
        Next();
    }
    std::string Name() {
        if (Peek().type != T::Name || IsKeyword(Peek().text)) {
            Fail(Peek(), "expected a name");
        }
        return Next().text;
    }

    void PushString(Emitter& e, const std::string& s) {
        // The first pass leaves out names it takes for global actions; as a
        // member ("this.stop()") such a name joins the pool here.
        const auto [at, added] = pool_.emplace(s, uint32_t(pool_.size()));
        if (added) {
            order_.push_back(s);
        }
        const uint32_t index = at->second;
        // Small indexes take the short item, so the first 256 strings of the pool cost two bytes
        // per use and later ones three.
        if (index < 256) {
            e.PushItem({8, uint8_t(index)});
        } else {
            e.PushItem({9, uint8_t(index), uint8_t(index >> 8)});
        }
    }
    void PushInteger(Emitter& e, int32_t v) {
        e.PushItem({7, uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(uint32_t(v) >> 24)});
    }
    void PushDouble(Emitter& e, double d) {
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        const uint32_t high = uint32_t(bits >> 32), low = uint32_t(bits);
        // The high half goes first, each half low byte first: 1.0, bits 3FF00000 00000000, is
        // written 00 00 F0 3F 00 00 00 00.
        e.PushItem({6, uint8_t(high), uint8_t(high >> 8), uint8_t(high >> 16), uint8_t(high >> 24), uint8_t(low),
                    uint8_t(low >> 8), uint8_t(low >> 16), uint8_t(low >> 24)});
    }

    void Block(Emitter& e) {
        if (Is("{")) {
            Next();
            while (!Is("}")) {
                if (Peek().type == T::End) {
                    Fail(Peek(), "expected '}'");
                }
                Statement(e);
            }
            Next();
        } else {
            Statement(e);
        }
    }

    void Statement(Emitter& e) {
        if (Is(";")) {
            Next();
            return;
        }
        if (Is("{")) {
            Block(e);
            return;
        }
        if (IsWord("var")) {
            Next();
            for (;;) {
                const std::string name = Name();
                // The name goes below the value on the stack; without an initialiser the value is
                // undefined.
                PushString(e, name);
                if (Is("=")) {
                    Next();
                    Value(e);
                } else {
                    e.PushItem({3});
                }
                e.Op(Action::DefineLocal);
                if (!Is(",")) {
                    break;
                }
                Next();
            }
            End();
            return;
        }
        // Only a function with a name is a declaration, and it needs no ';' after its body.
        // Without a name it falls through to Effect as an expression.
        if (IsWord("function") && Peek(1).type == T::Name) {
            Next();
            Function(e, Name());
            return;
        }
        if (IsWord("if")) {
            Next();
            Expect("(");
            Value(e);
            Expect(")");
            // The branch is taken on true, so the condition is inverted to jump over the body when
            // it fails. With an else the code runs: condition, Not, If to else, body, Jump to end,
            // else part.
            e.Op(Action::Not);
            const std::size_t toElse = e.Branch(Action::If);
            Block(e);
            if (IsWord("else")) {
                Next();
                const std::size_t toEnd = e.Branch(Action::Jump);
                e.Land(toElse);
                Block(e);
                e.Land(toEnd);
            } else {
                e.Land(toElse);
            }
            return;
        }
        if (IsWord("while")) {
            Next();
            e.Mark();
            const std::size_t top = e.bytes.size();
            Expect("(");
            Value(e);
            Expect(")");
            e.Op(Action::Not);
            const std::size_t toEnd = e.Branch(Action::If);
            Block(e);
            const std::size_t back = e.Branch(Action::Jump);
            e.Patch(back, top);
            e.Land(toEnd);
            return;
        }
        if (IsWord("for")) {
            Next();
            Expect("(");
            if (!Is(";")) {
                Statement(e);  // the initialiser ends with its ';'
            } else {
                Next();
            }
            e.Mark();
            const std::size_t top = e.bytes.size();
            std::size_t toEnd = std::string::npos;
            if (!Is(";")) {
                Value(e);
                e.Op(Action::Not);
                toEnd = e.Branch(Action::If);
            }
            Expect(";");
            // The update runs after the body: compile it aside.
            Emitter update;
            if (!Is(")")) {
                Effect(update);
            }
            Expect(")");
            Block(e);
            // The raw insert bypasses the emitter's note of the open push, so it is cleared on
            // both sides. The update's own branches are relative and survive the move.
            e.Mark();
            e.bytes.insert(e.bytes.end(), update.bytes.begin(), update.bytes.end());
            e.Mark();
            const std::size_t back = e.Branch(Action::Jump);
            e.Patch(back, top);
            if (toEnd != std::string::npos) {
                e.Land(toEnd);
            }
            return;
        }
        if (IsWord("return")) {
            Next();
            // A bare return gives undefined, so Return finds a value in either case.
            if (Is(";") || Is("}")) {
                e.PushItem({3});
            } else {
                Value(e);
            }
            e.Op(Action::Return);
            End();
            return;
        }
        Effect(e);
        End();
    }

    // The ';' may be left out before '}' and at the end of the script, nowhere else; a line break
    // does not replace it.
    void End() {
        if (Is(";")) {
            Next();
        } else if (!Is("}") && Peek().type != T::End) {
            Fail(Peek(), "expected ';'");
        }
    }

    // The name is empty for a function expression. The parameter list accepts a comma just before
    // its ')', as do arguments, arrays and objects.
    void Function(Emitter& e, const std::string& name) {
        Expect("(");
        std::vector<std::string> params;
        while (!Is(")")) {
            params.push_back(Name());
            if (!Is(")")) {
                Expect(",");
            }
        }
        Next();
        Emitter body;
        Expect("{");
        while (!Is("}")) {
            if (Peek().type == T::End) {
                Fail(Peek(), "expected '}'");
            }
            Statement(body);
        }
        Next();
        if (body.bytes.size() > 65535) {
            Fail(Peek(), "function body over 65535 bytes");
        }
        std::vector<uint8_t> payload(name.begin(), name.end());
        payload.push_back(0);
        payload.push_back(uint8_t(params.size()));
        payload.push_back(uint8_t(params.size() >> 8));
        for (const std::string& p : params) {
            payload.insert(payload.end(), p.begin(), p.end());
            payload.push_back(0);
        }
        // The record's own length covers only name, parameters and this size; the body follows the
        // record, and the size tells where it ends.
        payload.push_back(uint8_t(body.bytes.size()));
        payload.push_back(uint8_t(body.bytes.size() >> 8));
        e.Record(Action::DefineFunction, payload);
        e.bytes.insert(e.bytes.end(), body.bytes.begin(), body.bytes.end());
        e.Mark();
    }

    // An expression statement: assignments store, other values are dropped.
    void Effect(Emitter& e) {
        // Assignment is tried first because it consumes nothing when it declines. Pop then keeps
        // the stack level from statement to statement; calls such as stop() leave no value and get
        // none.
        if (Assignment(e)) {
            return;
        }
        if (Expression(e)) {
            e.Op(Action::Pop);
        }
    }

    // Target forms: name, a.b, a[b]. Returns false (nothing consumed) when
    // the statement is not an assignment or an increment.
    bool Assignment(Emitter& e) {
        // Find the extent of a plain target: name (. name | [ ... ])*
        std::size_t i = pos_;
        if (t_[i].type != T::Name || (IsKeyword(t_[i].text) && t_[i].text != "this")) {
            return false;
        }
        ++i;
        std::size_t lastDot = std::string::npos;
        // For a.b[c].d = 1 the scan ends on '=' with lastDot at the '.' before d. A call in the
        // target stops it at '(', so f().x = 1 is not taken for an assignment.
        while (i < t_.size()) {
            if (t_[i].text == "." && t_[i].type == T::Punct) {
                lastDot = i;
                i += 2;
            } else if (t_[i].text == "[" && t_[i].type == T::Punct) {
                int depth = 0;
                lastDot = i;
                for (; i < t_.size(); ++i) {
                    depth += t_[i].text == "[" ? 1 : t_[i].text == "]" ? -1 : 0;
                    if (depth == 0) {
                        break;
                    }
                }
                ++i;
            } else {
                break;
            }
        }
        if (i >= t_.size() || t_[i].type != T::Punct) {
            return false;
        }
        const std::string op = t_[i].text;
        // ++ and -- are known only here, after a target, so they work as statements or loop
        // updates but not inside an expression, and not in front of a name.
        if (op != "=" && op != "+=" && op != "-=" && op != "*=" && op != "/=" && op != "++" && op != "--") {
            return false;
        }
        const std::size_t end = i;
        if (lastDot == std::string::npos) {
            if (t_[pos_].text == "this") {
                Fail(t_[pos_], "cannot assign to this");
            }
            const std::string name = Next().text;
            PushString(e, name);
            // x += 2 becomes: push x, x; GetVariable; push 2; Add2; SetVariable. The first x waits
            // under the value for the store.
            if (op != "=") {
                PushString(e, name);
                e.Op(Action::GetVariable);
            }
            Next();
            Rhs(e, op);
            e.Op(Action::SetVariable);
            return true;
        }
        // Object part up to the last member, then the member's key.
        Primary(e, lastDot);
        // Primary stopped on this token: '.' for a named key, '[' for a computed one. For a.b.c =
        // 1 the stack holds a.b here, then gets "c" and 1 for SetMember.
        const bool dotted = t_[pos_].text == ".";
        Next();
        if (dotted) {
            PushString(e, Name());
        } else {
            Value(e);
            Expect("]");
        }
        if (pos_ != end) {
            Fail(Peek(), "unexpected token in an assignment target");
        }
        Next();
        if (op != "=") {
            Fail(t_[end], "only '=' assigns to members");
        }
        Value(e);
        e.Op(Action::SetMember);
        return true;
    }

    // Expects the old value on the stack unless op is "=", where the new value alone is the
    // result.
    void Rhs(Emitter& e, const std::string& op) {
        if (op == "++" || op == "--") {
            e.Op(op == "++" ? Action::Increment : Action::Decrement);
            return;
        }
        Value(e);
        if (op == "+=") {
            e.Op(Action::Add2);
        } else if (op == "-=") {
            e.Op(Action::Subtract);
        } else if (op == "*=") {
            e.Op(Action::Multiply);
        } else if (op == "/=") {
            e.Op(Action::Divide);
        }
    }

    // Used where a following action takes a value from the stack: x = stop() fails here, since
    // stop leaves none.
    void Value(Emitter& e) {
        if (!Expression(e)) {
            Fail(Peek(), "this expression has no value");
        }
    }

    // Returns whether the expression left a value.
    bool Expression(Emitter& e) { return Or(e); }

    // Each level calls the next tighter one and loops over its own operators, so equal ones group
    // from the left: a - b - c is (a - b) - c, and a + b * c multiplies first.
    bool Or(Emitter& e) {
        bool value = And(e);
        while (Is("||")) {
            Next();
            // The branch consumes the copy. When the left side is true, the original remains as
            // the result and the right side is skipped; otherwise it is popped and the right side
            // replaces it.
            e.Op(Action::PushDuplicate);
            const std::size_t done = e.Branch(Action::If);
            e.Op(Action::Pop);
            And(e);
            e.Land(done);
            value = true;
        }
        return value;
    }

    bool And(Emitter& e) {
        bool value = Equality(e);
        while (Is("&&")) {
            Next();
            e.Op(Action::PushDuplicate);
            // As in Or, but Not turns the test round: a false left side is the result and skips
            // the right one.
            e.Op(Action::Not);
            const std::size_t done = e.Branch(Action::If);
            e.Op(Action::Pop);
            Equality(e);
            e.Land(done);
            value = true;
        }
        return value;
    }

    bool Equality(Emitter& e) {
        bool value = Relation(e);
        while (Is("==") || Is("!=") || Is("===") || Is("!==")) {
            const std::string op = Next().text;
            Relation(e);
            // Length 3 tells === and !== from the loose pair; the two negated forms are the
            // equality followed by Not.
            e.Op(op.size() == 3 ? Action::StrictEquals : Action::Equals2);
            if (op[0] == '!') {
                e.Op(Action::Not);
            }
            value = true;
        }
        return value;
    }

    bool Relation(Emitter& e) {
        bool value = Sum(e);
        while (Is("<") || Is(">") || Is("<=") || Is(">=")) {
            const std::string op = Next().text;
            Sum(e);
            if (op == "<") {
                e.Op(Action::Less2);
            } else if (op == ">") {
                e.Op(Action::Greater);
            } else if (op == "<=") {
                // a <= b is written as not (a > b), and a >= b as not (a < b).
                e.Op(Action::Greater);
                e.Op(Action::Not);
            } else {
                e.Op(Action::Less2);
                e.Op(Action::Not);
            }
            value = true;
        }
        return value;
    }

    bool Sum(Emitter& e) {
        bool value = Product(e);
        while (Is("+") || Is("-")) {
            const std::string op = Next().text;
            Product(e);
            e.Op(op == "+" ? Action::Add2 : Action::Subtract);
            value = true;
        }
        return value;
    }

    bool Product(Emitter& e) {
        bool value = Unary(e);
        while (Is("*") || Is("/") || Is("%")) {
            const std::string op = Next().text;
            Unary(e);
            e.Op(op == "*" ? Action::Multiply : op == "/" ? Action::Divide : Action::Modulo);
            value = true;
        }
        return value;
    }

    bool Unary(Emitter& e) {
        if (Is("!")) {
            Next();
            Unary(e);
            e.Op(Action::Not);
            return true;
        }
        if (Is("-")) {
            Next();
            if (Peek().type == T::Number) {
                const Token& n = Next();
                // A negated literal is folded into one push. The integer cannot overflow, as the
                // token is at most 2147483647; 2147483648 is not an integer token and goes the
                // double way, which holds -2147483648 exactly.
                if (n.integer && n.number != 0) {
                    PushInteger(e, -int32_t(n.number));
                } else {
                    PushDouble(e, -n.number);  // -0 keeps its sign
                }
                return true;
            }
            // -x is x times -1: exact, and -0 for 0 (0 - x would give +0).
            Unary(e);
            PushInteger(e, -1);
            e.Op(Action::Multiply);
            return true;
        }
        if (IsWord("typeof")) {
            Next();
            Unary(e);
            e.Op(Action::TypeOf);
            return true;
        }
        return Primary(e, std::string::npos);
    }

    void Arguments(Emitter& e, std::size_t& count) {
        // Arguments are pushed last first: compile each aside, then emit reversed.
        Expect("(");
        std::vector<Emitter> args;
        while (!Is(")")) {
            args.emplace_back();
            Value(args.back());
            if (!Is(")")) {
                Expect(",");
            }
        }
        Next();
        count = args.size();
        // Since they are emitted from the last, in f(a(), b()) the call of b runs before that of
        // a, and the first argument ends on top.
        for (std::size_t i = args.size(); i-- > 0;) {
            Append(e, args[i]);
        }
    }

    // Appends another block's bytes as they are, except that its leading
    // push merges into our open one (shifting the whole part keeps its
    // relative branches right).
    static void Append(Emitter& e, const Emitter& part) {
        const std::vector<uint8_t>& b = part.bytes;
        std::size_t start = 0;
        bool mergedLeading = false;
        // Merging applies only if part begins with a push and ours is still open. Its three header
        // bytes are dropped and our length grows by its items.
        if (!b.empty() && b[0] == uint8_t(Action::Push) && e.lastPush_ != std::string::npos) {
            const std::size_t length = std::size_t(b[1] | b[2] << 8);
            // The items, whole, go into our push.
            e.bytes.insert(e.bytes.end(), b.begin() + 3, b.begin() + long(3 + length));
            const std::size_t total = e.bytes.size() - e.lastPush_ - 3;
            e.bytes[e.lastPush_ + 1] = uint8_t(total);
            e.bytes[e.lastPush_ + 2] = uint8_t(total >> 8);
            start = 3 + length;
            mergedLeading = true;
        }
        const std::size_t base = e.bytes.size();
        e.bytes.insert(e.bytes.end(), b.begin() + long(start), b.end());
        if (part.lastPush_ == std::string::npos) {
            e.lastPush_ = std::string::npos;
        } else if (part.lastPush_ == 0 && mergedLeading) {
            // Our push stays open.
        } else {
            // Moves the note of part's open push to its new place. If an 8-byte leading push was
            // merged away and another starts at 9, with base 20 it now sits at 20 + 9 - 8 = 21.
            e.lastPush_ = base + part.lastPush_ - start;
        }
    }

    // Primary with calls and members; stop (when given) ends the chain before
    // that token (an assignment target's last member).
    bool Primary(Emitter& out, std::size_t stop) {
        // The chain is built aside because a method call has to put its arguments in front of
        // everything compiled for the object so far.
        Emitter e;
        const bool value = Chain(e, stop);
        Append(out, e);
        return value;
    }

    // Reads one operand, then the members and method calls after it. It gives false when the
    // operand was an action that leaves nothing on the stack, such as trace(x).
    bool Chain(Emitter& e, std::size_t stop) {
        const Token& k = Peek();
        bool value = true;
        if (k.type == T::Number) {
            Next();
            if (k.integer) {
                PushInteger(e, int32_t(k.number));
            } else {
                PushDouble(e, k.number);
            }
        } else if (k.type == T::String) {
            Next();
            PushString(e, k.text);
        } else if (Is("(")) {
            Next();
            Value(e);
            Expect(")");
        } else if (Is("[")) {
            Next();
            std::vector<Emitter> items;
            while (!Is("]")) {
                items.emplace_back();
                Value(items.back());
                if (!Is("]")) {
                    Expect(",");
                }
            }
            Next();
            for (std::size_t i = items.size(); i-- > 0;) {
                Append(e, items[i]);
            }
            PushInteger(e, int32_t(items.size()));
            e.Op(Action::InitArray);
        } else if (Is("{")) {
            Next();
            int32_t count = 0;
            while (!Is("}")) {
                std::string key;
                if (Peek().type == T::Name || Peek().type == T::String) {
                    key = Next().text;
                } else {
                    Fail(Peek(), "expected a property name");
                }
                // Keys and values stay in source order. Since Statement takes a leading '{' as a
                // block, an object literal cannot open a statement.
                PushString(e, key);
                Expect(":");
                Value(e);
                ++count;
                if (!Is("}")) {
                    Expect(",");
                }
            }
            Next();
            PushInteger(e, count);
            e.Op(Action::InitObject);
        } else if (k.type == T::Name) {
            const std::string name = Next().text;
            if (name == "true" || name == "false") {
                e.PushItem({5, uint8_t(name == "true")});
            } else if (name == "null") {
                e.PushItem({2});
            } else if (name == "undefined") {
                e.PushItem({3});
            } else if (name == "function") {
                Function(e, "");
            } else if (name == "new") {
                // "new a.b.C(...)" constructs member C of a.b (NewMethod).
                std::vector<std::string> path{Name()};
                while (Is(".")) {
                    Next();
                    path.push_back(Name());
                }
                // The argument list is optional: new Foo is the same as new Foo().
                std::size_t count = 0;
                if (Is("(")) {
                    Arguments(e, count);
                }
                PushInteger(e, int32_t(count));
                if (path.size() == 1) {
                    PushString(e, path[0]);
                    e.Op(Action::NewObject);
                } else {
                    PushString(e, path[0]);
                    e.Op(Action::GetVariable);
                    // Walks the middle parts only: for a.b.C, a is read as a variable, b as its
                    // member, and C is left as the name for NewMethod.
                    for (std::size_t i = 1; i + 1 < path.size(); ++i) {
                        PushString(e, path[i]);
                        e.Op(Action::GetMember);
                    }
                    PushString(e, path.back());
                    e.Op(Action::NewMethod);
                }
            } else if (IsActionCall(name) && Is("(")) {
                value = ActionCall(e, name, k);
            } else if (Is("(")) {
                std::size_t count = 0;
                Arguments(e, count);
                PushInteger(e, int32_t(count));
                PushString(e, name);
                e.Op(Action::CallFunction);
            } else if (IsKeyword(name) && name != "this") {
                Fail(k, "unexpected '" + name + "'");
            } else {
                PushString(e, name);
                e.Op(Action::GetVariable);
            }
        } else {
            Fail(k, k.type == T::End ? "unexpected end of script" : "unexpected '" + k.text + "'");
        }
        // Members and method calls.
        while ((Is(".") || Is("[")) && pos_ != stop) {
            const bool dot = Next().text == ".";
            if (dot) {
                const std::string member = Name();
                if (Is("(")) {
                    // Arguments, count, object, name: the object so far moves
                    // behind the arguments.
                    Emitter args;
                    std::size_t count = 0;
                    Arguments(args, count);
                    Emitter call;
                    Append(call, args);
                    PushInteger(call, int32_t(count));
                    // a.b(1, 2) becomes: push 2, 1, 2, a; GetVariable; push b; CallMethod. The
                    // second 2 is the count. Arguments are thus evaluated before the object whose
                    // method is called.
                    Append(call, e);
                    PushString(call, member);
                    call.Op(Action::CallMethod);
                    e = std::move(call);
                } else {
                    PushString(e, member);
                    e.Op(Action::GetMember);
                }
            } else {
                Value(e);
                Expect("]");
                e.Op(Action::GetMember);
            }
            value = true;
        }
        return value;
    }

    // The name is already consumed and the next token is '('. Returns whether a value is left,
    // which of these actions only fscommand2 does.
    bool ActionCall(Emitter& e, const std::string& name, const Token& at) {
        if (name == "trace") {
            Expect("(");
            Value(e);
            Expect(")");
            e.Op(Action::Trace);
            return false;
        }
        if (name == "fscommand2") {
            std::size_t count = 0;
            Arguments(e, count);
            // The count includes the command itself, so it cannot be 0.
            if (count == 0) {
                Fail(at, "fscommand2 needs a command");
            }
            PushInteger(e, int32_t(count));
            e.Op(Action::FSCommand2);
            return true;
        }
        if (name == "fscommand") {
            // The URL "FSCommand:" + command, the argument as its target (GetURL2).
            Expect("(");
            PushString(e, "FSCommand:");
            Value(e);
            e.Op(Action::Add2);
            if (Is(",")) {
                Next();
                Value(e);
            } else {
                PushString(e, "");
            }
            Expect(")");
            e.Record(Action::GetURL2, {0});
            return false;
        }
        if (name == "getURL") {
            Expect("(");
            // The URL and target are stored in the record rather than taken from the stack, so
            // both have to be literals.
            const Token url = Peek();
            if (url.type != T::String) {
                Fail(url, "getURL takes a string");
            }
            Next();
            std::string target;
            if (Is(",")) {
                Next();
                if (Peek().type != T::String) {
                    Fail(Peek(), "getURL's target is a string");
                }
                target = Next().text;
            }
            Expect(")");
            std::vector<uint8_t> payload(url.text.begin(), url.text.end());
            payload.push_back(0);
            payload.insert(payload.end(), target.begin(), target.end());
            payload.push_back(0);
            e.Record(Action::GetURL, payload);
            return false;
        }
        Expect("(");
        if (name == "gotoAndPlay" || name == "gotoAndStop") {
            const Token frame = Next();
            // Frames count from 1 in scripts and from 0 in the record, so 65536 is the highest
            // that fits 16 bits: gotoAndPlay(1) stores 0, gotoAndPlay(65536) stores 65535.
            if (frame.type == T::Number && frame.integer && frame.number >= 1 && frame.number <= 65536) {
                const uint32_t f = uint32_t(frame.number) - 1;
                e.Record(Action::GotoFrame, {uint8_t(f), uint8_t(f >> 8)});
            } else if (frame.type == T::String) {
                std::vector<uint8_t> payload(frame.text.begin(), frame.text.end());
                payload.push_back(0);
                e.Record(Action::GoToLabel, payload);
            } else {
                Fail(frame, "a frame number from 1 or a label");
            }
            Expect(")");
            // The jump record alone serves gotoAndStop; playing on takes an action of its own.
            if (name == "gotoAndPlay") {
                e.Op(Action::Play);
            }
            return false;
        }
        Expect(")");
        e.Op(name == "play" ? Action::Play : name == "stop" ? Action::Stop
                                           : name == "nextFrame" ? Action::NextFrame
                                                                 : Action::PreviousFrame);
        return false;
    }

    const std::vector<Token>& t_;
    // Next token to read; only Next moves it, and never backwards, so bytes already written never
    // need undoing.
    std::size_t pos_ = 0;
    std::map<std::string, uint32_t> pool_;
    std::vector<std::string> order_;
};

}  // namespace

// block is assigned only on success; after an error it keeps its old contents and message holds
// line:column and the reason.
bool CompileScript(const std::string& source, std::vector<uint8_t>& block, std::string& message) {
    try {
        const std::vector<Token> tokens = Lex(source);
        Compiler compiler(tokens);
        block = compiler.Compile();
        return true;
    } catch (const Failure& failure) {
        message = failure.message;
        return false;
    }
}

}  // namespace zwk
