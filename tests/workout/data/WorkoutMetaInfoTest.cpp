// Workout metadata ("wo_meta.xml", "wo_fitnesstest.xml") and classes
// ("cl_definition.xml") read from XML texts.
#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "base/core/GenericFactory.h"
#include "base/core/Object.h"
#include "tests/workout/data/XmlFixture.h"
#include "workout/data/ClassInfo.h"
#include "workout/data/EnumHelper.h"
#include "workout/data/WorkoutMetaInfo.h"

using CData::ClassInfo;
using CData::SFocusPointCategoryDef;
using CData::WorkoutMetaInfo;
using workout_test::ParseXml;

namespace {

// Feeds short XML texts to the loaders of workout metadata and classes and checks the fields that
// come out, incomplete and odd input included. The table-driven tests parse a text with ParseXml,
// keep the document in a local while its root element is read, and compare a fresh object with the
// row. A missing mandatory attribute makes the load return false and leaves the fields at their
// initial values. Further tests cover the age lookup of fitness values, copying, creation by
// factory name and the name tables, whose indices are the category and result screen numbers
// expected here.
TEST(WorkoutMetaInfoTest, MandatoryAttributesAndChildren) {
    struct Row {
        const char* xml;
        bool ok;
        int cardio, balance, timeframe;
        bool moveSupport;
    };
    // The second row shows that the mandatory attributes are tested before the children are read:
    // Cardio holds 5, yet cardio stays 0 because classID is missing. Leading blanks are skipped,
    // so " -7" reads -7, while "x1" has no leading number and reads 0. 99999999999 does not fit an
    // int and is expected as INT_MAX. MoveSupport takes "TRUE" but not "yes".
    const Row rows[] = {
        {"<M classID=\"c\"/>", false, 0, 0, 0, false},
        {"<M workoutID=\"w\"><Cardio>5</Cardio></M>", false, 0, 0, 0, false},
        {"<M classID=\"c\" workoutID=\"w\"/>", true, 0, 0, 0, false},
        // atoi: digits up to the first non-digit; no number reads 0.
        {"<M classID=\"c\" workoutID=\"w\"><Cardio>12abc</Cardio></M>", true, 12, 0, 0, false},
        {"<M classID=\"c\" workoutID=\"w\"><Cardio></Cardio><Balance/></M>", true, 0, 0, 0, false},
        {"<M classID=\"c\" workoutID=\"w\"><Cardio> -7</Cardio><Balance>x1</Balance></M>", true, -7, 0, 0, false},
        {"<M classID=\"c\" workoutID=\"w\"><Timeframe>99999999999</Timeframe></M>", true, 0, 0, INT_MAX, false},
        // A later child overwrites; names are exact.
        {"<M classID=\"c\" workoutID=\"w\"><Cardio>1</Cardio><Cardio>2</Cardio><cardio>3</cardio></M>", true, 2, 0,
         0, false},
        {"<M classID=\"c\" workoutID=\"w\"><MoveSupport>TRUE</MoveSupport></M>", true, 0, 0, 0, true},
        {"<M classID=\"c\" workoutID=\"w\"><MoveSupport>yes</MoveSupport></M>", true, 0, 0, 0, false},
    };
    for (const Row& row : rows) {
        auto document = ParseXml(row.xml);
        WorkoutMetaInfo meta;
        // EXPECT rather than ASSERT, so the field checks below also run for rows whose load fails.
        EXPECT_EQ(row.ok, meta.Load(document->GetRootElement())) << row.xml;
        EXPECT_EQ(row.cardio, meta.cardio) << row.xml;
        EXPECT_EQ(row.balance, meta.balance) << row.xml;
        EXPECT_EQ(row.timeframe, meta.timeframe) << row.xml;
        EXPECT_EQ(row.moveSupport, meta.moveSupport) << row.xml;
        // Load by itself does not make the object a fitness test; that takes LoadFitnessTest.
        EXPECT_FALSE(meta.IsFitnessTest()) << row.xml;
    }
}

TEST(WorkoutMetaInfoTest, EveryFieldAndFocusPoint) {
    // The numbers 1 to 8 all differ, so two children stored in each other's field would show.
    // Unknown is skipped without failing the load.
    auto document = ParseXml(
        "<M classID=\"c\" workoutID=\"w\"><Balance>1</Balance><Flexibility>2</Flexibility><Cardio>3</Cardio>"
        "<StrengthUpper>4</StrengthUpper><StrengthLower>5</StrengthLower><StrengthCore>6</StrengthCore>"
        "<Timeframe>7</Timeframe><FitnessLevel>8</FitnessLevel>"
        "<Intensities><I>10</I><Other>20</Other><I>x</I></Intensities><Unknown>9</Unknown></M>");
    WorkoutMetaInfo meta;
    ASSERT_TRUE(meta.Load(document->GetRootElement()));
    EXPECT_STREQ("c", meta.classID.c_str());
    EXPECT_STREQ("w", meta.GetWorkoutID().c_str());
    EXPECT_EQ(7, meta.timeframe);
    EXPECT_EQ(8, meta.fitnessLevel);
    EXPECT_EQ((std::vector<int>{10, 20, 0}), meta.intensities);
    // Needs one entry for each value below Count, or the loop reads past the array. The table
    // order differs from the order in the XML: index 2 is Balance with 1, index 4 StrengthCore
    // with 6 and index 5 StrengthLower with 5. No child sets Weight here, so it stays 0.
    const int expected[] = {3, 2, 1, 4, 6, 5, 0};  // table order: Cardio .. Weight
    for (int c = 0; c < SFocusPointCategoryDef::Count; ++c) {
        EXPECT_EQ(expected[c], meta.GetFocusPoints(SFocusPointCategoryDef::Enum(c))) << c;
    }
    EXPECT_EQ(0, meta.GetFocusPoints(SFocusPointCategoryDef::Count));  // past the table
}

TEST(WorkoutMetaInfoTest, FitnessTestTablesAndValues) {
    struct Row {
        const char* xml;
        bool ok;
        int category, resultScreen;
    };
    // The first row lacks result_screen and is refused before anything is stored: category stays
    // at its initial -1 although "Cardio" is a known name. An unknown name is no reason to refuse:
    // "weight" and "Other" load with true and leave -1. For resultScreen, 0 therefore means either
    // "Default" or not loaded, and -1 an unknown name.
    const Row rows[] = {
        {"<F category=\"Cardio\" object_name_key=\"k\"/>", false, -1, 0},
        {"<F category=\"Weight\" object_name_key=\"k\" result_screen=\"Weight\"/>", true, 6, 2},
        {"<F category=\"LowerStrength\" object_name_key=\"k\" result_screen=\"Default\"/>", true, 5, 0},
        {"<F category=\"weight\" object_name_key=\"k\" result_screen=\"Other\"/>", true, -1, -1},
        {"<F category=\"Flexibility\" object_name_key=\"\" result_screen=\"Flexibility\"/>", true, 1, 1},
    };
    for (const Row& row : rows) {
        auto document = ParseXml(row.xml);
        WorkoutMetaInfo meta;
        EXPECT_EQ(row.ok, meta.LoadFitnessTest(document->GetRootElement())) << row.xml;
        EXPECT_EQ(row.category, meta.fitnessTestCategory) << row.xml;
        EXPECT_EQ(row.resultScreen, meta.resultScreen) << row.xml;
    }
    auto weight = ParseXml("<F category=\"Weight\" object_name_key=\"k\" result_screen=\"Weight\"/>");
    WorkoutMetaInfo meta;
    ASSERT_TRUE(meta.LoadFitnessTest(weight->GetRootElement()));
    EXPECT_TRUE(meta.IsFitnessTest());
    EXPECT_STREQ("k", meta.objectNameKey.c_str());
    // The Weight category marks what the test belongs to; it gives no focus points.
    EXPECT_EQ(0, meta.GetFocusPoints(SFocusPointCategoryDef::Weight));
}

TEST(WorkoutMetaInfoTest, ValuesToReachAreSortedByAgeAndAppended) {
    // The ages are out of order and 20 occurs twice, to test the sorting. Only Value elements
    // count, so Other with age 25 is ignored, and the second ValuesToReach block with age 10 adds
    // nothing, which leaves four values.
    auto document = ParseXml(
        "<F category=\"Cardio\" object_name_key=\"k\" result_screen=\"Default\"><ValuesToReach>"
        "<Value age=\"40\" value_male=\"400\" value_female=\"401\"/>"
        "<Value age=\"20\" value_male=\"200\" value_female=\"201\"/>"
        "<Other age=\"25\"/>"
        "<Value age=\"30\" value_male=\"300\"/>"
        "<Value age=\"20\" value_male=\"202\"/>"
        "</ValuesToReach><ValuesToReach><Value age=\"10\"/></ValuesToReach></F>");
    WorkoutMetaInfo meta;
    ASSERT_TRUE(meta.LoadFitnessTest(document->GetRootElement()));
    // Held by reference, so the checks after the second load see the grown list.
    const auto& values = meta.fitnessTestValues.GetValues();
    ASSERT_EQ(4u, values.size());
    EXPECT_EQ(20u, values[0].age);
    EXPECT_EQ(200, values[0].valueMale);  // equal ages keep file order
    EXPECT_EQ(20u, values[1].age);
    EXPECT_EQ(202, values[1].valueMale);
    EXPECT_EQ(30u, values[2].age);
    EXPECT_EQ(40u, values[3].age);
    EXPECT_EQ(0, values[2].valueFemale);  // absent: 0
    struct Row {
        unsigned age;
        bool female;
        int value;
    };
    // The lookup takes the first value whose age is strictly above the one asked for. Age 19 finds
    // the first of the two 20s and gives 200, but age 20 already moves on to 30 and gives 300.
    // From 40 on no entry is left and the result is 0. Age 25 for a woman also gives 0, because
    // the entry for 30 has no female value.
    const Row rows[] = {{25, false, 300}, {25, true, 0}, {0, true, 201}, {19, false, 200}, {20, false, 300},
                        {39, true, 401}, {40, true, 0},  {40, false, 0}, {~0u, false, 0}};
    for (const Row& row : rows) {
        EXPECT_EQ(row.value, meta.GetFitnessTestValuesToReach().GetValue(row.age, row.female)) << row.age << row.female;
    }
    // A second load appends; equal ages: the values held before come first.
    ASSERT_TRUE(meta.LoadFitnessTest(document->GetRootElement()));
    ASSERT_EQ(8u, values.size());
    // The order holds across both loads: four values of age 20 lead, followed by two of 30 and two
    // of 40.
    const int males[] = {200, 202, 200, 202};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(males[i], values[size_t(i)].valueMale) << i;
}

TEST(WorkoutMetaInfoTest, CopiesAreIndependent) {
    auto document = ParseXml(
        "<M classID=\"c\" workoutID=\"w\"><Intensities><I>1</I></Intensities></M>");
    // On the heap, so that the original can be destroyed before the copy is looked at.
    auto original = std::make_unique<WorkoutMetaInfo>();
    ASSERT_TRUE(original->Load(document->GetRootElement()));
    WorkoutMetaInfo::SFitnessTestValue value;
    value.age = 30;
    original->fitnessTestValues.Add(value);
    WorkoutMetaInfo copy(*original);
    // The changes come after the copy was made; a list or text shared between the two objects
    // would show them below.
    original->intensities[0] = 5;
    original->workoutID = "changed";
    original.reset();
    EXPECT_STREQ("w", copy.workoutID.c_str());
    EXPECT_EQ(std::vector<int>{1}, copy.intensities);
    EXPECT_EQ(1u, copy.fitnessTestValues.GetValues().size());
}

TEST(ClassInfoTest, MandatoryAttributesAndChildren) {
    struct Row {
        const char* xml;
        bool ok;
        int priority, color;
        bool hideShoes, containsClasses, containsFitnessTests;
        const char* character;
    };
    // The flags are read in two ways. HideShoes goes by its text, so "True" sets it and "1" does
    // not. ContainsClasses and ContainsFitnessTests go by the presence of the element: even
    // "false" inside ContainsClasses sets the flag. The lower-case character element is not
    // recognised, and priority "3x" reads 3.
    const Row rows[] = {
        {"<C classID=\"c\"/>", false, 0, 0, false, false, false, ""},
        {"<C priority=\"1\"/>", false, 0, 0, false, false, false, ""},
        {"<C classID=\"c\" priority=\"3x\"/>", true, 3, 0, false, false, false, ""},
        {"<C classID=\"c\" priority=\"\"><Character>t</Character><ColorScheme>BLUE</ColorScheme></C>", true, 0, 2,
         false, false, false, "t"},
        {"<C classID=\"c\" priority=\"1\"><ColorScheme>green</ColorScheme><ColorScheme>pink</ColorScheme></C>", true,
         1, 3, false, false, false, ""},
        {"<C classID=\"c\" priority=\"1\"><HideShoes>True</HideShoes><ContainsFitnessTests/></C>", true, 1, 0, true,
         false, true, ""},
        {"<C classID=\"c\" priority=\"1\"><ContainsClasses>false</ContainsClasses></C>", true, 1, 0, false, true,
         false, ""},
        {"<C classID=\"c\" priority=\"1\"><character>t</character><HideShoes>1</HideShoes></C>", true, 1, 0, false,
         false, false, ""},
    };
    for (const Row& row : rows) {
        auto document = ParseXml(row.xml);
        ClassInfo info;
        EXPECT_EQ(row.ok, info.Load(document->GetRootElement())) << row.xml;
        EXPECT_EQ(row.priority, info.priority) << row.xml;
        EXPECT_EQ(row.color, info.colorScheme) << row.xml;
        EXPECT_EQ(row.hideShoes, info.hideShoes) << row.xml;
        EXPECT_EQ(row.containsClasses, info.containsClasses) << row.xml;
        EXPECT_EQ(row.containsFitnessTests, info.containsFitnessTests) << row.xml;
        EXPECT_STREQ(row.character, info.character.c_str()) << row.xml;
    }
}

TEST(ClassInfoTest, TextsAndFactoryNames) {
    auto document = ParseXml(
        "<C classID=\"demo_class\" priority=\"1\"><Character>demo_trainer</Character>"
        "<Environment>demo_level</Environment><Music>m.ogg</Music></C>");
    ClassInfo info;
    ASSERT_TRUE(info.Load(document->GetRootElement()));
    // The texts are checked on the copy, which covers loading and copying at once.
    ClassInfo copy(info);
    EXPECT_STREQ("demo_class", copy.classID.c_str());
    EXPECT_STREQ("demo_level", copy.environment.c_str());
    EXPECT_STREQ("m.ogg", copy.music.c_str());
    GenericFactory<Object, String>* factory = GenericFactory<Object, String>::Instance();
    // The caller owns what Create returns, hence the unique_ptr.
    std::unique_ptr<Object> meta(factory->Create(String("CDATA_MetaInfo"), false));
    std::unique_ptr<Object> cls(factory->Create(String("CDATA_ClassInfo"), false));
    // dynamic_cast also yields null for a null pointer, so an unregistered name fails here just as
    // a wrong class does.
    EXPECT_NE(nullptr, dynamic_cast<WorkoutMetaInfo*>(meta.get()));
    EXPECT_NE(nullptr, dynamic_cast<ClassInfo*>(cls.get()));
}

TEST(EnumHelperTest, NamesAreCaseSensitiveInTableOrder) {
    using Focus = CData::SEnumHelper<SFocusPointCategoryDef>;
    using Result = CData::SEnumHelper<CData::SResultTypeDef>;
    EXPECT_EQ(0, Focus::FromString("Cardio"));
    EXPECT_EQ(3, Focus::FromString("UpperStrength"));
    EXPECT_EQ(-1, Focus::FromString("cardio"));
    EXPECT_EQ(-1, Focus::FromString(""));
    EXPECT_STREQ("Weight", Focus::s_String[6]);
    EXPECT_EQ(1, Result::FromString("Flexibility"));
    // Each enum has its own table: "Cardio" is index 0 of the focus points but unknown to the
    // result types.
    EXPECT_EQ(-1, Result::FromString("Cardio"));
}

}  // namespace
