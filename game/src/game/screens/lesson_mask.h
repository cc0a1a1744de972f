// Darkens the screen around a lesson's holes. The dark part is a set of
// rectangles that tile the screen outside the holes, so nothing is shaded
// twice; it fades in each time the lesson shows.
#pragma once

#include "rect.h"
#include "vector2.h"

#include <cstdint>
#include <string>
#include <vector>

namespace KX {
class Sprite;
}

namespace M3 {

class LessonMask {
public:
    struct Hole {
        std::string mName;
        KX::Sprite* mSprite = nullptr;
        KX::Rect mRect;
        // 0 both orientations, 1 landscape only, 2 portrait only.
        int32_t mOrientation = 0;
    };

    static constexpr const char* kSpriteScript = "mask_sprites";

    LessonMask();
    ~LessonMask();
    LessonMask(const LessonMask&) = delete;
    LessonMask& operator=(const LessonMask&) = delete;

    void clearHoles();
    void addHole(const std::string& name, int32_t orientation, bool centred, const KX::Vector2<float>& position);
    void rebuildShade();
    const Hole* findHole(const std::string& name) const;
    void drawShade();
    void drawHoles();

    void startFade();
    void stopFade();
    void updateFade(float dt);

    // The configured screen size (the current platform's), or zero.
    static KX::Vector2<float> screenSize();

    const std::vector<KX::Rect>& getShadeRects() const { return mShadeRects; }
    const std::vector<Hole>& getHoles() const { return mHoles; }
    int32_t getOrientation() const { return mOrientation; }
    float getProgress() const { return mProgress; }
    bool isFading() const { return mFading; }
    float getShadeAlpha() const { return mProgress * mMaxAlpha; }

private:
    bool isHoleActive(const Hole& hole) const;

    KX::Sprite* mShadeSprite = nullptr;
    bool mFading = false;
    std::vector<KX::Rect> mShadeRects;
    std::vector<Hole> mHoles;
    int32_t mOrientation = 0;
    float mProgress = 0.0f;
    float mMaxAlpha = 0.6f;
    float mFadeElapsed = 0.0f;
    float mFadeDuration = 0.5f;
};

} // namespace M3
