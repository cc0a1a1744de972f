/*
 * Tests the font manager singleton: fonts are fetched by name, shared with a reference count,
 * released until none remain, and deleted along with the manager. They also check that the font
 * package is read once from the language settings file, and that presets are read from a script
 * table, with defaults for keys that are absent or of the wrong type. Each test gives the test
 * engine its content files with engine.add before the manager first looks for them.
 */
#include "ui/ui_font_manager.h"

#include "font_fixtures.h"
#include "ui/ui_font.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

class UIFontManagerTest : public ::testing::Test {
protected:
    // A manager that has not looked for the font settings yet.
    KX::UIFontManager* freshManager() {
        // Deleting the current instance first means the next getFontPackage reads the settings
        // file again, instead of returning a result cached by an earlier manager; the new manager
        // then becomes the instance.
        delete KX::UIFontManager::instance();
        return new KX::UIFontManager;
    }

    // The window and the virtual screen are the same size, so the screen scale is 1. The font
    // tests give a scale of 1.5 for 96 by 72 against 64 by 48.
    KXTest::FontEngine engine{64, 48, 64, 48};
};

TEST_F(UIFontManagerTest, FontsAreSharedByNameAndCounted) {
    KX::UIFontManager* fonts = KX::UIFontManager::checkInstance();
    // An empty name returns null and adds nothing to the count.
    EXPECT_EQ(fonts->getFont(""), nullptr);
    EXPECT_EQ(fonts->getFontCount(), 0u);

    KX::UIFont* first = fonts->getFont("test_fnt");
    KX::UIFont* second = fonts->getFont("test_fnt");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    // Asking twice for one name returns one object with refCount 2, and it counts as a single
    // font.
    EXPECT_EQ(first->refCount, 2);
    EXPECT_EQ(first->getPackage(), "default");

    // A font the manager does not hold is ignored.
    fonts->releaseFont(nullptr);
    EXPECT_EQ(fonts->getFontCount(), 1u);
    // Each release lowers the count by one. The font stays listed until the count reaches zero,
    // and only then does getFontCount drop to 0.
    fonts->releaseFont(first);
    EXPECT_EQ(fonts->getFontCount(), 1u);
    EXPECT_EQ(second->refCount, 1);
    fonts->releaseFont(second);
    EXPECT_EQ(fonts->getFontCount(), 0u);

    // Fonts still held when the manager goes are deleted with it.
    fonts->getFont("test_fnt");
    // Deleting the manager clears the instance pointer. The new manager on the next line restores
    // a singleton for the tests that follow.
    delete fonts;
    EXPECT_EQ(KX::UIFontManager::instance(), nullptr);
    new KX::UIFontManager;
}

TEST_F(UIFontManagerTest, TheFontPackageComesFromTheLanguageSettings) {
    // No settings file: the fonts are in "default".
    EXPECT_EQ(freshManager()->getFontPackage(), "default");

    // The settings file lives in the "en" package and names the font package through the value
    // attribute of a package element.
    engine.add("en", "font_settings_xml", "<root><package value=\"en_fonts\"/></root>");
    KX::UIFontManager* fonts = freshManager();
    EXPECT_EQ(fonts->getFontPackage(), "en_fonts");
    // Resolved once: a later change of the file is not seen.
    engine.add("en", "font_settings_xml", "<root><package value=\"other\"/></root>");
    EXPECT_EQ(fonts->getFontPackage(), "en_fonts");
    engine.add("en_fonts", "test_fnt", KXTest::testFontScript());
    // After the package resolves to "en_fonts", getFont loads the script from that package, and
    // the font records it.
    KX::UIFont* font = fonts->getFont("test_fnt");
    EXPECT_EQ(font->getPackage(), "en_fonts");
    fonts->releaseFont(font);

    // A package element with no value attribute yields an empty package name, not "default".
    engine.add("en", "font_settings_xml", "<root><package/></root>");
    EXPECT_EQ(freshManager()->getFontPackage(), "");
}

TEST_F(UIFontManagerTest, PresetsTakeTheirValuesOrTheDefaults) {
    // "bare" and "odd" name no usable font, so they are expected to fall back to this font from
    // "default".
    engine.add("default", "system_font_fnt", KXTest::testFontScript());
    engine.add("default", "presets_lua",
               "full = { halign = 2, valign = 1, xcoeff = 0.5, ycoeff = 1.5, wordWrap = 1,\n"
               "         color = { 10, 20, 30, 40 }, font = \"test_fnt\" }\n"
               "bare = { }\n"
               "odd = { halign = \"x\", color = { 1, 2 }, wordWrap = 0 }\n");
    KX::UIFontManager* fonts = KX::UIFontManager::checkInstance();

    KX::FontPreset full;
    // loadFontPreset returns 0 on success and 1 on failure.
    ASSERT_EQ(fonts->loadFontPreset("full", "presets_lua", &full), 0);
    EXPECT_EQ(full.halign, 2);
    EXPECT_EQ(full.valign, 1);
    EXPECT_FLOAT_EQ(full.xcoeff, 0.5f);
    EXPECT_FLOAT_EQ(full.ycoeff, 1.5f);
    EXPECT_TRUE(full.wordWrap);
    EXPECT_EQ(full.color, KX::Color::fromBytes(10, 20, 30, 40));
    ASSERT_NE(full.font, nullptr);
    EXPECT_EQ(full.font->getName(), "test_fnt");

    for (const char* table : {"bare", "odd"}) {
        KX::FontPreset preset;
        preset.halign = 9;
        preset.wordWrap = true;
        ASSERT_EQ(fonts->loadFontPreset(table, "presets_lua", &preset), 0) << table;
        EXPECT_EQ(preset.halign, 0) << table;
        EXPECT_EQ(preset.valign, 0) << table;
        EXPECT_FLOAT_EQ(preset.xcoeff, 0.0f) << table;
        EXPECT_FLOAT_EQ(preset.ycoeff, 0.0f) << table;
        EXPECT_FALSE(preset.wordWrap) << table;
        EXPECT_EQ(preset.color, KX::Color(0xFFFFFFFFu)) << table;
        ASSERT_NE(preset.font, nullptr) << table;
        EXPECT_EQ(preset.font->getName(), "system_font_fnt") << table;
        fonts->releaseFont(preset.font);
    }

    // Failures leave the preset as it was.
    KX::FontPreset kept = full;
    // An unknown table, a missing script and a null output pointer each return 1.
    EXPECT_EQ(fonts->loadFontPreset("nope", "presets_lua", &kept), 1);
    EXPECT_EQ(fonts->loadFontPreset("full", "missing_lua", &kept), 1);
    EXPECT_EQ(fonts->loadFontPreset("full", "presets_lua", nullptr), 1);
    EXPECT_EQ(kept.halign, 2);
    EXPECT_EQ(kept.font, full.font);
    // Copying the preset added no reference, and the failed loads took none, so the count is still
    // 1.
    EXPECT_EQ(full.font->refCount, 1);
    fonts->releaseFont(full.font);
}

using UIFontManagerDeathTest = UIFontManagerTest;

// Unclosed XML in the settings is fatal. The environment variable set inside the death-test child
// makes the fatal error exit with code 255, and the output must contain "Failed to parse XML". The
// lookup is lazy, so the parse only happens inside the child.
TEST_F(UIFontManagerDeathTest, BrokenFontSettingsAreFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    engine.add("en", "font_settings_xml", "<root><package value=\"x\"></root");
    KX::UIFontManager* fonts = freshManager();
    EXPECT_EXIT(
        {
            setenv("GLINTMOOR_FATAL", "cancel", 1);
            fonts->getFontPackage();
            exit(0);
        },
        ::testing::ExitedWithCode(255), "Failed to parse XML");
}

} // namespace
