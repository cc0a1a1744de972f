/*
 * Unit tests for small value types and helpers: colour construction and per-byte arithmetic, 3x3
 * matrix products and rotations, vector normalisation, rectangle containment, and string
 * conversion and grouped number formatting. Most tests run a table of cases whose expected values
 * were worked out by hand.
 */
#include "color.h"
#include "math_helpers.h"
#include "matrix3.h"
#include "rect.h"
#include "string_helpers.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Four float channel inputs, followed by the byte expected for each.
struct ColorCase {
    float r, g, b, a;
    uint8_t er, eg, eb, ea;
};

TEST(Color, FromFloats) {
    // Each float is multiplied by 255, truncated and wrapped modulo 256. For example, 0.5 gives
    // 127.5, so 127; 1.2 gives 306, so 50; -0.3 gives -76, so 180; 2.0 gives 510, so 254. NaN,
    // infinity and huge values give 0.
    const ColorCase cases[] = {
        {1.0f, 0.5f, 0.0f, 1.0f, 255, 127, 0, 255},
        {0.999f, 0.0f, 0.0f, 0.0f, 254, 0, 0, 0},
        {1.2f, -0.3f, 2.0f, 1.0f, 50, 180, 254, 255},  // wrapped modulo 256
        {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1e20f, -1e20f, 0, 0, 0, 0},
    };
    for (const ColorCase& c : cases) {
        KX::Color color(c.r, c.g, c.b, c.a);
        EXPECT_EQ(color.r(), c.er);
        EXPECT_EQ(color.g(), c.eg);
        EXPECT_EQ(color.b(), c.eb);
        EXPECT_EQ(color.a(), c.ea);
    }
    EXPECT_EQ(KX::Color().argb, 0u);
    KX::Color color = KX::Color::fromBytes(1, 2, 3, 4);
    // Reading the packed word byte by byte gives memory order. Expecting blue at byte 0 assumes a
    // little-endian layout.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&color.argb);
    // fromBytes takes red, green, blue, alpha and packs them as 0xAARRGGBB.
    EXPECT_EQ(color.argb, 0x04010203u);
    EXPECT_EQ(bytes[0], 3) << "blue first in memory";
}

TEST(Color, ByteOperators) {
    KX::Color a = KX::Color::fromBytes(200, 10, 255, 128);
    KX::Color b = KX::Color::fromBytes(100, 20, 1, 255);
    // Per channel: 200+100=300 wraps to 44, 255+1 wraps to 0, and 128+255=383 wraps to 127.
    EXPECT_EQ(a + b, KX::Color::fromBytes(44, 30, 0, 127));  // wraps modulo 256
    // 10-20 wraps to 246, and 128-255 wraps to 129.
    EXPECT_EQ(a - b, KX::Color::fromBytes(100, 246, 254, 129));
    // Integer division truncates each channel: 255/2=127 and 128/2=64.
    EXPECT_EQ(a / 2, KX::Color::fromBytes(100, 5, 127, 64));
    EXPECT_EQ(a * b, KX::Color::fromBytes((201 * 100) >> 8, (11 * 20) >> 8, (256 * 1) >> 8, (129 * 255) >> 8));
}

TEST(Color, GreyWeightsScaleAndDivideByColours) {
    // A single float builds grey with the same alpha, so 0.5 gives 127 in all four bytes. A double
    // does the same.
    EXPECT_EQ(KX::Color(0.5f), KX::Color::fromBytes(127, 127, 127, 127));
    EXPECT_EQ(KX::Color(1.0), KX::Color(0xFFFFFFFFu));
    EXPECT_EQ(KX::Color(0xFF0000).argb, 0x00FF0000u) << "integer literals stay raw values";
    // The weight on the left: ((weight + 1) * value) >> 8.
    const KX::Color value = KX::Color::fromBytes(200, 200, 200, 200);
    // Worked through the formula: (255+1)*200>>8=200, (0+1)*200>>8=0, (127+1)*200>>8=100.
    EXPECT_EQ(KX::Color::fromBytes(255, 0, 127, 255) * value, KX::Color::fromBytes(200, 0, 100, 200));
    // 200/2=100, 200/3=66 and 200/200=1, while the zero alpha divisor leaves 200 unchanged.
    EXPECT_EQ(value / KX::Color::fromBytes(2, 3, 200, 0), KX::Color::fromBytes(100, 66, 1, 200))
        << "a zero divisor channel keeps the value";
}

TEST(Matrix3, ProductAppliesFirstThenSecond) {
    KX::Matrix3 scale = KX::Matrix3::scaling(2, 3);
    KX::Matrix3 move = KX::Matrix3::translation(10, 20);
    // scale * move scales first, so (1,1) becomes (2,3) and then (12,23). move * scale moves
    // first, so (1,1) becomes (11,21) and then (22,63).
    KX::Vector2f p = (scale * move).transformPoint(KX::Vector2f(1, 1));
    EXPECT_FLOAT_EQ(p.x, 12);
    EXPECT_FLOAT_EQ(p.y, 23);
    p = (move * scale).transformPoint(KX::Vector2f(1, 1));
    EXPECT_FLOAT_EQ(p.x, 22);
    EXPECT_FLOAT_EQ(p.y, 63);
    KX::Matrix3 copy;
    copy = move;
    EXPECT_EQ(copy, move);
}

TEST(Rotation, QuarterTurns) {
    KX::Vector2f p(1, 0);
    // The angle is in degrees about the given centre (0,0). A positive 90 turns the x axis onto
    // the y axis.
    KX::rotatePointInPlace(p, 90, 0, 0);
    EXPECT_NEAR(p.x, 0, 1e-6);
    EXPECT_NEAR(p.y, 1, 1e-6);
    // Half a turn about (2,2) mirrors (3,2) to (1,2).
    KX::Vector2f q = KX::rotatePoint(KX::Vector2f(3, 2), KX::Vector2f(2, 2), 180);
    EXPECT_NEAR(q.x, 1, 1e-6);
    EXPECT_NEAR(q.y, 2, 1e-6);
    KX::Vector2f r = KX::Matrix3::rotation(90).transformPoint(KX::Vector2f(1, 0));
    EXPECT_NEAR(r.x, 0, 1e-6);
    EXPECT_NEAR(r.y, 1, 1e-6);
}

TEST(Vector2, NormalizeLeavesZeroAlone) {
    KX::Vector2f zero;
    // Normalising a zero vector leaves it at zero rather than dividing by a zero length. (3,4) has
    // length 5.
    zero.normalize();
    EXPECT_EQ(zero, KX::Vector2f(0, 0));
    KX::Vector2f v(3, 4);
    v.normalize();
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.y, 0.8f);
}

TEST(Rect, EdgesAreInsideInEveryForm) {
    const KX::Rect r(0, 0, 10, 5);
    struct Case {
        float x, y;
        bool inside;
    };
    // All four edges count as inside, including the right and bottom edges at 10 and 5. Just past
    // them, 10.01 is outside.
    const Case cases[] = {{10, 5, true}, {0, 0, true}, {4, 2, true}, {10.01f, 5, false}, {-1, 2, false}, {4, 6, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(r.containsXY(c.x, c.y), c.inside);
        EXPECT_EQ(r.contains(KX::Vector2f(c.x, c.y)), c.inside);
        // Only whole-number points are also checked through the integer form.
        if (c.x == float(int(c.x)) && c.y == float(int(c.y))) {
            EXPECT_EQ(r.containsIntPoint(int(c.x), int(c.y)), c.inside);
        }
    }
}

TEST(StringHelpers, NumbersAndText) {
    EXPECT_EQ(KX::toString<int>(-42), "-42");
    EXPECT_EQ(KX::indexToString(0), "0");
    // Leading digits are parsed and the rest is ignored. Text with no digits gives 0.
    EXPECT_EQ(KX::fromString<int>("42abc"), 42);
    EXPECT_EQ(KX::fromString<int>("abc"), 0);
    EXPECT_EQ(KX::fromString<int>(""), 0);
    // The narrow string is UTF-8 and must round-trip through the wide form unchanged.
    EXPECT_EQ(KX::toWide("Gl\xc3\xafntmoor"), L"Gl\u00efntmoor");
    EXPECT_EQ(KX::toNarrow(L"Gl\u00efntmoor"), "Gl\xc3\xafntmoor");
    // An invalid byte becomes U+FFFD instead of throwing.
    EXPECT_EQ(KX::toWide("bad\xff"), L"bad\uFFFD") << "invalid bytes do not throw";
}

struct SeparatorCase {
    int value;
    const wchar_t* separator;
    const char* expected;
};

TEST(StringHelpers, NumberWithSeparator) {
    // Digits are grouped in threes from the right. The most negative int is printed in full, and
    // an empty separator produces a space.
    const SeparatorCase cases[] = {
        {1234567, L".", "1.234.567"},
        {123, L".", "123"},
        {123456, L".", "123.456"},
        {1000, L",", "1,000"},
        {-123456, L".", "-123.456"},
        {-1234, L".", "-1.234"},
        {-12, L".", "-12"},
        {0, L".", "0"},
        {-2147483647 - 1, L".", "-2.147.483.648"},
        {1234567, L"", "1 234 567"},
        // A separator that takes more than one byte (a no-break space, a
        // typographic apostrophe) would split its own encoding: a blank.
        {1234567, L"\u00A0", "1 234 567"},
        {1234567, L"\u2019", "1 234 567"},
        {1234567, L"!ERROR!", "1234567"},
    };
    for (const SeparatorCase& c : cases) {
        char buffer[KX::kNumberWithSeparatorBufferSize];
        // The return value is the length of the written text, not counting the terminator.
        int length = KX::formatNumberWithSeparator(buffer, c.value, c.separator);
        EXPECT_STREQ(buffer, c.expected) << c.value;
        EXPECT_EQ(length, int(strlen(c.expected)));
    }
    // A null buffer returns -1.
    EXPECT_EQ(KX::formatNumberWithSeparator(nullptr, 5, L"."), -1);
}

} // namespace
