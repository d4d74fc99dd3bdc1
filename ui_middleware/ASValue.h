#pragma once
// One ActionScript value of a movie, held in the core through a holder that
// the movie's registry tracks. A value belongs to the movie that was loaded
// when it was made: it keeps that movie's weak reference, answers -34 once
// the movie is gone, and takes the player's lock for every access. A value
// made without a movie is dead from the start.
#include "ui_middleware/BasicStringInterface.h"
#include "ui_middleware/PlayerWeakReference.h"
#include "ui_middleware/Result.h"

class ASValuePrivate;

namespace vesk {

class ASArray;
class ASObject;
class Movie;
class Player;

class ASValue {
public:
    // 0 undefined, 1 number, 2 boolean, 3 string, 4 object, 5 array, -1
    // anything else (null, clips, functions...).
    enum ValueType : int { kUndefined = 0, kNumber = 1, kBoolean = 2, kString = 3, kObject = 4, kArray = 5,
                           kOther = -1 };

    // The player must have private state.
    explicit ASValue(Player* player);
    ASValue(const ASValuePrivate* holder, Player* player);
    ASValue(const ASValue& other);
    ~ASValue();
    ASValue& operator=(const ASValue& other);

    Result GetType(ValueType& type) const;
    // -1 unless the value has that type.
    Result Get(double& number) const;
    Result Get(bool& flag) const;
    Result Get(BasicStringInterface<char16_t>& text) const;
    // The output must belong to a live movie of the same player, else -35.
    Result Get(ASObject& object) const;
    Result Get(ASArray& array) const;
    Result Set(double number);
    Result Set(bool flag);
    Result Set(const char16_t* text);
    Result Set(const ASObject& object);
    Result Set(const ASArray& array);

    ASValuePrivate* GetASValuePrivate() const { return m_holder; }
    // Null once the movie is gone.
    Player* GetPlayer() const;
    const PlayerWeakReference::Ptr& GetMovieReference() const { return m_movie; }

private:
    friend class ASObject;
    // Takes over a holder the core made for movie's registry in place of the
    // own one (no copy of the value). The caller holds movie's player lock.
    void Adopt(ASValuePrivate* holder, const PlayerWeakReference::Ptr& reference, Movie& movie);
    Result GetScriptObject(int wanted, void*& object) const;
    Result SetScriptObject(void* object);
    void Drop();

    ASValuePrivate* m_holder = nullptr;
    PlayerWeakReference::Ptr m_movie;
};

}  // namespace vesk
