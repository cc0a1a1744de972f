/*
 * Animates scene-node parameters of five value types over a sorted list of key frames; each named
 * parameter has a container of keys, one per key frame, that writes into every variable bound to
 * the name. advance moves the time, finds the pair of key frames around it and a blend factor,
 * which a nested track animating mLerpCoeff may scale, and then runs a plan of steps. The plan is
 * built lazily by planSteps after bindings change. It writes constant parameters from stored
 * bytes, blends purely linear float parameters from a shared key table, and hands every other
 * parameter to its container. Key frames are added, moved and removed on the list and on every
 * container together, and the whole track can be saved to and restored from a binary stream.
 */
#include "animationeditor/scene_node_animation.h"

#include "binary_stream.h"
#include "fatal_error.h"
#include "log_system.h"
#include "lua_script_2.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace AE {

namespace {

const char* const kSourceFile = "animationeditor/scene_node_animation";

// Reports through the assertion handler and then traps. It is declared noreturn, so callers such
// as keyAt use their results after it as though execution stops there. The number is only passed
// on to the report.
[[noreturn]] void fail(const std::string& description, int line) {
    KX::assertFailed("KX", description, kSourceFile, line);
    KX::breakpointTrap();
}

// A colour with the same value in all four channels, used as a scalar weight in the colour blends
// below.
KX::Color grey(float w) { return KX::Color(w, w, w, w); }

// Linear blends, one rule per value type.
float lerpValue(float x0, float x1, float t) { return x0 * (1.0f - t) + x1 * t; }

KX::Vector2<float> lerpValue(const KX::Vector2<float>& x0, const KX::Vector2<float>& x1, float t) {
    return lerpVector2(x0, x1, t);
}

// t is quantised to a byte, and the two weights always sum to 255. For example, t=0.5 gives b=127
// and nb=128, so x0 gets the slightly larger weight.
KX::Color lerpValue(const KX::Color& x0, const KX::Color& x1, float t) {
    uint8_t b = uint8_t(int(t * 255.0f));
    uint8_t nb = uint8_t(255 - b);
    KX::Color a = KX::Color::fromBytes(b, b, b, b);
    KX::Color c = KX::Color::fromBytes(nb, nb, nb, nb);
    return (a * x1) + (c * x0);
}

// Example: x0=10, x1=20 and t=0.25 give a=250, blended=750*10+250*20=12500, and a result of 12.
int lerpValue(int x0, int x1, float t) {
    int64_t a = int64_t(t * 1000.0f);
    // Thousandths of the way, truncated toward zero; 64 bits so that large
    // values (frame indices, counters) blend without wrapping.
    int64_t blended = (1000 - a) * int64_t(x0) + a * int64_t(x1);
    return int(blended / 1000);
}

// For t strictly between 0 and 1 the result is true when either key is true; t=0 gives x0 and t=1
// gives x1.
bool lerpValue(bool x0, bool x1, float t) {
    return (float(x0) * (1.0f - t) + float(x1) * t) != 0.0f;
}

// Bezier segments: P1 and P2 are the control points pulled by the keys' offsets.
float bezierValue(const SceneNodeAnimation::Key<float>& k0, const SceneNodeAnimation::Key<float>& k1, float t,
                  float w0, float w1) {
    float u = 1.0f - t;
    float p1 = k0.mValue;
    if (k0.mBezierEnabled) {
        p1 = p1 + w0 * k0.mBezier;
    }
    float p2 = k1.mValue;
    if (k1.mBezierEnabled) {
        p2 = p2 - w1 * k1.mBezier;
    }
    float a = u * u * u * k0.mValue;
    float b = 3.0f * t * u * u * p1;
    float c = 3.0f * t * t * u * p2;
    float d = t * t * t * k1.mValue;
    return a + b + c + d;
}

KX::Vector2<float> bezierValue(const SceneNodeAnimation::Key<KX::Vector2<float>>& k0,
                               const SceneNodeAnimation::Key<KX::Vector2<float>>& k1, float t, float w0, float w1) {
    // Each component is solved as a float curve; both components share the coefficient, frame and
    // flag.
    SceneNodeAnimation::Key<float> ax{k0.mValue.x, k0.mBezier.x, k0.mBezierCoeff, k0.mFrame, k0.mBezierEnabled};
    SceneNodeAnimation::Key<float> bx{k1.mValue.x, k1.mBezier.x, k1.mBezierCoeff, k1.mFrame, k1.mBezierEnabled};
    SceneNodeAnimation::Key<float> ay{k0.mValue.y, k0.mBezier.y, k0.mBezierCoeff, k0.mFrame, k0.mBezierEnabled};
    SceneNodeAnimation::Key<float> by{k1.mValue.y, k1.mBezier.y, k1.mBezierCoeff, k1.mFrame, k1.mBezierEnabled};
    return KX::Vector2<float>(bezierValue(ax, bx, t, w0, w1), bezierValue(ay, by, t, w0, w1));
}

KX::Color bezierValue(const SceneNodeAnimation::Key<KX::Color>& k0, const SceneNodeAnimation::Key<KX::Color>& k1,
                      float t, float w0, float w1) {
    float u = 1.0f - t;
    KX::Color p1 = k0.mValue;
    if (k0.mBezierEnabled) {
        p1 = k0.mValue + (grey(w0) * k0.mBezier);
    }
    KX::Color p2 = k1.mValue;
    if (k1.mBezierEnabled) {
        p2 = k1.mValue - (grey(w1) * k1.mBezier);
    }
    return (grey(u * u * u) * k0.mValue) + (grey(3.0f * t * u * u) * p1) + (grey(3.0f * t * t * u) * p2) +
           (grey(t * t * t) * k1.mValue);
}

// Offsets are truncated to int before the blend, and the weighted sum, taken in double, is
// truncated toward zero.
int bezierValue(const SceneNodeAnimation::Key<int>& k0, const SceneNodeAnimation::Key<int>& k1, float t, float w0,
                float w1) {
    float u = 1.0f - t;
    int p1 = k0.mValue;
    if (k0.mBezierEnabled) {
        p1 = k0.mValue + int(w0 * float(k0.mBezier));
    }
    int p2 = k1.mValue;
    if (k1.mBezierEnabled) {
        p2 = k1.mValue - int(w1 * float(k1.mBezier));
    }
    double v = double(u * u * u) * k0.mValue + double(3.0f * t * u * u) * p1 + double(3.0f * t * t * u) * p2 +
               double(t * t * t) * k1.mValue;
    return int(v);
}

// True when any point that is true has a non-zero weight. A non-zero offset sets P1, but it flips
// P2 away from k1's value.
bool bezierValue(const SceneNodeAnimation::Key<bool>& k0, const SceneNodeAnimation::Key<bool>& k1, float t, float w0,
                 float w1) {
    float u = 1.0f - t;
    bool p1 = k0.mValue;
    if (k0.mBezierEnabled) {
        p1 = k0.mValue || (w0 * float(k0.mBezier) != 0.0f);
    }
    bool p2 = k1.mValue;
    if (k1.mBezierEnabled) {
        p2 = k1.mValue != (w1 * float(k1.mBezier) != 0.0f);
    }
    return (k0.mValue && u * u * u != 0.0f) || (p1 && 3.0f * t * u * u != 0.0f) ||
           (p2 && 3.0f * t * t * u != 0.0f) || (k1.mValue && t * t * t != 0.0f);
}

// Type tag for each value type. The container constructor stores it so that lookups can refuse a
// mismatched type before a static_cast.
template <class T>
SceneNodeAnimation::ValueType valueTypeOf();
template <>
SceneNodeAnimation::ValueType valueTypeOf<float>() { return SceneNodeAnimation::ValueType::Float; }
template <>
SceneNodeAnimation::ValueType valueTypeOf<KX::Vector2<float>>() { return SceneNodeAnimation::ValueType::Vector2; }
template <>
SceneNodeAnimation::ValueType valueTypeOf<KX::Color>() { return SceneNodeAnimation::ValueType::Color; }
template <>
SceneNodeAnimation::ValueType valueTypeOf<int>() { return SceneNodeAnimation::ValueType::Int; }
template <>
SceneNodeAnimation::ValueType valueTypeOf<bool>() { return SceneNodeAnimation::ValueType::Bool; }

// Key records are written as they lie in memory, padding included, so the
// stream layout is the in-memory one: 20 bytes for float, int and colour keys,
// 28 for vectors, 16 for bools.
static_assert(sizeof(SceneNodeAnimation::Key<float>) == 20, "float key record");
static_assert(sizeof(SceneNodeAnimation::Key<KX::Vector2<float>>) == 28, "vector key record");
static_assert(sizeof(SceneNodeAnimation::Key<KX::Color>) == 20, "colour key record");
static_assert(sizeof(SceneNodeAnimation::Key<int>) == 20, "int key record");
static_assert(sizeof(SceneNodeAnimation::Key<bool>) == 16, "bool key record");

} // namespace

// ---------------------------------------------------------------- containers

KX::Vector2<float> lerpVector2(const KX::Vector2<float>& a, const KX::Vector2<float>& b, float t) {
    float u = 1.0f - t;
    float ax = a.x * u;
    float bx = b.x * t;
    float ay = a.y * u;
    float by = b.y * t;
    return KX::Vector2<float>(ax + bx, ay + by);
}

template <class T>
SceneNodeAnimation::Container<T>::Container(const std::string& name) : IContainer(name, valueTypeOf<T>()) {}

// Expects i and j inside the keys; evaluate clamps them. When both keys hold equal values, that
// value comes back unchanged rather than through the blend.
template <class T>
T SceneNodeAnimation::Container<T>::valueAt(unsigned i, unsigned j, float t) const {
    const Key<T>& k0 = mKeys[i];
    if (!mInterpolate || mKeys.size() < 2) {
        return k0.mValue;
    }
    const Key<T>& k1 = mKeys[j];
    if (i == j || (!k0.mBezierEnabled && !k1.mBezierEnabled)) {
        if (k0.mValue == k1.mValue) {
            return k0.mValue;
        }
        return lerpValue(k0.mValue, k1.mValue, t);
    }
    // Both weights use the first key's coefficient.
    float c = k0.mBezierCoeff;
    // Each weight is 1 at one value of t and falls by one per unit of t away from it; w0 peaks at
    // t=1-c and w1 at t=c. With c=0.5, t=0.5 gives w0=w1=1 and t=0 gives w0=w1=0.5.
    float w0 = 1.0f - std::fabs((1.0f - c) - t);
    float w1 = 1.0f - std::fabs(c - t);
    return bezierValue(k0, k1, t, w0, w1);
}

template <class T>
void SceneNodeAnimation::Container<T>::evaluate(unsigned keyIndex, unsigned nextKeyIndex, float t) {
    // Off after a failed first load or a restored disabled flag.
    if (!mEnabled || mKeys.empty()) {
        return;
    }
    // A track whose containers disagree with its key list must not read past the keys.
    unsigned last = unsigned(mKeys.size() - 1);
    unsigned i = keyIndex < last ? keyIndex : last;
    unsigned j = nextKeyIndex < last ? nextKeyIndex : last;
    T value = valueAt(i, j, t);
    for (T* target : mTargets) {
        *target = value;
    }
}

template <class T>
bool SceneNodeAnimation::Container<T>::isConstant() const {
    const T& first = mKeys[0].mValue;
    if (!(first == first)) {
        return false;
    }
    for (const Key<T>& k : mKeys) {
        if (k.mBezierEnabled || std::memcmp(&k.mValue, &first, sizeof(T)) != 0) {
            return false;
        }
    }
    return true;
}

template <class T>
void SceneNodeAnimation::Container<T>::appendSteps(std::vector<Step>& steps, std::vector<float>& columns,
                                                   std::vector<uint32_t>& constants, size_t keyFrames) {
    // evaluate() would change nothing for these.
    if (!mEnabled || mKeys.empty() || mTargets.empty()) {
        return;
    }
    static_assert(std::is_trivially_copyable<T>::value, "values are copied as bytes");
    if (isConstant()) {
        // Example: a Vector2<float> takes (8+3)/4 = 2 words, and a bool takes (1+3)/4 = 1 word
        // whose spare bytes stay zero. Each target gets its own step pointing at the same words.
        const size_t first = constants.size();
        constants.resize(first + (sizeof(T) + 3) / 4, 0);
        std::memcpy(&constants[first], &mKeys[0].mValue, sizeof(T));
        for (T* target : mTargets) {
            Step step;
            step.mDestination = target;
            step.mOperand = uint32_t(first);
            step.mKind = Step::Constant;
            step.mSize = uint16_t(sizeof(T));
            steps.push_back(step);
        }
        return;
    }
    if constexpr (std::is_same<T, float>::value) {
        // One key per key frame (so the track's indices need no clamping),
        // interpolated, no Bezier control: the key table does it.
        bool linear = mInterpolate && mKeys.size() == keyFrames;
        for (const Key<T>& k : mKeys) {
            linear = linear && !k.mBezierEnabled;
        }
        if (linear) {
            // Every earlier linear container pushed exactly keyFrames values, so this quotient is
            // the index of the new column.
            uint32_t column = uint32_t(columns.size() / keyFrames);
            for (const Key<T>& k : mKeys) {
                columns.push_back(k.mValue);
            }
            for (T* target : mTargets) {
                Step step;
                step.mDestination = target;
                step.mOperand = column;
                step.mKind = Step::LinearFloat;
                steps.push_back(step);
            }
            return;
        }
    }
    // Anything else is evaluated by the container itself, once for all its targets, through a step
    // that points at the container.
    Step step;
    step.mDestination = this;
    steps.push_back(step);
}

template <class T>
void SceneNodeAnimation::Container<T>::addKey(int32_t frame, bool deferSort) {
    // The new key copies the value of the key with the highest frame, wherever it sits in the
    // vector. With deferSort set, the keys stay in push order until someone sorts them.
    keysChanged();
    Key<T> key;
    if (!mKeys.empty()) {
        const Key<T>* highest = &mKeys[0];
        for (const Key<T>& k : mKeys) {
            if (k.mFrame > highest->mFrame) {
                highest = &k;
            }
        }
        key.mValue = highest->mValue;
    }
    key.mFrame = frame;
    // No room is reserved ahead: most nodes of a scene carry a single key
    // frame, and every one of their parameters would keep the spare keys.
    mKeys.push_back(key);
    if (!deferSort) {
        sortKeys();
    }
}

namespace {

bool readScriptValue(KX::LuaScript& script, const char* name, float& out) { return script.getFloat(name, &out); }
bool readScriptValue(KX::LuaScript& script, const char* name, int& out) { return script.getInt(name, &out); }
bool readScriptValue(KX::LuaScript& script, const char* name, bool& out) { return script.getBool(name, &out); }
bool readScriptValue(KX::LuaScript& script, const char* name, KX::Vector2<float>& out) {
    return script.getVector2(name, &out);
}
bool readScriptValue(KX::LuaScript& script, const char* name, KX::Color& out) { return script.getColor(name, &out); }

} // namespace

template <class T>
void SceneNodeAnimation::Container<T>::loadKey(KX::LuaScript& script, int32_t frame) {
    if (!mEnabled) {
        return;
    }
    T value = T();
    const bool found = readScriptValue(script, mName.c_str(), value);
    mEnabled = mEnabled && found;
    if (!mFirstLoad && !found) {
        fail(KX::formatString("Failed to load animation parameter %s", mName.c_str()), 418);
    }
    if (found) {
        keysChanged();
        Key<T> key;
        key.mValue = value;
        key.mFrame = frame;
        mKeys.push_back(key);
    }
    mFirstLoad = false;
}

template <class T>
void SceneNodeAnimation::Container<T>::clearKeys() {
    keysChanged();
    mKeys.clear();
}

template <class T>
void SceneNodeAnimation::Container<T>::removeKey(unsigned index) {
    // An out-of-range index removes nothing, but the keys are still resorted.
    keysChanged();
    if (index < mKeys.size()) {
        mKeys.erase(mKeys.begin() + index);
    }
    sortKeys();
}

template <class T>
SceneNodeAnimation::IContainer* SceneNodeAnimation::Container<T>::clone() const {
    Container<T>* copy = new Container<T>(mName);
    copy->mKeys = mKeys;
    copy->mInterpolate = mInterpolate;
    copy->mEnabled = mEnabled;
    copy->mFirstLoad = mFirstLoad;
    return copy;
}

template <class T>
bool SceneNodeAnimation::Container<T>::moveKey(int32_t oldFrame, int32_t newFrame) {
    // Only the first key at oldFrame moves, and the keys are resorted; returns false when no key
    // has that frame.
    keysChanged();
    for (Key<T>& k : mKeys) {
        if (k.mFrame == oldFrame) {
            k.mFrame = newFrame;
            sortKeys();
            return true;
        }
    }
    return false;
}

template <class T>
void SceneNodeAnimation::Container<T>::sortKeys() {
    keysChanged();
    // std::sort is not stable, so keys that share a frame may change order.
    std::sort(mKeys.begin(), mKeys.end(), [](const Key<T>& a, const Key<T>& b) { return a.mFrame < b.mFrame; });
}

template <class T>
void SceneNodeAnimation::Container<T>::writeState(KX::IBinaryStream& stream) const {
    uint32_t count = uint32_t(mKeys.size());
    KX::writeRaw(stream, count);
    for (const Key<T>& k : mKeys) {
        // Padding bytes are zeroed so that equal tracks write equal bytes.
        unsigned char record[sizeof(Key<T>)] = {};
        std::memcpy(record + offsetof(Key<T>, mValue), &k.mValue, sizeof(T));
        std::memcpy(record + offsetof(Key<T>, mBezier), &k.mBezier, sizeof(T));
        std::memcpy(record + offsetof(Key<T>, mBezierCoeff), &k.mBezierCoeff, sizeof(float));
        std::memcpy(record + offsetof(Key<T>, mFrame), &k.mFrame, sizeof(int32_t));
        std::memcpy(record + offsetof(Key<T>, mBezierEnabled), &k.mBezierEnabled, sizeof(bool));
        stream.write(record, sizeof(record));
    }
    KX::writeRaw(stream, mEnabled);
    KX::writeRaw(stream, mFirstLoad);
}

template <class T>
bool SceneNodeAnimation::Container<T>::readState(KX::IBinaryStream& stream) {
    // Keys are cleared first. A failed count read leaves the container empty and a short record
    // clears it again, while a failed flag read keeps the keys and only returns false.
    keysChanged();
    mKeys.clear();
    uint32_t count = 0;
    if (!KX::readRaw(stream, count)) {
        return false;
    }
    for (uint32_t n = 0; n < count; ++n) {
        unsigned char record[sizeof(Key<T>)];
        if (!stream.read(record, sizeof(record))) {
            mKeys.clear();
            return false;
        }
        Key<T> k;
        std::memcpy(&k.mValue, record + offsetof(Key<T>, mValue), sizeof(T));
        std::memcpy(&k.mBezier, record + offsetof(Key<T>, mBezier), sizeof(T));
        std::memcpy(&k.mBezierCoeff, record + offsetof(Key<T>, mBezierCoeff), sizeof(float));
        std::memcpy(&k.mFrame, record + offsetof(Key<T>, mFrame), sizeof(int32_t));
        unsigned char enabled = record[offsetof(Key<T>, mBezierEnabled)];
        k.mBezierEnabled = enabled != 0;
        if constexpr (std::is_same<T, bool>::value) {
            // Any non-zero byte is true; other bytes would be undefined as bool.
            unsigned char v = record[offsetof(Key<T>, mValue)];
            unsigned char b = record[offsetof(Key<T>, mBezier)];
            k.mValue = v != 0;
            k.mBezier = b != 0;
        }
        mKeys.push_back(k);
    }
    unsigned char enabled = 0;
    unsigned char firstLoad = 0;
    // The second flag is read even when the first read fails; any non-zero byte counts as true.
    bool ok = KX::readRaw(stream, enabled);
    ok = KX::readRaw(stream, firstLoad) && ok;
    mEnabled = enabled != 0;
    mFirstLoad = firstLoad != 0;
    return ok;
}

template class SceneNodeAnimation::Container<float>;
template class SceneNodeAnimation::Container<KX::Vector2<float>>;
template class SceneNodeAnimation::Container<KX::Color>;
template class SceneNodeAnimation::Container<int>;
template class SceneNodeAnimation::Container<bool>;

// ---------------------------------------------------------------- the track

SceneNodeAnimation::SceneNodeAnimation(bool withLerpTrack) {
    if (withLerpTrack) {
        createLerpTrack();
    }
}

// The nested track has no lerp track of its own and writes this track's mLerpCoeff through an
// ordinary float binding.
void SceneNodeAnimation::createLerpTrack() {
    mLerpTrack = new SceneNodeAnimation(false);
    mLerpTrack->mIsLerpTrack = true;
    mLerpTrack->bindParameter("mLerpCoeff", &mLerpCoeff);
}

SceneNodeAnimation::SceneNodeAnimation(const SceneNodeAnimation& source)
    : mKeyFrames(source.mKeyFrames), mLooped(source.mLooped), mPlaying(source.mPlaying), mFps(source.mFps),
      mIsLerpTrack(source.mIsLerpTrack), mTime(source.mTime), mCurrentKeyFrame(source.mCurrentKeyFrame),
      mLength(source.mLength), mFrameTime(source.mFrameTime) {
    // Containers are cloned and given this track as owner. Clones carry keys and flags but no
    // targets, so the copy writes nothing until its parameters are bound again.
    mContainers.reserve(source.mContainers.size());
    for (IContainer* c : source.mContainers) {
        IContainer* copy = c->clone();
        copy->setOwner(this);
        mContainers.push_back(copy);
    }
    if (source.mLerpTrack != nullptr) {
        mLerpTrack = new SceneNodeAnimation(*source.mLerpTrack);
        // The copy's coefficient follows its own lerp track, not the source's.
        mLerpTrack->bindParameter("mLerpCoeff", &mLerpCoeff);
    }
}

// The track owns its containers and its lerp track.
SceneNodeAnimation::~SceneNodeAnimation() {
    for (IContainer* c : mContainers) {
        delete c;
    }
    delete mLerpTrack;
}

// Negative times and NaN both become 0.
void SceneNodeAnimation::setTime(float t) { mTime = t > 0.0f ? t : 0.0f; }

int SceneNodeAnimation::findKeyIndex() const {
    size_t n = mKeyFrames.size();
    if (n <= 1) {
        return 0;
    }
    for (size_t i = 0; i + 1 < n; ++i) {
        float k0 = float(uint32_t(mKeyFrames[i])) * mFrameTime;
        float k1 = float(uint32_t(mKeyFrames[i + 1])) * mFrameTime;
        if (k0 <= mTime && mTime < k1) {
            return int(i);
        }
        if (mTime < k0) {
            return -1;
        }
    }
    return int(n - 1);
}

float SceneNodeAnimation::interpolationFactor(int cur, bool before) {
    // Example: key frames 0 and 12 at 24 fps, with mTime 0.25 on key 0, give elapsed 0.25, span
    // 0.5 and t 0.5. On the last key j equals cur, so the span is 0 and t stays 1; before the
    // first key t is 0.
    float elapsed = mTime - float(uint32_t(mCurrentKeyFrame)) * mFrameTime;
    size_t last = mKeyFrames.size() - 1;
    size_t j = size_t(cur) != last ? size_t(cur) + 1 : size_t(cur);
    uint32_t frames = uint32_t(mKeyFrames[j]) - uint32_t(mKeyFrames[size_t(cur)]);
    float span = float(frames) * (1.0f / mFps);
    float t = 1.0f;
    // 1.1920929e-7 is the float epsilon; shorter spans keep t at 1 instead of dividing by almost
    // nothing.
    if (std::fabs(span) > 1.1920929e-7f) {
        t = elapsed / span;
        if (t > 1.0f) {
            t = 1.0f;
        }
    }
    if (before) {
        t = 0.0f;
    }
    // The lerp track is moved to this track's time and evaluated with no step, which writes
    // mLerpCoeff through its binding. With no key frames it would leave the coefficient as it was,
    // so the coefficient is set to 1. The product is clamped to 0..1.
    if (mLerpTrack != nullptr) {
        mLerpTrack->mTime = mTime > 0.0f ? mTime : 0.0f;
        mLerpTrack->advance(0.0f);
        if (mLerpTrack->mKeyFrames.empty()) {
            mLerpCoeff = 1.0f;
        }
        t = mLerpCoeff * t;
        t = std::min(1.0f, std::max(0.0f, t));
    }
    return t;
}

void SceneNodeAnimation::advance(float dt) {
    if (mKeyFrames.empty()) {
        return;
    }
    // mKeyFrames is kept sorted, so the back is the last frame. A track that is not playing still
    // re-evaluates at its current time.
    mLength = mFrameTime * float(uint32_t(mKeyFrames.back()));
    if (!mPlaying) {
        dt = 0.0f;
    }
    mTime = mTime + dt;
    // A time exactly equal to mLength does not wrap. Example: length 1.0 and time 2.5 give n=2 and
    // a new time of 0.5. A looped track of zero length stays at 0, while a non-looped track runs
    // past its end and holds the last key.
    if (mLooped && mTime > mLength) {
        if (mLength > 0.0f) {
            float n = std::trunc(mTime / mLength);
            mTime = mTime - n * mLength;
        } else {
            mTime = 0.0f;
        }
    }
    int i = findKeyIndex();
    int count = int(mKeyFrames.size());
    // Before the first key both indices are 0 with t 0; on the last key both are the last index.
    int cur = std::max(i, 0);
    int next = std::min(i + 1, count - 1);
    bool before = i < 0;
    // Set before interpolationFactor, which measures the elapsed time from it.
    mCurrentKeyFrame = mKeyFrames[size_t(cur)];
    float t = interpolationFactor(cur, before);
    evaluateSteps(unsigned(cur), unsigned(next), t);
}

// Builds one heap block holding the steps, then the key table of linear float columns, then the
// constant words, and records each offset in a member.
void SceneNodeAnimation::planSteps() {
    const size_t keyFrames = mKeyFrames.size();
    std::vector<Step> steps;
    std::vector<float> columns;
    std::vector<uint32_t> constants;
    for (IContainer* c : mContainers) {
        c->appendSteps(steps, columns, constants, keyFrames);
    }
    // Gathered parameter by parameter; a frame reads two key frames' values
    // of every parameter, so they are stored key frame by key frame.
    mKeyTableWidth = keyFrames > 0 ? uint32_t(columns.size() / keyFrames) : 0;
    std::vector<float> table(columns.size());
    // Turns column order into row order: columns [a0 a1 a2 b0 b1 b2] over three key frames become
    // [a0 b0 a1 b1 a2 b2], so row k holds every linear float for key frame k.
    for (size_t column = 0; column < mKeyTableWidth; ++column) {
        for (size_t k = 0; k < keyFrames; ++k) {
            table[k * mKeyTableWidth + column] = columns[column * keyFrames + k];
        }
    }
    static_assert(alignof(Step) % alignof(float) == 0 && alignof(float) == alignof(uint32_t), "block layout");
    // stepBytes is a whole number of Steps, so the table and the constants start at offsets
    // aligned for float and word reads.
    const size_t stepBytes = steps.size() * sizeof(Step);
    const size_t tableBytes = table.size() * sizeof(float);
    const size_t constantBytes = constants.size() * sizeof(uint32_t);
    mStepCount = uint32_t(steps.size());
    mKeyTableOffset = uint32_t(stepBytes);
    mConstantsOffset = uint32_t(stepBytes + tableBytes);
    mPlanBytes = uint32_t(stepBytes + tableBytes + constantBytes);
    // A plan with no bytes is a null pointer.
    mPlan.reset(mPlanBytes > 0 ? new std::byte[mPlanBytes] : nullptr);
    // An empty vector's data() may be null, which memcpy must not see.
    if (stepBytes > 0) {
        std::memcpy(mPlan.get(), steps.data(), stepBytes);
    }
    if (tableBytes > 0) {
        std::memcpy(mPlan.get() + mKeyTableOffset, table.data(), tableBytes);
    }
    if (constantBytes > 0) {
        std::memcpy(mPlan.get() + mConstantsOffset, constants.data(), constantBytes);
    }
    // The plan holds raw pointers to targets and containers; binding and unbinding call
    // invalidateSteps before they change targets.
    mStepsValid = true;
}

void SceneNodeAnimation::evaluateSteps(unsigned keyIndex, unsigned nextKeyIndex, float t) {
    if (!mStepsValid) {
        planSteps();
    }
    if (mStepCount == 0) {
        return;
    }
    const std::byte* plan = mPlan.get();
    const Step* steps = reinterpret_cast<const Step*>(plan);
    const float* table = reinterpret_cast<const float*>(plan + mKeyTableOffset);
    const std::byte* constants = plan + mConstantsOffset;
    // Rows are used without clamping: linear columns exist only for containers with one key per
    // key frame, and advance passes indices below the key frame count.
    const float* row0 = table + size_t(keyIndex) * mKeyTableWidth;
    const float* row1 = table + size_t(nextKeyIndex) * mKeyTableWidth;
    const bool single = mKeyFrames.size() < 2;
    // Steps keep the containers' order, so a target bound to two parameters
    // still ends with the later one's value.
    for (uint32_t i = 0; i < mStepCount; ++i) {
        const Step& step = steps[i];
        switch (step.mKind) {
        case Step::Evaluate:
            static_cast<IContainer*>(step.mDestination)->evaluate(keyIndex, nextKeyIndex, t);
            break;
        case Step::LinearFloat: {
            // The same rule as the container's own evaluation.
            float x0 = row0[step.mOperand];
            float value = x0;
            if (!single) {
                float x1 = row1[step.mOperand];
                if (!(x0 == x1)) {
                    value = lerpValue(x0, x1, t);
                }
            }
            *static_cast<float*>(step.mDestination) = value;
            break;
        }
        case Step::Constant: {
            const std::byte* value = constants + size_t(step.mOperand) * sizeof(uint32_t);
            // Sizes 4 and 8 (float, int, colour and Vector2 values) get fixed-size copies; other
            // sizes, such as a bool's single byte, use the general copy.
            if (step.mSize == 4) {
                std::memcpy(step.mDestination, value, 4);
            } else if (step.mSize == 8) {
                std::memcpy(step.mDestination, value, 8);
            } else {
                std::memcpy(step.mDestination, value, step.mSize);
            }
            break;
        }
        }
    }
}

// Hints only: nothing is read or written. The plan is walked in 64-byte strides, and a null plan
// has zero bytes, so the loop does not run.
void SceneNodeAnimation::prefetch() const {
    __builtin_prefetch(mKeyFrames.data());
    const std::byte* plan = mPlan.get();
    for (uint32_t offset = 0; offset < mPlanBytes; offset += 64) {
        __builtin_prefetch(plan + offset);
    }
}

int SceneNodeAnimation::keyIndexOfFrame(int32_t frame) const {
    for (size_t i = 0; i < mKeyFrames.size(); ++i) {
        if (mKeyFrames[i] == frame) {
            return int(i);
        }
    }
    return -1;
}

bool SceneNodeAnimation::addKeyFrame(int32_t frame) {
    // Frame numbers turn into times as unsigned numbers: a negative one would
    // put its key years after every other.
    if (frame < 0) {
        KX::writeLog("ERROR: Key frame %i refused: frames start at 0", frame);
        return false;
    }
    if (hasKeyFrame(frame)) {
        return false;
    }
    // Each container adds a key copying its latest value and resorts, and the list is resorted
    // too, so key frame index k matches key k of every container.
    for (IContainer* c : mContainers) {
        c->addKey(frame, false);
    }
    mKeyFrames.push_back(frame);
    std::sort(mKeyFrames.begin(), mKeyFrames.end());
    return true;
}

// index is a position in the sorted list and in every container's keys; an out-of-range index
// removes nothing.
void SceneNodeAnimation::removeKeyAt(unsigned index) {
    if (index < mKeyFrames.size()) {
        mKeyFrames.erase(mKeyFrames.begin() + index);
        for (IContainer* c : mContainers) {
            c->removeKey(index);
        }
    }
    std::sort(mKeyFrames.begin(), mKeyFrames.end());
}

bool SceneNodeAnimation::moveKeyFrame(int32_t oldFrame, int32_t newFrame) {
    int index = keyIndexOfFrame(oldFrame);
    if (newFrame == oldFrame || index < 0 || newFrame < 0) {
        return false;
    }
    // A target frame already in use is bumped to the next free one. Example: with frames 0, 5 and
    // 6, moving 0 to 5 ends on 7.
    while (hasKeyFrame(newFrame)) {
        ++newFrame;
    }
    mKeyFrames[size_t(index)] = newFrame;
    for (IContainer* c : mContainers) {
        c->moveKey(oldFrame, newFrame);
    }
    std::sort(mKeyFrames.begin(), mKeyFrames.end());
    return true;
}

bool SceneNodeAnimation::isLooping() const { return !mKeyFrames.empty() && mLooped; }

// Order: every container in binding order, the key frame list, the track fields, then a presence
// byte and the lerp track. readState reads the same order into containers that are already bound.
void SceneNodeAnimation::writeState(KX::IBinaryStream& stream) const {
    for (const IContainer* c : mContainers) {
        c->writeState(stream);
    }
    uint32_t count = uint32_t(mKeyFrames.size());
    KX::writeRaw(stream, count);
    for (int32_t f : mKeyFrames) {
        KX::writeRaw(stream, f);
    }
    KX::writeRaw(stream, mLooped);
    KX::writeRaw(stream, mPlaying);
    KX::writeRaw(stream, mFps);
    KX::writeRaw(stream, mIsLerpTrack);
    KX::writeRaw(stream, mTime);
    KX::writeRaw(stream, mCurrentKeyFrame);
    KX::writeRaw(stream, mLength);
    KX::writeRaw(stream, mFrameTime);
    KX::writeRaw(stream, mLerpCoeff);
    uint8_t hasLerp = mLerpTrack != nullptr ? 1 : 0;
    KX::writeRaw(stream, hasLerp);
    if (mLerpTrack != nullptr) {
        mLerpTrack->writeState(stream);
    }
}

bool SceneNodeAnimation::readState(KX::IBinaryStream& stream) {
    // Records carry no names, so the stream must come from a track that bound the same names and
    // types in the same order.
    bool ok = true;
    for (IContainer* c : mContainers) {
        ok = c->readState(stream) && ok;
    }
    mKeyFrames.clear();
    uint32_t count = 0;
    ok = KX::readRaw(stream, count) && ok;
    // Stops at the first failed frame read.
    for (uint32_t n = 0; ok && n < count; ++n) {
        int32_t frame = 0;
        ok = KX::readRaw(stream, frame);
        if (ok) {
            mKeyFrames.push_back(frame);
        }
    }
    uint8_t looped = 0, playing = 0, isLerp = 0, hasLerp = 0;
    float fps = 24.0f, frameTime = 1.0f / 24.0f;
    ok = KX::readRaw(stream, looped) && ok;
    ok = KX::readRaw(stream, playing) && ok;
    ok = KX::readRaw(stream, fps) && ok;
    ok = KX::readRaw(stream, isLerp) && ok;
    ok = KX::readRaw(stream, mTime) && ok;
    ok = KX::readRaw(stream, mCurrentKeyFrame) && ok;
    ok = KX::readRaw(stream, mLength) && ok;
    ok = KX::readRaw(stream, frameTime) && ok;
    ok = KX::readRaw(stream, mLerpCoeff) && ok;
    ok = KX::readRaw(stream, hasLerp) && ok;
    mLooped = looped != 0;
    mPlaying = playing != 0;
    mIsLerpTrack = isLerp != 0;
    // A zero or broken rate would divide by zero in every later advance.
    if (!(fps > 0.0f) || !(frameTime > 0.0f) || !std::isfinite(fps) || !std::isfinite(frameTime)) {
        ok = false;
        fps = 24.0f;
        frameTime = 1.0f / 24.0f;
    }
    mFps = fps;
    mFrameTime = frameTime;
    // With no presence byte, an existing lerp track is kept as it is; with one, the lerp track is
    // rebuilt and read.
    if (ok && hasLerp == 1) {
        delete mLerpTrack;
        createLerpTrack();
        ok = mLerpTrack->readState(stream);
    }
    // Every container must hold one key per key frame, in the same frames, or
    // evaluation would mix keys of different frames.
    bool fits = ok;
    for (IContainer* c : mContainers) {
        if (c->keyCount() != mKeyFrames.size()) {
            fits = false;
        }
    }
    if (!std::is_sorted(mKeyFrames.begin(), mKeyFrames.end()) ||
        std::adjacent_find(mKeyFrames.begin(), mKeyFrames.end()) != mKeyFrames.end()) {
        fits = false;
    }
    // Any failed read also ends here, since fits starts from ok. All keys are dropped and the time
    // fields are reset, while the flags and rates already read stay.
    if (!fits) {
        mKeyFrames.clear();
        for (IContainer* c : mContainers) {
            c->clearKeys();
        }
        mTime = 0.0f;
        mCurrentKeyFrame = 0;
        mLength = 0.0f;
        mLerpCoeff = 1.0f;
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- binding

SceneNodeAnimation::IContainer* SceneNodeAnimation::findContainer(const std::string& name) const {
    // Names of one track often share their length and first letters (posX,
    // posY, posZ; shear00 to shear11): the last letter tells most apart
    // before the full compare. Key operations ask for parameters in about
    // the order they were bound, so the search starts after the last match.
    const size_t length = name.size();
    const char last = length > 0 ? name[length - 1] : '\0';
    const size_t count = mContainers.size();
    // Example with five containers and a hint of 3: indices 3, 4, 0, 1 and 2 are tried, and the
    // hint moves past the match even though the method is const.
    size_t start = mLookupHint < count ? mLookupHint : 0;
    for (size_t step = 0; step < count; ++step) {
        size_t i = start + step;
        if (i >= count) {
            i -= count;
        }
        const std::string& n = mContainers[i]->mName;
        if (n.size() == length && (length == 0 || n[length - 1] == last) && n == name) {
            mLookupHint = i + 1;
            return mContainers[i];
        }
    }
    return nullptr;
}

template <class T>
SceneNodeAnimation::Container<T>* SceneNodeAnimation::containerForBinding(const std::string& name, ValueType type) {
    // The plan is invalidated on every bind, whether or not a container is created. An existing
    // name bound with another type fails; otherwise the type tag backs the static_cast.
    IContainer* found = findContainer(name);
    invalidateSteps();
    if (found == nullptr) {
        Container<T>* created = new Container<T>(name);
        created->setOwner(this);
        mContainers.push_back(created);
        return created;
    }
    if (found->mValueType != type) {
        fail("Bad type specified", 0);
    }
    return static_cast<Container<T>*>(found);
}

void SceneNodeAnimation::bindParameter(const std::string& name, float* target) {
    Container<float>* c = containerForBinding<float>(name, ValueType::Float);
    // Each bind resets the interpolation flag, overriding a change made through
    // getInterpolationSwitch; a target bound twice is written twice.
    c->mInterpolate = true;
    c->mTargets.push_back(target);
}

void SceneNodeAnimation::bindParameter(const std::string& name, KX::Vector2<float>* target) {
    Container<KX::Vector2<float>>* c = containerForBinding<KX::Vector2<float>>(name, ValueType::Vector2);
    c->mInterpolate = true;
    c->mTargets.push_back(target);
}

void SceneNodeAnimation::bindParameter(const std::string& name, KX::Color* target) {
    Container<KX::Color>* c = containerForBinding<KX::Color>(name, ValueType::Color);
    c->mInterpolate = true;
    c->mTargets.push_back(target);
}

void SceneNodeAnimation::bindParameter(const std::string& name, int* target, bool interpolate) {
    Container<int>* c = containerForBinding<int>(name, ValueType::Int);
    c->mInterpolate = interpolate;
    c->mTargets.push_back(target);
}

void SceneNodeAnimation::bindParameter(const std::string& name, bool* target) {
    Container<bool>* c = containerForBinding<bool>(name, ValueType::Bool);
    // Bool parameters are bound without interpolation.
    c->mInterpolate = false;
    c->mTargets.push_back(target);
}

template <class T>
void SceneNodeAnimation::unbind(const std::string& name, T* target, ValueType type) {
    // Removes every occurrence of target by moving the last entry into its place, so the order of
    // the rest changes. An unknown name is ignored, and an emptied container stays.
    IContainer* found = findContainer(name);
    if (found == nullptr) {
        return;
    }
    if (found->mValueType != type) {
        fail("Bad type specified", 0);
    }
    invalidateSteps();
    TargetList<T>& targets = static_cast<Container<T>*>(found)->mTargets;
    size_t i = 0;
    while (i < targets.size()) {
        if (targets[i] == target) {
            targets[i] = targets.back();
            targets.pop_back();
        } else {
            ++i;
        }
    }
}

void SceneNodeAnimation::unbindParameter(const std::string& name, float* target) {
    unbind(name, target, ValueType::Float);
}

void SceneNodeAnimation::unbindParameter(const std::string& name, KX::Vector2<float>* target) {
    unbind(name, target, ValueType::Vector2);
}

void SceneNodeAnimation::unbindParameter(const std::string& name, int* target) {
    unbind(name, target, ValueType::Int);
}

// ---------------------------------------------------------------- key access

template <class T>
SceneNodeAnimation::Key<T>& SceneNodeAnimation::keyAt(const std::string& name, unsigned index, ValueType type,
                                                       int lineBadIndex, int lineNoName) {
    // Checks the name, then the type, then the index. fail does not return, so the returned
    // reference always names an existing key.
    IContainer* found = findContainer(name);
    if (found == nullptr) {
        fail("Failed to find parameter with specified name", lineNoName);
    }
    // Reading a container as another type would reach past its keys.
    if (found->mValueType != type) {
        fail("Bad type specified", lineNoName);
    }
    Container<T>* c = static_cast<Container<T>*>(found);
    if (index >= c->keys().size()) {
        fail("Bad frameIndex specified", lineBadIndex);
    }
    return c->key(index);
}

float& SceneNodeAnimation::getFloatKey(const std::string& name, unsigned index) {
    // The accessors return references into a key record, so callers edit keys in place.
    return keyAt<float>(name, index, ValueType::Float, 591, 596).mValue;
}

SceneNodeAnimation::Key<float>& SceneNodeAnimation::getFloatKeyRecord(const std::string& name, unsigned index) {
    return keyAt<float>(name, index, ValueType::Float, 591, 596);
}

float& SceneNodeAnimation::getFloatKeyBezier(const std::string& name, unsigned index) {
    return keyAt<float>(name, index, ValueType::Float, 629, 634).mBezier;
}

float& SceneNodeAnimation::getFloatKeyBezierCoeff(const std::string& name, unsigned index) {
    return keyAt<float>(name, index, ValueType::Float, 649, 654).mBezierCoeff;
}

bool& SceneNodeAnimation::getFloatKeyBezierEnabled(const std::string& name, unsigned index) {
    return keyAt<float>(name, index, ValueType::Float, 669, 674).mBezierEnabled;
}

KX::Vector2<float>& SceneNodeAnimation::getVector2Key(const std::string& name, unsigned index) {
    return keyAt<KX::Vector2<float>>(name, index, ValueType::Vector2, 591, 596).mValue;
}

KX::Color& SceneNodeAnimation::getColorKey(const std::string& name, unsigned index) {
    return keyAt<KX::Color>(name, index, ValueType::Color, 591, 596).mValue;
}

int& SceneNodeAnimation::getIntKey(const std::string& name, unsigned index) {
    return keyAt<int>(name, index, ValueType::Int, 591, 596).mValue;
}

bool& SceneNodeAnimation::getBoolKey(const std::string& name, unsigned index) {
    return keyAt<bool>(name, index, ValueType::Bool, 591, 596).mValue;
}

bool& SceneNodeAnimation::getInterpolationSwitch(const std::string& name) {
    // A missing name fails. A flag set here lasts until the next bind of that name.
    IContainer* found = findContainer(name);
    if (found == nullptr) {
        fail("Failed to find parameter with specified name", 615);
    }
    return found->mInterpolate;
}

} // namespace AE
