#include "xml_values.h"

#include <cctype>
#include <climits>
#include <cstdlib>

namespace KX {

namespace {

// The magnitude of the number after the optional minus sign, clamped to what a
// 32-bit long could hold, and whether that sign was there.
uint64_t parseMagnitude(const char* text, bool& negative) {
    negative = false;
    if (!text) {
        return 0;
    }
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p))) {
        ++p;
    }
    if (*p == '-') {
        negative = true;
        ++p;
    }
    int base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    }
    unsigned long long value = std::strtoull(p, nullptr, base);
    // strtoull reads its own sign; a second minus is not part of the number.
    if (*p == '-') {
        return 0;
    }
    if (value > 0xFFFFFFFFull) {
        value = 0xFFFFFFFFull;
    }
    return value;
}

} // namespace

int32_t parseXmlInt(const char* text) {
    bool negative = false;
    uint64_t magnitude = parseMagnitude(text, negative);
    if (negative) {
        return magnitude >= uint64_t(INT32_MAX) + 1 ? INT32_MIN : -int32_t(magnitude);
    }
    return magnitude > uint64_t(INT32_MAX) ? INT32_MAX : int32_t(magnitude);
}

uint32_t parseXmlUInt(const char* text) {
    bool negative = false;
    uint32_t magnitude = uint32_t(parseMagnitude(text, negative));
    return negative ? uint32_t(0u - magnitude) : magnitude;
}

float parseXmlFloat(const char* text) {
    if (!text) {
        return 0.0f;
    }
    return float(std::strtod(text, nullptr));
}

bool parseXmlBool(const char* text) {
    if (!text) {
        return false;
    }
    char c = text[0];
    return c == '1' || c == 't' || c == 'T' || c == 'y' || c == 'Y';
}

} // namespace KX
