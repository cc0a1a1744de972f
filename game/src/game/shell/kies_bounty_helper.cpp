/*
 * Reads three bounty amounts from an XML resource and works on the current profile. takeKeysBounty
 * trades keys for crystals and chips and announces the trade on the game bus. After the game is
 * completed, refreshKeyLevels removes up to five entries from the completed key levels list.
 */
#include "game/shell/kies_bounty_helper.h"

#include "game/shell/game_message.h"
#include "game/shell/game_message_dispatcher.h"
#include "game/shell/profile.h"
#include "game/shell/tolvaro_profile_system.h"

#include "file_system.h"

#include "kx_crt_rand.h"

#include <pugixml.hpp>

#include <cstring>

namespace M3 {

namespace {

Profile* currentProfile() {
    TolvaroProfileSystem* profiles = TolvaroProfileSystem::instance();
    return profiles ? profiles->getCurrentProfile() : nullptr;
}

} // namespace

KiesBountyHelper::KiesBountyHelper() { loadConfig(); }

void KiesBountyHelper::loadConfig() {
    KX::FileSystem* fs = KX::FileSystem::instance();
    char* buffer = nullptr;
    if (!fs || fs->readFile("kies_bounty_config_xml", buffer) != 0) {
        // A missing resource reads as an empty document.
        loadConfig("", 0);
        return;
    }
    loadConfig(buffer, std::strlen(buffer));
    delete[] buffer;
}

void KiesBountyHelper::loadConfig(const char* bytes, size_t size) {
    pugi::xml_document document;
    // A parse failure on non-empty input leaves the amounts as they were. An empty input goes on,
    // and a missing attribute reads as 0.
    if (!document.load_buffer(bytes, size) && size != 0) {
        return;
    }
    pugi::xml_node root = document.child("root");
    mCrystalsBounty = root.child("CrystalsBounty").attribute("value").as_int(0);
    mSlotMachineChipsBounty = root.child("SlotMachineChipsBounty").attribute("value").as_int(0);
    mBoostersBounty = root.child("BoostersBounty").attribute("value").as_int(0);
}

void KiesBountyHelper::takeKeysBounty() {
    Profile* profile = currentProfile();
    // The exchange needs at least five keys; with fewer, nothing changes and no message is sent.
    if (!profile || profile->mGamePlayParams.mKeyCount < kKeysPerBounty) {
        return;
    }
    ProfileGameplayParams& params = profile->mGamePlayParams;
    // The fixed constants are paid here, not the configured amounts.
    params.mCrystalsCount += kBountyCrystals;
    params.mSlotMachineChipsCount += kBountyChips;
    params.mKeyCount -= kKeysPerBounty;
    if (GameMessageDispatcher* dispatcher = GameMessageDispatcher::instance()) {
        // A default message has no sender, so every listener on the bus hears it.
        GameMessage message;
        message.mType = KeyBountyTaken;
        dispatcher->dispatch(message);
    }
}

void KiesBountyHelper::refreshKeyLevels() {
    Profile* profile = currentProfile();
    if (!profile || !profile->mGamePlayParams.mGameCompleted) {
        return;
    }
    std::vector<std::string>& levels = profile->mGamePlayParams.mCompletedKeyLevelsList;
    const int32_t last = profile->mGamePlayParams.mLastUnlockedLevel;
    // The subtraction is unsigned, so the check passes only when last minus the list size is 0 to
    // 4. With last 12 and 9 entries the difference is 3, so it goes on; with 5 entries it is 7, so
    // it returns. When the list is longer than last, the difference wraps to a huge value and the
    // function returns.
    if (uint32_t(last) - uint32_t(levels.size()) >= 5u) {
        return;
    }
    // Each pass picks v = 5, or a uniform value in [5, last] when last > 5. Truncation gives an
    // index from 5 upward, so the first five entries are never removed. An index past the end is
    // skipped, and each erase shifts the later entries down.
    for (int pass = 0; pass < 5; ++pass) {
        float v = 5.0f;
        if (float(last) > 5.0f) {
            v = 5.0f + float(last - 5) * (float(KX::crtRand()) / float(KX::kCrtRandMax));
        }
        const size_t index = size_t(int(v));
        if (index < levels.size()) {
            levels.erase(levels.begin() + std::ptrdiff_t(index));
        }
    }
}

} // namespace M3
