// The volumes a player drags in the options window stay theirs whichever of
// the window's buttons leaves it: the map's way to the main menu and a
// level's way to the map change screens with the window still open, and the
// options opened on the next screen show the sliders where the player left
// them, as after the close button.
#include "game/level/ingame_interface.h"
#include "game/widgets/widget_component_helpers.h"
#include "played_game_fixture.h"
#include "scene/scene_node.h"
#include "shown_pictures.h"
#include "ui/ui_widget.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace GameTest;

const char* const kSliders[] = {"music_scroll", "sound_scroll"};

class KeptVolumes : public PlayedGame {
protected:
    // The named slider's track in the shown options, as drawn.
    static KX::Rect track(const char* slider) {
        KX::UIWidget* window = findWindow("OptionsWnd");
        AE::ISceneNode* scene = window ? M3::sceneOfWidget(window) : nullptr;
        std::vector<ShownPicture> pictures;
        collectPictures(scene ? scene->findChild(slider) : nullptr, pictures);
        for (const ShownPicture& picture : pictures) {
            if (picture.node == "bk") {
                return picture.rect;
            }
        }
        return KX::Rect(0, 0, 0, 0);
    }
    // Where the player sees the slider's thumb: the middle of the bright
    // pixels along the track's middle row; -1 when none is seen there.
    float shownThumb(const char* slider) const {
        const KX::Rect along = track(slider);
        const std::vector<uint32_t> pixels = frame();
        if (pixels.empty() || along.right <= along.left) {
            return -1.0f;
        }
        const int y = int((along.top + along.bottom) / 2.0f);
        float sum = 0.0f;
        int count = 0;
        for (int x = std::max(int(along.left), 0); x < std::min(int(along.right), 1024); ++x) {
            const uint32_t pixel = pixels[size_t(y) * 1024 + size_t(x)];
            if (((pixel >> 16) & 0xFF) > 160 && ((pixel >> 8) & 0xFF) > 160 && (pixel & 0xFF) > 160) {
                sum += float(x);
                ++count;
            }
        }
        return count ? sum / float(count) : -1.0f;
    }
    // Runs until the thumb stands still, the place it stands at.
    float restingThumb(const char* slider) {
        float last = -2.0f;
        float now = -1.0f;
        EXPECT_TRUE(waitUntil(
            [&] {
                passes(2);
                now = shownThumb(slider);
                const bool still = now >= 0.0f && std::fabs(now - last) < 0.5f;
                last = now;
                return still;
            },
            10.0))
            << slider << "'s thumb never rests";
        return now;
    }
    // The player drags the slider's thumb to a share of its track with the
    // mouse and lets go; where the thumb then rests.
    float drag(const char* slider, float share) {
        const KX::Rect along = track(slider);
        const int y = int((along.top + along.bottom) / 2.0f);
        const int from = int(shownThumb(slider));
        const int to = int(along.left + 16.0f + share * (along.right - along.left - 32.0f));
        mouse(SDL_MOUSEMOTION, from, y);
        passes(3);
        mouse(SDL_MOUSEBUTTONDOWN, from, y);
        passes(3);
        for (int step = 1; step <= 8; ++step) {
            mouse(SDL_MOUSEMOTION, from + (to - from) * step / 8, y);
            passes(2);
        }
        mouse(SDL_MOUSEBUTTONUP, to, y);
        passes(3);
        return restingThumb(slider);
    }
    // Both sliders dragged well away from where the options opened them;
    // where their thumbs rest.
    std::vector<float> dragBoth() {
        std::vector<float> rest;
        for (const char* slider : kSliders) {
            const float opened = restingThumb(slider);
            rest.push_back(drag(slider, slider == kSliders[0] ? 0.3f : 0.6f));
            EXPECT_GT(std::fabs(rest.back() - opened), 40.0f) << "the drag did not move " << slider;
        }
        return rest;
    }
    // The options opened again show both thumbs where the drags left them.
    void expectThumbsAt(const std::vector<float>& rest, const std::string& where) {
        for (size_t i = 0; i < rest.size(); ++i) {
            EXPECT_NEAR(restingThumb(kSliders[i]), rest[i], 2.0f)
                << kSliders[i] << " shows another volume than the player set, reopened " << where;
        }
    }
    void openMapOptions() {
        press("MapInterface", "btn_menu");
        open("MapMenu");
        press("MapMenu", "btn_options");
        open("OptionsWnd");
    }
};

class KeptVolumesOnTheMap : public KeptVolumes {
protected:
    const char* commandLine() const override { return "StartMapState"; }
};

TEST_F(KeptVolumesOnTheMap, TheMainMenuButtonKeepsTheDraggedVolumes) {
    reachMapWithLessonsSeen();
    createPlayer(L"Ann");
    openMapOptions();
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<float> rest = dragBoth();
    press("OptionsWnd", "btn_to_main_menu");
    ASSERT_TRUE(reachState("MainMenuState", 20));
    press("MainMenu", "btn_options");
    open("OptionsWnd");
    ASSERT_FALSE(HasFatalFailure());
    expectThumbsAt(rest, "from the main menu");
}

class KeptVolumesInALevel : public KeptVolumes {
protected:
    const char* commandLine() const override { return "StartGameState"; }
};

TEST_F(KeptVolumesInALevel, TheMapButtonKeepsTheDraggedVolumes) {
    ASSERT_TRUE(waitForState("GameState"));
    ASSERT_TRUE(waitUntil([&] { return level() && level()->getFlowState() == Flow::Playing; }, 30.0));
    press("InGameUI", "btn_menu");
    open("IngameMenu");
    press("IngameMenu", "btn_options");
    open("OptionsWnd");
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<float> rest = dragBoth();
    press("OptionsWnd", "btn_to_map");
    open("CloseLevelWnd");
    press("CloseLevelWnd", "btn_ok");
    reachMapWithLessonsSeen();
    openMapOptions();
    ASSERT_FALSE(HasFatalFailure());
    expectThumbsAt(rest, "on the map");
}

} // namespace
