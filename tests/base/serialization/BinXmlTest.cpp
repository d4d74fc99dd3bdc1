// Binary XML: the writer's exact bytes, round trips, tolerant lookups,
// containers and hostile files.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "base/memory/MemoryHint.h"
#include "base/serialization/BinXmlSerializerFromObject.h"
#include "base/serialization/BinXmlSerializerToObject.h"
#include "base/serialization/NameTags.h"
#include "base/serialization/SerializerHintCombobox.h"
#include "base/serialization/SerializationTestSupport.h"
#include "tests/support/SmallDefaultHeap.h"

using namespace serialization_test;

namespace {

struct AllTypes {
    char* blob = nullptr;
    unsigned long blobLength = 0;
    bool flag = false;
    unsigned char u8v = 0;
    signed char s8v = 0;
    unsigned short u16v = 0;
    short s16v = 0;
    unsigned int u32v = 0;
    int s32v = 0;
    float f = 0;
    String text;
    Vector2 v2;
    Vector3 v3;
    Vector4 v4;
    IVector2 i2;
    IVector3 i3;
    IVector4 i4;
    Quaternion q;
    Color c;
    FRect fr;
    IRect ir;

    ~AllTypes() { delete[] blob; }

    void Fill() {
        blob = new char[5]{1, 0, 2, char(0xFF), 3};
        blobLength = 5;
        flag = true;
        u8v = 200;
        s8v = -100;
        u16v = 60000;
        s16v = -30000;
        u32v = 4000000000u;
        s32v = -2000000000;
        f = 3.25f;
        text = "h\"i\\";
        v2 = Vector2(1, 2);
        v3 = Vector3(1, 2, 3);
        v4 = Vector4(1, 2, 3, 4);
        i2 = IVector2(-1, 2);
        i3 = IVector3(-1, 2, -3);
        i4 = IVector4(-1, 2, -3, 4);
        q = Quaternion(0.5f, -0.5f, 0.25f, 1);
        c = Color(0.1f, 0.2f, 0.3f, 0.4f);
        fr = FRect(1.5f, 2.5f, 10, 20);
        ir = IRect(-5, 6, 70, 80);
    }

    // Returns how many Updates reported success.
    int Serialize(Serializer* s) {
        int found = 0;
        s->SectionBegin("All");
        found += s->Update("blob", blob, &blobLength);
        found += s->Update("flag", &flag);
        found += s->Update("u8", &u8v);
        found += s->Update("s8", &s8v);
        found += s->Update("u16", &u16v);
        found += s->Update("s16", &s16v);
        found += s->Update("u32", &u32v);
        found += s->Update("s32", &s32v);
        found += s->Update("f", &f);
        found += s->Update("text", &text);
        found += s->Update("v2", &v2);
        found += s->Update("v3", &v3);
        found += s->Update("v4", &v4);
        found += s->Update("i2", &i2);
        found += s->Update("i3", &i3);
        found += s->Update("i4", &i4);
        found += s->Update("q", &q);
        found += s->Update("c", &c);
        found += s->Update("fr", &fr);
        found += s->Update("ir", &ir);
        s->SectionEnd();
        return found;
    }
};

template <class Fn>
Bytes Write(Fn fn) {
    Bytes bytes;
    VectorFile file(&bytes);
    BinXmlSerializerFromObject writer(&file);
    fn(writer);
    return bytes;
}

// A record whose elements no heap of the console could hold a hundred of.
struct Megabyte {
    unsigned char bytes[1 << 20];
    void Serialize(Serializer*) {}
};

struct Abc {
    int a = 0, b = 0, c = 0;
};

struct Record {
    int id = 0;
    String label;
    void Serialize(Serializer* s) {
        s->Update("id", &id);
        s->Update("label", &label);
    }
};

}  // namespace

TEST(BinXml, WritesTheCastExampleByteForByte) {
    const Bytes bytes = Write([](Serializer& s) {
        int castType = 1;
        s.SectionBegin("Cast");
        s.Update("CastType", &castType);
        s.SectionEnd();
    });
    const Bytes expected = {0x00, 0x6C, 0x6D, 0x62, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x43, 0x61, 0x73, 0x74,
                            0x00, 0x00, 0x00, 0x00, 0x18, 0x00, 0x01, 0x00, 0x00, 0x00, 0x09, 0x43, 0x61, 0x73, 0x74,
                            0x54, 0x79, 0x70, 0x65, 0x00, 0x0A, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00};
    ASSERT_EQ(expected.size(), 45u);
    EXPECT_EQ(bytes, expected);

    // The first four bytes are not compared: other bytes there still read.
    Bytes junk = bytes;
    junk[0] = 'J', junk[1] = 'U', junk[2] = 'N', junk[3] = 'K';
    for (const Bytes& image : {bytes, junk}) {
        MemoryFile file = ReadFile(image);
        BinXmlSerializerToObject reader(&file);
        ASSERT_TRUE(reader.IsValid());
        int castType = 0;
        reader.SectionBegin("Cast");
        EXPECT_TRUE(reader.Update("CastType", &castType));
        reader.SectionEnd();
        EXPECT_EQ(castType, 1);
    }
}

TEST(BinXml, EveryValueTypeRoundTrips) {
    AllTypes in;
    in.Fill();
    const Bytes bytes = Write([&](Serializer& s) { in.Serialize(&s); });
    MemoryFile file = ReadFile(bytes);
    BinXmlSerializerToObject reader(&file);
    AllTypes out;
    EXPECT_EQ(out.Serialize(&reader), 20);
    ASSERT_EQ(out.blobLength, 5u);
    EXPECT_EQ(std::memcmp(out.blob, in.blob, 5), 0);
    EXPECT_EQ(out.flag, in.flag);
    EXPECT_EQ(out.u8v, in.u8v);
    EXPECT_EQ(out.s8v, in.s8v);
    EXPECT_EQ(out.u16v, in.u16v);
    EXPECT_EQ(out.s16v, in.s16v);
    EXPECT_EQ(out.u32v, in.u32v);
    EXPECT_EQ(out.s32v, in.s32v);
    EXPECT_EQ(out.f, in.f);
    EXPECT_STREQ(out.text.c_str(), in.text.c_str());
    EXPECT_EQ(out.v2, in.v2);
    EXPECT_EQ(out.v3, in.v3);
    EXPECT_EQ(out.v4, in.v4);
    EXPECT_EQ(out.i2, in.i2);
    EXPECT_EQ(out.i3, in.i3);
    EXPECT_EQ(out.i4, in.i4);
    EXPECT_EQ(out.q, in.q);
    EXPECT_EQ(out.c, in.c);
    EXPECT_EQ(std::memcmp(&out.fr, &in.fr, sizeof in.fr), 0);
    EXPECT_EQ(std::memcmp(&out.ir, &in.ir, sizeof in.ir), 0);
}

TEST(BinXml, EmptyStringIsOneNulAndReadsBackEmpty) {
    const Bytes bytes = Write([](Serializer& s) {
        String none;
        s.Update("s", &none);
    });
    // magic, definition of "s" (3 + 4 + 2), header, length 1, NUL
    const Bytes tail = {0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00};
    ASSERT_GE(bytes.size(), tail.size());
    EXPECT_EQ(Bytes(bytes.end() - long(tail.size()), bytes.end()), tail);
    MemoryFile file = ReadFile(bytes);
    BinXmlSerializerToObject reader(&file);
    String out("keep");
    EXPECT_TRUE(reader.Update("s", &out));
    EXPECT_STREQ(out.c_str(), "");
}

TEST(BinXml, MembersAreFoundInAnyOrderAndMissingOnesKeepTheirValues) {
    const Bytes bytes = Write([](Serializer& s) {
        int a = 1, b = 2, c = 3;
        s.SectionBegin("S");
        s.Update("a", &a);
        s.Update("b", &b);
        s.Update("c", &c);
        s.SectionEnd();
    });
    MemoryFile file = ReadFile(bytes);
    BinXmlSerializerToObject reader(&file);
    Abc v;
    int added = 42;
    float wrongType = 7.5f;
    reader.SectionBegin("S");
    EXPECT_TRUE(reader.Update("c", &v.c));
    EXPECT_TRUE(reader.Update("a", &v.a));  // wraps round to the section start
    EXPECT_TRUE(reader.Update("b", &v.b));
    EXPECT_FALSE(reader.Update("added", &added));
    EXPECT_FALSE(reader.Update("a", &wrongType));  // stored as int
    EXPECT_TRUE(reader.Update("a", &v.a));         // a failed lookup leaves the position usable
    reader.SectionEnd();
    EXPECT_EQ(v.a, 1);
    EXPECT_EQ(v.b, 2);
    EXPECT_EQ(v.c, 3);
    EXPECT_EQ(added, 42);
    EXPECT_EQ(wrongType, 7.5f);
}

TEST(BinXml, LookupsStayInsideTheirSection) {
    const Bytes bytes = Write([](Serializer& s) {
        int inner = 5, outer = 6;
        s.SectionBegin("Top");
        s.SectionBegin("Child");
        s.Update("x", &inner);
        s.SectionEnd();
        s.Update("y", &outer);
        s.SectionEnd();
        s.SectionBegin("Other");
        s.Update("x", &outer);
        s.SectionEnd();
    });
    // "x" is defined once although used in two sections.
    int definitions = 0;
    for (size_t i = 4; i + 8 < bytes.size(); ++i)
        if (bytes[i] == 0x18 && bytes[i + 7] == 'x' && bytes[i + 8] == 0) ++definitions;
    EXPECT_EQ(definitions, 1);

    MemoryFile file = ReadFile(bytes);
    BinXmlSerializerToObject reader(&file);
    int x = -1, y = -1;
    reader.SectionBegin("Top");
    EXPECT_FALSE(reader.Update("x", &x));  // only inside Child
    reader.SectionBegin("Missing");
    EXPECT_FALSE(reader.Update("y", &y));
    EXPECT_EQ(reader.ContainerBegin(9), 0u);
    reader.SectionEnd();
    EXPECT_TRUE(reader.Update("y", &y));  // back in Top after the missing section
    reader.SectionBegin("Child");
    EXPECT_TRUE(reader.Update("x", &x));
    reader.SectionEnd();
    reader.SectionEnd();
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);
}

TEST(BinXml, VectorsAndMapsRoundTrip) {
    std::vector<int> weights = {7, 8, 9};
    std::vector<Record> records = {{1, "one"}, {2, "two"}};
    std::map<String, int> totals = {{"b", 2}, {"a", 1}};
    std::map<int, Record> byId = {{5, {5, "five"}}};
    const Bytes bytes = Write([&](Serializer& s) {
        s.Update("Weights", &weights);
        s.Update("Records", &records);
        s.Update("Totals", &totals);
        s.Update("ById", &byId);
    });

    MemoryFile file = ReadFile(bytes);
    BinXmlSerializerToObject reader(&file);
    std::vector<int> w(5, 1);
    std::vector<Record> r;
    std::map<String, int> t = {{"stale", 3}};
    std::map<int, Record> b;
    reader.Update("Weights", &w);
    reader.Update("Records", &r);
    reader.Update("Totals", &t);
    reader.Update("ById", &b);
    EXPECT_EQ(w, weights);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[1].id, 2);
    EXPECT_STREQ(r[1].label.c_str(), "two");
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[String("a")], 1);
    EXPECT_EQ(t[String("b")], 2);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_STREQ(b[5].label.c_str(), "five");

    // Key a lies in the first pair section.
    MemoryFile again = ReadFile(bytes);
    BinXmlSerializerToObject pairs(&again);
    String key;
    pairs.SectionBegin("Totals");
    pairs.SectionBegin("Totals_pair0");
    EXPECT_TRUE(pairs.Update("Key", &key));
    EXPECT_STREQ(key.c_str(), "a");
}

TEST(BinXml, VectorElementsAreIntNodesNamedAfterTheMember) {
    std::vector<int> weights = {1, 2, 3};
    const Bytes bytes = Write([&](Serializer& s) { s.Update("Weights", &weights); });
    MemoryFile file = ReadFile(bytes);
    BinXmlSerializerToObject reader(&file);
    reader.SectionBegin("Weights");
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(reader.SeekInCurrentSection(SID_INT, String::Create("Weights_%d", i).c_str())) << i;
        reader.Seek(reader.Tell() + 4);
    }
}

// Element and pair names are the member's name, "_" or "_pair", and the
// index in decimal, however long the member's name.
TEST(BinXml, ContainerElementNamesForShortAndLongMemberNames) {
    for (const std::string& name : {std::string("W"), std::string(84, 'n'), std::string(85, 'n'), std::string(200, 'm')}) {
        std::vector<int> values(12, 7);
        std::map<int, int> pairs = {{1, 2}, {3, 4}};
        const Bytes bytes = Write([&](Serializer& s) {
            s.Update(name.c_str(), &values);
            s.Update((name + "M").c_str(), &pairs);
        });
        const std::string text(bytes.begin(), bytes.end());
        for (const std::string& element : {name + "_0", name + "_9", name + "_10", name + "_11", name + "M_pair0",
                                           name + "M_pair1"}) {
            EXPECT_NE(text.find(element + std::string(1, '\0')), std::string::npos) << element.size() << " " << element;
        }
        EXPECT_EQ(text.find(name + "_12"), std::string::npos);
    }
}

TEST(BinXml, LongTextsAreCutAndLongNamesNeverMatch) {
    const std::string longText(300, 'x');
    const std::string longName(300, 'n');
    const Bytes bytes = Write([&](Serializer& s) {
        String text(longText.c_str());
        int v = 9, after = 10;
        s.Update("text", &text);
        s.Update(longName.c_str(), &v);
        s.Update("after", &after);
    });
    MemoryFile file = ReadFile(bytes);
    BinXmlSerializerToObject reader(&file);
    ASSERT_TRUE(reader.IsValid());
    String text;
    int v = 0, after = 0;
    EXPECT_TRUE(reader.Update("text", &text));
    EXPECT_EQ(std::string(text.c_str()), std::string(255, 'x'));
    EXPECT_FALSE(reader.Update(longName.c_str(), &v));
    EXPECT_FALSE(reader.Update(longName.substr(0, 255).c_str(), &v));  // no truncated twin
    EXPECT_TRUE(reader.Update("after", &after));                        // later tags keep their numbers
    EXPECT_EQ(after, 10);
}

TEST(BinXml, MagicOnlyFileFindsNothing) {
    MemoryFile file = ReadFile({0x00, 0x6C, 0x6D, 0x62});
    BinXmlSerializerToObject reader(&file);
    EXPECT_TRUE(reader.IsValid());
    AllTypes out;
    EXPECT_EQ(out.Serialize(&reader), 0);
    EXPECT_EQ(out.s32v, 0);
    EXPECT_EQ(reader.ContainerBegin(4), 0u);
}

TEST(BinXml, SetHintChangesNothing) {
    auto write = [](bool hint) {
        return Write([&](Serializer& s) {
            int v = 3;
            if (hint) {
                SerializerHintCombobox combo(SerializerHint::SCOPE_DEFAULT);
                combo.Add("A", 1);
                s.SetHint(combo);
            }
            s.Update("v", &v);
        });
    };
    EXPECT_EQ(write(true), write(false));
}

// Hostile files: each is rejected whole and reading leaves every value alone.
TEST(BinXml, CorruptFilesAreRejected) {
    const Bytes good = Write([](Serializer& s) {
        int v = 1;
        String t("abc");
        s.SectionBegin("S");
        s.Update("v", &v);
        s.Update("t", &t);
        s.SectionEnd();
    });
    struct Case {
        const char* what;
        Bytes bytes;
    };
    auto cut = [&](size_t n) { return Bytes(good.begin(), good.begin() + long(n)); };
    auto with = [&](size_t at, std::initializer_list<unsigned char> patch) {
        Bytes b = good;
        size_t i = at;
        for (unsigned char c : patch) b[i++] = c;
        return b;
    };
    const Bytes defS = {0x18, 0, 0, 0, 0, 0, 2, 'S', 0};
    auto file = [](std::initializer_list<Bytes> parts) {
        Bytes b = {0x00, 0x6C, 0x6D, 0x62};
        for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
        return b;
    };
    const Case cases[] = {
        {"empty", {}},
        {"shorter than the magic", {0x00, 0x6C}},
        {"truncated node header", file({defS, {0x00, 0x00}})},
        {"truncated payload", cut(good.size() - 4)},
        {"tag used before its definition", file({{0x0A, 0x00, 0x00, 0, 0, 0, 1}, defS})},
        {"section end without begin", file({defS, {0x01, 0x00, 0x00}})},
        {"section end of another tag",
         file({defS, {0x18, 0, 1, 0, 0, 0, 2, 'T', 0}, {0x00, 0x00, 0x00, 0x01, 0x00, 0x01}})},
        {"section never closed", file({defS, {0x00, 0x00, 0x00}})},
        {"definition longer than the file", file({{0x18, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF, 'S', 0}})},
        {"blob longer than the file", file({defS, {0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 1, 2}})},
        {"string longer than the file", with(good.size() - 11, {0xFF, 0xFF, 0xFF, 0xF0})},
    };
    for (const Case& c : cases) {
        MemoryFile f = ReadFile(c.bytes);
        BinXmlSerializerToObject reader(&f);
        EXPECT_FALSE(reader.IsValid()) << c.what;
        int v = 77;
        String t("keep");
        reader.SectionBegin("S");
        EXPECT_FALSE(reader.Update("v", &v)) << c.what;
        EXPECT_FALSE(reader.Update("t", &t)) << c.what;
        EXPECT_EQ(reader.ContainerBegin(3), 0u) << c.what;
        reader.SectionEnd();
        EXPECT_EQ(v, 77) << c.what;
        EXPECT_STREQ(t.c_str(), "keep") << c.what;
    }
    // The unpatched file reads (the cases above are faults, not the fixture).
    MemoryFile f = ReadFile(good);
    BinXmlSerializerToObject reader(&f);
    EXPECT_TRUE(reader.IsValid());
}

TEST(BinXml, ContainerCountSkipsDefinitionsAndCountsChildSectionsOnce) {
    std::vector<Record> records(3);
    const Bytes bytes = Write([&](Serializer& s) { s.Update("R", &records); });
    MemoryFile file = ReadFile(bytes);
    BinXmlSerializerToObject reader(&file);
    reader.SectionBegin("R");
    EXPECT_EQ(reader.ContainerBegin(0), 3u);
}

TEST(BinXml, RepeatedNamesAreFoundFromTheCurrentPositionThenFromTheStart) {
    const Bytes bytes = Write([](Serializer& s) {
        int one = 1, two = 2, other = 3;
        s.SectionBegin("S");
        s.Update("d", &one);
        s.Update("o", &other);
        s.Update("d", &two);
        s.SectionEnd();
    });
    MemoryFile file = ReadFile(bytes);
    BinXmlSerializerToObject reader(&file);
    int d = 0, o = 0;
    reader.SectionBegin("S");
    std::vector<int> seen;
    for (int i = 0; i < 3; ++i) {
        reader.Update("d", &d);
        seen.push_back(d);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 1}));
    EXPECT_TRUE(reader.Update("o", &o));  // wraps round from after the second "d"
    EXPECT_EQ(o, 3);
    EXPECT_EQ(d, 1);
}

// Tags are 16 bits: a file may define 65,536 names, the last one as tag FF FF.
// A vector named "v" of 65,535 ints uses exactly that many ("v", "v_0" ..
// "v_65534").
TEST(BinXml, SixtyFiveThousandFiveHundredThirtySixNamesFitTheTags) {
    std::vector<int> values(65535);
    for (size_t i = 0; i < values.size(); ++i) values[i] = int(i) * 3;
    Bytes bytes;
    {
        VectorFile file(&bytes);
        BinXmlSerializerFromObject writer(&file);
        writer.Update("v", &values);
        EXPECT_TRUE(writer.IsValid());
    }
    // The end of the file: the last name's definition (tag FF FF, "v_65534"),
    // its int node (value 196602 = 0x2FFFA) and the end of section "v" (tag 0).
    const Bytes tail = {0x18, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x08, 'v',  '_',  '6',  '5',  '5',  '3', '4',
                        0x00, 0x0A, 0xFF, 0xFF, 0x00, 0x02, 0xFF, 0xFA, 0x01, 0x00, 0x00};
    ASSERT_GE(bytes.size(), tail.size());
    EXPECT_EQ(Bytes(bytes.end() - long(tail.size()), bytes.end()), tail);

    MemoryFile file = ReadFile(bytes);
    BinXmlSerializerToObject reader(&file);
    EXPECT_TRUE(reader.IsValid());
    std::vector<int> read;
    reader.Update("v", &read);
    ASSERT_EQ(read.size(), values.size());
    EXPECT_EQ(read.back(), 196602);
}

// 256 names that share one FNV-1a hash, as a hostile file may hold: each
// block of six characters is one of two that lead from the same hash to the
// same hash. They are found as any others: the first of equal names, exactly
// as written, a name too long to match never, a name not added never.
TEST(NameTags, EachNameFindsItsFirstTagWhateverItsHash) {
    const char* const blocks[8][2] = {{"5Jqidd", "NVJUPd"}, {"tOWPpa", "gHovOd"}, {"h9leja", "a2UERb"},
                                      {"PCJCWa", "byyyLc"}, {"pppQcb", "Bmjepb"}, {"o0t2Qb", "n1V4qd"},
                                      {"rvUeDe", "fanNQc"}, {"dNVxvd", "ceDvRb"}};
    std::vector<std::string> colliding{""};
    for (const auto& pair : blocks) {
        std::vector<std::string> longer;
        for (const std::string& name : colliding) {
            longer.push_back(name + pair[0]);
            longer.push_back(name + pair[1]);
        }
        colliding.swap(longer);
    }
    auto fnv = [](const std::string& text) {
        u32 h = 2166136261u;
        for (char c : text) h = (h ^ u8(c)) * 16777619u;
        return h;
    };
    for (const std::string& name : colliding) ASSERT_EQ(fnv(name), 0x5618e7f1u) << name;

    NameTags tags;
    std::map<std::string, u16> first;  // what each lookup must give
    auto add = [&](const std::string& name, bool matchable) {
        const u16 tag = u16(tags.Count());
        tags.Add(String(name.c_str()), matchable);
        if (matchable) first.emplace(name, tag);
        // The writer looks a name up right after adding it.
        u16 found = 0;
        EXPECT_EQ(tags.GetId(name.c_str(), found), matchable || first.count(name) > 0) << name;
        if (first.count(name) > 0) {
            EXPECT_EQ(found, first[name]) << name;
        }
    };
    add(colliding[1], false);  // too long to match: a later equal name is the one found
    add("Name", true);
    add("name", true);
    for (size_t i = 0; i < colliding.size(); i += 2) {
        add(colliding[i], true);
        if (i % 16 == 0) add(colliding[i], true);  // a twin: the first keeps the lookups
    }
    add(colliding[1], true);
    add("Name", true);

    EXPECT_EQ(first.at("Name"), 1);
    EXPECT_EQ(first.at(colliding[1]), tags.Count() - 2);
    for (const std::string& name : colliding) {
        u16 tag = 0;
        const auto expected = first.find(name);
        const bool known = expected != first.end();
        EXPECT_EQ(tags.GetId(name.c_str(), tag), known) << name;
        EXPECT_EQ(tag, known ? expected->second : u16(tags.Count())) << name;
        EXPECT_EQ(std::string(tags.Get(tag).c_str()), known ? name : "");
    }
    for (const char* name : {"Name", "name"}) {
        u16 tag = 0;
        EXPECT_TRUE(tags.GetId(name, tag));
        EXPECT_EQ(tag, first.at(name));
    }
    u16 tag = 0;
    EXPECT_FALSE(tags.GetId("NAME", tag));
    EXPECT_EQ(tag, tags.Count());
    tags.Clear();
    EXPECT_FALSE(tags.GetId(colliding[0].c_str(), tag));
    EXPECT_EQ(tag, 0);
}

// One name more has no tag: the writer says so and writes nothing from there
// on instead of reusing tag 0, so the cut file is refused when read.
TEST(BinXml, TheWriterRefusesANameBeyondTheLastTag) {
    std::vector<int> values(65536, 5);
    Bytes bytes;
    {
        VectorFile file(&bytes);
        BinXmlSerializerFromObject writer(&file);
        EXPECT_TRUE(writer.IsValid());
        writer.Update("v", &values);
        EXPECT_FALSE(writer.IsValid());
        int late = 1;
        writer.Update("v_0", &late);  // a known name: still nothing written
    }
    // Nothing after the int node of "v_65534" (tag FF FF, value 5).
    const Bytes tail = {0x0A, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x05};
    ASSERT_GE(bytes.size(), tail.size());
    EXPECT_EQ(Bytes(bytes.end() - long(tail.size()), bytes.end()), tail);
    MemoryFile file = ReadFile(bytes);
    BinXmlSerializerToObject reader(&file);
    EXPECT_FALSE(reader.IsValid());
}

// The reader refuses a 65,537th definition: no tag can name it.
TEST(BinXml, TheReaderRefusesMoreNamesThanTagsCanName) {
    Bytes bytes = {0x00, 0x6C, 0x6D, 0x62};
    for (unsigned i = 0; i <= 0x10000u; ++i) {
        const std::string name = std::to_string(i);
        const u32 length = u32(name.size() + 1);
        bytes.insert(bytes.end(), {0x18, u8(i >> 8), u8(i), 0, 0, 0, u8(length)});
        bytes.insert(bytes.end(), name.begin(), name.end());
        bytes.push_back(0);
    }
    MemoryFile file = ReadFile(bytes);
    BinXmlSerializerToObject reader(&file);
    EXPECT_FALSE(reader.IsValid());
    // One definition fewer is a well-formed file.
    bytes.resize(bytes.size() - (3 + 4 + 6));  // "65536" and its NUL
    MemoryFile shorter = ReadFile(bytes);
    BinXmlSerializerToObject ok(&shorter);
    EXPECT_TRUE(ok.IsValid());
}

// A count read from the file sizes the container: one that asks for more
// than the heap holds leaves the container empty, and reading goes on.
TEST(BinXml, AContainerTheHeapCannotHoldReadsEmpty) {
    // "Big" holding 100 unused 3-byte nodes, then the int "after" = 5.
    Bytes bytes = {0x00, 0x6C, 0x6D, 0x62, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 'B', 'i', 'g', 0x00,
                   0x00, 0x00, 0x00};
    for (int i = 0; i < 100; ++i) bytes.insert(bytes.end(), {0x02, 0x00, 0x00});
    bytes.insert(bytes.end(), {0x01, 0x00, 0x00, 0x18, 0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 'a', 'f', 't', 'e', 'r',
                               0x00, 0x0A, 0x00, 0x01, 0x00, 0x00, 0x00, 0x05});
    MemoryFile file = ReadFile(bytes);
    BinXmlSerializerToObject reader(&file);
    ASSERT_TRUE(reader.IsValid());
    std::vector<Megabyte> big;
    EXPECT_FALSE(reader.WasRefusedForRoom());
    reader.Update("Big", &big);
    EXPECT_EQ(big.size(), 0u);
    EXPECT_TRUE(reader.WasRefusedForRoom());  // the read is not all the file holds
    std::map<int, Megabyte> bigMap;
    reader.Update("Big", &bigMap);
    EXPECT_EQ(bigMap.size(), 0u);
    std::vector<int> small;
    reader.Update("Big", &small);  // 400 bytes of elements are held
    EXPECT_EQ(small.size(), 100u);
    int after = 0;
    EXPECT_TRUE(reader.Update("after", &after));
    EXPECT_EQ(after, 5);
}

// A blob is a block of the size its file gives: one the default heap cannot
// spare beside its reserve (an eighth of a 128 KB heap) is not read, the
// member keeps its block and the read reports the refusal; the program goes on.
TEST(BinXml, ABlobTheHeapCannotSpareBesideItsReserveIsRefusedForRoom) {
    struct Row {
        u32 size;
        bool read;
    };
    const Row rows[] = {{32u << 10, true}, {112u << 10, false}, {200u << 10, false}};
    for (const Row& row : rows) {
        // The definition of "blob" (tag 0), then the blob: id 3, tag 0, u32 size, bytes.
        Bytes bytes = {0x00, 0x6C, 0x6D, 0x62, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 'b', 'l', 'o', 'b', 0x00,
                       0x03, 0x00, 0x00, u8(row.size >> 24), u8(row.size >> 16), u8(row.size >> 8), u8(row.size)};
        bytes.resize(bytes.size() + row.size, 0x5A);
        // The reader and its image are made beside the small heap: only the blob comes from it.
        MemoryFile file = ReadFile(bytes);
        BinXmlSerializerToObject reader(&file);
        ASSERT_TRUE(reader.IsValid());
        char* blob = nullptr;
        unsigned long length = 7;
        bool read = false;
        {
            SmallDefaultHeap small(128u << 10);
            if (!small.Installed()) GTEST_SKIP() << "the sanitizer builds serve requests from the C library";
            read = reader.Update("blob", blob, &length);
            if (read) {
                EXPECT_EQ(length, row.size);
                EXPECT_EQ(blob[0], 0x5A);
                EXPECT_EQ(blob[row.size - 1], 0x5A);
            }
            delete[] blob;
        }
        EXPECT_EQ(row.read, read) << row.size;
        EXPECT_EQ(!row.read, reader.WasRefusedForRoom()) << row.size;
        if (!row.read) {
            EXPECT_EQ(blob, nullptr);
            EXPECT_EQ(length, 7u);
        }
    }
}

// Every node but a definition or a section end takes an index entry of 16
// bytes for its 3: a file of more nodes than the heap can index is refused.
TEST(BinXml, AFileTooManyNodesToIndexIsRefused) {
    constexpr size_t kNodes = 6000000;  // 96,000,000 bytes of index entries
    Bytes bytes;
    {
        MemoryHint second(1, 0);  // the large test buffer goes to the second bank
        bytes = {0x00, 0x6C, 0x6D, 0x62, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 'x', 0x00};
        const size_t first = bytes.size();
        bytes.resize(first + 3 * kNodes, 0x00);  // nodes 02 00 00
        for (size_t at = first; at < bytes.size(); at += 3) bytes[at] = 0x02;
    }
    MemoryFile file(bytes.data(), u32(bytes.size()), false);
    BinXmlSerializerToObject reader(&file);
    EXPECT_FALSE(reader.IsValid());
}

// What the reader builds (the image, the index of 16 bytes a node, the names)
// is taken only where the default heap keeps its reserve (an eighth) beside
// it: in a 1 MB heap a file whose index the heap could serve only from its
// reserve is refused for want of room, not as malformed; a smaller one is
// read and leaves the reserve. Neither keeps anything. A malformed file is not a refusal
// for room.
TEST(BinXml, AFileTheHeapCannotSpareBesideItsReserveIsRefusedForRoom) {
    auto nodes = [](u32 count) {
        Bytes bytes = {0x00, 0x6C, 0x6D, 0x62, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 'x', 0x00};
        for (u32 i = 0; i < count; ++i) bytes.insert(bytes.end(), {0x02, 0x00, 0x00});
        return bytes;
    };
    struct Row {
        u32 nodes;  // image 3 bytes and index 16 bytes a node
        bool read;
    };
    // 49,500 nodes: 940 KB, within what the heap has free but not beside its 128 KB reserve.
    const Row rows[] = {{30000, true}, {49500, false}};
    for (const Row& row : rows) {
        const Bytes bytes = nodes(row.nodes);
        SmallDefaultHeap small(1u << 20);
        if (!small.Installed()) GTEST_SKIP() << "the sanitizer builds serve requests from the C library";
        // The heap lays out its block and its pools' chunks on first use.
        for (int warm = 0; warm < 2; ++warm) {
            MemoryFile file(const_cast<unsigned char*>(bytes.data()), u32(bytes.size()), false);
            BinXmlReader first(&file);
        }
        const u32 before = small.Get().GetUsedTreeBytes();
        {
            MemoryFile file(const_cast<unsigned char*>(bytes.data()), u32(bytes.size()), false);
            BinXmlReader reader(&file);
            EXPECT_EQ(row.read, reader.IsValid()) << row.nodes;
            EXPECT_EQ(!row.read, reader.WasRefusedForRoom()) << row.nodes;
            if (row.read) {
                EXPECT_GE(small.Get().GetTotalSize() - small.Get().GetUsedTreeBytes(), small.Get().GetTotalSize() / 8);
            }
        }
        EXPECT_EQ(before, small.Get().GetUsedTreeBytes()) << row.nodes;
    }
    Bytes cut = nodes(10);
    cut.pop_back();
    MemoryFile file = ReadFile(cut);
    BinXmlReader reader(&file);
    EXPECT_FALSE(reader.IsValid());
    EXPECT_FALSE(reader.WasRefusedForRoom());
}
