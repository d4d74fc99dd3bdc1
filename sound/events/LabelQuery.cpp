/*
 * Turns label lists and queries into 16-bit words and decides whether a list satisfies a query.
 * The compiled words hold offsets and lengths but no characters, so matching needs the very texts
 * they were compiled from. A query becomes a group of three linked lists, and a parenthesised item
 * holds a nested group of the same form; internal_parse_wildcard_query builds them and MatchGroup
 * walks them, both by recursion. Single patterns end in wild_card_match, which works from run
 * lengths stored at compile time.
 */
#include "sound/events/LabelQuery.h"

#include <cstring>

namespace {

// Per list (required, excluded, plain): the item result that ends the walk,
// and the group result it gives.
const s32 matches[3] = {0, 1, 1};
const s32 returns[3] = {0, 0, 1};

// Set in a link whose item is a nested group. Item indices therefore have to stay within 0x7FFF.
constexpr u16 GroupBit = 0x8000;

// Compares one character: "?" in the pattern fits anything, the two slashes are interchangeable,
// and only ASCII letters ignore case.
bool SameChar(char label, char pattern) {
    if (label == pattern || pattern == '?') return true;
    if ((label == '/' && pattern == '\\') || (label == '\\' && pattern == '/')) return true;
    const char a = (label >= 'A' && label <= 'Z') ? char(label + 32) : label;
    const char b = (pattern >= 'A' && pattern <= 'Z') ? char(pattern + 32) : pattern;
    return a == b && a >= 'a' && a <= 'z';
}

bool SameRun(const char* label, const char* pattern, u32 n) {
    for (u32 i = 0; i < n; ++i) {
        if (!SameChar(label[i], pattern[i])) return false;
    }
    return true;
}

// Segment words of a pattern: last-segment length, then (with a "*") the
// lengths of the non-empty runs between stars, then 0.
u32 SegmentWords(const char* pattern, u32 length, u16* out, u32 room) {
    // "ab*cd*ef" gives 2, 2, 2, 0: the last run, the two runs before it, and the end mark. "abc"
    // gives just 3, and "*" gives 0, 0. A result of 0 words means no room, since even an empty
    // pattern takes one.
    bool star = false;
    u32 start = 0, n = 1;
    for (u32 i = 0; i < length;) {
        if (pattern[i] != '*') {
            ++i;
            continue;
        }
        if (i > start) {
            if (n >= room) return 0;
            out[n++] = u16(i - start);
        }
        star = true;
        while (i < length && pattern[i] == '*') ++i;
        start = i;
    }
    if (room == 0) return 0;
    // Without a "*" this is the whole length, which is how wild_card_match recognises a plain
    // pattern.
    out[0] = u16(length - start);
    if (star) {
        if (n >= room) return 0;
        out[n++] = 0;
    }
    return n;
}

bool AtStop(const char* p, const char* end, bool hasEnd, char terminatorA, char terminatorB) {
    // The end position is tested first, so the character at it is not read. A NUL stops the text
    // even when an end position is given.
    if (hasEnd && p >= end) return true;
    return *p == 0 || (terminatorA && *p == terminatorA) || (terminatorB && *p == terminatorB);
}

s32 MatchGroup(const u16* group, const char* groupText, const u16* labels, const char* labelText);

bool AnyLabelMatches(const u16* labels, const char* labelText, const char* pattern, u32 length,
                     const u16* segments) {
    const char* label = labelText;
    const u32 count = labels[0];
    for (u32 i = 0; i < count; ++i) {
        // Each offset counts from the previous label's start, so the lengths must not be added
        // here.
        label += labels[1 + 2 * i];
        if (wild_card_match(label, label + labels[2 + 2 * i], pattern, pattern + length, segments)) return true;
    }
    return false;
}

// Takes the lists in the order required, excluded, plain. A required item that fails or an
// excluded one that matches gives 0 at once; after that the first plain match gives 1. If the walk
// reaches the end, the group passes only when it has no plain items: "+a,-b" accepts label "a",
// while "+a,c" needs "c" as well.
s32 MatchGroup(const u16* group, const char* groupText, const u16* labels, const char* labelText) {
    for (int list = 0; list < 3; ++list) {
        const char* text = groupText;
        for (u16 ref = group[list]; ref; ) {
            const u16* item = group + (ref & ~GroupBit);
            text += item[1];
            // A nested group starts right after its item's three words, and its own links and text
            // offsets count from there.
            const s32 result = (ref & GroupBit) ? MatchGroup(item + 3, text, labels, labelText)
                                                : s32(AnyLabelMatches(labels, labelText, text, item[2], item + 3));
            if (result == matches[list]) return returns[list];
            ref = item[0];
        }
    }
    return group[2] == 0 ? 1 : 0;
}

}  // namespace

// "Music,Voice" becomes 2, 0, 5, 6, 5 and returns 10 bytes. Empty labels are kept: an empty text
// gives one label of length 0, and a trailing separator adds another.
s32 parse_string_list(void* out, const char* text, u32 length, char separator, char terminator) {
    u16* words = static_cast<u16*>(out);
    const bool nulEnded = length == LABEL_TEXT_NUL_ENDED;
    u32 n = 0, at = 1;
    const char* previous = text;
    const char* start = text;
    for (u32 i = 0;; ++i) {
        const bool end = nulEnded ? (text[i] == 0 || (terminator && text[i] == terminator))
                                  : (i >= length || (terminator && text[i] == terminator));
        if (end || text[i] == separator) {
            const char* label = start;
            const u64 offset = u64(label - previous);
            const u64 size = u64(text + i - label);
            // At most 127 labels fit (1 + 2 * 127 = 255 words), so a real count cannot be mistaken
            // for a marker value.
            if (at + 2 > LABEL_AREA_WORDS || offset > 0xFFFF || size > 0xFFFF) {
                words[0] = LABEL_AREA_OVERFLOW;
                return 0;
            }
            words[at++] = u16(offset);
            words[at++] = u16(size);
            ++n;
            previous = label;
            start = text + i + 1;
            if (end) break;
        }
    }
    words[0] = u16(n);
    return s32(at * 2);
}

s32 internal_parse_wildcard_query(s32 depth, u16** out, const char** text, const char* end, char terminatorA,
                                  char separator, char terminatorB, const u16* outEnd) {
    // The group opens with three list heads, then the items in text order. Each item is a link, a
    // text offset, a length, and then segment words or a nested group. "+a,b" gives heads 3, 0, 7:
    // "a" at word 3 with offset 1, "b" at word 7 with offset 3.
    u16* group = *out;
    const char* p = *text;
    // "No end position" (null, or one before the text's start) is decided at
    // the top only: nested groups get null then, and otherwise the top's end,
    // which lies after their start.
    const bool hasEnd = end != nullptr && (depth > 0 || end != p - 1);
    if (!hasEnd) end = nullptr;
    if (outEnd - group < 3) return 0;
    group[0] = group[1] = group[2] = 0;
    u16* w = group + 3;
    // Each tail points at the word that receives the next link: the head at first, then the first
    // word of the latest item in that list.
    u16* tails[3] = {group, group + 1, group + 2};
    const char* lastText[3] = {p, p, p};
    bool more = !AtStop(p, end, hasEnd, terminatorA, terminatorB);
    while (more) {
        int list = 2;
        if (!AtStop(p, end, hasEnd, terminatorA, terminatorB) && (*p == '+' || *p == '-')) list = *p++ == '+' ? 0 : 1;
        const u32 index = u32(w - group);
        // Four words are the least a plain item takes: link, offset, length and one segment word.
        if (outEnd - w < 4 || index > 0x7FFF) return 0;
        u16* item = w;
        u16 ref = u16(index);
        if (!AtStop(p, end, hasEnd, terminatorA, terminatorB) && *p == '(') {
            ++p;
            const char* itemText = p;
            const u64 offset = u64(itemText - lastText[list]);
            // Offsets count from the previous item of the same list, as MatchGroup adds them up
            // list by list.
            if (offset > 0xFFFF) return 0;
            item[0] = 0;
            item[1] = u16(offset);
            w = item + 3;
            if (!internal_parse_wildcard_query(depth + 1, &w, &p, end, terminatorA, separator, terminatorB, outEnd)) {
                return 0;
            }
            u64 length = u64(p - itemText);
            // The nested call has already stepped over its ")", which is not part of the group's
            // text. A group cut off by the end of the text has none to remove.
            if (length && p[-1] == ')') --length;
            item[2] = u16(length > 0xFFFF ? 0xFFFF : length);
            ref |= GroupBit;
            lastText[list] = itemText;
        } else {
            const char* pattern = p;
            while (!AtStop(p, end, hasEnd, terminatorA, terminatorB) && *p != separator && *p != ')') ++p;
            const u64 length = u64(p - pattern);
            const u64 offset = u64(pattern - lastText[list]);
            if (length > 0xFFFF || offset > 0xFFFF) return 0;
            item[0] = 0;
            item[1] = u16(offset);
            item[2] = u16(length);
            const u32 n = SegmentWords(pattern, u32(length), item + 3, u32(outEnd - (item + 3)));
            if (n == 0) return 0;
            w = item + 3 + n;
            lastText[list] = pattern;
        }
        *tails[list] = ref;
        // Appending at the tail keeps the list in text order, which the forward-only offsets
        // depend on.
        tails[list] = item;
        if (AtStop(p, end, hasEnd, terminatorA, terminatorB)) break;
        if (*p == separator) {
            // A "," reads one more item, an empty one before a stop; only the
            // end position ends the query here.
            ++p;
            more = !(hasEnd && p >= end);
        } else if (*p == ')') {
            ++p;
            // Inside a group ")" returns to the caller; at the top level a stray one is stepped
            // over and parsing goes on.
            more = depth == 0 && !AtStop(p, end, hasEnd, terminatorA, terminatorB);
        }
    }
    *out = w;
    *text = p;
    return 1;
}

s32 wild_card_compile_query(u16* area, const char* text, u32 length, char terminator) {
    u16* out = area;
    const char* p = text;
    const char* end = length == LABEL_TEXT_NUL_ENDED ? nullptr : text + length;
    // A text that stops at once yields three empty lists, a query that accepts every label list
    // that did not overflow.
    if (!internal_parse_wildcard_query(0, &out, &p, end, terminator, ',', 0, area + LABEL_AREA_WORDS)) {
        area[0] = LABEL_AREA_OVERFLOW;
        return 0;
    }
    return 1;
}

s32 wild_card_match_list_to_query(const void* labels, const char* labelText, const void* query,
                                  const char* queryText) {
    const u16* l = static_cast<const u16*>(labels);
    const u16* q = static_cast<const u16*>(query);
    // The marker test must come first, as the first word would otherwise be taken for a label
    // count or a list head.
    if (l[0] == LABEL_AREA_OVERFLOW || l[0] == LABEL_AREA_NOT_COMPILED) return 0;
    if (q[0] == LABEL_AREA_OVERFLOW || q[0] == LABEL_AREA_NOT_COMPILED) return 0;
    return MatchGroup(q, queryText, l, labelText);
}

s32 wild_card_match(const char* label, const char* labelEnd, const char* pattern, const char* patternEnd,
                    const u16* segments) {
    const u32 length = u32(patternEnd - pattern);
    // An empty pattern matches any label, so an empty query item does too.
    if (length == 0) return 1;
    u16 derived[LABEL_AREA_WORDS];
    if (segments == nullptr) {
        if (length > 0xFFFF || SegmentWords(pattern, length, derived, LABEL_AREA_WORDS) == 0) return 0;
        segments = derived;
    }
    const u32 labelLength = u32(labelEnd - label);
    const u32 last = segments[0];
    if (last == length) {
        // No "*": the whole label.
        return labelLength == length && SameRun(label, pattern, length);
    }
    // The tail is checked first and then set aside, so nothing before it can share its characters:
    // "ab*bd" rejects "abd", because the prefix needs 2 characters and limit is 1.
    if (labelLength < last || !SameRun(labelEnd - last, patternEnd - last, last)) return 0;
    const u32 limit = labelLength - last;  // the last segment is anchored at the end
    u32 at = 0;
    const char* segment = pattern;
    const u16* middle = segments + 1;
    if (*pattern != '*') {
        // A pattern that does not open with "*" has its first run tied to the label's start.
        const u32 prefix = *middle++;
        if (prefix > limit || !SameRun(label, pattern, prefix)) return 0;
        at = prefix;
        segment += prefix;
    }
    for (; *middle; ++middle) {
        while (*segment == '*') ++segment;
        const u32 n = *middle;
        bool found = false;
        // Taking the leftmost fit leaves the most room for the later runs, so no backtracking is
        // needed.
        for (; at + n <= limit; ++at) {
            if (SameRun(label + at, segment, n)) {
                found = true;
                break;
            }
        }
        if (!found) return 0;
        at += n;
        segment += n;
    }
    return 1;
}

s32 wild_card_match_labels(const char* labels, const char* query) {
    u16 labelArea[LABEL_AREA_WORDS];
    u16 queryArea[LABEL_AREA_WORDS];
    // Neither result is checked, because a text that does not fit leaves a marker that matches
    // nothing.
    parse_string_list(labelArea, labels, LABEL_TEXT_NUL_ENDED, ',', 0);
    wild_card_compile_query(queryArea, query, LABEL_TEXT_NUL_ENDED, 0);
    return wild_card_match_list_to_query(labelArea, labels, queryArea, query);
}
