// What an achievement counts: one kind of game message, kept in a running
// counter against the target count of the part in progress.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class SaveGameInputSerializer;
class SaveGameOutputSerializer;

namespace M3 {

class CommonAchivment;
struct GameMessage;
struct TargetDef;

class ITarget {
public:
    ITarget() = default;
    virtual ~ITarget() = default;
    ITarget(const ITarget&) = delete;
    ITarget& operator=(const ITarget&) = delete;

    // The base class ignores every message.
    virtual void onGameMessage(GameMessage& message);
    // Only the counter is progress worth keeping.
    virtual int save(SaveGameOutputSerializer& out);
    virtual int load(SaveGameInputSerializer& in);

    // The target class that the definition's type names, or null for an
    // unknown type; also raises the achievement's part count to the
    // definition's.
    static ITarget* create(CommonAchivment& achivment, const TargetDef& def);

    // The target count of the part in progress.
    int32_t mGoal = 0;
    int32_t mCounter = 0;
    bool mReached = false;
    CommonAchivment* mOwner = nullptr;
};

// Counts messages of one kind; a second kind, when set, starts the count
// over (a level's start for the per-level targets).
class CountingTarget : public ITarget {
public:
    explicit CountingTarget(int32_t kind, int32_t resetKind = 0) : mKind(kind), mResetKind(resetKind) {}
    void onGameMessage(GameMessage& message) override;

    int32_t mKind;
    int32_t mResetKind;

protected:
    // How much one message of the counted kind adds, or nothing when the
    // message is ignored entirely.
    virtual std::optional<int32_t> amount(const GameMessage& message) const;
};

class CollectPointsTarget : public CountingTarget {
public:
    CollectPointsTarget();

protected:
    std::optional<int32_t> amount(const GameMessage& message) const override;
};

class CollectPointsInLevelTarget : public CollectPointsTarget {
public:
    CollectPointsInLevelTarget();
};

// Reached by winning the named level.
class LevelTarget : public ITarget {
public:
    explicit LevelTarget(const std::string& level) : mParamName(level) {}
    void onGameMessage(GameMessage& message) override;
    std::string mParamName;
};

class DestroyTokensTarget : public CountingTarget {
public:
    explicit DestroyTokensTarget(const std::string& param);
    // Whether a token component of this definition name counts.
    bool matches(const std::string& componentName) const;
    std::string mParamName;

protected:
    std::optional<int32_t> amount(const GameMessage& message) const override;
};

class DestroyGameElementsTarget : public CountingTarget {
public:
    explicit DestroyGameElementsTarget(const std::string& param);
    std::string mParamName;

protected:
    std::optional<int32_t> amount(const GameMessage& message) const override;
};

class ActivateBoosterTarget : public CountingTarget {
public:
    explicit ActivateBoosterTarget(const std::string& param);
    std::string mParamName;

protected:
    std::optional<int32_t> amount(const GameMessage& message) const override;
};

// Reached by any won level when its goal is 0 or less; never counts.
class CollectStarsTarget : public ITarget {
public:
    void onGameMessage(GameMessage& message) override;
};

class BeatBestScoreTarget : public CountingTarget {
public:
    BeatBestScoreTarget();
};

class ActivateSuperModeIngameTarget : public CountingTarget {
public:
    ActivateSuperModeIngameTarget();
};

class ActivateSuperModeInlevelTarget : public CountingTarget {
public:
    ActivateSuperModeInlevelTarget();
};

class ProcessTotemTarget : public CountingTarget {
public:
    explicit ProcessTotemTarget(const std::string& param);
    // "GreenTotem" 1 ... "PurpleTotem" 7, anything else 0.
    static int32_t totemNumber(const std::string& name);
    int32_t mTotem;

protected:
    std::optional<int32_t> amount(const GameMessage& message) const override;
};

class DestroyLinesTarget : public CountingTarget {
public:
    DestroyLinesTarget();
};

class GetKeyBountyTarget : public CountingTarget {
public:
    GetKeyBountyTarget();
};

class DestroyQueueTarget : public CountingTarget {
public:
    DestroyQueueTarget();
};

class DestroyFireflyTarget : public CountingTarget {
public:
    DestroyFireflyTarget();
};

// Reached as soon as every upgrade has been bought.
class UnlockAllUpgradesTarget : public ITarget {
public:
    void onGameMessage(GameMessage& message) override;
};

} // namespace M3
