// XML documents through both parsers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/files/MemoryFile.h"
#include "base/xml/XmlDocument.h"
#include "base/xml/XmlElement.h"
#include "base/xml/XmlReader.h"

namespace {

// Reads text through a memory file, fast or slow.
XmlDocument* ReadText(const std::string& text, bool fast) {
    MemoryFile file(reinterpret_cast<unsigned char*>(const_cast<char*>(text.data())), u32(text.size()), false);
    XmlReader reader;
    return reader.Read(&file, fast);
}

TEST(XmlTest, SlowModeSeesElementsOnly) {
    std::unique_ptr<XmlDocument> doc(ReadText("<a x=\"1\">hi<b/></a>", false));
    const XmlElement* a = doc->GetRootElement();
    EXPECT_STREQ("a", a->GetName());
    ASSERT_EQ(1u, a->GetNumChildren());
    EXPECT_STREQ("b", a->GetChild(0u)->GetName());
    EXPECT_STREQ("hi", a->GetValue());
    EXPECT_STREQ("1", a->GetAttributeValue("x"));
    EXPECT_STREQ("", a->GetAttributeValue("y"));
    EXPECT_TRUE(a->HasAttribute("x"));
    EXPECT_FALSE(a->HasAttribute("X"));
    EXPECT_EQ(nullptr, a->GetChild(0u)->GetValue());
}

TEST(XmlTest, FastModeSeesTextRunsAsNamelessChildren) {
    std::unique_ptr<XmlDocument> doc(ReadText("<a x=\"1\">hi<b/></a>", true));
    const XmlElement* a = doc->GetRootElement();
    EXPECT_STREQ("a", a->GetName());
    ASSERT_EQ(2u, a->GetNumChildren());
    EXPECT_STREQ("", a->GetChild(0u)->GetName());
    EXPECT_STREQ("hi", a->GetChild(0u)->GetValue());
    EXPECT_STREQ("b", a->GetChild(1u)->GetName());
    EXPECT_STREQ("hi", a->GetValue());
    EXPECT_STREQ("1", a->GetAttributeValue("x"));
    EXPECT_STREQ("", a->GetAttributeValue("y"));
    EXPECT_EQ(0, a->GetRow());
    EXPECT_EQ(0, a->GetColumn());
}

TEST(XmlTest, ChildrenByNameAndAttributesByIndex) {
    for (bool fast : {false, true}) {
        std::unique_ptr<XmlDocument> doc(ReadText("<r p=\"1\" q=\"2\"><b i=\"0\"/><c/><b i=\"1\"/></r>", fast));
        const XmlElement* r = doc->GetRootElement();
        ASSERT_NE(nullptr, r->GetChild("b", 1));
        EXPECT_STREQ("1", r->GetChild("b", 1)->GetAttributeValue("i"));
        EXPECT_EQ(nullptr, r->GetChild("b", 2));
        EXPECT_EQ(nullptr, r->GetChild("B", 0));
        EXPECT_EQ(nullptr, r->GetChild(3u));
        EXPECT_EQ(2u, r->GetNumAttributes());
        EXPECT_STREQ("q", r->GetAttributeName(1).c_str());
        EXPECT_STREQ("", r->GetAttributeName(5).c_str());
    }
}

TEST(XmlTest, SlowModeCountsRowsAndColumnsFromOneWithTabsOfTwo) {
    std::unique_ptr<XmlDocument> doc(ReadText("<root>\n\t<child/>\n</root>", false));
    const XmlElement* root = doc->GetRootElement();
    EXPECT_EQ(1, root->GetRow());
    EXPECT_EQ(1, root->GetColumn());
    EXPECT_EQ(2, root->GetChild(0u)->GetRow());
    EXPECT_EQ(3, root->GetChild(0u)->GetColumn());
}

TEST(XmlTest, EntitiesAreReplacedInBothModes) {
    for (bool fast : {false, true}) {
        std::unique_ptr<XmlDocument> doc(ReadText("<t v=\"a&amp;b\">&lt;x&gt;</t>", fast));
        EXPECT_STREQ("a&b", doc->GetRootElement()->GetAttributeValue("v"));
        EXPECT_STREQ("<x>", doc->GetRootElement()->GetValue());
    }
}

TEST(XmlTest, MalformedTextGivesARootAndNeverReadsPastTheText) {
    const char* cases[] = {"", "no markup", "<a><b></a>", "<a x=\"1></a>", "<a", "<<<<", "<a><!-- open",
                           "<?xml version=\"1.0\"?>", "<a>&#xFFFFFFFF;</a>", "\xEF\xBB\xBF<a/>"};
    for (const char* text : cases) {
        for (bool fast : {false, true}) {
            std::unique_ptr<XmlDocument> doc(ReadText(text, fast));
            ASSERT_NE(nullptr, doc->GetRootElement()) << text;
            doc->GetRootElement()->GetName();
            doc->GetRootElement()->GetNumChildren();
        }
    }
    std::unique_ptr<XmlDocument> broken(ReadText("<a><b></a>", true));
    EXPECT_TRUE(broken->HasParseError());
    EXPECT_EQ(0u, broken->GetRootElement()->GetNumChildren());
}

TEST(XmlTest, WholeFileIsReadAndTerminated) {
    // 64 bytes exactly: the text ends at the file's last byte.
    std::string text = "<d v=\"";
    text += std::string(64 - text.size() - 4, 'x');
    text += "\"/>";
    text += " ";
    ASSERT_EQ(64u, text.size());
    for (bool fast : {false, true}) {
        std::unique_ptr<XmlDocument> doc(ReadText(text, fast));
        EXPECT_EQ(std::string(54, 'x'), doc->GetRootElement()->GetAttributeValue("v"));
    }
}

TEST(XmlTest, DocumentsFromTextAreSlowParsed) {
    XmlReader reader;
    std::unique_ptr<XmlDocument> doc(reader.Read("<x><y/></x>"));
    EXPECT_STREQ("x", doc->GetRootElement()->GetName());
    EXPECT_EQ(1, doc->GetRootElement()->GetRow());
    std::unique_ptr<XmlDocument> none(reader.Read("just text"));
    EXPECT_STREQ("", none->GetRootElement()->GetName());
    EXPECT_EQ(0u, none->GetRootElement()->GetNumChildren());
}

}  // namespace
