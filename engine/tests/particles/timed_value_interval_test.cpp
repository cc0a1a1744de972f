#include "particles/timed_value_interval.h"

#include "test_support.h"
#include "xml_iarchive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using FloatCurve = KX::TimedValueInterval<float>;
using ColorCurve = KX::TimedValueInterval<KX::Color>;

FloatCurve line(std::initializer_list<std::pair<int, float>> keys) {
    FloatCurve curve;
    for (auto& key : keys) {
        curve.addKey(0, key.first, key.second);
    }
    return curve;
}

// The line rises 0.1 per unit of time. Sampled reads stop at the entry for 98: t=100 and t=200
// both give 19.6. Below the first key they continue the slope instead: t=-4 gives 10 - 0.4 = 9.6.
TEST(TimedValueInterval, SampledValuesOfATwoKeyLine) {
    FloatCurve curve = line({{0, 10.0f}, {100, 20.0f}});
    struct Case {
        int t;
        float value;
    } cases[] = {{50, 15.0f}, {2, 10.2f}, {98, 19.6f}, {100, 19.6f}, {0, 10.0f}, {200, 19.6f}, {-4, 9.6f}};
    for (const Case& c : cases) {
        EXPECT_NEAR(c.value, curve.getValue(0, c.t), 1e-4) << "t=" << c.t;
    }
    // With one line, the average at 50 is that line's 15.
    EXPECT_NEAR(15.0f, curve.getAverage(50), 1e-4);
}

// A single key gives its value at every time. With keys at 20 and 80, times outside the keys hold
// the end values 1 and 3, and t=50, halfway between them, gives 2.
TEST(TimedValueInterval, ExactEvaluationClampsAndResolvesTies) {
    FloatCurve single = line({{50, 1.0f}});
    EXPECT_EQ(1.0f, single.evaluate(0, 0));
    EXPECT_EQ(1.0f, single.evaluate(0, 100));

    FloatCurve inner = line({{20, 1.0f}, {80, 3.0f}});
    EXPECT_EQ(1.0f, inner.evaluate(0, 0));
    EXPECT_EQ(3.0f, inner.evaluate(0, 90));
    EXPECT_FLOAT_EQ(2.0f, inner.evaluate(0, 50));

    // Keys out of order read like the sorted line.
    FloatCurve unsorted = line({{100, 20.0f}, {0, 10.0f}});
    EXPECT_FLOAT_EQ(15.0f, unsorted.evaluate(0, 50));
    EXPECT_NEAR(10.2f, unsorted.getValue(0, 2), 1e-4);

    // The later of two keys at one time is the lower key.
    FloatCurve tie = line({{40, 1.0f}, {40, 2.0f}, {80, 4.0f}});
    EXPECT_EQ(2.0f, tie.evaluate(0, 40));
    EXPECT_FLOAT_EQ(3.0f, tie.evaluate(0, 60));

    // A curve with no keys evaluates and averages to 0.
    FloatCurve empty;
    EXPECT_EQ(0.0f, empty.evaluate(0, 50));
    EXPECT_EQ(0.0f, empty.getAverage(50));
}

// Colours mix channel by channel. Halfway between opaque red and opaque blue, red and blue each
// read 127, and alpha reads 254 rather than 255.
TEST(TimedValueInterval, ColourLinesUseChannelArithmetic) {
    ColorCurve curve;
    curve.addKey(0, 0, KX::Color::fromBytes(255, 0, 0, 255));
    curve.addKey(0, 100, KX::Color::fromBytes(0, 0, 255, 255));
    KX::Color mid = curve.evaluate(0, 50);
    EXPECT_EQ(127, mid.r());
    EXPECT_EQ(0, mid.g());
    EXPECT_EQ(127, mid.b());
    EXPECT_EQ(254, mid.a());
    // Sampled reads interpolate between the table entries the same way and
    // never wrap a channel.
    KX::Color start = curve.getValue(0, 0);
    EXPECT_EQ(KX::Color::fromBytes(255, 0, 0, 255), start);
    // Every three units across the line, alpha stays at 250 or above and red plus blue never
    // exceeds 256, so no channel wraps to a small value.
    for (int t = 0; t <= 100; t += 3) {
        KX::Color c = curve.getValue(0, t);
        EXPECT_GE(c.a(), 250) << t;
        EXPECT_LE(int(c.r()) + int(c.b()), 256) << t;
    }
}

// Default lines give one line with keys at 0 and 100. The first key's value is the middle of the
// range: 50 by default, and 0 for -500..500.
TEST(TimedValueInterval, DefaultLinesAndLineCounts) {
    FloatCurve midpoint;
    midpoint.resetLines();
    ASSERT_EQ(1u, midpoint.mValues.size());
    ASSERT_EQ(2u, midpoint.mValues[0].size());
    EXPECT_EQ(0, midpoint.mValues[0][0]->time);
    EXPECT_EQ(50.0f, midpoint.mValues[0][0]->value);
    EXPECT_EQ(100, midpoint.mValues[0][1]->time);

    FloatCurve centred;
    centred.setRange(-500.0f, 500.0f);
    centred.resetLines();
    EXPECT_EQ(0.0f, centred.getValue(0, 30));

    // Two colours passed to the constructor give their midpoint: (0+100)/2 = 50, (100+200)/2 =
    // 150, (200+250)/2 = 225 and (0+255)/2 = 127.
    ColorCurve colours(KX::Color::fromBytes(0, 100, 200, 0), KX::Color::fromBytes(100, 200, 250, 255));
    EXPECT_EQ(KX::Color::fromBytes(50, 150, 225, 127), colours.evaluate(0, 0));

    FloatCurve counted;
    // mSingleLine makes a count of 3 read as 1, but a count of 0 still reads as 0.
    counted.mLinesCount = 3;
    counted.mSingleLine = true;
    EXPECT_EQ(1, counted.getLinesCount());
    counted.mLinesCount = 0;
    EXPECT_EQ(0, counted.getLinesCount());
}

// Both copies are read after the source is deleted, so they must hold their own keys. Assignment
// replaces the earlier 99 key, leaving one line of two keys.
TEST(TimedValueInterval, CopiesOwnTheirKeys) {
    FloatCurve* source = new FloatCurve(line({{0, 4.0f}, {100, 8.0f}}));
    FloatCurve copy(*source);
    FloatCurve assigned;
    assigned.addKey(0, 0, 99.0f);
    assigned = *source;
    delete source;
    EXPECT_FLOAT_EQ(6.0f, copy.getValue(0, 50));
    EXPECT_FLOAT_EQ(6.0f, assigned.getValue(0, 50));
    ASSERT_EQ(1u, assigned.mValues.size());
    EXPECT_EQ(2u, assigned.mValues[0].size());
}

// The archive reads from the text's buffer, so the text is static to outlive the call. Each call
// overwrites it, so only the newest archive may be used.
KX::XmlIArchive* archiveFor(const std::string& curveXml) {
    static std::string text;
    text = "<root>" + curveXml + "</root>";
    return new KX::XmlIArchive(text.data(), text.size());
}

// Loading replaces the key added earlier, and the 2..4 line averages 3 at t=50. A red of 256 comes
// back as 0. An empty element leaves no lines, zero counts and ranges, and a false single-line
// flag.
TEST(TimedValueInterval, LoadsFromAnArchive) {
    KXTest::LogCapture log;
    std::unique_ptr<KX::XmlIArchive> archive(archiveFor(R"(
        <mCurve><mValues sz="1"><e0 sz="2">
            <e0><time v="0"/><value v="2"/></e0>
            <e1><time v="100"/><value v="4"/></e1>
        </e0></mValues><mLinesCount v="1"/><mMinValue v="0"/><mMaxValue v="1"/><mSingleLine v="0"/></mCurve>
        <mColours><mValues sz="1"><e0 sz="1"><e0><time v="0"/><value r="256" g="1" b="2" a="255"/></e0></e0>
        </mValues><mLinesCount v="1"/></mColours>
        <mEmpty/>)"));
    FloatCurve curve;
    curve.addKey(0, 0, 77.0f); // replaced as a whole by the file
    archive->load(KX::nvp<FloatCurve>("mCurve", &curve));
    EXPECT_FLOAT_EQ(3.0f, curve.getAverage(50));
    EXPECT_EQ(1.0f, curve.mMaxValue);

    ColorCurve colours;
    archive->load(KX::nvp<ColorCurve>("mColours", &colours));
    EXPECT_EQ(KX::Color::fromBytes(0, 1, 2, 255), colours.getValue(0, 40));

    FloatCurve empty;
    archive->load(KX::nvp<FloatCurve>("mEmpty", &empty));
    EXPECT_TRUE(empty.mValues.empty());
    EXPECT_EQ(0, empty.mLinesCount);
    EXPECT_EQ(0.0f, empty.mMinValue);
    EXPECT_EQ(0.0f, empty.mMaxValue);
    EXPECT_FALSE(empty.mSingleLine);
    // Averaged over no line it gives 0; evaluating its line 0 is fatal.
    EXPECT_EQ(0.0f, empty.getAverage(50));
}

// Line counts of 256 and 2 are read as 1 and -3 as 0, each with a warning. One line averages to
// the first line's 5; no lines average to 0. A copy keeps at most the one readable line, though
// the file held two.
TEST(TimedValueInterval, BrokenLineCountsAreClamped) {
    KXTest::LogCapture log;
    for (int count : {256, -3, 2}) {
        std::unique_ptr<KX::XmlIArchive> archive(archiveFor(
            "<mCurve><mValues sz='2'><e0 sz='1'><e0><time v='0'/><value v='5'/></e0></e0>"
            "<e1 sz='1'><e0><time v='0'/><value v='9'/></e0></e1></mValues>"
            "<mLinesCount v='" + std::to_string(count) + "'/></mCurve>"));
        FloatCurve curve;
        archive->load(KX::nvp<FloatCurve>("mCurve", &curve));
        EXPECT_EQ(count > 0 ? 1 : 0, curve.mLinesCount) << count;
        EXPECT_EQ(count > 0 ? 5.0f : 0.0f, curve.getAverage(10)) << count;
        EXPECT_TRUE(log.contains("WARNING: A curve declares " + std::to_string(count) + " lines; it is read as " +
                                 (count > 0 ? "1" : "0")));
        // A copy holds only the lines it can read.
        FloatCurve copy(curve);
        EXPECT_LE(copy.mValues.size(), 1u);
    }
}

TEST(TimedValueIntervalDeath, OnlyLineZeroExists) {
    EXPECT_EXIT(
        {
            setenv("GLINTMOOR_FATAL", "cancel", 1);
            FloatCurve curve;
            curve.addKey(1, 0, 1.0f);
        },
        ::testing::ExitedWithCode(255), "Only one line supported");
    EXPECT_EXIT(
        {
            setenv("GLINTMOOR_FATAL", "cancel", 1);
            FloatCurve curve;
            curve.mLinesCount = 2;
            curve.resetLines();
        },
        ::testing::ExitedWithCode(255), "Only one line supported");
    EXPECT_EXIT(
        {
            setenv("GLINTMOOR_FATAL", "cancel", 1);
            FloatCurve curve;
            curve.evaluate(1, 0);
        },
        ::testing::ExitedWithCode(255), "timed_value_interval");
    EXPECT_EXIT(
        {
            setenv("GLINTMOOR_FATAL", "cancel", 1);
            FloatCurve curve;
            curve.mLinesCount = 0;
            curve.getValue(0, 50);
        },
        ::testing::ExitedWithCode(255), "timed_value_interval");
}

} // namespace
