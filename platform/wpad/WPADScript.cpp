/*
 * Turns timeline text into events and folds those events into a channel's input. ParseScript cuts
 * the text into lines and words, and ParseLine fills one ScriptEvent per line with the help of the
 * small value parsers. A bit in the event's fields records which values the line gave, and
 * ApplyEvent copies the optional ones only where their bit is set, which is how an omitted field
 * keeps its earlier value. A failure travels up as false with a message, and the caller's event
 * list is replaced only after the whole text has parsed.
 */
#include "platform/wpad/WPADState.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <sstream>

namespace wpad_host {

namespace {

struct ButtonName {
    const char* name;
    u32 bit;
};

// Names are in lower case because ParseButtons lowers each word before comparing.
constexpr ButtonName kButtonNames[] = {
    {"up", KPAD_BUTTON_UP},     {"down", KPAD_BUTTON_DOWN},   {"left", KPAD_BUTTON_LEFT},
    {"right", KPAD_BUTTON_RIGHT}, {"a", KPAD_BUTTON_A},       {"b", KPAD_BUTTON_B},
    {"1", KPAD_BUTTON_1},       {"2", KPAD_BUTTON_2},         {"plus", KPAD_BUTTON_PLUS},
    {"minus", KPAD_BUTTON_MINUS}, {"home", KPAD_BUTTON_HOME}, {"c", KPAD_BUTTON_C},
    {"z", KPAD_BUTTON_Z},
};

// Takes an optional sign, then decimal digits or 0x and hex digits, so "-0x10" gives -16. The
// range includes both ends, and out is written only on success.
bool ParseInt(const std::string& text, s64 minValue, s64 maxValue, s64& out) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    bool negative = false;
    if (begin != end && (*begin == '-' || *begin == '+')) {
        negative = *begin == '-';
        ++begin;
    }
    int base = 10;
    if (end - begin > 2 && begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X')) {
        base = 16;
        begin += 2;
    }
    if (begin == end) {
        return false;
    }
    u64 value = 0;
    auto [ptr, ec] = std::from_chars(begin, end, value, base);
    // The ptr test refuses trailing characters such as "12a". The INT64_MAX limit keeps the
    // conversion to s64 and the negation below from overflowing.
    if (ec != std::errc() || ptr != end || value > u64(INT64_MAX)) {
        return false;
    }
    s64 v = negative ? -s64(value) : s64(value);
    if (v < minValue || v > maxValue) {
        return false;
    }
    out = v;
    return true;
}

// Locale-independent; rejects NaN, infinities and magnitudes beyond 1e6.
bool ParseFloat(const std::string& text, f32& out) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+') {
        // from_chars does not accept a leading '+', so it is stepped over here.
        ++begin;
    }
    f32 value = 0.0f;
    auto [ptr, ec] = std::from_chars(begin, end, value, std::chars_format::general);
    if (ec != std::errc() || ptr != end || begin == end || !std::isfinite(value) ||
        std::fabs(value) > 1e6f) {
        return false;
    }
    out = value;
    return true;
}

// Reads exactly count numbers separated by commas, taking one off the front of rest on each pass.
bool ParseFloats(const std::string& text, f32* out, int count) {
    std::string rest = text;
    for (int i = 0; i < count; ++i) {
        size_t comma = rest.find(',');
        bool last = i == count - 1;
        // A comma must follow each value but the last. With count 2, "1,2,3" fails on the second
        // pass because rest is "2,3" and still holds a comma; "1" fails on the first because it
        // has none.
        if (last != (comma == std::string::npos)) {
            return false;
        }
        if (!ParseFloat(last ? rest : rest.substr(0, comma), out[i])) {
            return false;
        }
        if (!last) {
            rest = rest.substr(comma + 1);
        }
    }
    return true;
}

// Three forms are tried in order: a hex mask, an explicit empty set, then button names joined by
// '+'. "A+b" becomes KPAD_BUTTON_A | KPAD_BUTTON_B.
bool ParseButtons(const std::string& text, u32& out) {
    // A mask only in hex: "1" and "2" are button names.
    s64 number = 0;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        if (!ParseInt(text, 0, 0xFFFFFFFFLL, number)) {
            return false;
        }
        out = u32(number);
        return true;
    }
    if (text == "none" || text == "0") {
        out = 0;
        return true;
    }
    u32 mask = 0;
    size_t start = 0;
    // The <= matters for a trailing '+': in "a+" start becomes 2, equal to the size, so one more
    // pass sees an empty name and rejects the text.
    while (start <= text.size()) {
        size_t plus = text.find('+', start);
        std::string name = text.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        for (char& c : name) {
            c = char(std::tolower(static_cast<unsigned char>(c)));
        }
        const ButtonName* found = nullptr;
        for (const ButtonName& b : kButtonNames) {
            if (name == b.name) {
                found = &b;
            }
        }
        if (found == nullptr) {
            return false;
        }
        mask |= found->bit;
        if (plus == std::string::npos) {
            break;
        }
        start = plus + 1;
    }
    out = mask;
    return true;
}

// Reads the three fixed words, then an optional pointer pair, then KEY=VALUE words in whatever
// order they come. The event must arrive freshly constructed, since bits are only ever added to
// fields. On failure why gets the reason without a line number, which ParseScript puts in front.
bool ParseLine(const std::vector<std::string>& words, ScriptEvent& event, std::string& why) {
    if (words.size() < 3) {
        why = "expected FRAME CHANNEL BUTTONS";
        return false;
    }
    s64 number = 0;
    if (!ParseInt(words[0], 0, INT32_MAX, number)) {
        why = "bad frame '" + words[0] + "'";
        return false;
    }
    event.frame = number;
    if (!ParseInt(words[1], 0, WPAD_MAX_CONTROLLERS - 1, number)) {
        why = "bad channel '" + words[1] + "' (0..3)";
        return false;
    }
    event.channel = s32(number);
    if (!ParseButtons(words[2], event.values.buttons)) {
        why = "bad buttons '" + words[2] + "'";
        return false;
    }
    event.fields |= ScriptEvent::kButtons;
    size_t next = 3;
    // A fourth word without '=' can only be X, and Y must then follow. "30 0 a 0.5 -0.25" has five
    // words, so the options would start at index 5.
    if (words.size() > 3 && words[3].find('=') == std::string::npos) {
        if (words.size() < 5 || !ParseFloat(words[3], event.values.x) ||
            !ParseFloat(words[4], event.values.y)) {
            why = "bad pointer position";
            return false;
        }
        event.fields |= ScriptEvent::kPointer;
        next = 5;
    }
    // A key given twice is stored twice, so the later value stands.
    for (size_t i = next; i < words.size(); ++i) {
        const std::string& word = words[i];
        size_t eq = word.find('=');
        if (eq == std::string::npos) {
            why = "unexpected '" + word + "'";
            return false;
        }
        std::string key = word.substr(0, eq);
        std::string value = word.substr(eq + 1);
        bool ok = false;
        if (key == "dev") {
            ok = ParseInt(value, 0, 0xFF, number);
            event.values.devType = u32(number);
            event.fields |= ScriptEvent::kDev;
        } else if (key == "probe") {
            ok = ParseInt(value, INT32_MIN, INT32_MAX, number);
            event.values.probe = s32(number);
            event.fields |= ScriptEvent::kProbe;
        } else if (key == "stick") {
            f32 v[2];
            ok = ParseFloats(value, v, 2);
            event.values.stickX = v[0];
            event.values.stickY = v[1];
            event.fields |= ScriptEvent::kStick;
        } else if (key == "acc") {
            f32 v[3];
            ok = ParseFloats(value, v, 3);
            event.values.accX = v[0];
            event.values.accY = v[1];
            event.values.accZ = v[2];
            event.fields |= ScriptEvent::kAcc;
        } else if (key == "dpd") {
            ok = ParseInt(value, 0, 1, number);
            event.values.pointerSeen = number != 0;
            event.fields |= ScriptEvent::kDpd;
        } else {
            // An unknown key fails the whole text instead of being skipped, so a misspelt one
            // shows up with its line number.
            why = "unknown key '" + key + "'";
            return false;
        }
        if (!ok) {
            why = "bad value in '" + word + "'";
            return false;
        }
    }
    return true;
}

}  // namespace

// Builds the result in a local vector, so on failure events is left as it was and only error is
// set. Text without a single event line succeeds with an empty list.
bool ParseScript(const std::string& text, std::vector<ScriptEvent>& events, std::string& error) {
    std::vector<ScriptEvent> parsed;
    std::istringstream in(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines count too, which keeps the number in an error message equal to
        // the line's place in the text.
        ++lineNumber;
        size_t hash = line.find('#');
        if (hash != std::string::npos) {
            line.resize(hash);
        }
        std::istringstream words(line);
        std::vector<std::string> list;
        std::string word;
        // Splitting on whitespace also removes the carriage return of a CRLF line end.
        while (words >> word) {
            list.push_back(word);
        }
        if (list.empty()) {
            continue;
        }
        ScriptEvent event;
        std::string why;
        if (!ParseLine(list, event, why)) {
            error = "line " + std::to_string(lineNumber) + ": " + why;
            return false;
        }
        parsed.push_back(event);
    }
    // Stability keeps lines of one frame in text order, so the later one is applied last and wins.
    // Frames 30, 0, 30 become 0, the first 30, the second 30.
    std::stable_sort(parsed.begin(), parsed.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
    events = std::move(parsed);
    return true;
}

// Folds one event into the state left by the events before it, so events must be applied in the
// order ParseScript returns. Buttons are copied without a test because no line parses without
// them.
void ApplyEvent(const ScriptEvent& event, ChannelInput& input) {
    const ChannelInput& v = event.values;
    input.buttons = v.buttons;
    if (event.fields & ScriptEvent::kPointer) {
        input.x = v.x;
        input.y = v.y;
    }
    if (event.fields & ScriptEvent::kDev) {
        input.devType = v.devType;
    } else if (input.devType == WPAD_DEV_NOT_FOUND) {
        input.devType = WPAD_DEV_CORE;
    }
    // The probe result is set anew by each event and must come after devType is settled, as the
    // default depends on it. After a line with probe=-2, a line without probe= on a connected
    // channel puts WPAD_ERR_NONE back.
    input.probeOverride = (event.fields & ScriptEvent::kProbe) != 0;
    if (input.probeOverride) {
        input.probe = v.probe;
    } else {
        input.probe = input.devType == WPAD_DEV_NOT_FOUND ? WPAD_ERR_NO_CONTROLLER : WPAD_ERR_NONE;
    }
    if (event.fields & ScriptEvent::kStick) {
        input.stickX = v.stickX;
        input.stickY = v.stickY;
    }
    if (event.fields & ScriptEvent::kAcc) {
        input.accX = v.accX;
        input.accY = v.accY;
        input.accZ = v.accZ;
    }
    if (event.fields & ScriptEvent::kDpd) {
        input.pointerSeen = v.pointerSeen;
    }
}

// Channels other than 0 keep the defaults of ChannelInput: no device, and WPAD_ERR_NO_CONTROLLER
// as the probe result.
ChannelInput IdleInput(s32 chan) {
    ChannelInput input;
    if (chan == 0) {
        input.devType = WPAD_DEV_CORE;
        input.probe = WPAD_ERR_NONE;
    }
    return input;
}

}  // namespace wpad_host
