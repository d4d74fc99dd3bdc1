#pragma once
// One workout's definition ("wo_definition.xml"): its sequences of exercise
// steps and its camera shots. Owns both lists; a copy duplicates them. The
// caller of the catalogue's loader owns the record.
#include <vector>

#include "base/core/Object.h"
#include "base/core/String.h"

class XmlElement;

namespace CData {

class CameraInfo;
class SequenceInfo;

class WorkoutInfo : public Object {
public:
    static const String s_Filename;  // "wo_definition.xml"

    WorkoutInfo() = default;
    WorkoutInfo(const WorkoutInfo& other);
    WorkoutInfo& operator=(const WorkoutInfo&) = delete;
    ~WorkoutInfo() override;

    // False when a mandatory attribute is missing or "baseBPM" is no number
    // (nothing more is read then), when a child failed (it is dropped, later
    // children are still read), when no sequence was kept, or when the kept
    // steps hold more than AnimationInfo::kMaxBeats beats in all.
    bool Load(XmlElement* root);
    // False when "workoutID" or "baseBPM" is missing.
    bool CheckMandatoryAttributes(XmlElement* root) const;
    // Null when the index is not below the list's size.
    SequenceInfo* GetSequenceByIndex(unsigned long index) const;
    CameraInfo* GetCamera(unsigned long index) const;

    // The tempos a workout plays at, in beats per minute: finite, from
    // kMinTempo to kMaxTempo. A "baseBPM" outside them still loads.
    static constexpr float kMinTempo = 1.0f;
    static constexpr float kMaxTempo = 1000.0f;
    static constexpr float kDefaultTempo = 120.0f;
    static bool IsUsableTempo(float bpm);
    // The tempo to play at, for the workout and its music alike: bpm when it
    // is usable, else baseBPM when that is, else kDefaultTempo.
    float PlayTempo(float bpm = 0.0f) const;

    String directory;  // set by the catalogue: the file's folder, ending in "/"
    String workoutID;
    String classID;
    String trainer;
    String environment;
    float baseBPM = 0.0f;  // tempo at which the camera times are given
    std::vector<SequenceInfo*> sequences;  // owned, document order
    std::vector<CameraInfo*> cameras;      // owned, document order
};

}  // namespace CData
