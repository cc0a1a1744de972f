// A process saving the player's files is killed at random moments, again and
// again: after every kill each file must load whole and hold the old or the
// new round.
#include "game/shell/save_file_codec.h"
#include "game/shell/save_game_input_serializer.h"
#include "game/shell/tolvaro_profile_system.h"

#include "file_system.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// A throwaway user folder, the file system over it, and the saver that
// writes into it.
struct SaverScope {
    KXTest::LogCapture log;
    KXTest::UserDataScope data;
    KX::FileSystem files;
    std::string folder = userDataFolder(files);
    const std::string program = (KXTest::buildDir() / "game" / "save_loop_child").string();

    static std::string userDataFolder(KX::FileSystem& files) {
        std::string folder;
        files.getUserDataFolder(folder);
        return folder;
    }
};

pid_t startSaving(const std::string& program, const char* argument = nullptr) {
    pid_t pid = fork();
    if (pid == 0) {
        execl(program.c_str(), program.c_str(), argument, static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// The names in the folder, for failure messages.
std::string listing(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    std::string text;
    for (const std::string& name : names) {
        text += name + " ";
    }
    return text;
}

// Everything the kill may have left, checked as the next start reads it.
void checkFolder(const std::string& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.find(".broken"), std::string::npos) << name;
        if (entry.path().extension() != ".dat") {
            continue;
        }
        SaveGameInputSerializer in;
        EXPECT_EQ(in.loadFile(name.c_str(), M3::TolvaroProfileSystem::kSaveVersion), 0) << name << " loads whole";
    }
    if (!std::filesystem::exists(folder + "profiles_list.dat")) {
        // Killed before its first list: nothing was saved yet.
        return;
    }
    // A listed profile may lack files (the automatic one before its first
    // save): it reads defaults. A deleted one is named by no list on disk
    // once its files are gone.
    // What files it has load whole, with nothing to restore.
    M3::TolvaroProfileSystem system;
    for (const M3::Profile& profile : std::vector<M3::Profile>(system.mProfilesList)) {
        system.loadProfileData(profile.mID);
    }
    EXPECT_EQ(system.takeNotice(), "") << "nothing had to be restored; on disk: " << listing(folder);
    // The round in the settings was saved just before the list's: the same
    // round or the next one. A profile made this round (every fifth) is in
    // the list with its defaults, crystals 0, until the round's list is
    // written; its settings hold the defaults or already this round.
    system.loadProfileData(system.mCurrentProfileID);
    ASSERT_NE(system.getCurrentProfile(), nullptr);
    const int listRound = system.getCurrentProfile()->mGamePlayParams.mCrystalsCount;
    const int settingsRound = int(std::lround(system.mCurrentSettings.mMusicVolume * 1000.0f));
    const bool madeThisRound = listRound == 0 && (settingsRound == 1000 || settingsRound % 5 == 0);
    EXPECT_TRUE(settingsRound == listRound || settingsRound == (listRound + 1) % 1000 || madeThisRound)
        << "list round " << listRound << ", settings round " << settingsRound << "; on disk: " << listing(folder);
}

TEST(SaveKill, EveryKillLeavesWholeFilesThatAgree) {
    SaverScope scope;
    ASSERT_EQ(access(scope.program.c_str(), X_OK), 0) << scope.program;

    std::mt19937 random(20261212);
    // The saver needs some 40 ms to start, and a round of four flushed files
    // takes about as long again: most kills land among its saves.
    std::uniform_int_distribution<int> delay(30, 130);
    int rounds = 0;
    int kills = 0;
    for (int kill_ = 0; kill_ < 200; ++kill_, ++kills) {
        const pid_t child = startSaving(scope.program);
        ASSERT_GT(child, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(delay(random)));
        // Let the first start write its list.
        for (int wait = 0; kill_ == 0 && wait < 1000 && !std::filesystem::exists(scope.folder + "profiles_list.dat");
             ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saver ended by itself with " << WEXITSTATUS(status);
        SCOPED_TRACE("after kill " + std::to_string(kill_ + 1));
        checkFolder(scope.folder);
        if (::testing::Test::HasFailure()) {
            break;
        }
        SaveGameInputSerializer in;
        CaptureStdout();
        rounds += in.loadFile("profiles_list.dat", M3::TolvaroProfileSystem::kSaveVersion) == 0;
        GetCapturedStdout();
    }
    EXPECT_GT(rounds, 100) << "most kills hit a saver that had saved already; kills: " << kills;
}

// The kill at the moment that matters: the automatic profile has four
// rounds saved, the first named profile is made and saved, and the list that
// names it never reaches the disk. The next start must find the automatic
// profile with its files, not a list that names it over files already gone.
TEST(SaveKill, AFirstNameCutShortBeforeItsListLeavesTheAutomaticProfileWhole) {
    SaverScope scope;
    const pid_t child = startSaving(scope.program, "stop-at-first-name");
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_TRUE(std::filesystem::exists(scope.folder + "profile0_settings.dat"))
        << "on disk: " << listing(scope.folder);
    checkFolder(scope.folder);
}

} // namespace
