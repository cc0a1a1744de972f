// A pair of values a random draw picks between.
#pragma once

#include "serializable.h"

namespace KX {

template <class T>
class ValueRange : public ISerializable {
public:
    ValueRange() = default;
    ValueRange(const T& minValue, const T& maxValue) : mMinVal(minValue), mMaxVal(maxValue) {}

    void serialize(IArchive& archive) override;
    void load(XmlIArchive& archive) override;
    void save(XmlOArchive& archive) override;

    T mMinVal = T();
    T mMaxVal = T();

private:
    template <class Archive>
    void members(Archive& archive);
};

} // namespace KX
