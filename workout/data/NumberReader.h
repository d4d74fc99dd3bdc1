#pragma once
// The C conversions the data files are written for ("%d", "%f", atoi), always
// in the "C" locale: SDL and test runners may set a process locale whose
// decimal point is a comma. Integers out of range clamp to INT_MIN/INT_MAX
// (C leaves that undefined).
namespace CData {

class NumberReader {
public:
    // sscanf(text, "%f"): leading blanks skipped, the longest number read;
    // false when no number starts the text (out keeps its value).
    static bool ScanFloat(const char* text, float& out);
    // sscanf(text, "%d") in base 10; false when no number starts the text.
    static bool ScanInt(const char* text, int& out);
    // atoi(text): 0 when no number starts the text; null reads as "".
    static int AtoI(const char* text);
};

}  // namespace CData
