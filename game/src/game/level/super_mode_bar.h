// The super mode bar: a strip of 63 coloured quads whose heights follow the
// smoothed charge of the 64 segments, the bar's scene over it, and the
// scene's mask, which grows toward double super mode.
#pragma once

#include "rect.h"
#include "vector2.h"

namespace AE {
class ISceneNode;
}
namespace KX {
class RenderData;
}

namespace M3 {

class Match3GameExtension;

class SuperModeBar {
public:
    static constexpr int kQuads = 63;
    static constexpr int kVertices = kQuads * 4;
    // Alpha 255, red 172, green 115, blue 10.
    static constexpr unsigned kStripColour = 0xFFAC730Au;

    explicit SuperModeBar(Match3GameExtension* game);
    ~SuperModeBar();
    SuperModeBar(const SuperModeBar&) = delete;
    SuperModeBar& operator=(const SuperModeBar&) = delete;

    // Rebuilds the strip from the super mode's smoothed charge.
    void updateStrip();
    // Cuts the mask to the progress toward double super mode.
    void updateMask();
    void update(float dt);
    void render();

    Match3GameExtension* mGame;
    AE::ISceneNode* mScene = nullptr;
    AE::ISceneNode* mMask = nullptr;
    KX::RenderData* mStrip = nullptr;
    KX::Vector2<float> mOrigin = KX::Vector2<float>(1120.0f, 1501.0f);
    float mSegmentWidth = 19.375f;
    float mFullHeight = 64.0f;
    KX::Rect mMaskRect;
    KX::Vector2<float> mMaskSize;
};

} // namespace M3
