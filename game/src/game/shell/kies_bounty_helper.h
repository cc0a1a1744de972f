// The keys earned on key levels: five of them buy crystals and chips, and
// once the game is completed some key levels give their key again.
#pragma once

#include "singleton.h"

#include <cstddef>
#include <cstdint>

namespace M3 {

class KiesBountyHelper : public KX::Singleton<KiesBountyHelper> {
public:
    static constexpr int32_t kKeysPerBounty = 5;
    static constexpr int32_t kBountyCrystals = 150;
    static constexpr int32_t kBountyChips = 3;

    // Sets the defaults, then reads "kies_bounty_config_xml".
    KiesBountyHelper();
    ~KiesBountyHelper() override = default;

    void loadConfig();
    void loadConfig(const char* bytes, size_t size);

    void takeKeysBounty();
    void refreshKeyLevels();

    // Read from the configuration; the exchange pays the fixed amounts above.
    int32_t mCrystalsBounty = 500;
    int32_t mSlotMachineChipsBounty = 5;
    int32_t mBoostersBounty = 3;
};

} // namespace M3
