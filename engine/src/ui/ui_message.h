// A UI message: the kind in the low 16 bits, for the key kinds the key's
// virtual-key code in bits 16 to 23, for a typed character its code in bits
// 16 to 31.
#pragma once

namespace KX {

enum UIMessageKind {
    UIMessageNone = 0,
    UIMessageLeftPressed = 1,
    UIMessageLeftHeld = 2,
    UIMessageLeftReleased = 3,
    UIMessageKeyPressed = 4,
    UIMessageKeyHeld = 5,
    UIMessageKeyReleased = 6,
    UIMessageWheelUp = 7,
    UIMessageWheelDown = 8,
    UIMessageCharacter = 9,
};

inline int uiMessageKind(int message) { return message & 0xFFFF; }
inline int uiMessageKey(int message) { return (message >> 16) & 0xFF; }
inline wchar_t uiMessageCharacter(int message) { return wchar_t((unsigned(message) >> 16) & 0xFFFF); }
inline int uiCharacterMessage(wchar_t character) {
    return int((unsigned(character) & 0xFFFF) << 16) | UIMessageCharacter;
}
inline bool isUIKeyMessage(int message) {
    const int kind = uiMessageKind(message);
    return kind == UIMessageKeyPressed || kind == UIMessageKeyHeld || kind == UIMessageKeyReleased ||
           kind == UIMessageCharacter;
}
inline bool isUIPointerMessage(int message) {
    const int kind = uiMessageKind(message);
    return kind == UIMessageLeftPressed || kind == UIMessageLeftHeld || kind == UIMessageLeftReleased ||
           kind == UIMessageWheelUp || kind == UIMessageWheelDown;
}

} // namespace KX
