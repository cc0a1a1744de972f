// Plays a list of timed frames read from a Lua "Animation" table and drives
// the parameters bound to it: each frame has a duration and, per bound
// parameter, one key; advancing finds the current frame and the fraction into
// it and lets every track write its value.
#pragma once

#include <string>
#include <vector>

namespace KX {

class LuaScript;

namespace Animation {
class IContainer;
}

class FrameAnimation {
public:
    FrameAnimation() = default;
    FrameAnimation(const FrameAnimation&) = delete;
    FrameAnimation& operator=(const FrameAnimation&) = delete;
    ~FrameAnimation();

    // Reads "Animation" from the global table named table, or the global
    // "Animation" when table is empty. False when the script, the table or the
    // animation cannot be read.
    bool loadFromScript(const std::string& table, const std::string& script, const std::string& package);
    // Reads "Animation" from the script's current table (or its globals).
    // Appends frames: loading twice without clear doubles them.
    bool load(LuaScript& script);

    void update(float dt);
    // Index of the frame that holds mTime; the last frame past either end.
    unsigned currentFrame() const;
    // The fraction into the current frame the last update applied.
    float getFraction() const { return mFraction; }
    unsigned getFrameCount() const { return unsigned(mDurations.size()); }
    // Drops the frames and every track's keys; the tracks stay bound.
    void clear();

    // The key of frame index in the T track of that name. A frame past the
    // last, or no such track, is a fatal error: callers check their index
    // against getFrameCount() and only ask for tracks they bound.
    // T is Rect or Vector2<float>.
    template <class T>
    T& getKey(const std::string& name, unsigned index);

    std::vector<Animation::IContainer*> mTracks;
    std::vector<float> mDurations;
    std::vector<float> mLoopCoeffs;
    float mTime = 0.0f;
    float mTotalDuration = 0.0f;
    bool mLoop = false;
    bool mPlaying = true;
    float mSpeed = 1.0f;
    // A play range; negative mFrom means none. mTo < mFrom plays backwards.
    float mFrom = -1.0f;
    float mTo = -1.0f;

private:
    float mFraction = 0.0f;
};

} // namespace KX
