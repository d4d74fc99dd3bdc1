/*
 * Reads one exercise step from its XML element and decides whether it can be played. Load fills
 * the fields first and judges them at the end, through StepBeats, so a refused step still holds
 * what was read; the result alone tells the caller not to use it.
 */
#include "workout/data/AnimationInfo.h"

#include <algorithm>

#include "base/core/VortaneAutoRegister.h"
#include "base/xml/XmlElement.h"
#include "workout/data/NumberReader.h"
#include "workout/data/XmlText.h"

namespace CData {
namespace {

// An attribute present: -1, then "%d"; false when that finds no number.
bool ReadCount(const XmlElement* element, const char* name, int& field) {
    if (!element->HasAttribute(name)) return true;
    field = -1;
    return NumberReader::ScanInt(element->GetAttributeValue(name), field);
}

}  // namespace

// Widened before the product, as two large ints could overflow. 4 repetitions of 0 beats give 4;
// -1 repetitions give 0.
long long AnimationInfo::StepBeats() const {
    return (long long)std::max(repetitions, 0) * (long long)std::max(beats, 1);
}

bool AnimationInfo::Load(XmlElement* element) {
    if (element == nullptr) return false;
    bool ok = true;
    animationName = XmlText(element);
    ok = ReadCount(element, "repetitions", repetitions) && ok;
    ok = ReadCount(element, "beats", beats) && ok;
    if (element->HasAttribute("move")) move = element->GetAttributeValue("move");
    if (element->HasAttribute("mood")) {
        const String word(element->GetAttributeValue("mood"));
        if (word.Compare("Normal") == 0 || word.Compare("") == 0) {
            mood = MOOD_NORMAL;
        } else if (word.Compare("Intense") == 0) {
            mood = MOOD_INTENSE;
        } else if (word.Compare("Relaxed") == 0 || word.Compare("Playful") == 0) {
            mood = MOOD_RELAXED;
        }  // other words leave the mood as it was
    }
    // beats has its own test because zero repetitions hide it in the product: 0 times 70000 is 0.
    const bool playable = beats <= kMaxBeats && StepBeats() <= kMaxBeats;
    return ok && playable && animationName.Length() > 0;
}

}  // namespace CData

using CDataAnimationInfo = CData::AnimationInfo;
VORTANE_AUTO_REGISTER_NAMED(Object, CDataAnimationInfo, CDATA_AnimationInfo, "CDATA_AnimationInfo")
