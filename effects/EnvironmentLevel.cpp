/*
 * Supplies the default drawable: the animated model itself, unwrapped, so the pointer returned is
 * the one passed in.
 */
#include "effects/EnvironmentLevel.h"

#include "engine/animation/AnimatedModel.h"

Model* EnvironmentLevel::CreateEnvironmentModel(AnimatedModel* model) { return model; }
