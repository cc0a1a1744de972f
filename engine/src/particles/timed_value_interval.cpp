/*
 * Implements the keyed curves for float and Color values: CurveTraits supplies each type's
 * defaults, the value of a flat line, the weighted mix and the average, so that one template body
 * serves both types. Keys are heap-allocated timevalue objects owned by mValues, deleted by
 * clearLines and copied one by one by assignment. evaluate scans a line's keys in any order to
 * find the neighbours of t, and fillSamples runs it at every fourth time to build the table that
 * getValue reads. Both the curve and its keys serialize through a single members template, so
 * loading and saving use the same field order.
 */
#include "particles/timed_value_interval.h"

#include "fatal_error.h"
#include "iarchive.h"
#include "log_system.h"
#include "nvp.h"
#include "xml_iarchive.h"
#include "xml_oarchive.h"

namespace KX {

namespace {

// Per-type arithmetic for the curve; only float and Color are specialised, matching the two
// instantiations at the end.
template <class T>
struct CurveTraits;

template <>
struct CurveTraits<float> {
    static float defaultMin() { return 0.0f; }
    static float defaultMax() { return 100.0f; }
    static float zero() { return 0.0f; }
    static float lineValue(float minValue, float maxValue, int count, int line) {
        float range = maxValue - minValue;
        float step = range / float(count);
        float offset = range * 0.5f - float(line) * step;
        return minValue + offset;
    }
    // f is the lower key's weight, as evaluate computes it: f = 1 at the lower key's time gives
    // lo, and f = 0 gives up.
    static float weighted(float up, float lo, float f) { return (1.0f - f) * up + f * lo; }
    static float average(float sum, int count) { return sum / float(count); }
};

template <>
struct CurveTraits<Color> {
    static Color defaultMin() { return Color(); }
    static Color defaultMax() { return Color::fromBytes(100, 100, 100, 100); }
    static Color zero() { return Color(); }
    // Same layout as the float version, in Color's channel arithmetic. The line count is taken
    // modulo 256, and the line index is put into all four channels before it is scaled by the
    // step.
    static Color lineValue(Color minValue, Color maxValue, int count, int line) {
        Color range = maxValue - minValue;
        Color step = range / (count & 0xFF);
        Color half = range / 2;
        uint8_t i = uint8_t(line);
        Color offset = Color::fromBytes(i, i, i, i) * step;
        return minValue + (half - offset);
    }
    static Color weighted(Color up, Color lo, float f) {
        float w = 1.0f - f;
        return Color(w, w, w, w) * up + Color(f, f, f, f) * lo;
    }
    static Color average(Color sum, int count) {
        int divisor = count & 0xFF;
        // A count whose low byte is 0 has no sensible quotient; read it as
        // an empty line would read.
        return divisor == 0 ? Color() : sum / divisor;
    }
};

} // namespace

// A key's file form is its time and then its value. All three archive calls go through this
// template, so they read and write the same fields in the same order.
template <class T>
template <class Archive>
void TimedValueInterval<T>::timevalue::members(Archive& archive) {
    member(archive, nvp<int>("time", &time));
    member(archive, nvp<T>("value", &value));
}

template <class T>
void TimedValueInterval<T>::timevalue::serialize(IArchive& archive) {
    members(archive);
}

template <class T>
void TimedValueInterval<T>::timevalue::load(XmlIArchive& archive) {
    members(archive);
}

template <class T>
void TimedValueInterval<T>::timevalue::save(XmlOArchive& archive) {
    members(archive);
}

// The default curve has the default range but no stored lines, so evaluate and getValue give zero
// until keys are added or loaded. mLinesCount stays 1 from its initializer.
template <class T>
TimedValueInterval<T>::TimedValueInterval()
    : mMinValue(CurveTraits<T>::defaultMin()), mMaxValue(CurveTraits<T>::defaultMax()) {}

template <class T>
TimedValueInterval<T>::TimedValueInterval(const T& minValue, const T& maxValue)
    : mMinValue(minValue), mMaxValue(maxValue) {
    resetLines();
}

// The members are default-constructed first, leaving mValues empty, so the clearLines inside the
// assignment has nothing to free.
template <class T>
TimedValueInterval<T>::TimedValueInterval(const TimedValueInterval& other) : ISerializable(other) {
    *this = other;
}

template <class T>
TimedValueInterval<T>& TimedValueInterval<T>::operator=(const TimedValueInterval& other) {
    if (this == &other) {
        return *this;
    }
    // The sample table is not copied but marked stale, so the copy refills it from its own keys on
    // the first read.
    mLinesCount = other.mLinesCount;
    mMinValue = other.mMinValue;
    mMaxValue = other.mMaxValue;
    mSingleLine = other.mSingleLine;
    mSamplesDirty = true;
    clearLines();
    // The copy holds the declared lines; keys of further stored lines have no
    // line to be read from and are left behind.
    int lines = mLinesCount > 0 ? mLinesCount : 0;
    mValues.resize(size_t(lines));
    for (int i = 0; i < lines && size_t(i) < other.mValues.size(); ++i) {
        // Each key is duplicated, so the two curves own separate objects; null entries in the
        // source are dropped.
        for (const timevalue* key : other.mValues[size_t(i)]) {
            if (key) {
                mValues[size_t(i)].push_back(new timevalue(key->time, key->value));
            }
        }
    }
    return *this;
}

template <class T>
TimedValueInterval<T>::~TimedValueInterval() {
    clearLines();
}

template <class T>
void TimedValueInterval<T>::addKey(int line, int32_t time, const T& value) {
    if (line != 0) {
        assertFailed("KX", "[TimedValueInterval] Only one line supported", "timed_value_interval", 201);
        breakpointTrap();
    }
    if (mValues.empty()) {
        mValues.resize(1);
    }
    mValues[0].push_back(new timevalue(time, value));
}

template <class T>
void TimedValueInterval<T>::clearLines() {
    for (auto& line : mValues) {
        for (timevalue* key : line) {
            delete key;
        }
    }
    mValues.clear();
}

template <class T>
void TimedValueInterval<T>::resetLines() {
    clearLines();
    // A zero or negative count leaves the curve with no lines at all.
    if (mLinesCount <= 0) {
        return;
    }
    mValues.resize(size_t(mLinesCount));
    for (int i = 0; i < mLinesCount; ++i) {
        T value = CurveTraits<T>::lineValue(mMinValue, mMaxValue, mLinesCount, i);
        addKey(i, 0, value);
        addKey(i, 100, value);
    }
}

template <class T>
T TimedValueInterval<T>::evaluate(int line, int t) const {
    // An out-of-range line is fatal. A line within the count that was never stored reads as zero,
    // as does a line with no keys, and a single key gives a constant value.
    if (line < 0 || line >= mLinesCount) {
        assertFailed("KX", "", "timed_value_interval", 265);
        breakpointTrap();
    }
    if (size_t(line) >= mValues.size()) {
        return CurveTraits<T>::zero();
    }
    const std::vector<timevalue*>& keys = mValues[size_t(line)];
    if (keys.empty()) {
        return CurveTraits<T>::zero();
    }
    if (keys.size() == 1) {
        return keys[0]->value;
    }
    // With two or more keys, lower is the latest key at or before t, or the earliest key when t
    // comes before all of them. upper is the earliest key after t, or lower itself past the last
    // key. Equal times return lower's value, which holds the curve flat at both ends. Example:
    // keys (0,10) and (100,30) at t = 25 give f = 75/100 = 0.75 and 0.25*30 + 0.75*10 = 15.
    const timevalue* first = keys[0];
    for (const timevalue* key : keys) {
        if (key->time < first->time) {
            first = key;
        }
    }
    const timevalue* lower = first;
    for (const timevalue* key : keys) {
        // For duplicate times, >= lets a later key in the vector replace an earlier one as lower.
        if (key->time <= t && key->time >= lower->time) {
            lower = key;
        }
    }
    const timevalue* upper = nullptr;
    for (const timevalue* key : keys) {
        if (key->time > t && (!upper || key->time < upper->time)) {
            upper = key;
        }
    }
    if (!upper) {
        upper = lower;
    }
    if (upper->time == lower->time) {
        return lower->value;
    }
    float f = float(upper->time - t) / float(upper->time - lower->time);
    return CurveTraits<T>::weighted(upper->value, lower->value, f);
}

template <class T>
void TimedValueInterval<T>::fillSamples(int line) {
    // Sample i holds the value at t = 4i, so the 25 samples cover 0..96 and getValue reads t = 100
    // as the value at 96.
    for (int i = 0; i < kSampleCount; ++i) {
        mSamples[i] = evaluate(line, 4 * i);
    }
    mSamplesDirty = false;
}

template <class T>
int TimedValueInterval<T>::getLinesCount() const {
    // mSingleLine caps the reported count at one without discarding any stored lines.
    if (mSingleLine && mLinesCount > 1) {
        return 1;
    }
    return mLinesCount;
}

template <class T>
T TimedValueInterval<T>::getAverage(int t) {
    int count = getLinesCount();
    if (count <= 0) {
        return CurveTraits<T>::zero();
    }
    // A single line is returned directly, without the average's division.
    if (count == 1) {
        return getValue(0, t);
    }
    T sum = CurveTraits<T>::zero();
    for (int i = 0; i < count; ++i) {
        sum = sum + getValue(i, t);
    }
    return CurveTraits<T>::average(sum, count);
}

template <class T>
template <class Archive>
void TimedValueInterval<T>::members(Archive& archive) {
    // This is the field order in the file, and it must stay the same for loading and saving.
    member(archive, nvp<std::vector<std::vector<timevalue*>>>("mValues", &mValues));
    member(archive, nvp<int>("mLinesCount", &mLinesCount));
    member(archive, nvp<T>("mMinValue", &mMinValue));
    member(archive, nvp<T>("mMaxValue", &mMaxValue));
    member(archive, nvp<bool>("mSingleLine", &mSingleLine));
}

template <class T>
void TimedValueInterval<T>::serialize(IArchive& archive) {
    members(archive);
}

template <class T>
void TimedValueInterval<T>::save(XmlOArchive& archive) {
    members(archive);
}

template <class T>
void TimedValueInterval<T>::load(XmlIArchive& archive) {
    // The keys already held are deleted first, so the archive fills an empty mValues.
    clearLines();
    members(archive);
    // Only one line is ever built or read; a file that declares more (or a
    // negative count) would otherwise end the program at the first particle.
    if (mLinesCount > 1 || mLinesCount < 0) {
        const int kept = mLinesCount > 1 ? 1 : 0;
        writeLog("WARNING: A curve declares %d lines; it is read as %d", mLinesCount, kept);
        mLinesCount = kept;
    }
}

// The only two types the curve is compiled for; the header declares them extern, so other files
// link against these.
template class TimedValueInterval<float>;
template class TimedValueInterval<Color>;

} // namespace KX
