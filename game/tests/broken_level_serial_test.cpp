// A level whose file cannot be loaded (gone, empty, cut short, garbage), met
// as a player meets it: a click on its icon on the map, Play on its start
// window. The game says the level cannot be loaded over the level, instead of
// leaving the player before an empty board, and its OK leads back to the map,
// from which the next try goes the same way.
#include "file_system.h"
#include "game/level/ingame_interface.h"
#include "game/level/match3_game_extension.h"
#include "game/screens/level_selection_menu.h"
#include "game/screens/map_level.h"
#include "game/screens/map_state.h"
#include "game/screens/start_level_ui.h"
#include "game/screens/tutorial.h"
#include "game/shell/app_state_manager.h"
#include "game/widgets/message_wnd.h"
#include "game/widgets/widget_component_helpers.h"
#include "played_game_fixture.h"
#include "scene/scene_node.h"
#include "shown_texts.h"
#include "test_support.h"
#include "ui/text_manager.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"

#include <string>
#include <vector>

namespace {

class BrokenLevel : public PlayedGame {
protected:
    const char* commandLine() const override { return "StartMapState"; }

    M3::MapState* map() const {
        return static_cast<M3::MapState*>(M3::AppStateManager::checkInstance()->findState("MapState"));
    }
    void press(KX::UIWidget* button) {
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(KX::UIManager::checkInstance()->isWidgetReachable(button)) << button->mName;
        const KX::Vector2<float> c = widgetCentre(button);
        click(int(c.x), int(c.y));
    }

    // The first level's icon, where the player sees it, then Play: the game
    // says the level cannot be loaded over it, on top, and its OK leads back
    // to the map.
    void playFirstLevelAndBeToldItCannotBeLoaded() {
        M3::LevelSelectionMenu* menu = map()->getLevelSelectionMenu();
        ASSERT_NE(menu, nullptr);
        M3::MapLevel* first = menu->findLevel("level_1_1_lvl");
        ASSERT_NE(first, nullptr);
        ASSERT_TRUE(first->mUnlocked);
        AE::ISceneNode* icon = first->getClickNode();
        ASSERT_NE(icon, nullptr);
        const KX::Vector2<float> size = AE::getNodeBoundsSize(icon);
        passes(30);
        click(int(icon->mWorldPosition.x + size.x / 2.0f), int(icon->mWorldPosition.y + size.y / 2.0f));
        M3::StartLevelUI* start = menu->getStartLevelUI();
        ASSERT_TRUE(start->isVisible()) << "the icon opened no start window";
        passes(30);
        press(start->getWidget()->findChild("btn_play"));
        ASSERT_TRUE(waitForState("GameState"));

        M3::IngameInterface* windows = level()->mIngameInterface;
        ASSERT_NE(windows->mMessageWnd, nullptr);
        KX::UIWidget* message = windows->mMessageWnd->mWindow;
        ASSERT_NE(message, nullptr);
        ASSERT_TRUE(waitUntil([&] { return message->mShown && message->mTransparency >= 1.0f; }, 30.0))
            << "the player was left before a board that cannot be played without a word";
        EXPECT_TRUE(showsTextOfKey(message, "LEVEL_LOAD_FAILED_INFO_TEXT"));
        EXPECT_EQ(KX::UIManager::checkInstance()->getTopVisibleWidget(), message);
        EXPECT_FALSE(windows->isFieldEnabled());
        passes(10);
        press(message->findChild("btn_ok"));
        ASSERT_TRUE(waitForState("MapState")) << "OK did not lead back to the map";
    }
};

TEST_F(BrokenLevel, ThePlayerIsToldAndGoesBackToTheMap) {
    ASSERT_TRUE(waitForState("MapState"));
    KXTest::TempDir folder;
    const std::string good = KXTest::readFile(KXTest::buildDir() / "media" / "levels" / "level_1_1.xml");
    ASSERT_GT(good.size(), 200u);
    const struct {
        const char* name;
        const char* bytes;  // null: the file is gone
        std::string body;
    } damages[] = {
        {"missing", nullptr, ""},
        {"empty", "", ""},
        {"truncated", "x", good.substr(0, good.size() / 2)},
        {"garbage", "x", std::string("\x01\x7fGLN\xff\xfe garbage <<<", 20)},
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.name);
        const std::string file = std::string(damage.name) + ".xml";
        if (damage.bytes) {
            folder.write(file, damage.body);
        }
        KX::FileSystem::checkInstance()->registerFullPath("default", "level_1_1_lvl", folder.file(file).string());

        playFirstLevelAndBeToldItCannotBeLoaded();
        if (HasFatalFailure()) {
            return;
        }
    }
}

// The red gems' scene, damaged: a level with red gems would start with them
// invisible, and "destroy 10 red gems" could never be won. The log names the
// file, and the level is refused as a level whose file is damaged.
TEST_F(BrokenLevel, ATokenSceneThatCannotBeLoadedIsNamedAndTheLevelDoesNotStart) {
    ASSERT_TRUE(waitForState("MapState"));
    KXTest::LogCapture log;
    KXTest::TempDir folder;
    const std::string good = KXTest::readFile(KXTest::buildDir() / "media" / "scenes" / "tokens" / "token_red.xml");
    ASSERT_GT(good.size(), 200u);
    folder.write("token_red.xml", good.substr(0, good.size() / 2));
    KX::FileSystem::checkInstance()->registerFullPath("default", "token_red_xml",
                                                      folder.file("token_red.xml").string());

    playFirstLevelAndBeToldItCannotBeLoaded();
    std::vector<std::string> named;
    for (const std::string& line : log.lines()) {
        if (line.find("token_red_xml") != std::string::npos) {
            named.push_back(line);
        }
    }
    ASSERT_EQ(named.size(), 2u) << "the damaged file once, and the level it stops once";
    EXPECT_EQ(named[0].rfind("ERROR: Failed to parse scene 'token_red_xml': ", 0), 0u) << named[0];
    EXPECT_EQ(named[1],
              "[ERROR] GameFieldLevelLoader::loadLevel level level_1_1_lvl cannot be played: the scene token_red_xml "
              "of its token token_red could not be loaded");
}

} // namespace
