// halctool sdsbnk: sound banks written from an XML description and dumped
// through the program's own bank reader.
#include <tinyxml.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/sonder/SonderMemory.h"
#include "platform/sonder/SonderText.h"
#include "sound/events/BankFile.h"
#include "sound/events/EventStepText.h"
#include "sound/events/SoundBank.h"
#include "tools/halctool/CmdSdsbnkPlay.h"
#include "tools/halctool/HalcTool.h"
#include "tools/halctool/HostMemory.h"
#include "tools/soundbuild/BankWriter.h"

namespace {

constexpr const char* SdsbnkUsage =
    "  sdsbnk build DESC.xml OUT  writes a sound bank from <sdsbnk>: <events entry>, <presets entry>,\n"
    "                             <environments entry>, <sound name file [align] [separate]>, <markers sound>\n"
    "  sdsbnk dump FILE           prints the bank's entries and definitions\n"
    "  sdsbnk play FILE EVENT... [--ms N] [--wav OUT.wav]  runs the events offline (default: until every sound\n"
    "                             ended, at most 600 s); prints each sound's state changes, then the report";

namespace fs = std::filesystem;

// A missing attribute reads as the fallback, but one that is present and empty comes back as the
// empty string, so a default such as "0x0" for a mask applies only when the attribute is left out.
const char* Attr(const TiXmlElement* e, const char* name, const char* fallback = "") {
    const char* v = e->Attribute(name);
    return v ? v : fallback;
}

// Base 0 lets the XML write decimal, hexadecimal or octal: "16", "0x10" and "020" all give 16. A
// missing attribute takes the fallback, which is not checked against the limit. A value too large
// for the 64-bit parse comes back as the largest one and so fails the limit test like any other
// excess. On failure out is left untouched, so the caller may use it only after a true result.
bool Number(const TiXmlElement* e, const char* name, u32 fallback, u32 limit, u32& out, std::string& error) {
    const char* v = e->Attribute(name);
    if (v == nullptr) {
        out = fallback;
        return true;
    }
    char* end = nullptr;
    const unsigned long long n = std::strtoull(v, &end, 0);
    // The first test catches an empty attribute, which the parse would otherwise pass as 0 with
    // nothing left over; the second catches trailing characters, as in "12ms".
    if (*v == 0 || *end != 0 || n > limit) {
        error = std::string("<") + e->Value() + "> " + name + "=\"" + v + "\" is not a number from 0 to " +
                std::to_string(limit);
        return false;
    }
    out = u32(n);
    return true;
}

// The neutral factor 1.0 stands in for a missing attribute. Unlike Number there is no range test:
// the text only has to be a number from its first character to its last. On failure out may
// already have been overwritten.
bool Factor(const TiXmlElement* e, const char* name, f32& out, std::string& error) {
    const char* v = e->Attribute(name);
    if (v == nullptr) {
        out = 1.0f;
        return true;
    }
    const char* end = nullptr;
    out = f32(SDR_strtod(v, &end));
    if (end == v || *end != 0) {
        error = std::string("<") + e->Value() + "> " + name + "=\"" + v + "\" is not a number";
        return false;
    }
    return true;
}

// One event's step text, raw or built from <start>/<control> steps.
bool EventText(const TiXmlElement* event, std::string& text, std::string& error) {
    // Only child elements count here. Without any, the element's own text is taken as finished
    // step text and is not parsed at all; with at least one, the steps are built from the children
    // and text standing beside them is ignored.
    if (event->FirstChildElement() == nullptr) {
        text = event->GetText() ? event->GetText() : "";
        return true;
    }
    HMEMDUMP e = SDR_create_event();
    bool ok = e != nullptr;
    // The ok in the condition ends the loop at the first refused step, so the error that reaches
    // the user is the one from that step and no later step overwrites it.
    for (const TiXmlElement* step = event->FirstChildElement(); ok && step; step = step->NextSiblingElement()) {
        const std::string kind = step->Value();
        if (kind == "start") {
            u32 stream, canLoad, delayMin, delayMax, priority, loopCount, eviction;
            f32 volumeMin, volumeMax, rateMin, rateMax;
            // The chain stops at the first bad attribute, which leaves the variables after it
            // unset; they are read only under the ok test below. The limits also keep the casts in
            // the call lossless: 0xFFFF fits the u16 delays, and 255 fits the u8 priority, loop
            // count and eviction mode.
            ok = Number(step, "stream", 0, 9, stream, error) && Number(step, "canLoad", 1, 9, canLoad, error) &&
                 Number(step, "delayMin", 0, 0xFFFF, delayMin, error) &&
                 Number(step, "delayMax", 0, 0xFFFF, delayMax, error) &&
                 Number(step, "priority", 128, 255, priority, error) &&
                 Number(step, "loopCount", 0, 255, loopCount, error) &&
                 Number(step, "evictionMode", 0, 255, eviction, error) &&
                 Factor(step, "volumeMin", volumeMin, error) && Factor(step, "volumeMax", volumeMax, error) &&
                 Factor(step, "rateMin", rateMin, error) && Factor(step, "rateMax", rateMax, error);
            if (ok) {
                SDR_add_start_sound_event_step(
                    e, Attr(step, "soundList"), Attr(step, "presetName"), Attr(step, "completionEvent"),
                    Attr(step, "loopStartMarker"), Attr(step, "loopEndMarker"), Attr(step, "labels"), s32(stream),
                    s32(canLoad), u16(delayMin), u16(delayMax), u8(priority), u8(loopCount), Attr(step, "startMarker"),
                    volumeMin, volumeMax, rateMin, rateMax, u8(eviction));
            }
        } else if (kind == "control") {
            u32 loopCount, action;
            ok = Number(step, "loopCount", 0, 255, loopCount, error) && Number(step, "action", 0, 9, action, error);
            if (ok) {
                SDR_add_control_sounds_event_step(e, Attr(step, "query"), Attr(step, "loopStartMarker"),
                                                  Attr(step, "loopEndMarker"), Attr(step, "positionMarker"),
                                                  Attr(step, "presetName"), u8(loopCount), action);
            }
        } else {
            error = "unknown event step <" + kind + ">";
            ok = false;
        }
    }
    // The event is closed even after a refused step. The built text is copied into the caller's
    // string before the buffer is freed, and the result still reports the failure, so the caller
    // drops that partial text.
    char* built = SDR_close_event(e);
    if (ok && built == nullptr) error = "out of memory";
    if (built) text = built;
    SDR_mem_free_lock(built);
    return ok && built != nullptr;
}

// Appends one "name=value" line, the form that event, preset, environment and marker entries
// share. The first "=" ends the name, so a name may not hold one, while a value may: "a" with
// "b=c" gives "a=b=c". A line end in either would split the record in two. Nothing is appended on
// failure.
bool Line(std::string& text, const std::string& name, const std::string& value, std::string& error) {
    if (name.find_first_of("=\r\n") != std::string::npos || value.find_first_of("\r\n") != std::string::npos) {
        error = "\"" + name + "\": names hold no \"=\" or line end, values no line end";
        return false;
    }
    text += name + "=" + value + "\n";
    return true;
}

// A preset or environment group: first line, properties, terminating line,
// and the one character the reader passes over after it.
bool Group(const TiXmlElement* g, const std::string& firstValue, std::string& text, std::string& error) {
    // For a group named "hall" with the first value "0x0" and one property "wet" of "0.5", the
    // appended text is "hall=0x0", "wet=0.5", "=" and an empty line. Child elements other than
    // <property> are skipped without an error.
    if (!Line(text, Attr(g, "name"), firstValue, error)) return false;
    for (const TiXmlElement* p = g->FirstChildElement("property"); p; p = p->NextSiblingElement("property")) {
        if (!Line(text, Attr(p, "name"), Attr(p, "value"), error)) return false;
    }
    text += "=\n\n";
    return true;
}

// Turns each child of <sdsbnk> into one bank entry: the text kinds are assembled in memory through
// EventText, Line and Group, and a sound takes the bytes of its file. The first problem ends the
// run with a message. The bank file is written only after every element has been accepted by the
// writer, so a refused description leaves an existing bank at outPath as it was.
int Build(const char* descPath, const char* outPath) {
    const HostMemory hostMemory;  // a writer: host-side work on host memory
    std::vector<u8> text;
    if (!halctool::ReadHostFile(descPath, text)) return halctool::Fail("cannot read %s", descPath);
    // The bytes are checked before TinyXML sees them; LoadFile then reads the same file again from
    // disk by its path.
    const std::string problem = halctool::XmlProblem(text);
    if (!problem.empty()) return halctool::Fail("%s: %s", descPath, problem.c_str());
    TiXmlDocument doc;
    if (!doc.LoadFile(descPath)) return halctool::Fail("%s: %s", descPath, doc.ErrorDesc());
    const TiXmlElement* root = doc.RootElement();
    if (root == nullptr || std::strcmp(root->Value(), "sdsbnk") != 0) {
        return halctool::Fail("%s: the root element must be <sdsbnk>", descPath);
    }
    // Sound files are looked up from the description's folder and separate copies go beside the
    // bank, so neither depends on the folder the tool is started in, beyond how the two paths
    // themselves were given.
    const fs::path descDir = fs::path(descPath).parent_path();
    const fs::path outDir = fs::path(outPath).parent_path();
    soundbuild::BankWriter writer;
    std::string error;
    for (const TiXmlElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
        const std::string kind = e->Value();
        soundbuild::bank_entry entry;
        std::string text;
        if (kind == "events" || kind == "presets" || kind == "environments") {
            entry.Name = Attr(e, "entry");
            const char* child = kind == "events" ? "event" : kind == "presets" ? "preset" : "environment";
            // Only children with the tag that matches the group are visited; others inside it are
            // passed over silently, unlike an unknown element directly under the root, which is an
            // error.
            for (const TiXmlElement* d = e->FirstChildElement(child); d; d = d->NextSiblingElement(child)) {
                bool ok = true;
                if (kind == "events") {
                    std::string step;
                    ok = EventText(d, step, error) && Line(text, Attr(d, "name"), step, error);
                } else {
                    // A preset's first line carries its mask, "0x0" when none is given. An
                    // environment has no mask of its own but needs the same first line, so it gets
                    // the fixed "0x0".
                    ok = Group(d, kind == "presets" ? Attr(d, "mask", "0x0") : "0x0", text, error);
                }
                if (!ok) return halctool::Fail("%s: %s", descPath, error.c_str());
            }
            entry.FileName = entry.Name;
            entry.Data = soundbuild::BankWriter::Text(text);
            entry.AssetLength = entry.Data.size();
        } else if (kind == "markers") {
            const TiXmlElement* m = e->FirstChildElement("marker");
            u32 count = 0;
            // The markers are walked twice because the header line, which holds their number, has
            // to come before the marker lines: two markers give "# user markers=2" and then two
            // "name=position" lines.
            for (; m; m = m->NextSiblingElement("marker")) ++count;
            text = "# user markers=" + std::to_string(count) + "\n";
            for (m = e->FirstChildElement("marker"); m; m = m->NextSiblingElement("marker")) {
                if (!Line(text, Attr(m, "name"), Attr(m, "position", "0"), error)) {
                    return halctool::Fail("%s: %s", descPath, error.c_str());
                }
            }
            // The sound's name plus ".markup" ties the markers to their sound: those of "bell" are
            // stored as "bell.markup", and Dump cuts the same ending off to look them up.
            entry.Name = std::string(Attr(e, "sound")) + ".markup";
            entry.FileName = entry.Name;
            entry.Data = soundbuild::BankWriter::Text(text);
            entry.AssetLength = entry.Data.size();
        } else if (kind == "sound") {
            entry.Name = Attr(e, "name");
            const fs::path file = descDir / Attr(e, "file");
            std::vector<u8> bytes;
            if (!halctool::ReadHostFile(file.c_str(), bytes)) return halctool::Fail("cannot read %s", file.c_str());
            entry.FileName = file.filename().string();
            entry.Type = file.extension().string();
            // Taken before the bytes are moved or written elsewhere, so a separate sound still
            // records its real length although its entry holds no data.
            entry.AssetLength = bytes.size();
            if (!Number(e, "align", 1, 0x10000, entry.Alignment, error)) {
                return halctool::Fail("%s: %s", descPath, error.c_str());
            }
            // Only the exact value "1" makes a sound separate. The copy keeps just the file name,
            // so "wav/bell.wav" is written as "bell.wav" beside the bank.
            if (std::strcmp(Attr(e, "separate", "0"), "1") == 0) {
                const fs::path copy = outDir / entry.FileName;
                if (!halctool::WriteHostFile(copy.c_str(), bytes.data(), bytes.size())) {
                    return halctool::Fail("cannot write %s", copy.c_str());
                }
            } else {
                entry.Data = std::move(bytes);
            }
        } else {
            return halctool::Fail("%s: unknown element <%s>", descPath, kind.c_str());
        }
        if (entry.Name.empty()) return halctool::Fail("%s: <%s> needs a name", descPath, kind.c_str());
        // Kept because the entry is moved into Add and its own name can no longer be relied on for
        // the message.
        const std::string name = entry.Name;
        if (!writer.Add(std::move(entry))) {
            return halctool::Fail("%s: two entries are named %s (names are compared ignoring case)", descPath,
                                  name.c_str());
        }
    }
    const std::vector<u8> file = writer.Write();
    if (!halctool::WriteHostFile(outPath, file.data(), file.size())) return halctool::Fail("cannot write %s", outPath);
    return 0;
}

// A definition's full name: its entry's stem, "/", its own name.
std::string FullName(const AssetDefinition* d) {
    // Both parts are built from a pointer and a length, so neither is assumed to end in a null
    // character.
    return std::string(d->stem, size_t(d->stemLength)) + "/" + std::string(d->name, size_t(d->nameLength));
}

// The value runs on into the following text, so it is cut at the first "\n", "\r\n" or terminator.
// A lone "\r" stays part of the value. Looking one character ahead stays in bounds, because the
// current one is already known not to be the terminator.
std::string LineValue(const char* value) {
    const char* end = value;
    while (*end && *end != '\n' && !(end[0] == '\r' && end[1] == '\n')) ++end;
    return std::string(value, end);
}

// The definitions cut from one entry's text, in line order. Found by where
// they lie, not by name: two entries may share a name.
std::vector<const AssetDefinition*> DefinitionsOf(SDSSOUNDBANK* bank, SoundBankRawText* raw, s32 kind) {
    // A null raw text gives an empty list, which lets Dump pass on whatever textOf returns without
    // a test of its own.
    std::vector<const AssetDefinition*> list;
    if (raw == nullptr) return list;
    const char* begin = raw->Text();
    const char* end = begin + raw->size;
    for (const AssetDefinition* d = bank->definitions; d; d = d->next) {
        // The range is half open: a definition belongs to this entry when its text starts at or
        // after begin and before end. The kind is tested as well, so a definition of another kind
        // in the same text is left out.
        if (d->kind == kind && d->text >= begin && d->text < end) list.push_back(d);
    }
    // The text pointers lie in one buffer, so ordering by address gives the order of the lines,
    // whatever order the linked list has.
    std::sort(list.begin(), list.end(), [](auto* a, auto* b) { return a->text < b->text; });
    return list;
}

// Bytes after the last header, block or entry data are not refused: the
// container fixes no file length (blocks and data lie anywhere, a container
// may sit at a base offset inside a larger file, and the writer may leave
// free space), so trailing bytes are not a sign of damage.
int Dump(const char* path) {
    halctool::SetUpDisc();
    SDSSOUNDBANK* bank = SDR_open_soundbank(path);
    if (bank == nullptr) return halctool::Fail("%s: %s", path, SDR_last_error());
    std::vector<BankEntryRef*> entries;
    BankEntryRef* it = nullptr;
    _BANKENTRYINFO info{};
    while (BankEnumEntries(bank->container, &it, &info) == BANK_OK) entries.push_back(it);
    // Every entry is read and verified before the first line is printed, so a damaged bank gives
    // an error and no partial listing. Deleted entries are let through here and marked in the
    // listing.
    for (BankEntryRef* e : entries) {
        void* data = nullptr;
        const s32 code = BankReadVerifyRef(bank->container, e, &data, nullptr);
        BankFreeReadEntry(bank->container, &data);
        if (code != BANK_OK && code != BANK_ENTRY_DELETED) {
            // Closing the bank ends the life of the name, so it is copied first for the message.
            const std::string name = e->entryName;  // lives in the bank
            SDR_close_soundbank(bank);
            return halctool::Fail("%s: entry %s: %s", path, name.c_str(), BankResultText(code));
        }
    }
    std::printf("bank %s: %zu entries, %d bytes\n", SDR_get_soundbank_filename(bank, 1), entries.size(),
                SDR_get_soundbank_mem_usage(bank));
    // Opening read one text per definition entry, in enumeration order, and
    // listed each at the head.
    std::vector<SoundBankRawText*> texts;
    for (SoundBankRawText* r = bank->rawTexts; r; r = r->next) texts.push_back(r);
    // Each text was put at the head of the list, so the list runs backwards; reversing it gives
    // the order of the entries below, which lets texts and entries be paired by position.
    std::reverse(texts.begin(), texts.end());
    size_t nextText = 0;
    // Each call uses up one text, so it may be made exactly once per definition entry and for no
    // other kind. A second call, or a missing one, would pair every later entry with the wrong
    // text. Once the texts run out it returns null.
    auto textOf = [&]() { return nextText < texts.size() ? texts[nextText++] : nullptr; };
    for (BankEntryRef* e : entries) {
        std::printf("entry %s file=%s type=%s flags=%u stored=%u align=%u at=%u crc=0x%08X%s\n", e->entryName,
                    e->fileName, e->type, e->flags, e->storedSize, e->alignment,
                    BankDataPosition(bank->container, e), e->dataCrc,
                    (e->flags & BANK_FLAG_DELETED) ? " deleted" : "");
        // Skipping here also means that a deleted definition entry takes no text from textOf.
        if (e->flags & BANK_FLAG_DELETED) continue;
        const char* dot = std::strrchr(e->entryName, '.');
        const char* ext = dot ? dot : "";
        // The ending after the last dot picks the branch, ignoring case. An entry without a dot
        // gets an empty ending and falls through to the sound branch.
        if (SDR_stricmp(ext, ".evt") == 0) {
            for (const AssetDefinition* d : DefinitionsOf(bank, textOf(), ASSET_EVENT)) {
                std::printf("event %s = %s\n", FullName(d).c_str(), LineValue(d->value).c_str());
            }
        } else if (SDR_stricmp(ext, ".pst") == 0) {
            for (const AssetDefinition* d : DefinitionsOf(bank, textOf(), ASSET_SOUND_PRESET)) {
                std::printf("preset %s mask=%s\n", FullName(d).c_str(), LineValue(d->value).c_str());
            }
        } else if (SDR_stricmp(ext, ".env") == 0) {
            for (const AssetDefinition* d : DefinitionsOf(bank, textOf(), ASSET_ENVIRONMENT)) {
                std::printf("environment %s\n", FullName(d).c_str());
            }
        } else if (SDR_stricmp(ext, ".markup") == 0) {
            // The dot cannot be null here, since the ending matched ".markup"; what stands before
            // it is the sound's name.
            const std::string sound(e->entryName, size_t(dot - e->entryName));
            const MarkerSet* set = SDR_get_marker_list(bank, sound.c_str());
            if (set) {
                std::printf("markers %s", set->soundName);
                for (s32 i = 0; i < set->count; ++i) std::printf(" %s=%d", set->pairs[i].name, set->pairs[i].position);
                std::printf("\n");
            }
        } else {
            char name[SOUNDBANK_SUBFILE_NAME_MAX];
            // The line is left out only when the call returns -1 and the name is empty; either a
            // different result or a non-empty name is enough to print it.
            if (SDR_sound_asset_filename(bank, e->entryName, name) != -1 || name[0]) {
                std::printf("sound %s %s\n", e->entryName, name);
            }
        }
    }
    SDR_close_soundbank(bank);
    return 0;
}

// The argument count is tested before argv[0] is read, so an empty command line reaches the usage
// message. The build and dump forms need their exact number of arguments, while play hands on
// everything after its own word and leaves the checking to SdsbnkPlay.
int RunSdsbnk(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[0], "build") == 0) return Build(argv[1], argv[2]);
    if (argc == 2 && std::strcmp(argv[0], "dump") == 0) return Dump(argv[1]);
    if (argc >= 1 && std::strcmp(argv[0], "play") == 0) return SdsbnkPlay(argc - 1, argv + 1);
    return halctool::Usage("sdsbnk");
}

}  // namespace

HALCTOOL_COMMAND("sdsbnk", SdsbnkUsage, RunSdsbnk);
