// A value over time on a whole-number axis 0..100: keys joined by straight
// lines, held flat before the first and after the last key. Particles read a
// curve many times per frame, so reads go through a 25-entry sample table
// filled once; the exact evaluation runs only to fill it.
#pragma once

#include "color.h"
#include "serializable.h"

#include <cstdint>
#include <vector>

namespace KX {

template <class T>
class TimedValueInterval : public ISerializable {
public:
    static constexpr int kSampleCount = 25;

    // One key: a value at a whole-number time.
    struct timevalue : public ISerializable {
        int32_t time = 0;
        T value = T();

        timevalue() = default;
        timevalue(int32_t t, const T& v) : time(t), value(v) {}
        void serialize(IArchive& archive) override;
        void load(XmlIArchive& archive) override;
        void save(XmlOArchive& archive) override;

    private:
        template <class Archive>
        void members(Archive& archive);
    };

    TimedValueInterval();
    // A curve holding the default line built from the range.
    TimedValueInterval(const T& minValue, const T& maxValue);
    TimedValueInterval(const TimedValueInterval& other);
    TimedValueInterval& operator=(const TimedValueInterval& other);
    ~TimedValueInterval() override;

    // Only line 0 exists; any other line is fatal.
    void addKey(int line, int32_t time, const T& value);
    void clearLines();
    // Replaces every line by a flat line at the middle of the range.
    void resetLines();

    // The exact value of one line at t.
    T evaluate(int line, int t) const;
    // The value of one line at t read from the sample table. The table holds
    // the line asked for when it was filled; every line reads it afterwards.
    T getValue(int line, int t) {
        if (mSamplesDirty) {
            fillSamples(line);
        }
        int c = t >> 2;
        c = c < 0 ? 0 : (c > kSampleCount - 1 ? kSampleCount - 1 : c);
        int d = c + 1 > kSampleCount - 1 ? kSampleCount - 1 : c + 1;
        float f = c == d ? 1.0f : float(t - 4 * c) * 0.25f;
        return blend(mSamples[c], mSamples[d], f);
    }
    int getLinesCount() const;
    T getAverage(int t);

    // Sets the range used by resetLines.
    void setRange(const T& minValue, const T& maxValue) {
        mMinValue = minValue;
        mMaxValue = maxValue;
    }

    void serialize(IArchive& archive) override;
    void load(XmlIArchive& archive) override;
    void save(XmlOArchive& archive) override;

    std::vector<std::vector<timevalue*>> mValues;
    int32_t mLinesCount = 1;
    T mMinValue;
    T mMaxValue;
    bool mSingleLine = false;

private:
    // The members a file holds, in their order, handed to any archive.
    template <class Archive>
    void members(Archive& archive);
    void fillSamples(int line);
    // (1 - f) * a + f * b; colours use their 8-bit channel arithmetic.
    static T blend(const T& a, const T& b, float f);

    T mSamples[kSampleCount];
    bool mSamplesDirty = true;
};

template <>
inline float TimedValueInterval<float>::blend(const float& a, const float& b, float f) {
    return (1.0f - f) * a + f * b;
}

template <>
inline Color TimedValueInterval<Color>::blend(const Color& a, const Color& b, float f) {
    return Color(1.0f - f, 1.0f - f, 1.0f - f, 1.0f - f) * a + Color(f, f, f, f) * b;
}

extern template class TimedValueInterval<float>;
extern template class TimedValueInterval<Color>;

} // namespace KX
