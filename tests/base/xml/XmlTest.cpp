// XML documents through both parsers.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "base/files/MemoryFile.h"
#include "base/xml/XmlDocument.h"
#include "base/xml/XmlElement.h"
#include "base/xml/XmlNesting.h"
#include "base/xml/XmlReader.h"
#include "tests/support/SmallDefaultHeap.h"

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

// Both modes say when the parser stopped at an error, so a reader can refuse
// what slow mode built before it.
TEST(XmlTest, BothModesReportAParseError) {
    struct Case {
        const char* text;
        bool error;
    };
    const Case cases[] = {
        {"<a><b/></a>", false}, {"<a x=\"1\"/>", false}, {"<a><b></a>", true},
        {"<a><b/>", true},      {"<a x=\"1/>", true},
    };
    for (const Case& c : cases) {
        for (bool fast : {false, true}) {
            std::unique_ptr<XmlDocument> doc(ReadText(c.text, fast));
            EXPECT_EQ(c.error, doc->HasParseError()) << "\"" << c.text << "\" fast " << fast;
        }
    }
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

// A text is read only when its tree fits in what the default heap can spare,
// in both modes: 2,000 empty elements (a tree of about half a megabyte) are
// read in a 4 MB heap; 100,000 (10 to 25 MB) are the empty document's error,
// and the refused parse leaves nothing behind in the heap.
TEST(XmlTest, ATextWhoseTreeTheHeapCannotSpareIsRefusedAndLeavesNothing) {
    struct Row {
        unsigned elements;
        bool fast;
        bool read;
    };
    const Row rows[] = {{2000, false, true}, {100000, false, false}, {2000, false, true},
                        {2000, true, true},  {100000, true, false},  {2000, true, true}};
    for (const Row& row : rows) {
        std::string text = "<r>";
        for (unsigned i = 0; i < row.elements; ++i) text += "<a/>";
        text += "</r>";
        SmallDefaultHeap small(4u << 20);
        if (!small.Installed()) GTEST_SKIP() << "the sanitizer builds serve requests from the C library";
        XmlReader reader;
        delete reader.Read("<w/>");  // the heap lays out its block on first use, the parser its own state
        const u32 before = small.Get().GetUsedTreeBytes();
        {
            std::unique_ptr<XmlDocument> document(row.fast ? ReadText(text, true) : reader.Read(text.c_str()));
            EXPECT_EQ(!row.read, document->HasParseError()) << row.elements << (row.fast ? " fast" : " slow");
            EXPECT_EQ(row.read ? row.elements : 0u, document->GetRootElement()->GetNumChildren()) << row.elements;
            EXPECT_STREQ(row.read ? "r" : "", document->GetRootElement()->GetName());
            // Told apart from a damaged text, so that callers can say why.
            if (!row.fast) {
                EXPECT_EQ(!row.read, reader.WasRefusedForRoom()) << row.elements;
            }
        }
        EXPECT_EQ(before, small.Get().GetUsedTreeBytes()) << row.elements;
    }
}

// The slow reader's trial parse deletes its tree on the scratch arena: a
// tree that just fits the arena is read whole, one child more is the empty
// document's error, and neither asks the arena for more while tearing down
// (an element with many children below the root is the shape where a
// teardown that grows a list of the children still to delete would).
TEST(XmlTest, ANestedTreeThatJustFitsTheScratchArenaIsReadWhole) {
    SmallDefaultHeap small(1u << 20);
    if (!small.Installed()) GTEST_SKIP() << "the sanitizer builds serve requests from the C library";
    XmlReader reader;
    delete reader.Read("<w/>");  // the heap lays out its block on first use, the parser its own state
    const u32 before = small.Get().GetUsedTreeBytes();
    auto reads = [&](unsigned children) {
        std::string text = "<r><g>";
        for (unsigned i = 0; i < children; ++i) text += "<a/>";
        text += "</g></r>";
        std::unique_ptr<XmlDocument> document(reader.Read(text.c_str()));
        const XmlElement* group = document->GetRootElement()->GetChild("g", 0);
        const bool read = !document->HasParseError();
        EXPECT_EQ(read ? children : 0u, group != nullptr ? group->GetNumChildren() : 0u) << children;
        return read;
    };
    // The largest count read: every count tried up to it fits, the next does not.
    unsigned fits = 1, refused = 1u << 16;
    ASSERT_TRUE(reads(fits));
    ASSERT_FALSE(reads(refused));
    while (refused - fits > 1) {
        const unsigned middle = fits + (refused - fits) / 2;
        (reads(middle) ? fits : refused) = middle;
    }
    EXPECT_GT(fits, 1000u);
    EXPECT_TRUE(reads(fits));
    EXPECT_FALSE(reads(fits + 1));
    EXPECT_EQ(before, small.Get().GetUsedTreeBytes());
}

// depth elements <e> inside one another, with `inner` in the deepest.
std::string Nested(int depth, const std::string& inner = "") {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<e>";
    text += inner;
    for (int i = 0; i < depth; ++i) text += "</e>";
    return text;
}

int DepthOf(const XmlElement* element) {
    int depth = 0;
    for (; element != nullptr && std::strcmp(element->GetName(), "e") == 0; element = element->GetChild("e", 0)) ++depth;
    return depth;
}

TEST(XmlTest, NestingDeeperThanTheLimitIsRefusedBeforeParsing) {
    constexpr int kMax = XmlNesting::kMaxDepth;
    ASSERT_EQ(256, kMax);
    struct Case {
        std::string text;
        int depth;  // of the tree read; 0: refused
    } cases[] = {
        {Nested(kMax), kMax},
        {Nested(kMax + 1), 0},
        {Nested(kMax - 1, "<f/>"), kMax - 1},  // a closed element counts too
        {Nested(kMax, "<f/>"), 0},
        // Markup that is no element adds nothing.
        {Nested(kMax, "<!-- <e><e> --><![CDATA[<e>]]><?pi <e>?>"), kMax},
        {"<e a=\"x/>\">" + Nested(kMax - 1) + "</e>", kMax},
        // Single quotes hide a "/>" as well: the outer element opens and the rest lies one deeper.
        {"<e a='/>'>" + Nested(kMax) + "</e>", 0},
        // Deep enough to overflow the stack of a recursive parser or destructor.
        {Nested(30000), 0},
        {Nested(100000), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        EXPECT_EQ(c.depth != 0, XmlNesting::WithinDepth(c.text.c_str()));
        for (bool fast : {false, true}) {
            std::unique_ptr<XmlDocument> doc(ReadText(c.text, fast));
            EXPECT_EQ(c.depth, DepthOf(doc->GetRootElement())) << "fast " << fast;
            if (fast) {
                EXPECT_EQ(c.depth == 0, doc->HasParseError());
            }
        }
        XmlReader reader;
        std::unique_ptr<XmlDocument> doc(reader.Read(c.text.c_str()));
        EXPECT_EQ(c.depth, DepthOf(doc->GetRootElement()));
    }
}

// The parsers skip different spans of markup: what one passes over as a
// processing instruction, a DOCTYPE or an unknown tag the other may read as
// elements, opening or closing. Each reading is measured.
TEST(XmlTest, NestingIsMeasuredAsEachParserSkipsMarkup) {
    constexpr int kMax = XmlNesting::kMaxDepth;
    std::string opens;
    for (int i = 0; i < kMax; ++i) opens += "<e>";
    // Closers that only TinyXML reads: rapidxml nests on through the blocks.
    const std::string hidden = Nested(200).insert(600, "<!DOCTYPE d [ >") + "]>";
    struct Case {
        std::string text;
        bool within;
    } cases[] = {
        // TinyXML ends a processing instruction, a declaration and a DOCTYPE
        // at the first '>'.
        {"<e><?pi >" + opens + "?></e>", false},
        {"<e><?xml version=\"1.0\">" + opens + "?></e>", false},
        {"<e><!DOCTYPE d [ >" + opens + "]></e>", false},
        // and a '<' that starts no name even inside quotes.
        {"<e><1a \">" + opens + "\"></e>", false},
        {"<e>< a '>" + opens + "'></e>", false},
        {"<r>" + hidden + hidden + "</r>", false},
        // What both skip still adds nothing.
        {"<e><?pi <e>?><!DOCTYPE d [ <!ELEMENT e ANY> ]>" + Nested(kMax - 1) + "</e>", true},
        {"<e a=\"<e>\" b='<e>'>" + Nested(kMax - 1) + "</e>", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        EXPECT_EQ(c.within, XmlNesting::WithinDepth(c.text.c_str()));
    }
}

// Text that ends at the last byte of a readable page, with an unreadable
// page after it: a read past the terminator faults.
class PageEndText {
public:
    explicit PageEndText(const std::string& text) {
        page = std::size_t(sysconf(_SC_PAGESIZE));
        base = static_cast<char*>(mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        mprotect(base + page, page, PROT_NONE);
        start = base + page - (text.size() + 1);
        std::memcpy(start, text.c_str(), text.size() + 1);
    }
    ~PageEndText() { munmap(base, 2 * page); }
    const char* get() const { return start; }

private:
    std::size_t page = 0;
    char* base = nullptr;
    char* start = nullptr;
};

TEST(XmlTest, NestingScanStopsAtTheTerminator) {
    for (const char* tail : {"<", "<e><", "<e><!", "<e><?", "<e></", "<e><1", "<e><!DOCTYPE [", "<e><a b='"}) {
        SCOPED_TRACE(tail);
        const PageEndText text(tail);
        EXPECT_TRUE(XmlNesting::WithinDepth(text.get()));
    }
}

TEST(XmlTest, AUtf8LeadByteAtTheEndIsNotFollowedPastTheText) {
    // TinyXML reads UTF-8 sequences once a byte order mark or the declaration says so.
    for (const std::string head : {"\xEF\xBB\xBF", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"}) {
        for (const std::string tail : {"<a>\xC3", "<a>\xE2", "<a>\xF0", "<a>x\xF0\x9F", "<a b=\"\xF0"}) {
            SCOPED_TRACE(head + tail);
            const PageEndText text(head + tail);
            XmlReader reader;
            std::unique_ptr<XmlDocument> doc(reader.Read(text.get()));
            EXPECT_NE(nullptr, doc->GetRootElement());
        }
    }
}

}  // namespace
