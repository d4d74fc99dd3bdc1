/*
 * The base update leaves the projection and the changed flag untouched.
 */
#include "engine/render/Camera.h"

void Camera::Update(float) {}
