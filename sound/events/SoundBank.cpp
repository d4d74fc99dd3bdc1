/*
 * Opens a bank file and turns its text entries into tables of events, sound presets, environment
 * presets and marker sets. SDR_open_soundbank walks the container's entries once and picks
 * ReadDefinitions or ReadMarkers by extension; these hang their results on the bank's lists and
 * hash buckets, which the lookups search. Definitions point into the raw texts and entry names
 * instead of copying them, so what a lookup returns lasts only until SDR_close_soundbank. Sound
 * data is not loaded here: the sound lookups ask the container and report a path, offset and
 * length.
 */
#include "sound/events/SoundBank.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/sonder/SonderMemory.h"
#include "platform/sonder/SonderText.h"
#include "sound/events/EventNumbers.h"
#include "sound/events/PresetApply.h"

namespace {

// Where each bank's memUsage count starts.
constexpr s32 OpeningMemory = 1048;
constexpr const char* ParseFailed = "Failed to parse sound bank preset resource.";
// Indexed by a definition's kind, so the order must agree with the ASSET_ constants the lookups
// pass in.
const char* const KindExtension[3] = {".pst", ".env", ".evt"};

// Kept per thread, so a bank opened on another thread does not overwrite the result this one is
// about to read.
thread_local s32 t_OpenResult = BANK_OK;

// The error's text for the platform's last error, and its code for the opener.
void Refuse(s32 code) {
    t_OpenResult = code;
    SDR_set_error(BankResultText(code));
}

bool IsTerminating(const SoundBankLine& l) { return l.nameLength == 0 && l.valueLength == 0; }

// The bank hash of a definition: its full name, then its kind's extension.
u32 DefinitionHash(u32 stemHash, const AssetDefinition* d) {
    // For a definition "Calm0" in "Music.evt" this hashes "Music/Calm0.evt", going on from the
    // hash of "Music/". FindDefinition must feed the same characters in the same order, or nothing
    // is found.
    u32 h = SoundBankHashBytes(d->name, size_t(d->nameLength), stemHash);
    return SoundBankHash(KindExtension[d->kind], h);
}

// The hash of an entry's stem and the "/" after it, where its definitions'
// hashes go on.
u32 StemHash(const char* stem, size_t length) { return SoundBankHashBytes("/", 1, SoundBankHashBytes(stem, length, 0)); }

// Puts the definition on two lists: one of all definitions, which closing walks, and its bucket's
// chain. Both grow at the head, so of two definitions with the same name and kind the one read
// later is found.
void LinkDefinition(SDSSOUNDBANK* bank, AssetDefinition* d, u32 stemHash) {
    d->next = bank->definitions;
    bank->definitions = d;
    AssetDefinition*& head = bank->definitionBuckets[SoundBankBucket(DefinitionHash(stemHash, d))];
    d->bucketNext = head;
    d->bucketPrev = nullptr;
    if (head) head->bucketPrev = d;
    head = d;
}

// True when name (NUL-ended) is the definition's full name, ignoring ASCII case.
bool FullNameIs(const AssetDefinition* d, const char* name, size_t length) {
    const size_t stem = size_t(d->stemLength);
    // The length test comes first and keeps name[stem] inside the string: "Music/Calm0" has 11
    // characters, 5 + 1 + 5.
    if (length != stem + 1 + size_t(d->nameLength) || name[stem] != '/') return false;
    return SDR_strnicmp(name, d->stem, u32(stem)) == 0 && SDR_strnicmp(name + stem + 1, d->name, u32(d->nameLength)) == 0;
}

const AssetDefinition* FindDefinition(SDSSOUNDBANK* bank, const char* name, s32 kind) {
    u32 h = SoundBankHash(name, 0);
    h = SoundBankHash(KindExtension[kind], h);
    const size_t length = std::strlen(name);
    for (const AssetDefinition* d = bank->definitionBuckets[SoundBankBucket(h)]; d; d = d->bucketNext) {
        // Kinds share buckets, so the kind is checked as well as the name.
        if (d->kind == kind && FullNameIs(d, name, length)) return d;
    }
    return nullptr;
}

// The stem is the entry's name less its four-character extension; its hash
// is StemHash's.
bool AddDefinition(SDSSOUNDBANK* bank, const char* entryName, size_t entryLength, u32 stemHash, s32 kind,
                   const char* start, const SoundBankLine& first) {
    const size_t stem = entryLength >= 4 ? entryLength - 4 : 0;
    auto* d = static_cast<AssetDefinition*>(SDR_mem_alloc_lock(u32(sizeof(AssetDefinition))));
    if (d == nullptr) return false;
    // These are borrowed pointers: text, value and name lie in the raw text, and stem in the
    // container's entry name. Both must stay in place as long as the definition does.
    d->text = start;
    d->value = first.value;
    d->stem = entryName;
    d->stemLength = s32(stem);
    d->name = first.name;
    // A name holding a NUL ends there, as a copied C string would.
    d->nameLength = s32(strnlen(first.name, size_t(first.nameLength)));
    d->kind = kind;
    // memUsage is counted by a formula of its own, not by the size allocated: a 9-character entry
    // name and a 5-character definition name add 9 + 5 + 26 = 40.
    bank->memUsage += s64(entryLength) + first.nameLength + 26;
    LinkDefinition(bank, d, stemHash);
    return true;
}

// Reads the definitions of one ".pst", ".env" or ".evt" entry. The text is
// sized by the entry it is read from, after its size was checked against the
// file.
bool ReadDefinitions(SDSSOUNDBANK* bank, BankEntryRef* entry, s32 kind) {
    const s32 check = BankCheckEntryData(bank->container, entry);
    if (check != BANK_OK) {
        Refuse(check);
        return false;
    }
    const u32 n = entry->storedSize;
    // Keeps the sum of header, text and terminator below from wrapping round in 32 bits.
    if (n > 0x7FFFFFF0u - sizeof(SoundBankRawText)) {
        Refuse(BANK_OUT_OF_MEMORY);
        return false;
    }
    auto* raw = static_cast<SoundBankRawText*>(SDR_mem_alloc_lock(u32(sizeof(SoundBankRawText) + n + 1)));
    if (raw == nullptr) {
        Refuse(BANK_OUT_OF_MEMORY);
        return false;
    }
    raw->size = n;
    bank->memUsage += s64(n) + 5;
    void* data = raw->Text();
    const s32 code = BankReadVerifyRef(bank->container, entry, &data, nullptr);
    if (code != BANK_OK) {
        // The block is not on the bank's list yet, so closing the bank would not free it.
        SDR_mem_free_lock(raw);
        Refuse(code);
        return false;
    }
    raw->Text()[n] = 0;
    // Linked before parsing, so that a failure further down leaves the text for
    // SDR_close_soundbank to free.
    raw->next = bank->rawTexts;
    bank->rawTexts = raw;

    const size_t entryLength = std::strlen(entry->entryName);
    const size_t stem = entryLength >= 4 ? entryLength - 4 : 0;
    const u32 stemHash = StemHash(entry->entryName, stem);
    const char* p = raw->Text();
    const char* const end = p + n;
    while (p < end) {
        const char* start = p;
        SoundBankLine first{};
        if (!SoundBankReadLine(p, end, first) || first.nameLength == 0 || first.valueLength == 0) break;
        // An event is a single line. The other kinds run on to a terminating line, except that a
        // first line ending exactly at the end of the text is complete by itself.
        if (kind != ASSET_EVENT && p < end) {
            SoundBankLine line{};
            for (;;) {
                if (!SoundBankReadLine(p, end, line)) {
                    // Marks a failed read with -1, because lengths left at 0 would look like a
                    // terminating line.
                    line.nameLength = line.valueLength = -1;
                }
                if (line.nameLength <= 0 || line.valueLength <= 0) break;
            }
            // The loop above also stops at a line with just one side empty, such as "Volume=";
            // only a line with both sides empty closes the definition.
            if (!IsTerminating(line)) break;
            // One character after the terminating line is passed over without being tested.
            if (p < end) ++p;
        }
        if (!AddDefinition(bank, entry->entryName, entryLength, stemHash, kind, start, first)) {
            Refuse(BANK_OUT_OF_MEMORY);
            return false;
        }
    }
    // Text left over means that a definition did not parse, and this refuses the entry and with it
    // the whole bank.
    if (p < end) {
        t_OpenResult = BANK_CORRUPT;
        SDR_set_error(ParseFailed);
        return false;
    }
    return true;
}

// The set's soundName must be filled in before this call, since it picks the bucket.
void LinkMarkerSet(SDSSOUNDBANK* bank, MarkerSet* set) {
    set->prev = nullptr;
    set->next = bank->markerSets;
    if (set->next) set->next->prev = set;
    bank->markerSets = set;
    MarkerSet*& head = bank->markerBuckets[SoundBankBucket(SoundBankHash(set->soundName, 0))];
    set->bucketPrev = nullptr;
    set->bucketNext = head;
    if (head) head->bucketPrev = set;
    head = set;
}

// A marker line's value as a decimal integer, however many digits (leading
// zeros included): the value runs to its line end, a CR or LF that the line
// reader found inside the buffer, and the parse stops at that character.
s32 MarkerValue(const SoundBankLine& line) { return atoi_with_len(line.value, 0, nullptr); }

// A markup entry's marker set; a missing sound or a malformed entry gives none.
void ReadMarkers(SDSSOUNDBANK* bank, const char* markupName) {
    // "Calm.wav.markup" describes the sound "Calm.wav". The caller has already found a dot in the
    // name, so dot is not null.
    const char* dot = std::strrchr(markupName, '.');
    const size_t soundLength = size_t(dot - markupName);
    if (soundLength >= SOUNDBANK_PATH_MAX) return;
    char soundName[SOUNDBANK_PATH_MAX];
    std::memcpy(soundName, markupName, soundLength);
    soundName[soundLength] = 0;
    _BANKENTRYINFO sound{};
    // Markers are kept only for a sound that is in the same container.
    if (BankEntryInfo(bank->container, soundName, &sound) != BANK_OK) return;

    void* buffer = nullptr;
    s32 got = 0;
    if (BankReadVerifyEntry(bank->container, markupName, &buffer, &got) != BANK_OK) {
        BankFreeReadEntry(bank->container, &buffer);
        return;
    }
    const char* p = static_cast<const char*>(buffer);
    const char* const end = p + got;
    SoundBankLine line{};
    s32 count = 0;
    for (;;) {
        if (!SoundBankReadLine(p, end, line) || IsTerminating(line)) break;
        // Lines before the "# user markers" line are passed over; its value is the number of
        // marker lines that follow.
        if (line.nameLength == 14 && std::memcmp(line.name, "# user markers", 14) == 0) {
            count = MarkerValue(line);
            break;
        }
    }
    // Each marker line takes at least three characters, which bounds the count.
    if (count <= 0 || count > (end - p) / 3) {
        BankFreeReadEntry(bank->container, &buffer);
        return;
    }
    // The marker lines are read twice: the first pass checks them and adds up the name lengths,
    // the second fills a block allocated to fit exactly.
    const char* first = p;
    u64 namesBytes = 0;
    for (s32 i = 0; i < count; ++i) {
        if (!SoundBankReadLine(p, end, line) || IsTerminating(line)) {
            BankFreeReadEntry(bank->container, &buffer);
            return;
        }
        namesBytes += u64(line.nameLength) + 1;
    }
    // One block holds the set, then its pairs, then the names, so a single free releases
    // everything. Names "In" and "Out" take 3 + 4 = 7 bytes with their terminators.
    const u64 bytes = sizeof(MarkerSet) + u64(count) * sizeof(MarkerPair) + namesBytes;
    auto* set = bytes < 0x7FFFFFF0u ? static_cast<MarkerSet*>(SDR_mem_alloc_lock(u32(bytes))) : nullptr;
    if (set == nullptr) {
        BankFreeReadEntry(bank->container, &buffer);
        return;
    }
    std::memset(set, 0, bytes);
    bank->memUsage += s64(28 + 8 * u64(count) + namesBytes);
    set->count = count;
    set->pairs = reinterpret_cast<MarkerPair*>(set + 1);
    char* names = reinterpret_cast<char*>(set->pairs + count);
    p = first;
    for (s32 i = 0; i < count; ++i) {
        // Needs no test: the first pass read these same lines successfully.
        SoundBankReadLine(p, end, line);
        std::memcpy(names, line.name, size_t(line.nameLength));
        names[line.nameLength] = 0;
        set->pairs[i] = MarkerPair{names, MarkerValue(line)};
        names += line.nameLength + 1;
    }
    // Points at the container's own name, not into the buffer freed on the next line; the marker
    // names were copied for the same reason.
    set->soundName = sound.entryName;
    BankFreeReadEntry(bank->container, &buffer);
    LinkMarkerSet(bank, set);
}

}  // namespace

u32 SoundBankHashBytes(const char* text, size_t length, u32 h) {
    // Rotates h left by 7 bits and adds the character: "ab" from 0 gives 97, then 97 * 128 + 98 =
    // 12514. Passing the result back in as h continues the hash, so a name can be hashed in
    // pieces. The s8 cast makes bytes from 0x80 up count as negative whether or not char is
    // signed.
    for (size_t i = 0; i < length; ++i) h = (h << 7) + (h >> 25) + u32(s32(s8(text[i])));
    return h;
}

// The same hash for NUL-ended text; both must stay in step, because names are stored with one and
// looked up with the other.
u32 SoundBankHash(const char* text, u32 h) {
    for (const char* p = text; *p; ++p) h = (h << 7) + (h >> 25) + u32(s32(s8(*p)));
    return h;
}

// Folds the high half of the hash into the low half before the multiplication, then reduces it to
// an index below SOUNDBANK_BUCKETS.
u32 SoundBankBucket(u32 hash) { return ((hash ^ (hash >> 16)) * 4001u) % SOUNDBANK_BUCKETS; }

// Reads one "name=value" line without copying. The first "=" ends the name, so "a=b=c" has the
// value "b=c", and a CR before the LF is left out of the value. On failure, which includes a last
// line without an LF, neither p nor line changes.
bool SoundBankReadLine(const char*& p, const char* end, SoundBankLine& line) {
    if (p >= end) return false;
    const char* equals = static_cast<const char*>(std::memchr(p, '=', size_t(end - p)));
    if (equals == nullptr) return false;
    const char* lf = static_cast<const char*>(std::memchr(equals + 1, '\n', size_t(end - equals - 1)));
    if (lf == nullptr) return false;
    const char* valueEnd = (lf > equals + 1 && lf[-1] == '\r') ? lf - 1 : lf;
    line.name = p;
    line.nameLength = s32(equals - p);
    line.value = equals + 1;
    line.valueLength = s32(valueEnd - (equals + 1));
    p = lf + 1;
    return true;
}

s32 SDR_soundbank_result() { return t_OpenResult; }

void SDR_set_soundbank_result(s32 code) { t_OpenResult = code; }

SDSSOUNDBANK* SDR_open_soundbank(const char* path) {
    t_OpenResult = BANK_OK;
    if (path == nullptr) {
        // Only the result code is set here; the platform's last error stays as it was.
        t_OpenResult = BANK_INVALID_REQUEST;
        return nullptr;
    }
    // Checked up front because the path is later copied into the bank with strcpy, which tests no
    // length.
    if (std::strlen(path) >= SOUNDBANK_PATH_MAX) {
        Refuse(BANK_INVALID_REQUEST);
        return nullptr;
    }
    BankFile* container = nullptr;
    const s32 code = BankOpenReadOnly(&container, path, 0);
    if (code != BANK_OK) {
        Refuse(code);
        return nullptr;
    }
    auto* bank = static_cast<SDSSOUNDBANK*>(SDR_mem_alloc_lock(sizeof(SDSSOUNDBANK)));
    if (bank == nullptr) {
        Refuse(BANK_OUT_OF_MEMORY);
        BankClose(container);
        return nullptr;
    }
    // Zeroing empties every list and bucket, so SDR_close_soundbank can take a bank that was only
    // partly read.
    std::memset(bank, 0, sizeof *bank);
    bank->container = container;
    std::strcpy(bank->path, path);
    const char* slash = std::strrchr(path, '/');
    const char* backslash = std::strrchr(path, '\\');
    // Whichever separator comes last starts the base name: "Sound/UI.SDSBNK" gives index 6 and
    // "UI.SDSBNK". With no separator the index is 0 and the whole path is the name.
    const char* last = slash > backslash ? slash : backslash;
    bank->baseNameIndex = last ? s32(last - path + 1) : 0;
    bank->memUsage = OpeningMemory;

    // Each marker set finds its sound and its own entry by name: through an
    // index sorted once, not a walk of a bucket whose names may all collide.
    BankIndexNames(container);
    BankEntryRef* it = nullptr;
    _BANKENTRYINFO info{};
    while (BankEnumEntries(container, &it, &info) == BANK_OK) {
        const char* dot = std::strrchr(info.entryName, '.');
        if (dot == nullptr) continue;
        // Markers are optional: a markup entry that cannot be used is passed over, while a
        // definition entry that fails makes the whole open fail.
        if (SDR_stricmp(dot, ".markup") == 0) {
            ReadMarkers(bank, info.entryName);
            continue;
        }
        for (s32 kind = 0; kind < 3; ++kind) {
            if (SDR_stricmp(dot, KindExtension[kind]) != 0) continue;
            if (!ReadDefinitions(bank, it, kind)) {
                // The name index is dropped on both ways out, and here before the close, since
                // closing also closes the container.
                BankDropNameIndex(container);
                SDR_close_soundbank(bank);
                return nullptr;
            }
        }
    }
    BankDropNameIndex(container);
    return bank;
}

// Frees everything the bank handed out, so preset texts, event steps, marker sets and file names
// from it are invalid afterwards. Each next pointer is read before its node is freed, and the bank
// goes last because it holds the list heads and the container.
void SDR_close_soundbank(SDSSOUNDBANK* bank) {
    if (bank == nullptr) return;
    for (SoundBankRawText* r = bank->rawTexts; r;) {
        SoundBankRawText* next = r->next;
        SDR_mem_free_lock(r);
        r = next;
    }
    for (AssetDefinition* d = bank->definitions; d;) {
        AssetDefinition* next = d->next;
        SDR_mem_free_lock(d);
        d = next;
    }
    for (MarkerSet* m = bank->markerSets; m;) {
        MarkerSet* next = m->next;
        SDR_mem_free_lock(m);
        m = next;
    }
    BankClose(bank->container);
    SDR_mem_free_lock(bank);
}

// The result points into the bank and must not be freed.
const char* SDR_get_soundbank_filename(SDSSOUNDBANK* bank, s32 baseOnly) {
    if (bank == nullptr) return nullptr;
    return baseOnly ? bank->path + bank->baseNameIndex : bank->path;
}

s32 SDR_get_soundbank_mem_usage(SDSSOUNDBANK* bank) {
    // The count is kept in 64 bits and capped here, so a very large bank reports INT32_MAX and not
    // a negative number.
    return bank ? s32(std::min<s64>(bank->memUsage, INT32_MAX)) : 0;
}

// The step text is not cut at its line's end: the pointer leads into the raw text, where later
// definitions may follow. On failure *stepText is left untouched.
s32 SDR_get_event_contents(SDSSOUNDBANK* bank, const char* name, const char** stepText) {
    if (bank == nullptr || name == nullptr || stepText == nullptr) return 0;
    const AssetDefinition* d = FindDefinition(bank, name, ASSET_EVENT);
    if (d == nullptr) {
        SDR_set_error("Event Not Found.");
        return 0;
    }
    *stepText = d->value;
    return 1;
}

// Returns the definition from its first line on, as the preset functions expect, since they take
// that line as the name. Null arguments return null without setting an error.
const char* SDR_find_sound_preset(SDSSOUNDBANK* bank, const char* name) {
    if (bank == nullptr || name == nullptr) return nullptr;
    const AssetDefinition* d = FindDefinition(bank, name, ASSET_SOUND_PRESET);
    if (d == nullptr) SDR_set_error("Sound Preset Not Found.");
    return d ? d->text : nullptr;
}

const char* SDR_find_environment_preset(SDSSOUNDBANK* bank, const char* name) {
    if (bank == nullptr || name == nullptr) return nullptr;
    const AssetDefinition* d = FindDefinition(bank, name, ASSET_ENVIRONMENT);
    if (d == nullptr) SDR_set_error("Environment Preset Not Found.");
    return d ? d->text : nullptr;
}

namespace {

// The sound entry's parts; false (last error set) when absent, deleted or
// too long for the fixed fields.
bool SoundAsset(SDSSOUNDBANK* bank, const char* name, char* fileName, char* extension, char* path, s32* offset,
                s32* length) {
    if (bank == nullptr || name == nullptr) return false;
    _BANKENTRYINFO info{};
    const s32 code = BankEntryInfo(bank->container, name, &info);
    if (code != BANK_OK) {
        SDR_set_error(BankResultText(code));
        return false;
    }
    const size_t fileLength = std::strlen(info.fileName);
    // The entry's own type is preferred; without one the extension of its file name is used, or an
    // empty string.
    const char* ext = info.type[0] ? info.type : std::strrchr(info.fileName, '.');
    if (ext == nullptr) ext = "";
    const size_t extLength = std::strlen(ext);
    // An entry storing at most one byte is taken as a sound kept in its own file beside the bank.
    // For bank "Sound/UI.SDSBNK" and file "calm.wav" the path becomes "Sound/calm.wav" with offset
    // 0; otherwise it is the bank's path and the data's position inside it.
    const bool separate = s32(info.storedSize) <= 1;
    const size_t pathLength = separate ? size_t(bank->baseNameIndex) + fileLength : std::strlen(bank->path);
    // Names that do not fit the fixed fields fail rather than being cut.
    if (fileLength >= SOUNDBANK_PATH_MAX || extLength >= SOUNDBANK_EXTENSION_MAX ||
        pathLength >= SOUNDBANK_SOUND_PATH_MAX) {
        SDR_set_error(BankResultText(BANK_INVALID_REQUEST));
        return false;
    }
    if (fileName) std::memcpy(fileName, info.fileName, fileLength + 1);
    if (extension) std::memcpy(extension, ext, extLength + 1);
    if (path) {
        if (separate) {
            std::memcpy(path, bank->path, size_t(bank->baseNameIndex));
            std::memcpy(path + bank->baseNameIndex, info.fileName, fileLength + 1);
        } else {
            std::memcpy(path, bank->path, pathLength + 1);
        }
    }
    if (offset) *offset = separate ? 0 : s32(info.dataPosition);
    *length = s32(u32(info.assetLength));
    return true;
}

}  // namespace

// Any output pointer may be null if that part is not wanted; the return value is the asset's
// length, or -1 on failure.
s32 SDR_sound_asset_info(SDSSOUNDBANK* bank, const char* name, char* fileName, char* extension, char* path,
                         s32* offset) {
    s32 length = -1;
    return SoundAsset(bank, name, fileName, extension, path, offset, &length) ? length : -1;
}

s32 SDR_sound_asset_filename(SDSSOUNDBANK* bank, const char* name, char* out) {
    char extension[SOUNDBANK_EXTENSION_MAX];
    char path[SOUNDBANK_SOUND_PATH_MAX];
    s32 offset = 0, length = -1;
    // Emptied first, so a failed lookup leaves an empty string and not old text.
    if (out) out[0] = 0;
    if (!SoundAsset(bank, name, nullptr, extension, path, &offset, &length)) return -1;
    if (out == nullptr) return length;
    // Builds "*path*length*offset" and the extension, for instance
    // "*Sound/UI.SDSBNK*9000*4096.wav" for 9000 bytes at position 4096.
    if (SDR_sprintf(out, SOUNDBANK_SUBFILE_NAME_MAX, "*%s*%d*%d%s", path, length, offset, extension) < 0) {
        out[0] = 0;
        return -1;
    }
    // Backslashes become "/", so the name has one form whichever separator the bank was opened
    // with.
    for (char* c = out; *c; ++c) {
        if (*c == '\\') *c = '/';
    }
    return length;
}

// The set belongs to the bank. Null means that no set was found, and unlike the preset lookups
// this sets no error.
MarkerSet* SDR_get_marker_list(SDSSOUNDBANK* bank, const char* soundName) {
    if (bank == nullptr || soundName == nullptr) return nullptr;
    for (MarkerSet* m = bank->markerBuckets[SoundBankBucket(SoundBankHash(soundName, 0))]; m; m = m->bucketNext) {
        if (SDR_stricmp(m->soundName, soundName) == 0) return m;
    }
    return nullptr;
}

// Gives the marker's position, or -1 when it is absent. Names are compared with case ignored, and
// of two equal names the first in the set wins.
s32 SDR_find_marker_in_list(const MarkerSet* set, const char* markerName) {
    if (set == nullptr || markerName == nullptr) return -1;
    for (s32 i = 0; i < set->count; ++i) {
        if (SDR_stricmp(set->pairs[i].name, markerName) == 0) return set->pairs[i].position;
    }
    return -1;
}

s32 SDR_apply_sound_preset(HSAMPLE sample, SDSSOUNDBANK* bank, const char* name) {
    if (sample == nullptr || bank == nullptr || name == nullptr) return 0;
    const char* text = SDR_find_sound_preset(bank, name);
    // A name that is not found gives 0, with the error already set by the lookup.
    return text ? SDR_apply_raw_sound_preset(sample, text) : 0;
}
