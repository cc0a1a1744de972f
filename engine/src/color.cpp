#include "color.h"

#include <cstdint>

namespace KX {

namespace {

uint8_t channelFromFloat(float value) {
    // Truncated to a 32-bit integer whose low byte is kept, so values outside
    // 0..1 wrap. A value with no 32-bit integer (NaN, infinite, huge) gives
    // the processor's integer-indefinite value, whose low byte is 0.
    const float scaled = value * 255.0f;
    if (!(scaled > -2147483648.0f && scaled < 2147483648.0f)) {
        return 0;
    }
    return uint8_t(uint32_t(int32_t(scaled)) & 0xFFu);
}

template <class Op>
Color perChannel(const Color& x, const Color& y, Op op) {
    return Color::fromBytes(uint8_t(op(x.r(), y.r())), uint8_t(op(x.g(), y.g())), uint8_t(op(x.b(), y.b())),
                            uint8_t(op(x.a(), y.a())));
}

} // namespace

Color::Color(float r, float g, float b, float a) {
    *this = fromBytes(channelFromFloat(r), channelFromFloat(g), channelFromFloat(b), channelFromFloat(a));
}

Color Color::operator+(const Color& o) const {
    return perChannel(*this, o, [](int x, int y) { return (x + y) & 0xFF; });
}

Color Color::operator-(const Color& o) const {
    return perChannel(*this, o, [](int x, int y) { return (x - y) & 0xFF; });
}

Color Color::operator/(int divisor) const {
    if (divisor == 0) {
        return *this;
    }
    return perChannel(*this, *this, [divisor](int x, int) { return (x / divisor) & 0xFF; });
}

Color Color::operator/(const Color& divisor) const {
    return perChannel(*this, divisor, [](int x, int y) { return y == 0 ? x : x / y; });
}

Color Color::operator*(const Color& o) const {
    return perChannel(*this, o, [](int x, int y) { return ((x + 1) * y) >> 8; });
}

} // namespace KX
