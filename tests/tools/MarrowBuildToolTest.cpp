// halctool marrow build / pose and marrow dump of the four file forms, run
// as a person would.
#include <gtest/gtest.h>

#include <string>

#include "tests/tools/ToolTestSupport.h"

namespace {

using tooltest::Lines;
using tooltest::run_result;
using tooltest::Slurp;
using tooltest::Spit;

// Halc calls this again for every command, so the tests count on getting the same folder back with
// its files kept: one command reads what an earlier one wrote.
std::string WorkDir() { return tooltest::WorkFolder("marrow_build_tool_test").string(); }
run_result Halc(const std::string& Arguments) { return tooltest::RunHalctool(Arguments, WorkDir()); }

// A root that travels, an arm raised 1 per second and a hand turned about z,
// with a mesh, a material with maps and extended data, and a texture.
const char* const Description = R"(<marrow>
  <texture name="skin" file="textures/skin.tga" width="4" height="4"/>
  <material name="Base" texture="skin"/>
  <material name="Skin">
    <map usage="Diffuse Color" material="Base"/>
    <extended name="fileTextureName" value="skin.tga"/>
  </material>
  <skeleton name="Rig">
    <bone name="root" position="0 0 0"/>
    <bone name="arm" parent="root" position="1 0 0"/>
    <bone name="hand" parent="arm" position="1 0 0" orientation="0 0 0 1" scale="1 1 1"/>
  </skeleton>
  <mesh name="Body" members="Position Normal BoneWeights BoneIndices TextureCoordinates0">
    <vertex Position="0 0 0" Normal="0 1 0" BoneWeights="255 0 0 0" BoneIndices="0 0 0 0" TextureCoordinates0="0 0"/>
    <vertex Position="1 0 0" Normal="0 1 0" BoneWeights="255 0 0 0" BoneIndices="1 0 0 0" TextureCoordinates0="1 0"/>
    <vertex Position="2 0 0" Normal="0 1 0" BoneWeights="128 127 0 0" BoneIndices="1 2 0 0" TextureCoordinates0="1 1"/>
    <bind bone="root" min="-1 -1 -1" max="1 1 1"/>
    <bind bone="arm"/>
    <bind bone="hand"/>
    <triangles material="0" indices="0 1 2"/>
    <material name="Skin"/>
  </mesh>
  <model name="Rig" skeleton="Rig" position="0 0 5"><mesh name="Body"/></model>
  <animation name="move" duration="2" timestep="0.1">
    <group name="Rig">
      <track bone="root"><key time="0" position="0 0 0"/><key time="2" position="4 0 0"/></track>
      <track bone="arm"><key time="0" position="1 0 0"/><key time="2" position="1 2 0"/></track>
      <track bone="hand">
        <key time="0" position="1 0 0" orientation="0 0 0 1"/>
        <key time="2" position="1 0 0" orientation="0 0 0.70710678 0.70710678"/>
      </track>
    </group>
  </animation>
</marrow>)";

// Builds and dumps each form in turn, holding the dump of the first as the reference for the rest.
TEST(MarrowBuildToolTest, OneDescriptionInFourFormsDumpsAlike) {
    const std::string dir = WorkDir();
    Spit(dir + "/rig.xml", Description);
    std::string first;
    for (const char* form : {"mrw", "mrwz", "mrr", "mrrz"}) {
        const std::string name = std::string("rig.") + form;
        run_result built = Halc("marrow build rig.xml " + name);
        ASSERT_EQ(0, built.Status) << form << ": " << built.Err;
        run_result dumped = Halc("marrow dump " + name);
        ASSERT_EQ(0, dumped.Status) << form << ": " << dumped.Err;
        // A warning would leave the status at 0, so stderr is checked by itself.
        EXPECT_EQ("", dumped.Err) << form;
        // Empty until the first form, mrw, has been dumped. The lines looked for here keep four
        // dumps that are alike but wrong from passing: Skin is the second material described,
        // hence Materials[1], and hand the third bone, hence Bones[2].
        if (first.empty()) {
            first = dumped.Out;
            EXPECT_NE(std::string::npos, first.find("Materials[1].Maps[0].Usage = \"Diffuse Color\"\n")) << first;
            EXPECT_NE(std::string::npos, first.find("Materials[1].ExtendedData.fileTextureName = \"skin.tga\"\n"))
                << first;
            EXPECT_NE(std::string::npos, first.find("Skeletons[0].Bones[2].Name = \"hand\"\n")) << first;
        }
        // For mrw this compares the dump with itself; it begins to tell something from mrwz on.
        EXPECT_EQ(first, dumped.Out) << form;
    }
}

// A packed form's block header gives its length: bytes after the packed
// data are refused. The plain forms fix no length (parts found by offset,
// or a raw image), so bytes after them are not a fault.
TEST(MarrowBuildToolTest, BytesAfterAPackedBlockExitOne) {
    const std::string dir = WorkDir();
    Spit(dir + "/rig.xml", Description);
    for (const char* form : {"mrw", "mrwz", "mrr", "mrrz"}) {
        const std::string name = std::string("rig.") + form;
        ASSERT_EQ(0, Halc("marrow build rig.xml " + name).Status);
        const std::string longer = std::string("longer.") + form;
        // Three zero bytes, the count that the message below has to name. Slurp and Spit must
        // carry them through unchanged, as they must the rest of a binary file.
        Spit(dir + "/" + longer, Slurp(dir + "/" + name) + std::string(3, '\0'));
        run_result result = Halc("marrow dump " + longer);
        // The three-letter forms have their terminating NUL at index 3, so the read stays within
        // the literal: "mrw" gives '\0' there and "mrwz" gives 'z'.
        const bool packed = form[3] == 'z';
        EXPECT_EQ(packed ? 1 : 0, result.Status) << form << ": " << result.Err;
        if (packed) {
            // The whole of stderr is compared, so a second message or another count fails. Empty
            // stdout shows that the file was refused before a part of its dump was printed.
            EXPECT_EQ("halctool: " + longer + ": 3 bytes follow the packed block\n", result.Err);
            EXPECT_EQ("", result.Out);
        }
    }
}

TEST(MarrowBuildToolTest, ACorruptFileOfEachFormExitsOne) {
    const std::string dir = WorkDir();
    Spit(dir + "/rig.xml", Description);
    for (const char* form : {"mrw", "mrwz", "mrr", "mrrz"}) {
        const std::string name = std::string("rig.") + form;
        ASSERT_EQ(0, Halc("marrow build rig.xml " + name).Status);
        std::string bytes = Slurp(dir + "/" + name);
        std::string damaged = bytes;
        // Flips bits in the bytes at 16, 23, 30 and so on. The first 16 stay as built, so the file
        // still begins like one of its form and the damage has to be found further in. A step of 7
        // moves through every position of a four-byte word, and as 0x5A is not zero each byte
        // touched does change.
        for (std::size_t i = 16; i < damaged.size(); i += 7) {
            damaged[i] = char(damaged[i] ^ 0x5A);
        }
        // Each form is tried cut to half its length and at full length with wrong bytes, since a
        // length check alone would let the second through.
        const std::pair<std::string, std::string> files[] = {
            {std::string("cut.") + form, bytes.substr(0, bytes.size() / 2)},
            {std::string("damaged.") + form, damaged},
        };
        for (const auto& [file, content] : files) {
            Spit(dir + "/" + file, content);
            run_result result = Halc("marrow dump " + file);
            EXPECT_EQ(1, result.Status) << file;
            // Exactly one line: a silent failure gives 0 and a fault reported twice gives 2.
            EXPECT_EQ(1, Lines(result.Err)) << file << ": " << result.Err;
            EXPECT_EQ("", result.Out) << file;
        }
    }
    EXPECT_EQ(1, Halc("marrow dump nothing.mrw").Status);
}

// At a key time the world matrices are the keyed transforms composed, with
// the root's travel taken out (bone 0 at the origin).
TEST(MarrowBuildToolTest, PoseAtAKeyTimeGivesTheKeyedTransforms) {
    // The packed form is used, so the keys pass through packing and unpacking before they are
    // sampled.
    const std::string dir = WorkDir();
    Spit(dir + "/rig.xml", Description);
    ASSERT_EQ(0, Halc("marrow build rig.xml rig.mrwz").Status);
    run_result pose = Halc("marrow pose rig.mrwz --animation move --time 2");
    ASSERT_EQ(0, pose.Status) << pose.Err;
    // Each line is a bone's name and its matrix, four numbers a row, with the translation in the
    // last row. The root is keyed to (4, 0, 0) but stands at the origin; the arm keeps its key (1,
    // 2, 0), and the hand adds (1, 0, 0) to that for (2, 2, 0). The hand's quaternion (0, 0,
    // 0.7071, 0.7071) is a quarter turn about z, so its first row is (0, 1, 0) and its second (-1,
    // 0, 0). The model's own position, 0 0 5, does not enter: every z stays 0.
    EXPECT_EQ(
        "root 1.000000 0.000000 0.000000 0.000000 0.000000 1.000000 0.000000 0.000000 0.000000 0.000000 1.000000 "
        "0.000000 0.000000 0.000000 0.000000 1.000000\n"
        "arm 1.000000 0.000000 0.000000 0.000000 0.000000 1.000000 0.000000 0.000000 0.000000 0.000000 1.000000 "
        "0.000000 1.000000 2.000000 0.000000 1.000000\n"
        "hand 0.000000 1.000000 0.000000 0.000000 -1.000000 0.000000 0.000000 0.000000 0.000000 0.000000 1.000000 "
        "0.000000 2.000000 2.000000 0.000000 1.000000\n",
        pose.Out);
    // A name the file lacks and a time that is no number are faults of the values given, with
    // status 1. Leaving out --time altogether is a fault of the command line, with status 2.
    EXPECT_EQ(1, Halc("marrow pose rig.mrwz --animation none --time 1").Status);
    EXPECT_EQ(1, Halc("marrow pose rig.mrwz --animation move --time soon").Status);
    EXPECT_EQ(2, Halc("marrow pose rig.mrwz --animation move").Status);
}

TEST(MarrowBuildToolTest, BadDescriptionsAndOutputsExitOne) {
    const std::string dir = WorkDir();
    // In order: XML that breaks off, a root element other than marrow, a parent that no bone is
    // named after, a position of two numbers instead of three, and a model whose skeleton is not
    // described.
    const std::pair<const char*, const char*> bad[] = {
        {"notxml.xml", "<marrow><skeleton"},
        {"root.xml", "<other/>"},
        {"parent.xml", "<marrow><skeleton name=\"s\"><bone name=\"a\" parent=\"b\"/></skeleton></marrow>"},
        {"numbers.xml", "<marrow><skeleton name=\"s\"><bone name=\"a\" position=\"1 2\"/></skeleton></marrow>"},
        {"model.xml", "<marrow><model name=\"m\" skeleton=\"none\"/></marrow>"},
    };
    for (const auto& [name, text] : bad) {
        Spit(dir + "/" + name, text);
        // The output name is a good one, so the status can come from the description alone.
        run_result result = Halc(std::string("marrow build ") + name + " out.mrw");
        EXPECT_EQ(1, result.Status) << name;
        EXPECT_EQ(1, Lines(result.Err)) << name << ": " << result.Err;
    }
    Spit(dir + "/rig.xml", Description);
    // The description is good here and the output's extension is not one of the four forms, which
    // gives status 1. With no output named at all the status is 2.
    EXPECT_EQ(1, Halc("marrow build rig.xml rig.anim").Status);
    EXPECT_EQ(2, Halc("marrow build rig.xml").Status);
}

}  // namespace
