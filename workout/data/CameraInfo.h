#pragma once
// One camera shot of a workout ("Camera" of "wo_definition.xml"). Times are
// seconds at the workout's base tempo.
#include "base/core/Object.h"
#include "base/core/String.h"
#include "base/math/Vector3.h"

class XmlElement;

namespace CData {

class CameraInfo : public Object {
public:
    // Each attribute read only when present; false only when "start" or
    // "duration" is present and no number.
    bool Load(XmlElement* element);

    float start = 0.0f;
    float duration = 0.0f;
    String name;
    String fileName;  // camera animation file
    String folder;    // its folder under the camera folders
    int type = 0;     // 1: "dynamic"
    bool wobbleEffect = false;
    String boneName;  // the trainer's bone the camera looks at
    float beats = -1.0f;  // beats of one loop of the camera animation
    int repetition = -1;  // number of loops
    bool prio = false;
    Vector3 offset = Vector3::ZERO;
};

}  // namespace CData
