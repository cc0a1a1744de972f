// Named keyframe containers for animated parameters: a container holds one
// key per animation frame for one parameter name and writes the value for a
// moment between two keys into every variable bound to that name. The frame
// animation (and other players) own the container lists.
#pragma once

#include "rect.h"
#include "vector2.h"

#include <string>
#include <vector>

namespace KX {

class LuaScript;
class XmlDataReader;

namespace Animation {

// Told after its container has written a new value.
class IListener {
public:
    virtual ~IListener() = default;
    virtual void onApplied() = 0;
};

class IContainer {
public:
    explicit IContainer(const std::string& name) : mName(name) {}
    IContainer(const IContainer&) = delete;
    IContainer& operator=(const IContainer&) = delete;
    // Deletes the listeners.
    virtual ~IContainer();

    // Reads the next key from a frame element or frame table.
    virtual void loadKey(XmlDataReader& reader) = 0;
    virtual void loadKey(LuaScript& script) = 0;
    // Writes the value between key i and key j at fraction t into every target.
    virtual void apply(int i, int j, float t) = 0;
    void evaluate(int i, int j, float t) { apply(i, j, t); }
    // No keys: appends a zero key; index < 0: appends a copy of the last key;
    // otherwise inserts a copy of key index in front of it.
    virtual void insertKey(int index) = 0;
    void duplicateKey(int index) { insertKey(index); }
    virtual void clearKeys() = 0;
    virtual void removeKey(unsigned index) = 0;
    // Same name, flags and keys; no targets and no listeners.
    virtual IContainer* clone() const = 0;

    std::string mName;
    bool mSmooth = false;
    bool mInterpolate = true;
    // Owned.
    std::vector<IListener*> mListeners;
};

// T is Rect or Vector2<float>.
template <class T>
class Container : public IContainer {
public:
    explicit Container(const std::string& name) : IContainer(name) {}

    void loadKey(XmlDataReader& reader) override;
    void loadKey(LuaScript& script) override;
    void apply(int i, int j, float t) override;
    void insertKey(int index) override;
    void clearKeys() override { mKeys.clear(); }
    void removeKey(unsigned index) override;
    IContainer* clone() const override;

    // The value between key i and key j at fraction t.
    T valueAt(int i, int j, float t) const;

    std::vector<T*> mTargets;
    std::vector<T> mKeys;
    // Cleared when the first frame lacks the parameter: it is never written then.
    bool mAnimated = true;
    bool mFirstKeyPending = true;

private:
    void storeKey(bool found, const T& value);
};

extern template class Container<Rect>;
extern template class Container<Vector2<float>>;

// Finds the container of that name in the list (first match, exact compare)
// or appends a new one, and binds target to it. Rectangles step from key to
// key (interpolation off); vectors blend (interpolation on).
template <class T>
Container<T>* bindParameter(std::vector<IContainer*>& list, const std::string& name, T* target);

// The vector binding under the name its players know it by.
Container<Vector2<float>>* addKeyToContainer(std::vector<IContainer*>& list, const std::string& name,
                                             Vector2<float>* target);

} // namespace Animation
} // namespace KX
