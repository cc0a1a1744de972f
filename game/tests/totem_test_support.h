// A loaded level whose tokens have the real colour groups, a crystal of every
// colour and the six bonus layers, with the totem upgrades chosen by the
// test. The board is held still: a frame runs the delayed tasks and the
// totems manager only.
#pragma once

#include "bonus_test_support.h"
#include "game/core/match_group.h"
#include "game/powerups/totem.h"
#include "game/powerups/totems_manager.h"

#include <string>
#include <vector>

namespace TotemTest {

// Colour indexes of BonusTest::Fixture::place, in the order of
// BoardTest::colours(): blue, green, orange, purple, red, white, yellow.
enum Colour { Blue = 0, Green = 1, Orange = 2, Purple = 3, Red = 4, White = 5, Yellow = 6 };
inline int groupOf(int colour) {
    static const int kGroups[] = {1, 2, 3, 6, 4, 7, 5};
    return kGroups[colour];
}

inline std::string prototypesXml() {
    std::vector<BoardTest::ComponentEntry> components;
    std::vector<std::vector<std::string>> prototypes;
    for (int i = 0; i < 7; ++i) {
        components.push_back({BoardTest::colours()[static_cast<size_t>(i)], groupOf(i), true, ""});
        prototypes.push_back({BoardTest::colours()[static_cast<size_t>(i)]});
    }
    for (int i = 0; i < 7; ++i) {
        const std::string colour = BoardTest::colours()[static_cast<size_t>(i)].substr(6);
        BoardTest::ComponentEntry crystal{"token_component_crystal_" + colour, groupOf(i), true, ""};
        crystal.spawnChance = 0;
        components.push_back(crystal);
    }
    for (const BoardTest::ComponentEntry& bonus : BonusTest::bonusComponents()) {
        components.push_back(bonus);
    }
    components.push_back({"stone", -1, false, ""});
    prototypes.push_back({"stone"});
    return BoardTest::tokenPrototypesXml(components, prototypes);
}

struct Levels {
    int green = 0;
    int blue = 0;
    int white = 0;
    int yellow = 0;
    int red = 0;
    int orange = 0;
    int purple = 0;
};

class Fixture : public BonusTest::Fixture {
public:
    explicit Fixture(const Levels& levels = Levels(), const BonusTest::Upgrades& bonuses = BonusTest::Upgrades())
        : BonusTest::Fixture(bonuses, prototypesXml()) {
        setLevels(levels);
    }

    void setLevels(const Levels& levels) {
        M3::ProfileGameplayParams::EntitiesUpgrades& u = mLevel.upgrades();
        u.mTotemGreen = levels.green;
        u.mTotemBlue = levels.blue;
        u.mTotemWhite = levels.white;
        u.mTotemYellow = levels.yellow;
        u.mTotemRed = levels.red;
        u.mTotemOrange = levels.orange;
        u.mTotemPurple = levels.purple;
    }

    M3::TotemsManager& totems() { return *game()->mTotemsManager; }
    template <class T>
    T& totem(int index) {
        return *dynamic_cast<T*>(totems().getTotem(index));
    }

    // A match of the colour reported by the swap controller (no source).
    void match(int colour, int x, int y, intptr_t source = 0) {
        M3::MatchGroup group;
        group.add(place(x, y, colour));
        M3::GameMessage message;
        message.mType = M3::MatchOfThree;
        message.mParam0 = M3::GameMessage::fromPointer(&group);
        message.mObject = source;
        mLevel.mBus.dispatch(message);
    }

    // Delayed tasks, then the totems. The step is exact in binary, so the
    // phases end on the frames a test counts.
    void frames(float seconds, float dt = 1.0f / 64.0f) {
        for (float t = 0.0f; t < seconds - 1e-5f; t += dt) {
            mLevel.mClock.advance(dt);
            game()->mTaskQueue->update(dt);
            totems().update(dt);
        }
    }
    void frame() { totems().update(1.0f / 64.0f); }

    int colourAt(int x, int y) {
        const M3::GameFieldCell* cell = field().getCell(x, y);
        const M3::GameFieldToken* token = cell ? cell->mToken : nullptr;
        return token ? M3::GameFieldToken::getGroup(token->mComponents, token->mComponentCount) : -1;
    }
};

} // namespace TotemTest
