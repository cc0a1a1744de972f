// One achievement: its texts, its target definition with the parts (stages)
// and their rewards, and the player's progress through the parts.
#pragma once

#include "game/shell/save_game_serializer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace M3 {

class ITarget;
struct GameMessage;

struct TargetPart : ISaveGameRecord {
    // The counter value that completes the part.
    int32_t mTargetCount = 0;
    int32_t mCrystals = 0;
    int32_t mSlotMachineChips = 0;

    virtual ~TargetPart() = default;
    int save(SaveGameOutputSerializer& out) override;
    int load(SaveGameInputSerializer& in) override;
    // The stored members in stored order, for save() and load() alike.
    template <class Io> int fields(Io& io);
};

struct TargetDef : ISaveGameRecord {
    std::string mType;
    std::string mParamName;
    std::vector<TargetPart> mPartsList;

    virtual ~TargetDef() = default;
    int save(SaveGameOutputSerializer& out) override;
    int load(SaveGameInputSerializer& in) override;
    // The stored members in stored order, for save() and load() alike.
    template <class Io> int fields(Io& io);
};

class CommonAchivment final {
public:
    CommonAchivment();
    ~CommonAchivment();
    CommonAchivment(const CommonAchivment&) = delete;
    CommonAchivment& operator=(const CommonAchivment&) = delete;

    // 1 when the message completed at least one part.
    virtual int onGameMessage(GameMessage& message);
    // Always the progress; see AchivmentsSystem for what load reads.
    virtual int save(SaveGameOutputSerializer& out);
    virtual int load(SaveGameInputSerializer& in);

    // Pays the completed, unpaid parts into the current profile.
    void takeRewards();
    int32_t getPendingCrystals() const;
    int32_t getPendingChips() const;

    // The target count of a part of a definition, 0 outside its parts.
    int32_t partTargetCount(int32_t part, const TargetDef& def) const;

    TargetDef mTargetDef;
    std::unique_ptr<ITarget> mTarget;
    bool mUnlocked = false;
    // Completed parts, which is also the index of the part in progress.
    int32_t mCurrentPartID = 0;
    // Parts whose reward has been paid.
    int32_t mTakenPartID = 0;
    int32_t mPartCount = 0;
    std::string mDescription0;
    std::string mDescription1;
    std::string mDescription2;
    std::string mTitle;

private:
    int loadProgress(SaveGameInputSerializer& in);
    int loadDefinition(SaveGameInputSerializer& in);
    // The parts from mTakenPartID up to mCurrentPartID that exist.
    int32_t pendingEnd() const;
};

} // namespace M3
