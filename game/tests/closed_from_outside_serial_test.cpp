// The real game ended from outside its window: another program destroys the
// window, the X server goes away, a logout sends SIGTERM while a message box
// is up. Each time the game saves what the player has, as its close does, and
// ends with the close's exit code.
#include "file_system.h"
#include "game/shell/tolvaro_profile_system.h"
#include "kx_platform.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The game as a player starts it, new profile, on the test's display, with
// its own folders; its log goes to a file the test reads.
class GameFromOutside : public ::testing::Test {
protected:
    void SetUp() override {
        if (!KXP::ensureVideo()) {
            GTEST_SKIP() << "no display";
        }
        if (KXTest::runCommand("command -v xdotool").empty()) {
            GTEST_SKIP() << "xdotool is needed to act on the game's window";
        }
        ASSERT_EQ(access(mExecutable.c_str(), X_OK), 0) << mExecutable;
        std::filesystem::create_directories(mHome.file("run"));
        std::filesystem::permissions(mHome.file("run"), std::filesystem::perms::owner_all);
        mFiles.getUserDataFolder(mSaves);
    }

    void TearDown() override {
        if (mPid > 0) {
            kill(mPid, SIGKILL);
            waitpid(mPid, nullptr, 0);
        }
    }

    void start(const char* display = nullptr) {
        mPid = fork();
        if (mPid == 0) {
            setenv("HOME", mHome.path().c_str(), 1);
            setenv("XDG_DATA_HOME", mData.path().c_str(), 1);
            setenv("XDG_RUNTIME_DIR", mHome.file("run").c_str(), 1);
            setenv("ALSOFT_DRIVERS", "null", 1);
            setenv("GLINTMOOR_LOG", "stderr", 1);
            unsetenv("GLINTMOOR_FATAL");
            if (display) {
                setenv("DISPLAY", display, 1);
            }
            if (!freopen(mHome.file("log.txt").c_str(), "w", stderr) ||
                !freopen(mHome.file("output.txt").c_str(), "w", stdout)) {
                _exit(126);
            }
            execl(mExecutable.c_str(), mExecutable.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(mPid, 0);
    }

    std::string log() const { return KXTest::readFile(mHome.file("log.txt")); }

    // Waits until the game has logged the text (past the first `from`
    // bytes of its log); false when it ended first.
    bool waitForLog(const std::string& text, size_t from = 0) {
        const auto logged = [&] { return log().find(text, from) != std::string::npos; };
        KXTest::pollUntil([&] { return logged() || exited(); });
        return logged();
    }

    bool exited() {
        if (mStatus < 0 && waitpid(mPid, &mStatus, WNOHANG) != mPid) {
            mStatus = -1;
            return false;
        }
        return true;
    }

    // The exit code once the game has ended by itself; -1 when it did not
    // end (it is then ended for good) or ended by a signal.
    int exitCode() {
        KXTest::pollUntil([&] { return exited(); });
        if (!exited()) {
            kill(mPid, SIGKILL);
            waitpid(mPid, nullptr, 0);
            mPid = -1;
            return -1;
        }
        mPid = -1;
        return WIFEXITED(mStatus) ? WEXITSTATUS(mStatus) : -1;
    }

    // The main menu has loaded after the logo: the player's profile is in
    // place.
    bool waitForMainMenu() {
        if (!waitForLog("LogoGameState::unload()")) {
            return false;
        }
        return waitForLog("loading done", log().find("LogoGameState::unload()"));
    }

    // Whether a window titled as the game, other than its main window, is on
    // the display: the message box.
    static bool boxShown(const std::string& mainWindow) {
        char mainId[32];
        std::snprintf(mainId, sizeof(mainId), "0x%lx ", std::stoul(mainWindow));
        std::istringstream tree(KXTest::runCommand("xwininfo -root -tree 2>/dev/null"));
        std::string line;
        while (std::getline(tree, line)) {
            if (line.find("\"Glintmoor\": (") != std::string::npos && line.find(mainId) == std::string::npos) {
                return true;
            }
        }
        return false;
    }

    // The game's main window once it is shown.
    std::string gameWindow() {
        std::string id;
        KXTest::pollUntil([&] {
            std::istringstream(
                KXTest::runCommand("xdotool search --onlyvisible --pid " + std::to_string(mPid) + " 2>/dev/null")) >>
                id;
            return !id.empty() || exited();
        });
        return id;
    }

    // The player goes from full screen to a window (Alt+Enter), a setting
    // the game keeps for the next start once it saves.
    void switchToWindow(const std::string& window) {
        const size_t before = log().size();
        KXTest::runCommand("xdotool windowactivate --sync " + window + " key --window " + window + " alt+Return");
        ASSERT_TRUE(waitForLog("resetWindow, window", before)) << log();
    }

    // The settings of the player's profile as the next start reads them.
    bool savedFullscreen() const {
        M3::TolvaroProfileSystem profiles;
        profiles.loadProfileData(profiles.mCurrentProfileID);
        return profiles.mCurrentSettings.mFullscreen;
    }

    const std::string mExecutable = (KXTest::buildDir() / "glintmoor").string();
    KXTest::TempDir mHome;
    KXTest::UserDataScope mData;
    KXTest::LogCapture mLog;
    KX::FileSystem mFiles;
    std::string mSaves;
    pid_t mPid = -1;
    int mStatus = -1;
};

TEST_F(GameFromOutside, AWindowDestroyedByAnotherProgramSavesAndEndsAsAClose) {
    start();
    const std::string window = gameWindow();
    ASSERT_FALSE(window.empty()) << log();
    ASSERT_TRUE(waitForMainMenu()) << log();
    switchToWindow(window);

    KXTest::runCommand("xdotool windowclose " + window);
    EXPECT_EQ(exitCode(), 0) << log();
    EXPECT_TRUE(std::filesystem::exists(mSaves + "profiles_list.dat"));
    EXPECT_FALSE(savedFullscreen()) << "the switch to a window was not saved";
}

TEST_F(GameFromOutside, SigtermUnderAMessageBoxEndsTheGameAsAClose) {
    // The list of profiles cannot be written (its temporary file's name is
    // taken by a folder): closed by the window manager (Alt+F4), the game
    // saves the rest and says what is lost in a message box.
    start();
    const std::string window = gameWindow();
    ASSERT_FALSE(window.empty()) << log();
    ASSERT_TRUE(waitForMainMenu()) << log();
    std::filesystem::create_directories(mSaves + "profiles_list.dat.tmp");
    switchToWindow(window);
    KXTest::runCommand("xdotool windowactivate --sync " + window + " key alt+F4");
    ASSERT_TRUE(waitForLog("ERROR: Closing with changes that could not be saved")) << log();
    KXTest::pollUntil([&] { return boxShown(window) || exited(); });
    ASSERT_TRUE(boxShown(window)) << "no message box came up\n" << log();

    // The session ends: the box goes with the game, which ends as its close does.
    kill(mPid, SIGTERM);
    EXPECT_EQ(exitCode(), 0) << "the box held the game up\n" << log();
    EXPECT_TRUE(KXTest::pollUntil([&] { return !boxShown(window); })) << "the box outlived the game";
    EXPECT_FALSE(savedFullscreen()) << "the close did not save the settings";
    std::filesystem::remove(mSaves + "profiles_list.dat.tmp");
}

// An X server of the test's own, so that it can go away under the game.
class OwnDisplay {
public:
    OwnDisplay() {
        int numberPipe[2];
        if (pipe(numberPipe) != 0) {
            return;
        }
        mPid = fork();
        if (mPid == 0) {
            close(numberPipe[0]);
            const std::string fd = std::to_string(numberPipe[1]);
            // It tries display numbers until one is free, and says so for each.
            if (!freopen("/dev/null", "w", stderr)) {
                _exit(126);
            }
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(numberPipe[1]);
        // Xvfb writes its display number once it takes connections.
        std::string number;
        char c = 0;
        while (mPid > 0 && read(numberPipe[0], &c, 1) == 1 && c != '\n') {
            number += c;
        }
        close(numberPipe[0]);
        if (!number.empty()) {
            mName = ":" + number;
        }
    }
    ~OwnDisplay() { end(); }
    const std::string& name() const { return mName; }
    void end() {
        if (mPid > 0) {
            kill(mPid, SIGTERM);
            waitpid(mPid, nullptr, 0);
            mPid = -1;
        }
    }

private:
    pid_t mPid = -1;
    std::string mName;
};

TEST_F(GameFromOutside, ALostDisplaySavesAndEndsAsAClose) {
    if (KXTest::runCommand("command -v Xvfb").empty()) {
        GTEST_SKIP() << "Xvfb is needed for a display that can go away";
    }
    OwnDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    start(display.name().c_str());
    ASSERT_TRUE(waitForMainMenu()) << log();

    display.end();
    EXPECT_EQ(exitCode(), 0) << log();
    EXPECT_NE(log().find("The connection to the X display was lost; the game closes."), std::string::npos) << log();
    // The close wrote the player's files, and they load whole.
    for (const char* file : {"profiles_list.dat", "profile0_settings.dat"}) {
        EXPECT_TRUE(std::filesystem::exists(mSaves + file)) << file;
    }
    M3::TolvaroProfileSystem profiles;
    EXPECT_EQ(profiles.takeNotice(), "");
    EXPECT_NE(profiles.getCurrentProfile(), nullptr);
}

} // namespace
