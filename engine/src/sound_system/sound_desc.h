// What a sound is loaded from.
#pragma once

#include <string>

namespace KX {

// Group 0 are effects, 1 music, 2 the third group. Priority ranks effects
// against each other when too many want to sound at once.
struct SoundDesc {
    std::string name;
    int group = 0;
    float volume = 1.0f;
    bool loop = false;
    unsigned int priority = 0;
};

// The name the scene graph and game code know the description by.
typedef SoundDesc SoundInfo;

} // namespace KX
