#pragma once
// A started engine with one player that holds an empty movie, so tests can
// make ActionScript objects, and a text dump of what was built: one line per
// member in the order the members were set, two spaces per level:
//   NAME: number %.9g | NAME: bool true | NAME: string "..." | NAME {  } | [i] {  }
// Texts escape '"' and '\\', and show anything outside printable ASCII as \\uXXXX.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/swf/SwfTestHooks.h"
#include "tests/ui_middleware/PlayerFixture.h"
#include "ui_middleware/ASArray.h"
#include "ui_middleware/DefaultBasicString.h"

namespace vesk_test {

inline std::string DumpNarrow(const char16_t* text) {
    std::string out;
    for (const char16_t* p = text; p != nullptr && *p != 0; ++p) {
        if (*p == u'"' || *p == u'\\') {
            out += '\\';
            out += char(*p);
        } else if (*p >= 0x20 && *p < 0x7F) {
            out += char(*p);
        } else {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", unsigned(*p));
            out += buffer;
        }
    }
    return out;
}

void DumpValue(const std::string& label, const vesk::ASValue& value, int depth, std::vector<std::string>& lines);

inline void DumpMembers(const vesk::ASObject& object, int depth, std::vector<std::string>& lines) {
    for (const std::string& name : SwfTest_ListMembers(object.GetObject())) {
        vesk::ASValue member(object.GetPlayer());
        object.GetVariable(name.c_str(), member);
        DumpValue(name, member, depth, lines);
    }
}

inline void DumpElements(const vesk::ASArray& array, int depth, std::vector<std::string>& lines) {
    unsigned long length = 0;
    array.GetLength(length);
    for (unsigned long i = 0; i < length; ++i) {
        vesk::ASValue element(array.GetPlayer());
        array.Get(i, element);
        DumpValue("[" + std::to_string(i) + "]", element, depth, lines);
    }
}

inline void DumpValue(const std::string& label, const vesk::ASValue& value, int depth,
                      std::vector<std::string>& lines) {
    const std::string indent(std::size_t(depth) * 2, ' ');
    vesk::ASValue::ValueType type = vesk::ASValue::kOther;
    value.GetType(type);
    switch (type) {
        case vesk::ASValue::kNumber: {
            double number = 0;
            value.Get(number);
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%.9g", number);
            lines.push_back(indent + label + ": number " + buffer);
            break;
        }
        case vesk::ASValue::kBoolean: {
            bool flag = false;
            value.Get(flag);
            lines.push_back(indent + label + ": bool " + (flag ? "true" : "false"));
            break;
        }
        case vesk::ASValue::kString: {
            vesk::DefaultBasicString<char16_t> text{vesk::DefaultContainerInterface(value.GetPlayer())};
            value.Get(text);
            lines.push_back(indent + label + ": string \"" + DumpNarrow(text.CStr()) + "\"");
            break;
        }
        case vesk::ASValue::kObject: {
            vesk::ASObject object(value.GetPlayer());
            value.Get(object);
            lines.push_back(indent + label + " {");
            DumpMembers(object, depth + 1, lines);
            lines.push_back(indent + "}");
            break;
        }
        case vesk::ASValue::kArray: {
            vesk::ASArray array(value.GetPlayer());
            value.Get(array);
            lines.push_back(indent + label + " [");
            DumpElements(array, depth + 1, lines);
            lines.push_back(indent + "]");
            break;
        }
        default: lines.push_back(indent + label + ": other"); break;
    }
}

inline std::vector<std::string> Dump(const vesk::ASObject& object) {
    std::vector<std::string> lines;
    DumpMembers(object, 0, lines);
    return lines;
}

inline std::vector<std::string> Dump(const vesk::ASArray& array) {
    std::vector<std::string> lines;
    DumpElements(array, 0, lines);
    return lines;
}

// A started engine (counting heap and pages, the recording host) with one
// player holding an empty movie, for tests whose fixture has another base.
class MovieHost {
public:
    MovieHost() {
        vesk::Engine::SetFactory(&factory);
        EXPECT_EQ(vesk::Engine::Start(), 0);
        player.emplace();
        EXPECT_EQ(player->GetPrivate()->LoadMovie(movie.data(), movie.size(), false), 0);
    }
    ~MovieHost() {
        player.reset();  // unloads its movie
        vesk::Engine::Shutdown();
        vesk::Engine::SetFactory(nullptr);
        EXPECT_EQ(CountingHooks::Live(), 0) << "middleware blocks left";
        EXPECT_EQ(CountingPages::Live(), 0) << "engine pages left";
    }
    MovieHost(const MovieHost&) = delete;
    MovieHost& operator=(const MovieHost&) = delete;
    vesk::Player* P() { return &*player; }

    CountingHooks heap;
    CountingPages pages;
    CountingFactory factory;
    swf::RecordingHost host;
    Bytes movie = TestMovie(100, 100).ShowFrame().Finish();
    std::optional<RecordingPlayer> player;
};

// One player with an empty movie loaded for the whole test.
class MovieObjectTest : public ::testing::Test {
protected:
    vesk::Player* P() { return movie.P(); }
    MovieHost movie;
};

}  // namespace vesk_test
