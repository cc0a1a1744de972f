// The keyframe track every scene node owns: named parameter containers bound
// to node members, the sorted list of key frames, and the track's clock.
#pragma once

#include "color.h"
#include "vector2.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace KX {
class IBinaryStream;
class LuaScript;
} // namespace KX

namespace AE {

class SceneNodeAnimation {
public:
    class IContainer;

    // One step of the per-frame evaluation, for one target of a parameter:
    // a value that never changes, a linear float whose keys sit in the
    // track's key table, or (Bezier, other types) the container itself.
    // A track's steps, key table and constant values lie in one block, so a
    // frame does not visit the containers of plain parameters.
    struct Step {
        enum Kind : uint16_t { Evaluate, Constant, LinearFloat };
        void* mDestination = nullptr; // the container, or the target
        uint32_t mOperand = 0;        // LinearFloat: key table column; Constant: first word of the value
        uint16_t mKind = Evaluate;
        uint16_t mSize = 0; // Constant: bytes to write
    };

    // Which Container<T> an IContainer is; keeps key lookups by name from
    // reading a container as the wrong type.
    enum class ValueType { Float, Vector2, Color, Int, Bool };

    template <class T>
    struct Key {
        T mValue = T();
        T mBezier = T();
        float mBezierCoeff = 0.5f;
        int32_t mFrame = 0;
        bool mBezierEnabled = false;
    };

    class IContainer {
    public:
        IContainer(const std::string& name, ValueType type) : mName(name), mValueType(type) {}
        virtual ~IContainer() = default;
        // Appends a key at the frame from the field named after the
        // parameter in the script's current table. A parameter absent from
        // the first table is never animated; one that goes missing later is
        // a fatal error.
        virtual void loadKey(KX::LuaScript& script, int32_t frame) = 0;
        virtual void evaluate(unsigned keyIndex, unsigned nextKeyIndex, float t) = 0;
        virtual void addKey(int32_t frame, bool deferSort) = 0;
        virtual void clearKeys() = 0;
        virtual void removeKey(unsigned index) = 0;
        virtual IContainer* clone() const = 0;
        virtual bool moveKey(int32_t oldFrame, int32_t newFrame) = 0;
        virtual void sortKeys() = 0;
        virtual void writeState(KX::IBinaryStream& stream) const = 0;
        virtual bool readState(KX::IBinaryStream& stream) = 0;
        virtual size_t keyCount() const = 0;
        // Appends what evaluating this container every frame amounts to.
        // `columns` gathers the key values of linear float parameters, one
        // run of `keyFrames` values per parameter; `constants` the values of
        // constant ones, each from a word boundary.
        virtual void appendSteps(std::vector<Step>& steps, std::vector<float>& columns,
                                 std::vector<uint32_t>& constants, size_t keyFrames) = 0;

        // The track whose evaluation steps depend on this container's keys.
        void setOwner(SceneNodeAnimation* owner) { mOwner = owner; }

        std::string mName;
        // The owning track reads these two when it plans its frames (after
        // a binding or key change): an integer's interpolation switch may be
        // flipped at any time, as it never leaves the container's own
        // evaluation; other parameters set them through binding and state.
        bool mInterpolate = true;
        bool mEnabled = true;
        bool mFirstLoad = true;
        ValueType mValueType;

    protected:
        void keysChanged() {
            if (mOwner != nullptr) {
                mOwner->mStepsValid = false;
            }
        }

    private:
        SceneNodeAnimation* mOwner = nullptr;
    };

    // The node members bound to one parameter. Nearly every parameter has
    // exactly one, and a level holds thousands of tracks: a single target
    // lives in the record itself rather than in a heap block of its own.
    template <class T>
    class TargetList {
    public:
        TargetList() = default;
        TargetList(const TargetList&) = delete;
        TargetList& operator=(const TargetList&) = delete;
        ~TargetList() {
            if (mCapacity > 1) {
                delete[] mMany;
            }
        }
        size_t size() const { return mSize; }
        bool empty() const { return mSize == 0; }
        T** begin() { return data(); }
        T** end() { return data() + mSize; }
        T* const* begin() const { return data(); }
        T* const* end() const { return data() + mSize; }
        T*& operator[](size_t i) { return data()[i]; }
        T* operator[](size_t i) const { return data()[i]; }
        T*& back() { return data()[mSize - 1]; }
        void pop_back() { --mSize; }
        void push_back(T* target) {
            if (mSize == mCapacity) {
                const uint32_t capacity = mCapacity * 2;
                T** grown = new T*[capacity];
                std::copy(begin(), end(), grown);
                if (mCapacity > 1) {
                    delete[] mMany;
                }
                mMany = grown;
                mCapacity = capacity;
            }
            data()[mSize++] = target;
        }

    private:
        T** data() { return mCapacity > 1 ? mMany : &mOne; }
        T* const* data() const { return mCapacity > 1 ? mMany : &mOne; }

        union {
            T* mOne = nullptr; // while the capacity is 1
            T** mMany;
        };
        uint32_t mSize = 0;
        uint32_t mCapacity = 1;
    };

    template <class T>
    class Container : public IContainer {
    public:
        explicit Container(const std::string& name);
        void loadKey(KX::LuaScript& script, int32_t frame) override;
        void evaluate(unsigned keyIndex, unsigned nextKeyIndex, float t) override;
        void addKey(int32_t frame, bool deferSort) override;
        void clearKeys() override;
        void removeKey(unsigned index) override;
        IContainer* clone() const override;
        bool moveKey(int32_t oldFrame, int32_t newFrame) override;
        void sortKeys() override;
        void writeState(KX::IBinaryStream& stream) const override;
        bool readState(KX::IBinaryStream& stream) override;
        size_t keyCount() const override { return mKeys.size(); }
        void appendSteps(std::vector<Step>& steps, std::vector<float>& columns, std::vector<uint32_t>& constants,
                         size_t keyFrames) override;

        // The value of the segment from key i to key j at factor t.
        T valueAt(unsigned i, unsigned j, float t) const;

        const std::vector<Key<T>>& keys() const { return mKeys; }
        // A key to change: the owning track re-plans its evaluation before
        // its next frame, so the reference is for writing now, not to keep.
        Key<T>& key(unsigned index) {
            keysChanged();
            return mKeys[index];
        }

        TargetList<T> mTargets;

    private:
        // True when every key yields the same bits whatever the segment and
        // factor: equal values (NaN excluded) and no Bezier control.
        bool isConstant() const;

        std::vector<Key<T>> mKeys;
    };

    explicit SceneNodeAnimation(bool withLerpTrack);
    SceneNodeAnimation(const SceneNodeAnimation& source);
    SceneNodeAnimation& operator=(const SceneNodeAnimation&) = delete;
    ~SceneNodeAnimation();

    void advance(float dt);
    void setTime(float t);
    int findKeyIndex() const;
    bool addKeyFrame(int32_t frame);
    void removeKeyAt(unsigned index);
    bool moveKeyFrame(int32_t oldFrame, int32_t newFrame);
    bool isLooping() const;

    // Index of the frame in the key-frame list, -1 when it carries no key.
    int keyIndexOfFrame(int32_t frame) const;
    bool hasKeyFrame(int32_t frame) const { return keyIndexOfFrame(frame) >= 0; }

    void writeState(KX::IBinaryStream& stream) const;
    // False (and the track left without keys) when the record is short or
    // does not fit this track's containers.
    bool readState(KX::IBinaryStream& stream);

    void bindParameter(const std::string& name, float* target);
    void bindParameter(const std::string& name, KX::Vector2<float>* target);
    void bindParameter(const std::string& name, KX::Color* target);
    void bindParameter(const std::string& name, int* target, bool interpolate);
    void bindParameter(const std::string& name, bool* target);

    void unbindParameter(const std::string& name, float* target);
    void unbindParameter(const std::string& name, KX::Vector2<float>* target);
    void unbindParameter(const std::string& name, int* target);

    float& getFloatKey(const std::string& name, unsigned index);
    // The whole key (value, Bezier control, coefficient, switch) in one lookup.
    Key<float>& getFloatKeyRecord(const std::string& name, unsigned index);
    float& getFloatKeyBezier(const std::string& name, unsigned index);
    float& getFloatKeyBezierCoeff(const std::string& name, unsigned index);
    bool& getFloatKeyBezierEnabled(const std::string& name, unsigned index);
    KX::Vector2<float>& getVector2Key(const std::string& name, unsigned index);
    KX::Color& getColorKey(const std::string& name, unsigned index);
    int& getIntKey(const std::string& name, unsigned index);
    bool& getBoolKey(const std::string& name, unsigned index);
    bool& getInterpolationSwitch(const std::string& name);

    IContainer* findContainer(const std::string& name) const;

    // Asks the cache for what the next advance() reads beyond this object:
    // a tree's update calls it a few nodes ahead, so those reads overlap.
    void prefetch() const;

    std::vector<IContainer*> mContainers;
    std::vector<int32_t> mKeyFrames;
    bool mLooped = false;
    bool mPlaying = true;
    float mFps = 24.0f;
    bool mIsLerpTrack = false;
    float mTime = 0.0f;
    int32_t mCurrentKeyFrame = 0;
    float mLength = 0.0f;
    float mFrameTime = 1.0f / 24.0f;
    SceneNodeAnimation* mLerpTrack = nullptr;
    float mLerpCoeff = 1.0f;

    // Where findContainer starts looking: just after its last match.
    mutable size_t mLookupHint = 0;

private:
    void evaluateSteps(unsigned keyIndex, unsigned nextKeyIndex, float t);
    void planSteps();
    void invalidateSteps() { mStepsValid = false; }

    float interpolationFactor(int cur, bool before);
    void createLerpTrack();
    template <class T>
    Container<T>* containerForBinding(const std::string& name, ValueType type);
    template <class T>
    Key<T>& keyAt(const std::string& name, unsigned index, ValueType type, int lineBadIndex, int lineNoName);
    template <class T>
    void unbind(const std::string& name, T* target, ValueType type);

    // The steps, then the key values of the linear float parameters (one
    // row per key frame), then the constant values: a frame reads all three,
    // and a tree's update walks thousands of tracks, so they share a block.
    std::unique_ptr<std::byte[]> mPlan;
    uint32_t mPlanBytes = 0;
    uint32_t mStepCount = 0;
    uint32_t mKeyTableOffset = 0;
    uint32_t mConstantsOffset = 0;
    uint32_t mKeyTableWidth = 0;
    bool mStepsValid = false;
};

// Per-component linear blend of two points, each product rounded to float.
KX::Vector2<float> lerpVector2(const KX::Vector2<float>& a, const KX::Vector2<float>& b, float t);

} // namespace AE
