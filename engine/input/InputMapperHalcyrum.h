#pragma once
// The engine's mapper, registered as "halcyrum": turns the engine's action
// ids into readings of the remote controller (and its Nunchuk), read back
// through the input controller under the default mapper's raw ids.
//
// Z held turns the +Control Pad from moving into strafing and into the
// output-panel actions; C held turns up/down into the move speed. Left wins
// over right and up over down. 0x40104024..0x40104032 are the memory
// browser's navigation inputs; 0x40104033..0x40104043 a second set nothing
// reads.
#include "engine/input/InputMapperHalcyrumBase.h"

class InputMapperHalcyrum : public InputMapperHalcyrumBase {
public:
    InputMapperHalcyrum() = default;

    // player -1 reads remote 0; ids outside the group and unlisted ids of the
    // group answer NOT_HANDLED (outside the group without any raw read).
    float ReadInput(unsigned id, int player, int param) override;

    float ReadHandlerInput(unsigned id, int player) const;
};
