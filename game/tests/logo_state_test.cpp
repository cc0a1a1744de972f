// The logo sequence: reading "/logo/logo.xml", fades, skipping, the pictures
// fitted to the screen, and files that are missing or broken.
#include "board_test_support.h"
#include "engine_fixture.h"
#include "game/logo_state/logo_state.h"
#include "game/shell/app_input_event.h"
#include "image_fixtures.h"
#include "test_support.h"

#include "engine_allocators.h"
#include "linear_allocator.h"
#include "file_system.h"
#include "render_system_dx8.h"
#include "sprite.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using M3::LogoState;

// A content folder with the given sequence file (none when empty) and
// "dark.png", a picture that is no PNG: its logo shows a dark screen.
class LogoContent {
public:
    // Fields are built in declaration order, so the temporary folder exists before the scope takes
    // its path, and the file system is made last with the scope in place; they are destroyed the
    // other way round.
    explicit LogoContent(const std::string& logoXml) : mScope(mDir.path().string() + "/") {
        // An empty text writes no "logo/logo.xml" at all, which is how a missing sequence file is
        // tested.
        if (!logoXml.empty()) {
            mDir.write("logo/logo.xml", logoXml);
        }
        // Written in every case, so any sequence may name "dark.png" and get a logo whose picture
        // fails to load.
        mDir.write("logo/dark.png", "no picture");
    }
    void write(const std::string& path, const std::string& bytes) { mDir.write(path, bytes); }

private:
    KXTest::TempDir mDir;
    BoardTest::ContentFolderScope mScope;
    KX::FileSystem mFs;
};

std::string sequence(const std::string& items) { return "<?xml version=\"1.0\"?><root>" + items + "</root>"; }

TEST(LogoStateTest, FadeIsOneSecondInAndOut) {
    // The rows agree with the level being the fade-in ramp min(t, 1) times the fade-out ramp min(d
    // - t, 1): at 2.5 s of 3 the out ramp is 0.5, and at 0.75 s of 1.5 both ramps are 0.75, giving
    // 0.5625.
    const struct {
        float t, d, level;
    } rows[] = {{0.0f, 3.0f, 0.0f}, {0.5f, 3.0f, 0.5f}, {1.0f, 3.0f, 1.0f}, {1.5f, 3.0f, 1.0f},
                {2.5f, 3.0f, 0.5f}, {3.0f, 3.0f, 0.0f}, {0.75f, 1.5f, 0.5625f}, {1.0f, 2.0f, 1.0f}};
    for (const auto& row : rows) {
        EXPECT_NEAR(LogoState::fadeLevel(row.t, row.d), row.level, 1e-5f) << row.t << " of " << row.d;
    }
    // A logo shorter than 2 s never reaches full light.
    for (float t = 0.0f; t <= 1.5f; t += 0.05f) {
        // At 1.5 s the two ramps are never both at 1; the highest level, at 0.75 s, is 0.5625.
        EXPECT_LT(LogoState::fadeLevel(t, 1.5f), 1.0f);
    }
}

// Leading spaces are skipped, "0x" or "0X" reads hex, "-3" reads as 3, and empty, non-numeric or
// null text gives 0.
TEST(LogoStateTest, AttributeNumbersAndPicturePaths) {
    const struct {
        const char* text;
        unsigned value;
    } rows[] = {{"1", 1}, {"  7", 7}, {"0x10", 16}, {"0X1f", 31}, {"-3", 3}, {"", 0}, {"abc", 0}};
    for (const auto& row : rows) {
        EXPECT_EQ(LogoState::parseUnsigned(row.text), row.value) << row.text;
    }
    EXPECT_EQ(LogoState::parseUnsigned(nullptr), 0u);
    // Unlocalized pictures come from "/logo/" whatever the language; localized ones come from
    // "/localization/", with the language's folder added unless the language is "local".
    EXPECT_EQ(LogoState::picturePath("a.png", false, "de"), "/logo/a.png");
    EXPECT_EQ(LogoState::picturePath("a.png", true, "local"), "/localization/a.png");
    EXPECT_EQ(LogoState::picturePath("a.png", true, "de"), "/localization/de/a.png");
}

// Fields are destroyed in reverse order: the state goes first, then the content folder with its
// file system, and the log capture outlives them all.
class LogoSequenceTest : public ::testing::Test {
protected:
    void load(const std::string& xml) {
        // One file system at a time: the old one leaves before the new one comes.
        content.reset();
        content = std::make_unique<LogoContent>(xml);
        state.load();
    }
    // Key 0 with a click sends a left click alone; a non-zero key without a click sends a key
    // press alone.
    void press(uint8_t key, bool click = false) {
        M3::AppInputEvent event;
        event.mKeyPressed = key;
        event.mLeftPressed = click ? 1 : 0;
        state.onInput(event);
    }

    KXTest::LogCapture log;
    KX::EngineAllocators allocators;
    std::unique_ptr<LogoContent> content;
    LogoState state;
};

TEST_F(LogoSequenceTest, SkippableAfterAThirdOfTheDurationAtMostHalfASecond) {
    // Logos without a picture still run their time on a dark screen.
    load(sequence("<a name=\"dark.png\" duration=\"3\" esc=\"1\"/><b name=\"dark.png\" duration=\"1.2\" esc=\"0x1\"/>"
                  "<c name=\"dark.png\" duration=\"2\"/>"));
    ASSERT_EQ(state.getLogos().size(), 3u);
    EXPECT_EQ(state.getLogos()[0].sprite, nullptr);

    // The skip limit is a third of the duration capped at 0.5 s: for this 3 s logo min(1, 0.5) =
    // 0.5, and the time must be past it, not at it.
    state.update(0.5f);
    press(27);
    EXPECT_EQ(state.getCurrent(), 0) << "exactly 0.5 s is not yet past the limit";
    // At 0.51 s Return (key 13) skips to the second logo.
    state.update(0.01f);
    press(13);
    EXPECT_EQ(state.getCurrent(), 1);

    // The second logo lasts 1.2 s, so its limit is 1.2 / 3 = 0.4 s, under the cap: a click at 0.4
    // s does nothing, space (key 32) at 0.41 s skips.
    state.update(0.4f);
    press(0, true);
    EXPECT_EQ(state.getCurrent(), 1);
    state.update(0.01f);
    press(32);
    EXPECT_EQ(state.getCurrent(), 2);

    // Without "esc" neither a click nor a key skips.
    state.update(1.5f);
    // 1.5 s into the third logo is past any limit, so only the missing "esc" keeps it.
    press(0, true);
    press(27);
    press(65);
    EXPECT_EQ(state.getCurrent(), 2);
    // 1.5 + 0.6 = 2.1 s passes its 2 s duration, and the index moves to 3, one past the last logo.
    state.update(0.6f);
    EXPECT_EQ(state.getCurrent(), 3);
}

TEST_F(LogoSequenceTest, OtherKeysDoNotSkip) {
    load(sequence("<a name=\"dark.png\" duration=\"3\" esc=\"1\"/>"));
    // At 1 s the 0.5 s limit is passed, so only the key decides: "A" (65) and Tab (9) are no skip
    // keys.
    state.update(1.0f);
    press(65);
    press(9);
    EXPECT_EQ(state.getCurrent(), 0);
}

TEST_F(LogoSequenceTest, EachLogoLastsItsDurationThenTheNextStarts) {
    load(sequence("<a name=\"dark.png\" duration=\"1\"/><b name=\"dark.png\" duration=\"0.5\"/>"));
    // At exactly its 1 s duration the first logo still shows; the next starts once the time is
    // past it.
    state.update(1.0f);
    EXPECT_EQ(state.getCurrent(), 0);
    state.update(0.1f);
    EXPECT_EQ(state.getCurrent(), 1);
    state.update(0.6f);
    EXPECT_EQ(state.getCurrent(), 2);
}

TEST_F(LogoSequenceTest, AMissingSequenceFileGivesNoLogos) {
    load("");
    EXPECT_TRUE(log.contains("Failed to load logo.xml"));
    EXPECT_TRUE(state.getLogos().empty());
    EXPECT_TRUE(state.isLogosLoaded());
    state.unload();
    EXPECT_TRUE(log.contains("void LogoGameState::unload()"));
}

// The sequence and its pictures ship with the game: a broken one stops in the
// fatal report.
TEST(LogoSequenceDeathTest, BrokenSequenceOrMissingPictureIsFatal) {
    // Each case loads in a child process that must exit with code 255 and print its message,
    // matched as a regular expression, on the error stream; the second case puts kCapacity + 16
    // spaces inside the root, so the file alone exceeds the arena.
    const struct {
        std::string xml;
        const char* message;
    } cases[] = {
        {"<root><a duration=", "Failed to parse XML"},
        // Larger than the scratch arena.
        {sequence(std::string(KX::LinearAllocator::kCapacity + 16, ' ')),
         "Failed to allocate memory block for reading logo.xml"},
        {sequence("<a name=\"x.png\" duration=\"3\"/>"), "ERROR: file 'x.png' not found in package 'default'"},
        // A logo without a picture name names no file.
        {sequence("<a duration=\"3\"/>"), "ERROR: file '' not found in package 'default'"},
    };
    for (const auto& c : cases) {
        // The environment is set inside the child, leaving the parent untouched: fatal reports are
        // answered with "cancel" and the log goes to the error stream, where EXPECT_EXIT looks for
        // the message.
        EXPECT_EXIT(
            {
                setenv("GLINTMOOR_FATAL", "cancel", 1);
                setenv("GLINTMOOR_LOG", "stderr", 1);
                KXTest::LogCapture log;
                KX::EngineAllocators allocators;
                LogoContent content(c.xml);
                LogoState state;
                state.load();
            },
            ::testing::ExitedWithCode(255), c.message);
    }
}

TEST_F(LogoSequenceTest, APictureThatIsNoPngLeavesTheLogoWithoutSprite) {
    // Built directly rather than through load(), so "pic.png" can be written before the state
    // reads the sequence.
    content = std::make_unique<LogoContent>(sequence("<a name=\"pic.png\" duration=\"1\"/>"));
    content->write("logo/pic.png", "not an image at all");
    state.load();
    ASSERT_EQ(state.getLogos().size(), 1u);
    EXPECT_EQ(state.getLogos()[0].sprite, nullptr);
    // Every captured line naming the picture is collected; exactly one must, the error below.
    std::vector<std::string> named;
    for (const std::string& line : log.lines()) {
        if (line.find("pic.png") != std::string::npos) {
            named.push_back(line);
        }
    }
    EXPECT_EQ(named, std::vector<std::string>{"ERROR: The logo picture pic.png is not a PNG image"})
        << "the dark screen is explained once, by the file's name";
}

class LogoPictureTest : public KXTest::EngineFixture {};

TEST_F(LogoPictureTest, AFourByThreePictureFillsTheHeightCentredWithDarkBands) {
    // startEngine can skip the test or fail fatally, and either stops it here before any content
    // is written.
    startEngine(320, 180);
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    content.write("logo/logo.xml", sequence("<a name=\"pic.png\" duration=\"3\" esc=\"1\"/>"));
    // 40 × 30 = 1200 opaque red pixels, four bytes each.
    std::vector<uint8_t> red;
    for (int i = 0; i < 40 * 30; ++i) {
        red.insert(red.end(), {255, 0, 0, 255});
    }
    content.write("logo/pic.png", KXTest::encodePng(40, 30, 4, red));
    LogoState state;
    state.load();
    ASSERT_EQ(state.getLogos().size(), 1u);
    KX::Sprite* sprite = state.getLogos()[0].sprite;
    ASSERT_NE(sprite, nullptr);
    // The picture is scaled to the screen's height, 180 / 30 = 6 times, so it is 40 × 6 = 240 wide
    // and placed at x = (320 - 240) / 2 = 40, leaving a 40-pixel band on each side.
    EXPECT_NEAR(sprite->getSize().x, 240.0f, 0.01f);
    EXPECT_NEAR(sprite->getSize().y, 180.0f, 0.01f);
    EXPECT_NEAR(sprite->getPosition().x, 40.0f, 0.01f);
    EXPECT_NEAR(sprite->getPosition().y, 0.0f, 0.01f);

    // 1.5 s of 3 s lies between the two ramps, where the level is 1.
    state.update(1.5f);
    // The picture's texture reaches the device at the first frame end.
    frame([&] { state.render(); });
    frame([&] { state.render(); });
    EXPECT_NEAR(rs->getBrightness(), 1.0f, 1e-5f);
    // Pixel (160, 90) is the screen's middle, inside the picture; x 20 and 300 fall in the left
    // band (0 to 40) and the right band (280 to 320).
    EXPECT_TRUE(KXTest::nearColor(pixel(160, 90), 0xFF0000)) << std::hex << pixel(160, 90);
    EXPECT_TRUE(KXTest::nearColor(pixel(20, 90), 0x000000)) << std::hex << pixel(20, 90);
    EXPECT_TRUE(KXTest::nearColor(pixel(300, 90), 0x000000)) << std::hex << pixel(300, 90);

    // Half a second into the fade out the picture is at half light.
    state.update(1.0f);
    // 2.5 s of 3 s is half a second before the end, so the level is 0.5 and full red 0xFF shows as
    // about 0x80, within 20.
    frame([&] { state.render(); });
    EXPECT_NEAR(rs->getBrightness(), 0.5f, 1e-5f);
    EXPECT_TRUE(KXTest::nearColor(shownPixel(160, 90), 0x800000, 20)) << std::hex << shownPixel(160, 90);

    // Deactivating puts the brightness back to 1 and drops the loaded logos.
    state.onDeactivate();
    EXPECT_NEAR(rs->getBrightness(), 1.0f, 1e-5f);
    EXPECT_FALSE(state.isLogosLoaded());
}

} // namespace
