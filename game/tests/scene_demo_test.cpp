// The content scenes and the loading screen the game shows while its demo
// scene loads on a job, over the built content.
#include "game/core/board_scene_loader.h"
#include "game/shell/game_application.h"
#include "game/shell/scene_demo.h"
#include "render_system_dx8.h"
#include "scene/marker.h"
#include "scene/scene_loader.h"
#include "scene/scene_node.h"
#include "test_support.h"
#include "texture_dx8.h"

#include "kx_d3d8.h"
#include "kx_platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>

namespace {

// Hands every message to the default handler, so the test's window is a plain captioned window
// with no behaviour of its own.
LRESULT demoWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

class SceneDemoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping here leaves game null, and TearDown then returns before touching anything.
        if (!KXP::ensureVideo() || !getenv("DISPLAY")) {
            GTEST_SKIP() << "no display";
        }
        // The captured lines let each test check afterwards that no sprite failed to load.
        KX::LogSystem::attachOnCreate(new KXTest::CaptureLogSink(lines));
        game = new GameApplication;
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = demoWindowProc;
        windowClass.lpszClassName = L"SceneDemoTest";
        RegisterClassExW(&windowClass);
        // The game's window record gets its 1024 by 768 client size and the new window before
        // startDevice and init are called.
        AppWindow* record = game->getWindow();
        record->clientWidth = 1024;
        record->clientHeight = 768;
        record->window = CreateWindowExW(0, L"SceneDemoTest", L"demo", WS_CAPTION, 0, 0, 1024, 768, nullptr,
                                         nullptr, nullptr, nullptr);
        ASSERT_NE(record->window, nullptr);
        rs = KX::RenderSystem::checkInstance();
        game->startDevice();
        game->init();
    }

    void TearDown() override {
        if (!game) {
            return;
        }
        // The window handle is read out of the game's record before the game is shut down and
        // deleted, because the record belongs to the game; the window itself is destroyed last.
        game->release();
        HWND window = game->getWindow()->window;
        game->shutdownEngine();
        delete game;
        DestroyWindow(window);
    }

    // Reads one pixel of the main texture's top surface level and masks off the top byte, leaving
    // the 24 colour bits. The surface from GetSurfaceLevel holds a reference, so it is released
    // after the read.
    uint32_t pixel(int x, int y) {
        IDirect3DSurface8* surface = nullptr;
        rs->getMainTexture()->getHandle()->GetSurfaceLevel(0, &surface);
        uint32_t value = 0;
        EXPECT_TRUE(KXP::readSurfacePixels(surface, x, y, 1, 1, &value));
        surface->Release();
        return value & 0xFFFFFF;
    }

    std::shared_ptr<KXTest::CapturedLines> lines = std::make_shared<KXTest::CapturedLines>();
    GameApplication* game = nullptr;
    KX::RenderSystem* rs = nullptr;
};

// The low byte of the masked colour.
int blue(uint32_t rgb) { return int(rgb & 0xFF); }

TEST_F(SceneDemoTest, LoadingScreenFadesInWhileTheDemoSceneLoads) {
    M3::SceneDemo* demo = game->getSceneDemo();
    ASSERT_NE(demo, nullptr);
    ASSERT_NE(demo->getLoadingScreen(), nullptr);
    // The first frame makes the device textures; the second draws with them.
    auto showLoading = [&](float dt) {
        demo->updateLoading(dt);
        game->renderLoading();
        game->renderLoading();
    };
    showLoading(0.0f);
    EXPECT_EQ(pixel(10, 10), 0u) << "\"show\" starts out of sight";
    // The steps add up: after 0 and 0.5 the "half" sample is taken at 0.5 seconds in, and the
    // "full" sample after a further 0.5 and 0.1, at 1.1 seconds.
    showLoading(0.5f);
    uint32_t half = pixel(10, 10);
    showLoading(0.5f);
    showLoading(0.1f);
    uint32_t full = pixel(10, 10);
    EXPECT_GT(blue(half), 20) << std::hex << half;
    EXPECT_GT(blue(full), blue(half) + 20) << std::hex << half << " " << full;
    // Bits 16 to 23 are the other end of the colour from the blue byte, so a tinted backdrop has
    // more in the low byte than there.
    EXPECT_GT(blue(full), int((full >> 16) & 0xFF)) << "the backdrop is tinted blue";
    EXPECT_NE(pixel(512, 352), full) << "the turning gem sits in the middle";
    EXPECT_FALSE(lines->contains("Failed to create sprite from")) << "every loading-screen sprite loads";
}

TEST_F(SceneDemoTest, ContentScenesLoadWithTheirMarkersAndEveryNodeKind) {
    struct Scene {
        const char* name;
        std::vector<const char*> markers;
    };
    const Scene scenes[] = {
        {"loading_screen_xml", {"init", "show", "hide"}},
        {"get_achiv_scene_xml", {"init", "show", "hide"}},
        {"scene_demo_xml", {"init", "play"}},
        {"scene_demo_cameras_xml", {"init", "play"}},
        {"token_red_xml", {"init", "idle1"}},
    };
    // Node kinds are gathered over every scene together, so one scene alone need not hold all six.
    std::set<int> kinds;
    for (const Scene& s : scenes) {
        std::unique_ptr<AE::ISceneNode> root(AE::loadScene(s.name));
        ASSERT_NE(root, nullptr) << s.name;
        for (const char* marker : s.markers) {
            AE::Marker* found = root->findMarker(marker);
            ASSERT_NE(found, nullptr) << s.name << " " << marker;
            EXPECT_FALSE(found->mItems.empty()) << s.name << " " << marker;
        }
        for (AE::ISceneNode* node : root->collectDescendants()) {
            kinds.insert(node->getType());
            EXPECT_TRUE(node->mVisible) << s.name << " " << node->mName;
            EXPECT_NE(node->mScaleX, 0.0f) << s.name << " " << node->mName;
        }
        // A marker plays through without trouble.
        root->findMarker(s.markers[1])->play(true);
        for (int i = 0; i < 30; ++i) {
            root->update(0.05f);
        }
    }
    EXPECT_EQ(kinds, (std::set<int>{0, 1, 2, 3, 4, 5})) << "plain, sprite, particle, sound, text and camera";
    EXPECT_FALSE(lines->contains("Failed to create sprite from"));
    // The board gets its token scenes from the same loader.
    std::unique_ptr<AE::ISceneNode> token(M3::loadBoardScene("token_blue_xml"));
    EXPECT_NE(token, nullptr);
}

} // namespace
