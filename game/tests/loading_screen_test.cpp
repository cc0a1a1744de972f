// The loading-screen scene the state manager loads, drawn in the game's
// loading frame while a state loads on a job; and every content scene.
#include "game_on_window_fixture.h"

#include "game/core/board_scene_loader.h"
#include "game/shell/app_state_manager.h"
#include "game/app/game_application.h"

#include "file_system.h"
#include "job_manager.h"
#include "log_system.h"
#include "render_system_dx8.h"
#include "scene/marker.h"
#include "scene/scene_loader.h"
#include "scene/scene_node.h"
#include "test_support.h"
#include "texture_dx8.h"
#include "timer_manager.h"

#include "kx_d3d8.h"
#include "kx_platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Fixture on the windowed game that reads back the rendered main texture and steps the game's
// loading frame under the fixture's clock.
class LoadingScreenTest : public GameTest::GameOnWindowTest {
protected:
    // Reads one pixel from the main texture's top surface and keeps its low 24 bits. The surface
    // reference it takes is released before returning.
    uint32_t pixel(int x, int y) {
        IDirect3DSurface8* surface = nullptr;
        KX::RenderSystem::checkInstance()->getMainTexture()->getHandle()->GetSurfaceLevel(0, &surface);
        uint32_t value = 0;
        EXPECT_TRUE(KXP::readSurfacePixels(surface, x, y, 1, 1, &value));
        surface->Release();
        return value & 0xFFFFFF;
    }

    // One loading frame of dt seconds, drawn twice: the first frame makes the
    // device textures, the second draws with them.
    void loadingFrame(double dt) {
        // The clock moves first and the timer manager updates from it, so the loading update sees
        // dt seconds pass.
        clock.advance(dt);
        KX::TimerManager::checkInstance()->update();
        game->updateLoading();
        game->renderLoading();
        game->renderLoading();
    }
};

// Low byte of the 24-bit value pixel returns; the fade test compares it with bits 16-23.
int blue(uint32_t rgb) { return int(rgb & 0xFF); }

TEST_F(LoadingScreenTest, TheSceneFadesInInTheLoadingFrameWhileAStateLoadsOnAJob) {
    // The command line is set before init, and the state manager's loading scene must then carry
    // its three markers.
    game->setCommandLine("StartMapState");
    game->init();
    M3::AppStateManager* states = M3::AppStateManager::checkInstance();
    AE::ISceneNode* screen = states->getLoadingScreen();
    ASSERT_NE(screen, nullptr) << "the state manager loads loading_screen_xml";
    for (const char* marker : {"init", "show", "hide"}) {
        EXPECT_NE(screen->findMarker(marker), nullptr) << marker;
    }
    // A zero-second frame still draws, so the corner pixel shows the scene as "init" leaves it.
    loadingFrame(0.0);
    EXPECT_EQ(pixel(10, 10), 0u) << "\"init\" puts it out of sight";
    states->showLoadingScreen();
    // Five tenth-second frames reach mid-fade and six more go past it. The blue channel must rise
    // by more than 20 between the two reads.
    for (int i = 0; i < 5; ++i) {
        loadingFrame(0.1);
    }
    uint32_t half = pixel(10, 10);
    for (int i = 0; i < 6; ++i) {
        loadingFrame(0.1);
    }
    uint32_t full = pixel(10, 10);
    EXPECT_GT(blue(half), 20) << std::hex << half;
    EXPECT_GT(blue(full), blue(half) + 20) << std::hex << half << " " << full;
    EXPECT_GT(blue(full), int((full >> 16) & 0xFF)) << "the backdrop is tinted blue";
    EXPECT_NE(pixel(512, 352), full) << "the turning gem sits in the middle";
    EXPECT_FALSE(lines->contains("Failed to create sprite from")) << "every loading-screen sprite loads";
}

TEST_F(LoadingScreenTest, ContentScenesLoadWithTheirMarkersAndEveryNodeKind) {
    game->init();
    struct Scene {
        const char* name;
        std::vector<const char*> markers;
    };
    // markers[1] of each entry is played below, so every entry lists at least two names, and
    // scenes checked for one marker name it twice.
    const Scene scenes[] = {
        {"loading_screen_xml", {"init", "show", "hide"}},
        {"get_achiv_scene_xml", {"init", "show", "hide"}},
        {"scene_demo_xml", {"init", "play"}},
        {"scene_demo_cameras_xml", {"init", "play"}},
        {"token_red_xml", {"init", "idle1", "select", "unselect", "hint"}},
        {"token_selection_cursor_xml", {"init", "init"}},
        {"available_move_hint_hor_xml", {"appear", "idle", "dissappear"}},
        {"available_move_hint_ver_xml", {"appear", "idle", "dissappear"}},
        {"combo_popup_xml", {"show", "show"}},
    };
    std::set<int> kinds;
    for (const Scene& s : scenes) {
        std::unique_ptr<AE::ISceneNode> root(AE::loadScene(s.name));
        ASSERT_NE(root, nullptr) << s.name;
        for (const char* marker : s.markers) {
            AE::Marker* found = root->findMarker(marker);
            ASSERT_NE(found, nullptr) << s.name << " " << marker;
            EXPECT_FALSE(found->mItems.empty()) << s.name << " " << marker;
        }
        // Every node of every scene must start visible with a non-zero x scale, and its type joins
        // the set of kinds seen.
        for (AE::ISceneNode* node : root->collectDescendants()) {
            kinds.insert(node->getType());
            EXPECT_TRUE(node->mVisible) << s.name << " " << node->mName;
            EXPECT_NE(node->mScaleX, 0.0f) << s.name << " " << node->mName;
        }
        // A marker plays through and the scene draws without trouble.
        root->findMarker(s.markers[1])->play(true);
        // Thirty updates of 0.05 play 1.5 seconds of the marker before one frame is drawn.
        for (int i = 0; i < 30; ++i) {
            root->update(0.05f);
        }
        KX::RenderSystem::checkInstance()->beginFrame();
        AE::renderScene(root.get());
        KX::RenderSystem::checkInstance()->endFrame();
    }
    // The six kinds must all occur across these scenes, and no others.
    EXPECT_EQ(kinds, (std::set<int>{0, 1, 2, 3, 4, 5})) << "plain, sprite, particle, sound, text and camera";
    EXPECT_FALSE(lines->contains("Failed to create sprite from"));
    // The achievement popup names the nodes the achievements fill in.
    std::unique_ptr<AE::ISceneNode> popup(AE::loadScene("get_achiv_scene_xml"));
    ASSERT_NE(popup, nullptr);
    ASSERT_NE(popup->findChild("title"), nullptr);
    // Type 4 is the fifth kind named in the list above.
    EXPECT_EQ(popup->findChild("title")->getType(), 4);
    for (const char* icon : {"icon1", "icon2", "icon3"}) {
        EXPECT_NE(popup->findChild(icon), nullptr) << icon;
    }
    // The combo popup has the two lines the combo controller fills in.
    std::unique_ptr<AE::ISceneNode> combo(AE::loadScene("combo_popup_xml"));
    ASSERT_NE(combo, nullptr);
    for (const char* path : {"/root/popup/Line0", "/root/popup/Line1"}) {
        ASSERT_NE(combo->findByPath(path), nullptr) << path;
        EXPECT_EQ(combo->findByPath(path)->getType(), 4) << path;
    }
    // The board gets its token scenes from the same loader.
    std::unique_ptr<AE::ISceneNode> token(M3::loadBoardScene("token_blue_xml"));
    EXPECT_NE(token, nullptr);
}

} // namespace
