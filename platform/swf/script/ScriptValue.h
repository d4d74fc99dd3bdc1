#pragma once
// A script value of movies of version 7 and later, with the language's
// conversions (ES3: ToNumber, ToBoolean, ToString with numbers printed after
// rounding to 15 significant digits), abstract and strict equality, and the
// relational comparison (false when either side is NaN). Strings are UTF-8
// in the instance's memory. An object value holds one counted reference to
// its object (the count the FI_ holders share); the VM gives objects their
// conversions.
#include <cstdint>

#include "platform/swf/SwfMemory.h"

namespace swf::script {

class ScriptObject;
void RetainObject(ScriptObject* object);
void ReleaseObject(ScriptObject* object);

class ScriptValue {
public:
    enum class Type : uint8_t { Undefined, Null, Boolean, Number, String, Object };

    explicit ScriptValue(void* context) : string_(Allocator<char>(context)) {}
    static ScriptValue Undefined(void* context) { return ScriptValue(context); }
    static ScriptValue Null(void* context);
    static ScriptValue Boolean(void* context, bool value);
    static ScriptValue Number(void* context, double value);
    static ScriptValue Text(void* context, const char* text);
    // Null for a null object.
    static ScriptValue Object(void* context, ScriptObject* object);

    ScriptValue(const ScriptValue& other)
        : type_(other.type_), boolean_(other.boolean_), number_(other.number_), string_(other.string_),
          object_(other.object_) {
        if (object_ != nullptr) {
            RetainObject(object_);
        }
    }
    ScriptValue(ScriptValue&& other) noexcept
        : type_(other.type_), boolean_(other.boolean_), number_(other.number_), string_(std::move(other.string_)),
          object_(other.object_) {
        other.object_ = nullptr;
        other.type_ = Type::Undefined;
    }
    ScriptValue& operator=(const ScriptValue& other) {
        if (this != &other) {
            ScriptValue copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    ScriptValue& operator=(ScriptValue&& other) noexcept {
        if (this != &other) {
            ScriptObject* old = object_;
            type_ = other.type_;
            boolean_ = other.boolean_;
            number_ = other.number_;
            string_ = std::move(other.string_);
            object_ = other.object_;
            other.object_ = nullptr;
            other.type_ = Type::Undefined;
            if (old != nullptr) {
                ReleaseObject(old);
            }
        }
        return *this;
    }
    ~ScriptValue() {
        if (object_ != nullptr) {
            ReleaseObject(object_);
        }
    }

    Type GetType() const { return type_; }
    bool IsObject() const { return type_ == Type::Object; }
    ScriptObject* AsObject() const { return object_; }  // null unless an object
    double NumberValue() const { return number_; }   // only for numbers
    bool BooleanValue() const { return boolean_; }   // only for booleans
    const String& StringValue() const { return string_; }  // only for strings
    void* Context() const { return string_.get_allocator().context; }

    double ToNumber() const;
    bool ToBoolean() const;
    String ToString() const;

private:
    Type type_ = Type::Undefined;
    bool boolean_ = false;
    double number_ = 0;
    String string_;
    ScriptObject* object_ = nullptr;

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
