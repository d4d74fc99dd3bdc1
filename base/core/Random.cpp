/*
 * Points Random::generator at the built-in generator before any dynamic initialiser runs.
 */
#include "base/core/Random.h"

RandomGeneratorStd Random::defaultGenerator;
RandomGenerator* Random::generator = &Random::defaultGenerator;
