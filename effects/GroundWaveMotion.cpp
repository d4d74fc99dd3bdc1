/*
 * Draws three random direction components once, then adds them times dt to the offset at each
 * update.
 */
#include "effects/GroundWaveMotion.h"

#include "base/core/Random.h"

void GroundWaveMotion::Update(float dt) {
    if (!drawn) {
        for (float& d : randDir) d = Random::Float();
        drawn = true;
    }
    wave += Vector3(randDir[0], randDir[1], randDir[2]) * dt;
}
