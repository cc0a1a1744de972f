#include "color.h"

namespace KX {

namespace {

uint8_t channelFromFloat(float value) {
    // Clamped rather than wrapped: 1.2 must stay full intensity, not turn dark.
    if (!(value > 0.0f)) {
        return 0;
    }
    if (value >= 1.0f) {
        return 255;
    }
    return uint8_t(int(value * 255.0f));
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
