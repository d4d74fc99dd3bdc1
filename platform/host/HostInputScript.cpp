/*
 * Splits one script into two streams: text for the remotes, passed on line for line, and console
 * actions on a frame clock. The loader reads the file and hands it to the parser, which looks up a
 * line's second word in a table of parse functions; the one found appends its actions or refuses
 * with a reason. Once the lines are read, the actions are sorted by frame and recoveries overtaken
 * by a later disc error are dropped, which relies on that order and on the line number stamped on
 * each action.
 */
#include "platform/host/HostInputScript.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

namespace {

constexpr long kInputMaxFrame = 0x7FFFFFFF;
constexpr std::streamoff kInputMaxBytes = 4 << 20;

// from_chars takes no leading space or plus sign, and the test of ptr refuses a tail as in "12x".
// "-5" does parse, so the sign needs its own test. out is written on success alone, which lets
// callers preload a default.
bool InputParseCount(const std::string& text, long& out) {
    long value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value, 10);
    if (ec != std::errc() || ptr != end || value < 0 || value > kInputMaxFrame) return false;
    out = value;
    return true;
}

using InputWords = std::vector<std::string>;

bool InputParseButton(const InputWords& words, long frame, HostConsoleAction::Kind kind,
                      std::vector<HostConsoleAction>& out, std::string& why) {
    // words[1] can be read here even when the count is wrong: the parser looks up a console word
    // only on lines of two words or more.
    if (words.size() != 2) {
        why = "'" + words[1] + "' takes nothing after it";
        return false;
    }
    HostConsoleAction action;
    action.frame = frame;
    action.kind = kind;
    out.push_back(action);
    return true;
}

bool InputParseReset(const InputWords& w, long frame, std::vector<HostConsoleAction>& out, std::string& why) {
    return InputParseButton(w, frame, HostConsoleAction::Kind::Reset, out, why);
}

bool InputParsePower(const InputWords& w, long frame, std::vector<HostConsoleAction>& out, std::string& why) {
    return InputParseButton(w, frame, HostConsoleAction::Kind::Power, out, why);
}

// One line becomes up to three actions: "100 disc retry 60" gives DiscError at 100, DiscSpinUp at
// 160 and, with the default spin of 30, DiscHealthy at 190.
bool InputParseDisc(const InputWords& words, long frame, std::vector<HostConsoleAction>& out, std::string& why) {
    struct DiscName {
        const char* name;
        HostConsoleAction::Disc disc;
    };
    static constexpr DiscName kDiscNames[] = {
        {"nodisk", HostConsoleAction::Disc::NoDisk},
        {"wrong", HostConsoleAction::Disc::Wrong},
        {"retry", HostConsoleAction::Disc::Retry},
        {"fatal", HostConsoleAction::Disc::Fatal},
    };
    if (words.size() < 4 || words.size() > 5) {
        why = "expected FRAME disc nodisk|wrong|retry|fatal N [SPIN]";
        return false;
    }
    const DiscName* found = nullptr;
    for (const DiscName& d : kDiscNames) {
        if (words[2] == d.name) found = &d;
    }
    if (found == nullptr) {
        why = "bad disc error '" + words[2] + "' (nodisk, wrong, retry or fatal)";
        return false;
    }
    long errorFrames = 0;
    // Zero is refused so that the spin-up falls on a later frame than its error. A SPIN of 0 is
    // accepted: DiscSpinUp and DiscHealthy then share a frame and stay in the order they are
    // appended.
    if (!InputParseCount(words[3], errorFrames) || errorFrames == 0) {
        why = "bad frame count '" + words[3] + "'";
        return false;
    }
    long spinFrames = kHostDefaultSpinFrames;
    if (words.size() == 5 && !InputParseCount(words[4], spinFrames)) {
        why = "bad spin-up frame count '" + words[4] + "'";
        return false;
    }
    HostConsoleAction action;
    action.kind = HostConsoleAction::Kind::DiscError;
    action.disc = found->disc;
    action.frame = frame;
    out.push_back(action);
    // Past the clock's end nothing happens any more.
    if (errorFrames > kInputMaxFrame - frame) return true;
    action.kind = HostConsoleAction::Kind::DiscSpinUp;
    action.frame = frame + errorFrames;
    out.push_back(action);
    // Comparing with the frames left, not with the sum, avoids overflow where long has 32 bits.
    // From frame 2147483600 only 47 frames are left, so an error of 100 frames is stored without a
    // spin-up, and a spin-up that would end too late is stored without a recovery.
    if (spinFrames > kInputMaxFrame - action.frame) return true;
    action.kind = HostConsoleAction::Kind::DiscHealthy;
    action.frame += spinFrames;
    out.push_back(action);
    return true;
}

bool InputParseCamera(const InputWords& words, long frame, std::vector<HostConsoleAction>& out, std::string& why) {
    if (words.size() != 4 || (words[2] != "attach" && words[2] != "unplug")) {
        why = "expected FRAME camera attach|unplug PORT";
        return false;
    }
    // The port is compared as text, so "01" is refused here although it would pass as a count.
    if (words[3] != "0" && words[3] != "1") {
        why = "bad camera port '" + words[3] + "' (0 or 1)";
        return false;
    }
    HostConsoleAction action;
    action.frame = frame;
    action.kind = words[2] == "attach" ? HostConsoleAction::Kind::CameraAttach : HostConsoleAction::Kind::CameraUnplug;
    action.port = words[3] == "1" ? 1 : 0;
    out.push_back(action);
    return true;
}

// The console's words; a new kind of console line is one more row.
struct InputConsoleWord {
    const char* word;
    // Gets at least two words and a checked frame. On failure it sets why and appends nothing; on
    // success it leaves HostConsoleAction::line for the caller to fill in.
    bool (*parse)(const InputWords& words, long frame, std::vector<HostConsoleAction>& out, std::string& why);
};

constexpr InputConsoleWord kInputConsoleWords[] = {
    {"reset", &InputParseReset},
    {"power", &InputParsePower},
    {"disc", &InputParseDisc},
    {"camera", &InputParseCamera},
};

// Disc errors that overlap act as the drive does: the error that began last
// holds, and an earlier line's spin-up and recovery, due from that frame on,
// no longer happen (they would end the later error early, or let a healthy
// disc spin up again). Actions are in frame order, one frame's in file order;
// a line's actions carry its line number.
void KeepTheLaterDiscError(std::vector<HostConsoleAction>& actions) {
    auto isRecovery = [](const HostConsoleAction& a) {
        return a.kind == HostConsoleAction::Kind::DiscSpinUp || a.kind == HostConsoleAction::Kind::DiscHealthy;
    };
    int holder = 0;  // the line of the last disc error begun; 0: none yet
    std::vector<HostConsoleAction> kept;
    kept.reserve(actions.size());
    // Walks the list one frame at a time, [first, end) being the actions that share a frame. The
    // holder must be settled for the whole frame before filtering, since a recovery may stand
    // ahead of the new error within it.
    for (size_t first = 0, end = 0; first < actions.size(); first = end) {
        // One frame's actions: an error begun in it holds over the frame's recoveries.
        for (end = first; end < actions.size() && actions[end].frame == actions[first].frame; ++end) {
            if (actions[end].kind == HostConsoleAction::Kind::DiscError) holder = actions[end].line;
        }
        for (size_t i = first; i < end; ++i) {
            if (!isRecovery(actions[i]) || actions[i].line == holder) kept.push_back(actions[i]);
        }
    }
    actions = std::move(kept);
}

}  // namespace

// Works on a local script and moves it to out at the end, so out is unchanged on failure. Empty
// text gives an empty script and succeeds.
bool HostParseInputScript(const std::string& text, HostInputScript& out, std::string& error) {
    HostInputScript parsed;
    std::istringstream in(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        // The cut copy serves to classify the line and to parse console words; a remote line is
        // passed on whole, comment included. Without a '#', find gives npos and substr takes the
        // full line.
        std::string content = line.substr(0, line.find('#'));
        std::istringstream wordStream(content);
        InputWords words;
        for (std::string word; wordStream >> word;) words.push_back(word);
        const InputConsoleWord* console = nullptr;
        if (words.size() >= 2) {
            for (const InputConsoleWord& c : kInputConsoleWords) {
                if (words[1] == c.word) console = &c;
            }
        }
        // Blank lines, pure comments and single words also land here, which keeps one output line
        // per input line.
        if (console == nullptr) {
            parsed.remoteText += line;
            parsed.remoteText += '\n';
            continue;
        }
        parsed.remoteText += '\n';
        long frame = 0;
        std::string why;
        if (!InputParseCount(words[0], frame)) {
            why = "bad frame '" + words[0] + "'";
        } else {
            // Marks where this line's actions begin, so that only they get its number;
            // KeepTheLaterDiscError uses it to match a recovery to its error.
            const size_t before = parsed.actions.size();
            if (console->parse(words, frame, parsed.actions, why)) {
                for (size_t i = before; i < parsed.actions.size(); ++i) parsed.actions[i].line = lineNumber;
                continue;
            }
        }
        error = "line " + std::to_string(lineNumber) + ": " + why;
        return false;
    }
    // Lines may come in any frame order. The sort must be stable: among errors of one frame, the
    // last in the file has to come last to become the holder.
    std::stable_sort(parsed.actions.begin(), parsed.actions.end(),
                     [](const HostConsoleAction& a, const HostConsoleAction& b) { return a.frame < b.frame; });
    KeepTheLaterDiscError(parsed.actions);
    out = std::move(parsed);
    return true;
}

bool HostLoadInputScript(const std::string& path, HostInputScript& out, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read " + path;
        return false;
    }
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    // tellg gives -1 on failure, hence the test for a negative size. Both bounds are checked
    // before the buffer is allocated.
    if (size < 0 || size > kInputMaxBytes) {
        error = path + ": not an input file (over 4 MiB)";
        return false;
    }
    file.seekg(0, std::ios::beg);
    std::string text(size_t(size), '\0');
    if (!file.read(text.data(), size)) {
        error = "cannot read " + path;
        return false;
    }
    if (!HostParseInputScript(text, out, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}
