// Something other than a file where a save file belongs (a FIFO, a socket, a
// device), put there by another program or left by a broken copy: the real
// game still starts, tells the player what was restored, and loses nothing
// of what the backups keep. A FIFO with no writer would hold a reader for
// ever; the test frees such a reader itself, so that a game caught that way
// fails the test rather than hanging the run.
#include "played_game_fixture.h"

#include "file_system.h"
#include "game/shell/tolvaro_profile_system.h"
#include "shown_texts.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// What stands in the place of a save file.
enum class Stand { Fifo, Socket, Device };

struct Case {
    const char* what;
    Stand list;
    Stand settings;
};

class SaveFileNotAFile : public PlayedGame, public ::testing::WithParamInterface<Case> {
protected:
    const char* commandLine() const override { return ""; }

    void SetUp() override {
        // Ann saved twice, so that every file has its backup beside it.
        {
            KXTest::LogCapture log;
            KX::FileSystem files;
            files.getUserDataFolder(mFolder);
            testing::internal::CaptureStdout();
            auto* profiles = new M3::TolvaroProfileSystem;
            profiles->createProfile(L"Ann", false);
            profiles->getCurrentProfile()->mGamePlayParams.mCrystalsCount = 7;
            profiles->mCurrentSettings.mFullscreen = false;
            profiles->mCurrentSettings.mMusicVolume = 0.3f;
            profiles->saveAll();
            profiles->saveAll();
            delete profiles;
            testing::internal::GetCapturedStdout();
        }
        mSettingsName = M3::TolvaroProfileSystem::profileFileName(1, "settings");
        ASSERT_TRUE(std::filesystem::exists(mFolder + mSettingsName + ".bak"));
        place(GetParam().list, mFolder + "profiles_list.dat");
        place(GetParam().settings, mFolder + mSettingsName);
        mGuard = std::make_unique<KXTest::StuckFifoReaderGuard>(
            std::vector<std::string>{mFolder + "profiles_list.dat", mFolder + mSettingsName});
        PlayedGame::SetUp();
    }
    void TearDown() override {
        PlayedGame::TearDown();
        mGuard.reset();
        if (mSocket >= 0) {
            ::close(mSocket);
        }
    }

    void place(Stand stand, const std::string& path) {
        ASSERT_EQ(::unlink(path.c_str()), 0) << path;
        switch (stand) {
        case Stand::Fifo:
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
            break;
        case Stand::Socket: {
            mSocket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            ASSERT_GE(mSocket, 0);
            // Bound by its name alone, from its folder: the whole path may
            // be longer than a socket address holds.
            const std::filesystem::path file(path);
            const std::filesystem::path before = std::filesystem::current_path();
            std::filesystem::current_path(file.parent_path());
            sockaddr_un address = {};
            address.sun_family = AF_UNIX;
            std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", file.filename().c_str());
            const int bound = ::bind(mSocket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
            std::filesystem::current_path(before);
            ASSERT_EQ(bound, 0) << path;
            ASSERT_EQ(::listen(mSocket, 1), 0);
            break;
        }
        case Stand::Device:
            std::filesystem::create_symlink("/dev/zero", path);
            break;
        }
    }

    // Waits for the notice with the key's text, then presses its OK.
    void answerNotice(const char* key) {
        ASSERT_TRUE(waitUntil([&] { return shown("MessageWnd") && showsTextOfKey(findWindow("MessageWnd"), key); },
                              30.0))
            << "the player is not told " << key;
        press("MessageWnd", "btn_ok");
    }

    std::string mFolder;
    std::string mSettingsName;
    int mSocket = -1;
    std::unique_ptr<KXTest::StuckFifoReaderGuard> mGuard;
};

TEST_P(SaveFileNotAFile, TheGameStartsTellsThePlayerAndKeepsTheBackups) {
    ASSERT_EQ(mGuard->freed(), 0) << "the game waited on a FIFO until the test freed it";
    ASSERT_TRUE(reachState("MainMenuState", 30));
    EXPECT_EQ(mGuard->freed(), 0) << "the game waited on a FIFO until the test freed it";
    answerNotice("SAVE_RESTORED_PROFILES_INFO_TEXT");
    answerNotice("SAVE_RESTORED_SETTINGS_INFO_TEXT");
    ASSERT_TRUE(waitUntil([&] { return !findWindow("MessageWnd")->mShown; }, 30.0)) << "OK did not close the notice";

    M3::TolvaroProfileSystem* profiles = M3::TolvaroProfileSystem::checkInstance();
    const M3::Profile* ann = profiles->getCurrentProfile();
    ASSERT_NE(ann, nullptr);
    EXPECT_EQ(ann->mName, L"Ann");
    EXPECT_EQ(ann->mGamePlayParams.mCrystalsCount, 7);
    EXPECT_FLOAT_EQ(profiles->mCurrentSettings.mMusicVolume, 0.3f);
    // What stood in their places is kept aside, as a damaged file is, and the
    // saves go to files again.
    for (const std::string& name : {std::string("profiles_list.dat"), mSettingsName}) {
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(mFolder + name + ".broken"))) << name;
    }
    profiles->saveAll();
    EXPECT_FALSE(profiles->hasUnsavedChanges());
    for (const std::string& name : {std::string("profiles_list.dat"), mSettingsName}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(mFolder + name))) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Stands, SaveFileNotAFile,
                         ::testing::Values(Case{"Fifos", Stand::Fifo, Stand::Fifo},
                                           Case{"SocketAndDevice", Stand::Socket, Stand::Device}),
                         [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.what); });

} // namespace
