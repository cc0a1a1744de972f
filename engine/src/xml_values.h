// Conversions of the attribute texts of engine XML files. They never fail:
// text that does not convert gives 0 (or false), as the C runtime's strto*
// functions do, and results are clamped to 32 bits.
#pragma once

#include <cstdint>

namespace KX {

// Leading blanks and one '-' skipped; "0x"/"0X" then means hexadecimal.
int32_t parseXmlInt(const char* text);
// The same, converted as an unsigned value (so "-1" is 0xFFFFFFFF).
uint32_t parseXmlUInt(const char* text);
// strtod, narrowed to float.
float parseXmlFloat(const char* text);
// True when the first character is 1, t, T, y or Y.
bool parseXmlBool(const char* text);

} // namespace KX
