// The controller's messages and their routing into buttons, check boxes,
// progress bars and plain widgets.
#include "ui_fixture.h"

#include "fast_sprite.h"
#include "function.h"
#include "ogg_vorbis_encoder.h"
#include "sound_system/sound_device_oal.h"
#include "sound_system/sound_manager.h"
#include "timer_manager.h"
#include "ui/lex_binder.h"
#include "ui/ui_button.h"
#include "ui/ui_check_box.h"
#include "ui/ui_message.h"
#include "ui/ui_progress_bar.h"
#include "ui/ui_sprite.h"

#include <algorithm>

namespace {

using KX::UIInputSample;
using KX::UIPCController;
using KX::UIWidget;
using KX::Vector2;

// Calls the static buildMessage directly on hand-made samples, with no fixture; each case is one
// frame's button, key and wheel state and the single message expected. A key message carries its
// code above bit 16, so 'A' (65) gives (65 << 16) | UIMessageKeyPressed. Case 1 shows a left press
// outranking a wheel of 3 and a newly held A; case 4 shows a new key outranking wheel 2; case 8 (Z
// held, wheel -1) gives Z held, not wheel down.
TEST(UIMessages, OneMessageAFrameByPriority) {
    uint8_t none[256] = {};
    uint8_t aDown[256] = {};
    aDown['A'] = 0x80;
    uint8_t bothDown[256] = {};
    bothDown['A'] = bothDown['Z'] = 0x80;
    uint8_t zDown[256] = {};
    zDown['Z'] = 0x80;
    struct Case {
        bool left, previousLeft;
        const uint8_t* keys;
        const uint8_t* previousKeys;
        int wheel;
        int message;
    };
    // Case 7 (Z still down, A just up) reports A released ahead of Z held, the lower code again.
    // The last case has null key arrays and expects no message.
    const Case cases[] = {
        {false, false, none, none, 0, KX::UIMessageNone},
        {true, false, aDown, none, 3, KX::UIMessageLeftPressed},
        {true, true, aDown, none, 0, KX::UIMessageLeftHeld},
        {false, true, aDown, none, 0, KX::UIMessageLeftReleased},
        {false, false, aDown, none, 2, ('A' << 16) | KX::UIMessageKeyPressed},
        // Two keys at once: the lower code; the other is never "pressed".
        {false, false, bothDown, none, 0, ('A' << 16) | KX::UIMessageKeyPressed},
        {false, false, bothDown, bothDown, 0, ('A' << 16) | KX::UIMessageKeyHeld},
        {false, false, zDown, bothDown, 0, ('A' << 16) | KX::UIMessageKeyReleased},
        {false, false, zDown, zDown, -1, ('Z' << 16) | KX::UIMessageKeyHeld},
        {false, false, none, none, 1, KX::UIMessageWheelUp},
        {false, false, none, none, -4, KX::UIMessageWheelDown},
        {false, false, nullptr, nullptr, 0, KX::UIMessageNone},
    };
    for (const Case& c : cases) {
        UIInputSample sample;
        sample.left = c.left;
        sample.previousLeft = c.previousLeft;
        sample.keys = c.keys;
        sample.previousKeys = c.previousKeys;
        sample.wheel = c.wheel;
        // The streamed index (&c - cases) names the failing case; inside a loop the expectation
        // alone shows only the two values.
        EXPECT_EQ(c.message, UIPCController::buildMessage(sample)) << &c - cases;
    }
}

// Target of the "count" command: each invoked clicked handler bound to it adds one.
class InputCounter {
public:
    int clicks = 0;
    void onClick() { ++clicks; }
};

// Registers "count" in SetUp, before any dialog is loaded, because a layout's events bind their
// commands by name while it is being built.
class UIInput : public KXTest::UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        functions->registerFunction("count", new KX::LexBinder<InputCounter>(new KX::Function<InputCounter>(&counter, &InputCounter::onClick)));
    }
    // A shown window at the origin holding a 100 x 40 button at (100, 100)
    // with hover and press states, and whatever else `more` adds.
    UIWidget* dialog(const std::string& more = "") {
        // Hover ("onSelect", transparency 0.8) and press ("onPress", 0.6) have their own states,
        // so the state name shows which one the button is in. The `more` text is spliced into the
        // childs list after the button, so it must be a table literal or empty.
        UIWidget* w = load("dialog", R"({ id = "dialog", class = "UIWidget", initialState = "onIdle", states = { idle("dialog") },
            childs = { { id = "ok", class = "UIButton", position = {100, 100}, size = {100, 40},
                         states = { idle("ok"),
                                    { id = "onSelect", propertyChanges = { { target = "ok", property = "transparency", value = 0.8 } } },
                                    { id = "onPress", propertyChanges = { { target = "ok", property = "transparency", value = 0.6 } } } } },
                       )" + more + R"( },
            events = { { element = "ok", slot = "clicked", command = "count" } } })");
        // The cast holds because "ok" is declared as a UIButton in the layout above.
        button = static_cast<KX::UIButton*>(w->findChild("ok"));
        return w;
    }

    InputCounter counter;
    KX::UIButton* button = nullptr;
};

// (150, 120) lies inside the button's 100..200 x 100..140. The press frame is already consumed
// (non-zero result), but the press state and the non-exclusive capture show only on the held frame
// that follows. The release over the button then runs the handler once and leaves nothing pending.
TEST_F(UIInput, AClickNeedsThePressAndTheReleaseOnTheButton) {
    dialog();
    input(150, 120, false);
    EXPECT_EQ("onSelect", button->getCurrentStateName());
    EXPECT_TRUE(button->mSelected);
    input(150, 120, true);
    EXPECT_NE(0, controller().mLastResult);
    input(150, 120, true);
    EXPECT_EQ("onPress", button->getCurrentStateName());
    EXPECT_EQ(button, ui->mCapturedWidget);
    EXPECT_FALSE(ui->mCaptureExclusive);
    input(150, 120, false);
    EXPECT_EQ(1, counter.clicks);
    EXPECT_EQ(nullptr, ui->mCapturedWidget);
    EXPECT_EQ(0u, ui->getPendingHandlerCount());

    // Pressed on it, moved off, released: no click, back to hover, capture gone.
    input(150, 120, true);
    input(150, 120, true);
    // A held frame far off the button: the capture stays with it.
    input(400, 400, true);
    EXPECT_EQ(button, ui->mCapturedWidget);  // the capture follows the pointer anywhere
    // Released at (400, 400), away from the button: the count stays at 1.
    input(400, 400, false);
    EXPECT_EQ(1, counter.clicks);
    EXPECT_EQ("onSelect", button->getCurrentStateName());
    EXPECT_EQ(nullptr, ui->mCapturedWidget);

    // Pressed outside, released on it: no click either.
    input(5, 5, false);
    // A frame at (5, 5) with the button up takes the hover away, back to "onIdle".
    EXPECT_EQ("onIdle", button->getCurrentStateName());
    // The press starts away from the button, so the release over it two frames later is not a
    // click.
    input(5, 5, true);
    input(150, 120, true);
    input(150, 120, false);
    EXPECT_EQ(1, counter.clicks);
}

// Loopback output lets the test render the mixed samples itself; it skips when no such device
// exists. The tone is loaded under "button_clicked_sound", the name the test expects the button to
// play on a click.
TEST_F(UIInput, AClickPlaysTheClickSound) {
    KXTest::TestClockScope clock;
    KX::TimerManager timer;
    KX::SoundManager sounds{KX::SoundManager::Output::Loopback};
    if (!sounds.isEnabled()) {
        GTEST_SKIP() << "no OpenAL loopback device";
    }
    KX::SoundDesc desc;
    desc.name = "button_clicked_sound";
    std::string ogg = KXTest::encodeOggVorbis(KXTest::makeTone(22050, 1, 44100, 440.0f), 1, 44100);
    ASSERT_NE(0, sounds.loadSoundFromMemory(desc, std::vector<char>(ogg.begin(), ogg.end())));
    // Renders 1024 frames into a buffer of 2048 shorts and returns the largest magnitude; the
    // sample is widened to int first so -32768 has a positive absolute value.
    auto loudness = [&sounds] {
        std::vector<short> out(2048);
        sounds.getDevice()->renderSamples(out.data(), 1024);
        int peak = 0;
        for (short sample : out) {
            peak = std::max(peak, std::abs(int(sample)));
        }
        return peak;
    };
    dialog();
    // Before any click the output must be near silence, a peak under 100.
    EXPECT_LT(loudness(), 100);
    click(150, 120);
    ASSERT_EQ(1, counter.clicks);
    // The peak above 1000 is expected only after this update, once the click has been processed.
    sounds.update();
    EXPECT_GT(loudness(), 1000);
}

// The same handler pointer added twice is kept twice, so one click runs it twice and counts 2. A
// handler added for "pressed" does not land in the clicked list, which stays at 2.
TEST_F(UIInput, HandlersRegisteredTwiceOrForOtherEventsAreNotKept) {
    dialog();
    KX::IFunction* handler = new KX::Function<InputCounter>(&counter, &InputCounter::onClick);
    button->addEventHandler("clicked", handler);
    button->addEventHandler("clicked", handler);
    EXPECT_EQ(2u, button->mClickedHandlers.size());
    button->addEventHandler("pressed", new KX::Function<InputCounter>(&counter, &InputCounter::onClick));
    EXPECT_EQ(2u, button->mClickedHandlers.size());
    click(150, 120);
    EXPECT_EQ(2, counter.clicks);
}

TEST_F(UIInput, LockAndInputRectangleStopRouting) {
    dialog();
    input(150, 120, false);
    // Hover flags are 1 after a frame over the button; the value is checked again under the lock.
    ASSERT_EQ(1, controller().mHoverFlags);
    controller().mLocked = true;
    click(150, 120);
    EXPECT_EQ(0, counter.clicks);
    EXPECT_EQ(0, controller().mLastResult);
    EXPECT_EQ(1, controller().mHoverFlags);  // kept from before the lock
    controller().mLocked = false;

    controller().mUseInputRect = true;
    // With this rectangle, x 151 falls outside and the click is dropped; x 150 is accepted.
    int32_t rect[4] = {100, 100, 150, 140};
    std::copy(rect, rect + 4, controller().mInputRect);
    click(151, 120);
    EXPECT_EQ(0, counter.clicks);
    click(150, 120);  // the right edge is inside
    EXPECT_EQ(1, counter.clicks);

    // Keys count where the pointer is, and a window shown later is held too.
    load("keys", R"({ id = "keys", class = "UIWidget", initialState = "onIdle", states = { idle("keys") },
        processMessageReturnValue = 1, childs = { { id = "again", class = "UIButton", position = {300, 300},
        size = {100, 40}, states = { idle("again") } } },
        events = { { element = "again", slot = "clicked", command = "count" } } })");
    // Escape is held with the pointer at x 151, outside the input rectangle, so even "keys", which
    // answers 1 to its messages, gets nothing and the result is 0.
    setKey(VK_ESCAPE, true);
    input(151, 120, false);
    EXPECT_EQ(0, controller().mLastResult) << "a key with the pointer outside";
    setKey(VK_ESCAPE, false);
    // The Escape release at x 150, inside the rectangle, reaches "keys", which returns 1.
    input(150, 120, false);
    EXPECT_EQ(1, controller().mLastResult) << "a key with the pointer inside";
    // "again" spans 300..400 x 300..340, but (350, 320) is outside the input rectangle, so this
    // click does not count and the total stays at 1.
    click(350, 320);
    EXPECT_EQ(1, counter.clicks);
}

// "keys" has no position or size, and the pointer is at (900, 900), far from every widget; the
// held K still gets 1 from "keys", and neither widget becomes selected.
TEST_F(UIInput, KeysReachReachableWidgetsWithoutHitTestsOrHover) {
    UIWidget* w = dialog(R"({ id = "keys", class = "UIWidget", processMessageReturnValue = 1 })");
    UIWidget* keys = w->findChild("keys");
    setKey('K', true);
    input(900, 900, false);
    EXPECT_EQ(1, controller().mLastResult);
    EXPECT_FALSE(keys->mSelected);
    EXPECT_FALSE(button->mSelected);
    // A disabled widget still hears keys; a pointer message it does not.
    setKey('K', false);
    keys->disable();
    input(900, 900, false);  // the release of K
    EXPECT_EQ(1, controller().mLastResult);
    // A wheel of 1 makes a wheel-up message; the disabled "keys" no longer answers it, so the
    // result falls to 0.
    input(900, 900, false, 1);
    EXPECT_EQ(0, controller().mLastResult);
}

// The popup is loaded without "modal", and its only child is a 50 x 50 label. The press and
// release at (20, 20) fall on the label and leave it shown; the press at (80, 80) hides it on the
// press frame itself.
TEST_F(UIInput, AModalWindowHidesOnAPressOutsideIt) {
    UIWidget* w = load("popup", R"({ id = "popup", class = "UIWidget", initialState = "onIdle", states = { idle("popup") },
        hideWidgetOnOutsideClick = 1, childs = { { id = "body", class = "UILabel", size = {50, 50} } } })");
    input(20, 20, true);
    input(20, 20, false);
    EXPECT_TRUE(w->mShown);
    input(80, 80, true);
    EXPECT_FALSE(w->mShown);
    // Ends the press so that the next input at (80, 80) is a new press; without it the tracked
    // button state would make that frame a held one.
    input(80, 80, false);

    // Not modal: it stays.
    w->showForcibly();
    w->mModal = false;
    input(80, 80, true);
    EXPECT_TRUE(w->mShown);
}

// The mark's visibility is read only after updateWidgets, while the checked flag is read straight
// after the release frame.
TEST_F(UIInput, ACheckBoxTogglesOnAReleaseOverIt) {
    UIWidget* w = dialog(R"({ id = "check", class = "UICheckBox", position = {300, 300}, thumb = "mark",
        childs = { { id = "mark", class = "UILabel", size = {20, 20} } } })");
    auto* check = static_cast<KX::UICheckBox*>(w->findChild("check"));
    UIWidget* mark = w->findChild("mark");
    ui->updateWidgets(0.01f);
    EXPECT_FALSE(mark->mVisible);

    // Pressed elsewhere, released over it: toggles.
    input(5, 5, true);
    // Unlike the button, the check box toggles on a release over it even though the press began at
    // (5, 5).
    input(310, 310, true);
    input(310, 310, false);
    ui->updateWidgets(0.01f);
    EXPECT_TRUE(check->mChecked);
    EXPECT_TRUE(mark->mVisible);
    // Pressed on it, released elsewhere: stays.
    input(310, 310, true);
    // A press on the box captures it; the release at (5, 5) then leaves it checked and drops the
    // capture. The click that follows toggles it back off.
    EXPECT_EQ(check, ui->mCapturedWidget);
    input(5, 5, false);
    EXPECT_TRUE(check->mChecked);
    EXPECT_EQ(nullptr, ui->mCapturedWidget);
    click(310, 310);
    ui->updateWidgets(0.01f);
    EXPECT_FALSE(check->mChecked);
    EXPECT_FALSE(mark->mVisible);
}

// A bar whose end offsets leave it no track: a drag sets 0 wherever the
// pointer is, never a value divided out of a length of 0 or less.
TEST_F(UIInput, ADragOnABarWithoutATrackSetsNothing) {
    // The bar has no size, so its two 5-pixel end offsets leave the track at or below 0; the
    // assert below makes sure of this before the loop.
    UIWidget* w = dialog(R"({ id = "bar", class = "UIProgressBar", position = {0, 300}, lrOffsets = {5, 5} })");
    auto* bar = static_cast<KX::UIProgressBar*>(w->findChild("bar"));
    ui->updateWidgets(0.01f);
    ASSERT_LE(bar->mTrackLength, 0.0f);
    // The drag flag is set directly, and each update reads the position from
    // controller().mMousePosition.
    bar->mDragging = true;
    for (float x : {-10.0f, 0.0f, 10.0f}) {
        // Reset to 0.5 on each pass, so a 0 afterwards shows that the update itself wrote it.
        bar->setValueImmediately(0.5f);
        controller().mMousePosition = Vector2<float>(x, 300.0f);
        ui->updateWidgets(0.01f);
        EXPECT_EQ(0.0f, bar->mValue) << x;
    }
    bar->mDragging = false;
}

// The fill sprite is 200 x 10 with source (10, 20)..(210, 30), and the track is 200 minus the two
// end offsets of 5: 190.
TEST_F(UIInput, AProgressBarClampsEasesWithinRangeAndFollowsADrag) {
    UIWidget* w = dialog(R"({ id = "bar", class = "UIProgressBar", position = {0, 300}, bar = "fill", lrOffsets = {5, 5},
        childs = { { id = "fill", class = "UISprite", imagename = "", tablename = "" } } })");
    auto* bar = static_cast<KX::UIProgressBar*>(w->findChild("bar"));
    auto* fill = static_cast<KX::UISprite*>(w->findChild("fill"));
    KX::FastSprite sprite;
    sprite.mSrcRects.push_back(KX::Rect(10, 20, 210, 30));
    sprite.mSize = Vector2<float>(200, 10);
    fill->setSprite(&sprite, false);

    // setValue clamps into 0..1: 1.7 gives 1 and -0.2 gives 0.
    bar->setValue(1.7f);
    EXPECT_EQ(1.0f, bar->mValue);
    bar->setValue(-0.2f);
    EXPECT_EQ(0.0f, bar->mValue);

    // Value 0 shows the start cap and nothing more.
    ui->updateWidgets(0.01f);
    EXPECT_EQ(190.0f, bar->mTrackLength);
    EXPECT_EQ(Vector2<float>(5, 10), sprite.mSize);
    EXPECT_EQ(KX::Rect(10, 20, 15, 30), sprite.mSrcRects[0]);
    // At 0.5 the width is 5 + 0.5 * 190 = 100, and the source's right edge is 10 + 100 = 110.
    bar->setValueImmediately(0.5f);
    ui->updateWidgets(0.01f);
    EXPECT_EQ(Vector2<float>(100, 10), sprite.mSize);
    EXPECT_EQ(KX::Rect(10, 20, 110, 30), sprite.mSrcRects[0]);

    // A drag starts on the first held frame and follows the pointer anywhere.
    input(100, 305, true);
    input(100, 305, true);
    EXPECT_TRUE(bar->mDragging);
    EXPECT_EQ(0, controller().mLastResult);  // the bar never takes a message
    // Pointer far past the track's end: the value clamps to 1.
    input(500, 800, true);
    ui->updateWidgets(0.01f);
    EXPECT_EQ(1.0f, bar->mValue);
    input(500, 800, false);
    EXPECT_FALSE(bar->mDragging);
    EXPECT_EQ(nullptr, ui->mCapturedWidget);

    // Kinetic: a long frame lands on the target instead of overshooting it.
    bar->mKinetic = true;
    bar->setValueImmediately(0.0f);
    bar->setValue(1.0f);
    const float frames[] = {0.001f, 0.1f, 0.1f};
    float previous = 0.0f;
    for (float dt : frames) {
        ui->updateWidgets(dt);
        EXPECT_GE(bar->mValue, previous);
        EXPECT_LE(bar->mValue, 1.0f);
        previous = bar->mValue;
    }
    EXPECT_EQ(1.0f, bar->mValue);
}

} // namespace
