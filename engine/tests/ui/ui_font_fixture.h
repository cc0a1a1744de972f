// A started engine (hidden window, device, UI manager, fonts) for widgets
// that need real fonts, with layout scripts written by the test and input fed
// to the controller one frame at a time. One small font is registered both
// as "test_fnt" and as the default label font "system_font_fnt". Glyphs:
// space (6 wide), 'a', 'b', 'c', '1', '5', '[' and U+00E9 (10 x 20), '|'
// (4 x 20) and 'W' (14 x 22, the widest and tallest); all but the space are
// opaque white. Skips without a display.
#pragma once

#include "engine_fixture.h"
#include "font_fixtures.h"
#include "lua_script_2.h"
#include "ui/lex_binded_function_manager.h"
#include "ui/ui_manager.h"
#include "ui/ui_message.h"
#include "ui/ui_pc_controller.h"
#include "ui/ui_widget.h"

#include <algorithm>
#include <string>

namespace KXTest {

class UIFontFixture : public EngineFixture {
protected:
    void SetUp() override {
        startEngine(256, 256);
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        addFile("glyphs_png", glyphTexturePng());
        const std::string font = "Image = 'glyphs_png'\nCharList = {\n"
                                 "  { 32, 16, 0, 6, 20 }, { 97, 0, 0, 10, 20 }, { 98, 0, 0, 10, 20 },\n"
                                 "  { 99, 0, 0, 10, 20 }, { 49, 0, 0, 10, 20 }, { 53, 0, 0, 10, 20 },\n"
                                 "  { 91, 0, 0, 10, 20 }, { 233, 0, 0, 10, 20 }, { 124, 0, 0, 4, 20 },\n"
                                 "  { 87, 0, 0, 14, 22 },\n}\n";
        addFile("test_fnt", font);
        addFile("system_font_fnt", font);
        ui = KX::UIManager::checkInstance();
        functions = KX::LexBindedFunctionManager::checkInstance();
    }

    // Scripts may call idle("name"): an "onIdle" state that makes the named
    // widget opaque at once (windows are shown by entering "onIdle").
    KX::UIWidget* load(const std::string& table, const std::string& body) {
        addFile(table + "_ui", "local function idle(target) return { id = 'onIdle', propertyChanges = "
                               "{ { target = target, property = 'transparency', value = 1 } } } end\n" +
                                   table + " = " + body);
        return ui->loadUI(table + "_ui", table, nullptr, "default");
    }

    KX::UIPCController& controller() { return *ui->getPCController(); }

    // One frame of input: pointer at (x, y), left button as given.
    void input(int x, int y, bool left, int wheel = 0) {
        KX::UIInputSample sample;
        sample.x = x;
        sample.y = y;
        sample.left = left;
        sample.previousLeft = mLeft;
        sample.wheel = wheel;
        sample.keys = mKeys;
        sample.previousKeys = mPreviousKeys;
        mLeft = left;
        controller().processInput(sample);
        std::copy(mKeys, mKeys + 256, mPreviousKeys);
    }
    // A whole click at (x, y): press, one held frame, release.
    void click(int x, int y) {
        input(x, y, true);
        input(x, y, true);
        input(x, y, false);
    }
    // One frame with the key down, one with it up, the pointer out of the way.
    void press(int virtualKey) {
        mKeys[virtualKey] = 0x80;
        input(-100, -100, false);
        mKeys[virtualKey] = 0;
        input(-100, -100, false);
    }
    // A typed character, as text input delivers it.
    void typeCharacter(wchar_t character) { controller().dispatch(KX::uiCharacterMessage(character)); }
    bool logged(const std::string& line) const { return log->contains(line); }

    KX::UIManager* ui = nullptr;
    KX::LexBindedFunctionManager* functions = nullptr;

private:
    bool mLeft = false;
    uint8_t mKeys[256] = {};
    uint8_t mPreviousKeys[256] = {};
};

} // namespace KXTest
