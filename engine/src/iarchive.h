// The generic archive: one operation for each kind of value the engine's
// serialisable classes hold, and a pair of calls that brackets a vector and
// each of its elements. A class's serialize hands its members over in the
// order its load and save use. The engine has no archive of this kind of its
// own; the XML archives are the ones that read and write files.
#pragma once

#include "nvp.h"

#include <string>
#include <vector>

namespace KX {

struct Color;
struct Rect;
template <class T>
struct Vector2;
template <class T>
class TimedValueInterval;
template <class T>
class ValueRange;
class ParticleEmitter;
class ParticleAffector;

class IArchive {
public:
    virtual ~IArchive() = default;

    virtual void process(nvp<int> pair) = 0;
    virtual void process(nvp<float> pair) = 0;
    virtual void process(nvp<std::string> pair) = 0;
    virtual void process(nvp<bool> pair) = 0;
    virtual void process(nvp<Vector2<float>> pair) = 0;
    virtual void process(nvp<Rect> pair) = 0;
    virtual void process(nvp<Color> pair) = 0;
    virtual void process(nvp<TimedValueInterval<float>> pair) = 0;
    virtual void process(nvp<TimedValueInterval<Color>> pair) = 0;
    virtual void process(nvp<ValueRange<Vector2<float>>> pair) = 0;
    virtual void process(nvp<ParticleEmitter> pair) = 0;
    virtual void process(nvp<ParticleAffector> pair) = 0;

    // Called before and after a vector, and before and after each element.
    virtual void beginGroup() = 0;
    virtual void endGroup() = 0;

    // Hands a copy of the pair to the operation for its type.
    template <class T>
    IArchive& operator&(nvp<T> pair) {
        process(pair);
        return *this;
    }

    // A vector has no operation of its own: it is a group of groups, one per
    // element, named "e0", "e1", ... An element that points nowhere gives an
    // empty group; a key of a curve, which has no operation either, hands over
    // its own members.
    template <class T>
    IArchive& operator&(nvp<std::vector<T>> pair) {
        beginGroup();
        std::vector<T>& items = *pair.second;
        for (size_t i = 0; i < items.size(); ++i) {
            beginGroup();
            element(elementName(i), items[i]);
            endGroup();
        }
        endGroup();
        return *this;
    }

private:
    template <class T>
    void element(const std::string& name, std::vector<T>& items) {
        operator&(nvp<std::vector<T>>(name, &items));
    }
    template <class T>
    void element(const std::string& name, T* object) {
        if (!object) {
            return;
        }
        if constexpr (requires { process(nvp<T>(name, object)); }) {
            process(nvp<T>(name, object));
        } else {
            object->serialize(*this);
        }
    }
};

} // namespace KX
