#pragma once
// Action codes by name, from Actions.def: the emitter and the VM use these.
#include <cstdint>

namespace swf::script {

enum class Action : uint8_t {
#define SWF_ACTION(code, name, operands, pops, pushes) name = code,
#include "platform/swf/script/Actions.def"
#undef SWF_ACTION
};

}  // namespace swf::script
