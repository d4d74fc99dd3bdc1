#pragma once
// Label queries: wild-card patterns combined with required ("+"), excluded
// ("-") and plain items and parenthesised groups, matched against a sound's
// comma-separated labels.
//
// Both sides are compiled once into 16-bit words in fixed 512-byte areas. A
// label list or query too big for its area compiles to a marker that matches
// nothing, so an oversized text can never select sounds by accident.
#include "platform/os/OSTypes.h"

constexpr u32 LABEL_AREA_BYTES = 512;
constexpr u32 LABEL_AREA_WORDS = LABEL_AREA_BYTES / 2;
// First word of an area not compiled yet, and of one whose text did not fit.
constexpr u16 LABEL_AREA_NOT_COMPILED = 0xFFFF;
constexpr u16 LABEL_AREA_OVERFLOW = 0xFFFE;
// Length meaning "ends at its NUL".
constexpr u32 LABEL_TEXT_NUL_ENDED = 0xFFFFFFFF;

// Compiles a label list into out (LABEL_AREA_BYTES): count, then per label its
// offset from the previous label's start and its length. Returns the bytes
// written, or 0 (out marked LABEL_AREA_OVERFLOW) when it does not fit.
s32 parse_string_list(void* out, const char* text, u32 length, char separator, char terminator);

// Compiles one group of a query at *text into *out, advancing both; outEnd
// bounds the area. end null, or one before the text's start, means "no end
// position".
// Returns 0 when the area is too small.
s32 internal_parse_wildcard_query(s32 depth, u16** out, const char** text, const char* end, char terminatorA,
                                  char separator, char terminatorB, const u16* outEnd);

// Compiles a whole query into area (LABEL_AREA_WORDS words); length may be
// LABEL_TEXT_NUL_ENDED; terminator is an extra end character (0 for none).
// Returns 0 (area marked LABEL_AREA_OVERFLOW) when the query does not fit.
s32 wild_card_compile_query(u16* area, const char* text, u32 length, char terminator);

// 1 when the compiled labels satisfy the compiled query; texts are the ones
// they were compiled from.
s32 wild_card_match_list_to_query(const void* labels, const char* labelText, const void* query,
                                  const char* queryText);

// 1 when [label, labelEnd) matches [pattern, patternEnd). segments points at
// the pattern item's last-segment word, or is null to derive the segments.
s32 wild_card_match(const char* label, const char* labelEnd, const char* pattern, const char* patternEnd,
                    const u16* segments);

// Compiles both texts (NUL-ended) and matches them.
s32 wild_card_match_labels(const char* labels, const char* query);
