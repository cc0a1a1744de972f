// A real window: SDL mouse events go through the message pump and the
// engine's idle pass into the UI, which clicks a button drawn on screen.
#include "engine_fixture.h"

#include "application.h"
#include "function.h"
#include "kx_platform.h"
#include "ui/lex_binded_function_manager.h"
#include "ui/lex_binder.h"
#include "ui/ui_font_manager.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

struct Counter {
    int clicks = 0;
    void onClick() { ++clicks; }
};

class UIClick : public KXTest::EngineFixture {
protected:
    void SetUp() override {
        startEngine(320, 240);
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // Captions would ask for the system font, which this content lacks.
        delete KX::UIFontManager::instance();
        ui = KX::UIManager::checkInstance();
        addSolidPng("white_png", 4, 4, 0xFFFFFFFF);
        addFile("pics_lua", "face = { Image0 = 'white_png', Size = {80, 40} }");
        addFile("click_ui", R"(
            local function change(target, property, value) return { target = target, property = property, value = value } end
            dialog = { id = "dialog", class = "UIWidget", initialState = "onIdle",
                states = { { id = "onIdle", propertyChanges = { change("dialog", "transparency", 1) } } },
                childs = { { id = "ok", class = "UIButton", position = {100, 100},
                    states = {
                        { id = "onIdle", propertyChanges = { change("ok", "transparency", 1), change("face", "color", {255, 255, 255, 255}) } },
                        { id = "onSelect", propertyChanges = { change("face", "color", {128, 128, 128, 255}) } },
                    },
                    childs = { { id = "face", class = "UISprite", imagename = "pics_lua", tablename = "face",
                                 states = { { id = "onIdle", propertyChanges = { change("face", "transparency", 1) } } } } } } },
                events = { { element = "ok", slot = "clicked", command = "count" } } }
        )");
        KX::LexBindedFunctionManager::checkInstance()->registerFunction(
            "count", new KX::LexBinder<Counter>(new KX::Function<Counter>(&counter, &Counter::onClick)));
        dialog = ui->loadUI("click_ui", "dialog", nullptr, "default");
        KX::LexBindedFunctionManager::checkInstance()->unregisterFunction("count");
    }

    void TearDown() override {
        // The engine's shut-down deletes the font manager it made.
        if (app && !KX::UIFontManager::instance()) {
            new KX::UIFontManager;
        }
        KXTest::EngineFixture::TearDown();
    }

    Uint32 windowId() const { return SDL_GetWindowID(KXP::sdlWindow(app->getWindow()->window)); }
    void motion(int x, int y) {
        SDL_Event event = {};
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = windowId();
        event.motion.x = x;
        event.motion.y = y;
        SDL_PushEvent(&event);
    }
    void button(bool down, int x, int y) {
        SDL_Event event = {};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.windowID = windowId();
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.button.x = x;
        event.button.y = y;
        SDL_PushEvent(&event);
    }
    // The main loop's order: messages, the idle pass (input, UI, application),
    // then the frame with the UI's windows drawn over it.
    void gameFrame() {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&msg);
        }
        app->idle();
        frame([&] { ui->render(); });
    }

    Counter counter;
    KX::UIManager* ui = nullptr;
    KX::UIWidget* dialog = nullptr;
};

TEST_F(UIClick, ARealMouseClickRunsTheButtonsCallback) {
    ASSERT_NE(nullptr, dialog);
    // The pointer starts off the button, wherever an earlier test in this process left it.
    motion(10, 10);
    gameFrame();
    gameFrame();
    EXPECT_TRUE(KXTest::nearColor(pixel(140, 120), 0xFFFFFF)) << std::hex << pixel(140, 120);
    EXPECT_EQ(0x000000u, pixel(90, 120));

    // Hovering tints the face grey, and it stays that grey frame after frame.
    motion(140, 120);
    for (int i = 0; i < 4; ++i) {
        gameFrame();
    }
    KX::UIWidget* ok = dialog->findChild("ok");
    EXPECT_TRUE(ok->mSelected);
    EXPECT_TRUE(KXTest::nearColor(pixel(140, 120), 0x808080, 3)) << std::hex << pixel(140, 120);

    button(true, 140, 120);
    gameFrame();
    gameFrame();
    EXPECT_EQ(ok, ui->mCapturedWidget);
    EXPECT_EQ(0, counter.clicks);
    button(false, 140, 120);
    gameFrame();
    EXPECT_EQ(1, counter.clicks);
    EXPECT_EQ(nullptr, ui->mCapturedWidget);

    // Released away from the button: no click.
    button(true, 140, 120);
    gameFrame();
    gameFrame();
    motion(10, 10);
    button(false, 10, 10);
    gameFrame();
    EXPECT_EQ(1, counter.clicks);
    gameFrame();
    EXPECT_FALSE(ok->mSelected);
    EXPECT_TRUE(KXTest::nearColor(pixel(140, 120), 0xFFFFFF));
}

// A click shorter than a frame: pressed and released before the engine
// looks, yet one click, and one only.
TEST_F(UIClick, AClickBetweenTwoFramesIsOneClick) {
    ASSERT_NE(nullptr, dialog);
    gameFrame();
    motion(140, 120);
    button(true, 140, 120);
    button(false, 140, 120);
    for (int i = 0; i < 3; ++i) {
        gameFrame();
    }
    EXPECT_EQ(1, counter.clicks);
    EXPECT_EQ(nullptr, ui->mCapturedWidget);
}

} // namespace
