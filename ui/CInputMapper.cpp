#include "ui/CInputMapper.h"

namespace CVesk {

namespace {

struct InputMapperEntry {
    vesk::Player::KeyCode code;
    u32 inputId;
};

constexpr InputMapperEntry kInputMapperTable[] = {
    {32, 0x40604000},  // space
    {33, 0x40604008},  // page up
    {34, 0x40604009},  // page down
    {35, 0x40604007},  // end
    {36, 0x40604006},  // home
    {37, 0x40604010},  // left arrow
    {38, 0x40604011},  // up arrow
    {39, 0x40604012},  // right arrow
    {40, 0x40604013},  // down arrow
    {50, 0x40604001},  // 2
    {52, 0x40604005},  // 4
    {54, 0x40604002},  // 6
    {56, 0x40604004},  // 8
    {83, 0x40604003},  // S
};

}  // namespace

u32 CInputMapper::GetInputId(vesk::Player::KeyCode code) {
    for (const InputMapperEntry& entry : kInputMapperTable) {
        if (entry.code == code) return entry.inputId;
    }
    return 0;
}

}  // namespace CVesk
