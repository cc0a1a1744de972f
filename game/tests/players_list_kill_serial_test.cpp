// The players list as a player changes it in the Players window, with real
// clicks, and the game then killed (as kill -9, a crash or a power cut end it)
// before anything else is saved: started again, the game shows the list and
// the chosen player as the player left them.
#include "file_system.h"
#include "game/shell/tolvaro_profile_system.h"
#include "played_game_fixture.h"
#include "shown_texts.h"
#include "ui/ui_label.h"
#include "ui/ui_list_view.h"
#include "ui/ui_scroll_area.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

class PlayersListAfterAKill : public PlayedGame {
protected:
    const char* commandLine() const override { return ""; }

    // Ann (id 1) and Bob (id 2), each with progress and settings of their
    // own (in a window, as the test plays), Bob current.
    static void seedTwoPlayers() {
        KXTest::LogCapture log;
        KX::FileSystem files;
        testing::internal::CaptureStdout();
        auto* profiles = new M3::TolvaroProfileSystem;
        const struct {
            const wchar_t* name;
            int crystals;
            float music;
        } players[] = {{L"Ann", 7, 0.3f}, {L"Bob", 11, 0.6f}};
        for (const auto& player : players) {
            profiles->createProfile(player.name, false);
            profiles->getCurrentProfile()->mGamePlayParams.mCrystalsCount = player.crystals;
            profiles->mCurrentSettings.mFullscreen = false;
            profiles->mCurrentSettings.mMusicVolume = player.music;
            profiles->saveAll();
        }
        delete profiles;
        testing::internal::GetCapturedStdout();
    }

    // Starts the game afresh on this test's saves in a program of its own,
    // lets the player do `play` there, and kills that game the moment play
    // is done: nothing it would save later reaches the disk. Then the game
    // starts again here, on what the killed one left.
    void playThenKill(const std::function<void()>& play) {
        const std::string style = GTEST_FLAG_GET(death_test_style);
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // The killed program runs this test from its start: it takes this
        // game's saves from here, not its own.
        setenv("GLINTMOOR_TEST_KILLED_SAVES", getenv("XDG_DATA_HOME"), 0);
        const std::string saves = getenv("GLINTMOOR_TEST_KILLED_SAVES");
        TearDown();
        EXPECT_EXIT(
            {
                setenv("XDG_DATA_HOME", saves.c_str(), 1);
                SetUp();
                play();
                if (!HasFailure()) {
                    raise(SIGKILL);
                }
            },
            ::testing::KilledBySignal(SIGKILL), "");
        GTEST_FLAG_SET(death_test_style, style);
        unsetenv("GLINTMOOR_TEST_KILLED_SAVES");
        SetUp();
    }

    KX::UIListView* playersList() const {
        KX::UIWidget* dialog = findWindow("UserDialog");
        return dialog ? dynamic_cast<KX::UIListView*>(dialog->findChild("userList")) : nullptr;
    }
    // The names the open Players window lists, top to bottom.
    std::vector<std::wstring> listedNames() const {
        std::vector<std::wstring> names;
        KX::UIListView* list = playersList();
        for (int i = 0; list && list->mShown && i < list->getItemCount(); ++i) {
            if (auto* row = dynamic_cast<KX::UILabel*>(list->getItem(i)); row && row->mShown) {
                names.push_back(row->mText);
            }
        }
        return names;
    }
    // The player's name the main menu shows.
    std::wstring menuPlayerName() const {
        std::vector<GameTest::ShownText> texts;
        GameTest::collectWindows(findWindow("MainMenu"), texts);
        for (const GameTest::ShownText& t : texts) {
            if (t.node == "profileName") {
                return t.text;
            }
        }
        return std::wstring();
    }

    void openPlayers() {
        ASSERT_TRUE(reachState("MainMenuState", 30));
        press("MainMenu", "btn_profiles");
        open("UserDialog");
    }
    // A click on the player's row in the open Players window.
    void clickRow(const std::wstring& name) {
        KX::UIListView* list = playersList();
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->getItemCount(); ++i) {
            auto* row = dynamic_cast<KX::UILabel*>(list->getItem(i));
            if (row && row->mText == name) {
                const KX::Vector2<float> c = widgetCentre(row);
                click(int(c.x), int(c.y));
                ASSERT_EQ(list->mSelectedIndex, i) << "the click did not select the row";
                return;
            }
        }
        FAIL() << "no row for the player";
    }
};

TEST_F(PlayersListAfterAKill, ADeletedPlayerStaysDeleted) {
    TearDown();
    seedTwoPlayers();
    SetUp();
    playThenKill([&] {
        openPlayers();
        EXPECT_EQ(listedNames(), (std::vector<std::wstring>{L"Ann", L"Bob"}));
        clickRow(L"Ann");
        press("UserDialog", "btn_delete");
        open("ConfirnWnd");
        press("ConfirnWnd", "btn_ok");
        ASSERT_TRUE(waitUntil([&] { return listedNames() == std::vector<std::wstring>{L"Bob"}; }, 30.0))
            << "the Players window still lists Ann";
    });

    openPlayers();
    if (HasFatalFailure()) {
        return;
    }
    EXPECT_EQ(listedNames(), std::vector<std::wstring>{L"Bob"}) << "the deleted player came back";
    EXPECT_EQ(menuPlayerName(), L"Bob");
    const M3::Profile* bob = M3::TolvaroProfileSystem::checkInstance()->getCurrentProfile();
    ASSERT_NE(bob, nullptr);
    EXPECT_EQ(bob->mGamePlayParams.mCrystalsCount, 11);
    EXPECT_FLOAT_EQ(M3::TolvaroProfileSystem::checkInstance()->mCurrentSettings.mMusicVolume, 0.6f);
    std::string folder;
    KX::FileSystem::checkInstance()->getUserDataFolder(folder);
    for (const char* kind : {"settings", "achivments", "tutorials"}) {
        const std::string name = M3::TolvaroProfileSystem::profileFileName(1, kind);
        EXPECT_FALSE(std::filesystem::exists(folder + name)) << name;
        EXPECT_FALSE(std::filesystem::exists(folder + name + ".bak")) << name;
    }
}

TEST_F(PlayersListAfterAKill, AChosenPlayerStaysChosen) {
    TearDown();
    seedTwoPlayers();
    SetUp();
    playThenKill([&] {
        openPlayers();
        EXPECT_EQ(menuPlayerName(), L"Bob");
        clickRow(L"Ann");
        press("UserDialog", "btn_ok");
        ASSERT_TRUE(waitUntil([&] { return !shown("UserDialog") && menuPlayerName() == L"Ann"; }, 30.0))
            << "the menu does not name the chosen player";
    });

    ASSERT_TRUE(reachState("MainMenuState", 30));
    EXPECT_EQ(menuPlayerName(), L"Ann") << "the menu names the player chosen before";
    const M3::Profile* ann = M3::TolvaroProfileSystem::checkInstance()->getCurrentProfile();
    ASSERT_NE(ann, nullptr);
    EXPECT_EQ(ann->mGamePlayParams.mCrystalsCount, 7);
    EXPECT_FLOAT_EQ(M3::TolvaroProfileSystem::checkInstance()->mCurrentSettings.mMusicVolume, 0.3f);
    openPlayers();
    EXPECT_EQ(listedNames(), (std::vector<std::wstring>{L"Ann", L"Bob"}));
}

} // namespace
