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

    Vector3 direction{1, 0, 0};
    Vector3 normalizedDirection{1, 0, 0};
    Vector3 userDirection{1, 0, 0};
    Vector3 normalizedUserDirection{1, 0, 0};
    bool useUserDirection = false;
    Color color = Color::WHITE;
    Color ambientColor = Color::BLACK;
    Color shadowColor{0.2f, 0.2f, 0.2f, 0.2f};

private:
    static DirectionalLight* current;
};
