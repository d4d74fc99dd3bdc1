// The demo disc's texts: the global file with every line in the master
// language and the list of languages, and a file per language. The game
// replaces a line by its id, so a language file that lacks a line, files it
// under another key, or a file that gives one id to two lines, leaves a player
// reading English (or the wrong line) on that language's console. Checked on
// the files the build writes, read by the game's XML reader, and on what the
// game's localisation database answers for every key in every language.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/files/FileSystem.h"
#include "base/xml/XmlDocument.h"
#include "platform/dvd/DVD.h"
#include "workout/data/LocaInfo.h"
#include "workout/data/SectionInfo.h"
#include "workout/loca/LocaDB.h"

namespace {

// One line or replacement of a text file: its key (section name and line
// name; empty for a replacement) and text.
struct TextLine {
    unsigned id = 0;
    std::string key;
    std::string text;
};

struct TextFile {
    bool parsed = false;
    std::vector<std::pair<std::string, bool>> languages;  // name, master
    std::vector<TextLine> lines;                          // "sections", in file order
    std::vector<TextLine> replacements;                   // "translations"
};

TextFile ReadTextFile(const std::string& xml) {
    TextFile file;
    char* text = new char[xml.size() + 1];
    std::memcpy(text, xml.c_str(), xml.size() + 1);
    XmlDocument document(text);
    if (document.HasParseError()) return file;
    file.parsed = true;
    const XmlElement* root = document.GetRootElement();
    for (u32 i = 0; i < root->GetNumChildren(); ++i) {
        const XmlElement* part = root->GetChild(i);
        for (u32 j = 0; j < part->GetNumChildren(); ++j) {
            const XmlElement* e = part->GetChild(j);
            if (std::strcmp(part->GetName(), "languages") == 0 && std::strcmp(e->GetName(), "l") == 0) {
                file.languages.push_back({e->GetAttributeValue("name"),
                                          std::strcmp(e->GetAttributeValue("master"), "true") == 0});
            } else if (std::strcmp(part->GetName(), "sections") == 0 && std::strcmp(e->GetName(), "s") == 0) {
                for (u32 k = 0; k < e->GetNumChildren(); ++k) {
                    const XmlElement* line = e->GetChild(k);
                    if (std::strcmp(line->GetName(), "line") != 0) continue;
                    file.lines.push_back({unsigned(std::atoi(line->GetAttributeValue("id"))),
                                          std::string(e->GetAttributeValue("name")) + line->GetAttributeValue("name"),
                                          line->GetAttributeValue("text")});
                }
            } else if (std::strcmp(part->GetName(), "translations") == 0 && std::strcmp(e->GetName(), "t") == 0) {
                file.replacements.push_back(
                    {unsigned(std::atoi(e->GetAttributeValue("id"))), "", e->GetAttributeValue("text")});
            }
        }
    }
    return file;
}

std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower((unsigned char)c));
    return s;
}

// The problems of a set of text files: the global file's text and, per
// language file name ("palvo_german.xml"), its text or nothing where the
// disc lacks it. Empty when every id is given once in every file and every
// language gives every line of the global file under its key.
std::vector<std::string> TextsProblems(const std::string& global,
                                       const std::map<std::string, std::optional<std::string>>& languageFiles) {
    std::vector<std::string> problems;
    const TextFile master = ReadTextFile(global);
    if (!master.parsed) return {"palvo__global.xml does not parse"};
    // Every id once in a file, lines and replacements together.
    auto repeats = [&](const std::string& name, const TextFile& file) {
        std::map<unsigned, std::vector<std::string>> byId;
        for (const TextLine& l : file.lines) byId[l.id].push_back(l.key);
        for (const TextLine& t : file.replacements) byId[t.id].push_back("a replacement");
        for (const auto& [id, keys] : byId) {
            if (keys.size() < 2) continue;
            std::string all;
            for (const std::string& k : keys) all += (all.empty() ? "" : ", ") + k;
            problems.push_back(name + ": id " + std::to_string(id) + " is given to " + all);
        }
    };
    repeats("palvo__global.xml", master);
    for (const auto& [language, isMaster] : master.languages) {
        if (isMaster) continue;
        const std::string name = "palvo_" + Lower(language) + ".xml";
        const auto found = languageFiles.find(name);
        if (found == languageFiles.end() || !found->second) {
            problems.push_back(language + " is listed, but the disc holds no " + name);
            continue;
        }
        const TextFile file = ReadTextFile(*found->second);
        if (!file.parsed) {
            problems.push_back(name + " does not parse");
            continue;
        }
        repeats(name, file);
        std::map<unsigned, const TextLine*> own;
        for (const TextLine& l : file.lines) own[l.id] = &l;
        std::set<unsigned> replaced;
        for (const TextLine& t : file.replacements) replaced.insert(t.id);
        std::set<unsigned> known;
        for (const TextLine& l : master.lines) {
            known.insert(l.id);
            const auto line = own.find(l.id);
            if (line != own.end() && line->second->key != l.key) {
                problems.push_back(name + " files line " + std::to_string(l.id) + " under " + line->second->key +
                                   ", the global file under " + l.key);
            } else if (line == own.end() && replaced.count(l.id) == 0) {
                problems.push_back(language + " lacks line " + std::to_string(l.id) + " (" + l.key + ")");
            }
        }
        for (unsigned id : replaced) {
            if (known.count(id) == 0) problems.push_back(name + " replaces line " + std::to_string(id) + ", which no line has");
        }
    }
    return problems;
}

std::string Join(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    return all;
}

// Small sets of files, each showing one fault the check must name.
TEST(TextsCheckTest, NamesEachFault) {
    const std::string head = R"(<loca><languages><l name="English" master="true"/><l name="French"/></languages>)";
    const std::string global = head + R"(<sections><s name="A"><line id="1" name="_x" text="One"/>
        <line id="2" name="_y" text="Two"/></s></sections></loca>)";
    const std::string french = R"(<loca><sections><s name="A"><line id="1" name="_x" text="Un"/></s></sections>
        <translations><t id="2" text="Deux"/></translations></loca>)";
    struct Case {
        const char* what;
        std::string global;
        std::optional<std::string> french;
        std::vector<std::string> named;  // the problems, in order
    };
    const std::vector<Case> cases = {
        {"every line in every language", global, french, {}},
        {"two lines of the global file share an id (French gives both)",
         head + R"(<sections><s name="A"><line id="1" name="_x" text="One"/></s>
             <s name="B"><line id="1" name="_z" text="Zed"/></s></sections></loca>)",
         R"(<loca><sections><s name="A"><line id="1" name="_x" text="Un"/></s>
             <s name="B"><line id="1" name="_z" text="Zède"/></s></sections></loca>)",
         {"palvo__global.xml: id 1 is given to A_x, B_z", "palvo_french.xml: id 1 is given to A_x, B_z",
          "palvo_french.xml files line 1 under B_z, the global file under A_x"}},
        {"a language file gives one id twice", global,
         R"(<loca><sections><s name="A"><line id="1" name="_x" text="Un"/></s></sections>
             <translations><t id="2" text="Deux"/><t id="2" text="Deux encore"/></translations></loca>)",
         {"palvo_french.xml: id 2 is given to a replacement, a replacement"}},
        {"a line missing in a language", global,
         R"(<loca><sections><s name="A"><line id="1" name="_x" text="Un"/></s></sections></loca>)",
         {"French lacks line 2 (A_y)"}},
        {"a language files a line under another key", global,
         R"(<loca><sections><s name="A"><line id="1" name="_x" text="Un"/><line id="2" name="_z" text="Deux"/></s>
             </sections></loca>)",
         {"palvo_french.xml files line 2 under A_z, the global file under A_y"}},
        {"a listed language without its file", global, std::nullopt,
         {"French is listed, but the disc holds no palvo_french.xml"}},
        {"a replacement of no line", global,
         R"(<loca><sections><s name="A"><line id="1" name="_x" text="Un"/></s></sections>
             <translations><t id="2" text="Deux"/><t id="9" text="Neuf"/></translations></loca>)",
         {"palvo_french.xml replaces line 9, which no line has"}},
        {"a language file that does not parse", global, "<loca><sections>", {"palvo_french.xml does not parse"}},
    };
    for (const Case& c : cases) {
        std::map<std::string, std::optional<std::string>> files;
        if (c.french) files["palvo_french.xml"] = c.french;
        const std::vector<std::string> problems = TextsProblems(c.global, files);
        EXPECT_EQ(c.named, problems) << c.what;
    }
}

class DemoDiscTextsTest : public testing::Test {
protected:
    static std::filesystem::path Folder() { return std::filesystem::path(HALC_BINARY_DIR) / "disc/common/Localization"; }
    static std::optional<std::string> Slurp(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        if (!in) return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void SetUp() override {
        DVDSetRoot((std::string(HALC_BINARY_DIR) + "/disc").c_str());
        FileSystem* files = FileSystem::Instance();
        files->SetShortcut("[PP]", "/");
        files->SetShortcut("[CP]", "/common");
        files->SetShortcut("[LOCADB]", "[CP]/Localization");
    }
    void TearDown() override { LocaDB::Instance()->Exit(); }
};

// The five European languages, each file whole and every id once.
TEST_F(DemoDiscTextsTest, EveryLanguageGivesEveryLineOnce) {
    const std::optional<std::string> global = Slurp(Folder() / "palvo__global.xml");
    ASSERT_TRUE(global.has_value());
    std::map<std::string, std::optional<std::string>> files;
    for (const auto& e : std::filesystem::directory_iterator(Folder())) {
        const std::string name = e.path().filename().string();
        if (name != "palvo__global.xml") files[name] = Slurp(e.path());
    }
    EXPECT_EQ("", Join(TextsProblems(*global, files)));
    const TextFile master = ReadTextFile(*global);
    std::vector<std::string> names;
    for (const auto& [name, isMaster] : master.languages) names.push_back(name + (isMaster ? " (master)" : ""));
    EXPECT_EQ((std::vector<std::string>{"English (master)", "German", "French", "Spanish", "Italian"}), names);
    // Every file on the disc is a language the global file lists.
    for (const auto& [name, text] : files) {
        bool listed = false;
        for (const auto& [language, isMaster] : master.languages) listed = listed || name == "palvo_" + Lower(language) + ".xml";
        EXPECT_TRUE(listed) << name << " is no listed language's file";
    }
}

// As the game reads them: in each language every key of the global file
// answers that language's text for its id, and the line found by the id is
// the same line.
TEST_F(DemoDiscTextsTest, EachLanguageAnswersItsOwnTextForEveryKey) {
    const TextFile master = ReadTextFile(*Slurp(Folder() / "palvo__global.xml"));
    std::map<std::string, unsigned> linesUnderKey;
    for (const TextLine& l : master.lines) ++linesUnderKey[l.key];
    for (const auto& [language, isMaster] : master.languages) {
        SCOPED_TRACE(language);
        const std::optional<std::string> xml = Slurp(Folder() / ("palvo_" + Lower(language) + ".xml"));
        ASSERT_TRUE(isMaster || xml.has_value());
        std::map<unsigned, std::string> own;  // the language's text of each id
        for (const TextLine& l : master.lines) own[l.id] = l.text;
        if (!isMaster) {
            const TextFile file = ReadTextFile(*xml);
            for (const TextLine& l : file.lines) own[l.id] = l.text;
            for (const TextLine& t : file.replacements) own[t.id] = t.text;
        }
        LocaDB* db = LocaDB::Instance();
        db->Exit();
        db->Init();
        db->SetLanguageToUse(String(language.c_str()));
        EXPECT_STREQ(isMaster ? "English" : language.c_str(), db->GetUsedLanguage().c_str());
        const CData::LocaInfo* info = db->GetLocaInfo();
        ASSERT_NE(nullptr, info);
        for (const TextLine& l : master.lines) {
            const CData::SectionInfo* byId = info->TryGetSectionInfoById(l.id);
            ASSERT_NE(nullptr, byId) << l.key;
            EXPECT_EQ(own[l.id], byId->text.c_str()) << "line " << l.id << " (" << l.key << ")";
            if (linesUnderKey[l.key] > 1) continue;  // alternatives: one key, several lines
            const String* byKey = info->TryGetTranslationFromKey(String(l.key.c_str()));
            ASSERT_NE(nullptr, byKey) << l.key;
            EXPECT_EQ(own[l.id], byKey->c_str()) << l.key;
        }
    }
}

}  // namespace
