// What finishing a level unlocks in the current profile: a fixed table of
// totem and bonus upgrades, and the boosters and features that
// "unlocks_config_xml" names per level. Callers save the profile.
#pragma once

#include "singleton.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace M3 {

class UnlockElementsManager : public KX::Singleton<UnlockElementsManager> {
public:
    // Entries of the newly-unlocked flags the caller clears and reads back.
    static constexpr int kFlagCount = 24;
    enum Flag {
        TotemRedFlag = 0,
        GameCompletedFlag = 13,
        AdditionalGoalsFlag = 15,
        KeysWndFlag = 16,
        TimeBoosterFlag = 20,
    };

    UnlockElementsManager() = default;
    ~UnlockElementsManager() override = default;

    void loadConfig();
    void loadConfig(const char* bytes, size_t size);

    void unlockUpgradesForLevel(uint8_t* flags, const std::string& level);
    void unlockElementsForLevel(const std::string& level, uint8_t* flags);
    void setUnlock(uint8_t* flags, const std::string& name);

    // (level resource name, unlock name) in configuration order.
    std::vector<std::pair<std::string, std::string>> mUnlocks;
};

} // namespace M3
