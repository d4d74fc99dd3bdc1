#pragma once
// Sound bank contents: a container whose entries are classified by their
// name's extension. ".evt" entries hold one event per name=value line,
// ".pst"/".env" entries hold sound and environment presets as groups of
// lines, ".markup" entries hold marker lists of sounds, and every other entry
// is a sound the platform opens through its sub-file name.
//
// All texts are read and indexed when the bank opens; afterwards lookups
// never touch the file and every pointer they return lives until the bank is
// closed.
#include <cstddef>

#include "platform/os/OSTypes.h"
#include "platform/sonder/SonderTypes.h"
#include "sound/events/BankFile.h"

constexpr u32 SOUNDBANK_PATH_MAX = 512;       // characters, terminator included
constexpr u32 SOUNDBANK_SOUND_PATH_MAX = 516; // composed sound path, terminator included
constexpr u32 SOUNDBANK_EXTENSION_MAX = 8;    // extension, terminator included
// A sub-file name: "*", path, "*", length, "*", offset, extension, NUL.
constexpr u32 SOUNDBANK_SUBFILE_NAME_MAX = SOUNDBANK_SOUND_PATH_MAX + 3 + 11 + 11 + SOUNDBANK_EXTENSION_MAX;
constexpr u32 SOUNDBANK_BUCKETS = 64;

enum ASSET_KIND : s32 { ASSET_SOUND_PRESET = 0, ASSET_ENVIRONMENT = 1, ASSET_EVENT = 2 };

struct SoundBankRawText {
    SoundBankRawText* next;
    u32 size;
    // size stored bytes and a NUL follow
    char* Text() { return reinterpret_cast<char*>(this + 1); }
};

// A definition's full name is its entry's name without the extension, "/"
// and the definition's name. Both parts are kept where they lie (the entry
// name in the container's directory, the definition's name in its raw text),
// so the definitions of one entry share its name, however many there are.
struct AssetDefinition {
    const char* text;     // first character of the definition's first line
    const char* value;    // first character after that line's "="
    const char* stem;     // the entry's name: its first stemLength characters
    const char* name;     // the definition's name: nameLength characters
    s32 stemLength;
    s32 nameLength;
    s32 kind;             // ASSET_KIND
    AssetDefinition* next;
    AssetDefinition* bucketNext;
    AssetDefinition* bucketPrev;
};

struct MarkerPair {
    const char* name;
    s32 position;
};

struct MarkerSet {
    const char* soundName;  // the sound entry's name in the container's directory
    MarkerSet* next;
    MarkerSet* prev;
    MarkerSet* bucketNext;
    MarkerSet* bucketPrev;
    s32 count;
    MarkerPair* pairs;
};

struct SDSSOUNDBANK {
    BankFile* container;
    char path[SOUNDBANK_PATH_MAX];
    s32 baseNameIndex;
    s64 memUsage;  // reported up to the largest s32
    SoundBankRawText* rawTexts;
    AssetDefinition* definitions;
    AssetDefinition* definitionBuckets[SOUNDBANK_BUCKETS];
    MarkerSet* markerSets;
    MarkerSet* markerBuckets[SOUNDBANK_BUCKETS];
};

SDSSOUNDBANK* SDR_open_soundbank(const char* path);
// Why the calling thread's last SDR_open_soundbank gave no bank (a
// BANK_RESULT; BANK_OK after one that opened): BANK_OUT_OF_MEMORY when the
// heap could not hold the bank, which asking again does not change; a read
// error (BANK_CANNOT_OPEN, BANK_FILE_ACCESS_ERROR, BANK_TRUNCATED, ...) may
// pass once the disc is back. Set by whoever refuses the opened bank too.
s32 SDR_soundbank_result();
void SDR_set_soundbank_result(s32 code);
void SDR_close_soundbank(SDSSOUNDBANK* bank);
const char* SDR_get_soundbank_filename(SDSSOUNDBANK* bank, s32 baseOnly);
s32 SDR_get_soundbank_mem_usage(SDSSOUNDBANK* bank);
s32 SDR_get_event_contents(SDSSOUNDBANK* bank, const char* name, const char** stepText);
const char* SDR_find_sound_preset(SDSSOUNDBANK* bank, const char* name);
const char* SDR_find_environment_preset(SDSSOUNDBANK* bank, const char* name);
// Finds the bank's sound preset and applies it to the sample (0 when absent:
// "Sound Preset Not Found.").
s32 SDR_apply_sound_preset(HSAMPLE sample, SDSSOUNDBANK* bank, const char* name);
// Sound entry: copies file name, extension, path (buffers of
// SOUNDBANK_PATH_MAX, SOUNDBANK_EXTENSION_MAX, SOUNDBANK_SOUND_PATH_MAX bytes)
// and the offset into those given; the length, or -1.
s32 SDR_sound_asset_info(SDSSOUNDBANK* bank, const char* name, char* fileName, char* extension, char* path,
                         s32* offset);
// Writes "*PATH*LENGTH*OFFSET.EXT" into out (SOUNDBANK_SUBFILE_NAME_MAX bytes).
s32 SDR_sound_asset_filename(SDSSOUNDBANK* bank, const char* name, char* out);
MarkerSet* SDR_get_marker_list(SDSSOUNDBANK* bank, const char* soundName);
s32 SDR_find_marker_in_list(const MarkerSet* set, const char* markerName);

// The bank's name hash (rotate left by 7, add each signed byte) and bucket.
u32 SoundBankHash(const char* text, u32 h);
// The same over length characters.
u32 SoundBankHashBytes(const char* text, size_t length, u32 h);
u32 SoundBankBucket(u32 hash);

// One name=value line of a definition text in [p, end). Fails at the end,
// without an "=" before end, or without a line end after the "=".
struct SoundBankLine {
    const char* name;
    s32 nameLength;
    const char* value;
    s32 valueLength;
};
bool SoundBankReadLine(const char*& p, const char* end, SoundBankLine& line);
