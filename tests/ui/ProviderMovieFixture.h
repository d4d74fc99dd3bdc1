#pragma once
// A started middleware with one loaded, empty movie: providers are bound to
// it the way a movie's "DataProvider" object binds them, so their answers are
// real objects of that movie. Dump writes an answer as text, members in the
// order they were set, each with its type, for comparison with a literal.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/swf/RecordingHost.h"
#include "platform/swf/SwfTestHooks.h"
#include "tests/platform/swf/TestMovie.h"
#include "tests/ui_middleware/ResourceDoubles.h"
#include "ui/WString.h"
#include "ui_middleware/ASArray.h"
#include "ui_middleware/DataProviderPrivate.h"
#include "ui_middleware/Engine.h"
#include "ui_middleware/EngineConfig.h"
#include "ui_middleware/NativeObject.h"
#include "ui_middleware/Player.h"
#include "ui_middleware/PlayerPrivate.h"

namespace provider_test {

// Engine pages of 32768 bytes, aligned to their size.
class MoviePages {
public:
    MoviePages() { vesk::Engine::SetPageAllocHook(32768, &Alloc, &Free); }
    ~MoviePages() {
        vesk::EngineConfig::ms_pageSize = 0;
        vesk::EngineConfig::ms_pageAllocFunction = nullptr;
        vesk::EngineConfig::ms_pageFreeFunction = nullptr;
    }
    static void* Alloc(vesk::Player*) { return std::aligned_alloc(32768, 32768); }
    static void Free(void* page, vesk::Player*) { std::free(page); }
};

inline std::string DumpText(const char16_t* text) {
    std::string out;
    for (const char16_t* p = text; p != nullptr && *p != 0; ++p) {
        if (*p == u'"' || *p == u'\\') {
            out += '\\';
            out += char(*p);
        } else if (*p >= 0x20 && *p < 0x7F) {
            out += char(*p);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(*p));
            out += escape;
        }
    }
    return out;
}

void DumpValue(const vesk::ASValue& value, const std::string& label, int depth, std::string& out);

inline void DumpObjectMembers(const vesk::ASObject& object, int depth, std::string& out) {
    for (const std::string& name : SwfTest_ListMembers(object.GetObject())) {
        vesk::ASValue member(object.GetPlayer());
        object.GetVariable(name.c_str(), member);
        DumpValue(member, name, depth, out);
    }
}

inline void DumpArrayElements(const vesk::ASArray& array, int depth, std::string& out) {
    unsigned long length = 0;
    array.GetLength(length);
    for (unsigned long i = 0; i < length; ++i) {
        vesk::ASValue element(array.GetPlayer());
        array.Get(i, element);
        DumpValue(element, "[" + std::to_string(i) + "]", depth, out);
    }
}

// One line per value, two spaces per level: `NAME: number 5`, `NAME: bool
// true`, `NAME: string "text"`, `NAME {` ... `}`, `NAME [` ... `]`.
inline void DumpValue(const vesk::ASValue& value, const std::string& label, int depth, std::string& out) {
    const std::string indent(std::size_t(depth) * 2, ' ');
    vesk::ASValue::ValueType type = vesk::ASValue::kOther;
    value.GetType(type);
    switch (type) {
        case vesk::ASValue::kNumber: {
            double number = 0;
            value.Get(number);
            char text[64];
            std::snprintf(text, sizeof text, "%.9g", number);
            out += indent + label + ": number " + text + "\n";
            break;
        }
        case vesk::ASValue::kBoolean: {
            bool flag = false;
            value.Get(flag);
            out += indent + label + ": bool " + (flag ? "true" : "false") + "\n";
            break;
        }
        case vesk::ASValue::kString: {
            CVesk::WString text;
            value.Get(text);
            out += indent + label + ": string \"" + DumpText(text.CStr()) + "\"\n";
            break;
        }
        case vesk::ASValue::kObject: {
            vesk::ASObject object(value.GetPlayer());
            value.Get(object);
            out += indent + label + " {\n";
            DumpObjectMembers(object, depth + 1, out);
            out += indent + "}\n";
            break;
        }
        case vesk::ASValue::kArray: {
            vesk::ASArray array(value.GetPlayer());
            value.Get(array);
            out += indent + label + " [\n";
            DumpArrayElements(array, depth + 1, out);
            out += indent + "]\n";
            break;
        }
        default: out += indent + label + ": other\n"; break;
    }
}

// The answer: "status N" and then its data's elements.
inline std::string Dump(const vesk::DataProvider::DataResult& result) {
    std::string out = "status " + std::to_string(int(result.status)) + "\n";
    DumpArrayElements(result.data, 0, out);
    return out;
}

inline std::string DumpObject(const vesk::ASObject& object) {
    std::string out;
    DumpObjectMembers(object, 0, out);
    return out;
}

template <typename Base = ::testing::Test>
class ProviderMovieTestOn : public Base {
protected:
    vesk::Player* player = nullptr;  // the movie's player

    ProviderMovieTestOn() {
        vesk::Engine::SetFactory(&factory);
        EXPECT_EQ(vesk::Engine::Start(), 0);
        playerObject = std::make_unique<vesk::Player>();
        player = playerObject.get();
        movie = swftest::TestMovie(100, 100).ShowFrame().Finish();
        EXPECT_EQ(player->GetPrivate()->LoadMovie(movie.data(), movie.size(), false), 0);
    }
    ~ProviderMovieTestOn() override {
        for (vesk::NativeObject* binding : bindings) vesk::NativeObject::Factory::Destroy(binding);
        bindings.clear();
        objects.clear();
        player->UnloadMovie();
        playerObject.reset();
        vesk::Engine::Shutdown();
        vesk::Engine::SetFactory(nullptr);
    }

    // made, bound to a new object of the movie as the movie's own
    // "DataProvider" objects are; the fixture hands it back at the end.
    template <typename Provider>
    Provider* Bind(Provider* made) {
        factory.makeProvider = [made](vesk::Player*, const char16_t*) -> vesk::DataProvider* { return made; };
        objects.push_back(std::make_unique<vesk::ASObject>(player));
        vesk::ASValue name(player);
        name.Set(u"provider");
        vesk::NativeObject* binding = vesk::DataProviderPrivate::Create(player, *objects.back(), 1, &name);
        factory.makeProvider = nullptr;
        EXPECT_NE(binding, nullptr);
        if (binding != nullptr) bindings.push_back(binding);
        return made;
    }

    // A parameter array of the movie from numbers, texts and flags.
    struct Param {
        enum Kind { kNumber, kText, kFlag } kind;
        double number = 0;
        std::u16string text;
        bool flag = false;
        Param(double n) : kind(kNumber), number(n) {}  // NOLINT: a table of parameters reads best bare
        Param(int n) : kind(kNumber), number(n) {}     // NOLINT
        Param(const char16_t* t) : kind(kText), text(t) {}  // NOLINT
        Param(bool f) : kind(kFlag), flag(f) {}        // NOLINT
    };
    vesk::ASArray Params(const std::vector<Param>& params) {
        vesk::ASArray array(player);
        for (const Param& p : params) {
            vesk::ASValue value(player);
            if (p.kind == Param::kNumber) value.Set(p.number);
            if (p.kind == Param::kText) value.Set(p.text.c_str());
            if (p.kind == Param::kFlag) value.Set(p.flag);
            array.Push(value);
        }
        return array;
    }

    vesk_test::CountingHooks heap;
    MoviePages pages;
    vesk_test::CountingFactory factory;
    swf::RecordingHost host;
    std::unique_ptr<vesk::Player> playerObject;
    swftest::Bytes movie;
    std::vector<vesk::NativeObject*> bindings;
    std::vector<std::unique_ptr<vesk::ASObject>> objects;  // the bound objects
};

using ProviderMovieTest = ProviderMovieTestOn<>;

}  // namespace provider_test
