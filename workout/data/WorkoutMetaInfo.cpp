/*
 * Reads a workout's description from one XML root and its fitness test from another, and answers
 * lookups on both. Load takes the ratings, move support and intensities from child elements;
 * LoadFitnessTest takes its settings from attributes and its target values from a nested list. The
 * two loads fill separate fields and do not depend on each other's order. Target values stay
 * sorted as they are added, because the lookup by age takes the first entry that fits.
 */
#include "workout/data/WorkoutMetaInfo.h"

#include <algorithm>
#include <cstring>

#include "base/core/VortaneAutoRegister.h"
#include "base/xml/XmlElement.h"
#include "workout/data/NumberReader.h"
#include "workout/data/XmlText.h"

namespace CData {

const String WorkoutMetaInfo::s_Filename("wo_meta.xml");
const String WorkoutMetaInfo::s_FitnessTestFilename("wo_fitnesstest.xml");

// Each entry's age is an exclusive upper bound, so the list must be in ascending order of age.
// With entries for 30 and 40, age 29 takes the first, age 30 the second, and age 40 finds none and
// gives 0.
int WorkoutMetaInfo::CFitnessTestValues::GetValue(unsigned int age, bool female) const {
    for (const SFitnessTestValue& value : values) {
        if (value.age > age) return female ? value.valueFemale : value.valueMale;
    }
    return 0;
}

// upper_bound places a value behind those that compare equal, so entries keep the order they were
// added in.
void WorkoutMetaInfo::CFitnessTestValues::Add(const SFitnessTestValue& value) {
    values.insert(std::upper_bound(values.begin(), values.end(), value), value);
}

// The stable sort gives the same order as adding the values one by one: equal ones stay in
// sequence, behind those already held.
void WorkoutMetaInfo::CFitnessTestValues::Add(const std::vector<SFitnessTestValue>& more) {
    values.insert(values.end(), more.begin(), more.end());
    std::stable_sort(values.begin(), values.end());
}

bool WorkoutMetaInfo::CheckMandatoryAttributes(XmlElement* root) const {
    String diagnostics;  // collected for a debugger; nothing shows it
    bool ok = true;
    if (!root->HasAttribute("classID")) {
        diagnostics.Append("Workout is missing the mandatory attribute 'classID'\n");
        ok = false;
    }
    if (!root->HasAttribute("workoutID")) {
        diagnostics.Append("Workout is missing the mandatory attribute 'workoutID'\n");
        ok = false;
    }
    return ok;
}

bool WorkoutMetaInfo::Load(XmlElement* root) {
    if (root == nullptr || !CheckMandatoryAttributes(root)) return false;
    classID = root->GetAttributeValue("classID");
    workoutID = root->GetAttributeValue("workoutID");
    struct Field {
        const char* name;
        int WorkoutMetaInfo::*member;
    };
    // Maps element names to members, so a further integer element needs only a row here. Names
    // match by exact case, and when an element is repeated the last one counts.
    static const Field kFields[] = {
        {"Balance", &WorkoutMetaInfo::balance},           {"Flexibility", &WorkoutMetaInfo::flexibility},
        {"Cardio", &WorkoutMetaInfo::cardio},             {"StrengthUpper", &WorkoutMetaInfo::strengthUpper},
        {"StrengthLower", &WorkoutMetaInfo::strengthLower}, {"StrengthCore", &WorkoutMetaInfo::strengthCore},
        {"Timeframe", &WorkoutMetaInfo::timeframe},       {"FitnessLevel", &WorkoutMetaInfo::fitnessLevel},
    };
    const u32 count = root->GetNumChildren();
    for (u32 i = 0; i < count; ++i) {
        const XmlElement* child = root->GetChild(i);
        if (child == nullptr) continue;
        const char* name = child->GetName();
        for (const Field& field : kFields) {
            if (std::strcmp(name, field.name) == 0) this->*field.member = NumberReader::AtoI(XmlText(child));
        }
        if (std::strcmp(name, "MoveSupport") == 0) {
            // Case is ignored, so "TRUE" counts as well; any other text, "1" included, gives
            // false.
            moveSupport = String(XmlText(child)).CompareNoCase("true") == 0;
        } else if (std::strcmp(name, "Intensities") == 0) {
            const u32 n = child->GetNumChildren();
            // Every child counts whatever its name, and its position becomes the index. Resizing
            // to the child count lets a repeated "Intensities" replace the earlier list.
            intensities.resize(n);
            for (u32 k = 0; k < n; ++k) intensities[k] = NumberReader::AtoI(XmlText(child->GetChild(k)));
        }
    }
    return true;
}

bool WorkoutMetaInfo::LoadFitnessTest(XmlElement* root) {
    // All three attributes are checked before anything is assigned, so a refused root leaves the
    // object unchanged.
    if (root == nullptr || !root->HasAttribute("category") || !root->HasAttribute("object_name_key") ||
        !root->HasAttribute("result_screen")) {
        return false;
    }
    fitnessTestCategory = SEnumHelper<SFocusPointCategoryDef>::FromString(root->GetAttributeValue("category"));
    objectNameKey = root->GetAttributeValue("object_name_key");
    resultScreen = SEnumHelper<SResultTypeDef>::FromString(root->GetAttributeValue("result_screen"));
    const XmlElement* toReach = root->GetChild("ValuesToReach", 0);
    // The list is optional: without it the load succeeds and no values are added.
    if (toReach == nullptr) return true;
    const u32 count = toReach->GetNumChildren();
    // Read whole, then sorted once: a sort per value is quadratic in the file.
    std::vector<SFitnessTestValue> read;
    read.reserve(count);
    for (u32 i = 0; i < count; ++i) {
        const XmlElement* child = toReach->GetChild(i);
        if (child == nullptr || std::strcmp(child->GetName(), "Value") != 0) continue;
        SFitnessTestValue value;
        value.age = u32(NumberReader::AtoI(child->GetAttributeValue("age")));
        value.valueMale = NumberReader::AtoI(child->GetAttributeValue("value_male"));
        value.valueFemale = NumberReader::AtoI(child->GetAttributeValue("value_female"));
        read.push_back(value);
    }
    // Adds to the values already held, so a second load extends the list where the attributes
    // above are overwritten.
    fitnessTestValues.Add(read);
    return true;
}

const String& WorkoutMetaInfo::GetWorkoutID() const { return workoutID; }

const WorkoutMetaInfo::CFitnessTestValues& WorkoutMetaInfo::GetFitnessTestValuesToReach() const {
    return fitnessTestValues;
}

int WorkoutMetaInfo::GetFocusPoints(SFocusPointCategoryDef::Enum category) const {
    switch (category) {
    case SFocusPointCategoryDef::Cardio: return cardio;
    case SFocusPointCategoryDef::Flexibility: return flexibility;
    case SFocusPointCategoryDef::Balance: return balance;
    case SFocusPointCategoryDef::UpperStrength: return strengthUpper;
    case SFocusPointCategoryDef::CoreStrength: return strengthCore;
    case SFocusPointCategoryDef::LowerStrength: return strengthLower;
    // Any other category counts as no points, the same answer as a rating of 0.
    default: return 0;
    }
}

}  // namespace CData

using CDataWorkoutMetaInfo = CData::WorkoutMetaInfo;
VORTANE_AUTO_REGISTER_NAMED(Object, CDataWorkoutMetaInfo, CDATA_MetaInfo, "CDATA_MetaInfo")
