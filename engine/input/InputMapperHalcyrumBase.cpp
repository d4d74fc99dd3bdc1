/*
 * Walks one constant table while the mapper is constructed and passes each pair to the input
 * controller, so the names are set before a derived constructor's body runs.
 */
#include "engine/input/InputMapperHalcyrumBase.h"

#include "base/input/InputController.h"

namespace {

struct IdName {
    unsigned id;
    const char* name;
};

// Ids from 0x40104024 up have no row, so this table gives them no name; the derived mapper still
// answers them by number.
constexpr IdName kNames[] = {
    {InputMapperHalcyrumBase::CAMERA_ROTATE_X, "halcyrum/camera rotate x"},
    {InputMapperHalcyrumBase::CAMERA_ROTATE_Y, "halcyrum/camera rotate y"},
    {InputMapperHalcyrumBase::CAMERA_MOVE_X, "halcyrum/camera move x"},
    {InputMapperHalcyrumBase::CAMERA_MOVE_Y, "halcyrum/camera move y"},
    {InputMapperHalcyrumBase::CAMERA_STRAFE_X, "halcyrum/camera strafe x"},
    {InputMapperHalcyrumBase::CAMERA_STRAFE_Y, "halcyrum/camera strafe y"},
    {InputMapperHalcyrumBase::CAMERA_MOVE_SPEED, "halcyrum/camera move speed"},
    {InputMapperHalcyrumBase::OUTPUT_PANEL_SHOW, "halcyrum/output panel show"},
    {InputMapperHalcyrumBase::OUTPUT_PANEL_HIDE, "halcyrum/output panel hide"},
    {InputMapperHalcyrumBase::OUTPUT_PANEL_PREVIOUS, "halcyrum/output panel previous"},
    {InputMapperHalcyrumBase::OUTPUT_PANEL_NEXT, "halcyrum/output panel next"},
};

}  // namespace

// Each further mapper constructed repeats the same calls with the same pairs.
InputMapperHalcyrumBase::InputMapperHalcyrumBase() {
    InputController* controller = InputController::Instance();
    for (const IdName& entry : kNames) {
        controller->SetInputId(entry.name, entry.id);
    }
}
