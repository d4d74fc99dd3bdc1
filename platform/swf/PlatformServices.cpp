// The platform layer's answers to the core: fscommand and fscommand2, device
// sound types, errors and the display buffer. Most phone facilities do not
// exist on the console: their call-outs answer -1, and so do the commands
// built on them; the middleware's "get", "set" and "send" reach the bridge.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "platform/swf/PlatformBitBuffer.h"
#include "platform/swf/PlatformPlayer.h"
#include "platform/swf/PlatformText.h"
#include "platform/swf/SICallouts.h"
#include "platform/swf/script/ScriptObject.h"

using swf::script::ScriptObject;

namespace {

// Sorted for a case-insensitive binary search; each fits the 26-byte field of the table.
constexpr const char* kFsCommand2Names[] = {
    "escape",           "extendbacklightduration", "fullscreen",           "get",
    "getactionscripttime", "getbatterylevel",      "getcallerinfo",        "getdateday",
    "getdatemonth",     "getdateweekday",          "getdateyear",          "getdevice",
    "getdeviceid",      "getframetime",            "getfreeplayermemory",  "getjpegdecodingtime",
    "getkeypressduration", "getlanguage",          "getlocalelongdate",    "getlocaleshortdate",
    "getlocaletime",    "getmaxbatterylevel",      "getmaxsignallevel",    "getmaxvolumeLevel",
    "getmobilecarriercode", "getmobilenetworkcode", "getnetworkconnectionname", "getnetworkconnectstatus",
    "getnetworkgeneration", "getnetworkname",      "getnetworkrequeststatus", "getnetworkstatus",
    "getplatform",      "getpowersource",          "getrenderingtime",     "getsignallevel",
    "getsoftkeylocation", "gettimehours",          "gettimeminutes",       "gettimeseconds",
    "gettimezoneoffset", "gettotalplayermemory",   "getvars",              "getvolumelevel",
    "quit",             "resetsoftkeys",           "retrievefocus",        "savefocus",
    "send",             "set",                     "setfocusrectcolor",    "setinputtexttype",
    "setquality",       "setsoftkeys",             "setvars",              "startvibrate",
    "stopvibrate",      "unescape",
};
constexpr std::size_t kFsCommand2Count = sizeof kFsCommand2Names / sizeof kFsCommand2Names[0];
// The grouped table below keeps indices and offsets in uint8_t, which a count of 58 fits with room
// to spare.
static_assert(kFsCommand2Count == 58);

// Each enumerator equals the index of its name in kFsCommand2Names, which is what lets
// FindCommand's result go straight into the switch. A new command has to be put at the same
// position in both lists: the assertion after the enum compares the counts, not the order.
enum Command : int {
    Escape, ExtendBacklightDuration, FullScreen, Get, GetActionScriptTime, GetBatteryLevel, GetCallerInfo,
    GetDateDay, GetDateMonth, GetDateWeekday, GetDateYear, GetDevice, GetDeviceId, GetFrameTime,
    GetFreePlayerMemory, GetJpegDecodingTime, GetKeyPressDuration, GetLanguage, GetLocaleLongDate,
    GetLocaleShortDate, GetLocaleTime, GetMaxBatteryLevel, GetMaxSignalLevel, GetMaxVolumeLevel,
    GetMobileCarrierCode, GetMobileNetworkCode, GetNetworkConnectionName, GetNetworkConnectStatus,
    GetNetworkGeneration, GetNetworkName, GetNetworkRequestStatus, GetNetworkStatus, GetPlatform, GetPowerSource,
    GetRenderingTime, GetSignalLevel, GetSoftKeyLocation, GetTimeHours, GetTimeMinutes, GetTimeSeconds,
    GetTimeZoneOffset, GetTotalPlayerMemory, GetVars, GetVolumeLevel, Quit, ResetSoftKeys, RetrieveFocus,
    SaveFocus, Send, Set, SetFocusRectColor, SetInputTextType, SetQuality, SetSoftKeys, SetVars, StartVibrate,
    StopVibrate, Unescape,
};
static_assert(Unescape + 1 == int(kFsCommand2Count));

// std::strlen cannot be relied on in a constant expression, so the compile-time table measures its
// names with this loop.
constexpr std::size_t FsCommand2Length(const char* name) {
    std::size_t n = 0;
    while (name[n] != 0) {
        ++n;
    }
    return n;
}

// Upper bound for the lengths the table covers. A longer entry in kFsCommand2Names would index
// past counts while the table is being built, which the compiler rejects in a constant expression.
constexpr std::size_t kFsCommand2LongestName = 26;

// The names' indices grouped by length (counting sort): the names of length n
// are order[first[n]] to order[first[n + 1] - 1].
struct FsCommand2ByLength {
    // One entry for each length from 0 to 26, plus a closing one, so that first[length + 1] can be
    // read for length 26 too.
    std::uint8_t first[kFsCommand2LongestName + 2];
    std::uint8_t order[kFsCommand2Count];
};

// Built entirely at compile time in three passes: count the names of each length, turn the counts
// into start offsets, then place the indices. No name is shorter than three characters, so
// first[3] is 0; "get" (3) and "set" (49) fill order[0] and order[1], first[4] is 2, and "quit"
// (44) and "send" (48) follow.
constexpr FsCommand2ByLength kFsCommand2ByLength = [] {
    FsCommand2ByLength table{};
    std::size_t counts[kFsCommand2LongestName + 1] = {};
    for (const char* name : kFsCommand2Names) {
        ++counts[FsCommand2Length(name)];
    }
    std::size_t at = 0;
    for (std::size_t n = 0; n <= kFsCommand2LongestName; ++n) {
        table.first[n] = std::uint8_t(at);
        at += counts[n];
    }
    table.first[kFsCommand2LongestName + 1] = std::uint8_t(at);
    // Counts the places already filled in each group. Names are placed in list order, so the
    // indices within a group ascend.
    std::size_t next[kFsCommand2LongestName + 1] = {};
    for (std::size_t i = 0; i < kFsCommand2Count; ++i) {
        const std::size_t n = FsCommand2Length(kFsCommand2Names[i]);
        table.order[table.first[n] + next[n]++] = std::uint8_t(i);
    }
    return table;
}();

// Names differ case-insensitively, so only one of the same length can match.
int FindCommand(const char* name) {
    const std::size_t length = std::strlen(name);
    // This check must come before the table is read, because a longer name would index past the
    // end of first.
    if (length > kFsCommand2LongestName) {
        return -1;
    }
    // Only the group of equal length is compared: "SEND" has length 4 and is tried against "quit",
    // then "send", giving 48. A length no name has, such as 0 for an empty name, yields an empty
    // range and so -1.
    for (std::size_t k = kFsCommand2ByLength.first[length]; k < kFsCommand2ByLength.first[length + 1]; ++k) {
        const std::size_t i = kFsCommand2ByLength.order[k];
        if (strcasecmp(name, kFsCommand2Names[i]) == 0) {
            return int(i);
        }
    }
    return -1;
}

// The value 0 to 15 of a hexadecimal digit in either case, or -1 for any other character, so
// callers test for >= 0.
int HexDigit(char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// A whole decimal integer (sign allowed); false for anything else.
bool DecimalInteger(const swf::String& text, long& out) {
    // Without this check an empty text would pass: strtol would stop where it began, which is also
    // the end of the text.
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    // The value is written even when the function then returns false: "30s" leaves 30 in out.
    // ExtendBacklightDuration ignores the return value and uses what is left here.
    out = std::strtol(text.c_str(), &end, 10);
    return end == text.c_str() + text.size();
}

}  // namespace

// Keeps ASCII letters and digits and writes every other byte as "%" and two upper-case hexadecimal
// digits: "a b" becomes "a%20b". A multi-byte character is escaped byte by byte, so the bytes C3
// A9 become "%C3%A9".
swf::String EscapeString(void* context, const char* text) {
    static const char kHex[] = "0123456789ABCDEF";
    swf::String out{swf::Allocator<char>(context)};
    // The bytes are read as unsigned because isalnum is undefined for negative values other than
    // EOF, and because a negative byte would give a wrong index into kHex.
    for (const auto* p = reinterpret_cast<const uint8_t*>(text); *p != 0; ++p) {
        // The test against 0x80 keeps the result independent of the locale, since isalnum may
        // accept higher bytes in some of them.
        if (std::isalnum(*p) != 0 && *p < 0x80) {
            out += char(*p);
        } else {
            out += '%';
            out += kHex[*p >> 4];
            out += kHex[*p & 15];
        }
    }
    return out;
}

// The reverse of EscapeString, accepting hexadecimal digits in either case. Characters that are
// not part of a complete escape pass through, so "100%" stays "100%".
swf::String UnescapeString(void* context, const char* text) {
    swf::String out{swf::Allocator<char>(context)};
    const std::size_t n = std::strlen(text);
    for (std::size_t i = 0; i < n; ++i) {
        // A "%" without two hexadecimal digits after it is copied as it is.
        if (text[i] == '%' && i + 2 < n && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
            // For "%41" the digits 4 and 1 give 4 << 4 | 1 = 0x41, the letter A. Skipping two more
            // characters, with the loop's own step, moves past the whole escape.
            out += char(HexDigit(text[i + 1]) << 4 | HexDigit(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

namespace {

// A variable name in one form: "/a/b:v", "_root.a.b.v" and "a.b.v" alike.
swf::String CanonicalVariable(void* context, const char* name) {
    // At most one root prefix is dropped, then each "/" and ":" becomes a dot: "/a/b:v" loses its
    // slash and turns into "a.b.v". Case is kept, so the caller compares without regard to it.
    swf::String out{swf::Allocator<char>(context)};
    const char* p = name;
    if (strncasecmp(p, "_root.", 6) == 0) {
        p += 6;
    } else if (strncasecmp(p, "_level0.", 8) == 0) {
        p += 8;
    } else if (*p == '/') {
        ++p;
        if (*p == ':') {
            ++p;  // "/:v": a variable of the root
        }
    }
    for (; *p != 0; ++p) {
        out.push_back(*p == '/' || *p == ':' ? '.' : *p);
    }
    return out;
}

}  // namespace

// Gives every edit field on the display list bound to the variable the new restriction bits, and
// returns 1 if at least one matched, otherwise 0. The walk does not stop at the first match,
// because several fields may share a variable.
int PlatformPlayer::SetInputRestriction(const char* variable, uint32_t bits) {
    // The union of the five type bits 0x100000 to 0x1000000 that FsCommand2 passes in. They are
    // cleared before the new ones are set, so a field holds one type at a time and NoRestriction,
    // which is 0, just clears them.
    constexpr uint32_t Mask = 0x1F00000;
    // Depth first, one entry per level (the root's the first): siblings take
    // no room of their own, only nesting does.
    constexpr std::size_t MaxLevels = 32;
    if (root_ == nullptr) {
        return 0;
    }
    const swf::String wanted = CanonicalVariable(Context(), variable);
    int matched = 0;
    struct Level {
        const ScriptThread* thread;
        std::size_t next;  // the display-list entry to visit next
    };
    swf::Vector<Level> stack{swf::Allocator<Level>(Context())};
    stack.reserve(MaxLevels);  // no memory for it: error 2 through the entry's guard
    stack.push_back(Level{root_, 0});
    while (!stack.empty()) {
        Level& level = stack.back();
        const swf::Vector<SObject*>& list = level.thread->DisplayList();
        // This list is done: dropping its level resumes the parent at the entry after the one that
        // led here.
        if (level.next >= list.size()) {
            stack.pop_back();
            continue;
        }
        // The position moves on before any descent. Otherwise the walk would enter the same child
        // again on its return.
        SObject* o = list[level.next++];
        if (o->character != nullptr && o->character->kind == swf::CharacterKind::EditText) {
            const auto* text = static_cast<const swf::EditTextCharacter*>(o->character);
            if (!text->variable.empty() &&
                strcasecmp(CanonicalVariable(Context(), text->variable.c_str()).c_str(), wanted.c_str()) == 0) {
                o->inputRestriction = (o->inputRestriction & ~Mask) | bits;
                matched = 1;
            }
        }
        if (o->thread != nullptr) {
            // The root takes one of the 32 entries, so 31 nested levels can be visited below it.
            // Staying within the reserved size also means the pushes never have to grow the stack.
            if (stack.size() >= MaxLevels) {
                Fail(2);  // deeper than the walk goes
                return 0;
            }
            stack.push_back(Level{o->thread, 0});
        }
    }
    return matched;
}

// texts[0] is the command name and the rest are its arguments, so textCount must be at least 1 or
// args would wrap round. A case that yields a text sets answer, hasAnswer and variable, and the
// code after the switch stores it. The other cases just set result, which starts as -1 for refused
// calls.
int PlatformPlayer::FsCommand2(const swf::String* texts, std::size_t textCount, ScriptObject* timeline) {
    void* c = Context();
    const int command = FindCommand(texts[0].c_str());
    const std::size_t args = textCount - 1;
    const auto arg = [&](std::size_t i) -> const swf::String& { return texts[i + 1]; };
    // This flag gates get, set, send and getkeypressduration; without it they answer -1.
    const bool extended = (Flags() & 0x10) != 0;
    int result = -1;
    const swf::String* variable = nullptr;
    swf::String answer{swf::Allocator<char>(c)};
    bool hasAnswer = false;

    // The arguments as the bridge takes them: a few short texts (the usual
    // call) stay on the stack. UTF-16 texts share one buffer sized for all.
    constexpr std::size_t kInlineTexts = 8, kInlineUnits = 256;
    FI_Text listInline[kInlineTexts];
    char16_t unitsInline[kInlineUnits];
    swf::Vector<FI_Text> listHeap{swf::Allocator<FI_Text>(c)};
    swf::Vector<char16_t> unitsHeap{swf::Allocator<char16_t>(c)};
    FI_Text* list = listInline;
    // Fills list with the first count arguments, as native text or as UTF-16 depending on the flag
    // 0x400. The entries point into texts or into the buffers declared above, not into the
    // lambda's own locals, so they stay valid for the call-out that follows.
    const auto bridgeTexts = [&](std::size_t count) {
        if (count > kInlineTexts) {
            listHeap.resize(count);
            list = listHeap.data();
        }
        const bool wide = (Flags() & 0x400) != 0;
        // Each text up to its first NUL, measured once.
        std::size_t lengthsInline[kInlineTexts];
        swf::Vector<std::size_t> lengthsHeap{swf::Allocator<std::size_t>(c)};
        std::size_t* lengths = lengthsInline;
        if (count > kInlineTexts) {
            lengthsHeap.resize(count);
            lengths = lengthsHeap.data();
        }
        std::size_t total = 0;
        for (std::size_t i = 0; i < count; ++i) {
            lengths[i] = std::strlen(arg(i).c_str());
            // The extra unit is for the terminator. UTF-8 never needs more UTF-16 units than it
            // has bytes, so the byte total is enough for all the converted texts.
            total += lengths[i] + 1;
        }
        char16_t* units = unitsInline;
        // The buffer gets its full size before the first conversion. Growing it later could move
        // it and leave the earlier entries pointing at freed memory.
        if (wide && total > kInlineUnits) {
            unitsHeap.resize(total);
            units = unitsHeap.data();
        }
        for (std::size_t i = 0; i < count; ++i) {
            const char* text = arg(i).c_str();
            const std::size_t length = lengths[i];
            if (!wide) {
                list[i] = FI_Text{text, swf::kTextNative, uint32_t(length)};
                continue;
            }
            // The count returned includes the terminator: "ab" takes 3 units, is passed with
            // length 2, and the next text begins 3 units further on.
            const std::size_t written = swf::Utf16Into(text, length, units);
            list[i] = FI_Text{units, swf::kTextUtf16, uint32_t(written - 1)};
            units += written;
        }
    };

    switch (command) {
        case Escape:
        case Unescape:
            if (args != 2) {
                result = 0;
                break;
            }
            answer = command == Escape ? EscapeString(c, arg(0).c_str()) : UnescapeString(c, arg(0).c_str());
            hasAnswer = true;
            variable = &arg(1);
            result = 1;
            break;
        case Get: {
            // The last argument names the variable that receives the answer, so it must not be
            // empty and is not passed to the bridge. At least one argument has to remain for the
            // request itself.
            if (!extended || args < 2 || arg(args - 1).empty()) {
                break;
            }
            bridgeTexts(args - 1);
            ReturnString out(this);
            result = PC_SI_Get(this, int(args - 1), list, out.Record());
            // Zero and negative answers are returned as they are and leave the variable untouched.
            if (result > 0) {
                answer = out.Utf8();
                hasAnswer = true;
                variable = &arg(args - 1);
            }
            break;
        }
        case Set:
        case Send:
            // All arguments go to the bridge here. No variable is set, so the bridge's result is
            // returned directly.
            if (!extended || args < 2) {
                break;
            }
            bridgeTexts(args);
            result = command == Set ? PC_SI_Set(this, int(args), list, &eventInfo)
                                    : PC_SI_Send(this, int(args), list, &eventInfo);
            break;
        case GetKeyPressDuration:
            if (extended) {
                result = int(keyPressDuration);
            }
            break;
        case GetPlatform: {
            char platform[kPlatformNameBuffer] = {};
            if (PC_SI_GetPlatform(this, platform) == 1) {
                // The last byte is forced to zero so that assign stops inside the buffer even if
                // the call-out filled it completely.
                platform[sizeof platform - 1] = 0;
                answer.assign(platform);
                hasAnswer = true;
            }
            if (args >= 1) {
                variable = &arg(0);
            }
            // The result is 0 with or without a platform name; the variable is written only when
            // there is both a name and an argument to name it.
            result = 0;
            break;
        }
        case SetFocusRectColor: {
            long rgb[3];
            // All three parts must be whole integers before any is stored, so a bad argument
            // leaves the old colour complete.
            if (args < 3 || !DecimalInteger(arg(0), rgb[0]) || !DecimalInteger(arg(1), rgb[1]) ||
                !DecimalInteger(arg(2), rgb[2])) {
                break;
            }
            // A shown focus rectangle takes the new colour in the next
            // update, which draws the whole frame (DrawFocusRect).
            for (int i = 0; i < 3; ++i) {
                // Values out of range are clamped rather than refused: 300 becomes 255 and -5
                // becomes 0.
                focusRectColor[i] = uint8_t(std::clamp<long>(rgb[i], 0, 255));
            }
            result = 1;
            break;
        }
        case SetInputTextType: {
            // 0 stands for too few arguments, an unknown type name or no field bound to the
            // variable; a match gives 1.
            result = 0;
            if (args < 2) {
                break;
            }
            struct Type {
                const char* name;
                uint32_t bits;
            };
            static constexpr Type types[] = {{"Numeric", 0x100000},  {"Alpha", 0x200000},    {"AlphaNumeric", 0x400000},
                                             {"Latin", 0x800000},    {"NonLatin", 0x1000000}, {"NoRestriction", 0}};
            // A pointer, not the bits, records whether a name was found, because NoRestriction has
            // the valid value 0.
            const Type* type = nullptr;
            for (const Type& t : types) {
                if (strcasecmp(arg(1).c_str(), t.name) == 0) {
                    type = &t;
                }
            }
            if (type != nullptr) {
                result = SetInputRestriction(arg(0).c_str(), type->bits);
            }
            break;
        }
        case StartVibrate:
            // The counter is shared with the stop command. Once it is above zero a further start
            // answers 1 without calling out, while vibrating records whether a start actually
            // succeeded.
            if (vibrationRequests > 0) {
                result = 1;
                break;
            }
            ++vibrationRequests;
            if (PC_SI_StartVibrate(this) == 1) {
                vibrating = true;
            }
            result = 0;
            break;
        // Inside a member function the plain name would find the method StopVibrate, so the
        // enumerator has to be qualified. The same holds for ResetSoftKeys below.
        case Command::StopVibrate:
            if (vibrating) {
                PC_SI_StopVibrate(this);
                vibrating = false;
                result = -1;
            } else if (vibrationRequests > 0) {
                result = 0;
            } else {
                ++vibrationRequests;
                result = PC_SI_StopVibrate(this) == -1 ? -1 : 0;
            }
            break;
        case Quit: {
            const int answerQuit = PC_SI_Quit(this);
            // An answer of 1 stops the player, yet the script still receives -1; 0 is passed on as
            // 0, and anything else becomes -1.
            if (answerQuit == 1) {
                stopped = true;
            }
            result = answerQuit == 0 ? 0 : -1;
            break;
        }
        case Command::ResetSoftKeys:
            result = PC_SI_ResetSoftkeys(this);
            break;
        case SetSoftKeys:
            // Between 1 and 12 arguments are accepted; any other number answers -1 without a
            // call-out.
            result = args >= 1 && args <= 12 ? PC_SI_SetSoftkeys(this) : -1;
            break;
        case SetVars:
            result = PC_SI_SetVars(this);
            break;
        case GetVars:
            result = PC_SI_GetVars(this);
            break;
        case FullScreen:
            result = PC_SI_SetFullScreen(this);
            break;
        case ExtendBacklightDuration: {
            long seconds = 0;
            // A missing argument counts as an empty text and leaves seconds at 0. The clamp then
            // limits the request, so "90" asks for 60.
            DecimalInteger(args >= 1 ? arg(0) : swf::String(swf::Allocator<char>(c)), seconds);
            result = PC_SI_ExtendBacklightDuration(this, std::clamp<long>(seconds, 0, 60));
            break;
        }
        case GetBatteryLevel: result = PC_SI_GetBatteryLevel(this); break;
        case GetMaxBatteryLevel: result = PC_SI_GetMaxBatteryLevel(this); break;
        case GetVolumeLevel: result = PC_SI_GetVolumeLevel(this); break;
        case GetMaxVolumeLevel: result = PC_SI_GetMaxVolumeLevel(this); break;
        case GetPowerSource: result = PC_SI_GetPowerSource(this); break;
        case GetSoftKeyLocation: result = PC_SI_GetSoftKeyLocation(this); break;
        case GetSignalLevel:
        case GetMaxSignalLevel:
        case GetNetworkStatus:
        case GetNetworkConnectStatus:
        case GetNetworkGeneration:
        case GetNetworkRequestStatus:
            result = PC_SI_GetNetworkInfo(this);
            break;
        case GetNetworkName:
        case GetNetworkConnectionName:
        case GetMobileCarrierCode:
        case GetMobileNetworkCode:
            result = PC_SI_GetNetworkInfoString(this);
            break;
        case GetDevice: result = PC_SI_GetDevice(this); break;
        case GetDeviceId: result = PC_SI_GetDeviceID(this); break;
        case GetLanguage: result = PC_SI_GetLanguage(this); break;
        case GetCallerInfo: result = PC_SI_GetCallerInfo(this); break;
        case GetFreePlayerMemory: result = PC_SI_GetMaxAvailablePlayerMemory(this); break;
        default:
            // Dates and times need the local time, which the host does not
            // offer; timings, focus and quality are not handled; unknown names.
            result = -1;
            break;
    }
    // Commands without an answer end here, as do those that failed or were given no variable.
    if (result < 0 || variable == nullptr || !hasAnswer) {
        return result;
    }
    // "path:name" stores into another clip.
    ScriptObject* target = timeline;
    swf::String name = *variable;
    // The last colon separates the path from the name: "/a/b:v" stores v in the clip found for
    // "/a/b". Without a colon the variable belongs to the calling timeline.
    const std::size_t colon = name.rfind(':');
    if (colon != swf::String::npos) {
        target = script_.Target(timeline, name.substr(0, colon).c_str());
        name = name.substr(colon + 1);
    }
    // An unresolved path, or a name that is empty as in "/a:", turns an otherwise successful
    // command into -1.
    if (target == nullptr || name.empty()) {
        return -1;
    }
    script_.SetMember(script_.Value(target), name.c_str(), script_.Text(answer.c_str()));
    return result;
}

bool PlatformPlayer::PlatformFSCommand2NullsOkay(const char* name) {
    return name != nullptr && strcasecmp(name, "setsoftkeys") == 0;
}

// Calls out only while a successful start is outstanding, so it can be repeated without effect. It
// leaves vibrationRequests alone.
void PlatformPlayer::StopVibrate() {
    if (vibrating) {
        PC_SI_StopVibrate(this);
        vibrating = false;
    }
}

// Acts once for each time softKeysSet has been set, since the flag is cleared after the call-out.
void PlatformPlayer::ResetSoftKeys() {
    if (softKeysSet) {
        PC_SI_ResetSoftkeys(this);
        softKeysSet = false;
    }
}

// Hands any command but "launch" to the host and returns 0 on every path, so the caller learns
// nothing from the result. A null argument is treated as an empty text.
int PlatformPlayer::PlatformFSCommand(const char* command, const char* argument) {
    if (command == nullptr) {
        return 0;
    }
    if (argument == nullptr) {
        argument = "";
    }
    if (strcasecmp(command, "launch") != 0) {
        // The second call-out is a fallback: it is tried when the first answers 0 and the flag
        // 0x20000000 is set.
        if (PC_SI_DoFsCommand(this, command, argument) == 0 && (Flags() & 0x20000000) != 0) {
            PC_SI_DoFCFsCommand(this, command, argument);
        }
        return 0;
    }
    // "launch": the argument's parts split at commas, "embedded:" dropped.
    const char* text = argument;
    if (strncasecmp(text, "embedded:", 9) == 0) {
        text += 9;
    }
    swf::Vector<swf::String> parts{swf::Allocator<swf::String>(Context())};
    const char* start = text;
    // The loop has no end condition because the terminator must also close the last part. "a,b"
    // gives two parts, "a," gives "a" and an empty one, and an empty argument gives one empty
    // part, so parts always has an element.
    for (const char* p = text;; ++p) {
        if (*p == ',' || *p == 0) {
            parts.push_back(swf::String(start, std::size_t(p - start), swf::Allocator<char>(Context())));
            if (*p == 0) {
                break;
            }
            start = p + 1;
        }
    }
    PC_SI_Launch(this, int(parts.size()), parts.data());
    return 0;
}

// Compares the whole type without regard to case, so "audio/x-mfi" does not match
// "audio/x-mfi-nec". A null or unknown type gets 0x2000000, a value no table entry uses.
uint32_t PlatformPlayer::DeviceSoundType(const char* mimeType) {
    static const struct {
        const char* name;
        uint32_t id;
    } kTypes[] = {
        {"audio/x-mfi", 0x10000},           {"audio/x-mfi-nec", 0x10011},       {"audio/x-mfi-fujitsu", 0x10021},
        {"audio/x-mfi-sony", 0x10031},      {"audio/x-mfi-panasonic", 0x10041}, {"audio/x-mfi-mitsubishi", 0x10061},
        {"audio/x-mfi-sharp", 0x10071},     {"audio/x-midi", 0x20000},          {"audio/x-cmidi", 0x30000},
        {"application/vnd.smaf-2", 0x40002}, {"application/vnd.smaf-3", 0x40003}, {"application/vnd.smaf-5", 0x40005},
        {"application/vnd.smaf-7", 0x40007}, {"audio/mp3", 0x50000},
    };
    for (const auto& t : kTypes) {
        if (mimeType != nullptr && strcasecmp(mimeType, t.name) == 0) {
            return t.id;
        }
    }
    return 0x2000000;
}

// Accepts exactly one of the listed bits per call and returns 1. A combination such as 3 is
// refused with 0 and changes nothing.
int PlatformPlayer::SetAudioCapability(uint32_t kind, bool on) {
    switch (kind) {
        case 1:
        case 2:
        case 4:
        case 8:
        case 16:
        case 0x8000:
            audioCapabilities = on ? audioCapabilities | kind : audioCapabilities & ~kind;
            return 1;
        default:
            return 0;
    }
}

// Replaces the previous list of types. The ids for the mixer and the copied names in
// soundMimeTypes are filled in step, so equal positions belong together even when null entries are
// skipped.
void PlatformPlayer::SetupDeviceSound(int count, const char* const* mimeTypes, bool cached) {
    swf::Vector<uint32_t> ids{swf::Allocator<uint32_t>(Context())};
    soundMimeTypes.clear();
    for (int i = 0; i < count && mimeTypes != nullptr; ++i) {
        if (mimeTypes[i] != nullptr) {
            // The top bit marks a cached sound and overlaps none of the type ids: cached
            // "audio/x-midi" becomes 0x80020000.
            ids.push_back(DeviceSoundType(mimeTypes[i]) | (cached ? 0x80000000u : 0));
            soundMimeTypes.push_back(swf::String(mimeTypes[i], swf::Allocator<char>(Context())));
        }
    }
    soundMixer.SetupDeviceSound(int(ids.size()), ids.data());
}

void PlatformPlayer::NotifyError(int kind) {
    // Once the player has stopped, further errors are dropped before any state changes.
    if (stopped) {
        return;
    }
    errorHappened = true;
    // While a JPEG image is decoded its failure only marks the decode, which
    // then runs once more. This core loads no network data of its own, so
    // otherwise kind 1 keeps its plain meaning.
    if (decodingJpeg && (kind == 1 || kind == 9)) {
        jpegDecodeFailed = true;
        return;
    }
    // These kinds end playback. The flag is set before the call-out, so an error raised from
    // within it returns at the top instead of being reported again.
    if (kind == 1 || kind == 2 || kind == 3 || kind == 8) {
        stopped = true;
    }
    PC_SI_NotifyError(this, kind);
}

bool PlatformPlayer::AttachBitBuffer(uint32_t width, uint32_t height) {
    // The upper limit also keeps the row size in range: 0x7FFF * 4 is 131068, which fits int32_t.
    if (width == 0 || height == 0 || width > 0x7FFF || height > 0x7FFF) {
        return false;
    }
    // The new buffer is built before the old one is deleted, so bitBuffer_ does not point at a
    // deleted buffer during construction. A width of 240 gives rows of 960 bytes.
    PlatformBitBuffer* buffer = swf::New<PlatformBitBuffer>(Context(), this, nullptr, 0, int32_t(width),
                                                            int32_t(height), int32_t(width * 4), 0);
    swf::Delete(bitBuffer_);
    bitBuffer_ = buffer;
    return true;
}
