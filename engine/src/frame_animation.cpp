/*
 * Loads timed frames from a Lua "Animation" table and plays them by time. load reads the loop flag
 * and speed, then walks "Frames": each frame gives a duration and a loop coefficient, and every
 * bound track reads its own key from the same frame table. Tracks must therefore be bound before
 * load. update moves mTime, wraps or clamps it, finds the frame and the fraction into it, and has
 * each track apply the frame and its successor at that fraction. getKey reaches one typed key for
 * editing.
 */
#include "frame_animation.h"

#include "animation.h"
#include "fatal_error.h"
#include "lua_script_2.h"
#include "rect.h"
#include "vector2.h"

namespace KX {

// The animation owns its tracks and deletes them with itself.
FrameAnimation::~FrameAnimation() {
    for (Animation::IContainer* track : mTracks) {
        delete track;
    }
}

bool FrameAnimation::loadFromScript(const std::string& table, const std::string& script, const std::string& package) {
    LuaScript lua;
    if (!lua.load(script.c_str(), package.c_str())) {
        return false;
    }
    // With no table name, "Animation" is looked up among the script's globals.
    if (table.empty()) {
        return load(lua);
    }
    if (!lua.openTable(table.c_str())) {
        return false;
    }
    bool loaded = load(lua);
    lua.closeTable();
    return loaded;
}

bool FrameAnimation::load(LuaScript& script) {
    if (!script.openTable("Animation")) {
        return false;
    }
    // Each pushField is paired with a pop so the stack returns to the "Animation" table.
    script.pushField("loop");
    int loop = 0;
    script.readInt(loop);
    script.pop();
    mLoop = loop != 0;
    script.pushField("speedCoef");
    float speed = 1.0f;
    // A missing or non-numeric speedCoef plays at normal speed.
    mSpeed = script.readFloat(speed) ? speed : 1.0f;
    script.pop();

    // Close "Animation" too, so a failed load leaves the stack as it found it.
    if (!script.openTable("Frames")) {
        script.closeTable();
        return false;
    }
    bool ok = true;
    LuaScript::TableIteration it = script.beginTableIteration();
    while (it.hasElement()) {
        if (!script.openElementTable()) {
            // Leave the walk early: its key and value are still on the stack.
            script.pop(2);
            ok = false;
            break;
        }
        script.pushField("duration");
        float duration = 0.0f;
        script.readFloat(duration);
        script.pop();
        mDurations.push_back(duration);
        mTotalDuration += duration;
        script.pushField("loopCoeff");
        float loopCoeff = 1.0f;
        mLoopCoeffs.push_back(script.readFloat(loopCoeff) ? loopCoeff : 1.0f);
        script.pop();
        // One key per frame per track keeps key indices aligned with frame indices.
        for (Animation::IContainer* track : mTracks) {
            track->loadKey(script);
        }
        script.closeTable();
        it.next();
    }
    script.closeTable();
    script.closeTable();
    return ok;
}

unsigned FrameAnimation::currentFrame() const {
    const unsigned n = unsigned(mDurations.size());
    float start = 0.0f;
    for (unsigned k = 0; k < n; ++k) {
        // Frames are half-open spans: durations 0.5 and 0.5 put mTime 0.5 in frame 1.
        if (start <= mTime && mTime < start + mDurations[k]) {
            return k;
        }
        start += mDurations[k];
    }
    return n > 0 ? n - 1 : 0;
}

void FrameAnimation::update(float dt) {
    const unsigned n = unsigned(mDurations.size());
    if (n == 0) {
        return;
    }
    // A negative mFrom means no range; the whole list plays forwards.
    const bool ranged = mFrom >= 0.0f;
    float step = mSpeed * dt;
    if (ranged && mFrom > mTo) {
        step = -step;
    }
    if (!mPlaying) {
        step = 0.0f;
    }
    mTime += step;
    if (ranged) {
        const bool forwards = mFrom < mTo;
        // Overshooting the range end restarts at mFrom when looping, else holds at mTo.
        if ((forwards && mTime > mTo) || (!forwards && mTime < mTo)) {
            mTime = mLoop ? mFrom : mTo;
        }
    } else if (mLoop && mTime > mTotalDuration) {
        // Frames summing to zero cannot be divided by; playback restarts at 0.
        if (mTotalDuration <= 0.0f) {
            mTime = 0.0f;
        } else {
            const float laps = float(int(mTime / mTotalDuration));
            mTime -= laps * mTotalDuration;
        }
    }

    const unsigned index = currentFrame();
    // The last frame blends with itself.
    const unsigned next = index + 1 < n ? index + 1 : n - 1;
    float start = 0.0f;
    for (unsigned k = 0; k < index; ++k) {
        start += mDurations[k];
    }
    float t = 1.0f;
    // Durations 1 and 2 with mTime 2 give index 1, start 1, t 0.5; a zero-length frame counts as
    // finished.
    if (mDurations[index] > 0.0f) {
        t = (mTime - start) / mDurations[index];
        if (t > 1.0f) {
            t = 1.0f;
        }
    }
    mFraction = t;
    for (Animation::IContainer* track : mTracks) {
        track->apply(int(index), int(next), t);
        // Listeners hear of the track's new value right after it is written.
        for (Animation::IListener* listener : track->mListeners) {
            listener->onApplied();
        }
    }
}

void FrameAnimation::clear() {
    mDurations.clear();
    mTotalDuration = 0.0f;
    for (Animation::IContainer* track : mTracks) {
        track->clearKeys();
    }
}

template <class T>
T& FrameAnimation::getKey(const std::string& name, unsigned index) {
    if (index >= mDurations.size()) {
        assertFailed("KX", "Bad frameid specified", "animation", 355);
        breakpointTrap();
    }
    for (Animation::IContainer* track : mTracks) {
        if (track->mName != name) {
            continue;
        }
        // A track of another value type under the same name is not the one asked for.
        Animation::Container<T>* typed = dynamic_cast<Animation::Container<T>*>(track);
        if (typed == nullptr) {
            break;
        }
        // A track bound after the frames were added has fewer keys than frames.
        if (index >= typed->mKeys.size()) {
            assertFailed("KX", "Bad frameid specified", "animation", 355);
            breakpointTrap();
        }
        return typed->mKeys[index];
    }
    assertFailed("KX", "Failed to find parameter with specified name", "animation", 360);
    breakpointTrap();
}

// The template is defined here, so only these two value types can be used from other files.
template Rect& FrameAnimation::getKey<Rect>(const std::string&, unsigned);
template Vector2<float>& FrameAnimation::getKey<Vector2<float>>(const std::string&, unsigned);

} // namespace KX
