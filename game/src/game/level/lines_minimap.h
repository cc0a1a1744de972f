// The lines mode's overview of the whole stack of lines, drawn over the
// board: a framed 240 by 240 picture with one small block per line block.
#pragma once

#include "vector2.h"

#include <vector>

namespace AE {
class ISceneNode;
}

namespace M3 {

struct ColourLine;

class LinesMinimap {
public:
    static constexpr float kSize = 240.0f;

    // Loads its scene; parts the scene lacks are left out of the drawing.
    LinesMinimap();
    ~LinesMinimap();
    LinesMinimap(const LinesMinimap&) = delete;
    LinesMinimap& operator=(const LinesMinimap&) = delete;

    void update(float dt);
    // boardSize: the board's extent in world units.
    void draw(const std::vector<ColourLine*>& lines, const KX::Vector2<float>& boardSize);
    // Where a world point of the board shows on the minimap.
    static KX::Vector2<float> mapPoint(const KX::Vector2<float>& origin, const KX::Vector2<float>& point,
                                       const KX::Vector2<float>& boardSize);

    AE::ISceneNode* mScene = nullptr;
    AE::ISceneNode* mBackground = nullptr;
    AE::ISceneNode* mForeground = nullptr;
    AE::ISceneNode* mBlocks = nullptr;
    AE::ISceneNode* mRoot = nullptr;
    AE::ISceneNode* mScreen = nullptr;
    // By colour 1..7 (index 0 unused), plain and crystal.
    AE::ISceneNode* mBlockNodes[8][2] = {};
};

} // namespace M3
