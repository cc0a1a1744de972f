// A pair of values a random draw picks between.
#pragma once

#include "nvp.h"
#include "serializable.h"
#include "xml_iarchive.h"

namespace KX {

template <class T>
class ValueRange : public ISerializable {
public:
    ValueRange() = default;
    ValueRange(const T& minValue, const T& maxValue) : mMinVal(minValue), mMaxVal(maxValue) {}

    void load(XmlIArchive& archive) override {
        archive.load(nvp<T>("mMinVal", &mMinVal));
        archive.load(nvp<T>("mMaxVal", &mMaxVal));
    }

    T mMinVal = T();
    T mMaxVal = T();
};

} // namespace KX
