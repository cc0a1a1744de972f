// Holds the level's goals, forwards every game message to them and, after
// each board update, announces once when they are all reached (message 12)
// or one has failed (message 13).
#pragma once

#include "game/shell/game_message_listener.h"

#include <vector>

namespace M3 {

class ILevelGoal;
class LevelGoalDef;
class Match3GameBase;

class LevelGoalsController : public IGameMessageListener {
public:
    explicit LevelGoalsController(Match3GameBase* owner) : mOwner(owner) {}
    ~LevelGoalsController() override;

    void onGameMessage(GameMessage& message) override;

    // A goal of the class the definition names, or null for an unknown name.
    ILevelGoal* addGoal(const LevelGoalDef& def);
    void clear();
    int getStatus() const;
    void checkStatus();
    // The board has no move left and no shuffle can give one: the level is
    // lost, as when a goal fails, instead of waiting for ever.
    void failForNoMoveLeft() { mNoMoveLeft = true; }

    const std::vector<ILevelGoal*>& getGoals() const { return mGoals; }

    Match3GameBase* mOwner;
    std::vector<ILevelGoal*> mGoals;
    int mLastStatus = 0;
    bool mNoMoveLeft = false;
};

} // namespace M3
