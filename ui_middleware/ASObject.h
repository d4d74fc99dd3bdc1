#pragma once
// A handle on an AS Object of a movie: owns one core reference to it while
// the movie lives. Same life rules as ASValue (-34 once the movie is gone;
// the core reference is not released then, the core that owned it is gone).
#include "ui_middleware/ASValue.h"

namespace vesk {

class ASObject {
public:
    // A new empty object of the player's current movie.
    explicit ASObject(Player* player);
    // Wraps an existing core object (one more core reference).
    ASObject(Player* player, void* object);
    ASObject(const ASObject& other);
    ~ASObject();
    ASObject& operator=(const ASObject& other);

    // -12 when there is no such member; value moves to this object's movie.
    Result GetVariable(const char* name, ASValue& value) const;
    // -35 when the item belongs to another player or a gone movie.
    Result SetVariable(const char* name, const ASValue& value);
    Result SetVariable(const char* name, const ASObject& object);
    Result SetVariable(const char* name, const ASArray& array);

    void* GetObject() const { return m_object; }
    Player* GetPlayer() const;
    const PlayerWeakReference::Ptr& GetMovieReference() const { return m_movie; }

protected:
    struct NewArray {};
    ASObject(Player* player, NewArray);
    Result SetObjectMember(const char* name, void* object, const PlayerWeakReference::Ptr& reference);

    void* m_object = nullptr;
    PlayerWeakReference::Ptr m_movie;
};

}  // namespace vesk
