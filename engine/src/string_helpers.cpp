/*
 * Converts numbers and text for the engine: numbers go through the classic locale, UTF-8 and wide
 * text convert both ways, and integers can be printed with a thousands separator taken from a
 * given text or from the localised "SEPARATOR" entry.
 */
#include "string_helpers.h"

#include "ui/text_manager.h"

#include <cstdio>
#include <cstring>
#include <utf8.h>

namespace KX {

std::string indexToString(int index) { return toString<int>(index); }

// Invalid UTF-8 sequences become U+FFFD first, so the decoding step only ever sees well-formed
// input.
std::wstring toWide(const std::string& text) {
    std::string valid;
    utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(valid), 0xFFFD);
    std::wstring out;
    utf8::utf8to32(valid.begin(), valid.end(), std::back_inserter(out));
    return out;
}

std::string toNarrow(const std::wstring& text) {
    std::string out;
    for (wchar_t ch : text) {
        uint32_t c = uint32_t(ch);
        // Values past U+10FFFF and surrogate values have no UTF-8 form, so each becomes '?'.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            c = '?';
        }
        utf8::append(char32_t(c), std::back_inserter(out));
    }
    return out;
}

int formatNumberWithSeparator(char* buffer, int value, const std::wstring& separatorText) {
    if (!buffer) {
        return -1;
    }
    bool hasSeparator = separatorText != L"!ERROR!";
    char separator = ' ';
    if (hasSeparator && !separatorText.empty()) {
        // Only the first character counts, and only when it narrows to a single byte; a character
        // that needs two UTF-8 bytes, such as U+00A0, falls back to a blank.
        std::string narrow = toNarrow(separatorText.substr(0, 1));
        separator = narrow.size() == 1 ? narrow[0] : ' ';
    }

    char printed[16];
    snprintf(printed, sizeof(printed), "%i", value);
    const char* digits = printed;
    int length = 0;
    if (*digits == '-') {
        buffer[length++] = '-';
        ++digits;
    }
    int n = int(strlen(digits));
    // The leading group gets n % 3 digits and every later group gets three. For -1234567 with ",",
    // the minus is written, then "1", then ",234" and ",567", giving "-1,234,567" and a returned
    // length of 10.
    int head = n % 3;
    for (int i = 0; i < head; ++i) {
        buffer[length++] = digits[i];
    }
    for (int i = head; i < n; i += 3) {
        if (hasSeparator && i > 0) {
            buffer[length++] = separator;
        }
        buffer[length++] = digits[i];
        buffer[length++] = digits[i + 1];
        buffer[length++] = digits[i + 2];
    }
    buffer[length] = '\0';
    return length;
}

int formatNumberWithSeparator(char* buffer, int value) {
    if (!buffer) {
        return -1;
    }
    return formatNumberWithSeparator(buffer, value, TextManager::checkInstance()->getText("SEPARATOR"));
}

} // namespace KX
