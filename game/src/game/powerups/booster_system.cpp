/*
 * Owns the seven boosters and the effects of three of them, loads their settings, and runs the
 * effects currently playing. At a level start, applySelectedBoosters clears the previous level's
 * booster results and fires each selected start booster. activateBooster either applies a booster
 * at once or hands it to its effect, which update then advances until it reports Finished. bind
 * keeps every booster pointing at the current level controller.
 */
#include "game/powerups/booster_system.h"

#include "file_system.h"
#include "game/level/level_stats_ext.h"
#include "game/level/match3_game_extension.h"
#include "game/level/super_mode_controller.h"
#include "game/level/token_crystals_controller.h"
#include "game/powerups/bomb_booster.h"
#include "game/powerups/bomb_booster_fx.h"
#include "game/powerups/collect_cristals_booster_fx.h"
#include "game/powerups/crystal_collector_booster.h"
#include "game/powerups/crystal_points_booster.h"
#include "game/powerups/crystals_count_booster.h"
#include "game/powerups/rush_mode_activator_booster.h"
#include "game/powerups/rush_mode_booster.h"
#include "game/powerups/time_booster.h"
#include "game/powerups/time_booster_fx.h"
#include "game/shell/game_message.h"
#include "game/shell/game_message_dispatcher.h"
#include "game/shell/profile.h"
#include "game/shell/tolvaro_profile_system.h"

#include <pugixml.hpp>

#include <cstring>

namespace M3 {

namespace {

// Indexed by BoosterKind, so this order must match the enum; getBoosterByKind turns a kind into
// one of these names.
const char* const kBoosterNames[BoosterKindCount] = {
    "RushModeBooster", "CrystalsCountBooster",     "CrystalPointsBooster",   "TimeBooster",
    "BombBooster",     "RushModeActivatorBooster", "CrystalCollectorBooster",
};

} // namespace

BoosterSystem::BoosterSystem() { createBoosters(); }

BoosterSystem::~BoosterSystem() { deleteAll(); }

void BoosterSystem::deleteAll() {
    // The running pairs point at the boosters and effects deleted below, so they are dropped
    // first.
    mRunning.clear();
    for (IBooster*& booster : mBoosters) {
        delete booster;
        booster = nullptr;
    }
    for (auto& entry : mEffects) {
        delete entry.second;
    }
    mEffects.clear();
}

void BoosterSystem::createBoosters() {
    // Deleting first lets createBoosters be called again without leaking the previous set.
    deleteAll();
    mBoosters[BoosterRushMode] = new RushModeBooster();
    mBoosters[BoosterCrystalsCount] = new CrystalsCountBooster();
    mBoosters[BoosterCrystalPoints] = new CrystalPointsBooster();
    mBoosters[BoosterTime] = new TimeBooster();
    mBoosters[BoosterBomb] = new BombBooster();
    mBoosters[BoosterRushModeActivator] = new RushModeActivatorBooster();
    mBoosters[BoosterCrystalCollector] = new CrystalCollectorBooster();
    // Every slot was filled just above, so no null check is needed here; boosters take whatever
    // controller is bound now, possibly null.
    for (IBooster* booster : mBoosters) {
        booster->mGame = mGame;
    }
    // Effects must exist before loadConfig, or their "Effect" settings would find no target.
    createEffects();
    loadConfig();
}

void BoosterSystem::createEffects() {
    mEffects.emplace("BombBooster", new BombBoosterFX());
    mEffects.emplace("CrystalCollectorBooster", new CollectCristalsBoosterFX());
    mEffects.emplace("TimeBooster", new TimeBoosterFX());
}

void BoosterSystem::loadConfig() {
    KX::FileSystem* fs = KX::FileSystem::instance();
    char* buffer = nullptr;
    // A failing read or a null buffer leaves every default as it was.
    if (!fs || fs->readFile("boosters_config_xml", buffer) != 0 || !buffer) {
        return;
    }
    // The buffer is measured with strlen, so it is read as text up to its first NUL.
    loadConfig(buffer, std::strlen(buffer));
    delete[] buffer;
}

void BoosterSystem::loadConfig(const char* bytes, size_t size) {
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(bytes, size);
    if (!parsed) {
        return;
    }
    // Each element under root is matched by name against both maps; "TimeBooster", for example,
    // configures the booster and, through its "Effect" child, the time effect.
    for (pugi::xml_node element : document.child("root").children()) {
        if (element.type() != pugi::node_element) {
            continue;
        }
        if (IBooster* booster = findBooster(element.name())) {
            booster->loadConfig(element);
        }
        if (IBoosterFX* effect = findEffect(element.name())) {
            effect->loadConfig(element.child("Effect"));
        }
    }
}

void BoosterSystem::bind(Match3GameExtension* game) {
    mGame = game;
    for (IBooster* booster : mBoosters) {
        if (booster) {
            booster->mGame = game;
        }
    }
    // Unbinding resets every effect and empties the running list.
    if (!game) {
        // Running effects refer to the controller that is going away.
        for (auto& entry : mEffects) {
            entry.second->reset();
        }
        mRunning.clear();
    }
}

void BoosterSystem::initEffects() {
    for (auto& entry : mEffects) {
        entry.second->init();
    }
}

void BoosterSystem::applySelectedBoosters() {
    // These resets run before any booster fires, so a value set this level is not cleared straight
    // away; without a controller they are skipped, but the running list still empties.
    if (mGame) {
        if (mGame->mCrystalsController) {
            mGame->mCrystalsController->mExtraCrystals = 0;
        }
        if (mGame->mSuperModeController) {
            mGame->mSuperModeController->mExtraDuration = 0.0f;
        }
        if (auto* stats = dynamic_cast<LevelStatsExt*>(mGame->mLevelStats)) {
            stats->mCrystalPointsBonus = 0;
        }
    }
    mRunning.clear();

    TolvaroProfileSystem* profiles = TolvaroProfileSystem::instance();
    Profile* profile = profiles ? profiles->getCurrentProfile() : nullptr;
    if (!profile) {
        return;
    }
    ProfileGameplayParams& params = profile->mGamePlayParams;
    // Only start boosters are consumed here: a slot holding 2 (CrystalPointsBooster, flag 1) is
    // removed and applied, while one holding 6 (CrystalCollectorBooster, flag 0) stays for the
    // in-game bar.
    for (int i = 0; i < ProfileGameplayParams::kBoosterSlotCount; ++i) {
        IBooster* booster = getBoosterByKind(params.mBoosterSlots[i]);
        if (!booster || !booster->mStartFlag) {
            continue;
        }
        removeSelectedBooster(params, params.mBoosterSlots[i]);
        activateBooster(booster);
    }
}

void BoosterSystem::activateBooster(IBooster* booster) {
    if (!booster) {
        return;
    }
    // The BoosterUsed message is sent even when the booster then acts without an effect.
    if (GameMessageDispatcher* bus = GameMessageDispatcher::instance()) {
        // The achievements count boosters by name.
        GameMessage message;
        message.mType = BoosterUsed;
        message.mParam0 = GameMessage::fromPointer(booster->getName());
        bus->dispatch(message);
    }
    IBoosterFX* effect = findEffect(booster->getName());
    // A booster with no effect acts at once; one with an effect waits for that effect to apply it.
    if (!effect) {
        booster->apply();
        return;
    }
    // The effect is reset and rebound on every activation, since the same effect object serves
    // each use of its booster.
    effect->reset();
    effect->setBooster(booster);
    prepareEffect(booster, effect);
    effect->start();
    mRunning.emplace_back(booster, effect);
}

void BoosterSystem::prepareEffect(IBooster* booster, IBoosterFX* effect) {
    const char* name = booster->getName();
    // The casts rely on these names pairing with the classes built in createBoosters and
    // createEffects.
    if (std::strcmp(name, "BombBooster") == 0) {
        auto* bomb = static_cast<BombBooster*>(booster);
        auto* bombEffect = static_cast<BombBoosterFX*>(effect);
        // The bomb plans its cells now so the effect shows exactly the cells the booster will
        // later hit.
        bomb->planTargets();
        bombEffect->mCells = bomb->mPlannedCells;
        bombEffect->mGame = bomb->mGame;
    } else if (std::strcmp(name, "CrystalCollectorBooster") == 0) {
        static_cast<CollectCristalsBoosterFX*>(effect)->mGame = booster->mGame;
    }
}

void BoosterSystem::update(float dt) {
    // Indexed: an effect's end may fire a booster whose hooks reach back here.
    for (size_t i = 0; i < mRunning.size(); ++i) {
        mRunning[i].second->update(dt);
    }
    // A stable compaction: states [Running, Finished, Running] keep entries 0 and 2 in order, and
    // the size becomes 2.
    size_t kept = 0;
    for (size_t i = 0; i < mRunning.size(); ++i) {
        if (mRunning[i].second->mState != IBoosterFX::Finished) {
            mRunning[kept++] = mRunning[i];
        }
    }
    mRunning.resize(kept);
}

void BoosterSystem::render() {
    // Every effect is drawn, including idle ones; each effect's render decides what an idle state
    // shows.
    for (auto& entry : mEffects) {
        entry.second->render();
    }
}

IBooster* BoosterSystem::findBooster(const char* name) const {
    if (!name) {
        return nullptr;
    }
    for (IBooster* booster : mBoosters) {
        if (booster && std::strcmp(booster->getName(), name) == 0) {
            return booster;
        }
    }
    return nullptr;
}

IBooster* BoosterSystem::getBoosterByKind(int kind) const {
    // Kind 3 maps to "TimeBooster"; -1, 7 or any other out-of-range kind gives null without
    // touching the array.
    return kind >= 0 && kind < BoosterKindCount ? findBooster(kBoosterNames[kind]) : nullptr;
}

IBoosterFX* BoosterSystem::findEffect(const char* name) const {
    if (!name) {
        return nullptr;
    }
    const auto found = mEffects.find(name);
    return found == mEffects.end() ? nullptr : found->second;
}

} // namespace M3
