// halctool zwk: UI movies ("KWZ").
//
//   zwk build DESC.xml OUT.zwk   writes a movie from an XML description (ZwkBuilder.h)
//   zwk dump FILE                the header, one line per tag, then each root frame's display list
//                                (a frame repeating the list before it is counted, not printed)
//   zwk run FILE --frames N [--wait T] [--calls] [--input FILE]
//                                plays on the recording host, one line per step; the input
//                                file's keys and pointer events go in before their steps
//   zwk texmovie NAME W H        the one-frame texture movie's bytes on stdout
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/core/Checksum.h"
#include "base/xml/XmlDocument.h"
#include "base/xml/XmlElement.h"
#include "platform/swf/MovieHeader.h"
#include "platform/swf/PlatformPlayer.h"
#include "platform/swf/RecordingHost.h"
#include "platform/swf/SwfReader.h"
#include "platform/swf/script/ActionDisassembler.h"
#include "tools/halctool/HalcTool.h"
#include "tools/halctool/HostMemory.h"
#include "tools/halctool/ZwkBuilder.h"

namespace {

// Builds, inspects and plays KWZ movies, with the command picked in RunZwk by its word and
// argument count. A dump first reads the tags straight from the bytes, then lets the player step
// through the root frames and prints their display lists. A run steps the same player on a
// recording host, makes the input file's offers before their steps and sums up each step's host
// calls in a CRC. HostMemory scopes keep the tool's own allocations off the console heaps the
// movie plays on, and a player once created is destroyed on every way out.
constexpr const char* ZwkUsage =
    "  zwk build DESC.xml OUT.zwk   writes a UI movie from an XML description\n"
    "  zwk dump FILE [--disasm]     prints the header, the tags (actions too) and each root frame's display list\n"
    "  zwk run FILE --frames N [--wait T] [--calls] [--input FILE]\n"
    "                               plays N steps on the recording host: frame N status S calls C crc 0x%08X;\n"
    "                               input lines: FRAME key CODE down|up|repeat, FRAME mouse X Y down|up|move,\n"
    "                               FRAME event NAME ARG... (an extended event, FI_SendEvent),\n"
    "                               get NAME VALUE (what the host answers to fscommand2 \"get\")\n"
    "  zwk texmovie NAME W H        writes the one-frame texture movie to stdout";

// Frames' worth of script work one dump may spend.
constexpr unsigned DumpWorkFrames = 8;

// Both limits are inclusive. A text without digits leaves end at its start, and "12x" leaves it at
// the x, so both fail. An overflow gives the largest or smallest long, which the limits used here
// exclude. The value is written even on failure, so callers must go by the result.
bool ParseCount(const char* text, long low, long high, long& out) {
    char* end = nullptr;
    out = std::strtol(text, &end, 10);
    return end != text && *end == 0 && out >= low && out <= high;
}

int Build(const char* in, const char* out) {
    const HostMemory hostMemory;  // a writer: host-side work on host memory
    std::vector<u8> text;
    if (!halctool::ReadHostFile(in, text)) {
        return halctool::Fail("cannot read %s", in);
    }
    const std::string problem = halctool::XmlProblem(text);
    if (!problem.empty()) return halctool::Fail("%s: %s", in, problem.c_str());
    // The file's bytes have no terminating zero. XmlDocument is given no length, so the copy adds
    // one to mark the end of the text.
    char* buffer = new char[text.size() + 1];
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = 0;
    XmlDocument document(buffer);
    if (document.HasParseError()) {
        return halctool::Fail("%s: not well-formed XML", in);
    }
    std::vector<uint8_t> movie;
    std::string message;
    if (!zwk::BuildMovie(document.GetRootElement(), movie, message)) {
        return halctool::Fail("%s: %s", in, message.c_str());
    }
    // The file is written only once the whole movie stands in memory, so a faulty description
    // leaves an existing output as it was.
    if (!halctool::WriteHostFile(out, movie.data(), movie.size())) {
        return halctool::Fail("cannot write %s", out);
    }
    return 0;
}

// strlen must not see a null pointer, so a null text is passed on with length 0.
std::string Quote(const char* s) { return swf::script::QuoteText(s, s != nullptr ? std::strlen(s) : 0); }

// The fields of one tag as key=value words; false for a body it cannot read.
bool DescribeTag(unsigned code, const uint8_t* body, std::size_t length, std::string& out) {
    // The reader ends with the tag's body, so a short body makes it fail instead of reading into
    // the next tag. The reads are not checked one by one: the final Ok() covers them all, and
    // DumpTags drops the collected fields when it is false.
    swf::SwfReader r(body, length);
    char buffer[256];
    auto add = [&](const std::string& s) { out += " " + s; };
    switch (code) {
        case 2:
        case 22:
        case 32: {
            const uint16_t id = r.U16();
            const swf::Rect b = r.ReadRect();
            std::snprintf(buffer, sizeof buffer, "id=%u bounds=%d,%d,%d,%d", id, b.xMin, b.xMax, b.yMin, b.yMax);
            add(buffer);
            break;
        }
        case 9: {
            const swf::RGBA c = r.ReadRGB();
            std::snprintf(buffer, sizeof buffer, "color=#%02X%02X%02X", c.r, c.g, c.b);
            add(buffer);
            break;
        }
        case 26: {
            // The optional parts follow in the order of the flag bits, lowest first. Parts that
            // are not printed, such as the matrix, must still be read, or everything behind them
            // would be read from the wrong place. Flags 0x26, for example, read an id, a matrix
            // and a name after the depth, and print all but the matrix.
            const uint8_t flags = r.U8();
            add("depth=" + std::to_string(r.U16()));
            if (flags & 0x01) {
                add("move=1");
            }
            if (flags & 0x02) {
                add("id=" + std::to_string(r.U16()));
            }
            if (flags & 0x04) {
                r.ReadMatrix();
            }
            if (flags & 0x08) {
                r.ReadCXForm(true);
            }
            if (flags & 0x10) {
                add("ratio=" + std::to_string(r.U16()));
            }
            if (flags & 0x20) {
                add("name=" + Quote(r.String()));
            }
            if (flags & 0x40) {
                add("clip=" + std::to_string(r.U16()));
            }
            break;
        }
        case 28:
            add("depth=" + std::to_string(r.U16()));
            break;
        case 37: {
            add("id=" + std::to_string(r.U16()));
            r.ReadRect();
            // These two bytes decide which fields follow. The fields have a fixed order that is
            // not the order of the bits, so the tests below must not be rearranged.
            const uint8_t f1 = r.U8(), f2 = r.U8();
            if (f1 & 0x01) {
                add("font=" + std::to_string(r.U16()));
            }
            if (f2 & 0x80) {
                r.String();
            }
            // The height is there if either the font id or the string before it was, and it is
            // stored once even when both are.
            if ((f1 & 0x01) || (f2 & 0x80)) {
                add("height=" + std::to_string(r.U16()));
            }
            if (f1 & 0x04) {
                r.ReadRGBA();
            }
            if (f1 & 0x02) {
                r.U16();
            }
            if (f2 & 0x20) {
                r.Skip(9);
            }
            // This string is present whatever the flags say, and has to be consumed to reach the
            // text behind it.
            r.String();
            if (f1 & 0x80) {
                add("text=" + Quote(r.String()));
            }
            break;
        }
        case 39: {
            add("id=" + std::to_string(r.U16()));
            add("frames=" + std::to_string(r.U16()));
            break;
        }
        case 43:
            add("label=" + Quote(r.String()));
            break;
        case 56: {
            const uint16_t count = r.U16();
            // Stopping at the first failed read matters: a body cut short could still declare
            // 65,535 entries, and each would add a word to the output.
            for (uint16_t i = 0; i < count && r.Ok(); ++i) {
                // The id is read into a local first because the operands of + have no fixed order
                // of evaluation; in one expression the string might be read before the id.
                const uint16_t id = r.U16();
                add("export=" + std::to_string(id) + ":" + Quote(r.String()));
            }
            break;
        }
        case 248:
            add("id=" + std::to_string(r.U16()));
            add("name=" + Quote(r.String()));
            break;
        case 249:
            add("value=" + std::to_string(r.U32()));
            break;
        case 250: {
            add("id=" + std::to_string(r.U16()));
            const uint8_t flags = r.U8();
            // Only the low four bits are the mode: 0x13 prints mode=3.
            add("mode=" + std::to_string(flags & 0x0F));
            add("count=" + std::to_string(r.U8()));
            break;
        }
        case 251:
        case 252: {
            add("id=" + std::to_string(r.U16()));
            add("default=" + Quote(r.String()));
            // Code 252 has neither of these fields; the language pairs after them are laid out
            // alike for both codes.
            if (code == 251) {
                add("display=" + Quote(r.String()));
                add("style=" + std::to_string(r.U8()));
            }
            const uint16_t pairs = r.U16();
            for (uint16_t i = 0; i < pairs && r.Ok(); ++i) {
                // Read ahead of the text for the same reason as the export ids: two reads in one
                // expression could come out swapped.
                const std::string language = Quote(r.String());
                add("language=" + language + ":" + Quote(r.String()));
            }
            break;
        }
        case 253:
            add("id=" + std::to_string(r.U16()));
            add("name=" + Quote(r.String()));
            break;
        case 254:
            add("id=" + std::to_string(r.U16()));
            add("width=" + std::to_string(r.U16()));
            add("height=" + std::to_string(r.U16()));
            add("name=" + Quote(r.String()));
            break;
        // A code not listed reads nothing, so its tag is printed without fields instead of being
        // refused.
        default:
            break;
    }
    return r.Ok();
}

// Prints the tags of one range; false at a header or body it cannot read,
// or at sprite definitions nested deeper than the player nests timelines
// (each level indents its lines: 20,000 levels would print gigabytes).
bool DumpTags(const uint8_t* file, std::size_t begin, std::size_t end, int level, bool disasm, std::string& error) {
    if (level > PlatformPlayer::MaxNesting) {
        error = "sprite definitions nested deeper than " + std::to_string(PlatformPlayer::MaxNesting) + " at " +
                std::to_string(begin);
        return false;
    }
    std::size_t pos = begin;
    while (pos < end) {
        // Each tag gets a reader that ends with the range, so a tag inside a sprite cannot claim
        // bytes beyond the sprite's body.
        swf::SwfReader r(file + pos, end - pos);
        const uint16_t word = r.U16();
        // The low six bits are the length and the upper ten the code: 0x0045 is code 1 with 5
        // bytes. A length of 63 means that the true length follows as 32 bits.
        uint32_t length = word & 63;
        if (length == 63) {
            length = r.U32();
        }
        if (!r.Ok() || length > r.Remaining()) {
            error = "tag at " + std::to_string(pos) + " runs past its range";
            return false;
        }
        const unsigned code = word >> 6;
        // The header took 2 bytes, or 6 with a long length, so this is where the body starts,
        // counted from the start of the file.
        const std::size_t body = pos + r.Position();
        std::string fields;
        if (!DescribeTag(code, file + body, length, fields)) {
            error = "tag " + std::to_string(code) + " at " + std::to_string(pos) + " is cut short";
            return false;
        }
        std::printf("%*s%zu %u %u%s\n", level * 2, "", pos, code, length, fields.c_str());
        // A sprite's own tags start after its id and frame count, two bytes each. The file pointer
        // is passed on unchanged, so the positions printed for nested tags are offsets in the
        // whole file too.
        if (code == 39 && length >= 4 && !DumpTags(file, body + 4, body + length, level + 1, disasm, error)) {
            return false;
        }
        if (code == 12 && disasm) {
            std::vector<std::string> lines;
            swf::script::Disassemble(file + body, length, (level + 1) * 2, lines);
            for (const std::string& line : lines) {
                std::printf("%s\n", line.c_str());
            }
        }
        // Each pass moves on by at least the two header bytes, so a run of empty tags cannot stall
        // the loop.
        pos = body + length;
        // Code 0 closes the range early; bytes behind it are neither printed nor checked.
        if (code == 0) {
            break;
        }
    }
    return true;
}

// A frame's display list, clips' lists below their clip (two spaces per
// level). Without recursion: clips may nest thousands deep. Stops (false)
// once `out` would pass `room` bytes.
bool DumpList(const ScriptThread* root, std::string& out, std::size_t room) {
    struct Place {
        const ScriptThread* thread;
        std::size_t next;
    };
    // The stack holds the open lists from the root down, each with the index of its next entry.
    std::vector<Place> stack{{root, 0}};
    while (!stack.empty()) {
        // This reference points into the vector, and push_back may move the elements, so the push
        // has to stay the last step of the loop.
        Place& place = stack.back();
        if (place.next >= place.thread->DisplayList().size()) {
            stack.pop_back();
            continue;
        }
        // The index advances before the walk goes down into a clip, so it resumes with the entry
        // after the clip once the clip's list is done.
        const SObject* o = place.thread->DisplayList()[place.next++];
        const swf::Matrix& m = o->matrix;
        out.append(2 * stack.size(), ' ');
        char numbers[256];
        std::snprintf(numbers, sizeof numbers, "%u %u ", o->depth, o->character->id);
        out += numbers;
        out += o->name.empty() ? "-" : o->name.c_str();
        std::snprintf(numbers, sizeof numbers, " %.9g %.9g %.9g %.9g %.9g %.9g\n", double(m.a), double(m.b),
                      double(m.c), double(m.d), double(m.tx), double(m.ty));
        out += numbers;
        // Tested after the line is added, so the text may end up one line over the limit; Dump
        // does not print it in that case.
        if (out.size() > room) return false;
        if (o->thread != nullptr) stack.push_back(Place{o->thread, 0});
    }
    return true;
}

// What a dump may print per byte of its movie (and at least DumpFloorBytes):
// a small movie must not print gigabytes.
constexpr std::size_t DumpBytesPerInputByte = 1024;
// A 100-byte movie may still print 1,048,576 bytes of frames, while one of 10,000 bytes may print
// 10,240,000.
constexpr std::size_t DumpFloorBytes = std::size_t(1) << 20;

int Dump(const char* path, bool disasm) {
    std::vector<u8> file;
    if (!halctool::ReadHostFile(path, file)) {
        return halctool::Fail("cannot read %s", path);
    }
    swf::MovieHeader header;
    if (file.size() < 3 || std::memcmp(file.data(), "KWZ", 3) != 0 || !swf::ReadMovieHeader(file.data(), file.size(), header)) {
        return halctool::Fail("%s: not a KWZ movie", path);
    }
    // A loading movie plays up to what has arrived; a file is whole or refused.
    if (file.size() < header.declaredLength) {
        return halctool::Fail("%s: cut short: %zu of the %u bytes its header declares", path, file.size(),
                              header.declaredLength);
    }
    // Bytes behind the declared length are left out of the tag walk: a 120-byte file that declares
    // 100 is read up to byte 100.
    const std::size_t end = std::min<std::size_t>(file.size(), header.declaredLength);
    // Without this test DumpTags would start past its end, print nothing and report success.
    if (end < header.size) {
        return halctool::Fail("%s: the header is longer than the movie", path);
    }
    std::printf("KWZ %u %u %d %d %d %d %u %u\n", header.version, header.declaredLength, header.frame.xMin,
                header.frame.xMax, header.frame.yMin, header.frame.yMax, header.rate, header.frameCount);
    std::string error;
    bool tagsRead = false;
    {
        // The block ends this scope before the player is created, so the core's memory does not
        // land on the host side.
        const HostMemory hostMemory;  // the printout is the tool's
        tagsRead = DumpTags(file.data(), header.size, end, 0, disasm, error);
    }
    if (!tagsRead) {
        std::fflush(stdout);
        return halctool::Fail("%s: %s", path, error.c_str());
    }
    // The frames as the core plays them, resources loaded at once; the
    // host's objects are the tool's.
    swf::RecordingHost host({&HostMemory::Enter, &HostMemory::Leave});
    host.recording = false;
    PC_Object* core = host.CreatePlayer();
    // CreatePlayer may have failed too, so null is tested first; a core that exists but refuses
    // the data still has to be destroyed.
    if (core == nullptr || FI_SetSWFDataBuffer(core, "", file.data(), uint32_t(file.size()), 0, 0, 2, 0) != 1) {
        if (core != nullptr) {
            FI_DestroyPlayer(core);
        }
        std::fflush(stdout);
        return halctool::Fail("%s: the player refuses the movie", path);
    }
    int result = 0;
    // Each frame's scripts get the player's budget; the whole dump gets a
    // few frames' worth, so a movie whose every frame spins cannot hold a
    // reader for hours.
    uint64_t work = 0;
    // Only the frames' text counts against this limit; the tag lines printed before are not in it.
    const std::size_t room = std::max(DumpFloorBytes, file.size() * DumpBytesPerInputByte);
    std::size_t printed = 0;
    // A frame that shows the list printed last, without a label of its own,
    // is counted, not printed again: "frames A-B show the same list".
    std::string last;
    // Frames count from 1, so 0 is free to mean that nothing has been printed yet, or that no run
    // of repeats is open.
    unsigned lastFrame = 0, repeatFrom = 0, repeatTo = 0;
    // Prints the pending run and closes it. If frames 2 to 4 repeat frame 1, the result is the
    // single line "frames 2-4". It is called before each new list and once after the loop, or a
    // run at the end of the movie would be lost.
    const auto flushRepeats = [&] {
        if (repeatFrom != 0) {
            std::printf("frames %u-%u show the same list\n", repeatFrom, repeatTo);
            repeatFrom = 0;
        }
    };
    for (unsigned frame = 1; frame <= header.frameCount; ++frame) {
        const int status = FI_DoPlayNoUpdate(core, true, 1);
        if (status == PlatformPlayer::StatusDataError) {
            std::fflush(stdout);
            result = halctool::Fail("%s: frame %u cannot be played (damaged movie)", path, frame);
            break;
        }
        if (status != 0) {
            std::fflush(stdout);
            result = halctool::Fail("%s: frame %u cannot be played (core error %d)", path, frame,
                                    host.errors.empty() ? 0 : host.errors.back());
            break;
        }
        work += core->player->Script().ActionsThisStep();
        if (work > DumpWorkFrames * uint64_t(swf::script::ActionVM::StepBudget)) {
            std::fflush(stdout);
            result = halctool::Fail("%s: scripts spent more than %u frames' budget by frame %u", path,
                                    DumpWorkFrames, frame);
            break;
        }
        const HostMemory hostMemory;  // the printout is the tool's, up to the next step
        const ScriptThread* root = core->player->Root();
        const char* label = root->FrameLabel();
        // The number is the root's own position, not the loop's count, and the two can differ when
        // a script moves the playhead. The lines about repeated frames use the loop's count.
        std::string text = "frame " + std::to_string(root->Frame());
        if (label != nullptr) text += std::string(" ") + label;
        text += '\n';
        // Marks where the list begins. Only the text from here on is compared and kept, because
        // the frame number in the first line would make equal lists look different.
        const std::size_t head = text.size();
        // The list gets what is left of the limit; min keeps the unsigned subtraction from
        // wrapping.
        const bool whole = DumpList(root, text, room - std::min(room, printed));
        // A label would be lost in the summary line, so a labelled frame is printed even when its
        // list is the same. A list that was cut off is not compared at all.
        if (whole && lastFrame != 0 && label == nullptr && text.compare(head, std::string::npos, last) == 0) {
            if (repeatFrom == 0) repeatFrom = frame;
            repeatTo = frame;
            continue;
        }
        flushRepeats();
        if (!whole || printed + text.size() > room) {
            std::fflush(stdout);
            result = halctool::Fail("%s: frame %u would print more than %zu bytes for a %zu-byte movie", path, frame,
                                    room, file.size());
            break;
        }
        std::fwrite(text.data(), 1, text.size(), stdout);
        printed += text.size();
        last.assign(text, head, std::string::npos);
        lastFrame = frame;
    }
    flushRepeats();
    FI_DestroyPlayer(core);
    return result;
}

// One offer of an input file, made before the step of its frame.
struct Offer {
    // The step this offer comes before, counted from 1.
    long frame;
    // Tells a key from a pointer event, but only while texts is empty: Run tests texts first.
    bool key;
    long code, x, y;
    // The number passed on to FI_OfferKeyEvent or FI_OfferMouseEvent; it stays 0 for an extended
    // event.
    int event;
    // The line's words joined by single spaces, echoed in the output of Run.
    std::string text;
    std::vector<std::u16string> texts;  // an extended event: its name and arguments
};

// Reads the input file; false with a message naming the line.
bool ReadInput(const char* path, std::vector<Offer>& offers, swf::RecordingHost& host, std::string& error) {
    std::vector<u8> bytes;
    if (!halctool::ReadHostFile(path, bytes)) {
        error = std::string("cannot read ") + path;
        return false;
    }
    const std::string all(bytes.begin(), bytes.end());
    std::size_t pos = 0;
    // The count goes up on continue as well, so blank lines and comments are counted and a message
    // names the line as an editor shows it.
    for (int number = 1; pos < all.size(); ++number) {
        std::size_t end = all.find('\n', pos);
        if (end == std::string::npos) {
            end = all.size();
        }
        std::string line = all.substr(pos, end - pos);
        // Moved on before any continue below, so a skipped line cannot be read again. For the last
        // line it lands past the end and finishes the loop.
        pos = end + 1;
        // Lines ending in CR LF would otherwise keep the CR on their last word, and "down" would
        // not match.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        std::vector<std::string> words;
        for (std::size_t i = 0; i < line.size();) {
            const std::size_t start = line.find_first_not_of(" \t", i);
            if (start == std::string::npos) {
                break;
            }
            const std::size_t stop = line.find_first_of(" \t", start);
            words.push_back(line.substr(start, stop == std::string::npos ? std::string::npos : stop - start));
            i = stop == std::string::npos ? line.size() : stop;
        }
        // The splitting yields no empty words, so a first word has a first character to test.
        if (words.empty() || words[0][0] == '#') {
            continue;
        }
        const std::string where = std::string(path) + ":" + std::to_string(number) + ": ";
        if (words[0] == "get") {
            if (words.size() != 3) {
                error = where + "expected get NAME VALUE";
                return false;
            }
            // Answers go to the host at once, before the player exists. They hold for the whole
            // run wherever they stand in the file, and a repeated name keeps its last value.
            host.answers[words[1]] = words[2];
            continue;
        }
        Offer o{};
        std::string joined;
        for (const std::string& w : words) {
            joined += (joined.empty() ? "" : " ") + w;
        }
        o.text = joined;
        // Frame 0 is refused because steps start at 1. A frame beyond the --frames of the run is
        // accepted here, but its step does not come and it is not offered.
        if (!ParseCount(words[0].c_str(), 1, 1000000, o.frame) || words.size() < 2) {
            error = where + "expected FRAME key|mouse ...";
            return false;
        }
        const std::string& action = words.back();
        if (words[1] == "event" && words.size() >= 3) {
            for (std::size_t i = 2; i < words.size(); ++i) {
                // ASCII words: each byte one UTF-16 unit.
                o.texts.emplace_back(words[i].begin(), words[i].end());
            }
        } else if (words[1] == "key" && words.size() == 4 && ParseCount(words[2].c_str(), 1, 65535, o.code) &&
            (action == "down" || action == "up" || action == "repeat")) {
            o.key = true;
            o.event = action == "down" ? 16 : action == "up" ? 17 : 18;
        } else if (words[1] == "mouse" && words.size() == 5 && ParseCount(words[2].c_str(), 0, 65535, o.x) &&
                   ParseCount(words[3].c_str(), 0, 65535, o.y) &&
                   (action == "down" || action == "up" || action == "move")) {
            o.key = false;
            o.event = action == "down" ? 32 : action == "up" ? 33 : 34;
        } else {
            error = where + "expected FRAME key CODE down|up|repeat, FRAME mouse X Y down|up|move or FRAME event NAME ARG...";
            return false;
        }
        offers.push_back(o);
    }
    return true;
}

// Script output: traces, bridge and native call-outs.
bool ScriptLine(const std::string& line) {
    // The space at the end of each prefix makes it match a whole word: "PC_SI_Get " does not cover
    // "PC_SI_GetURL", which therefore has its own entry.
    for (const char* prefix : {"trace ", "PC_SI_Send ", "PC_SI_Get ", "PC_SI_Set ", "PC_SI_GetURL ", "native ",
                               "PC_SI_RegisterForEvent ", "PC_SI_UnregisterEvent "}) {
        if (line.compare(0, std::strlen(prefix), prefix) == 0) {
            return true;
        }
    }
    return false;
}

int Run(int argc, char** argv) {
    const char* path = argv[0];
    // -1 marks a missing --frames, which is a usage error. A count of 0 is accepted: the movie is
    // loaded and no step is played.
    long frames = -1, wait = 0;
    bool calls = false;
    const char* input = nullptr;
    for (int i = 1; i < argc; ++i) {
        // An option at the end without its value fails this kind of test and drops through to the
        // usage text.
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            if (!ParseCount(argv[++i], 0, 1000000, frames)) {
                return halctool::Usage("zwk");
            }
        } else if (std::strcmp(argv[i], "--wait") == 0 && i + 1 < argc) {
            if (!ParseCount(argv[++i], 0, 1000000, wait)) {
                return halctool::Usage("zwk");
            }
        } else if (std::strcmp(argv[i], "--calls") == 0) {
            calls = true;
        } else if (std::strcmp(argv[i], "--input") == 0 && i + 1 < argc) {
            input = argv[++i];
        } else {
            return halctool::Usage("zwk");
        }
    }
    if (frames < 0) {
        return halctool::Usage("zwk");
    }
    std::vector<u8> file;
    if (!halctool::ReadHostFile(path, file)) {
        return halctool::Fail("cannot read %s", path);
    }
    // The movie plays on the console's heaps; the host's log and objects
    // and the input's offers are the tool's.
    swf::RecordingHost host({&HostMemory::Enter, &HostMemory::Leave});
    host.loadSteps = int(wait);
    std::vector<Offer> offers;
    std::string error;
    bool inputRead = true;
    if (input != nullptr) {
        const HostMemory hostMemory;
        // The result leaves the block in a flag, so the host scope is over before anything is
        // reported or the player is created.
        inputRead = ReadInput(input, offers, host, error);
    }
    if (!inputRead) {
        return halctool::Fail("%s", error.c_str());
    }
    PC_Object* core = host.CreatePlayer();
    // The middleware's one sound type, cached, before the movie.
    const char* const soundTypes[] = {"audio/vesk"};
    FI_SetupDeviceSound(core, 1, soundTypes, 1);
    if (core == nullptr || FI_SetSWFDataBuffer(core, "", file.data(), uint32_t(file.size()), 0, 0, 2, 0) != 1) {
        if (core != nullptr) {
            FI_DestroyPlayer(core);
        }
        return halctool::Fail("%s: the player refuses the movie", path);
    }
    uint16_t width = 0, height = 0;
    // The size comes from the movie's data, so it can be asked for only after FI_SetSWFDataBuffer
    // has accepted them.
    FI_GetSWFDimensions(core, &width, &height);
    FI_InitHardwareRendering(core, width, height, 54);
    for (long step = 1; step <= frames; ++step) {
        // This step's offers, each followed by a step that takes no time.
        for (const Offer& o : offers) {
            // The whole list is searched in every step, so the input file need not be sorted by
            // frame; offers for one frame are made in the order of their lines.
            if (o.frame != step) {
                continue;
            }
            // Emptied for each offer, so the lines printed below it are those it caused.
            host.lines.clear();
            int answer = 0;
            if (!o.texts.empty()) {
                // The entries only point at the strings in o.texts, which must stay unchanged
                // until FI_SendEvent returns. The event's name comes first and its arguments
                // follow.
                std::vector<FI_Text> list;
                for (const std::u16string& t : o.texts) {
                    list.push_back(FI_Text{t.data(), 2, uint32_t(t.size())});
                }
                answer = FI_SendEvent(core, int(list.size()), list.data());
            } else if (o.key) {
                const FI_KeyInfo key{0, uint16_t(o.code), 0, nullptr};
                answer = FI_OfferKeyEvent(core, &key, o.event);
            } else {
                answer = FI_OfferMouseEvent(core, 0, 0, int(o.x), int(o.y), o.event, 0);
            }
            FI_DoPlayNoUpdate(core, false, 1);
            std::printf("input %s -> %d\n", o.text.c_str(), answer);
            for (const std::string& line : host.lines) {
                if (calls || ScriptLine(line)) {
                    std::printf("  %s\n", line.c_str());
                }
            }
        }
        // Drops what the offers left behind, so the call count and the CRC cover this step alone.
        host.lines.clear();
        // The clock moves by one frame interval per step, and not for the offers above, so input
        // does not shift the movie's time. An interval of 40 ms adds 40,000 microseconds.
        host.clockUs += uint64_t(host.intervalMs) * 1000;
        const int status = FI_DoPlayNoUpdate(core, false, 1);
        if (status == 1) {
            // The core stopped on the movie's data: nothing plays after this.
            const int error = host.errors.empty() ? 0 : host.errors.back();
            FI_DestroyPlayer(core);
            return halctool::Fail("%s: the player stopped the movie at frame %ld (core error %d: %s)", path, step, error,
                                  error == 2 ? "out of memory" : "damaged movie");
        }
        if (status == PlatformPlayer::StatusDataError && core->player->RootDamaged()) {
            // The movie's data is damaged: what met it plays no further.
            // A 7 without damage is frame 1 waiting for its resources.
            FI_DestroyPlayer(core);
            return halctool::Fail("%s: the movie's data is damaged at frame %ld", path, step);
        }
        // Comes before the sum, so host calls made while drawing are counted with the step.
        FI_Update(core, 0);
        // Each line's result is the start value for the next, and a newline is added to each so
        // that the line breaks count as well. All lines go in, printed or not, so the value is the
        // same with and without --calls.
        unsigned crc = 0;
        for (const std::string& line : host.lines) {
            const std::string text = line + "\n";
            crc = MathUtil::Crc32(text.data(), int(text.size()), crc);
        }
        std::printf("frame %ld status %d calls %zu crc 0x%08X\n", step, status, host.lines.size(), crc);
        // Script output shows with or without the call-out lines.
        for (const std::string& line : host.lines) {
            if (calls || ScriptLine(line)) {
                std::printf("  %s\n", line.c_str());
            }
        }
        host.Step();
    }
    FI_DestroyPlayer(core);
    return 0;
}

int TexMovie(const char* name, const char* w, const char* h) {
    const HostMemory hostMemory;  // a writer: host-side work on host memory
    long width = 0, height = 0;
    if (!ParseCount(w, 1, 65535, width) || !ParseCount(h, 1, 65535, height)) {
        return halctool::Fail("the size must be 1 to 65535 texels a side");
    }
    swf::RecordingHost host;
    host.recording = false;
    // The movie comes back through the host, which gathers it in fileBuffer; an empty buffer is
    // taken as failure.
    FI_WrapVeskTextureToSWF(name, uint32_t(width), uint32_t(height), &host);
    if (host.fileBuffer.empty()) {
        return halctool::Fail("no texture movie for %s", name);
    }
    // Nothing else may be printed to stdout in this command, since it would end up among the
    // movie's bytes.
    std::fwrite(host.fileBuffer.data(), 1, host.fileBuffer.size(), stdout);
    return 0;
}

// The count includes the command word and has to fit exactly, except for run, which reads its
// options itself. There argv + 1 makes the movie's path argv[0].
int RunZwk(int argc, char** argv) {
    if (argc < 1) {
        return halctool::Usage("zwk");
    }
    const std::string word = argv[0];
    if (word == "build" && argc == 3) {
        return Build(argv[1], argv[2]);
    }
    if (word == "dump" && argc == 2) {
        return Dump(argv[1], false);
    }
    if (word == "dump" && argc == 3 && std::strcmp(argv[2], "--disasm") == 0) {
        return Dump(argv[1], true);
    }
    if (word == "run" && argc >= 2) {
        return Run(argc - 1, argv + 1);
    }
    if (word == "texmovie" && argc == 4) {
        return TexMovie(argv[1], argv[2], argv[3]);
    }
    return halctool::Usage("zwk");
}

}  // namespace

HALCTOOL_COMMAND("zwk", ZwkUsage, RunZwk);
