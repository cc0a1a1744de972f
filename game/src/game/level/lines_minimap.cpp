/*
 * Loads the minimap's own scene and draws the lines mode's stack of coloured lines into it, one
 * small block for each block of each line. The constructor finds the frame nodes and, for each
 * colour, a plain and a crystal block node. draw renders the background first. It then renders the
 * blocks inside a stencil taken from the screen node, and the foreground last, over them. Every
 * block of a given colour and kind uses the same node, which is moved, updated and rendered once
 * per block.
 */
#include "game/level/lines_minimap.h"

#include "game/core/board_scene_loader.h"
#include "game/level/colour_line.h"
#include "game/level/lines_level_mode.h"
#include "game/level/stencil_mask.h"
#include "scene/scene_node.h"

namespace M3 {

LinesMinimap::LinesMinimap() {
    mScene = loadBoardScene("lines_minimap_xml");
    if (!mScene) {
        return;
    }
    mBackground = mScene->findChild("background");
    mForeground = mScene->findChild("foreground");
    mBlocks = mScene->findChild("blocks");
    mRoot = mScene->findChild("minimap_root");
    mScreen = mScene->findChild("screen_node");
    // Without the blocks node, every entry of mBlockNodes stays null and draw skips every block,
    // though the frame still renders.
    if (!mBlocks) {
        return;
    }
    // Row 0 of mBlockNodes is never filled, so a line's colour (1..7) indexes it directly.
    for (int colour = 1; colour <= LinesLevelMode::kColourCount; ++colour) {
        mBlockNodes[colour][0] = mBlocks->findChild(LinesLevelMode::minimapBlockName(colour, false));
        mBlockNodes[colour][1] = mBlocks->findChild(LinesLevelMode::minimapBlockName(colour, true));
    }
}

LinesMinimap::~LinesMinimap() { delete mScene; }

void LinesMinimap::update(float dt) {
    if (mScene) {
        mScene->update(dt);
    }
}

KX::Vector2<float> LinesMinimap::mapPoint(const KX::Vector2<float>& origin, const KX::Vector2<float>& point,
                                          const KX::Vector2<float>& boardSize) {
    // A zero or negative board extent would divide by zero below; every point then lands on the
    // origin.
    if (boardSize.x <= 0.0f || boardSize.y <= 0.0f) {
        return origin;
    }
    // X is scaled across kSize from the board's left edge. Y is measured from the board's far
    // edge: point.y equal to boardSize.y maps to origin.y, and 0 maps to origin.y minus 240. For
    // example, a board of 800 by 600 puts the point (400, 300) at the origin plus (120, -120).
    return KX::Vector2<float>(origin.x + kSize * point.x / boardSize.x,
                              origin.y + kSize * (point.y - boardSize.y) / boardSize.y);
}

void LinesMinimap::draw(const std::vector<ColourLine*>& lines, const KX::Vector2<float>& boardSize) {
    if (!mScene) {
        return;
    }
    if (mBackground) {
        AE::renderScene(mBackground);
    }
    // When no stencil was begun, endStencil is skipped below and the blocks are drawn without the
    // cut.
    const bool masked = beginStencilByScene(mScreen);
    const KX::Vector2<float> origin = mRoot ? mRoot->mWorldPosition : KX::Vector2<float>();
    for (const ColourLine* line : lines) {
        // Any colour outside 1..7 would index past mBlockNodes, so such lines are not drawn.
        if (line->colour < 1 || line->colour > LinesLevelMode::kColourCount) {
            continue;
        }
        for (const ColourLine::Block& block : line->blocks) {
            AE::ISceneNode* node = mBlockNodes[line->colour][block.crystal ? 1 : 0];
            if (!node) {
                continue;
            }
            const KX::Vector2<float> point(line->position.x + block.offsetX, line->position.y + block.offsetY);
            // The shared node is moved for each block in turn; it is updated with zero time before
            // it renders, so that it is drawn at this block's place.
            node->setWorldPosition(mapPoint(origin, point, boardSize));
            node->update(0.0f);
            AE::renderScene(node);
        }
    }
    if (masked) {
        endStencil();
    }
    if (mForeground) {
        AE::renderScene(mForeground);
    }
}

} // namespace M3
