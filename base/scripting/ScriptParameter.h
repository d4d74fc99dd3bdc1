#pragma once
// A typed value for calls made with a parameter array and for values exported
// into a script. The scalar value is pointer-sized so a text pointer fits.
#include <vector>

#include "base/core/String.h"

class ScriptParameter {
public:
    enum Type {
        TYPE_NONE = 0,
        TYPE_INT = 1,
        TYPE_FLOAT = 2,
        TYPE_BOOL = 3,
        TYPE_STRING = 4,
        TYPE_STRING_VECTOR = 5,
        TYPE_INT_VECTOR = 6,
        TYPE_FLOAT_VECTOR = 7,
    };

    ScriptParameter() : type(TYPE_NONE) { value.pointer = nullptr; }

    void Set(int v) { Reset(TYPE_INT); value.i = v; }
    void Set(float v) { Reset(TYPE_FLOAT); value.f = v; }
    void Set(bool v) { Reset(TYPE_BOOL); value.b = v; }
    // The text stays the caller's and must outlive the parameter's use.
    void Set(const char* v) { Reset(TYPE_STRING); value.text = v; }
    void Set(const std::vector<const char*>& v) { Reset(TYPE_STRING_VECTOR); texts = v; }
    void Set(const std::vector<int>& v) { Reset(TYPE_INT_VECTOR); ints = v; }
    void Set(const std::vector<float>& v) { Reset(TYPE_FLOAT_VECTOR); floats = v; }

    int type;
    union {
        int i;
        float f;
        bool b;
        const char* text;
        void* pointer;
    } value;
    std::vector<String> strings;
    std::vector<const char*> texts;
    std::vector<int> ints;
    std::vector<float> floats;

private:
    void Reset(Type newType) {
        type = newType;
        value.pointer = nullptr;
    }
};
