#include "workout/data/NumberReader.h"

#include <locale.h>

#include <climits>
#include <cstdlib>

namespace CData {
namespace {

// Made once, never freed: conversions may run on any thread until exit. Null
// only when memory ran out; the plain conversions stand in then.
locale_t CLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

}  // namespace

bool NumberReader::ScanFloat(const char* text, float& out) {
    if (text == nullptr) return false;
    char* end = nullptr;
    const locale_t c = CLocale();
    const float value = c != static_cast<locale_t>(nullptr) ? strtof_l(text, &end, c) : std::strtof(text, &end);
    if (end == text) return false;
    out = value;
    return true;
}

bool NumberReader::ScanInt(const char* text, int& out) {
    if (text == nullptr) return false;
    char* end = nullptr;
    const locale_t c = CLocale();
    const long value = c != static_cast<locale_t>(nullptr) ? strtol_l(text, &end, 10, c) : std::strtol(text, &end, 10);
    if (end == text) return false;
    out = value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : int(value);
    return true;
}

int NumberReader::AtoI(const char* text) {
    int value = 0;
    return ScanInt(text, value) ? value : 0;
}

}  // namespace CData
