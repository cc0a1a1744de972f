#include "game/core/match3_game_base.h"

#include "game/core/game_elements_manager.h"
#include "game/core/game_field.h"
#include "game/core/game_field_token_integrator.h"
#include "game/core/game_field_token_manager.h"

#include <algorithm>

namespace M3 {

Match3GameBase::~Match3GameBase() { shutdown(); }

void Match3GameBase::init() {
    if (mInitialised) {
        return;
    }
    mTokenManager = new GameFieldTokenManager();
    mField = new GameField(this);
    // The integrator reads the field's cell size.
    mIntegrator = new GameFieldTokenIntegrator(this);
    mElementsManager = new GameElementsManager(this);
    mInitialised = 1;
}

void Match3GameBase::update(float dt) {
    dt = std::min(dt, kMaxFrameTime);
    mLastDt = dt;
    if (mIntegrator) {
        mIntegrator->update(dt);
    }
    if (mField) {
        mField->update(dt);
    }
}

void Match3GameBase::shutdown() {
    if (!mInitialised) {
        return;
    }
    // The field goes first: its tokens give their components back while the
    // token manager still exists, its elements while the element manager does.
    delete mField;
    mField = nullptr;
    delete mIntegrator;
    mIntegrator = nullptr;
    delete mTokenManager;
    mTokenManager = nullptr;
    delete mElementsManager;
    mElementsManager = nullptr;
    mInitialised = 0;
}

} // namespace M3
