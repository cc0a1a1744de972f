// The real game ended from outside its window: another program destroys the
// window, the X server goes away, a signal comes (`kill`, Ctrl+C, a closed
// terminal, a logout), also while a message box is up or the game is already
// closing. Each time the game saves what the player has, as its close does,
// and ends with the close's exit code: a booster just bought is still there
// at the next start.
#include "file_system.h"
#include "game/screens/level_selection_menu.h"
#include "game/screens/map_level.h"
#include "game/screens/map_state.h"
#include "game/screens/start_level_ui.h"
#include "game/shell/profile.h"
#include "game/shell/tolvaro_profile_system.h"
#include "kx_platform.h"
#include "played_game_fixture.h"
#include "scene/scene_node.h"
#include "shown_texts.h"
#include "test_support.h"
#include "ui/ui_scene_node.h"
#include "ui/ui_widget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What the real game needs to be started and acted on here; empty when all
// is there.
std::string missingForTheRealGame() {
    if (!KXP::ensureVideo()) {
        return "no display";
    }
    if (KXTest::runCommand("command -v xdotool").empty()) {
        return "xdotool is needed to act on the game's window";
    }
    return "";
}

// The game as a player starts it from a terminal, in a program of its own,
// on the test's display and on the test's saves ($XDG_DATA_HOME), with a
// home and a runtime folder of its own; its log goes to a file the test reads.
class GameProgram {
protected:
    GameProgram() {
        std::filesystem::create_directories(mHome.file("run"));
        std::filesystem::permissions(mHome.file("run"), std::filesystem::perms::owner_all);
    }
    ~GameProgram() { endForGood(); }

    // hangUpIgnored: started as nohup starts a program, to outlive its terminal.
    void start(const char* arguments = "", const char* display = nullptr, bool hangUpIgnored = false) {
        ASSERT_EQ(access(mExecutable.c_str(), X_OK), 0) << mExecutable;
        mStatus = -1;
        mPid = fork();
        if (mPid == 0) {
            setenv("HOME", mHome.path().c_str(), 1);
            setenv("XDG_RUNTIME_DIR", mHome.file("run").c_str(), 1);
            setenv("ALSOFT_DRIVERS", "null", 1);
            setenv("GLINTMOOR_LOG", "stderr", 1);
            unsetenv("GLINTMOOR_FATAL");
            if (display) {
                setenv("DISPLAY", display, 1);
            }
            // A terminal's program gets every signal, whatever this one blocks.
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            signal(SIGHUP, hangUpIgnored ? SIG_IGN : SIG_DFL);
            if (!freopen(mHome.file("log.txt").c_str(), "w", stderr) ||
                !freopen(mHome.file("output.txt").c_str(), "w", stdout)) {
                _exit(126);
            }
            if (*arguments) {
                execl(mExecutable.c_str(), mExecutable.c_str(), arguments, static_cast<char*>(nullptr));
            } else {
                execl(mExecutable.c_str(), mExecutable.c_str(), static_cast<char*>(nullptr));
            }
            _exit(127);
        }
        ASSERT_GT(mPid, 0);
    }

    // Sends the signals one right after the other, as a desktop session's
    // end sends SIGTERM and then SIGHUP.
    void sendSignals(const std::vector<int>& signals) const {
        for (int signalNumber : signals) {
            kill(mPid, signalNumber);
        }
    }

    // Kills the game if it still runs (a process already reaped is left
    // alone: its number may be another's by now).
    void endForGood() {
        if (mPid > 0 && !exited()) {
            kill(mPid, SIGKILL);
            waitpid(mPid, &mStatus, 0);
        }
        mPid = -1;
    }

    std::string log() const { return KXTest::readFile(mHome.file("log.txt")); }

    // Waits until the game has logged the text (past the first `from`
    // bytes of its log); false when it ended first.
    bool waitForLog(const std::string& text, size_t from = 0) {
        const auto logged = [&] { return log().find(text, from) != std::string::npos; };
        KXTest::pollUntil([&] { return logged() || exited(); });
        return logged();
    }

    // Whether the game no longer runs (or was never started).
    bool exited() {
        if (mStatus >= 0 || mPid <= 0) {
            return true;
        }
        if (waitpid(mPid, &mStatus, WNOHANG) != mPid) {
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
            endForGood();
            mStatus = -1;
            return -1;
        }
        mPid = -1;
        return WIFEXITED(mStatus) ? WEXITSTATUS(mStatus) : -1;
    }
    // How the game ended, for a failure's message.
    std::string howItEnded() const {
        if (mStatus < 0) {
            return "it did not end";
        }
        if (WIFSIGNALED(mStatus)) {
            return std::string("killed by ") + strsignal(WTERMSIG(mStatus));
        }
        return "exit status " + std::to_string(WEXITSTATUS(mStatus));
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

    const std::string mExecutable = (KXTest::buildDir() / "glintmoor").string();
    KXTest::TempDir mHome;
    pid_t mPid = -1;
    int mStatus = -1;
};

// The real game on a new profile of the test's own.
class GameFromOutside : public ::testing::Test, protected GameProgram {
protected:
    void SetUp() override {
        if (const std::string missing = missingForTheRealGame(); !missing.empty()) {
            GTEST_SKIP() << missing;
        }
        mFiles.getUserDataFolder(mSaves);
    }

    void TearDown() override { endForGood(); }

    // The settings of the player's profile as the next start reads them.
    bool savedFullscreen() const {
        M3::TolvaroProfileSystem profiles;
        profiles.loadProfileData(profiles.mCurrentProfileID);
        return profiles.mCurrentSettings.mFullscreen;
    }
    // A new player again: nothing saved.
    void forgetThePlayer() const {
        for (const auto& entry : std::filesystem::directory_iterator(mSaves)) {
            std::filesystem::remove_all(entry.path());
        }
    }

    KXTest::UserDataScope mData;
    KXTest::LogCapture mLog;
    KX::FileSystem mFiles;
    std::string mSaves;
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

// The signals that end a game from outside: `kill` and a logout's SIGTERM,
// Ctrl+C's SIGINT, a closed terminal's SIGHUP, and a desktop session's end,
// which sends SIGHUP right after SIGTERM, while the game is already closing.
struct SessionEnd {
    const char* name;
    std::vector<int> signals;
};
const SessionEnd kSessionEnds[] = {
    {"SIGTERM", {SIGTERM}},
    {"SIGINT", {SIGINT}},
    {"SIGHUP", {SIGHUP}},
    {"SIGTERM then SIGHUP", {SIGTERM, SIGHUP}},
};

TEST_F(GameFromOutside, EachSignalOfASessionsEndSavesAndEndsTheGameAsAClose) {
    // On the main menu, and in a level.
    for (const char* arguments : {"", "StartGameState"}) {
        for (const SessionEnd& end : kSessionEnds) {
            SCOPED_TRACE(std::string(end.name) + (*arguments ? " in a level" : " on the main menu"));
            forgetThePlayer();
            start(arguments);
            const std::string window = gameWindow();
            ASSERT_FALSE(window.empty()) << log();
            ASSERT_TRUE(*arguments ? waitForLog("loading done") : waitForMainMenu()) << log();
            switchToWindow(window);

            sendSignals(end.signals);
            EXPECT_EQ(exitCode(), 0) << howItEnded() << "\n" << log();
            EXPECT_FALSE(savedFullscreen()) << "the switch to a window was not saved";
        }
    }
}

TEST_F(GameFromOutside, EachSignalOfASessionsEndUnderAMessageBoxEndsTheGameAsAClose) {
    for (const SessionEnd& end : kSessionEnds) {
        SCOPED_TRACE(end.name);
        forgetThePlayer();
        // The list of profiles cannot be written (its temporary file's name
        // is taken by a folder): closed by the window manager (Alt+F4), the
        // game saves the rest and says what is lost in a message box.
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

        // The session ends: the box goes with the game, which ends as its
        // close does.
        sendSignals(end.signals);
        EXPECT_EQ(exitCode(), 0) << "the box held the game up, or " << howItEnded() << "\n" << log();
        EXPECT_TRUE(KXTest::pollUntil([&] { return !boxShown(window); })) << "the box outlived the game";
        EXPECT_FALSE(savedFullscreen()) << "the close did not save the settings";
        std::filesystem::remove(mSaves + "profiles_list.dat.tmp");
    }
}

TEST_F(GameFromOutside, AGameStartedToOutliveItsTerminalPlaysOnAfterSighup) {
    // nohup: the terminal's SIGHUP is to leave the game running.
    start("", nullptr, true);
    const std::string window = gameWindow();
    ASSERT_FALSE(window.empty()) << log();
    ASSERT_TRUE(waitForMainMenu()) << log();
    kill(mPid, SIGHUP);
    // The player switches to a window after it: the game still takes keys.
    switchToWindow(window);
    ASSERT_FALSE(exited()) << howItEnded() << "\n" << log();

    kill(mPid, SIGTERM);
    EXPECT_EQ(exitCode(), 0) << howItEnded() << "\n" << log();
    EXPECT_FALSE(savedFullscreen()) << "the switch to a window was not saved";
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
    start("", display.name().c_str());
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

// A part of the game's 1024x768 window or virtual screen.
struct ScreenArea {
    int x = 0, y = 0, width = 0, height = 0;
    int centreX() const { return x + width / 2; }
    int centreY() const { return y + height / 2; }
};
std::string describe(const ScreenArea& a) {
    return " (" + std::to_string(a.x) + ", " + std::to_string(a.y) + ") " + std::to_string(a.width) + "x" +
           std::to_string(a.height);
}

// The pixels of an area of a 1024x768 picture (0xRRGGBB); empty when the
// picture is not whole.
std::vector<uint32_t> pixelsOf(const std::vector<uint32_t>& picture, const ScreenArea& area) {
    std::vector<uint32_t> pixels;
    if (picture.size() != size_t(1024 * 768) || area.width <= 0 || area.height <= 0 || area.x < 0 || area.y < 0 ||
        area.x + area.width > 1024 || area.y + area.height > 768) {
        return pixels;
    }
    for (int y = area.y; y < area.y + area.height; ++y) {
        for (int x = area.x; x < area.x + area.width; ++x) {
            pixels.push_back(picture[size_t(y) * 1024 + size_t(x)] & 0xFFFFFF);
        }
    }
    return pixels;
}

// How far apart two pictures of an area are: the mean difference of their
// colour channels, 0 to 255 (255 when either is missing).
double pictureDistance(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (a.empty() || a.size() != b.size()) {
        return 255.0;
    }
    double sum = 0.0;
    for (size_t i = 0; i < a.size(); ++i) {
        for (int shift : {0, 8, 16}) {
            sum += std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF));
        }
    }
    return sum / double(a.size() * 3);
}
// Two pictures of an area show the same: the game drew it from the same
// pictures (what differs is rounding between two programs' drawing).
constexpr double kSamePicture = 4.0;

// Where a signal comes after the booster is bought: still in the start
// window, or in the level Play opened.
struct SignalAfterTheBooster {
    const char* name;
    bool inLevel;
};
void PrintTo(const SignalAfterTheBooster& row, std::ostream* out) { *out << row.name; }

// A booster bought in the real game's start window, and then the terminal
// closed (SIGHUP): the game saves it, as its close does, and the next start
// shows it bought. What the player sees in the real game is read from its
// window; where each thing lies, and how it looks, from a game played here
// first on the same saves: the player's earlier session, which left the
// Bomb booster unlocked, 500 crystals, the lessons seen and a window.
class BoosterOverAHangUp : public PlayedGame,
                           public ::testing::WithParamInterface<SignalAfterTheBooster>,
                           protected GameProgram {
protected:
    const char* commandLine() const override { return "StartMapState"; }

    void SetUp() override {
        if (const std::string missing = missingForTheRealGame(); !missing.empty()) {
            GTEST_SKIP() << missing;
        }
        PlayedGame::SetUp();
    }
    void TearDown() override {
        endForGood();
        PlayedGame::TearDown();
    }
    // The game played here ends as its window closes: it saves.
    void closeTheGameHere() {
        PlayedGame::TearDown();
        mGame = nullptr;
    }

    M3::MapState* map() const {
        return static_cast<M3::MapState*>(M3::AppStateManager::checkInstance()->findState("MapState"));
    }
    M3::StartLevelUI* startWindow() const { return map()->getLevelSelectionMenu()->getStartLevelUI(); }
    M3::ProfileGameplayParams& params() const {
        return M3::TolvaroProfileSystem::checkInstance()->getCurrentProfile()->mGamePlayParams;
    }
    // A widget's click area on the virtual screen.
    static ScreenArea areaOf(const KX::UIWidget* w) {
        const KX::Vector2<float> corner = w->getAbsolutePosition();
        if (w->mCustomRectEnabled) {
            return {int(corner.x + w->mCustomRect.left), int(corner.y + w->mCustomRect.top),
                    int(w->mCustomRect.right - w->mCustomRect.left), int(w->mCustomRect.bottom - w->mCustomRect.top)};
        }
        return {int(corner.x), int(corner.y), int(w->getSize().x), int(w->getSize().y)};
    }
    static ScreenArea areaOf(AE::ISceneNode* node) {
        const KX::Vector2<float> corner = node->mWorldMatrix.transformPoint(KX::Vector2<float>(0.0f, 0.0f));
        const KX::Vector2<float> size = AE::getNodeBoundsSize(node);
        return {int(corner.x), int(corner.y), int(size.x), int(size.y)};
    }
    // The first slot of the start window's bought boosters.
    AE::ISceneNode* firstSlot() const {
        auto* scene = dynamic_cast<KX::UISceneNode*>(startWindow()->getWidget());
        AE::ISceneNode* panel = scene ? scene->getSceneNode()->findChild("selected_booster_panel") : nullptr;
        return panel ? panel->findChild("slot0") : nullptr;
    }
    // The pointer rests where it covers nothing and opens no popup.
    void pointerAside() {
        mouse(SDL_MOUSEMOTION, 2, 400);
        passes(10);
    }
    // Level 1's start window opened from its icon on the map.
    void openTheStartWindow() {
        M3::MapLevel* first = map()->getLevelSelectionMenu()->findLevel("level_1_1_lvl");
        ASSERT_NE(first, nullptr);
        mIcon = areaOf(first->getClickNode());
        pointerAside();
        mIconPixels = pixelsOf(frame(), mIcon);
        click(mIcon.centreX(), mIcon.centreY());
        ASSERT_TRUE(startWindow()->isVisible()) << "the level's icon opened no start window";
        passes(30);
        pointerAside();
    }

    // The player's earlier session.
    void playTheEarlierSession() {
        reachMapWithLessonsSeen();
        if (HasFatalFailure()) {
            return;
        }
        params().mUnlocks.mBombBooster = true;
        params().mCrystalsCount = 500;
        openTheStartWindow();
        if (HasFatalFailure()) {
            return;
        }
        KX::UIWidget* bomb = startWindow()->getWidget()->findChild("btn_select_booster_5");
        KX::UIWidget* play = startWindow()->getWidget()->findChild("btn_play");
        AE::ISceneNode* slot = firstSlot();
        ASSERT_TRUE(bomb && play && slot);
        AE::ISceneNode* place = slot->findChild("place");
        ASSERT_NE(place, nullptr);
        mBomb = areaOf(bomb);
        mPlay = areaOf(play);
        mSlot = areaOf(place);
        const std::vector<uint32_t> shown = frame();
        mBombPixels = pixelsOf(shown, mBomb);
        mEmptySlot = pixelsOf(shown, mSlot);
        // How the slot looks with the Bomb in it.
        click(mBomb.centreX(), mBomb.centreY());
        ASSERT_EQ(params().mBoosterSlots[0], 4) << "the click bought no Bomb";
        passes(30);
        pointerAside();
        mBoughtSlot = pixelsOf(frame(), mSlot);
        ASSERT_FALSE(mIconPixels.empty() || mBombPixels.empty() || mEmptySlot.empty() || mBoughtSlot.empty())
            << "a part the player looks at lies off the screen: " << describe(mIcon) << describe(mBomb)
            << describe(mSlot);
        ASSERT_GT(pictureDistance(mEmptySlot, mBoughtSlot), 4 * kSamePicture) << "the bought Bomb does not show";
        if (GetParam().inLevel) {
            // How the level's bar looks with the Bomb waiting in it.
            click(mPlay.centreX(), mPlay.centreY());
            ASSERT_TRUE(waitForState("GameState"));
            ASSERT_TRUE(waitUntil([&] { return level()->getFlowState() == Flow::Playing; }, 30.0));
            passes(30);
            finishLessons();
            passes(10);
            pointerAside();
            KX::UIWidget* barSlot = nullptr;
            for (KX::UIWidget* root : KX::UIManager::checkInstance()->getRootWidgets()) {
                if (root->mName == "InGameUI") {
                    barSlot = root->findChild("booster_0_btn");
                }
            }
            ASSERT_NE(barSlot, nullptr);
            mBarSlot = areaOf(barSlot);
            mBarSlotPixels = pixelsOf(frame(), mBarSlot);
            ASSERT_FALSE(mBarSlotPixels.empty()) << "the bar's first slot lies off the screen:" << describe(mBarSlot);
        }
        // Left unbought for the real game.
        params().mBoosterSlots[0] = -1;
        params().mCrystalsCount = 500;
        closeTheGameHere();
    }

    // The real game's window as drawn now, row by row (0xRRGGBB); empty
    // unless it is 1024x768.
    std::vector<uint32_t> windowPicture(const std::string& window) const {
        const std::string file = mHome.file("window.rgb").string();
        KXTest::runCommand("xwd -silent -id " + window + " | convert xwd:- -depth 8 rgb:" + file + " 2>/dev/null");
        const std::string bytes = KXTest::readFile(file);
        std::filesystem::remove(file);
        std::vector<uint32_t> picture;
        if (bytes.size() != size_t(1024 * 768 * 3)) {
            return picture;
        }
        picture.resize(size_t(1024 * 768));
        for (size_t i = 0; i < picture.size(); ++i) {
            picture[i] = uint32_t(uint8_t(bytes[i * 3])) << 16 | uint32_t(uint8_t(bytes[i * 3 + 1])) << 8 |
                         uint32_t(uint8_t(bytes[i * 3 + 2]));
        }
        return picture;
    }
    // Waits until the real game's window shows the picture in the area;
    // false when the game ended first.
    bool waitToSee(const std::string& window, const ScreenArea& area, const std::vector<uint32_t>& pixels) {
        KXTest::pollUntil([&] {
            return exited() || pictureDistance(pixelsOf(windowPicture(window), area), pixels) < kSamePicture;
        });
        return !exited() && pictureDistance(pixelsOf(windowPicture(window), area), pixels) < kSamePicture;
    }
    // A click of the real pointer, which then rests aside.
    static void clickInWindow(const std::string& window, const ScreenArea& area) {
        KXTest::runCommand("xdotool mousemove --window " + window + " " + std::to_string(area.centreX()) + " " +
                           std::to_string(area.centreY()) + " click 1 sleep 0.1 mousemove --window " + window +
                           " 2 400");
    }

    ScreenArea mIcon, mBomb, mPlay, mSlot, mBarSlot;
    std::vector<uint32_t> mIconPixels, mBombPixels, mEmptySlot, mBoughtSlot, mBarSlotPixels;
};

TEST_P(BoosterOverAHangUp, TheBoosterBoughtBeforeTheTerminalClosedIsStillThereAtTheNextStart) {
    playTheEarlierSession();
    if (HasFatalFailure()) {
        return;
    }

    // The real game: the map, level 1's start window, the Bomb bought.
    start("StartMapState");
    const std::string window = gameWindow();
    ASSERT_FALSE(window.empty()) << log();
    ASSERT_TRUE(waitToSee(window, mIcon, mIconPixels)) << "the map does not show level 1\n" << log();
    clickInWindow(window, mIcon);
    ASSERT_TRUE(waitToSee(window, mBomb, mBombPixels)) << "no start window with the Bomb on offer\n" << log();
    clickInWindow(window, mBomb);
    ASSERT_TRUE(waitToSee(window, mSlot, mBoughtSlot)) << "the Bomb was not bought\n" << log();
    if (GetParam().inLevel) {
        const size_t before = log().size();
        clickInWindow(window, mPlay);
        ASSERT_TRUE(waitForLog("loading done", before)) << "Play opened no level\n" << log();
        ASSERT_TRUE(waitToSee(window, mBarSlot, mBarSlotPixels)) << "the Bomb does not wait in the level's bar\n"
                                                                  << log();
    }

    // The terminal closes.
    kill(mPid, SIGHUP);
    ASSERT_EQ(exitCode(), 0) << howItEnded() << "\n" << log();
    {
        KXTest::LogCapture quiet;
        KX::FileSystem files;
        M3::TolvaroProfileSystem profiles;
        ASSERT_NE(profiles.getCurrentProfile(), nullptr);
        EXPECT_EQ(profiles.getCurrentProfile()->mGamePlayParams.mBoosterSlots[0], 4) << "the saved slot";
        EXPECT_EQ(profiles.getCurrentProfile()->mGamePlayParams.mCrystalsCount, 400) << "the saved crystals";
    }

    // Started again, the start window shows the Bomb in its first slot and
    // the crystals left after its price.
    PlayedGame::SetUp();
    reachMapWithLessonsSeen();
    openTheStartWindow();
    if (HasFatalFailure()) {
        return;
    }
    AE::ISceneNode* slot = firstSlot();
    ASSERT_NE(slot, nullptr);
    AE::ISceneNode* icons = slot->findChild("icons");
    AE::ISceneNode* bomb = icons ? icons->findChild("booster4") : nullptr;
    EXPECT_TRUE(bomb && GameTest::visibleInScene(bomb)) << "no Bomb in the first slot";
    EXPECT_LT(pictureDistance(pixelsOf(frame(), mSlot), mBoughtSlot), kSamePicture) << "the first slot looks empty";
    std::vector<GameTest::ShownText> texts;
    GameTest::collectWindows(startWindow()->getWidget(), texts);
    std::wstring crystals;
    for (const GameTest::ShownText& t : texts) {
        if (t.node == "cristals_text") {
            crystals = t.text;
        }
    }
    EXPECT_EQ(crystals, L"400");
}

INSTANTIATE_TEST_SUITE_P(ClosedFromOutside, BoosterOverAHangUp,
                         ::testing::Values(SignalAfterTheBooster{"InTheStartWindow", false},
                                           SignalAfterTheBooster{"InTheLevel", true}),
                         [](const ::testing::TestParamInfo<SignalAfterTheBooster>& row) {
                             return std::string(row.param.name);
                         });

} // namespace
