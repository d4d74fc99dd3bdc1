/*
 * Passes data provider calls on to a wrapped provider and turns what goes in and comes back into
 * lines of text. A request's result goes through Answered, which prints a summary line and hands
 * each readable element to AppendValueLines. That function and AppendMemberLines call each other
 * to walk nested objects and arrays depth first. Text is converted from UTF-16 to UTF-8 before it
 * is quoted. The lines collect in a vector that the recorder only refers to, so the vector must
 * outlive it.
 */
#include "tools/halctool/ProviderRecorder.h"

#include <cstdio>

#include "platform/swf/SwfTestHooks.h"
#include "tools/halctool/HostMemory.h"
#include "ui_middleware/ASArray.h"
#include "ui_middleware/ASObject.h"
#include "ui_middleware/ASValue.h"
#include "ui_middleware/DefaultBasicString.h"
#include "ui_middleware/Factory.h"

namespace halctool {

namespace {

// Nesting deeper than this prints "..." instead: answers are built by our
// own providers, but a cycle must not recurse without end.
constexpr int kRecorderMaxLevel = 32;

// The level must not be negative: the cast would turn it into an enormous length.
std::string Indent(int level) { return std::string(std::size_t(level) * 2, ' '); }

// Nine significant digits tell any two 32-bit floats apart, but doubles that differ only beyond
// them print alike. 0.1 prints as 0.1, and 1234567890 as 1.23456789e+09.
std::string NumberText9(double number) {
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", number);
    return text;
}

// A failed read gives an empty string, so in the printout it looks the same as a string that is
// really empty.
std::string StringOf(const vesk::ASValue& value) {
    vesk::DefaultBasicString<char16_t> text{vesk::DefaultContainerInterface(value.GetPlayer())};
    if (value.Get(text).HasFailed()) return std::string();
    return Utf8Text(text.CStr());
}

// The member names of object in the order they were set.
std::vector<std::string> MemberNames(const vesk::ASObject& object);

}  // namespace

// Works on bytes, not characters. They are taken as unsigned so that UTF-8 bytes from 0x80 up do
// not count as negative and fall under the control character test; they pass through unchanged. A
// newline becomes \x0A, which keeps every quoted string on one line.
std::string QuotedText(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"') {
            out += "\\\"";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c < 0x20) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

// Null gives an empty string. The pair D83D DE00 is joined as 0x10000 + 0xF400 + 0x200 = 0x1F600
// and written as the four bytes F0 9F 98 80.
std::string Utf8Text(const char16_t* text) {
    std::string out;
    for (; text != nullptr && *text != 0; ++text) {
        char32_t c = *text;
        // A surrogate pair makes one code point; a lone half becomes U+FFFD.
        if (c >= 0xD800 && c <= 0xDBFF && text[1] >= 0xDC00 && text[1] <= 0xDFFF) {
            // The test above may look at text[1] because *text is not the terminator; at the end
            // of the string it reads the terminator, which is no low half. The extra step below
            // skips the low half, and the loop's own step then moves past the pair.
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(text[1]) - 0xDC00);
            ++text;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// A simple value makes one line. An object or array makes an opening line, its contents one level
// deeper and a closing brace at its own level, so braces stay balanced even where the contents are
// cut short.
void AppendValueLines(const std::string& label, const vesk::ASValue& value, int level,
                      std::vector<std::string>& out) {
    const std::string head = Indent(level) + label;
    vesk::ASValue::ValueType type = vesk::ASValue::kUndefined;
    // A value whose type cannot be read is printed as undefined rather than dropped, so its label
    // still shows.
    if (value.GetType(type).HasFailed()) {
        out.push_back(head + ": undefined");
        return;
    }
    vesk::Player* player = value.GetPlayer();
    switch (type) {
        case vesk::ASValue::kNumber: {
            double number = 0;
            value.Get(number);
            out.push_back(head + ": number " + NumberText9(number));
            return;
        }
        case vesk::ASValue::kBoolean: {
            bool flag = false;
            value.Get(flag);
            out.push_back(head + ": bool " + (flag ? "true" : "false"));
            return;
        }
        case vesk::ASValue::kString:
            out.push_back(head + ": string " + QuotedText(StringOf(value)));
            return;
        case vesk::ASValue::kObject: {
            vesk::ASObject object(player);
            value.Get(object);
            out.push_back(head + " {");
            // This test is what ends a cycle: every nested object or array raises the level by
            // one, so the walk reaches the limit however the values refer to each other.
            if (level >= kRecorderMaxLevel) {
                out.push_back(Indent(level + 1) + "...");
            } else {
                AppendMemberLines(object, level, out);
            }
            out.push_back(Indent(level) + "}");
            return;
        }
        case vesk::ASValue::kArray: {
            vesk::ASArray array(player);
            value.Get(array);
            out.push_back(head + " {");
            unsigned long length = 0;
            array.GetLength(length);
            if (level >= kRecorderMaxLevel && length != 0) {
                out.push_back(Indent(level + 1) + "...");
                // With the length set to zero the loop below does nothing, and the closing brace
                // is still written by the shared code after it.
                length = 0;
            }
            for (unsigned long i = 0; i < length; ++i) {
                vesk::ASValue element(player);
                // An unreadable element is left out without renumbering the others, so the labels
                // stay true indices: [0] may be followed by [2].
                if (array.Get(i, element).HasFailed()) continue;
                AppendValueLines("[" + std::to_string(i) + "]", element, level + 1, out);
            }
            out.push_back(Indent(level) + "}");
            return;
        }
        case vesk::ASValue::kUndefined:
            out.push_back(head + ": undefined");
            return;
        default:
            out.push_back(head + ": other");
            return;
    }
}

// The names are fetched first and then looked up one by one; a member that cannot be read is left
// out. At level 0 the members are indented by two spaces, which puts them under an unindented
// provider line.
void AppendMemberLines(const vesk::ASObject& object, int level, std::vector<std::string>& out) {
    vesk::Player* player = object.GetPlayer();
    for (const std::string& name : MemberNames(object)) {
        vesk::ASValue member(player);
        if (object.GetVariable(name.c_str(), member).HasFailed()) continue;
        AppendValueLines(name, member, level + 1, out);
    }
}

// Fits the arguments of a call on one line, so nested containers are named but not opened and no
// depth limit is needed. An unreadable element still takes its place as undefined, which keeps the
// later ones in position. A number, a string and an object give [1, "a", [object]].
std::string ArgumentsText(const vesk::ASArray& arguments) {
    vesk::Player* player = arguments.GetPlayer();
    unsigned long length = 0;
    arguments.GetLength(length);
    std::string text = "[";
    for (unsigned long i = 0; i < length; ++i) {
        if (i != 0) text += ", ";
        vesk::ASValue element(player);
        vesk::ASValue::ValueType type = vesk::ASValue::kUndefined;
        // The order matters: the type is asked only of an element that was read.
        if (arguments.Get(i, element).HasFailed() || element.GetType(type).HasFailed()) {
            text += "undefined";
            continue;
        }
        double number = 0;
        bool flag = false;
        switch (type) {
            case vesk::ASValue::kNumber: element.Get(number); text += NumberText9(number); break;
            case vesk::ASValue::kBoolean: element.Get(flag); text += flag ? "true" : "false"; break;
            case vesk::ASValue::kString: text += QuotedText(StringOf(element)); break;
            case vesk::ASValue::kObject: text += "[object]"; break;
            case vesk::ASValue::kArray: text += "[array]"; break;
            case vesk::ASValue::kUndefined: text += "undefined"; break;
            default: text += "other"; break;
        }
    }
    return text + "]";
}

// Only the name is held by value. The factory and the line vector are kept as references, and both
// must live longer than this object, the factory because the destructor still needs it.
RecordingProvider::RecordingProvider(std::string name, vesk::DataProvider* inner, const vesk::Factory& owner,
                                     std::vector<std::string>& out)
    : m_name(std::move(name)), m_inner(inner), m_owner(owner), m_out(out) {}

// The inner provider goes back through the factory rather than a plain delete, so that it is
// released by the same factory that owns it.
RecordingProvider::~RecordingProvider() { m_owner.Delete(m_inner); }

// The binding is made at the first call that needs it, with whatever object this recorder has by
// then. If that is still null the inner one stays unbound and the next call tries again. Calls
// must therefore go through here and not use m_inner directly.
vesk::DataProvider* RecordingProvider::Inner() {
    if (m_inner->GetDataProviderPrivate() == nullptr) m_inner->SetDataProviderPrivate(GetDataProviderPrivate());
    return m_inner;
}

// The guard stands before the push_back so that the building of the line and any growth of the
// vector fall within its lifetime.
void RecordingProvider::Say(const std::string& what) {
    const HostMemory hostMemory;  // the printout is the tool's
    m_out.push_back("provider " + QuotedText(m_name) + " " + what);
}

// Prints a summary such as: provider "NAME" request 0 10 -> status 0 length 2, then the elements
// one level in. The length is the one the array reports, so it can exceed the number of elements
// listed when some cannot be read.
vesk::DataProvider::DataResult RecordingProvider::Answered(const std::string& arguments, const DataResult& result) {
    unsigned long length = 0;
    result.data.GetLength(length);
    Say("request " + arguments + " -> status " + std::to_string(int(result.status)) + " length " +
        std::to_string(length));
    vesk::Player* player = result.data.GetPlayer();
    const HostMemory hostMemory;  // the printout is the tool's
    for (unsigned long i = 0; i < length; ++i) {
        vesk::ASValue element(player);
        if (result.data.Get(i, element).HasFailed()) continue;
        AppendValueLines("[" + std::to_string(i) + "]", element, 1, m_out);
    }
    return result;
}

std::int32_t RecordingProvider::GetLength() {
    const std::int32_t length = Inner()->GetLength();
    Say("getLength -> " + std::to_string(length));
    return length;
}

vesk::DataProvider::DataResult RecordingProvider::Request(unsigned long index) {
    return Answered(std::to_string(index), Inner()->Request(index));
}

vesk::DataProvider::DataResult RecordingProvider::Request(unsigned long start, unsigned long count) {
    return Answered(std::to_string(start) + " " + std::to_string(count), Inner()->Request(start, count));
}

vesk::DataProvider::DataResult RecordingProvider::Request(unsigned long start, unsigned long count,
                                                          const vesk::ASArray& arguments) {
    // The arguments are read first: the answer is printed after the call.
    const std::string text = std::to_string(start) + " " + std::to_string(count) + " " + ArgumentsText(arguments);
    return Answered(text, Inner()->Request(start, count, arguments));
}

// The item is printed after the call, so the lines show it as it stands once the inner provider
// has had it. Level 0 puts its members directly under the summary line.
std::int32_t RecordingProvider::InsertAt(unsigned long index, const vesk::ASObject& item) {
    const std::int32_t result = Inner()->InsertAt(index, item);
    Say("insertAt " + std::to_string(index) + " -> " + std::to_string(result));
    const HostMemory hostMemory;  // the printout is the tool's
    AppendMemberLines(item, 0, m_out);
    return result;
}

std::int32_t RecordingProvider::Replace(unsigned long index, const vesk::ASObject& item) {
    const std::int32_t result = Inner()->Replace(index, item);
    Say("replace " + std::to_string(index) + " -> " + std::to_string(result));
    const HostMemory hostMemory;  // the printout is the tool's
    AppendMemberLines(item, 0, m_out);
    return result;
}

bool RecordingProvider::Remove(unsigned long index) {
    const bool removed = Inner()->Remove(index);
    Say("remove " + std::to_string(index) + " -> " + (removed ? "true" : "false"));
    return removed;
}

namespace {

// Runs inside a provider call, under the player lock.
std::vector<std::string> MemberNames(const vesk::ASObject& object) { return SwfTest_ListMembers(object.GetObject()); }

}  // namespace

}  // namespace halctool
