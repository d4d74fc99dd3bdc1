// trainergen's unit option: every length and translation of the generated
// descriptions scaled, nothing else (rotations, normals, texture
// coordinates, times and the structure stay as they are).
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "tools/trainergen/TrainerDescription.h"

namespace {

// Generates each description twice, once in metres and once with a unit of 100, and compares the
// two texts attribute by attribute. The parser flattens a text into an ordered list of names, raw
// values and the numbers read from them, so entries are paired by index and both texts must have
// the same structure. Attributes that hold lengths must differ by the factor 100, while the others
// must match as text.
struct DescriptionAttribute {
    std::string name;
    std::vector<float> values;
    std::string text;
};

// Every name="value" of the text, in order.
std::vector<DescriptionAttribute> DescriptionAttributes(const std::string& xml) {
    std::vector<DescriptionAttribute> out;
    for (size_t eq = xml.find("=\""); eq != std::string::npos; eq = xml.find("=\"", eq + 1)) {
        // Moves back from the equals sign to the start of the name: for name="hips" it ends on the
        // n, stopped by the space before it.
        size_t start = eq;
        while (start > 0 && (std::isalnum(static_cast<unsigned char>(xml[start - 1])) || xml[start - 1] == '_')) --start;
        const size_t close = xml.find('"', eq + 2);
        if (close == std::string::npos) break;
        DescriptionAttribute a{xml.substr(start, eq - start), {}, xml.substr(eq + 2, close - eq - 2)};
        std::istringstream in(a.text);
        // Reading stops at the first piece that is no number, so "0 100 0" gives three values and
        // "hips" gives none; the raw text is kept for both.
        for (float v; in >> v;) a.values.push_back(v);
        out.push_back(a);
        // Continues behind the closing quote, so that a value ending in an equals sign does not
        // pass for the start of another attribute.
        eq = close;
    }
    return out;
}

TEST(TrainerDescriptionTest, UnitScalesLengthsOnly) {
    trainergen::Options metres;
    // Set before the copy, so both option sets ask for the same bones and differ in the unit
    // alone.
    metres.extraBones = 2;
    trainergen::Options centimetres = metres;
    centimetres.unit = 100.0f;
    const std::string pairs[][2] = {
        {trainergen::SkeletonXml(metres), trainergen::SkeletonXml(centimetres)},
        {trainergen::BodyMeshXml(metres), trainergen::BodyMeshXml(centimetres)},
        {trainergen::WaveXml(metres, "wave", 2.0f), trainergen::WaveXml(centimetres, "wave", 2.0f)},
    };
    int scaled = 0;
    for (const auto& pair : pairs) {
        const std::vector<DescriptionAttribute> a = DescriptionAttributes(pair[0]);
        const std::vector<DescriptionAttribute> b = DescriptionAttributes(pair[1]);
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            ASSERT_EQ(a[i].name, b[i].name);
            const bool length = a[i].name == "position" || a[i].name == "Position" || a[i].name == "min" ||
                                a[i].name == "max";
            if (!length) {
                EXPECT_EQ(a[i].text, b[i].text) << a[i].name;
                continue;
            }
            // Guards the indexing below, which reads three components from both sides.
            ASSERT_EQ(a[i].values.size(), 3u) << a[i].text;
            ASSERT_EQ(b[i].values.size(), 3u) << b[i].text;
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(b[i].values[size_t(k)], 100.0f * a[i].values[size_t(k)], 1e-3f)
                    << a[i].name << " " << a[i].text << " / " << b[i].text;
            }
            ++scaled;
        }
    }
    // Without this the test would also pass if no attribute had one of the four length names.
    EXPECT_GT(scaled, 0);
    // The hips stand a metre up either way.
    EXPECT_NE(std::string::npos, pairs[0][1].find("<bone name=\"hips\" position=\"0 100 0\"/>"));
    EXPECT_EQ(trainergen::VertexCount(metres), trainergen::VertexCount(centimetres));
}

}  // namespace
