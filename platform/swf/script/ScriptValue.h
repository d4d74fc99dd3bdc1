#pragma once
// A script value of movies of version 7 and later, with the language's
// conversions (ES3: ToNumber, ToBoolean, ToString with numbers printed after
// rounding to 15 significant digits), abstract and strict equality, and the
// relational comparison (false when either side is NaN). Strings are UTF-8
// in the instance's memory. Objects are opaque here: the VM gives them their
// conversions.
#include <cstdint>

#include "platform/swf/SwfMemory.h"

namespace swf::script {

class ScriptValue {
public:
    enum class Type : uint8_t { Undefined, Null, Boolean, Number, String, Object };

    explicit ScriptValue(void* context) : string_(Allocator<char>(context)) {}
    static ScriptValue Undefined(void* context) { return ScriptValue(context); }
    static ScriptValue Null(void* context);
    static ScriptValue Boolean(void* context, bool value);
    static ScriptValue Number(void* context, double value);
    static ScriptValue Text(void* context, const char* text);
    static ScriptValue Object(void* context, const void* object);

    Type GetType() const { return type_; }
    void* Context() const { return string_.get_allocator().context; }

    double ToNumber() const;
    bool ToBoolean() const;
    String ToString() const;

private:
    Type type_ = Type::Undefined;
    bool boolean_ = false;
    double number_ = 0;
    String string_;
    const void* object_ = nullptr;

    friend bool LooseEquals(const ScriptValue& a, const ScriptValue& b);
    friend bool StrictEquals(const ScriptValue& a, const ScriptValue& b);
    friend bool LessThan(const ScriptValue& a, const ScriptValue& b);
};

// ES3 number to text, after rounding to 15 significant digits.
String NumberToString(void* context, double value);
// ES3 text to number: trimmed decimal or 0x hexadecimal, "Infinity", empty is 0.
double StringToNumber(const char* text, std::size_t length);

bool LooseEquals(const ScriptValue& a, const ScriptValue& b);   // ==
bool StrictEquals(const ScriptValue& a, const ScriptValue& b);  // ===
bool LessThan(const ScriptValue& a, const ScriptValue& b);      // <, false for NaN

}  // namespace swf::script
