// The full-screen picture drawn first in every frame of a level, laid out
// to cover the part of the virtual screen the window shows, and laid out
// anew when the screen turns.
#pragma once

#include <cstdint>

namespace KX {
class Sprite;
}

namespace M3 {

struct ScreenView;

class LevelBackgroundPicture {
public:
    LevelBackgroundPicture() = default;
    ~LevelBackgroundPicture();
    LevelBackgroundPicture(const LevelBackgroundPicture&) = delete;
    LevelBackgroundPicture& operator=(const LevelBackgroundPicture&) = delete;

    void create();
    void layout();
    void layout(const ScreenView& view);
    void draw();
    // The configured resolution of the current platform is wider than high.
    static bool isLandscapeConfigured();

    KX::Sprite* mSprite = nullptr;
    uint8_t mLandscape = 1;
};

} // namespace M3
