// Number and text conversions shared by the whole engine. Numbers are printed
// and parsed in the C locale; "ANSI" text is UTF-8 here.
#pragma once

#include <sstream>
#include <string>

namespace KX {

template <class T>
std::string toString(const T& value) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

// Reads a value from the front of the text; T() when nothing can be read.
template <class T>
T fromString(const std::string& text) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    T value = T();
    if (!(in >> value)) {
        return T();
    }
    return value;
}

// Builds numbered keys such as "SrcRect" + indexToString(0).
std::string indexToString(int index);

std::wstring toWide(const std::string& text);
std::string toNarrow(const std::wstring& text);

// The separator text as the localised "SEPARATOR" entry gives it: the missing
// marker "!ERROR!" means no separator, an empty text a blank, otherwise its
// first character.
constexpr int kNumberWithSeparatorBufferSize = 16;

// Writes value with a thousands separator into buffer (at least
// kNumberWithSeparatorBufferSize characters); returns the length, -1 for a
// null buffer. A minus sign stands before the first group, never inside it.
int formatNumberWithSeparator(char* buffer, int value, const std::wstring& separatorText);

// The same with the separator of the current language (the text "SEPARATOR");
// the text manager must exist.
int formatNumberWithSeparator(char* buffer, int value);

} // namespace KX
