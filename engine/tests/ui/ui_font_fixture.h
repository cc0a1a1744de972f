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
#include "ui/ui_widget.h"
#include "ui_input_frames.h"

#include <cwctype>
#include <string>

namespace KXTest {

class UIFontFixture : public EngineFixture, public UIInputFrames {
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

    // Scripts may call idle("name").
    KX::UIWidget* load(const std::string& table, const std::string& body) {
        addFile(table + "_ui", withIdleState(table + " = " + body));
        return ui->loadUI(table + "_ui", table, nullptr, "default");
    }

    KX::UIPCController& controller() override { return *ui->getPCController(); }

    // A character typed by a key press, as text input delivers it; a letter
    // or digit by its own key when no key is given.
    void typeCharacter(wchar_t character, int key = 0) {
        if (!key) {
            ASSERT_TRUE(iswalnum(character) && character < 0x80) << "which key types " << int(character) << "?";
            key = int(towupper(character));
        }
        controller().dispatchCharacter(key, character);
    }
    bool logged(const std::string& line) const { return log->contains(line); }

    KX::UIManager* ui = nullptr;
    KX::LexBindedFunctionManager* functions = nullptr;
};

} // namespace KXTest
