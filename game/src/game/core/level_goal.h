// What a level asks of the player: goal objects made from the level file's
// goal definitions, each reporting running (0), reached (1) or failed (2).
// Counting goals announce each step of progress with a message of their own.
#pragma once

#include <cstdint>
#include <string>

namespace M3 {

class LevelGoalDef;
class LevelStats;
struct GameMessage;

enum LevelGoalStatus { GoalRunning = 0, GoalReached = 1, GoalFailed = 2 };

class ILevelGoal {
public:
    explicit ILevelGoal(LevelStats* stats) : mStats(stats) {}
    virtual ~ILevelGoal() = default;
    ILevelGoal(const ILevelGoal&) = delete;
    ILevelGoal& operator=(const ILevelGoal&) = delete;

    virtual int getStatus() const = 0;
    virtual void init(const LevelGoalDef& def) = 0;
    virtual void onGameMessage(GameMessage& message) { (void)message; }
    virtual const char* getTypeName() const = 0;

    // Not owned; null for goals that do not read the statistics.
    LevelStats* mStats;
};

// A goal that counts events up to a target.
class CountingLevelGoal : public ILevelGoal {
public:
    using ILevelGoal::ILevelGoal;
    int getStatus() const override { return mCounter >= mTarget ? GoalReached : GoalRunning; }
    void init(const LevelGoalDef& def) override;

    int32_t mTarget = 0;
    int32_t mCounter = 0;

protected:
    // Adds one; sends the progress kind (a copy of the message) while the
    // counter has not passed the target, or always when asked.
    void count(GameMessage& message, int progressKind, bool always);
};

class LevelGoalDestroyGameElementsByName : public CountingLevelGoal {
public:
    using CountingLevelGoal::CountingLevelGoal;
    void init(const LevelGoalDef& def) override;
    void onGameMessage(GameMessage& message) override;
    const char* getTypeName() const override { return "LevelGoalDestroyGameElementsByName"; }

    std::string mGameElementName;
};

class LevelGoalDestroyGameElementsByType : public CountingLevelGoal {
public:
    using CountingLevelGoal::CountingLevelGoal;
    void init(const LevelGoalDef& def) override;
    void onGameMessage(GameMessage& message) override;
    const char* getTypeName() const override { return "LevelGoalDestroyGameElementsByType"; }

    std::string mGameElementType;
};

class LevelGoalDestroyTokens : public CountingLevelGoal {
public:
    using CountingLevelGoal::CountingLevelGoal;
    void init(const LevelGoalDef& def) override;
    void onGameMessage(GameMessage& message) override;
    const char* getTypeName() const override { return "LevelGoalDestroyTokens"; }

    std::string mTokenName;
};

class LevelGoalDestroyTokenComponents : public CountingLevelGoal {
public:
    static constexpr int kNames = 7;
    using CountingLevelGoal::CountingLevelGoal;
    void init(const LevelGoalDef& def) override;
    void onGameMessage(GameMessage& message) override;
    const char* getTypeName() const override { return "LevelGoalDestroyTokenComponents"; }

    std::string mTokenComponentNames[kNames];
};

class LevelGoalGatherCrystals : public CountingLevelGoal {
public:
    using CountingLevelGoal::CountingLevelGoal;
    void onGameMessage(GameMessage& message) override;
    const char* getTypeName() const override { return "LevelGoalGatherCrystals"; }
};

class LevelGoalMakeNMoves : public ILevelGoal {
public:
    using ILevelGoal::ILevelGoal;
    int getStatus() const override;
    void init(const LevelGoalDef& def) override;
    const char* getTypeName() const override { return "LevelGoalMakeNMoves"; }

    int32_t mTarget = 0;
};

class LevelGoalScoreNPoints : public ILevelGoal {
public:
    using ILevelGoal::ILevelGoal;
    int getStatus() const override;
    void init(const LevelGoalDef& def) override;
    const char* getTypeName() const override { return "LevelGoalScoreNPoints"; }

    int32_t mTarget = 0;
};

class LevelGoalFinishInNMoves : public ILevelGoal {
public:
    using ILevelGoal::ILevelGoal;
    int getStatus() const override;
    void init(const LevelGoalDef& def) override;
    const char* getTypeName() const override { return "LevelGoalFinishInNMoves"; }

    int32_t mTarget = 0;
};

class LevelGoalFinishInNSeconds : public ILevelGoal {
public:
    using ILevelGoal::ILevelGoal;
    int getStatus() const override;
    void init(const LevelGoalDef& def) override;
    const char* getTypeName() const override { return "LevelGoalFinishInNSeconds"; }

    int32_t mTarget = 0;
};

class LevelGoalPlayNSeconds : public ILevelGoal {
public:
    using ILevelGoal::ILevelGoal;
    int getStatus() const override;
    void init(const LevelGoalDef& def) override;
    const char* getTypeName() const override { return "LevelGoalPlayNSeconds"; }

    int32_t mTarget = 0;
};

// Reached once the firefly level mode, which attaches its count here when it
// starts, has destroyed enough fireflies.
class LevelGoalDestroyFireFly : public ILevelGoal {
public:
    LevelGoalDestroyFireFly() : ILevelGoal(nullptr) {}
    int getStatus() const override;
    void init(const LevelGoalDef& def) override;
    const char* getTypeName() const override { return "LevelGoalDestroyFireflys"; }

    int32_t mTarget = 0;
    // The mode's destroyed-firefly count; null while no mode is attached.
    const int32_t* mDestroyedCount = nullptr;
};

} // namespace M3
