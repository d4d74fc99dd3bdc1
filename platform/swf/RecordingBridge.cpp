/*
 * Fills a call-out table with host functions that write message, URL and native-object calls as
 * lines to the active RecordingHost and answer with values kept there. For a native call, a
 * parameter holder is created, filled, passed to the factory or a method, read for its result and
 * destroyed. The factory makes a Provider and attaches its methods by number, and the method
 * call-out turns that number back into an action. A RecordingHost must be active while these
 * functions run, since answers, records and the count of live objects come from it.
 */
#include "platform/swf/RecordingBridge.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/swf/RecordingHost.h"

namespace swf {

namespace {

// Reduces text to ASCII for the log. Each unit from 0x80 up becomes one "?", so a surrogate pair
// shows as two.
std::string Narrow(const char16_t* s, std::size_t limit = 4096) {
    std::string out;
    for (std::size_t i = 0; s != nullptr && s[i] != 0 && i < limit; ++i) {
        out += s[i] < 0x80 ? char(s[i]) : '?';
    }
    return out;
}

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

// Puts a space before each quoted text, so the result can follow a call's name directly. Get
// relies on this exact layout to find the first text.
std::string Texts(int count, const FI_Text* texts) {
    std::string out;
    for (int i = 0; i < count && texts != nullptr; ++i) {
        const FI_Text& t = texts[i];
        std::string text;
        if (t.encoding == 2) {
            const auto* w = static_cast<const char16_t*>(t.data);
            // Goes by the record's length and not by a terminator.
            for (uint32_t k = 0; k < t.length; ++k) {
                text += w[k] < 0x80 ? char(w[k]) : '?';
            }
        } else {
            text.assign(static_cast<const char*>(t.data), t.length);
        }
        out += " " + Quote(text);
    }
    return out;
}

void Log(const std::string& line) {
    RecordingHost* host = RecordingHost::Active();
    // With no active host the line is dropped and the call is not counted.
    if (host != nullptr) {
        ++host->calls;
        host->Record(line);
    }
}

int Send(PC_Object*, int count, const FI_Text* texts, const FI_PlayerEventInfo*) {
    Log("PC_SI_Send" + Texts(count, texts));
    return RecordingHost::Active()->bridgeAnswer;
}

int Set(PC_Object*, int count, const FI_Text* texts, const FI_PlayerEventInfo*) {
    Log("PC_SI_Set" + Texts(count, texts));
    return RecordingHost::Active()->bridgeAnswer;
}

// Looks up the first text among the prepared answers and passes the match to the caller's setter.
// A name without an answer gives 0.
int Get(PC_Object*, int count, const FI_Text* texts, FI_ReturnString* out) {
    RecordingHost* host = RecordingHost::Active();
    const std::string args = Texts(count, texts);
    // Skips the leading space and quote and reads up to the next quote: from ' "score" "x"' it
    // takes the five characters at position 2, score. The size test covers a call without texts.
    std::string name = args.size() > 2 ? args.substr(2, args.find('"', 2) - 2) : "";
    auto it = host->answers.find(name);
    // Logged before out is checked, so the line shows a prepared answer even if there is nowhere
    // to put it.
    Log("PC_SI_Get" + args + (it != host->answers.end() ? " -> " + Quote(it->second) : " -> 0"));
    if (it == host->answers.end() || out == nullptr) {
        return 0;
    }
    std::vector<char16_t> wide(it->second.begin(), it->second.end());
    wide.push_back(0);
    // The setter may refuse UTF-16 by answering 0, and the call then reports 0 as well.
    return out->setUTF16String != nullptr && out->setUTF16String(out, wide.data()) != 0 ? 1 : 0;
}

int GetURL(PC_Object*, const FI_URLStreamInfo* call, const FI_PlayerEventInfo*) {
    Log("PC_SI_GetURL " + Quote(call != nullptr && call->url != nullptr ? call->url : "") + " " +
        Quote(call != nullptr && call->target != nullptr ? call->target : ""));
    return 1;
}

// The parameters of one native call: copies of the core's values.
struct Parameters {
    // Owned by the holder; an entry is null until SetParameter fills it.
    std::vector<ASValuePrivate*> values;
    // Created and released together with the holder, so a method can write to it at once.
    ASValuePrivate* result;
};

// One "DataProvider": its name and its script object.
struct Provider {
    std::string name;
    // The script object handed to the factory, which valueOf gives back.
    void* object;
};

// Numbering starts at 1, so a null function pointer matches no method. The order must stay that of
// kMethods, which is indexed by these values.
enum Method : uintptr_t { Request = 1, GetLength, ValueOf, ToString };
const char* const kMethods[] = {"", "request", "getLength", "valueOf", "toString"};

// Turns a value into its log form according to its type number. Strings come out in quotes, and
// the factory depends on that when it takes the name.
std::string Describe(ASValuePrivate* v) {
    double d = 0;
    switch (FI_GetType(v)) {
        case 0: return "undefined";
        case 1: {
            FI_GetAtomDouble(v, &d);
            char buffer[32];
            // Six significant digits: 42 prints as 42, and 1234567 as 1.23457e+06.
            std::snprintf(buffer, sizeof buffer, "%.6g", d);
            return buffer;
        }
        case 2: {
            bool b = false;
            FI_GetAtomBool(v, &b);
            return b ? "true" : "false";
        }
        case 3: {
            std::string text;
            // Lambdas without captures can serve as the record's function pointers; they reach the
            // local text through user. Both setters are supplied, so either encoding is accepted.
            FI_ReturnString out{[](FI_ReturnString* self, const char* t) {
                                    *static_cast<std::string*>(self->user) = t;
                                    return 1;
                                },
                                [](FI_ReturnString* self, const char16_t* t) {
                                    *static_cast<std::string*>(self->user) = Narrow(t);
                                    return 1;
                                },
                                &text};
            FI_GetAtomString(v, &out);
            return Quote(text);
        }
        case 4: return "object";
        case 5: return "array";
        default: return "other";
    }
}

std::string Arguments(const Parameters* p) {
    std::string out;
    for (ASValuePrivate* v : p->values) {
        out += " " + Describe(v);
    }
    return out;
}

// Sizes the list up front, since SetParameter fills existing places and does not add any.
void* CreateParametersHolder(PC_Object* handle, uint16_t count) {
    auto* p = new Parameters{std::vector<ASValuePrivate*>(count, nullptr), FI_CreateASValuePrivate(handle)};
    return p;
}

void DestroyParametersHolder(void* holder) {
    auto* p = static_cast<Parameters*>(holder);
    if (p == nullptr) {
        return;
    }
    for (ASValuePrivate* v : p->values) {
        FI_ReleaseASValuePrivate(v);
    }
    FI_ReleaseASValuePrivate(p->result);
    delete p;
}

void SetParameter(void* holder, int index, ASValuePrivate* value) {
    auto* p = static_cast<Parameters*>(holder);
    if (p != nullptr && index >= 0 && std::size_t(index) < p->values.size()) {
        // Releases the earlier entry first, so setting an index twice does not leak. An index
        // outside the list is ignored.
        FI_ReleaseASValuePrivate(p->values[std::size_t(index)]);
        p->values[std::size_t(index)] = FI_CreateCopyASValuePrivate(value);
    }
}

// The holder keeps ownership of the value, which is valid until DestroyParametersHolder.
ASValuePrivate* GetReturnValue(void* holder) { return holder != nullptr ? static_cast<Parameters*>(holder)->result : nullptr; }

void RegisterNativeObjects(PC_Object* handle, void* target) {
    Log("PC_SI_RegisterNativeObjects *");
    FI_RegisterNativeObject(handle, "DataProvider", 0, target);
}

// Logs the attempt even when it is refused. Only index 0 with exactly one string argument creates
// an object; anything else answers null.
void* CallNativeObjFactory(PC_Object* handle, void* object, int index, void* holder) {
    auto* p = static_cast<Parameters*>(holder);
    Log("native new DataProvider" + Arguments(p));
    if (index != 0 || p->values.size() != 1 || FI_GetType(p->values[0]) != 3) {
        return nullptr;
    }
    const std::string name = Describe(p->values[0]);
    // Describe returned the name in quotes, so the first and last characters are cut: "news" with
    // its quotes has 6 characters, of which the middle 4 remain.
    auto* provider = new Provider{name.substr(1, name.size() - 2), object};
    // Matched by the decrement in CallNativeObjDestructor, so the count shows the providers still
    // alive.
    ++RecordingHost::Active()->liveNatives;
    for (uintptr_t m = Request; m <= ToString; ++m) {
        // The method's number travels in the function pointer argument. It is never called as
        // code; CallNativeObjFunction casts it back.
        FI_SetClientNativeObjFunction(handle, kMethods[m], provider, object, reinterpret_cast<void*>(m));
    }
    return provider;
}

void CallNativeObjFunction(PC_Object* handle, void* native, void* function, void* holder) {
    auto* provider = static_cast<Provider*>(native);
    auto* p = static_cast<Parameters*>(holder);
    const uintptr_t method = reinterpret_cast<uintptr_t>(function);
    // The range check must precede the log line, which uses the number as an index into kMethods.
    if (provider == nullptr || p == nullptr || method < Request || method > ToString) {
        return;
    }
    Log("native " + provider->name + "." + kMethods[method] + Arguments(p));
    const std::vector<std::string>& records = RecordingHost::Active()->providerRecords;
    switch (method) {
        case GetLength:
            FI_SetAtomDouble(p->result, double(records.size()));
            break;
        case ValueOf:
            FI_SetAtomScriptObject(p->result, provider->object);
            break;
        case ToString: {
            const std::u16string text = u"[object DataProvider]";
            std::vector<char16_t> wide(text.begin(), text.end());
            wide.push_back(0);
            FI_SetAtomString(p->result, wide.data());
            break;
        }
        default: {
            // {status: 2, data: [records from start, count of them]}.
            double start = 0, count = double(records.size());
            // Missing arguments leave the defaults, which cover the whole list.
            if (!p->values.empty()) {
                FI_GetAtomDouble(p->values[0], &start);
            }
            if (p->values.size() > 1) {
                FI_GetAtomDouble(p->values[1], &count);
            }
            void* answer = FI_CreateScriptObject(handle);
            void* data = FI_CreateArray(handle);
            // One value carries the status, each record and the data array in turn, so a single
            // release is enough at the end.
            ASValuePrivate* item = FI_CreateASValuePrivate(handle);
            FI_SetAtomDouble(item, 2);
            FI_SetVariableInObject(handle, answer, "status", item);
            // With five records, a start of 1 and a count of 2 add records 1 and 2. A range that
            // goes beyond the list ends with its last record.
            for (std::size_t i = std::size_t(start < 0 ? 0 : start);
                 i < records.size() && double(i) < start + count; ++i) {
                std::vector<char16_t> wide(records[i].begin(), records[i].end());
                wide.push_back(0);
                FI_SetAtomString(item, wide.data());
                FI_PushVariableInArray(data, item);
            }
            FI_SetAtomScriptObject(item, data);
            FI_SetVariableInObject(handle, answer, "data", item);
            FI_SetAtomScriptObject(p->result, answer);
            // The local handles are released only after the answer has been stored in the result.
            FI_ReleaseASValuePrivate(item);
            FI_ReleaseScriptObject(data);
            FI_ReleaseScriptObject(answer);
            break;
        }
    }
}

void CallNativeObjDestructor(PC_Object*, void* native) {
    auto* provider = static_cast<Provider*>(native);
    if (provider == nullptr) {
        return;
    }
    // The name has to be logged before the provider is deleted.
    Log("native delete " + provider->name);
    --RecordingHost::Active()->liveNatives;
    delete provider;
}

}  // namespace

// Replaces just these entries and leaves the rest of the table as the caller set it.
void InstallRecordingBridge(SI_CalloutTable& table) {
    table.SI_Send = Send;
    table.SI_Set = Set;
    table.SI_Get = Get;
    table.SI_GetURL = GetURL;
    table.SI_CreateParametersHolder = CreateParametersHolder;
    table.SI_DestroyParametersHolder = DestroyParametersHolder;
    table.SI_SetParameter = SetParameter;
    table.SI_GetReturnValue = GetReturnValue;
    table.SI_RegisterNativeObjects = RegisterNativeObjects;
    table.SI_CallNativeObjFactory = CallNativeObjFactory;
    table.SI_CallNativeObjFunction = CallNativeObjFunction;
    table.SI_CallNativeObjDestructor = CallNativeObjDestructor;
}

}  // namespace swf
