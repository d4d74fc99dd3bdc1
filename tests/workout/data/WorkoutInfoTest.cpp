// The workout definition records read from "wo_definition.xml" texts.
#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <memory>

#include "base/core/GenericFactory.h"
#include "base/core/Object.h"
#include "base/xml/XmlDocument.h"
#include "tests/workout/data/CommaLocale.h"
#include "tests/workout/data/XmlFixture.h"
#include "workout/data/AnimationInfo.h"
#include "workout/data/CameraInfo.h"
#include "workout/data/SequenceInfo.h"
#include "workout/data/WorkoutInfo.h"

using CData::AnimationInfo;
using CData::CameraInfo;
using CData::SequenceInfo;
using CData::WorkoutInfo;
using workout_test::ParseXml;

namespace {

// Parses short XML texts into workout, sequence, animation and camera records and compares every
// result with fixed expectations. Most tests are tables: each row is parsed into a fresh record,
// so fields that the text does not set show their defaults. Load does two things that are checked
// separately: it returns whether the record is usable, and it fills in fields and child lists even
// when it returns false. A workout passes its children on to sequences and cameras, and a sequence
// passes its own to animations. The remaining tests cover the choice of tempo, number reading
// under a comma locale, and deep copies.
const char* kStep = "<Animation beats=\"2\" repetitions=\"4\">squat</Animation>";

// The attributes are inserted as they are, so a row can leave out or spoil any one of them while
// the rest of the document stays valid.
std::string Workout(const char* rootAttributes, const std::string& children) {
    return std::string("<Workout ") + rootAttributes + ">" + children + "</Workout>";
}

TEST(WorkoutInfoTest, RootAndChildrenDecideTheResult) {
    const std::string sequence = std::string("<Sequence sequenceID=\"s\">") + kStep + "</Sequence>";
    // The first step is good and the second has no animation name, which makes the whole sequence
    // fail although one step could be used.
    const std::string badSequence =
        std::string("<Sequence>") + kStep + "<Animation beats=\"2\"></Animation></Sequence>";
    // 32,768 beats: half of what a workout may hold.
    const std::string longSequence =
        "<Sequence><Animation repetitions=\"128\" beats=\"128\">a</Animation>"
        "<Animation repetitions=\"16384\">b</Animation></Sequence>";
    struct Row {
        std::string xml;
        bool ok;
        // These count the children that are kept, which is independent of `ok`: a refused workout
        // can still hold sequences and cameras.
        size_t sequences, cameras;
        float bpm;
    };
    // In the last two rows a long sequence plays 128 x 128 = 16,384 beats, plus 16,384 repetitions
    // that count one beat each as they name none, 32,768 in all. Two of them reach exactly 65,536
    // and pass. The extra step of 4 x 2 = 8 beats makes 65,544 and fails, yet all three sequences
    // stay in the list. In the second row, reading skips the space and the plus sign and stops at
    // "x", giving 90.5.
    const Row rows[] = {
        {Workout("workoutID=\"w\" baseBPM=\"120\"", sequence), true, 1, 0, 120.0f},
        {Workout("workoutID=\"w\" baseBPM=\" +90.5x\"", sequence), true, 1, 0, 90.5f},
        // Missing mandatory attributes: nothing read, the default tempo stays.
        {Workout("baseBPM=\"120\"", sequence), false, 0, 0, 0.0f},
        {Workout("workoutID=\"w\"", sequence), false, 0, 0, 0.0f},
        // Not a number: -1 and no children.
        {Workout("workoutID=\"w\" baseBPM=\"fast\"", sequence), false, 0, 0, -1.0f},
        {Workout("workoutID=\"w\" baseBPM=\"\"", sequence), false, 0, 0, -1.0f},
        // Cameras alone are not enough.
        {Workout("workoutID=\"w\" baseBPM=\"120\"", "<Camera start=\"1\"/>"), false, 0, 1, 120.0f},
        // A failed sequence is dropped, later children still read.
        {Workout("workoutID=\"w\" baseBPM=\"120\"", badSequence + sequence + "<Camera/>"), false, 1, 1, 120.0f},
        // A failed camera is dropped; the result is false.
        {Workout("workoutID=\"w\" baseBPM=\"120\"", sequence + "<Camera start=\"soon\"/>"), false, 1, 0, 120.0f},
        // Names are case-sensitive; other children are ignored.
        {Workout("workoutID=\"w\" baseBPM=\"120\"", "<sequence>" + std::string(kStep) + "</sequence>"), false, 0,
         0, 120.0f},
        {Workout("workoutID=\"w\" baseBPM=\"120\"", sequence + "<Music/><camera/>"), true, 1, 0, 120.0f},
        // The steps of all sequences together play at most 65,536 beats.
        {Workout("workoutID=\"w\" baseBPM=\"120\"", longSequence + longSequence), true, 2, 0, 120.0f},
        {Workout("workoutID=\"w\" baseBPM=\"120\"", longSequence + longSequence + sequence), false, 3, 0, 120.0f},
    };
    for (const Row& row : rows) {
        auto document = ParseXml(row.xml.c_str());
        WorkoutInfo info;
        EXPECT_EQ(row.ok, info.Load(document->GetRootElement())) << row.xml;
        EXPECT_EQ(row.sequences, info.sequences.size()) << row.xml;
        EXPECT_EQ(row.cameras, info.cameras.size()) << row.xml;
        EXPECT_FLOAT_EQ(row.bpm, info.baseBPM) << row.xml;
    }
}

// A definition whose "baseBPM" is no usable tempo still loads, and plays
// at 120 (the workout and its music both take PlayTempo).
TEST(WorkoutInfoTest, PlayTempoTakesTheRequestThenBaseBpmThen120) {
    const std::string sequence = std::string("<Sequence sequenceID=\"s\">") + kStep + "</Sequence>";
    struct Row {
        const char* base;
        // `bpm` is the tempo asked for, where 0 means no request, and `tempo` is the one that must
        // be played.
        float bpm, tempo;
    };
    // 1 and 1000 are still accepted while 0.5 and 1001 are not. The same test applies to the
    // request and to the base: with base 95, a request of 110 wins, but -5 or 1001 falls back to
    // 95. If both are unusable, as with "nan" and 1e30, the answer is 120.
    const Row rows[] = {
        {"128", 0.0f, 128.0f},   {"95", 110.0f, 110.0f}, {"nan", 0.0f, 120.0f}, {"inf", 0.0f, 120.0f},
        {"-inf", 0.0f, 120.0f},  {"0", 0.0f, 120.0f},    {"-120", 0.0f, 120.0f}, {"1e30", 0.0f, 120.0f},
        {"1000", 0.0f, 1000.0f}, {"1", 0.0f, 1.0f},      {"0.5", 0.0f, 120.0f},  {"95", -5.0f, 95.0f},
        {"95", 1001.0f, 95.0f},  {"nan", 1e30f, 120.0f},
    };
    for (const Row& row : rows) {
        const std::string attributes = std::string("workoutID=\"w\" baseBPM=\"") + row.base + "\"";
        auto document = ParseXml(Workout(attributes.c_str(), sequence).c_str());
        WorkoutInfo info;
        // Loading succeeds even for "nan" or "-120", because they can be read as numbers; whether
        // a tempo can be played is decided later.
        EXPECT_TRUE(info.Load(document->GetRootElement())) << row.base;
        EXPECT_EQ(row.tempo, info.PlayTempo(row.bpm)) << row.base << " " << row.bpm;
    }
    WorkoutInfo info;
    // NaN compares false with everything, so a range check written as "too small or too large"
    // would let it through. Here both the base and the request are NaN.
    info.baseBPM = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(120.0f, info.PlayTempo(std::numeric_limits<float>::quiet_NaN()));
}

TEST(WorkoutInfoTest, RootTextsAndDocumentOrder) {
    // Cameras and sequences alternate so that the checks below show two separate lists, each in
    // document order. The root is called "W", so its name plays no part in loading.
    auto document = ParseXml(
        "<W workoutID=\"demo\" classID=\"c\" trainer=\"t\" baseBPM=\"128\">"
        "<Camera name=\"one\"/><Sequence sequenceID=\"a\"><Animation>x</Animation></Sequence>"
        "<Camera name=\"two\"/><Sequence sequenceID=\"b\"><Animation>y</Animation><Animation>z</Animation></Sequence>"
        "</W>");
    WorkoutInfo info;
    ASSERT_TRUE(info.Load(document->GetRootElement()));
    EXPECT_STREQ("demo", info.workoutID.c_str());
    EXPECT_STREQ("c", info.classID.c_str());
    EXPECT_STREQ("t", info.trainer.c_str());
    // The environment is not given in the text and stays an empty string.
    EXPECT_STREQ("", info.environment.c_str());
    EXPECT_STREQ("a", info.GetSequenceByIndex(0)->sequenceID.c_str());
    EXPECT_STREQ("b", info.GetSequenceByIndex(1)->sequenceID.c_str());
    EXPECT_EQ(nullptr, info.GetSequenceByIndex(2));
    EXPECT_STREQ("one", info.GetCamera(0)->name.c_str());
    EXPECT_STREQ("two", info.GetCamera(1)->name.c_str());
    EXPECT_EQ(nullptr, info.GetCamera(2));
    // This is the largest index there is. A bounds check that adds one to it would wrap round to 0
    // and accept it.
    EXPECT_EQ(nullptr, info.GetCamera(~0ul));
    const SequenceInfo* b = info.GetSequenceByIndex(1);
    EXPECT_STREQ("z", b->GetAnimationByIndex(1)->animationName.c_str());
    // Each step points back to the sequence that holds it, so sequences must not be moved in
    // memory without renewing that pointer.
    EXPECT_EQ(b, b->GetAnimationByIndex(1)->sequence);
    EXPECT_EQ(nullptr, b->GetAnimationByIndex(2));
}

TEST(AnimationInfoTest, AttributesAndResult) {
    struct Row {
        const char* xml;
        bool ok;
        const char* name;
        int repetitions, beats, mood;
        const char* move;
    };
    // Defaults are one repetition, no beats and mood 0; a number that cannot be read becomes -1.
    // Mood names are case-sensitive, and "Playful" and "Relaxed" share the value 2. For the limit,
    // 256 x 256 = 65,536 passes and 257 x 256 = 65,792 fails. 65,537 repetitions of -4 beats count
    // one beat each and fail too. No repetitions of 65,537 beats are refused although the product
    // is 0. Two billion times two billion does not fit in 32 bits, so the product needs a wider
    // type.
    const Row rows[] = {
        {"<Animation>squat</Animation>", true, "squat", 1, 0, 0, ""},
        {"<Animation repetitions=\"4\" beats=\"2\" move=\"m\">lunge</Animation>", true, "lunge", 4, 2, 0, "m"},
        {"<Animation repetitions=\"many\">a</Animation>", false, "a", -1, 0, 0, ""},
        {"<Animation beats=\"\">a</Animation>", false, "a", 1, -1, 0, ""},
        // Every attribute is still read after a failure.
        {"<Animation repetitions=\"x\" beats=\"3\" mood=\"Intense\">a</Animation>", false, "a", -1, 3, 1, ""},
        {"<Animation beats=\"4\"></Animation>", false, "", 1, 4, 0, ""},
        {"<Animation beats=\"4\"/>", false, "", 1, 4, 0, ""},
        {"<Animation mood=\"Playful\">a</Animation>", true, "a", 1, 0, 2, ""},
        {"<Animation mood=\"Relaxed\">a</Animation>", true, "a", 1, 0, 2, ""},
        {"<Animation mood=\"Normal\">a</Animation>", true, "a", 1, 0, 0, ""},
        {"<Animation mood=\"intense\">a</Animation>", true, "a", 1, 0, 0, ""},
        {"<Animation mood=\"Angry\">a</Animation>", true, "a", 1, 0, 0, ""},
        // Out of range clamps (and is more than a workout plays); "%d" stops
        // at the first non-digit.
        {"<Animation repetitions=\"99999999999\" beats=\"-99999999999\">a</Animation>", false, "a", INT_MAX,
         INT_MIN, 0, ""},
        // A step plays at most 65,536 beats; a repetition lasts one beat at least.
        {"<Animation repetitions=\"256\" beats=\"256\">a</Animation>", true, "a", 256, 256, 0, ""},
        {"<Animation repetitions=\"65536\" beats=\"0\">a</Animation>", true, "a", 65536, 0, 0, ""},
        {"<Animation repetitions=\"257\" beats=\"256\">a</Animation>", false, "a", 257, 256, 0, ""},
        {"<Animation repetitions=\"65537\" beats=\"-4\">a</Animation>", false, "a", 65537, -4, 0, ""},
        {"<Animation repetitions=\"0\" beats=\"65537\">a</Animation>", false, "a", 0, 65537, 0, ""},
        {"<Animation repetitions=\"1000000\" beats=\"2000\">a</Animation>", false, "a", 1000000, 2000, 0, ""},
        {"<Animation repetitions=\"2000000000\" beats=\"2000000000\">a</Animation>", false, "a", 2000000000,
         2000000000, 0, ""},
        {"<Animation repetitions=\" 3x\" beats=\"0x10\">a</Animation>", true, "a", 3, 0, 0, ""},
        {"<Animation repetitions=\"-2\">a</Animation>", true, "a", -2, 0, 0, ""},
    };
    for (const Row& row : rows) {
        // The parsed document is held in a variable because the root element handed to Load
        // belongs to it.
        auto document = ParseXml(row.xml);
        AnimationInfo step;
        EXPECT_EQ(row.ok, step.Load(document->GetRootElement())) << row.xml;
        EXPECT_STREQ(row.name, step.animationName.c_str()) << row.xml;
        EXPECT_EQ(row.repetitions, step.repetitions) << row.xml;
        EXPECT_EQ(row.beats, step.beats) << row.xml;
        EXPECT_EQ(row.mood, int(step.mood)) << row.xml;
        EXPECT_STREQ(row.move, step.move.c_str()) << row.xml;
    }
}

TEST(AnimationInfoTest, AnUnknownMoodKeepsTheEarlierOne) {
    auto intense = ParseXml("<Animation mood=\"Intense\">a</Animation>");
    auto unknown = ParseXml("<Animation mood=\"Angry\">a</Animation>");
    // One record is loaded twice on purpose. An unknown mood does not touch the field, so Load
    // does not reset it; in the table above such a mood shows as 0 only because each record is
    // new.
    AnimationInfo step;
    step.Load(intense->GetRootElement());
    step.Load(unknown->GetRootElement());
    EXPECT_EQ(AnimationInfo::MOOD_INTENSE, step.mood);
}

TEST(SequenceInfoTest, OneGoodOneBadStepKeepsTheGoodOne) {
    struct Row {
        const char* xml;
        bool ok;
        size_t steps;
        const char* id;
    };
    // A bad step is dropped and makes the result false, while a child with another name, such as
    // the lower-case "animation", is passed over without harm. A sequence without steps fails as
    // well, but its id has been read by then.
    const Row rows[] = {
        {"<Sequence sequenceID=\"s\"><Animation>a</Animation><Animation></Animation></Sequence>", false, 1, "s"},
        {"<Sequence><Animation>a</Animation><animation>b</animation></Sequence>", true, 1, ""},
        {"<Sequence sequenceID=\"WhiteBlendTransition\"><Animation beats=\"4\">whiteblend</Animation></Sequence>",
         true, 1, "WhiteBlendTransition"},
        {"<Sequence sequenceID=\"empty\"/>", false, 0, "empty"},
    };
    for (const Row& row : rows) {
        auto document = ParseXml(row.xml);
        SequenceInfo sequence;
        EXPECT_EQ(row.ok, sequence.Load(document->GetRootElement())) << row.xml;
        EXPECT_EQ(row.steps, sequence.animations.size()) << row.xml;
        EXPECT_STREQ(row.id, sequence.sequenceID.c_str()) << row.xml;
    }
}

TEST(CameraInfoTest, AttributesAndResult) {
    struct Row {
        const char* xml;
        bool ok;
        float start, duration, beats;
        int type, repetition;
        bool wobble, prio;
        float x, y, z;
    };
    // Only `start` and `duration` can make a camera fail, and they are then 0. Unreadable `beats`
    // and `repetition` keep their default of -1. The type must be exactly "dynamic" to give 1,
    // while "TRUE" is accepted for the wobble effect and "yes" is not. `prio` is true for a number
    // above 0, so 2 sets it and 0 and -3 do not. Exponents are read: "2e1" is 20.
    const Row rows[] = {
        {"<Camera/>", true, 0, 0, -1, 0, -1, false, false, 0, 0, 0},
        {"<Camera start=\"1.5\" duration=\"2.25\" beats=\"8\" repetition=\"3\"/>", true, 1.5f, 2.25f, 8, 0, 3, false,
         false, 0, 0, 0},
        {"<Camera start=\"x\"/>", false, 0, 0, -1, 0, -1, false, false, 0, 0, 0},
        {"<Camera duration=\"\" start=\"2\"/>", false, 2, 0, -1, 0, -1, false, false, 0, 0, 0},
        // Other numbers that fail are ignored.
        {"<Camera beats=\"x\" repetition=\"y\" prio=\"z\" offsetX=\"w\"/>", true, 0, 0, -1, 0, -1, false, false, 0,
         0, 0},
        {"<Camera type=\"dynamic\" wobbleEffect=\"TRUE\" prio=\"2\"/>", true, 0, 0, -1, 1, -1, true, true, 0, 0, 0},
        {"<Camera type=\"Dynamic\" wobbleEffect=\"yes\" prio=\"0\"/>", true, 0, 0, -1, 0, -1, false, false, 0, 0, 0},
        {"<Camera type=\"static\" prio=\"-3\"/>", true, 0, 0, -1, 0, -1, false, false, 0, 0, 0},
        {"<Camera offsetY=\"1.5\"/>", true, 0, 0, -1, 0, -1, false, false, 0, 1.5f, 0},
        {"<Camera offsetX=\"-1\" offsetZ=\"2e1\"/>", true, 0, 0, -1, 0, -1, false, false, -1, 0, 20},
    };
    for (const Row& row : rows) {
        auto document = ParseXml(row.xml);
        CameraInfo camera;
        EXPECT_EQ(row.ok, camera.Load(document->GetRootElement())) << row.xml;
        EXPECT_FLOAT_EQ(row.start, camera.start) << row.xml;
        EXPECT_FLOAT_EQ(row.duration, camera.duration) << row.xml;
        EXPECT_FLOAT_EQ(row.beats, camera.beats) << row.xml;
        EXPECT_EQ(row.type, camera.type) << row.xml;
        EXPECT_EQ(row.repetition, camera.repetition) << row.xml;
        EXPECT_EQ(row.wobble, camera.wobbleEffect) << row.xml;
        EXPECT_EQ(row.prio, camera.prio) << row.xml;
        EXPECT_FLOAT_EQ(row.x, camera.offset.x) << row.xml;
        EXPECT_FLOAT_EQ(row.y, camera.offset.y) << row.xml;
        EXPECT_FLOAT_EQ(row.z, camera.offset.z) << row.xml;
    }
}

TEST(CameraInfoTest, TextsAreCopied) {
    // The four texts all differ, so an attribute stored in the wrong field would show.
    auto document = ParseXml("<Camera name=\"n\" fileName=\"f.mrw\" folder=\"move_cams\" boneName=\"Head\"/>");
    CameraInfo camera;
    ASSERT_TRUE(camera.Load(document->GetRootElement()));
    EXPECT_STREQ("n", camera.name.c_str());
    EXPECT_STREQ("f.mrw", camera.fileName.c_str());
    EXPECT_STREQ("move_cams", camera.folder.c_str());
    EXPECT_STREQ("Head", camera.boneName.c_str());
}

TEST(WorkoutInfoTest, NumbersIgnoreACommaDecimalLocale) {
    // The locale is changed before the parsing and lasts to the end of the test, when the
    // destructor sets "C" again, also after a skip.
    workout_test::CommaLocale comma;
    if (!comma.Active()) GTEST_SKIP() << "no comma-decimal locale on this host";
    auto document = ParseXml(
        "<W workoutID=\"w\" baseBPM=\"120.5\"><Sequence><Animation beats=\"2\">a</Animation></Sequence>"
        "<Camera start=\"1.25\" duration=\"0,5\" offsetX=\"2.5\"/></W>");
    WorkoutInfo info;
    // "0,5" is 0 in the "C" locale, so the camera's duration is 0: a number.
    EXPECT_TRUE(info.Load(document->GetRootElement()));
    // A reader that followed the locale would stop at the point and give 120, and it would read
    // the duration "0,5" as 0.5 instead of 0.
    EXPECT_FLOAT_EQ(120.5f, info.baseBPM);
    ASSERT_NE(nullptr, info.GetCamera(0));
    EXPECT_FLOAT_EQ(1.25f, info.GetCamera(0)->start);
    EXPECT_FLOAT_EQ(0.0f, info.GetCamera(0)->duration);
    EXPECT_FLOAT_EQ(2.5f, info.GetCamera(0)->offset.x);
}

TEST(WorkoutInfoTest, FactoryMakesEachRecordAndClonesDeeply) {
    GenericFactory<Object, String>* factory = GenericFactory<Object, String>::Instance();
    const char* names[] = {"CDATA_WorkoutInfo", "CDATA_SequenceInfo", "CDATA_AnimationInfo", "CDATA_CameraInfo"};
    for (const char* name : names) {
        // The factory hands over a new object that the caller has to delete.
        std::unique_ptr<Object> made(factory->Create(String(name), false));
        ASSERT_NE(nullptr, made) << name;
    }
    std::unique_ptr<Object> workout(factory->Create(String("CDATA_WorkoutInfo"), false));
    // The factory's return type is the common base class, so the cast is what proves that the name
    // is tied to the right record type.
    EXPECT_NE(nullptr, dynamic_cast<WorkoutInfo*>(workout.get()));

    auto document = ParseXml(
        "<W workoutID=\"w\" baseBPM=\"100\"><Sequence><Animation>a</Animation></Sequence><Camera/></W>");
    auto original = std::make_unique<WorkoutInfo>();
    ASSERT_TRUE(original->Load(document->GetRootElement()));
    WorkoutInfo copy(*original);
    // This address is kept only for the comparison below. After the reset it points to freed
    // memory and must not be followed.
    const SequenceInfo* oldSequence = original->GetSequenceByIndex(0);
    original.reset();  // the copy owns its own lists
    ASSERT_NE(nullptr, copy.GetSequenceByIndex(0));
    // The copy was made while the original still existed, so the two sequences cannot have had the
    // same address if the copy was deep.
    EXPECT_NE(oldSequence, copy.GetSequenceByIndex(0));
    // Copying the step's back pointer as it stands would leave it aimed at the deleted original.
    // The copy has to set it to its own sequence.
    EXPECT_EQ(copy.GetSequenceByIndex(0), copy.GetSequenceByIndex(0)->GetAnimationByIndex(0)->sequence);
    EXPECT_STREQ("a", copy.GetSequenceByIndex(0)->GetAnimationByIndex(0)->animationName.c_str());
    EXPECT_NE(nullptr, copy.GetCamera(0));
}

}  // namespace
