/*
 * Keeps a keyframe list for each named Rect or Vector2<float> parameter and writes the value for a
 * point between two keys into every variable bound to that name. Keys are read one frame at a time
 * from XML or Lua. A parameter missing from the first frame switches its container off without a
 * report, while one missing from a later frame raises an assertion. apply clamps the key indices,
 * picks a step, a linear blend or a smooth quadratic curve, and assigns the result to each target.
 */
#include "animation.h"

#include "fatal_error.h"
#include "lua_script_2.h"
#include "xml_data_reader.h"

namespace KX {
namespace Animation {

namespace {

Rect scaled(const Rect& r, float k) { return Rect(r.left * k, r.top * k, r.right * k, r.bottom * k); }
Rect added(const Rect& a, const Rect& b) {
    return Rect(a.left + b.left, a.top + b.top, a.right + b.right, a.bottom + b.bottom);
}
Vector2<float> scaled(const Vector2<float>& v, float k) { return v * k; }
Vector2<float> added(const Vector2<float>& a, const Vector2<float>& b) { return a + b; }

template <class T>
T blend(const T& a, const T& b, float t) {
    return added(scaled(a, 1.0f - t), scaled(b, t));
}

// Midpoint a + (b - a) * 0.5, built only from the scale and add helpers.
template <class T>
T mid(const T& a, const T& b) {
    return added(a, scaled(added(b, scaled(a, -1.0f)), 0.5f));
}

bool readKey(XmlDataReader& reader, const char* name, Rect& out) { return reader.getRect(name, &out); }
bool readKey(XmlDataReader& reader, const char* name, Vector2<float>& out) { return reader.getVector2(name, &out); }
bool readKey(LuaScript& script, const char* name, Rect& out) { return script.getRect(name, &out); }
bool readKey(LuaScript& script, const char* name, Vector2<float>& out) { return script.getVector2(name, &out); }

} // namespace

// Listeners are owned by their container, and clone gives the copy none, so no listener is deleted
// twice.
IContainer::~IContainer() {
    for (IListener* listener : mListeners) {
        delete listener;
    }
}

template <class T>
void Container<T>::storeKey(bool found, const T& value) {
    mAnimated = mAnimated && found;
    if (mFirstKeyPending || mAnimated) {
        if (mAnimated) {
            mKeys.push_back(value);
        }
        mFirstKeyPending = false;
        return;
    }
    std::string text = formatString("Failed to load animation parameter %s", mName.c_str());
    assertFailed("KX", text, "animation", 109);
    breakpointTrap();
}

template <class T>
void Container<T>::loadKey(XmlDataReader& reader) {
    if (!mAnimated) {
        return;
    }
    T value{};
    bool found = readKey(reader, mName.c_str(), value);
    storeKey(found, value);
}

template <class T>
void Container<T>::loadKey(LuaScript& script) {
    if (!mAnimated) {
        return;
    }
    T value{};
    bool found = readKey(script, mName.c_str(), value);
    storeKey(found, value);
}

template <class T>
T Container<T>::valueAt(int i, int j, float t) const {
    const int n = int(mKeys.size());
    if (!mInterpolate) {
        return mKeys[size_t(i)];
    }
    if (!mSmooth || n < 3 || i == j) {
        return blend(mKeys[size_t(i)], mKeys[size_t(j)], t);
    }
    const T& ki = mKeys[size_t(i)];
    const T& kj = mKeys[size_t(j)];
    const T control = mid(ki, kj);
    const T start = i == 0 ? mKeys[0] : mid(mid(mKeys[size_t(i - 1)], ki), control);
    const T end = j >= n - 1 ? kj : mid(control, mid(kj, mKeys[size_t(j + 1)]));
    const float u = 1.0f - t;
    return added(added(scaled(start, u * u), scaled(control, 2.0f * t * u)), scaled(end, t * t));
}

template <class T>
void Container<T>::apply(int i, int j, float t) {
    // While switched off or keyless the targets keep whatever was last written to them.
    if (!mAnimated || mKeys.empty()) {
        return;
    }
    // A player never asks past the keys; a damaged one must not read past them either.
    const int last = int(mKeys.size()) - 1;
    i = i < 0 ? 0 : (i > last ? last : i);
    j = j < 0 ? 0 : (j > last ? last : j);
    const T value = valueAt(i, j, t);
    for (T* target : mTargets) {
        *target = value;
    }
}

template <class T>
void Container<T>::insertKey(int index) {
    if (mKeys.empty()) {
        mKeys.push_back(T{});
    } else if (index < 0) {
        mKeys.push_back(mKeys.back());
    } else if (size_t(index) < mKeys.size()) { // an index past the keys names no key to copy
        T copy = mKeys[size_t(index)];
        mKeys.insert(mKeys.begin() + index, copy);
    }
}

template <class T>
void Container<T>::removeKey(unsigned index) {
    if (index < mKeys.size()) {
        mKeys.erase(mKeys.begin() + index);
    }
}

template <class T>
IContainer* Container<T>::clone() const {
    Container<T>* copy = new Container<T>(mName);
    copy->mSmooth = mSmooth;
    copy->mInterpolate = mInterpolate;
    copy->mKeys = mKeys;
    copy->mAnimated = mAnimated;
    copy->mFirstKeyPending = mFirstKeyPending;
    return copy;
}

template class Container<Rect>;
template class Container<Vector2<float>>;

template <class T>
Container<T>* bindParameter(std::vector<IContainer*>& list, const std::string& name, T* target) {
    Container<T>* container = nullptr;
    for (IContainer* candidate : list) {
        if (candidate->mName == name) {
            container = dynamic_cast<Container<T>*>(candidate);
            break;
        }
    }
    if (!container) {
        container = new Container<T>(name);
        list.push_back(container);
    }
    // Rectangles are sprite-sheet cells: they jump from frame to frame.
    container->mInterpolate = !std::is_same_v<T, Rect>;
    // Binding a name again adds another target and resets the interpolation flag to the type's
    // default.
    container->mTargets.push_back(target);
    return container;
}

template Container<Rect>* bindParameter<Rect>(std::vector<IContainer*>&, const std::string&, Rect*);
template Container<Vector2<float>>* bindParameter<Vector2<float>>(std::vector<IContainer*>&, const std::string&,
                                                                  Vector2<float>*);

Container<Vector2<float>>* addKeyToContainer(std::vector<IContainer*>& list, const std::string& name,
                                             Vector2<float>* target) {
    return bindParameter<Vector2<float>>(list, name, target);
}

} // namespace Animation
} // namespace KX
