// The localisation database on a test disc: the global file, a language file
// on top, lookups by key, by id and in rotation.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/files/FileSystem.h"
#include "tests/base/files/FilesTestSupport.h"
#include "tests/support/SmallDefaultHeap.h"
#include "tests/workout/data/XmlFixture.h"
#include "workout/data/LanguageInfo.h"
#include "workout/data/LocaInfo.h"
#include "workout/data/SectionInfo.h"
#include "workout/loca/LocaDB.h"

#include <rapidxml.hpp>

using CData::LocaInfo;
using CData::SectionInfo;

namespace {

const char* kGlobal =
    "<?xml version=\"1.0\"?>\n<loca>\n"
    "<languages><l name=\"English\" master=\"true\"/><l name=\"German\"/><l name=\"French\" master=\"TRUE\"/>"
    "</languages>\n"
    "<sections>\n"
    " <s name=\"menu\">\n"
    "  <line id=\"1\" name=\"start\" text=\"Start\"/>\n"
    "  <line id=\"2\" name=\"quit\" text=\"Quit\" wav=\"quit.wav\" wavLen=\"1200\" OffsetMs=\"40\" "
    "BoundToNext=\"false\" Priority=\"3\" BodypartHash=\"-5\"/>\n"
    " </s>\n"
    " <s name=\"A\"><line id=\"3\" name=\"B\" text=\"ab\"/></s>\n"
    " <s name=\"coach\"><line id=\"4\" name=\"go\" text=\"Go 1\"/><line id=\"5\" name=\"go\" text=\"Go 2\"/>"
    "<line id=\"6\" name=\"go\" text=\"Go 3\"/></s>\n"
    "</sections>\n<other><line id=\"9\" name=\"x\"/></other>\n</loca>\n";

const char* kGerman =
    "<loca><translations><t id=\"2\" text=\"Beenden\" wav=\"beenden.wav\" wavLen=\"900\" OffsetMs=\"7\" "
    "Priority=\"8\"/><t id=\"77\" text=\"nobody\"/></translations>"
    "<sections><s name=\"menu\"><line id=\"1\" name=\"start\" text=\"Los\"/></s>"
    "<s name=\"de\"><line id=\"10\" name=\"only\" text=\"Nur deutsch\"/></s></sections></loca>";

class LocaDBDiscTest : public files_test::DiscFixture {
protected:
    void SetUp() override {
        DiscFixture::SetUp();
        FileSystem::Instance()->SetShortcut("[CP]", "/common");
        FileSystem::Instance()->SetShortcut("[LOCADB]", "[CP]/Localization");
        CData::s_PseudoRnd = 0;
    }
    void TearDown() override {
        LocaDB::Instance()->Exit();
        DiscFixture::TearDown();
    }
    void Write(const std::string& name, const std::string& text) {
        WriteFile("common/Localization/" + name, files_test::Bytes(text.begin(), text.end()));
    }
    const LocaInfo& Info() { return *LocaDB::Instance()->GetLocaInfo(); }
    const char* TextOf(const char* key) {
        const String* text = Info().TryGetTranslationFromKey(String(key));
        return text != nullptr ? text->c_str() : nullptr;
    }
};

TEST_F(LocaDBDiscTest, MasterLanguageAndLowerCasedLanguageFile) {
    Write("palvo__global.xml", kGlobal);
    Write("palvo_german.xml", kGerman);
    LocaDB* db = LocaDB::Instance();
    db->Init();
    std::vector<String> languages;
    db->GetLanguages(languages);
    // "master" counts only when exactly "true".
    ASSERT_EQ(2u, languages.size());
    EXPECT_STREQ("German", languages[0].c_str());
    EXPECT_STREQ("French", languages[1].c_str());
    EXPECT_STREQ("English", db->GetUsedLanguage().c_str());
    EXPECT_STREQ("Start", TextOf("menustart"));

    db->SetLanguageToUse("English");  // master: never chosen this way
    db->SetLanguageToUse("Spanish");  // not a language of the list
    db->SetLanguageToUse("german");   // names are exact
    EXPECT_STREQ("English", db->GetUsedLanguage().c_str());
    EXPECT_STREQ("Start", TextOf("menustart"));

    db->SetLanguageToUse("German");
    EXPECT_STREQ("German", db->GetUsedLanguage().c_str());
    EXPECT_STREQ("Los", TextOf("menustart"));
    EXPECT_STREQ("Nur deutsch", TextOf("deonly"));
    // A "t" replaces text, length and offset; the voice file and the rest stay.
    const SectionInfo* quit = Info().TryGetSectionInfoById(2);
    ASSERT_NE(nullptr, quit);
    EXPECT_STREQ("Beenden", quit->text.c_str());
    EXPECT_STREQ("quit.wav", quit->wav.c_str());
    EXPECT_EQ(900, quit->wavLen);
    EXPECT_EQ(7, quit->offsetMs);
    EXPECT_EQ(3, quit->priority);
    EXPECT_EQ(-5, quit->bodypartHash);
    EXPECT_TRUE(quit->boundToNext);  // present, whatever its value
    EXPECT_EQ(nullptr, Info().TryGetSectionInfoById(77));
    EXPECT_STREQ("Los", Info().TryGetSectionInfoById(1)->text.c_str());
}

TEST_F(LocaDBDiscTest, TheLanguageInUseIsNotLoadedAgain) {
    Write("palvo__global.xml", kGlobal);
    Write("palvo_german.xml", kGerman);
    LocaDB* db = LocaDB::Instance();
    db->Init();
    db->SetLanguageToUse("German");
    Write("palvo_german.xml", "<loca><sections><s name=\"late\"><line id=\"11\" name=\"x\" text=\"t\"/></s></sections>"
                              "</loca>");
    db->SetLanguageToUse("German");
    EXPECT_EQ(nullptr, TextOf("latex"));
    // A restart reads the global file again and starts in the master language.
    db->Exit();
    db->Init();
    EXPECT_STREQ("English", db->GetUsedLanguage().c_str());
    EXPECT_STREQ("Start", TextOf("menustart"));
}

TEST_F(LocaDBDiscTest, KeysJoinSectionAndLineAndRotateFromTheSecond) {
    Write("palvo__global.xml", kGlobal);
    LocaDB::Instance()->Init();
    EXPECT_STREQ("ab", TextOf("AB"));
    EXPECT_EQ(nullptr, TextOf("A"));
    EXPECT_EQ(nullptr, TextOf("ab"));
    EXPECT_STREQ("Go 1", TextOf("coachgo"));  // the first under the key
    const char* expected[] = {"Go 2", "Go 3", "Go 1", "Go 2"};
    for (const char* text : expected) {
        const SectionInfo* line = Info().TryGetRndSectionInfo(String("coachgo"));
        ASSERT_NE(nullptr, line);
        EXPECT_STREQ(text, line->text.c_str());
    }
    EXPECT_STREQ("ab", Info().TryGetRndSectionInfo(String("AB"))->text.c_str());
    EXPECT_EQ(nullptr, Info().TryGetRndSectionInfo(String("none")));
    EXPECT_STREQ("Go 3", Info().TryGetSectionInfoById(6)->text.c_str());
    EXPECT_EQ(nullptr, Info().TryGetSectionInfoById(7));
    EXPECT_EQ(nullptr, Info().TryGetSectionInfoById(~0ul));
    EXPECT_EQ(nullptr, Info().TryGetSectionInfoById(0));  // no line has id 0
}

TEST_F(LocaDBDiscTest, MissingFilesLoadNothing) {
    LocaDB* db = LocaDB::Instance();
    db->LoadLocaFile("[LOCADB]/palvo__global.xml");  // before Init: no database
    EXPECT_EQ(nullptr, db->GetLocaInfo());
    db->Init();
    ASSERT_NE(nullptr, db->GetLocaInfo());
    std::vector<String> languages;
    db->GetLanguages(languages);
    EXPECT_TRUE(languages.empty());
    EXPECT_STREQ("", db->GetUsedLanguage().c_str());
    EXPECT_EQ(nullptr, TextOf("menustart"));
    Write("palvo__global.xml", kGlobal);
    db->Init();
    db->SetLanguageToUse("German");  // its file is missing: the language still switches
    EXPECT_STREQ("German", db->GetUsedLanguage().c_str());
    EXPECT_STREQ("Start", TextOf("menustart"));
    db->LoadLocaFile("[LOCADB]/nothing.xml");
    EXPECT_STREQ("Start", TextOf("menustart"));
}

// A language file whose tree the default heap cannot spare loads nothing
// and ends nothing: the parser's pool is refused its block (4 MB heap, 100,000
// empty elements: about 10 MB of nodes); the file before it stays loaded.
TEST_F(LocaDBDiscTest, ALanguageFileWhoseTreeTheHeapCannotSpareLoadsNothing) {
    Write("palvo__global.xml", kGlobal);
    std::string big = "<loca><sections><s name=\"de\"><line id=\"10\" name=\"only\" text=\"Nur\"/>";
    for (int i = 0; i < 100000; ++i) big += "<a/>";
    big += "</s></sections></loca>";
    // The disc's reader, the file's first open and the parser's error path
    // happen outside the small heap: a broken file first, then the big one.
    Write("palvo_big.xml", "<loca><sections>");
    LocaDB* db = LocaDB::Instance();
    db->Init();
    db->LoadLocaFile("[LOCADB]/palvo_big.xml");
    Write("palvo_big.xml", big);
    {
        SmallDefaultHeap small(4u << 20);
        if (!small.Installed()) GTEST_SKIP() << "the sanitizer builds serve requests from the C library";
        db->LoadLocaFile("[LOCADB]/palvo_big.xml");
    }
    EXPECT_EQ(nullptr, TextOf("deonly"));
    EXPECT_STREQ("Start", TextOf("menustart"));
    db->LoadLocaFile("[LOCADB]/palvo_big.xml");  // with the test program's heap it fits
    EXPECT_STREQ("Nur", TextOf("deonly"));
}

TEST_F(LocaDBDiscTest, BrokenXmlLoadsWhatCameBeforeTheError) {
    Write("palvo__global.xml", "<loca><languages><l name=\"English\"/></languages><sections><s name=\"a\">"
                               "<line id=\"1\" name=\"b\" text=\"c\"/>");
    LocaDB::Instance()->Init();
    ASSERT_NE(nullptr, LocaDB::Instance()->GetLocaInfo());
    // Whatever the parser kept, nothing crashes and the lookups answer.
    Info().TryGetTranslationFromKey(String("ab"));
    Info().TryGetSectionInfoById(1);
}

// Edge cases of the in-memory data, straight from XML texts.
TEST(LocaInfoTest, IdsOutsideTheTableAreKeptUnderTheirKeyOnly) {
    auto document = workout_test::ParseXmlInPlace(
        "<loca><sections><s name=\"s\">"
        "<line id=\"-1\" name=\"neg\" text=\"negative\"/>"
        "<line id=\"4000000000\" name=\"big\" text=\"big\"/>"
        "<line id=\"1000001\" name=\"over\" text=\"over\"/>"
        "<line id=\"3\" name=\"ok\" text=\"three\"/>"
        "</s></sections><translations><t id=\"-1\" text=\"changed\"/><t id=\"1000001\" text=\"changed\"/>"
        "</translations></loca>");
    LocaInfo info;
    info.Load(document->GetRootElement());
    EXPECT_EQ(3u, info.GetMaxLineId());
    EXPECT_EQ(4u, info.GetNumIdSlots());
    EXPECT_STREQ("negative", info.TryGetTranslationFromKey(String("sneg"))->c_str());
    EXPECT_STREQ("over", info.TryGetTranslationFromKey(String("sover"))->c_str());
    EXPECT_STREQ("big", info.TryGetTranslationFromKey(String("sbig"))->c_str());  // clamps to INT_MAX
    EXPECT_EQ(nullptr, info.TryGetSectionInfoById(0xFFFFFFFFul));
    EXPECT_EQ(nullptr, info.TryGetSectionInfoById(1000001));
    EXPECT_STREQ("three", info.TryGetSectionInfoById(3)->text.c_str());
}

TEST(LocaInfoTest, AbsentIdsReadZeroAndReplaceLineZero) {
    auto document = workout_test::ParseXmlInPlace(
        "<loca><sections><s name=\"s\"><line id=\"0\" name=\"a\" text=\"zero\"/><line id=\"2\" name=\"b\"/></s>"
        "</sections><sections><s name=\"t\"><line name=\"c\" text=\"no id\"/></s></sections></loca>");
    LocaInfo info;
    info.Load(document->GetRootElement());
    // The second line without id overwrote line 0 in place, under its old key.
    EXPECT_STREQ("no id", info.TryGetTranslationFromKey(String("sa"))->c_str());
    EXPECT_EQ(nullptr, info.TryGetTranslationFromKey(String("tc")));
    EXPECT_STREQ("c", info.TryGetSectionInfoById(0)->name.c_str());
}

TEST(LocaInfoTest, ALaterSectionGrowsTheTableAndKeepsEarlierIds) {
    auto document = workout_test::ParseXmlInPlace(
        "<loca><sections><s name=\"a\"><line id=\"2\" name=\"x\" text=\"two\"/></s></sections>"
        "<sections><s name=\"b\"><line id=\"5\" name=\"y\" text=\"five\"/><line id=\"2\" name=\"z\" text=\"new two\"/>"
        "</s></sections></loca>");
    LocaInfo info;
    info.Load(document->GetRootElement());
    EXPECT_EQ(5u, info.GetMaxLineId());
    EXPECT_STREQ("new two", info.TryGetSectionInfoById(2)->text.c_str());
    EXPECT_STREQ("five", info.TryGetSectionInfoById(5)->text.c_str());
    EXPECT_EQ(nullptr, info.TryGetSectionInfoById(4));
    LocaInfo copy(info);
    EXPECT_NE(info.TryGetSectionInfoById(5), copy.TryGetSectionInfoById(5));
    EXPECT_STREQ("five", copy.TryGetSectionInfoById(5)->text.c_str());
    EXPECT_STREQ("new two", copy.TryGetTranslationFromKey(String("ax"))->c_str());
}

// A file of 3,000 "sections" elements, each raising the highest id: the id
// table is given room once for the file, not again at every element.
TEST(LocaInfoTest, RisingIdsInManySectionsElementsSizeTheTableOnce) {
    std::string text = "<loca>";
    for (int i = 1; i <= 3000; ++i) {
        text += "<sections><s name=\"s\"><line id=\"" + std::to_string(50 * i) + "\" name=\"n" + std::to_string(i) +
                "\" text=\"t" + std::to_string(i) + "\"/></s></sections>";
    }
    text += "</loca>";
    rapidxml::xml_document<char> tree;
    tree.parse<0>(text.data());
    LocaInfo info;
    info.Load(tree.first_node());
    EXPECT_EQ(150000u, info.GetMaxLineId());
    EXPECT_EQ(150001u, info.GetNumIdSlots());
    EXPECT_EQ(1u, info.GetIdTableGrowths());
    ASSERT_NE(nullptr, info.TryGetSectionInfoById(150000));
    EXPECT_STREQ("t3000", info.TryGetSectionInfoById(150000)->text.c_str());
    EXPECT_STREQ("t1", info.TryGetSectionInfoById(50)->text.c_str());
    EXPECT_EQ(nullptr, info.TryGetSectionInfoById(75));
    EXPECT_STREQ("t2", info.TryGetTranslationFromKey(String("sn2"))->c_str());
}

// The id table stays within a multiple of the lines the files hold: an id
// gets a slot below 65,536 + 32 x the lines held, never above 1,000,000.
TEST(LocaInfoTest, IdsBeyondWhatTheLinesHoldGetNoSlot) {
    struct row {
        int lines;          // lines of the file (ids 1, 2, ...), the last one's id replaced by:
        unsigned lastId;
        size_t slots;       // the table's entries after the load
    };
    const row rows[] = {
        {1, 65535, 65536},      {1, 65567, 65568}, {1, 65568, 0}, {1, 1000000, 0},
        {62, 5958, 5959},       {100, 68735, 68736}, {100, 68736, 100},
    };
    for (const row& r : rows) {
        std::string text = "<loca><sections><s name=\"s\">";
        for (int i = 1; i <= r.lines; ++i) {
            const unsigned id = i == r.lines ? r.lastId : unsigned(i);
            text += "<line id=\"" + std::to_string(id) + "\" name=\"" + std::to_string(i) + "\"/>";
        }
        text += "</s></sections></loca>";
        rapidxml::xml_document<char> tree;
        tree.parse<0>(text.data());
        LocaInfo info;
        info.Load(tree.first_node());
        EXPECT_EQ(r.slots, info.GetNumIdSlots()) << r.lines << " " << r.lastId;
        EXPECT_EQ(r.slots > r.lastId, info.TryGetSectionInfoById(r.lastId) != nullptr) << r.lines << " " << r.lastId;
    }
    // Where 1,000,000 binds (from 29,203 lines on) the limit is asked of the
    // same function: a file that large (its tree, its lines and an 8 MB
    // table) would fill the test program's default heap.
    const std::pair<size_t, unsigned> limits[] = {
        {0, 65535}, {1, 65567}, {29202, 999999}, {29203, 1000000}, {40000, 1000000}, {size_t(1) << 40, 1000000},
    };
    for (const auto& [lines, limit] : limits) EXPECT_EQ(limit, LocaInfo::IdLimitFor(lines)) << lines;
}

// A long section name over many lines is held once, not once per line: the
// keys stay within a multiple of the file (plus one key block), and every
// line is still found under section name + line name.
TEST(LocaInfoTest, ALongSectionNameIsHeldOnceForAllItsLines) {
    const std::string name(6000, 'S');
    std::string text = "<loca><sections><s name=\"" + name + "\">";
    for (int i = 1; i <= 1500; ++i) text += "<line id=\"" + std::to_string(i) + "\" name=\"" + std::to_string(i) + "\"/>";
    text += "</s><s name=\"a\"><line id=\"2000\" name=\"b\" text=\"ab\"/></s></sections></loca>";
    const size_t fileBytes = text.size();
    rapidxml::xml_document<char> tree;
    tree.parse<0>(text.data());
    LocaInfo info;
    info.Load(tree.first_node());
    EXPECT_LE(info.GetKeyBytes(), 65536 + 2 * fileBytes) << "file " << fileBytes;
    ASSERT_EQ(1501u, info.GetSections().size());
    EXPECT_EQ(info.TryGetSectionInfoById(1), info.TryGetRndSectionInfo(String((name + "1").c_str())));
    EXPECT_EQ(info.TryGetSectionInfoById(1500), info.TryGetRndSectionInfo(String((name + "1500").c_str())));
    EXPECT_EQ(nullptr, info.TryGetRndSectionInfo(String(name.c_str())));
    EXPECT_EQ(nullptr, info.TryGetRndSectionInfo(String((name + "1501").c_str())));
    EXPECT_STREQ("ab", info.TryGetTranslationFromKey(String("ab"))->c_str());
    LocaInfo copy(info);
    EXPECT_LE(copy.GetKeyBytes(), 65536 + 2 * fileBytes) << "file " << fileBytes;
    EXPECT_EQ(copy.TryGetSectionInfoById(700), copy.TryGetRndSectionInfo(String((name + "700").c_str())));
}

// Keys read out of order and equal keys from a later block: lookups see key
// order, and equal keys keep the order their lines were read in.
TEST(LocaInfoTest, EqualKeysFromALaterBlockFollowTheEarlierOnes) {
    auto document = workout_test::ParseXmlInPlace(
        "<loca><sections><s name=\"s\"><line id=\"1\" name=\"b\" text=\"first b\"/>"
        "<line id=\"2\" name=\"a\" text=\"a\"/></s></sections>"
        "<sections><s name=\"s\"><line id=\"4\" name=\"b\" text=\"second b\"/>"
        "<line id=\"3\" name=\"\" text=\"bare\"/></s></sections></loca>");
    LocaInfo info;
    info.Load(document->GetRootElement());
    EXPECT_STREQ("first b", info.TryGetTranslationFromKey(String("sb"))->c_str());
    EXPECT_STREQ("a", info.TryGetTranslationFromKey(String("sa"))->c_str());
    EXPECT_STREQ("bare", info.TryGetTranslationFromKey(String("s"))->c_str());
    EXPECT_EQ(nullptr, info.TryGetTranslationFromKey(String("sc")));
    const LocaInfo::SectionMap& sections = info.GetSections();
    ASSERT_EQ(4u, sections.size());
    const char* order[] = {"bare", "a", "first b", "second b"};
    for (size_t i = 0; i < 4; ++i) EXPECT_STREQ(order[i], sections[i].line->text.c_str()) << i;
    const SectionInfo* one = info.TryGetRndSectionInfo(String("sb"));
    const SectionInfo* other = info.TryGetRndSectionInfo(String("sb"));
    ASSERT_NE(nullptr, one);
    ASSERT_NE(nullptr, other);
    EXPECT_NE(one, other);  // both lines of the key, in rotation
    LocaInfo copy(info);
    EXPECT_STREQ("first b", copy.TryGetTranslationFromKey(String("sb"))->c_str());
    EXPECT_STREQ("second b", copy.TryGetSectionInfoById(4)->text.c_str());
}

}  // namespace

// The database reads its files from the in-place parser's own tree; every
// other reader goes through the wrapper. Both must file the same data: each
// text is loaded both ways and every field compared.
namespace {

std::string LocaDump(const LocaInfo& info) {
    std::string out = "used=" + std::string(info.GetUsedLanguage().c_str()) + "\n";
    for (const CData::LanguageInfo* language : info.GetLanguageList()) {
        out += "lang " + std::string(language->name.c_str()) + (language->master ? " master\n" : "\n");
    }
    for (const LocaInfo::Entry& entry : info.GetSections()) {
        const SectionInfo& l = *entry.line;
        out += std::string(entry.section) + entry.name + "|" + std::to_string(l.id) + "|" + l.name.c_str() + "|" + l.text.c_str() +
               "|" + l.wav.c_str() + "|" + std::to_string(l.wavLen) + "|" + std::to_string(l.offsetMs) + "|" +
               std::to_string(l.boundToNext) + "|" + std::to_string(l.priority) + "|" +
               std::to_string(l.bodypartHash) + "\n";
    }
    out += "max=" + std::to_string(info.GetMaxLineId()) + " slots=" + std::to_string(info.GetNumIdSlots()) + "\n";
    for (size_t id = 0; id < info.GetNumIdSlots(); ++id) {
        const SectionInfo* line = info.TryGetSectionInfoById(id);
        if (line != nullptr) out += std::to_string(id) + "->" + line->text.c_str() + "\n";
    }
    return out;
}

}  // namespace

TEST(LocaInfoTest, TheInPlaceTreeFilesWhatTheWrapperFiles) {
    const char* texts[] = {
        kGlobal,
        // Repeated attributes (the first counts), prefixes of the names read,
        // an empty BoundToNext, text and comments between the elements.
        "<loca><languages>x<l name=\"A\" name=\"B\" master=\"true\" master=\"false\"/><l names=\"C\"/></languages>"
        "<sections>text<s name=\"s\" name=\"t\"><!-- c --><line id=\"1\" id=\"2\" idx=\"9\" name=\"n\" nam=\"m\" "
        "text=\"first\" text=\"second\" BoundToNext=\"\" Priority=\"4\" priority=\"5\" wavLen=\"12abc\"/>"
        "<line id=\"3\" Name=\"N\" text=\"&lt;esc&gt;\"/>more<other id=\"4\"/></s></sections>"
        "<translations><t id=\"1\" id=\"3\" text=\"T1\" wav=\"kept\" OffsetMs=\"-7\"/><x id=\"3\"/></translations></loca>",
        // Lines with no attributes at all, and a later block replacing one.
        "<loca><sections><s><line/><line id=\"2\"/></s></sections>"
        "<sections><s name=\"b\"><line id=\"2\" name=\"again\" text=\"2nd\" BodypartHash=\"77\"/></s></sections></loca>",
    };
    for (const char* text : texts) {
        auto document = workout_test::ParseXmlInPlace(text);
        LocaInfo wrapped;
        wrapped.Load(document->GetRootElement());

        std::string copy(text);
        rapidxml::xml_document<char> tree;
        tree.parse<0>(copy.data());
        LocaInfo direct;
        direct.Load(tree.first_node());
        EXPECT_EQ(LocaDump(wrapped), LocaDump(direct)) << text;
    }
    // One known answer of the second text, so that both ways cannot agree on a wrong reading.
    std::string copy(texts[1]);
    rapidxml::xml_document<char> tree;
    tree.parse<0>(copy.data());
    LocaInfo direct;
    direct.Load(tree.first_node());
    EXPECT_EQ("used=A\nlang A master\nlang \n"
              "s|3||<esc>||0|0|0|0|0\n"
              "sn|1|n|T1||0|-7|1|4|0\n"
              "max=3 slots=4\n1->T1\n3-><esc>\n",
              LocaDump(direct));
}

namespace {

// The copying lookups pick as the pointer lookups do (one rotation for both)
// and keep what they copied when a later load replaces the line.
TEST(LocaInfoTest, CopiesPickAsThePointersAndOutliveALoad) {
    auto document = workout_test::ParseXmlInPlace(
        "<loca><sections><s name=\"go\"><line id=\"1\" name=\"\" wav=\"go1\"/><line id=\"2\" name=\"\" wav=\"go2\"/>"
        "<line id=\"3\" name=\"\" wav=\"go3\"/></s></sections></loca>");
    LocaInfo info;
    info.Load(document->GetRootElement());
    const char* names[] = {"go1", "go2", "go3"};
    SectionInfo copy;
    for (int i = 0; i < 4; ++i) {
        const unsigned next = (CData::s_PseudoRnd.load() + 1) % 3;
        if (i % 2 == 0) {
            ASSERT_TRUE(info.CopyRndSectionInfo(String("go"), copy));
            EXPECT_STREQ(names[next], copy.wav.c_str()) << i;
        } else {
            EXPECT_STREQ(names[next], info.TryGetRndSectionInfo(String("go"))->wav.c_str()) << i;
        }
    }
    copy.wav = "kept";
    EXPECT_FALSE(info.CopyRndSectionInfo(String("none"), copy));
    EXPECT_FALSE(info.CopySectionInfoById(4, copy));
    EXPECT_FALSE(info.CopySectionInfoById(~0ul, copy));
    EXPECT_STREQ("kept", copy.wav.c_str());
    ASSERT_TRUE(info.CopySectionInfoById(2, copy));
    EXPECT_STREQ("go2", copy.wav.c_str());
    EXPECT_EQ(2u, copy.id);

    auto language = workout_test::ParseXmlInPlace(
        "<loca><sections><s name=\"go\"><line id=\"2\" name=\"\" wav=\"go2 in another language\"/></s></sections>"
        "</loca>");
    info.Load(language->GetRootElement());
    EXPECT_STREQ("go2", copy.wav.c_str());
    ASSERT_TRUE(info.CopySectionInfoById(2, copy));
    EXPECT_STREQ("go2 in another language", copy.wav.c_str());
}

}  // namespace
