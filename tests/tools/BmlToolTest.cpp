// halctool bml: XML to ".bml" and back to text, as a person would run it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "tests/tools/ToolTestSupport.h"

namespace fs = std::filesystem;

namespace {

using Result = tooltest::run_result;

// Sets an environment variable for the programs run in its scope.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : name(name) {
        if (const char* old = std::getenv(name)) previous = old;
        setenv(name, value, 1);
    }
    ~ScopedEnvironment() {
        if (previous) {
            setenv(name, previous->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }

private:
    const char* name;
    std::optional<std::string> previous;
};

class BmlTool : public testing::Test {
protected:
    void SetUp() override {
        dir = tooltest::WorkFolder("halctool-bml");
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    void Write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }

    Result Run(const std::string& arguments) { return tooltest::RunHalctool(arguments, dir); }

    fs::path dir;
};

}  // namespace

TEST_F(BmlTool, FromXmlThenDumpShowsEveryValueType) {
    Write("all.xml", R"(<Doc>
  <s32 id="top" val="0"/>
  <Section id="All">
    <blob id="blob" val="AQL/"/>
    <bool id="flag" val="1"/>
    <u8 id="u8" val="255"/>
    <s8 id="s8" val="-128"/>
    <u16 id="u16" val="65535"/>
    <s16 id="s16" val="-32768"/>
    <u32 id="u32" val="4294967295"/>
    <s32 id="s32" val="-2147483648"/>
    <float id="f" val="0.1"/>
    <string id="s" val="a&quot;b\c&#9;d"/>
    <vec2 id="v2" x="1" y="2"/>
    <vec3 id="v3" x="1" y="2" z="3.5"/>
    <vec4 id="v4" x="1" y="2" z="3" w="4"/>
    <ivec2 id="i2" x="-1" y="2"/>
    <ivec3 id="i3" x="-1" y="2" z="-3"/>
    <ivec4 id="i4" x="-1" y="2" z="-3" w="4"/>
    <quat id="q" w="1" x="0" y="-0.5" z="0.25"/>
    <color id="c" r="0.5" g="0.25" b="1" a="0"/>
    <frect id="fr" x="1" y="2" width="3" height="4"/>
    <irect id="ir" x="-1" y="-2" width="30" height="40"/>
    <Section id="Empty"/>
  </Section>
</Doc>)");
    Result made = Run("bml from-xml all.xml all.bml");
    ASSERT_EQ(made.Status, 0) << made.Err;
    Result dump = Run("bml dump all.bml");
    ASSERT_EQ(dump.Status, 0) << dump.Err;
    EXPECT_EQ(dump.Out,
              "top: s32 0\n"
              "All {\n"
              "  blob: blob 3 0102FF\n"
              "  flag: bool true\n"
              "  u8: u8 255\n"
              "  s8: s8 -128\n"
              "  u16: u16 65535\n"
              "  s16: s16 -32768\n"
              "  u32: u32 4294967295\n"
              "  s32: s32 -2147483648\n"
              "  f: float 0.100000001\n"
              "  s: string \"a\\\"b\\\\c\\x09d\"\n"
              "  v2: vec2 1 2\n"
              "  v3: vec3 1 2 3.5\n"
              "  v4: vec4 1 2 3 4\n"
              "  i2: ivec2 -1 2\n"
              "  i3: ivec3 -1 2 -3\n"
              "  i4: ivec4 -1 2 -3 4\n"
              "  q: quat 1 0 -0.5 0.25\n"
              "  c: color 0.5 0.25 1 0\n"
              "  fr: frect 1 2 3 4\n"
              "  ir: irect -1 -2 30 40\n"
              "  Empty {\n"
              "  }\n"
              "}\n");
}

// Each value and section is read by its id: the first of that id in the
// enclosing section, whatever the number of siblings (here enough for the
// reader to look ids up through an index).
TEST_F(BmlTool, FromXmlReadsTheFirstOfEachIdAmongManySiblings) {
    std::string xml = "<Doc><Section id=\"Many\">";
    for (int i = 0; i < 20; ++i) xml += "<u8 id=\"p" + std::to_string(i % 10) + "\" val=\"" + std::to_string(i) + "\"/>";
    xml += R"(<s32 id="dup" val="1"/><Section id="dup"><s32 id="in" val="4"/></Section>)"
           R"(<Section id="twice"><s32 id="z" val="7"/></Section><Section id="twice"><s32 id="z" val="8"/></Section>)"
           R"(<s32 id="dup" val="2"/></Section></Doc>)";
    Write("siblings.xml", xml);
    Result made = Run("bml from-xml siblings.xml siblings.bml");
    ASSERT_EQ(made.Status, 0) << made.Err;
    Result dump = Run("bml dump siblings.bml");
    ASSERT_EQ(dump.Status, 0) << dump.Err;
    std::string expected = "Many {\n";
    for (int i = 0; i < 20; ++i) expected += "  p" + std::to_string(i % 10) + ": u8 " + std::to_string(i % 10) + "\n";
    expected += "  dup: s32 1\n  dup {\n    in: s32 4\n  }\n  twice {\n    z: s32 7\n  }\n  twice {\n    z: s32 7\n  }\n"
                "  dup: s32 1\n}\n";
    EXPECT_EQ(dump.Out, expected);
}

TEST_F(BmlTool, BadInputExitsOneWithOneLine) {
    // A section end without its begin.
    Write("bad.bml", std::string("\x00\x6C\x6D\x62\x18\x00\x00\x00\x00\x00\x02S\x00\x01\x00\x00", 16));
    Write("typo.xml", "<Doc><integer id=\"x\" val=\"1\"/></Doc>");
    // 257 sections of 255 members: 65,792 distinct names, more than 16-bit
    // tags can number. The writer refuses the 65,537th; no cut file is written.
    std::string many = "<Doc>";
    for (int s = 0; s < 257; ++s) {
        many += "<Section id=\"s" + std::to_string(s) + "\">";
        for (int m = 0; m < 255; ++m) {
            many += "<u8 id=\"s" + std::to_string(s) + "_" + std::to_string(m) + "\" val=\"1\"/>";
        }
        many += "</Section>";
    }
    Write("many.xml", many + "</Doc>");
    // The console-sized first arena holds the trees of about 18,000 elements;
    // a larger one (a setting of the memory system) lets the conversion reach
    // the writer's limit.
    const ScopedEnvironment arena("HALC_MEM1_SIZE", "256");
    for (const char* arguments : {"bml dump bad.bml", "bml dump missing.bml", "bml from-xml typo.xml out.bml",
                                  "bml from-xml missing.xml out.bml", "bml from-xml many.xml out.bml"}) {
        Result r = Run(arguments);
        EXPECT_EQ(r.Status, 1) << arguments;
        EXPECT_EQ(r.Out, "") << arguments;
        ASSERT_FALSE(r.Err.empty()) << arguments;
        EXPECT_EQ(r.Err.find('\n'), r.Err.size() - 1) << arguments << ": " << r.Err;
    }
    EXPECT_FALSE(fs::exists(dir / "out.bml"));
    EXPECT_EQ(Run("bml").Status, 2);
}
