// One slot of an emitter's particle pool. Affectors index their own
// per-particle data by the slot number.
#pragma once

#include "color.h"
#include "vector2.h"

#include <cstdint>

namespace KX {

class ParticleTail;

struct Particle {
    bool dead = true;
    Vector2<float> position;
    float angle = 0.0f; // degrees
    float remainingLife = 0.0f;
    float age = 0.0f;
    Color color;
    Vector2<float> scale{1.0f, 1.0f};
    ParticleTail* tail = nullptr; // owned; survives clearing
    int32_t nextFree = -1;

    // Back to a free record; the tail stays attached.
    void clear() {
        ParticleTail* kept = tail;
        *this = Particle();
        tail = kept;
    }
};

} // namespace KX
