/*
 * Builds script values and gives them their conversions and comparisons. The factories start from
 * an undefined value and fill in the type and payload; strings and objects also carry a counted
 * pointer, which the value's destructor drops. ToNumber and ToString hand the harder cases to
 * StringToNumber and NumberToString, and the comparisons fall back on ToNumber when the operands
 * are not of a kind they compare directly. Objects get fixed answers here, since running their
 * script conversions is the VM's work.
 */
#include "platform/swf/script/ScriptValue.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstddef>
#include <cstring>
#include <new>

namespace swf::script {

ScriptValue ScriptValue::Null(void* context) {
    ScriptValue v(context);
    v.type_ = Type::Null;
    return v;
}

ScriptValue ScriptValue::Boolean(void* context, bool value) {
    ScriptValue v(context);
    v.type_ = Type::Boolean;
    v.boolean_ = value;
    return v;
}

ScriptValue ScriptValue::Number(void* context, double value) {
    ScriptValue v(context);
    v.type_ = Type::Number;
    v.number_ = value;
    return v;
}

ScriptValue ScriptValue::Text(void* context, const char* text) {
    return Text(context, text, text != nullptr ? std::strlen(text) : 0);
}

// Copies the bytes into a new counted block. An empty text allocates nothing and keeps a null
// pointer, which ToBoolean relies on; this also lets a null text through when the length is 0.
ScriptValue ScriptValue::Text(void* context, const char* text, std::size_t length) {
    ScriptValue v(context);
    v.type_ = Type::String;
    if (length > 0) {
        // Keeps the length within the 32-bit field and the size sum below from wrapping where
        // size_t has 32 bits.
        if (length > 0x7FFFFFFF) {
            throw std::bad_alloc();
        }
        auto* data = static_cast<StringData*>(Allocate(context, offsetof(StringData, text) + length + 1));
        // This first count belongs to v itself, so no Retain follows.
        data->refs = 1;
        data->length = uint32_t(length);
        std::memcpy(data->text, text, length);
        data->text[length] = 0;
        v.pointer_ = data;
    }
    return v;
}


ScriptValue ScriptValue::Object(void* context, ScriptObject* object) {
    ScriptValue v(context);
    v.type_ = object != nullptr ? Type::Object : Type::Null;
    v.pointer_ = object;
    // The pointer was stored directly, past the copy constructor, so the count that the destructor
    // will give back is taken here.
    if (object != nullptr) {
        RetainObject(object);
    }
    return v;
}

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

// Trims the text, then accepts hexadecimal, a signed Infinity or a decimal literal; anything left
// over makes the result NaN. " 12 " gives 12, blank text gives 0 and "12px" gives NaN.
double StringToNumber(const char* text, std::size_t length) {
    std::size_t begin = 0, end = length;
    while (begin < end && IsSpace(text[begin])) {
        ++begin;
    }
    while (end > begin && IsSpace(text[end - 1])) {
        --end;
    }
    if (begin == end) {
        return 0;
    }
    // Copy the trimmed text: strtod needs it terminated.
    char buffer[512];
    const std::size_t n = end - begin;
    // One byte is kept for the NUL, so at most 511 trimmed characters are converted.
    if (n >= sizeof buffer) {
        return NAN;
    }
    std::memcpy(buffer, text + begin, n);
    buffer[n] = 0;
    // Hexadecimal takes no sign: "0x1F" gives 1 * 16 + 15 = 31, but "-0x1F" fails in the decimal
    // check at the x. A bare "0x" fails there too.
    if (n > 2 && buffer[0] == '0' && (buffer[1] == 'x' || buffer[1] == 'X')) {
        double v = 0;
        for (std::size_t i = 2; i < n; ++i) {
            const char c = buffer[i];
            const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                         : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                                                : -1;
            if (d < 0) {
                return NAN;
            }
            v = v * 16 + d;
        }
        return v;
    }
    const char* p = buffer;
    double sign = 1;
    if (*p == '+' || *p == '-') {
        sign = *p == '-' ? -1 : 1;
        ++p;
    }
    if (std::strcmp(p, "Infinity") == 0) {
        return sign * INFINITY;
    }
    // Only the decimal literal grammar: digits, one point, an exponent.
    bool digits = false;
    // q walks the whole literal before strtod sees it, because strtod alone would also take forms
    // such as "inf", "nan" or a numeric prefix. "5." and ".5" pass; "." has no digit and "1e" no
    // exponent digit, so both give NaN.
    const char* q = p;
    while (*q >= '0' && *q <= '9') {
        ++q;
        digits = true;
    }
    if (*q == '.') {
        ++q;
        while (*q >= '0' && *q <= '9') {
            ++q;
            digits = true;
        }
    }
    if (!digits) {
        return NAN;
    }
    if (*q == 'e' || *q == 'E') {
        ++q;
        if (*q == '+' || *q == '-') {
            ++q;
        }
        if (!(*q >= '0' && *q <= '9')) {
            return NAN;
        }
        while (*q >= '0' && *q <= '9') {
            ++q;
        }
    }
    if (*q != 0) {
        return NAN;
    }
    return sign * std::strtod(p, nullptr);
}

String NumberToString(void* context, double value) {
    String out{Allocator<char>(context)};
    if (std::isnan(value)) {
        out = "NaN";
        return out;
    }
    // Catches -0 as well, which therefore prints without a sign.
    if (value == 0) {
        out = "0";
        return out;
    }
    if (std::isinf(value)) {
        out = value < 0 ? "-Infinity" : "Infinity";
        return out;
    }
    if (value < 0) {
        out = "-";
        value = -value;
    }
    // 15 significant digits: d.dddddddddddddde±x.
    char buffer[64];
    // The exponent is read back from this text, so a carry from rounding is already in it:
    // 9.999999999999999 prints as 1.00000000000000e+01 and ends up as "10".
    std::snprintf(buffer, sizeof buffer, "%.14e", value);
    char digits[16];
    int k = 0;
    for (const char* p = buffer; *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9') {
            digits[k++] = *p;
        }
    }
    const int exponent = std::atoi(std::strchr(buffer, 'e') + 1);
    // Trailing zeros go, but one digit stays. 0.1 + 0.2 is rounded to 3.00000000000000e-01,
    // leaving the single digit 3 and the output "0.3".
    while (k > 1 && digits[k - 1] == '0') {
        --k;
    }
    const int n = exponent + 1;  // the decimal point's place after the first digit
    // With k digits and the point after position n, four layouts follow. 1500 has digits 15 and n
    // = 4, so two zeros are appended; 12.5 has n = 2 and is split after "12"; 0.00015 has n = -3
    // and gets three zeros after "0."; 1e21 has n = 22 and 1e-7 has n = -6, so both take the
    // exponent form.
    if (k <= n && n <= 21) {
        out.append(digits, std::size_t(k));
        out.append(std::size_t(n - k), '0');
    } else if (0 < n && n <= 21) {
        out.append(digits, std::size_t(n));
        out += '.';
        out.append(digits + n, std::size_t(k - n));
    } else if (-6 < n && n <= 0) {
        out += "0.";
        out.append(std::size_t(-n), '0');
        out.append(digits, std::size_t(k));
    } else {
        out += digits[0];
        if (k > 1) {
            out += '.';
            out.append(digits + 1, std::size_t(k - 1));
        }
        out += 'e';
        out += n - 1 >= 0 ? '+' : '-';
        char e[16];
        std::snprintf(e, sizeof e, "%d", std::abs(n - 1));
        out += e;
    }
    return out;
}

double ScriptValue::ToNumber() const {
    switch (type_) {
        case Type::Undefined:
            return NAN;
        case Type::Null:
            return 0;
        case Type::Boolean:
            return boolean_ ? 1 : 0;
        case Type::Number:
            return number_;
        case Type::String: {
            const TextRef t = StringValue();
            return StringToNumber(t.data, t.length);
        }
        case Type::Object:
            return NAN;  // the VM converts objects through valueOf
    }
    return NAN;
}

bool ScriptValue::ToBoolean() const {
    switch (type_) {
        case Type::Undefined:
        case Type::Null:
            return false;
        case Type::Boolean:
            return boolean_;
        case Type::Number:
            return number_ != 0 && !std::isnan(number_);
        case Type::String:
            // Only an empty string has a null pointer, so "0" and "false" count as true.
            return pointer_ != nullptr;
        case Type::Object:
            return true;
    }
    return false;
}

String ScriptValue::ToString() const {
    String out{Allocator<char>(Context())};
    switch (type_) {
        case Type::Undefined:
            out = "undefined";
            break;
        case Type::Null:
            out = "null";
            break;
        case Type::Boolean:
            out = boolean_ ? "true" : "false";
            break;
        case Type::Number:
            return NumberToString(Context(), number_);
        case Type::String: {
            const TextRef t = StringValue();
            out.assign(t.data, t.length);
            break;
        }
        case Type::Object:
            out = "[object Object]";
            break;
    }
    return out;
}

bool StrictEquals(const ScriptValue& a, const ScriptValue& b) {
    using Type = ScriptValue::Type;
    if (a.type_ != b.type_) {
        return false;
    }
    switch (a.type_) {
        case Type::Undefined:
        case Type::Null:
            return true;
        case Type::Boolean:
            return a.boolean_ == b.boolean_;
        case Type::Number:
            return a.number_ == b.number_;  // NaN is unequal to itself; +0 equals -0
        case Type::String: {
            const TextRef x = a.StringValue(), y = b.StringValue();
            // StringValue gives "" rather than null for an empty string, so memcmp gets a valid
            // pointer even at length 0.
            return x.length == y.length && std::memcmp(x.data, y.data, x.length) == 0;
        }
        case Type::Object:
            return a.pointer_ == b.pointer_;
    }
    return false;
}

// Equal types go to StrictEquals. Null and undefined equal each other and nothing else, which must
// be settled before the numeric step: there null would become 0 and equal 0 or false. Otherwise
// "5" equals 5, and true equals "1".
bool LooseEquals(const ScriptValue& a, const ScriptValue& b) {
    using Type = ScriptValue::Type;
    if (a.type_ == b.type_) {
        return StrictEquals(a, b);
    }
    const bool aNullish = a.type_ == Type::Undefined || a.type_ == Type::Null;
    const bool bNullish = b.type_ == Type::Undefined || b.type_ == Type::Null;
    if (aNullish || bNullish) {
        return aNullish && bNullish;
    }
    if (a.type_ == Type::Object || b.type_ == Type::Object) {
        return false;  // objects meet primitives through the VM's valueOf
    }
    // Numbers, strings and booleans compare as numbers.
    return a.ToNumber() == b.ToNumber();
}

bool LessThan(const ScriptValue& a, const ScriptValue& b) {
    using Type = ScriptValue::Type;
    if (a.type_ == Type::String && b.type_ == Type::String) {
        // By code units: UTF-8 byte order keeps code point order.
        const TextRef x = a.StringValue(), y = b.StringValue();
        // Compares the common prefix, and on a tie the shorter string is less: "ab" < "abc". Two
        // strings never compare as numbers, so "10" < "9" is true while 10 < "9" is false.
        const int c = std::memcmp(x.data, y.data, x.length < y.length ? x.length : y.length);
        return c < 0 || (c == 0 && x.length < y.length);
    }
    const double x = a.ToNumber(), y = b.ToNumber();
    return !std::isnan(x) && !std::isnan(y) && x < y;
}

}  // namespace swf::script
