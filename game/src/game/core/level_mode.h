// A way of playing a level (plain, without refill, fireflies ...), found by
// the level file's type string. The level play code registers the modes
// with the board owner; the level loader switches between them.
#pragma once

#include <cstdint>

namespace M3 {

class ILevelMode {
public:
    virtual ~ILevelMode() = default;
    // The name a level file's mLevelType selects.
    virtual const char* getName() const = 0;
    virtual void onActivate() {}
    virtual void onDeactivate() {}
    // After the level's goals are added.
    virtual void start() {}
    virtual void update(float dt) { (void)dt; }
    // The level's drawing calls these at fixed points of its layering.
    virtual void drawFirst() {}
    virtual void drawUnderTokens() {}
    virtual void drawOverTokens() {}
    virtual void drawOverInterface() {}
    virtual void drawOverEffects() {}

    // Set while the in-game menu is open over this mode.
    uint8_t mPaused = 0;
    // Set by modes that have no natural end; the interface shows their
    // unlimited variants.
    uint8_t mUnlimited = 0;
};

} // namespace M3
