/*
 * Starts an unlimited standard level and loads a panel scene, which is updated every frame and
 * drawn over the tokens. start deletes any old panel first, so a restart replaces it.
 */
#include "game/level/tolvaro_classic_level_mode.h"

#include "game/core/board_scene_loader.h"
#include "game/level/level_mode_start.h"
#include "game/level/match3_game_extension.h"
#include "scene/scene_node.h"

namespace M3 {

TolvaroClassicLevelMode::~TolvaroClassicLevelMode() { delete mPanel; }

void TolvaroClassicLevelMode::start() {
    delete mPanel;
    mPanel = nullptr;
    mUnlimited = 1;
    standardModeStart(mGame, true);
    mPanel = loadBoardScene("classic_mode_dummy_panel_xml");
}

void TolvaroClassicLevelMode::update(float dt) {
    if (mPanel) {
        mPanel->update(dt);
    }
}

void TolvaroClassicLevelMode::drawOverTokens() {
    if (mPanel) {
        AE::renderScene(mPanel);
    }
}

} // namespace M3
