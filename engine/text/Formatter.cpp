/*
 * Both stacks are vectors whose back is the innermost entry; getters read it without removing it.
 */
#include "engine/text/Formatter.h"

Formatter::Formatter() = default;

Formatter::~Formatter() = default;

void Formatter::PushFont(const FontInfo& info) { fonts.push_back(info); }

bool Formatter::PopFont() {
    if (fonts.empty()) return false;
    fonts.pop_back();
    return true;
}

// Points into the vector, so it holds only until the next push, pop or Clear.
const Formatter::FontInfo* Formatter::GetFont() const { return fonts.empty() ? nullptr : &fonts.back(); }

void Formatter::PushValue(float value) { values.push_back(value); }

bool Formatter::PopValue() {
    if (values.empty()) return false;
    values.pop_back();
    return true;
}

float Formatter::GetValue(float fallback) const { return values.empty() ? fallback : values.back(); }

void Formatter::Clear() {
    fonts.clear();
    values.clear();
}
