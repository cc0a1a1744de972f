// A loaded level of the running game state over test content whose token
// definitions include the six bonus layers, with the profile's bonus
// upgrades chosen by the test. The board is held still (no falling, no
// refill, no controller): a step runs only the delayed tasks and the bonuses.
#pragma once

#include "engine_notification_dispatcher.h"
#include "game/core/game_element.h"
#include "game/core/game_field.h"
#include "game/core/game_field_token_component.h"
#include "game/core/game_field_token_component_def.h"
#include "game/core/game_field_token_manager.h"
#include "game/core/game_task_queue.h"
#include "game/level/game_state.h"
#include "game/powerups/bonus.h"
#include "game/powerups/bonus_manager.h"
#include "game/widgets/modal_ui_shader.h"
#include "level_test_support.h"
#include "object_factory.h"
#include "particles/particle_system.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace BonusTest {

// Upgrade levels that Fixture copies into the profile before the game state loads. All zeros
// leaves both bonus lists empty.
struct Upgrades {
    int dynamite = 0;
    int colorBomb = 0;
    int coins = 0;
    int time = 0;
    int moves = 0;
    int lightning = 0;
};

// Built from kBonusTable, so the test content defines a layer for every bonus kind the manager
// knows.
inline std::vector<BoardTest::ComponentEntry> bonusComponents() {
    std::vector<BoardTest::ComponentEntry> entries;
    for (const M3::BonusManager::BonusKind& kind : M3::BonusManager::kBonusTable) {
        // A bonus token goes whole, like the shipped ones.
        entries.push_back({kind.componentName, -1, true, "", 10, true});
    }
    return entries;
}

// A board position, used for holes.
struct Cell {
    int x;
    int y;
};

// Builds a classic level of the given size with a single score goal of 1000000 points. Each hole
// becomes one mCells entry of type 1 with an empty token prototype. The size attribute of mCells
// equals the number of holes.
inline std::string levelXml(int width, int height, const std::vector<Cell>& holes) {
    std::string xml = "<root><LevelInfo><mLevelType v=\"ClassicLevelMode\"/>"
                      "<mInitialCameraPosition v0=\"0\" v1=\"0\"/><mBackgroundSceneFilename v=\"\"/>"
                      "<mFieldSizeInCells v0=\"" +
                      std::to_string(width) + "\" v1=\"" + std::to_string(height) +
                      "\"/><mFillEmptyCellsWithRandomTokens v=\"true\"/>"
                      "<mLevelGoals size=\"1\"><mLevelGoals_0>" +
                      LevelTest::goalXml("LevelGoalScoreNPoints", "mTargetPoints", 1000000) +
                      "</mLevelGoals_0></mLevelGoals><mCells size=\"" + std::to_string(holes.size()) + "\">";
    // The i-th hole is written as element mCells_i.
    for (size_t i = 0; i < holes.size(); ++i) {
        const std::string tag = "mCells_" + std::to_string(i);
        xml += "<" + tag + "><mType v=\"1\"/><mPosition v0=\"" + std::to_string(holes[i].x) + "\" v1=\"" +
               std::to_string(holes[i].y) + "\"/><mTokenPrototype v=\"\"/></" + tag + ">";
    }
    return xml + "</mCells></LevelInfo></root>";
}

// An element over one cell that counts the hits it takes.
class HitCounter : public M3::IGameElement {
public:
    // The shape is a one-cell box with its single bit set, so the element covers exactly the cell
    // it is added at.
    HitCounter() {
        mShape.resize(M3::ElementBox{0, 0, 0, 0});
        mShape.setBit(0, 0, true);
        mIsUnique = 1;
    }
    const char* getTypeName() const override { return "HitCounter"; }
    // Counts every hit and keeps the reason of the latest one; lastReason stays -1 until the first
    // hit.
    void hit(M3::Match3GameBase*, int reason) override {
        ++hits;
        lastReason = reason;
    }
    int hits = 0;
    int lastReason = -1;
};

// Builds the level content, sets the upgrades, then creates and activates the game state. Tests
// call load() next, then place tokens through place(), fill() or placeBonus(), and drive time with
// step() or stepBonuses().
class Fixture {
public:
    // `prototypes` replaces the token definitions (empty: colours and bonuses).
    explicit Fixture(const Upgrades& upgrades, const std::string& prototypes = "")
        : mLevel(BoardTest::FieldConfig(), [&prototypes](BoardTest::Content& content) {
              // Runs while the level content is being set up. An empty string gives colours plus
              // one layer per bonus kind.
              content.add("token_prototypes_xml",
                          prototypes.empty() ? BoardTest::coloursWith(bonusComponents(), {}) : prototypes);
              LevelTest::addLevelEffects(content);
          }) {
        // The upgrades are written before the GameState exists, so everything it builds at load
        // already sees them.
        M3::ProfileGameplayParams::EntitiesUpgrades& u = mLevel.upgrades();
        u.mBonusDynamite = upgrades.dynamite;
        u.mBonusColorBomb = upgrades.colorBomb;
        u.mBonusCoins = upgrades.coins;
        u.mBonusTime = upgrades.time;
        u.mBonusAvailableMoves = upgrades.moves;
        u.mBonusLightning = upgrades.lightning;
        // Load, activate, then mark as loaded, in that order, before any test uses game().
        mState = std::make_unique<M3::GameState>();
        mState->load();
        mState->onActivate();
        mState->setLoaded(true);
    }
    // The game state goes before the level, particle system and other members it was built over.
    ~Fixture() { mState.reset(); }

    // Loads a board and empties it; every cell that is not a hole can take a token.
    void load(int width, int height, const std::vector<Cell>& holes = {}) {
        // Each call registers the level under the same name, replacing the earlier one.
        mLevel.mContent.add("bonus_level_xml", levelXml(width, height, holes));
        // Inside a void helper, a failing ASSERT returns only from load(), not from the test.
        ASSERT_EQ(game()->loadLevel("bonus_level_xml"), 0);
        // The level fills empty cells with random tokens, so they are removed here to leave tests
        // a known board. The log is cleared so lines from loading are not counted.
        field().removeAllTokens();
        field().updateVisibleClusters();
        mLevel.mLog.clear();
    }
    // Every cell filled so that no two neighbours share a colour (0..2).
    void fill() {
        for (int y = 0; y < field().getHeight(); ++y) {
            for (int x = 0; x < field().getWidth(); ++x) {
                place(x, y, (x + 2 * y) % 3);
            }
        }
    }

    M3::Match3GameExtension* game() { return mState->getGame(); }
    M3::GameField& field() { return *game()->mField; }
    M3::BonusManager& manager() { return *game()->mBonusManager; }
    M3::GameFieldTokenManager& tokens() { return *game()->mTokenManager; }

    // Returns nullptr when there is no cell or placing fails, and frees the new token in that
    // case. An occupied cell returns its current token without placing.
    M3::GameFieldToken* place(int x, int y, int colour) {
        M3::GameFieldCell* cell = field().getCell(x, y);
        if (!cell) {
            return nullptr;
        }
        if (cell->mToken) {
            return cell->mToken;
        }
        // colour indexes BoardTest::colours(), so it must be below that list's size.
        M3::GameFieldToken* token = tokens().createToken(
            tokens().findPrototype(BoardTest::colours()[static_cast<size_t>(colour)].c_str()));
        if (field().placeToken(cell, token, false) != 0) {
            tokens().freeToken(token);
            return nullptr;
        }
        return token;
    }
    // Linear search of the cached prototypes by definition name; nullptr when none matches.
    const M3::GameFieldTokenComponent* prototypeOf(const std::string& component) {
        for (M3::GameFieldTokenComponent* prototype : tokens().mComponentCache.mPrototypes) {
            if (prototype->mDef && prototype->mDef->mName == component) {
                return prototype;
            }
        }
        return nullptr;
    }
    // A token of the colour carrying the bonus layer of that component.
    M3::GameFieldToken* placeBonus(int x, int y, int colour, const std::string& component) {
        M3::GameFieldToken* token = place(x, y, colour);
        // Because place() returns an existing token, the bonus layer can land on a token that was
        // already there.
        manager().giveBonus(token, prototypeOf(component));
        return token;
    }
    HitCounter* addCounter(int x, int y) {
        HitCounter* counter = new HitCounter();
        // The counter is placed at the world position of cell (x, y).
        field().addElement(counter, field().cellToWorld(x, y));
        return counter;
    }

    // Delayed tasks (token removals), then the bonuses.
    void step(float seconds, float dt = 1.0f / 60.0f) {
        // The 1e-5 margin stops float build-up from adding a step. After 60 additions of 1/60, t
        // can fall just short of 1.0, and without the margin step(1.0f) would run 61 frames.
        for (float t = 0.0f; t < seconds - 1e-5f; t += dt) {
            // The clock moves first, so tasks that fall due in this frame see the new time.
            mLevel.mClock.advance(dt);
            game()->mTaskQueue->update(dt);
            manager().update(dt);
        }
    }
    // Only the bonuses: destroyed tokens stay on the board, countable.
    void stepBonuses(float seconds, float dt = 1.0f / 60.0f) {
        // Same margin as step(); the task queue never runs here, so destroyed tokens stay in their
        // cells.
        for (float t = 0.0f; t < seconds - 1e-5f; t += dt) {
            manager().update(dt);
        }
    }

    bool destroying(int x, int y) {
        const M3::GameFieldCell* cell = field().getCell(x, y);
        // Only a token still in its cell in TokenDestroying counts; a token already removed does
        // not.
        return cell && cell->mToken && cell->mToken->mState == M3::TokenDestroying;
    }
    int countDestroying() {
        int count = 0;
        for (int y = 0; y < field().getHeight(); ++y) {
            for (int x = 0; x < field().getWidth(); ++x) {
                count += destroying(x, y) ? 1 : 0;
            }
        }
        return count;
    }
    // With no name, any bonus counts; otherwise only tokens whose bonus name equals it.
    int countBonusTokens(const char* bonus = nullptr) {
        int count = 0;
        for (int y = 0; y < field().getHeight(); ++y) {
            for (int x = 0; x < field().getWidth(); ++x) {
                const M3::GameFieldCell* cell = field().getCell(x, y);
                const char* name = cell && cell->mToken ? manager().findBonusInMatch(cell->mToken) : nullptr;
                count += name && (!bonus || std::string(name) == bonus) ? 1 : 0;
            }
        }
        return count;
    }

    // Members the running game uses during a test: the level, object factory, particle system,
    // engine notifications and modal shader, with the game state last.
    LevelTest::Level mLevel;
    KX::ObjectFactory mFactory;
    KX::ParticleSystem mParticles;
    KX::EngineNotificationDispatcher mEngineEvents;
    M3::ModalUIShader mShader;
    std::unique_ptr<M3::GameState> mState;
};

} // namespace BonusTest
