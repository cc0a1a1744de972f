// One 32-bit colour 0xAARRGGBB, laid out in memory as the bytes blue, green,
// red, alpha: the order the GPU-side vertex formats expect.
#pragma once

#include <cstdint>
#include <type_traits>

namespace KX {

struct Color {
    uint32_t argb = 0;

    Color() = default;
    explicit Color(uint32_t value) : argb(value) {}
    // Each channel is the value times 255, truncated; values outside 0..1 are clamped.
    Color(float r, float g, float b, float a);
    // A grey weight: all four channels, alpha included, from one value. A
    // template so that integer literals still pick the 32-bit constructor.
    template <class F>
        requires std::is_floating_point_v<F>
    explicit Color(F value) : Color(float(value), float(value), float(value), float(value)) {}

    static Color fromBytes(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        return Color((uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b));
    }

    uint8_t a() const { return uint8_t(argb >> 24); }
    uint8_t r() const { return uint8_t(argb >> 16); }
    uint8_t g() const { return uint8_t(argb >> 8); }
    uint8_t b() const { return uint8_t(argb); }

    float af() const { return a() / 255.0f; }
    float rf() const { return r() / 255.0f; }
    float gf() const { return g() / 255.0f; }
    float bf() const { return b() / 255.0f; }

    // Per-channel byte arithmetic: + and - wrap modulo 256, / divides each
    // channel, * modulates ((a + 1) * b >> 8): the left operand is the weight.
    Color operator+(const Color& o) const;
    Color operator-(const Color& o) const;
    Color operator/(int divisor) const;
    // Channel by channel; a zero channel of the divisor leaves that channel as it is.
    Color operator/(const Color& divisor) const;
    Color operator*(const Color& o) const;

    bool operator==(const Color& o) const { return argb == o.argb; }
    bool operator!=(const Color& o) const { return argb != o.argb; }
};

} // namespace KX
