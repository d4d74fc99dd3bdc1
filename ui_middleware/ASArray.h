#pragma once
// A handle on an AS Array of a movie; the rules of ASObject. Indices are
// 32-bit: an index past 2^32 - 1 names no element.
#include "ui_middleware/ASObject.h"

namespace vesk {

class ASArray : public ASObject {
public:
    // A new empty array of the player's current movie.
    explicit ASArray(Player* player);
    ASArray(Player* player, void* object) : ASObject(player, object) {}
    ASArray(const ASArray& other) = default;
    ASArray& operator=(const ASArray& other) = default;

    // -1 when "length" is missing or not a number.
    Result GetLength(unsigned long& length) const;
    // -12 when there is no such element.
    Result Get(unsigned long index, ASValue& value) const;
    // -35 when the item belongs to another player or a gone movie.
    Result Push(const ASValue& value);
    Result Push(const ASObject& object);
};

}  // namespace vesk
