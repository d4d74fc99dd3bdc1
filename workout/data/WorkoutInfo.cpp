/*
 * Reads a workout's attributes, then builds its sequences and cameras from the root's children,
 * and picks the tempo it plays at. Load goes from the mandatory attributes to the tempo, the
 * children and last the total of beats; only the first two end it early. Children that load are
 * kept even when the result is false, and the destructor frees them in either case. Load appends
 * to both lists, so it expects a fresh object.
 */
#include "workout/data/WorkoutInfo.h"

#include <cstring>

#include "base/core/VortaneAutoRegister.h"
#include "base/xml/XmlElement.h"
#include "workout/data/AnimationInfo.h"
#include "workout/data/CameraInfo.h"
#include "workout/data/NumberReader.h"
#include "workout/data/SequenceInfo.h"

namespace CData {

const String WorkoutInfo::s_Filename("wo_definition.xml");

// Each sequence and camera is duplicated because both objects delete their own lists; shared
// pointers would be freed twice.
WorkoutInfo::WorkoutInfo(const WorkoutInfo& other)
    : Object(other),
      directory(other.directory),
      workoutID(other.workoutID),
      classID(other.classID),
      trainer(other.trainer),
      environment(other.environment),
      baseBPM(other.baseBPM) {
    sequences.reserve(other.sequences.size());
    for (const SequenceInfo* sequence : other.sequences) sequences.push_back(new SequenceInfo(*sequence));
    cameras.reserve(other.cameras.size());
    for (const CameraInfo* camera : other.cameras) cameras.push_back(new CameraInfo(*camera));
}

WorkoutInfo::~WorkoutInfo() {
    for (SequenceInfo* sequence : sequences) delete sequence;
    for (CameraInfo* camera : cameras) delete camera;
}

bool WorkoutInfo::IsUsableTempo(float bpm) {
    // Also false for NaN: no comparison holds.
    return bpm >= kMinTempo && bpm <= kMaxTempo;
}

// With baseBPM 90, PlayTempo(0) gives 90 and PlayTempo(140) gives 140. With baseBPM 2000,
// PlayTempo(0) gives 120, since neither value is within the range.
float WorkoutInfo::PlayTempo(float bpm) const {
    if (IsUsableTempo(bpm)) return bpm;
    return IsUsableTempo(baseBPM) ? baseBPM : kDefaultTempo;
}

// Both attributes are tested even when the first is missing, so the diagnostics name every gap.
// The root must not be null; Load checks that first.
bool WorkoutInfo::CheckMandatoryAttributes(XmlElement* root) const {
    // Collected for a debugger; nothing shows it.
    String diagnostics;
    bool ok = true;
    if (!root->HasAttribute("workoutID")) {
        diagnostics.Append("Workout is missing the mandatory attribute 'workoutID'\n");
        ok = false;
    }
    if (!root->HasAttribute("baseBPM")) {
        diagnostics.Append("Workout is missing the mandatory attribute 'baseBPM'\n");
        ok = false;
    }
    return ok;
}

bool WorkoutInfo::Load(XmlElement* root) {
    if (root == nullptr || !CheckMandatoryAttributes(root)) return false;
    workoutID = root->GetAttributeValue("workoutID");
    classID = root->GetAttributeValue("classID");
    trainer = root->GetAttributeValue("trainer");
    environment = root->GetAttributeValue("environment");
    // ScanFloat leaves its output alone on failure, so an unreadable tempo stays at -1. That is
    // outside the usable range, and PlayTempo then falls back to the default.
    baseBPM = -1.0f;
    if (!NumberReader::ScanFloat(root->GetAttributeValue("baseBPM"), baseBPM)) return false;
    bool allLoaded = true;
    const u32 count = root->GetNumChildren();
    for (u32 i = 0; i < count; ++i) {
        XmlElement* child = root->GetChild(i);
        if (child == nullptr) continue;
        if (std::strcmp(child->GetName(), "Sequence") == 0) {
            SequenceInfo* sequence = new SequenceInfo();
            if (sequence->Load(child)) {
                sequences.push_back(sequence);
            } else {
                delete sequence;
                allLoaded = false;
            }
        } else if (std::strcmp(child->GetName(), "Camera") == 0) {
            CameraInfo* camera = new CameraInfo();
            if (camera->Load(child)) {
                cameras.push_back(camera);
            } else {
                delete camera;
                allLoaded = false;
            }
        }
    }
    // The kept steps together, bounded as one step is.
    long long beats = 0;
    // Sequences dropped above no longer count here. The sum is a long long so that many steps,
    // each within the limit, do not overflow it.
    for (const SequenceInfo* sequence : sequences) {
        for (const AnimationInfo* step : sequence->animations) beats += step->StepBeats();
    }
    return allLoaded && !sequences.empty() && beats <= AnimationInfo::kMaxBeats;
}

SequenceInfo* WorkoutInfo::GetSequenceByIndex(unsigned long index) const {
    return index < sequences.size() ? sequences[index] : nullptr;
}

CameraInfo* WorkoutInfo::GetCamera(unsigned long index) const {
    return index < cameras.size() ? cameras[index] : nullptr;
}

}  // namespace CData

using CDataWorkoutInfo = CData::WorkoutInfo;
VORTANE_AUTO_REGISTER_NAMED(Object, CDataWorkoutInfo, CDATA_WorkoutInfo, "CDATA_WorkoutInfo")
