#include "game/level/mining_level_mode.h"

#include "game/core/game_element_def.h"
#include "game/level/ground_borders_creator.h"
#include "game/level/level_mode_start.h"
#include "game/level/match3_game_extension.h"
#include "game/shell/game_message.h"

namespace M3 {

MiningLevelMode::~MiningLevelMode() { delete mBorders; }

void MiningLevelMode::start() {
    standardModeStart(mGame, true);
    delete mBorders;
    mBorders = new GroundBordersCreator(mGame);
    mBorders->rebuild();
    mDirty = 0;
}

// Gold counts as soon as its destruction starts, so the ground under it
// opens while it flies away; other elements count once they are gone.
void MiningLevelMode::onGameMessage(GameMessage& message) {
    if (message.mType != GameElementDestroyed && message.mType != GameElementDestroyStarted) {
        return;
    }
    const auto* def = GameMessage::toPointer<GameElementDef>(message.mObject);
    const bool gold = def && def->mName == "GoldGameElement";
    if ((message.mType == GameElementDestroyed && !gold) || (message.mType == GameElementDestroyStarted && gold)) {
        mDirty = 1;
    }
}

void MiningLevelMode::update(float dt) {
    (void)dt;
    if (!mDirty) {
        return;
    }
    if (mBorders) {
        mBorders->refresh();
    }
    mDirty = 0;
}

void MiningLevelMode::drawUnderTokens() {
    if (mBorders) {
        mBorders->draw();
    }
}

} // namespace M3
