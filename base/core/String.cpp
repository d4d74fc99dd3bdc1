/*
 * Implements a string that either borrows read-only literal text or owns a heap buffer, so a
 * literal costs no allocation until it has to be changed. The first literal test looks through the
 * loaded program segments and records the bounds that later tests compare against. Copies funnel
 * through the bounded CopyFrom, and growth through Append; both size a new buffer with CapacityFor
 * and release the old one only after the text has been copied. In-place edits call MakeOwned
 * first. No length is stored, so Length scans to the NUL on every call.
 */
#include "base/core/String.h"

#include <link.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "base/core/Sprintf.h"
#include "base/core/StringUtil.h"

namespace {

// The empty literal every emptied borrowed string points at.
const char kEmptyLiteral[] = "";

constexpr int kFormatBufferSize = 512;

// Carries the address to look up into the dl_iterate_phdr callback and the segment bounds back
// out. start stays null when no suitable segment was found.
struct SegmentSearch {
    const char* probe;
    const char* start;
    const char* end;
};

// Finds the loaded segment that holds `probe`, provided it is not writable.
int FindReadOnlySegment(dl_phdr_info* info, size_t, void* data) {
    auto* search = static_cast<SegmentSearch*>(data);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD) continue;
        const char* begin = reinterpret_cast<const char*>(info->dlpi_addr + ph.p_vaddr);
        const char* end = begin + ph.p_memsz;
        if (search->probe < begin || search->probe >= end) continue;
        if ((ph.p_flags & PF_W) == 0) {
            search->start = begin;
            search->end = end;
        }
        // A nonzero result ends dl_iterate_phdr. The walk also stops when the matching segment is
        // writable; the bounds then stay null and the caller falls back to copying.
        return 1;
    }
    return 0;
}

bool FillSectionBounds() {
    // The read-only segment that holds this module's own literals is the
    // literal section; it is never writable, so borrowing from it is safe.
    SegmentSearch search{kEmptyLiteral, nullptr, nullptr};
    dl_iterate_phdr(FindReadOnlySegment, &search);
    if (search.start == nullptr) {
        // No read-only segment found: an empty range, so everything is copied.
        search.start = search.end = kEmptyLiteral;
    }
    String::constSectionStart = search.start;
    String::constSectionEnd = search.end;
    // Start equals end here, so the half-open range test in IsLiteral can never match this pair.
    String::constSectionStartSdata = search.end;
    String::constSectionEndSdata = search.end;
    return true;
}

}  // namespace

static_assert(sizeof(String) == 16, "control word, padding, 64-bit text pointer");

const char* String::constSectionStart = nullptr;
const char* String::constSectionEnd = nullptr;
const char* String::constSectionStartSdata = nullptr;
const char* String::constSectionEndSdata = nullptr;

// Constructing EMPTY runs the literal test during static initialization. The bound pointers above
// have constant initializers, so they are set before that, and no later initializer overwrites
// what the test stores in them.
const String String::EMPTY(kEmptyLiteral);

bool String::IsLiteral(const char* p) {
    // Filled once, on first use, whichever thread comes first.
    static const bool filled = FillSectionBounds();
    (void)filled;
    // Compared as integers because ordering pointers into unrelated objects has no specified
    // result in C++.
    auto a = reinterpret_cast<uintptr_t>(p);
    return (a >= reinterpret_cast<uintptr_t>(constSectionStart) &&
            a < reinterpret_cast<uintptr_t>(constSectionEnd)) ||
           (a >= reinterpret_cast<uintptr_t>(constSectionStartSdata) &&
            a < reinterpret_cast<uintptr_t>(constSectionEndSdata));
}

// The 2 extra bytes cover the NUL and one spare, so the result is always greater than n. For
// example, n = 6 needs 8 and gets 8, n = 7 needs 9 and gets 16, n = 254 gets 256, and n = 255
// needs 257 and gets 264.
unsigned String::CapacityFor(unsigned n) {
    unsigned need = n + 2;
    if (need <= 256) {
        unsigned c = 2;
        while (c < need) c <<= 1;
        return c;
    }
    return (need + 7) & ~7u;
}

String::String() : control(0), text(nullptr) {}

String::String(const char* source) : control(0), text(nullptr) {
    if (source == nullptr) return;
    if (IsLiteral(source)) {
        text = const_cast<char*>(source);
    } else {
        CopyFrom(source);
    }
}

String::String(const String& other) : control(0), text(nullptr) {
    if (other.text != nullptr && IsLiteral(other.text)) {
        text = other.text;
    } else {
        CopyFrom(other.c_str());  // a source without text gives an owned ""
    }
}

// Takes over the buffer without copying. The source must be reset, or both destructors would
// delete the same buffer. Unlike a copy, a move keeps the no-text state.
String::String(String&& other) noexcept : control(other.control), text(other.text) {
    other.control = 0;
    other.text = nullptr;
}

String::String(int value) : control(0), text(nullptr) {
    char buffer[kFormatBufferSize];
    xsnprintf(buffer, sizeof(buffer), "%d", value);
    CopyFrom(buffer);
}

String::~String() { Release(); }

// Deletes only an owned buffer, since a borrowed pointer leads into program data. Resetting both
// fields makes a second call harmless.
void String::Release() {
    if (OwnsBuffer()) delete[] text;
    control = 0;
    text = nullptr;
}

String& String::operator=(const String& other) {
    // Equal pointers mean self-assignment, the same borrowed literal, or two strings without text.
    // Two strings never share an owned buffer, so nothing needs to be done.
    if (text == other.text) return *this;
    if (other.text != nullptr && IsLiteral(other.text)) {
        Release();
        text = other.text;
        return *this;
    }
    CopyFrom(other.c_str());
    return *this;
}

String& String::operator=(String&& other) noexcept {
    // Without this test a self-move would release the text it is about to take.
    if (this != &other) {
        Release();
        control = other.control;
        text = other.text;
        other.control = 0;
        other.text = nullptr;
    }
    return *this;
}

void String::CopyFrom(const char* source) { CopyFrom(source, 0xFFFFFFFFu); }

void String::CopyFrom(const char* source, unsigned maxLength) {
    if (maxLength == 0 || source == nullptr) {
        Clear();
        return;
    }
    // strnlen reads at most maxLength bytes, so the source needs no NUL within that range. Assign
    // relies on this to copy a piece out of the middle of a text.
    unsigned n = unsigned(strnlen(source, maxLength));
    // Strictly less, because the NUL needs a byte too: a buffer of 8 takes at most 7 characters.
    // The move tolerates overlap, as the source may be a part of this string's own text.
    if (OwnsBuffer() && n < Capacity()) {
        std::memmove(text, source, n);
        text[n] = '\0';
        return;
    }
    unsigned capacity = CapacityFor(n);
    char* buffer = new char[capacity];
    std::memcpy(buffer, source, n);  // source may lie in the old buffer: copy first
    buffer[n] = '\0';
    Release();
    control = kOwnsBuffer | capacity;
    text = buffer;
}

void String::CopyFrom(const char* source, unsigned start, unsigned maxLength) {
    if (source == nullptr) {
        Clear();
        return;
    }
    if (maxLength == 0) {
        Clear();
        return;
    }
    size_t length = std::strlen(source);
    if (start > length) start = unsigned(length);  // clamped: never past the NUL
    CopyFrom(source + start, maxLength);
}

// Copies the half-open range [begin, end). A NUL inside the range ends the copy early, and an
// empty or reversed range clears the string.
void String::Assign(const char* begin, const char* end) {
    if (begin == nullptr || end <= begin) {
        Clear();
        return;
    }
    CopyFrom(begin, unsigned(std::min<ptrdiff_t>(end - begin, 0xFFFFFFFF)));
}

void String::Clear() {
    if (OwnsBuffer()) {
        text[0] = '\0';
    } else if (text != nullptr) {
        text = const_cast<char*>(kEmptyLiteral);
    }
}

// Unlike Clear, this gives the heap buffer back, which leaves an owned string without text. A
// borrowed string or one without text ends up at the empty literal instead.
void String::Free() {
    if (OwnsBuffer()) {
        Release();
    } else {
        text = const_cast<char*>(kEmptyLiteral);
    }
}

void String::Format(const char* format, ...) {
    char buffer[kFormatBufferSize];
    va_list args;
    va_start(args, format);
    // Formatting goes to the local buffer first, so an argument may point at this string's own
    // text; that text is replaced only afterwards.
    xvsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    CopyFrom(buffer);
}

String String::Create(const char* format, ...) {
    char buffer[kFormatBufferSize];
    va_list args;
    va_start(args, format);
    xvsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    String result;
    result.CopyFrom(buffer);
    return result;
}

void String::MakeOwned() {
    if (text != nullptr && !OwnsBuffer()) {
        const char* borrowed = text;
        text = nullptr;
        control = 0;
        CopyFrom(borrowed);
    }
}

// Adding nothing to an empty string returns early and allocates nothing, so a string without text
// stays that way. Otherwise the result is always owned.
void String::Append(const char* add) {
    if (add == nullptr) return;
    unsigned old = unsigned(Length());
    unsigned extra = unsigned(std::strlen(add));
    unsigned total = old + extra;
    if (total == 0) return;
    if (old != 0 && !OwnsBuffer()) MakeOwned();
    // A string without text or with an empty literal has capacity 0 and therefore always allocates
    // here. Adding 3 characters to 5 in a buffer of 8 gives total = 8, which leaves no room for
    // the NUL, so a buffer of 16 is made.
    if (total >= Capacity()) {
        unsigned capacity = CapacityFor(total);
        char* buffer = new char[capacity];
        if (old != 0) std::memcpy(buffer, text, old);
        // `add` may lie inside the old buffer: copy it before releasing.
        std::memcpy(buffer + old, add, extra);
        buffer[total] = '\0';
        Release();
        control = kOwnsBuffer | capacity;
        text = buffer;
        return;
    }
    std::memmove(text + old, add, extra);
    text[total] = '\0';
}

String operator+(const String& a, const String& b) {
    String result(a);
    result.Append(b.c_str());
    return result;
}

const char* String::c_str() const { return text != nullptr ? text : kEmptyLiteral; }

int String::Length() const { return text != nullptr ? int(std::strlen(text)) : 0; }

namespace {

// operator< tests for exactly -1, whereas strcmp and strncmp promise only the sign of their
// result.
int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// Case-insensitive comparison over at most n bytes; bytes are taken as signed
// values and only ASCII letters are folded.
int CompareFolded(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        // Bytes from 0x80 up become negative and sort before ASCII here, while Compare sorts them
        // after it. The two orders must not be mixed over one sorted set.
        int ca = int(StringUtil::ToLower(unsigned(int(static_cast<signed char>(a[i])))));
        int cb = int(StringUtil::ToLower(unsigned(int(static_cast<signed char>(b[i])))));
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) return 0;
    }
    return 0;
}

}  // namespace

// Compares only as many bytes as other has, so a longer remainder still counts as equal: "foobar"
// at offset 3 gives 0 against both "bar" and "ba". An empty other always gives 0.
int String::CompareSubString(const String& other, unsigned offset) const {
    unsigned length = unsigned(Length());
    if (offset > length) offset = length;
    return Sign(std::strncmp(c_str() + offset, other.c_str(), size_t(other.Length())));
}

int String::Compare(const String& other) const {
    // strncmp over the other's length, then shorter-first, orders exactly as
    // strcmp (bytes unsigned, a proper prefix first): one pass instead of three.
    return Sign(std::strcmp(c_str(), other.c_str()));
}

int String::CompareNoCase(const String& other) const {
    return CompareFolded(c_str(), other.c_str(), size_t(-1));
}

bool String::StartsWith(const String& other) const {
    int n = other.Length();
    // An empty prefix is reported as no match, and EndsWith treats an empty suffix the same way.
    if (n == 0 || n > Length()) return false;
    return std::strncmp(c_str(), other.c_str(), size_t(n)) == 0;
}

bool String::EndsWith(const String& other) const {
    int n = other.Length(), length = Length();
    if (n == 0 || n > length) return false;
    return std::memcmp(c_str() + length - n, other.c_str(), size_t(n)) == 0;
}

// An empty pattern matches at start itself, provided start lies inside the text.
int String::Find(const String& what, int start) const {
    if (start < 0) start = 0;
    if (text == nullptr || start >= Length()) return -1;
    const char* hit = std::strstr(text + start, what.c_str());
    return hit != nullptr ? int(hit - text) : -1;
}

int String::Find(unsigned c, int start) const {
    if (start < 0) start = 0;
    int length = Length();
    if (text == nullptr || start >= length) return -1;
    char wanted = static_cast<char>(c);
    for (int i = start; i < length; ++i) {
        if (text[i] == wanted) return i;
    }
    return -1;
}

int String::FindNoCase(const String& what, int start) const {
    if (start < 0) start = 0;
    int length = Length();
    if (text == nullptr || start >= length) return -1;
    size_t n = size_t(what.Length());
    for (int i = start; i < length; ++i) {
        // No length check is needed near the end of the text: the NUL differs from any remaining
        // pattern character, so the comparison stops there.
        if (CompareFolded(text + i, what.c_str(), n) == 0) return i;
    }
    return -1;
}

// start is the highest index at which a match may begin, not where it must end. In "abcabc",
// searching for "bc" tries 5, then matches at 4. A negative start finds nothing.
int String::FindReverse(const String& what, int start) const {
    int length = Length();
    if (length == 0) return -1;
    if (start >= length) start = length - 1;
    size_t n = size_t(what.Length());
    for (int i = start; i >= 0; --i) {
        if (std::strncmp(text + i, what.c_str(), n) == 0) return i;
    }
    return -1;
}

int String::FindReverse(unsigned c, int start) const {
    int length = Length();
    if (length == 0) return -1;
    if (start >= length) start = length - 1;
    char wanted = static_cast<char>(c);
    for (int i = start; i >= 0; --i) {
        if (text[i] == wanted) return i;
    }
    return -1;
}

void String::ToUpper() {
    if (text == nullptr) return;
    MakeOwned();
    for (char* p = text; *p != '\0'; ++p) {
        *p = static_cast<char>(StringUtil::ToUpper(unsigned(int(static_cast<signed char>(*p)))));
    }
}

void String::ToLower() {
    if (text == nullptr) return;
    MakeOwned();
    for (char* p = text; *p != '\0'; ++p) {
        *p = static_cast<char>(StringUtil::ToLower(unsigned(int(static_cast<signed char>(*p)))));
    }
}

int String::Replace(const String& what, const String& with, int start, bool all,
                    bool caseSensitive) {
    if (text == nullptr) return -1;
    // The equal-length branch below writes straight into text, which must not happen to a borrowed
    // literal.
    MakeOwned();
    int w = what.Length();
    int r = with.Length();
    if (w == 0) return -1;  // an empty pattern would match forever
    // `what` or `with` may alias this string: keep their text stable.
    String pattern(what.c_str());
    String replacement(with.c_str());
    int position = start < 0 ? 0 : start;
    for (;;) {
        int p = caseSensitive ? Find(pattern, position) : FindNoCase(pattern, position);
        if (p < 0) return -1;
        // Equal lengths leave the NUL and the tail where they are, so the bytes are overwritten in
        // place. Otherwise the text is rebuilt from the part before the match, the replacement and
        // the tail.
        if (w == r) {
            std::memcpy(text + p, replacement.c_str(), size_t(r));
        } else {
            String rebuilt = Left(p);
            rebuilt.Append(replacement.c_str());
            rebuilt.Append(c_str() + p + w);
            *this = rebuilt;
        }
        // Continuing behind the inserted text keeps a replacement that contains the pattern from
        // being matched again. Replacing all "a" by "aa" in "aa" finds matches at 0 and 2, gives
        // "aaaa", and stops at position 4.
        position = p + r;
        if (!all) return position;
    }
}

int String::ReplaceNoCase(const String& what, const String& with, int start, bool all) {
    return Replace(what, with, start, all, false);
}

// Always copies, even from a literal, because a borrowed text has to run to its NUL and a piece
// may end earlier. A negative start becomes 0 without shortening length.
String String::SubString(int start, int length) const {
    String result;
    int total = Length();
    if (length <= 0 || total == 0) return result;
    if (start < 0) start = 0;
    if (start > total) start = total;
    result.CopyFrom(text, unsigned(start), unsigned(length));
    return result;
}

String String::Left(int n) const { return SubString(0, n); }

String String::Right(int n) const {
    int length = Length();
    // Keeps the start index from going negative: asking for 10 characters of "abc" gives all 3.
    if (n > length) n = length;
    return SubString(length - n, n);
}
