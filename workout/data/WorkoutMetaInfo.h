#pragma once
// A workout's catalogue entry: "wo_meta.xml", plus "wo_fitnesstest.xml" when
// the workout is a fitness test. Copyable by value (strings and lists are
// duplicated).
#include <vector>

#include "base/core/Object.h"
#include "base/core/String.h"
#include "workout/data/EnumHelper.h"

class XmlElement;

namespace CData {

class WorkoutMetaInfo : public Object {
public:
    static const String s_Filename;             // "wo_meta.xml"
    static const String s_FitnessTestFilename;  // "wo_fitnesstest.xml"

    struct SFitnessTestValue {
        u32 age = 0;  // compared unsigned
        s32 valueMale = 0;
        s32 valueFemale = 0;
        bool operator<(const SFitnessTestValue& other) const { return age < other.age; }
    };

    // The values to reach by age bracket, kept sorted by age.
    class CFitnessTestValues {
    public:
        // The value of the first bracket whose age is greater than `age`;
        // 0 when there is none.
        int GetValue(unsigned int age, bool female) const;
        // Inserts after every value of the same or a lower age.
        void Add(const SFitnessTestValue& value);
        // Appends the values and sorts once (stable: equal ages keep the
        // order they had, the values held before first).
        void Add(const std::vector<SFitnessTestValue>& more);
        const std::vector<SFitnessTestValue>& GetValues() const { return values; }

    private:
        std::vector<SFitnessTestValue> values;
    };

    // False, with nothing read, when "classID" or "workoutID" is missing.
    bool Load(XmlElement* root);
    bool CheckMandatoryAttributes(XmlElement* root) const;
    // False, with nothing read, unless "category", "object_name_key" and
    // "result_screen" are all present. Appends to the values to reach.
    bool LoadFitnessTest(XmlElement* root);
    bool IsFitnessTest() const { return fitnessTestCategory != -1; }
    // Weight and unknown categories give 0.
    int GetFocusPoints(SFocusPointCategoryDef::Enum category) const;
    const String& GetWorkoutID() const;
    const CFitnessTestValues& GetFitnessTestValuesToReach() const;

    String directory;  // set by the catalogue: the file's folder, ending in "/"
    String classID;
    String workoutID;
    int balance = 0;
    int flexibility = 0;
    int cardio = 0;
    int strengthUpper = 0;
    int strengthLower = 0;
    int strengthCore = 0;
    int timeframe = 0;
    int fitnessLevel = 0;
    int fitnessTestCategory = -1;  // index in the focus-point table; -1: no fitness test
    String objectNameKey;          // localisation key of the test's name
    int resultScreen = 0;          // index in the result-type table
    bool moveSupport = false;
    bool isLocal = false;  // read from the disc's content folders
    int contentType = 0;   // 0 Local, 1 DLC, 2 Extern
    std::vector<int> intensities;
    CFitnessTestValues fitnessTestValues;
};

}  // namespace CData
