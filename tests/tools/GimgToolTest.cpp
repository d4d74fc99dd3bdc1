// halctool gimg write and gimg dump: bytes worked out by hand for a tiny
// description, the fixed-point table, the dump of what was written, and
// damaged images refused with one line.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

#include "tests/tools/ToolTestSupport.h"

namespace {

// Feeds XML descriptions to halctool and reads the resulting images back, either byte by byte or
// through the text of the dump. This description is shared: one test fixes every byte of its
// image, another cuts and alters that same image, so a change here moves the offsets both rely on.
// The dump ends an array's or list's line with its file offset, which is how the tests find data
// in larger images. Each test has its own work folder, and a failed ASSERT returns before the
// closing remove_all.
const char* const kTiny =
    "<gimg>\n"
    "  <material name='m' shader='s'/>\n"
    "  <model name='a'>\n"
    "    <mesh name='b'>\n"
    "      <attribute usage='9' type='0' count='3' values='0 0 0  1 0 0  0 2 0'/>\n"
    "      <batch material='m' triangles='0 1 2'/>\n"
    "    </mesh>\n"
    "  </model>\n"
    "  <option value='0 -1 0.5'/>\n"
    "</gimg>\n";

// Two upper-case digits a byte, without separators, so the result compares directly with the
// literals below. The loop variable is unsigned because a signed char such as 0xAF would be
// widened to a negative int and print as more than two digits.
std::string Hex(const std::string& bytes) {
    std::string out;
    char h[4];
    for (unsigned char c : bytes) {
        std::snprintf(h, sizeof h, "%02X", c);
        out += h;
    }
    return out;
}

// Counts in bytes, not digits: Zeros(12) is 24 digits, the same as three floats of 0.
std::string Zeros(size_t n) { return std::string(n * 2, '0'); }

}  // namespace

TEST(GimgToolTest, TinyDescriptionGivesTheseBytes) {
    const auto dir = tooltest::WorkFolder("gimg_tool_tiny");
    tooltest::Spit(dir / "d.xml", kTiny);
    tooltest::run_result w = tooltest::RunHalctool("gimg write d.xml a.gimg", dir);
    ASSERT_EQ(0, w.Status) << w.Err;
    // Padding is one byte holding the number of zeros after it, then those zeros, up to the next
    // multiple of 32. The element count ends at 106, so 0x15 and 21 zeros reach 128. The list size
    // ends at 224, already a multiple of 32, yet the count byte is still written, so 0x1F and 31
    // zeros go on to 256. Adding or removing a byte before a pad therefore changes the pad as
    // well.
    const std::string expected =
        "AFFE0003"                          // magic
        "00000001"                          // one material
        "000000026D00" "000000027300"       // "m", "s"
        "0000000100"                        // third name: empty
        "00000000"                          // no textures
        "00000001" "000000026100"           // one model "a"
        "00000001"                          // one mesh
        "00" "000000026200"                 // flags, "b"
        + Zeros(12) + "3F800000" "40000000" "00000000"  // box of the positions
        + "00000003"                        // vertices
        "00000001"                          // one attribute
        "00000009" "00000000" "00000003" "00000000" "00000000"
        "00000003"                          // elements, at 102
        "15" + Zeros(21)                    // pad to 128
        + Zeros(12) + "3F800000" + Zeros(8) + Zeros(4) + "40000000" + Zeros(4)  // the array
        + "00000001"                        // one batch, at 164
        "00000000"                          // material 0
        + Zeros(12) + "3F800000" "40000000" "00000000"  // box of its vertices
        + "00000000" + Zeros(20)            // unread word and descriptor
        + "00000020"                        // list size, at 220
        "1F" + Zeros(31)                    // pad to 256
        + "900003" "0000" "0001" "0002" + Zeros(23)     // the list, zero-padded to 32
        + "00000001" "00000000" "00000000" "BF800000" "3F000000";  // option 0
    EXPECT_EQ(expected, Hex(tooltest::Slurp(dir / "a.gimg")));
    tooltest::run_result d = tooltest::RunHalctool("gimg dump a.gimg", dir);
    EXPECT_EQ(0, d.Status) << d.Err;
    // The mesh line gives flags, vertices and the two box corners. The attribute line gives usage,
    // type, count, index, fraction, elements and offset. The batch line ends with the list's size
    // and offset, 32 and 256 here, as in the bytes above.
    EXPECT_EQ("material m s \"\"\n"
              "model a\n"
              "  mesh b 0 3 0 0 0 1 2 0\n"
              "    attribute 9 0 3 0 0 3 128\n"
              "    batch m 0 0 0 1 2 0 32 256\n"
              "option 0 0 -1 0.5\n",
              d.Out);
    std::filesystem::remove_all(dir);
}

TEST(GimgToolTest, ValuesAreWrittenInTheirTypeBigEndian) {
    struct Case {
        int type, fraction;
        const char* value;
        const char* bytes;
    };
    // A fixed-point value is multiplied by 2 to the power of its fraction bits: 1.5 with 4 bits is
    // 24, or 0018; -1 with 8 bits is -256, or FF00; -0.5 with 16 bits is -32768, or FFFF8000. The
    // length of the expected text also fixes the width, from one byte for types 1 and 2 to four
    // for 0, 5 and 6.
    const Case cases[] = {
        {0, 3, "0.25", "3E800000"},  // floats ignore fraction bits
        {1, 0, "200", "C8"},
        {2, 0, "-2", "FE"},
        {3, 4, "1.5", "0018"},
        {4, 8, "-1", "FF00"},
        {5, 0, "70000", "00011170"},
        {6, 16, "-0.5", "FFFF8000"},
    };
    // The box is given outright because no attribute here has usage 9, the one that holds
    // positions.
    std::string xml = "<gimg><model name='a'><mesh name='b' min='0 0 0' max='0 0 0'>";
    for (const Case& c : cases) {
        xml += "<attribute usage='-1' type='" + std::to_string(c.type) + "' count='1' fraction='" +
               std::to_string(c.fraction) + "' values='" + c.value + "'/>";
    }
    xml += "</mesh></model></gimg>";
    const auto dir = tooltest::WorkFolder("gimg_tool_values");
    tooltest::Spit(dir / "d.xml", xml);
    ASSERT_EQ(0, tooltest::RunHalctool("gimg write d.xml a.gimg", dir).Status);
    tooltest::run_result d = tooltest::RunHalctool("gimg dump a.gimg", dir);
    ASSERT_EQ(0, d.Status) << d.Err;
    const std::string image = tooltest::Slurp(dir / "a.gimg");
    std::istringstream lines(d.Out);
    std::string line;
    size_t i = 0;
    while (std::getline(lines, line)) {
        if (line.rfind("    attribute ", 0) != 0) continue;
        // Attributes are matched to the table by order alone, so a surplus line must stop the test
        // before cases is read past its end.
        ASSERT_LT(i, std::size(cases));
        // The last word is the array's offset in the file. It is a number here because every
        // attribute in this description has values.
        const size_t offset = std::stoul(line.substr(line.rfind(' ') + 1));
        EXPECT_EQ(0u, offset % 32) << line;
        const std::string want = cases[i].bytes;
        // Two digits stand for one byte, so half the text's length is the number of bytes to cut
        // out.
        EXPECT_EQ(want, Hex(image.substr(offset, want.size() / 2))) << line;
        ++i;
    }
    // Without this count the loop would also pass on a dump that has no attribute lines at all.
    EXPECT_EQ(std::size(cases), i);
    std::filesystem::remove_all(dir);
}

TEST(GimgToolTest, EveryRecordKindRoundTrips) {
    // Optional parts appear both given and left out: third name, textures, vertex count, boxes,
    // values, meshes in a model. An option of type 7 may go without a value, while type 0 without
    // one is refused in the next test.
    const char* xml =
        "<gimg>"
        "<material name='leaf' shader='TextureShader' third='t'>"
        "<texture channel='diffusemap0' path='tex/leaf.q5'/><texture channel='color' path='c d.q5'/></material>"
        "<material name='bark' shader='ColorShader'/>"
        "<model name='tree'>"
        "<mesh name='crown' flags='2' vertices='4' min='-1 -1 -1' max='1 1 1'>"
        "<attribute usage='9' type='4' count='3' fraction='8' values='0 0 0 1 0 0 1 1 0 0 1 0'/>"
        "<attribute usage='13' index='1' type='0' count='2' values='0 0 1 0 1 1 0 1'/>"
        "<batch material='leaf' triangles='0 1 2 0 2 3' min='0 0 0' max='1 1 0'/>"
        "<batch material='bark' triangles='0 1 2'/>"
        "</mesh>"
        "<mesh name='proxy' flags='1'><attribute usage='9' type='0' count='3'/></mesh>"
        "</model>"
        "<model name='empty'/>"
        "<option type='7'/><option type='0' value='0.1 0.2 0.3'/>"
        "</gimg>";
    const auto dir = tooltest::WorkFolder("gimg_tool_round");
    tooltest::Spit(dir / "d.xml", xml);
    tooltest::run_result w = tooltest::RunHalctool("gimg write d.xml a.gimg", dir);
    ASSERT_EQ(0, w.Status) << w.Err;
    tooltest::run_result d = tooltest::RunHalctool("gimg dump a.gimg", dir);
    ASSERT_EQ(0, d.Status) << d.Err;
    // A space in a name is escaped so that every record stays one line of words.
    EXPECT_NE(d.Out.find("  texture color c\\x20d.q5\n"), std::string::npos) << d.Out;
    std::istringstream lines(d.Out);
    std::vector<std::string> words;
    // Drops the last word of every line, which for arrays and lists is an offset that shifts with
    // the layout. Other lines lose a word too: a texture its path, a model its name, a mesh the
    // last number of its box, so those words are not compared here.
    for (std::string line; std::getline(lines, line);) words.push_back(line.substr(0, line.rfind(' ')));
    // The bark batch names no box, so its corners come from vertices 0, 1 and 2 of the crown: 0 0
    // 0 to 1 1 0. The proxy mesh has neither box nor values and gets an inverted box, the largest
    // float as minimum and its negative as maximum, with a dash for the element count. Floats show
    // nine significant digits, enough to tell any two apart, hence 0.100000001 for 0.1.
    const std::vector<std::string> expected = {
        "material leaf TextureShader",
        "  texture diffusemap0",
        "  texture color",
        "material bark ColorShader",
        "model",
        "  mesh crown 2 4 -1 -1 -1 1 1",
        "    attribute 9 4 3 0 8 4",
        "    attribute 13 0 2 1 0 4",
        "    batch leaf 0 0 0 1 1 0 32",
        "    batch bark 0 0 0 1 1 0 32",
        "  mesh proxy 1 0 3.40282347e+38 3.40282347e+38 3.40282347e+38 -3.40282347e+38 -3.40282347e+38",
        "    attribute 9 0 3 0 0 -",
        "model",
        "option",
        "option 0 0.100000001 0.200000003",
    };
    EXPECT_EQ(expected, words);
    std::filesystem::remove_all(dir);
}

TEST(GimgToolTest, BadDescriptionsExitOne) {
    struct Case {
        const char* what;
        const char* xml;
    };
    // Limits are missed by as little as possible: 256 is one more than type 1 can hold, index 1 is
    // one past the single position, and two values do not fill an element of three.
    const Case cases[] = {
        {"not xml", "<gimg"},
        {"other root", "<model name='a'/>"},
        {"unknown material", "<gimg><model name='a'><mesh name='b'>"
                             "<attribute usage='9' type='0' count='3' values='0 0 0'/>"
                             "<batch material='x' triangles='0 0 0'/></mesh></model></gimg>"},
        {"value too large", "<gimg><model name='a'><mesh name='b'>"
                            "<attribute usage='-1' type='1' count='1' values='256'/></mesh></model></gimg>"},
        {"index past the values", "<gimg><material name='m' shader='s'/><model name='a'><mesh name='b'>"
                                  "<attribute usage='9' type='0' count='3' values='0 0 0'/>"
                                  "<batch material='m' triangles='0 0 1'/></mesh></model></gimg>"},
        {"not whole elements", "<gimg><model name='a'><mesh name='b'>"
                               "<attribute usage='9' type='0' count='3' values='0 0'/></mesh></model></gimg>"},
        {"no position", "<gimg><material name='m' shader='s'/><model name='a'><mesh name='b'>"
                        "<attribute usage='10' type='0' count='3' values='0 0 1'/>"
                        "<batch material='m' triangles='0 0 0'/></mesh></model></gimg>"},
        {"typo", "<gimg><modle name='a'/></gimg>"},
        {"attribute without usage", "<gimg><model name='a'><mesh name='b'>"
                                    "<attribute type='0' count='3' values='0 0 0'/></mesh></model></gimg>"},
        {"option without value", "<gimg><option type='0'/></gimg>"},
    };
    const auto dir = tooltest::WorkFolder("gimg_tool_bad");
    for (const Case& c : cases) {
        tooltest::Spit(dir / "d.xml", c.xml);
        tooltest::run_result r = tooltest::RunHalctool("gimg write d.xml a.gimg", dir);
        EXPECT_EQ(1, r.Status) << c.what;
        EXPECT_EQ(1, tooltest::Lines(r.Err)) << c.what << ": " << r.Err;
        // The folder is shared by all the cases and no earlier one may leave an image, so a file
        // found here was written by a refused description.
        EXPECT_FALSE(std::filesystem::exists(dir / "a.gimg")) << c.what;
    }
    // Status 2 means the command line lacks arguments; status 1 means it was complete but the file
    // could not be used.
    EXPECT_EQ(2, tooltest::RunHalctool("gimg", dir).Status);
    EXPECT_EQ(2, tooltest::RunHalctool("gimg dump", dir).Status);
    EXPECT_EQ(2, tooltest::RunHalctool("gimg write d.xml", dir).Status);
    EXPECT_EQ(1, tooltest::RunHalctool("gimg dump none.gimg", dir).Status);
    std::filesystem::remove_all(dir);
}

TEST(GimgToolTest, DamagedImagesExitOneWithOneLine) {
    const auto dir = tooltest::WorkFolder("gimg_tool_damaged");
    tooltest::Spit(dir / "d.xml", kTiny);
    ASSERT_EQ(0, tooltest::RunHalctool("gimg write d.xml a.gimg", dir).Status);
    const std::string good = tooltest::Slurp(dir / "a.gimg");
    // Cuts inside records of each kind (the importer's own tests cut at every offset).
    for (size_t n : {size_t(0), size_t(3), size_t(17), size_t(60), size_t(110), size_t(150), size_t(230),
                     size_t(270), good.size() - 1}) {
        // With the offsets of the tiny image, 17 leaves three of the four length bytes of the
        // shader name, 60 falls in the mesh's box, 110 and 230 in padding, 150 in the array, 270
        // in the list, and the last cut takes one byte off the option.
        tooltest::Spit(dir / "t.gimg", good.substr(0, n));
        tooltest::run_result r = tooltest::RunHalctool("gimg dump t.gimg", dir);
        EXPECT_EQ(1, r.Status) << n;
        // Even the cut just before the end must print nothing, so the dump may not write lines for
        // the records it has already read.
        EXPECT_EQ("", r.Out) << n;
        EXPECT_EQ(1, tooltest::Lines(r.Err)) << n << ": " << r.Err;
    }
    // Mutations: refused with one line or dumped whole; never a crash or a report.
    std::mt19937 random(77);
    // The generator has a fixed seed and a sequence set by the standard, so a failing round comes
    // back the same on the next run.
    for (int round = 0; round < 12; ++round) {
        std::string image = good;
        // Since C++17 the right side of an assignment is evaluated first, so the new byte is drawn
        // before its position whatever the compiler. Positions may repeat and a byte may keep its
        // value.
        for (int k = 0; k < 3; ++k) image[random() % image.size()] = char(random());
        tooltest::Spit(dir / "t.gimg", image);
        tooltest::run_result r = tooltest::RunHalctool("gimg dump t.gimg", dir);
        // Both results are allowed, since a changed byte inside a float of the array can still
        // leave a well-formed image.
        ASSERT_TRUE(r.Status == 0 || r.Status == 1) << r.Err;
        EXPECT_EQ(r.Err.find("Sanitizer"), std::string::npos) << r.Err;
        if (r.Status == 1) {
            EXPECT_EQ(1, tooltest::Lines(r.Err)) << r.Err;
            EXPECT_EQ("", r.Out);
        }
    }
    std::filesystem::remove_all(dir);
}

// Every attribute kind the writer takes (the combined normal with its three
// components, two colours, two coordinate sets) over three materials, each
// batch using the last element of every array: written, checked and dumped.
// Bytes after the image's records are refused.
TEST(GimgToolTest, EveryAttributeKindWritesAndNothingMayFollowTheRecords) {
    const char* xml =
        "<gimg>"
        "<material name='bark' shader='LitShader'/><material name='leaf' shader='LitShader'/>"
        "<material name='glow' shader='LitShader'/>"
        "<model name='tree'><mesh name='trunk'>"
        "<attribute usage='9' type='0' count='3' values='0 0 0 1 0 0 0 1 0'/>"
        "<attribute usage='25' type='0' count='3' values='0 0 1 1 0 0 0 1 0'/>"
        "<attribute usage='11' index='0' type='1' count='4' values='255 0 0 255 0 255 0 255 0 0 255 255'/>"
        "<attribute usage='11' index='1' type='5' count='1' values='4294967295 255 65535'/>"
        "<attribute usage='13' index='0' type='0' count='2' values='0 0 1 0 0 1'/>"
        "<attribute usage='13' index='1' type='4' count='2' fraction='8' values='0 0 1 0 0 1'/>"
        "<batch material='bark' triangles='0 1 2'/><batch material='leaf' triangles='2 1 0'/>"
        "<batch material='glow' triangles='1 2 0'/>"
        "</mesh></model></gimg>";
    const auto dir = tooltest::WorkFolder("gimg_tool_every_kind");
    tooltest::Spit(dir / "d.xml", xml);
    tooltest::run_result w = tooltest::RunHalctool("gimg write d.xml a.gimg", dir);
    ASSERT_EQ(0, w.Status) << w.Err;
    tooltest::run_result d = tooltest::RunHalctool("gimg dump a.gimg", dir);
    ASSERT_EQ(0, d.Status) << d.Err;
    // Arrays at 32-byte offsets; a list of 3 + 3 vertices x 6 indices x 2 bytes, padded to 64.
    EXPECT_NE(d.Out.find("    attribute 25 0 3 0 0 3 256\n"), std::string::npos) << d.Out;
    // The second list ends at 800. The third batch then takes 56 bytes for material, box, unread
    // word, descriptor and list size, which ends at 856, and a pad count with seven zeros brings
    // its list to 864.
    EXPECT_NE(d.Out.find("    batch glow 0 0 0 1 1 0 64 864\n"), std::string::npos) << d.Out;
    const std::string image = tooltest::Slurp(dir / "a.gimg");
    // The extra bytes are zeros, like padding, and must be refused all the same.
    tooltest::Spit(dir / "longer.gimg", image + std::string(4, '\0'));
    tooltest::run_result longer = tooltest::RunHalctool("gimg dump longer.gimg", dir);
    EXPECT_EQ(1, longer.Status);
    EXPECT_EQ("", longer.Out);
    EXPECT_EQ("halctool: longer.gimg: 4 bytes follow the image's records\n", longer.Err);
    std::filesystem::remove_all(dir);
}
