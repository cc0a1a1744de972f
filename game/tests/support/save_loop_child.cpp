// The child the save kill test starts and kills: it saves the player's files
// in a loop, as the game does after levels and in the shop, and now and then
// makes a profile and deletes the oldest. Each round stores its number as the
// current profile's crystals (in the list) and, a moment earlier, as its
// music volume in thousandths (in the settings file), so that a reader can
// tell old from new. With the argument "stop-at-first-name" no list can be
// written from the first named profile on, and the child ends right after
// making it: what a kill between that profile's saves and its list leaves.
#include "game/shell/tolvaro_profile_system.h"

#include "file_system.h"
#include "kx_files.h"
#include "log_system.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    const bool stopAtFirstName = argc > 1 && std::strcmp(argv[1], "stop-at-first-name") == 0;
    KX::LogSystem log;
    KX::FileSystem files;
    // The reader prints every missing file of a new profile; nobody reads it here.
    std::freopen("/dev/null", "w", stdout);
    M3::TolvaroProfileSystem profiles;
    // Each start carries on from the round on disk, as a player's progress does.
    const M3::Profile* start = profiles.getCurrentProfile();
    // A test that died before killing it (a time-out, an interrupted run)
    // leaves it to the init process: it stops there rather than save on for
    // ever in a folder nobody cleans.
    const pid_t parent = getppid();
    for (int round = start ? start->mGamePlayParams.mCrystalsCount + 1 : 1;; ++round) {
        if (getppid() != parent) {
            return 3;
        }
        if (round % 5 == 0) {
            if (stopAtFirstName) {
                KXP::injectFileFault(KXP::FileCall::Open, EIO, "profiles_list.dat.tmp");
            }
            profiles.createProfile(L"P" + std::to_wstring(round), false);
            if (stopAtFirstName) {
                return 0;
            }
            if (profiles.mProfilesList.size() > 3) {
                profiles.deleteProfile(profiles.mProfilesList.front().mID);
            }
        }
        M3::Profile* current = profiles.getCurrentProfile();
        if (!current) {
            return 2;
        }
        const int value = round % 1000;
        profiles.mCurrentSettings.mMusicVolume = float(value) / 1000.0f;
        current->mGamePlayParams.mCrystalsCount = value;
        profiles.saveProfileData(profiles.mCurrentProfileID);
        profiles.saveProfilesList();
    }
}
