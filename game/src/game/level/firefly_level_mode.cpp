/*
 * Runs the firefly level: start builds twice the configured number of fireflies, gives the first
 * half distinct tokens and parks the rest as spares. Each update advances every firefly, and a
 * dead one revives a spare and is parked. A TokenDestroyStarted message for a token a living
 * firefly holds makes it die, adds to the kill count the firefly goal points at, and sends
 * FireflyDestroyed.
 */
#include "game/level/firefly_level_mode.h"

#include "game/core/camera.h"
#include "game/core/game_field.h"
#include "game/core/game_field_token.h"
#include "game/core/game_field_token_component.h"
#include "game/core/game_field_token_component_def.h"
#include "game/core/game_field_token_manager.h"
#include "game/core/level_goal.h"
#include "game/core/level_goals_controller.h"
#include "game/level/firefly.h"
#include "game/level/level_mode_start.h"
#include "game/level/match3_game_extension.h"
#include "game/level/mode_config_reader.h"
#include "game/shell/game_message.h"
#include "game/shell/game_message_dispatcher.h"
#include "kx_crt_rand.h"
#include "log_system.h"

#include <algorithm>
#include <cstring>

namespace M3 {

namespace {

// Tokens that carry one of these never get a firefly.
bool refusesFireflies(const GameFieldToken* token) {
    static const char* const kRefused[] = {"token_bonus_dynamite", "token_bonus_color_bomb",
                                           "token_bonus_coins",    "token_bonus_time",
                                           "token_bonus_available_moves", "token_bonus_lightning",
                                           "Chain"};
    // At most kMaxLayers layers are read, and empty layers or components without a definition are
    // skipped.
    for (int layer = 0; layer < token->mComponentCount && layer < GameFieldToken::kMaxLayers; ++layer) {
        const GameFieldTokenComponent* component = token->mComponents[layer];
        if (!component || !component->mDef) {
            continue;
        }
        for (const char* name : kRefused) {
            if (component->mDef->mName == name) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

FireflyLevelMode::~FireflyLevelMode() { deleteFireflies(); }

void FireflyLevelMode::deleteFireflies() {
    for (Firefly* firefly : mFireflies) {
        delete firefly;
    }
    mFireflies.clear();
}

// Handle 0 means no token; otherwise the token pool turns it into a token, and Firefly reads null
// as its token having left the board.
GameFieldToken* FireflyLevelMode::resolve(uint32_t handle) const {
    if (!handle || !mGame || !mGame->mTokenManager) {
        return nullptr;
    }
    return mGame->mTokenManager->getPool().resolve(handle);
}

void FireflyLevelMode::readConfig() {
    pugi::xml_document document;
    // When the configuration can't be read, the previous values stay: at first a 15-second delay
    // and 4 fireflies.
    if (readModeConfig(kConfigName, document) != ModeConfigRead) {
        return;
    }
    mFlyingDelay = modeConfigFloat(document, "FlyingDelay");
    mMaxFirefliesCount = modeConfigInt(document, "MaxFirefliesCount");
    mMaxChainsCount = modeConfigInt(document, "MaxChainsCount");
    if (mMaxFirefliesCount > kMaxFireflies) {
        KX::writeLog("WARNING: %s: MaxFirefliesCount %d is more than %d; %d are used", kConfigName,
                     mMaxFirefliesCount, kMaxFireflies, kMaxFireflies);
        mMaxFirefliesCount = kMaxFireflies;
    }
}

void FireflyLevelMode::start() {
    deleteFireflies();
    mDestroyedCount = 0;
    readConfig();
    standardModeStart(mGame, true);
    if (mGame && mGame->mGoals) {
        // The first LevelGoalDestroyFireflys goal is given a pointer to mDestroyedCount, so it
        // reads the kills as they happen.
        for (ILevelGoal* goal : mGame->mGoals->getGoals()) {
            if (goal && std::strcmp(goal->getTypeName(), "LevelGoalDestroyFireflys") == 0) {
                static_cast<LevelGoalDestroyFireFly*>(goal)->mDestroyedCount = &mDestroyedCount;
                break;
            }
        }
    }
    KX::crtSrandFromCounter();
    standardModeStart(mGame, true);
    // With MaxFirefliesCount 4 this builds eight fireflies; only the first four pick tokens, each
    // excluding the earlier ones', and the last four wait at the parking place.
    for (int i = 0; i < 2 * mMaxFirefliesCount; ++i) {
        Firefly* firefly = new Firefly(this);
        firefly->mDelay = mFlyingDelay;
        if (i < mMaxFirefliesCount) {
            pickTarget(firefly);
        }
        mFireflies.push_back(firefly);
    }
}

bool FireflyLevelMode::pickTarget(Firefly* firefly) {
    GameField* field = mGame ? mGame->mField : nullptr;
    if (!field || !firefly) {
        return false;
    }
    std::vector<GameFieldToken*> candidates;
    for (int y = 0; y < field->getHeight(); ++y) {
        for (int x = 0; x < field->getWidth(); ++x) {
            GameFieldToken* token = field->getCell(x, y)->mToken;
            if (!token || refusesFireflies(token)) {
                continue;
            }
            // A token is taken when this firefly or any other already holds it, so a new pick
            // always differs from the current token.
            bool taken = token->mHandle == firefly->mTarget;
            for (const Firefly* other : mFireflies) {
                taken = taken || other->mTarget == token->mHandle;
            }
            if (!taken) {
                candidates.push_back(token);
            }
        }
    }
    if (candidates.empty()) {
        return false;
    }
    // With 4 candidates, a draw of 32767 gives 1 × 3.99, index 3; the clamp keeps any larger draw
    // on the last candidate.
    const double n = static_cast<double>(candidates.size());
    size_t index = static_cast<size_t>(static_cast<double>(KX::crtRand()) / 32767.0 * (n - 0.01));
    if (index >= candidates.size()) {
        index = candidates.size() - 1;
    }
    firefly->mTarget = candidates[index]->mHandle;
    return true;
}

void FireflyLevelMode::respawnOne() {
    const size_t count = std::min(mFireflies.size(), static_cast<size_t>(2 * mMaxFirefliesCount));
    for (size_t i = 0; i < count; ++i) {
        Firefly* firefly = mFireflies[i];
        if (firefly->hasTarget()) {
            continue;
        }
        // flyToNewTarget picks again, now excluding the token just given, and starts the hop; if
        // that second pick fails, the firefly keeps the first token without hopping.
        pickTarget(firefly);
        firefly->setState(Firefly::Alive);
        firefly->rewindMarkers();
        firefly->flyToNewTarget();
        return;
    }
}

void FireflyLevelMode::update(float dt) {
    if (mPaused) {
        return;
    }
    for (Firefly* firefly : mFireflies) {
        firefly->update(dt);
        // respawnOne runs first: the dead firefly still holds its token then, so it isn't chosen
        // as the spare, and park then makes it one.
        if (firefly->getCurrent() == Firefly::Dead) {
            respawnOne();
            firefly->park();
        }
    }
}

void FireflyLevelMode::drawOverEffects() {
    Camera* camera = mGame && mGame->mField ? mGame->mField->getCamera() : nullptr;
    for (Firefly* firefly : mFireflies) {
        if (camera) {
            firefly->mMatrix = camera->mTransform;
        }
        firefly->draw();
    }
}

void FireflyLevelMode::onGameMessage(GameMessage& message) {
    if (message.mType != TokenDestroyStarted || !message.mParam0) {
        return;
    }
    const GameFieldToken* token = GameMessage::toPointer<const GameFieldToken>(message.mParam0);
    for (Firefly* firefly : mFireflies) {
        // Spares, dying or dead fireflies and those on other tokens are skipped.
        if (firefly->getCurrent() != Firefly::Alive || !firefly->mTarget || firefly->mTarget != token->mHandle) {
            continue;
        }
        firefly->playMarker("destroy");
        firefly->setState(Firefly::Dying);
        ++mDestroyedCount;
        if (GameMessageDispatcher* bus = GameMessageDispatcher::instance()) {
            GameMessage destroyed;
            destroyed.mType = FireflyDestroyed;
            // The new message carries the same token parameter; without a dispatcher only the
            // count grows.
            destroyed.mParam0 = message.mParam0;
            bus->dispatch(destroyed);
        }
    }
}

} // namespace M3
