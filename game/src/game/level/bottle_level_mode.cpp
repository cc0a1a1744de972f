/*
 * Makes each destroyed bottle send sparks to a random set of plain tokens, and repaints each token
 * in the bottle's colour when its spark lands. onGameMessage picks the targets and launches one
 * spark for each. update advances the sparks, repaints through the token manager and hands
 * finished sparks back to the cache. drawOverTokens draws them. start reads ColoredTokensCount and
 * fills the cache with clones of the template spark.
 */
#include "game/level/bottle_level_mode.h"

#include "game/core/camera.h"
#include "game/core/game_field.h"
#include "game/core/game_field_cell.h"
#include "game/core/game_field_token.h"
#include "game/core/game_field_token_component.h"
#include "game/core/game_field_token_component_def.h"
#include "game/core/game_field_token_manager.h"
#include "game/core/plain_tokens.h"
#include "game/level/bottle_flight.h"
#include "game/level/bottle_flight_template.h"
#include "game/level/level_mode_start.h"
#include "game/level/match3_game_extension.h"
#include "game/level/mode_config_reader.h"
#include "game/shell/game_message.h"
#include "kx_crt_rand.h"
#include "log_system.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace M3 {

namespace {

const char* const kPlainTokens[BottleLevelMode::kColours] = {"token_blue",   "token_green",  "token_orange",
                                                             "token_red",    "token_yellow", "token_purple",
                                                             "token_white"};
const char* const kBottles[BottleLevelMode::kColours] = {
    "token_bottle_blue",   "token_bottle_green",  "token_bottle_orange", "token_bottle_red",
    "token_bottle_yellow", "token_bottle_purple", "token_bottle_white"};

} // namespace

// Colours are numbered from 1 to kColours; any other value has no name.
const char* BottleLevelMode::plainTokenName(int colour) {
    return colour >= 1 && colour <= kColours ? kPlainTokens[colour - 1] : nullptr;
}

const char* BottleLevelMode::bottleName(int colour) {
    return colour >= 1 && colour <= kColours ? kBottles[colour - 1] : nullptr;
}

bool BottleLevelMode::isBottle(const char* componentName) {
    for (const char* bottle : kBottles) {
        if (componentName && std::strcmp(componentName, bottle) == 0) {
            return true;
        }
    }
    return false;
}

BottleLevelMode::~BottleLevelMode() {
    for (BottleFlight* flight : mActiveFlights) {
        delete flight;
    }
    mActiveFlights.clear();
}

void BottleLevelMode::readConfig() {
    pugi::xml_document document;
    // A broken config keeps the count already held, while a missing one sets it to 0.
    switch (readModeConfig(kConfigName, document)) {
    case ModeConfigRead:
        mColoredTokensCount = modeConfigInt(document, "ColoredTokensCount");
        break;
    case ModeConfigMissing:
        mColoredTokensCount = 0;
        break;
    case ModeConfigBroken:
        break;
    }
    if (mColoredTokensCount < 0) {
        KX::writeLog("WARNING: %s: ColoredTokensCount %d is negative; bottles repaint nothing", kConfigName,
                     mColoredTokensCount);
        mColoredTokensCount = 0;
    }
}

void BottleLevelMode::clearFlightCache() {
    mFlightCache.clearCache();
    mFlightCache.clearPrototypes();
}

void BottleLevelMode::start() {
    standardModeStart(mGame, true);
    readConfig();
    clearFlightCache();
    mFlightCache.mPrototypes.push_back(new BottleFlightTemplate);
    // Sparks are prepared per colour for the count. With ColoredTokensCount 3 and a larger cap, 3
    // times 7 gives 21 clones, and one bottle launches at most ColoredTokensCount sparks.
    const int prepared = std::min(mColoredTokensCount, kMaxPrepared / kColours) * kColours;
    for (BottleFlight* prototype : mFlightCache.mPrototypes) {
        for (int i = 0; i < prepared; ++i) {
            mFlightCache.mReleased.push_back(prototype->clone());
        }
    }
}

BottleFlight* BottleLevelMode::takeFlight() {
    // Any released spark will do. When none is left, a new one is cloned from the first prototype,
    // or made plain if there is none. mAcquired counts sparks handed out, and releaseFlight takes
    // one back off.
    BottleFlight* flight = mFlightCache.takeReleased([](const BottleFlight*) { return true; });
    if (!flight) {
        flight = mFlightCache.mPrototypes.empty() ? new BottleFlight : mFlightCache.mPrototypes.front()->clone();
    }
    ++mFlightCache.mAcquired;
    return flight;
}

void BottleLevelMode::releaseFlight(BottleFlight* flight) {
    mFlightCache.mReleased.push_back(flight);
    --mFlightCache.mAcquired;
}

void BottleLevelMode::chooseTargets() {
    // The colour drawn here, from 1 to kColours, is passed on as the excluded colour.
    mExcludedColour = KX::crtRand() % kColours + 1;
    mTargets.clear();
    collectPlainTokens(mGame ? mGame->mField : nullptr, mTargets, mExcludedColour);
    const int n = static_cast<int>(mTargets.size());
    // n random pair swaps shuffle the list. With no tokens the loop does not run, so the modulo
    // never sees zero.
    for (int i = 0; i < n; ++i) {
        const int a = KX::crtRand() % n;
        const int b = KX::crtRand() % n;
        std::swap(mTargets[static_cast<size_t>(a)], mTargets[static_cast<size_t>(b)]);
    }
    // Only the first ColoredTokensCount tokens stay targets.
    if (n > mColoredTokensCount) {
        mTargets.resize(static_cast<size_t>(mColoredTokensCount));
    }
}

void BottleLevelMode::launchFlights(GameFieldToken* bottle) {
    const GameField* field = mGame ? mGame->mField : nullptr;
    const Camera* camera = field ? field->getCamera() : nullptr;
    if (!camera) {
        return;
    }
    const KX::Vector2<float> half = field->mCellSize * 0.5f;
    // Start and end points are cell centres taken into screen space by the camera; without a
    // camera no sparks go out.
    const KX::Vector2<float> start = camera->mTransform.transformPoint(bottle->mPosition + half);
    const int colour = GameFieldToken::getGroup(bottle->mComponents, bottle->mComponentCount);
    for (GameFieldToken* target : mTargets) {
        BottleFlight* flight = takeFlight();
        // The spark keeps the target's handle rather than the pointer, since the token may be
        // freed before the spark lands.
        flight->launch(start, camera->mTransform.transformPoint(target->mPosition + half), target->mHandle, colour);
        mActiveFlights.push_back(flight);
    }
}

void BottleLevelMode::onGameMessage(GameMessage& message) {
    if (message.mType != TokenDestroyed || !message.mObject || !message.mParam0) {
        return;
    }
    const GameFieldTokenComponent* component = GameMessage::toPointer<const GameFieldTokenComponent>(message.mObject);
    GameFieldToken* bottle = GameMessage::toPointer<GameFieldToken>(message.mParam0);
    // Only a token whose single component is a bottle counts, so a bottle with other layers
    // launches nothing.
    if (!component->mDef || !isBottle(component->mDef->mName.c_str()) || bottle->mComponentCount != 1) {
        return;
    }
    chooseTargets();
    launchFlights(bottle);
    // The target pointers are used only within this message; the sparks carry handles instead.
    mTargets.clear();
}

void BottleLevelMode::repaintToken(int colour, GameFieldToken* token) {
    GameFieldTokenManager* manager = mGame ? mGame->mTokenManager : nullptr;
    // Only tokens with exactly one component are repainted, and only to a colour that has a plain
    // token name.
    if (!manager || !token || token->mComponentCount != 1 || colour < 1 || colour > kColours) {
        return;
    }
    const TokenPrototype* prototype = manager->findPrototype(plainTokenName(colour));
    if (!prototype || prototype->mLayerCount < 1) {
        return;
    }
    // The old component goes back to the manager first. Then the plain token's layer defs are
    // staged, and components and their scenes are acquired from them; mRefresh marks the token for
    // refresh.
    manager->releaseComponent(token->mComponents[0]);
    token->mComponents[0] = nullptr;
    token->mComponentCount = prototype->mLayerCount;
    for (int i = 0; i < prototype->mLayerCount; ++i) {
        token->mStagedDefs[i] = prototype->mLayers[i]->mDef;
    }
    manager->acquireComponents(token);
    manager->acquireComponentScenes(token);
    token->mRefresh = 1;
}

void BottleLevelMode::update(float dt) {
    GameFieldTokenManager* manager = mGame ? mGame->mTokenManager : nullptr;
    for (size_t i = 0; i < mActiveFlights.size();) {
        BottleFlight* flight = mActiveFlights[i];
        flight->advance(dt);
        // Each landed spark repaints at most once, and mTarget set to 0 records that it did. While
        // the token cannot be resolved or is being destroyed, the attempt repeats every frame
        // until the repaint wait ends.
        if (!flight->mFlying && flight->mActive && flight->mTarget && manager) {
            // A token already on its way out keeps its colour: giving it a
            // new component now would show it whole again and report the
            // new colour as destroyed.
            GameFieldToken* token = manager->getPool().resolve(flight->mTarget);
            if (token && token->mState != TokenDestroying) {
                repaintToken(flight->mColour, token);
                flight->mTarget = 0;
            }
        }
        if (!flight->mActive) {
            releaseFlight(flight);
            // Erasing moves the next spark into index i, so i is advanced only when the spark
            // stays.
            mActiveFlights.erase(mActiveFlights.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i;
    }
}

void BottleLevelMode::drawOverTokens() {
    for (BottleFlight* flight : mActiveFlights) {
        flight->draw();
    }
}

} // namespace M3
