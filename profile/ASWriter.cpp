/*
 * Converts UTF-8 text to UTF-16 and stores values as members of movie objects or elements of
 * arrays. The string, number and boolean writers first fetch the target's player, which the
 * ASValue is built on, and return without writing when it is null. SetObject and SetArray hand
 * over an existing value and need no player here.
 */
#include "profile/ASWriter.h"

#include "ui_middleware/ASValue.h"

namespace EProfile {

namespace {

constexpr char16_t kASWriterReplacement = u'?';

// Continuation bytes have the form 10xxxxxx. The terminating 0 does not, so a lookahead that stops
// at the first mismatch never passes the end.
bool ASWriterIsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

std::vector<char16_t> ASWriter::Widen(const char* text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text != nullptr ? text : "");
    if (p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) p += 3;
    std::vector<char16_t> out;
    // A lead byte reads its continuation bytes only while they are there, so
    // the terminator ends every sequence.
    for (const unsigned char* q = p; *q != 0; ++q) {
        const unsigned char b = *q;
        if (b < 0x80) {
            out.push_back(char16_t(b));
        } else if (ASWriterIsContinuation(b)) {
            // The loop moves one byte at a time, so this skips the tail of a sequence already
            // handled at its lead byte. Stray continuation bytes vanish here as well.
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            out.push_back(ASWriterIsContinuation(q[1]) ? char16_t(((b & 0x1F) << 6) | (q[1] & 0x3F))
                                                       : kASWriterReplacement);
        } else if ((b & 0xF0) == 0xE0) {
            const bool whole = ASWriterIsContinuation(q[1]) && ASWriterIsContinuation(q[2]);
            // For E2 82 AC the parts are 0x2000, 0x80 and 0x2C, giving the single unit 0x20AC.
            out.push_back(whole ? char16_t(((b & 0x0F) << 12) | ((q[1] & 0x3F) << 6) | (q[2] & 0x3F))
                                : kASWriterReplacement);
        } else {
            out.push_back(kASWriterReplacement);  // beyond 16 bits, or F8-FF
        }
    }
    out.push_back(0);
    return out;
}

void ASWriter::SetString(vesk::ASObject& object, const char* name, const String& text) {
    vesk::Player* player = object.GetPlayer();
    if (player == nullptr) return;
    vesk::ASValue value(player);
    // Held in a local so the pointer passed to Set stays valid until SetVariable has run.
    const std::vector<char16_t> wide = Widen(text.c_str());
    value.Set(wide.data());
    object.SetVariable(name, value);
}

void ASWriter::SetNumber(vesk::ASObject& object, const char* name, double number) {
    vesk::Player* player = object.GetPlayer();
    if (player == nullptr) return;
    vesk::ASValue value(player);
    value.Set(number);
    object.SetVariable(name, value);
}

void ASWriter::SetBool(vesk::ASObject& object, const char* name, bool flag) {
    vesk::Player* player = object.GetPlayer();
    if (player == nullptr) return;
    vesk::ASValue value(player);
    value.Set(flag);
    object.SetVariable(name, value);
}

void ASWriter::SetObject(vesk::ASObject& object, const char* name, const vesk::ASObject& member) {
    object.SetVariable(name, member);
}

void ASWriter::SetArray(vesk::ASObject& object, const char* name, const vesk::ASArray& member) {
    object.SetVariable(name, member);
}

void ASWriter::PushString(vesk::ASArray& array, const String& text) {
    vesk::Player* player = array.GetPlayer();
    if (player == nullptr) return;
    vesk::ASValue value(player);
    const std::vector<char16_t> wide = Widen(text.c_str());
    value.Set(wide.data());
    array.Push(value);
}

}  // namespace EProfile
