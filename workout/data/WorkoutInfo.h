#pragma once
// One workout's definition ("wo_definition.xml").
// Lacks, until the definitions reader lands: Load, the sequences and camera
// shots, the Object registration. Only the header fields exist.
#include "base/core/String.h"

namespace CData {

class WorkoutInfo {
public:
    String directory;
    String workoutID;
    String classID;
    String trainer;
    String environment;
    float baseBPM = 0.0f;  // tempo at which the camera times are given
};

}  // namespace CData
