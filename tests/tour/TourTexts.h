#pragma once
// The disc's texts as the tour compares the screens with them, read from the
// demo disc's files on their own (not through the game): a line's key is its
// section's name and its own ("MainMenu" "_title": "MainMenu_title"); the
// global file holds every line in the master language, English; a console
// language's file (German 2, French 3, Spanish 4, Italian 5) replaces a line
// by its id, as a line or as a replacement ("t"). An id given twice in a file
// is a fault of the disc: the game keeps one line of the two, so the check
// that asks fails, naming the id.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>

#include "tests/tools/ToolTestSupport.h"
#include "tests/tour/TourRun.h"

namespace tour {

inline const char* LanguageFile(int language) {
    switch (language) {
        case 2: return "palvo_german.xml";
        case 3: return "palvo_french.xml";
        case 4: return "palvo_spanish.xml";
        case 5: return "palvo_italian.xml";
        default: return nullptr;
    }
}

struct DiscTexts {
    std::map<std::string, std::string> byKey;  // UTF-8, entities decoded
    std::string fault;                         // empty when every id is given once
};

inline std::string DecodeEntities(std::string text) {
    for (const auto& [entity, c] : std::vector<std::pair<std::string, std::string>>{
             {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}}) {
        for (size_t at; (at = text.find(entity)) != std::string::npos;) text.replace(at, entity.size(), c);
    }
    return text;
}

inline DiscTexts ReadDiscTexts(const std::filesystem::path& folder, int language) {
    DiscTexts texts;
    const std::regex item(
        "<s name=\"([^\"]*)\">|<line id=\"([0-9]+)\" name=\"([^\"]*)\" text=\"([^\"]*)\"|<t id=\"([0-9]+)\" "
        "text=\"([^\"]*)\"");
    // Each file's texts by id; a repeated id is named.
    auto read = [&](const char* name, std::map<std::string, std::string>* keyOfId) {
        std::map<std::string, std::string> textOfId;
        const std::string xml = tooltest::Slurp(folder / name);
        std::string section;
        for (auto it = std::sregex_iterator(xml.begin(), xml.end(), item); it != std::sregex_iterator(); ++it) {
            const std::smatch& m = *it;
            if (m[1].matched) {
                section = m[1];
                continue;
            }
            const std::string id = m[2].matched ? m[2].str() : m[5].str();
            if (textOfId.count(id) != 0) texts.fault += std::string(name) + " gives id " + id + " twice; ";
            textOfId[id] = DecodeEntities(m[2].matched ? m[4].str() : m[6].str());
            if (keyOfId != nullptr && m[2].matched) (*keyOfId)[id] = section + m[3].str();
        }
        return textOfId;
    };
    std::map<std::string, std::string> keyOfId;
    std::map<std::string, std::string> text = read("palvo__global.xml", &keyOfId);
    if (const char* file = LanguageFile(language)) {
        // The five European languages are the disc's: a console set to one
        // reads its own texts.
        if (!std::filesystem::exists(folder / file)) texts.fault += std::string("the disc holds no ") + file + "; ";
        for (const auto& [id, own] : read(file, nullptr)) text[id] = own;
    }
    for (const auto& [id, key] : keyOfId) {
        if (texts.byKey.count(key) == 0) texts.byKey[key] = text[id];  // the first line under a key
    }
    return texts;
}

// A text of the disc's texts by key in the console language (a console
// message's key also as the game builds it: "nand_07" is "Lot_noe_nand_07");
// empty when the texts lack it. The disc's texts of a language are read once.
inline std::string DiscText(const std::string& key, int language) {
    static std::map<int, DiscTexts> cache;
    if (cache.count(language) == 0) cache[language] = ReadDiscTexts(DemoDisc() / "common/Localization", language);
    const DiscTexts& texts = cache[language];
    EXPECT_EQ("", texts.fault) << "the disc's texts in language " << language;
    for (const std::string& k : {key, "Lot_noe_" + key}) {
        const auto found = texts.byKey.find(k);
        if (found != texts.byKey.end()) return found->second;
    }
    return "";
}

}  // namespace tour
