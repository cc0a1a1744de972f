// A way of playing a level (plain, without refill, fireflies ...), found by
// the level file's type string. The level play code registers the modes
// with the board owner; the level loader switches between them.
#pragma once

namespace M3 {

class ILevelMode {
public:
    virtual ~ILevelMode() = default;
    // The name a level file's mLevelType selects.
    virtual const char* getName() const = 0;
    virtual void onDeactivate() {}
    virtual void onActivate() {}
    // After the level's goals are added.
    virtual void start() {}
    virtual void update(float dt) { (void)dt; }
};

} // namespace M3
