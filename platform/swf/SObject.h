#pragma once
// One entry of a display list: a character placed at a depth, with its
// transform, colour transform and name; a sprite instance owns the timeline
// of its own children; an edit text keeps the renderer text of its last draw.
#include <cstdint>

#include "platform/swf/Characters.h"

class ScriptThread;
namespace swf::script {
class ScriptObject;
}

class SObject {
public:
    explicit SObject(void* context) : name(swf::Allocator<char>(context)), text(swf::Allocator<char>(context)) {}

    uint16_t depth = 0;
    uint16_t clipDepth = 0;  // non-zero: a mask over the depths up to it
    uint16_t ratio = 0;
    bool visible = true;
    bool attached = false;  // placed by a script: a loop or a goto back of its timeline keeps it
    swf::Character* character = nullptr;
    swf::Matrix matrix;
    swf::CXForm cxform;
    swf::String name;
    ScriptThread* thread = nullptr;  // sprite instances only
    void* rendererText = nullptr;    // edit texts: the renderer text of the last draw
    uint64_t textSerial = 0;         // when rendererText was made (oldest is freed first)
    bool textHasBuffer = false;      // the renderer made a text buffer in it
    float textOriginX = 0, textOriginY = 0;
    swf::script::ScriptObject* script = nullptr;  // edit texts scripts reached: counted, made on first use
    bool hasText = false;                         // a script set text: it replaces the character's
    uint32_t inputRestriction = 0;                // edit texts: bits 20 to 24 ("setinputtexttype")
    swf::String text;
};
