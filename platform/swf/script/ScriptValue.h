#pragma once
// A script value of movies of version 7 and later, with the language's
// conversions (ES3: ToNumber, ToBoolean, ToString with numbers printed after
// rounding to 15 significant digits), abstract and strict equality, and the
// relational comparison (false when either side is NaN). Strings are UTF-8,
// immutable and shared by count in the instance's memory, so copying a value
// never copies text. An object value holds one counted reference to its
// object (the count the FI_ holders share); the VM gives objects their
// conversions.
#include <cstddef>
#include <cstdint>

#include "platform/swf/SwfMemory.h"

namespace swf::script {

class ScriptObject;
void RetainObject(ScriptObject* object);
void ReleaseObject(ScriptObject* object);

// The shared text of string values.
struct StringData {
    uint32_t refs;
    uint32_t length;
    char text[1];  // length bytes and a NUL
};

// A view of a string value's text (valid while the value lives).
struct TextRef {
    const char* data;
    std::size_t length;
    const char* c_str() const { return data; }
    std::size_t size() const { return length; }
    bool empty() const { return length == 0; }
};

class ScriptValue {
public:
    enum class Type : uint8_t { Undefined, Null, Boolean, Number, String, Object };

    explicit ScriptValue(void* context) : context_(context) {}
    static ScriptValue Undefined(void* context) { return ScriptValue(context); }
    static ScriptValue Null(void* context);
    static ScriptValue Boolean(void* context, bool value);
    static ScriptValue Number(void* context, double value);
    static ScriptValue Text(void* context, const char* text);
    static ScriptValue Text(void* context, const char* text, std::size_t length);
    // Null for a null object.
    static ScriptValue Object(void* context, ScriptObject* object);

    ScriptValue(const ScriptValue& other)
        : type_(other.type_), boolean_(other.boolean_), number_(other.number_), pointer_(other.pointer_),
          context_(other.context_) {
        Retain();
    }
    ScriptValue(ScriptValue&& other) noexcept
        : type_(other.type_), boolean_(other.boolean_), number_(other.number_), pointer_(other.pointer_),
          context_(other.context_) {
        other.type_ = Type::Undefined;
        other.pointer_ = nullptr;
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
            const Type oldType = type_;
            void* old = pointer_;
            type_ = other.type_;
            boolean_ = other.boolean_;
            number_ = other.number_;
            pointer_ = other.pointer_;
            context_ = other.context_;
            other.type_ = Type::Undefined;
            other.pointer_ = nullptr;
            Drop(oldType, old);
        }
        return *this;
    }
    ~ScriptValue() { Drop(type_, pointer_); }

    // In place, for the VM's hot paths.
    void SetNumber(double value) {
        Drop(type_, pointer_);
        type_ = Type::Number;
        number_ = value;
        pointer_ = nullptr;
    }
    void SetBoolean(bool value) {
        Drop(type_, pointer_);
        type_ = Type::Boolean;
        boolean_ = value;
        pointer_ = nullptr;
    }

    Type GetType() const { return type_; }
    bool IsObject() const { return type_ == Type::Object; }
    ScriptObject* AsObject() const { return type_ == Type::Object ? static_cast<ScriptObject*>(pointer_) : nullptr; }
    double NumberValue() const { return number_; }    // only for numbers
    bool BooleanValue() const { return boolean_; }    // only for booleans
    // Only for strings.
    TextRef StringValue() const {
        if (type_ != Type::String || pointer_ == nullptr) {
            return TextRef{"", 0};
        }
        const auto* data = static_cast<const StringData*>(pointer_);
        return TextRef{data->text, data->length};
    }
    void* Context() const { return context_; }

    double ToNumber() const;
    bool ToBoolean() const;
    String ToString() const;

private:
    void Retain() const {
        if (pointer_ == nullptr) {
            return;
        }
        if (type_ == Type::Object) {
            RetainObject(static_cast<ScriptObject*>(pointer_));
        } else {
            ++static_cast<StringData*>(pointer_)->refs;
        }
    }
    static void Drop(Type type, void* pointer) {
        if (pointer == nullptr) {
            return;
        }
        if (type == Type::Object) {
            ReleaseObject(static_cast<ScriptObject*>(pointer));
        } else if (--static_cast<StringData*>(pointer)->refs == 0) {
            Free(pointer);
        }
    }

    Type type_ = Type::Undefined;
    bool boolean_ = false;
    double number_ = 0;
    void* pointer_ = nullptr;  // StringData for strings (null: empty), ScriptObject for objects
    void* context_;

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
