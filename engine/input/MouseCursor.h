#pragma once
// The engine's pointer-cursor service: copies the pointer position from the
// input controller once per frame. The frame creates it, updates it after the
// user application and empties it at shutdown; no cursor picture is added
// and nothing reads the position in this program.
#include <map>

#include "base/core/ReferenceCounted.h"
#include "base/core/Singleton.h"
#include "base/core/String.h"
#include "base/math/FRect.h"
#include "base/math/Vector2.h"

class MouseCursor : public Singleton<MouseCursor, 4> {
public:
    // One cursor picture; holds one reference, dropped when the cursor goes.
    class Cursor {
    public:
        // Takes over the caller's reference (null allowed).
        explicit Cursor(const ReferenceCounted* picture = nullptr) : picture(picture) {}
        ~Cursor() {
            if (picture != nullptr) {
                picture->RemoveReference();
            }
        }
        Cursor(const Cursor&) = delete;
        Cursor& operator=(const Cursor&) = delete;

        const ReferenceCounted* GetPicture() const { return picture; }

    private:
        const ReferenceCounted* picture;
    };

    using PointerAreaCorrection = FRect (*)(const FRect& area);

    MouseCursor();
    ~MouseCursor() override;

    void Init();
    // Removes every cursor.
    void Exit();
    // position = ("mouse/position x", "mouse/position y") of any player.
    void Update(float dt);

    const Vector2& GetPosition() const { return position; }

    // The default correction: the area unchanged.
    static FRect CorrectPointerArea(const FRect& area);

    std::map<String, Cursor> cursors;
    Vector2 position;
    PointerAreaCorrection correctPointerArea = &MouseCursor::CorrectPointerArea;
};
