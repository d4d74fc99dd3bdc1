// XML-to-object reading: value conversion, change detection, containers,
// missing sections, documents without a root; and the serializer hints.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/serialization/SerializerHintCallback.h"
#include "base/serialization/SerializerHintChanged.h"
#include "base/serialization/SerializerHintCombobox.h"
#include "base/serialization/SerializerHintFilename.h"
#include "base/serialization/XmlSerializerToObject.h"
#include "base/serialization/SerializationTestSupport.h"

using namespace serialization_test;

namespace {

// Most tests in this group read this one document, so a changed value moves several expectations.
// Each entry carries an edge case: a blank before and letters after the number in "i", a value too
// big for a byte in "u8", no val at all in "nof", and a List whose children differ in tag and id.
const char* kDocument = R"(<Root>
  <Section id="S">
    <V id="i" val=" -42xyz"/>
    <V id="u8" val="300"/>
    <V id="f" val="2.5"/>
    <V id="nof"/>
    <V id="b1" val="1"/>
    <V id="b2" val="2"/>
    <V id="bt" val="true"/>
    <V id="s" val="hello"/>
    <V id="blob" val="AQID"/>
    <V id="v3" x="1" y="2" z="3"/>
    <V id="i4" x="-1" y="2" z="-3" w="4"/>
    <V id="q" w="1" x="0" y="0" z="0"/>
    <V id="c" r="0.5" g="0.25" b="1" a="0"/>
    <V id="fr" x="1" y="2" width="3" height="4"/>
    <V id="ir" x="-1" y="-2" width="30" height="40"/>
    <Section id="Inner"><V id="deep" val="7"/></Section>
    <NotASection id="Hidden"><V id="h" val="1"/></NotASection>
    <Section id="List">
      <E id="zzz" val="10"/>
      <E val="20"/>
      <Other id="q" val="30"/>
    </Section>
  </Section>
</Root>)";

}  // namespace

TEST(XmlSerializer, ReadsEveryKindOfValue) {
    MemoryFile file = ReadText(kDocument);
    XmlSerializerToObject xml(&file);
    ASSERT_TRUE(xml.IsValid());
    int i = 0;
    unsigned char u8v = 0;
    // nof starts at 9 because its element has no val: the read must give 0 and report a change,
    // which a start value of 0 would hide.
    float f = 0, nof = 9;
    // Each flag starts at the opposite of what is expected, except b1 and bt in spirit: b2 and bt
    // begin true so that a false result proves the reader wrote it.
    bool b1 = false, b2 = true, bt = true;
    String s;
    // The pointer starts null and is passed by reference: the reader allocates the buffer and
    // stores the byte count next to it.
    char* blob = nullptr;
    unsigned long blobLength = 0;
    Vector3 v3;
    IVector4 i4;
    // All four parts start at zero, so the w of 1 compared below can come only from the document.
    Quaternion q(0, 0, 0, 0);
    Color c;
    FRect fr;
    IRect ir;
    xml.SectionBegin("S");
    EXPECT_TRUE(xml.Update("i", &i));
    EXPECT_TRUE(xml.Update("u8", &u8v));
    EXPECT_TRUE(xml.Update("f", &f));
    EXPECT_TRUE(xml.Update("nof", &nof));
    xml.Update("b1", &b1);
    xml.Update("b2", &b2);
    xml.Update("bt", &bt);
    xml.Update("s", &s);
    EXPECT_TRUE(xml.Update("blob", blob, &blobLength));
    xml.Update("v3", &v3);
    xml.Update("i4", &i4);
    xml.Update("q", &q);
    xml.Update("c", &c);
    xml.Update("fr", &fr);
    xml.Update("ir", &ir);
    xml.SectionEnd();
    EXPECT_EQ(i, -42);
    // The number is cut to its low eight bits, not clamped: 300 - 256 = 44.
    EXPECT_EQ(u8v, 300 & 0xFF);
    EXPECT_EQ(f, 2.5f);
    EXPECT_EQ(nof, 0.0f);
    EXPECT_TRUE(b1);
    EXPECT_FALSE(b2);
    // The word "true" does not count as true here; of the three texts tried, "1" alone does.
    // Settings reads its flags by a different rule.
    EXPECT_FALSE(bt);
    EXPECT_STREQ(s.c_str(), "hello");
    ASSERT_EQ(blobLength, 3u);
    EXPECT_EQ(blob[0], 1);
    EXPECT_EQ(blob[2], 3);
    // Ownership of the buffer passed to the caller, and it was made as an array, hence delete[].
    delete[] blob;
    EXPECT_EQ(v3, Vector3(1, 2, 3));
    EXPECT_EQ(i4, IVector4(-1, 2, -3, 4));
    EXPECT_EQ(q, Quaternion(1, 0, 0, 0));
    EXPECT_EQ(c, Color(0.5f, 0.25f, 1.0f, 0.0f));
    EXPECT_EQ(fr.width, 3.0f);
    EXPECT_EQ(ir.height, 40);
}

TEST(XmlSerializer, ReportsChangesPerMemberAndPerSection) {
    MemoryFile file = ReadText(kDocument);
    XmlSerializerToObject xml(&file);
    // Starting at the document's own value makes the read succeed without being a change, because
    // Update reports a difference and not whether the element was found.
    int i = -42;
    int deep = 0;
    xml.SectionBegin("S");
    EXPECT_FALSE(xml.Update("i", &i));  // same value
    xml.SectionBegin("Inner");
    EXPECT_TRUE(xml.Update("deep", &deep));
    EXPECT_TRUE(xml.SectionEnd());
    // Nothing read directly in S changed, so a true result here can come only from Inner, where
    // deep went from 0 to 7.
    EXPECT_TRUE(xml.SectionEnd());  // the child's change reaches the parent

    // A second reader is needed because the first has already recorded a change. Here i still
    // holds -42, and a member that is missing must not count as a change either.
    MemoryFile again = ReadText(kDocument);
    XmlSerializerToObject unchanged(&again);
    unchanged.SectionBegin("S");
    EXPECT_FALSE(unchanged.Update("i", &i));
    EXPECT_FALSE(unchanged.Update("missing", &i));
    EXPECT_FALSE(unchanged.SectionEnd());
}

TEST(XmlSerializer, SectionsNeedTheSectionElementOutsideContainers) {
    MemoryFile file = ReadText(kDocument);
    XmlSerializerToObject xml(&file);
    int h = 0, i = 0;
    xml.SectionBegin("S");
    xml.SectionBegin("Hidden");     // not a "Section" element: missing
    EXPECT_FALSE(xml.Update("h", &h));
    // A missing section leaves the look-up where it was, in S. That is why "h", which lies inside
    // the NotASection element, stays unread while "i" is found.
    EXPECT_TRUE(xml.Update("i", &i));  // members of the enclosing section
    // Even a section that was not found needs its own SectionEnd; the next call then closes S.
    xml.SectionEnd();
    xml.SectionEnd();
    EXPECT_EQ(i, -42);
}

TEST(XmlSerializer, ContainersHandOutChildrenInDocumentOrder) {
    MemoryFile file = ReadText(kDocument);
    XmlSerializerToObject xml(&file);
    std::vector<int> list;
    xml.SectionBegin("S");
    // A vector is read as a section holding a container. Every child gives one element whatever
    // its tag or id, so "zzz", the one without an id and the Other element all count.
    xml.Update("List", &list);
    xml.SectionEnd();
    EXPECT_EQ(list, (std::vector<int>{10, 20, 30}));

    MemoryFile again = ReadText(kDocument);
    XmlSerializerToObject manual(&again);
    int a = 0, extra = 5;
    manual.SectionBegin("S");
    manual.SectionBegin("List");
    // The count is the number of children in the current section, which is List because
    // SectionBegin entered it first.
    EXPECT_EQ(manual.ContainerBegin(0), 3u);
    // Inside a container the name is ignored and each Update takes the next child. The three calls
    // read 10, 20 and 30 into the same variable, so 30 is left.
    manual.Update("whatever", &a);
    manual.Update("x", &a);
    manual.Update("y", &a);
    // The children are used up after three reads, so a further one reports no change and leaves
    // its target at 5.
    EXPECT_FALSE(manual.Update("fourth", &extra));
    // The container closes before the section it was opened in, then List and S close in turn.
    manual.ContainerEnd();
    manual.SectionEnd();
    manual.SectionEnd();
    EXPECT_EQ(a, 30);
    EXPECT_EQ(extra, 5);
}

// A container whose section is missing is empty, as in binary XML: the
// enclosing section's members are not its elements.
TEST(XmlSerializer, AContainerWhoseSectionIsMissingIsEmpty) {
    // The three values directly in S are the trap: a missing container that fell back to its
    // enclosing section would fill weights with 11, 22 and 33.
    const char* text = R"(<Root><Section id="S"><V id="a" val="11"/><V id="b" val="22"/><V id="c" val="33"/>
      <Section id="Kept"><E val="5"/></Section></Section></Root>)";
    MemoryFile file = ReadText(text);
    XmlSerializerToObject xml(&file);
    // Both containers start with content, because reading a missing one must clear it and not
    // merely leave it alone.
    std::vector<int> weights{1, 2};
    std::map<String, int> table{{String("old"), 1}};
    std::vector<int> kept;
    int b = 0;
    xml.SectionBegin("S");
    xml.Update("Weights", &weights);
    xml.Update("Table", &table);
    EXPECT_TRUE(xml.Update("b", &b));  // the section's own members still read by name
    // Reading a container that exists, after two that do not, shows that the failed look-ups left
    // the reader's position intact.
    xml.Update("Kept", &kept);
    xml.SectionEnd();
    EXPECT_TRUE(weights.empty());
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(b, 22);
    EXPECT_EQ(kept, (std::vector<int>{5}));
}

TEST(XmlSerializer, DocumentsWithoutARootOrCutShortAreInvalid) {
    for (const char* text : {"", "   ", "<!-- only a comment -->", "just text",
                             // cut after the member: the parser keeps the root and the section
                             "<Root><Section id=\"S\"><V id=\"v\" val=\"1\"/>"}) {
        MemoryFile file = ReadText(text);
        XmlSerializerToObject xml(&file);
        EXPECT_FALSE(xml.IsValid()) << text;
        int v = 3;
        // The usual call sequence must stay harmless on an invalid document. The last text does
        // contain v with the value 1, so v staying at 3 shows that a partly parsed tree is not
        // used.
        xml.SectionBegin("S");
        EXPECT_FALSE(xml.Update("v", &v));
        EXPECT_EQ(xml.ContainerBegin(0), 0u);
        xml.SectionEnd();
        EXPECT_EQ(v, 3);
    }
}

TEST(XmlSerializer, UpdateNotificationsCarryTheSectionPath) {
    MemoryFile file = ReadText(kDocument);
    XmlSerializerToObject xml(&file);
    // The listener is a plain function pointer and cannot capture a local, so the list has to be
    // static. It is cleared first because it would keep its entries if the test ran twice in one
    // process.
    static std::vector<std::string> seen;
    seen.clear();
    // The unary plus turns the lambda into a function pointer, which works only while it captures
    // nothing.
    xml.AddUpdateListener(Serializer::UpdateListener(+[](const char* path, const char* name, void* data) {
        // The path already ends in a slash, so "S/" and "i" join to "S/i". The data pointer is
        // null when the member was not found, which gives the "-" of "S/none-".
        seen.push_back(std::string(path) + name + (data != nullptr ? "+" : "-"));
    }));
    int i = 0;
    xml.SectionBegin("S");
    xml.Update("i", &i);
    xml.Update("none", &i);
    xml.SectionEnd();
    EXPECT_EQ(seen, (std::vector<std::string>{"S/i+", "S/none-"}));
}

TEST(SerializerHints, TextForms) {
    SerializerHintCombobox combo(SerializerHint::SCOPE_DEFAULT);
    combo.Add("B", 2);
    combo.Add("A", 1);
    // The choices come out ordered by name, not in the order added, and every field is followed by
    // a semicolon, the last one too.
    EXPECT_STREQ(combo.ToString().c_str(), "A;1;B;2;");
    SerializerHintCombobox read(SerializerHint::SCOPE_DEFAULT);
    read.FromString(combo.ToString());
    ASSERT_EQ(read.GetChoices().size(), 2u);
    EXPECT_EQ(read.GetChoices().at(String("A")), 1);
    EXPECT_EQ(read.GetChoices().at(String("B")), 2);
    // The text has empty fields and ends in a name without a value. The map goes from two choices
    // to three, so such pieces must not add entries of their own.
    read.FromString(String(";;C;3;;dangling"));
    EXPECT_EQ(read.GetChoices().size(), 3u);

    SerializerHintFilename name(String("*.png"), SerializerHint::SCOPE_DEFAULT);
    EXPECT_STREQ(name.ToString().c_str(), "*.png");
    EXPECT_STREQ(SerializerHintChanged(SerializerHint::SCOPE_DEFAULT).ToString().c_str(), "");
    EXPECT_EQ(combo.GetHintType(), SerializerHint::TYPE_COMBOBOX);
}

namespace {
String Upper(const String& text) {
    // ToUpper changes the string in place, so the const argument is copied first.
    String copy = text;
    copy.ToUpper();
    return copy;
}
}  // namespace

TEST(SerializerHints, CallbackHintsFindTheirDelegateFromText) {
    SerializerHintCallback hint(SerializerHintCallback::Callback(&Upper), SerializerHint::SCOPE_DEFAULT);
    SerializerHintCallback other(SerializerHintCallback::Callback(&Upper), SerializerHint::SCOPE_DEFAULT);
    // The text form carries the id, not the function itself, so it is only useful while the
    // delegate can still be found under that id.
    other.FromString(hint.ToString());
    EXPECT_EQ(other.GetId(), hint.GetId());
    SerializerHintCallback::Callback found;
    ASSERT_TRUE(SerializerHintCallback::FindCallback(other.GetId(), found));
    EXPECT_STREQ(found(String("abc")).c_str(), "ABC");
    // The next number up must be unknown, although a second hint was built from the same function.
    EXPECT_FALSE(SerializerHintCallback::FindCallback(hint.GetId() + 1, found));
}

// Look-ups by id find the first child of that id in document order (any
// element for a value, only "Section" elements for a section), whether the
// element has a handful of children or many.
TEST(XmlSerializer, LookUpsFindTheFirstChildOfTheIdWhateverTheChildCount) {
    // Without padding S has nine children, with it 49. Half of the padding goes before the
    // interesting elements and half after, so they are neither first nor last.
    for (int pads : {0, 40}) {
        SCOPED_TRACE(pads);
        std::string text = "<Root><Section id=\"S\">";
        for (int i = 0; i < pads / 2; ++i) text += "<V id=\"pad" + std::to_string(i) + "\" val=\"1\"/>";
        text += R"(<V id="dup" val="1"/><Section id="dup"><V id="in" val="4"/></Section><V id="dup" val="2"/>)"
                R"(<Section id="sv"><V id="x" val="5"/></Section><V id="sv" val="9"/>)"
                R"(<NotASection id="ns" val="6"/><Section id="ns"><V id="y" val="3"/></Section>)"
                R"(<Section id="twice"><V id="z" val="7"/></Section><Section id="twice"><V id="z" val="8"/></Section>)";
        for (int i = pads / 2; i < pads; ++i) text += "<V id=\"pad" + std::to_string(i) + "\" val=\"1\"/>";
        text += "</Section></Root>";
        MemoryFile file = ReadText(text.c_str());
        XmlSerializerToObject xml(&file);
        // sv starts at -1 because the element found has no val and must read as 0; none starts at
        // 12 and must keep it.
        int dup = 0, in = 0, sv = -1, x = 0, ns = 0, y = 0, z = 0, none = 12;
        xml.SectionBegin("S");
        xml.Update("dup", &dup);
        xml.SectionBegin("dup");
        xml.Update("in", &in);
        xml.SectionEnd();
        xml.Update("sv", &sv);  // the section comes first: no "val"
        xml.SectionBegin("sv");
        xml.Update("x", &x);
        xml.SectionEnd();
        // A value look-up takes the NotASection element and reads 6, while the section look-up on
        // the same id passes over it and reaches y with 3.
        xml.Update("ns", &ns);
        xml.SectionBegin("ns");
        xml.Update("y", &y);
        xml.SectionEnd();
        // Two sections share this id, and the first one wins: z becomes 7, not 8.
        xml.SectionBegin("twice");
        xml.Update("z", &z);
        xml.SectionEnd();
        EXPECT_FALSE(xml.Update("none", &none));
        xml.SectionEnd();
        EXPECT_EQ(std::vector<int>({dup, in, sv, x, ns, y, z, none}), std::vector<int>({1, 4, 0, 5, 6, 3, 7, 12}));
    }
}
