#pragma once
// The scene's one directional light ("DirectionalLight"): constructing one
// makes it the light Get returns, destroying it clears that.
#include "base/core/Object.h"
#include "base/math/Color.h"
#include "base/math/Vector3.h"

class DirectionalLight : public Object {
public:
    DirectionalLight();
    ~DirectionalLight() override;
    DirectionalLight(const DirectionalLight&) = delete;
    DirectionalLight& operator=(const DirectionalLight&) = delete;

    static DirectionalLight* Get();  // null when none exists
    // out = in normalised; the x axis when its length is not above 1e-6.
    static void NormalizeDirection(const Vector3& in, Vector3& out);

    // "Use User Direction", "User Direction", "Color", "AmbientColor",
    // "Shadow color"; a read "User Direction" is normalised at once.
    void Serialize(Serializer* serializer) override;

    // The direction in use: the user's when switched on, else the scene's.
    const Vector3& GetLightDirection() const { return useUserDirection ? normalizedUserDirection : normalizedDirection; }
    void SetDirection(const Vector3& d);

    // The values of a light just made; readers with no light use them too.
    static constexpr Vector3 DEFAULT_DIRECTION{1, 0, 0};
    static constexpr Color DEFAULT_COLOR = Color::WHITE;
    static constexpr Color DEFAULT_AMBIENT_COLOR = Color::BLACK;
    static constexpr Color DEFAULT_SHADOW_COLOR{0.2f, 0.2f, 0.2f, 0.2f};

    Vector3 direction = DEFAULT_DIRECTION;
    Vector3 normalizedDirection = DEFAULT_DIRECTION;
    Vector3 userDirection = DEFAULT_DIRECTION;
    Vector3 normalizedUserDirection = DEFAULT_DIRECTION;
    bool useUserDirection = false;
    Color color = DEFAULT_COLOR;
    Color ambientColor = DEFAULT_AMBIENT_COLOR;
    Color shadowColor = DEFAULT_SHADOW_COLOR;

private:
    static DirectionalLight* current;
};
