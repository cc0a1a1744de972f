// The shop, the slot machine and the start-level window as the player meets
// them on the map: opened by real SDL clicks on the map's buttons and level
// icon in the game's own window, then read back from what is shown and
// drawn: every item named, described and priced; what the player cannot
// afford marked as such; the reels' names one name; no jackpot shown
// without one; and every text readable (inside its box, over no other text,
// 14 virtual pixels or taller, at 4.5:1 against what is drawn behind it).
// With GLINTMOOR_TOUR_DIR set, each window's picture is written there.
#include "game/screens/level_selection_menu.h"
#include "game/screens/map_interface.h"
#include "game/screens/map_level.h"
#include "game/screens/map_state.h"
#include "game/screens/shop_wnd.h"
#include "game/screens/slot_machine_draw.h"
#include "game/screens/slot_machine_ui.h"
#include "game/screens/start_level_ui.h"
#include "game/screens/tutorial.h"
#include "game/shell/profile.h"
#include "played_game_fixture.h"
#include "scene/scene_node.h"
#include "scene/sprite_scene_node.h"
#include "shown_texts.h"
#include "ui/text_manager.h"
#include "ui/ui_manager.h"
#include "ui/ui_scene_node.h"
#include "ui/ui_widget.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

using GameTest::ShownText;

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

class MapShopWindows : public PlayedGame {
protected:
    const char* commandLine() const override { return "StartMapState"; }

    void SetUp() override {
        PlayedGame::SetUp();
        if (IsSkipped()) {
            return;
        }
        reachMapWithLessonsSeen();
        if (HasFatalFailure()) {
            return;
        }
        if (const char* dir = std::getenv("GLINTMOOR_TOUR_DIR")) {
            mPictures = dir;
        }
    }

    M3::MapState* map() const {
        return static_cast<M3::MapState*>(M3::AppStateManager::checkInstance()->findState("MapState"));
    }
    M3::MapInterface* bars() const { return map()->getMapInterface(); }
    M3::ProfileGameplayParams& params() const {
        return M3::TolvaroProfileSystem::checkInstance()->getCurrentProfile()->mGamePlayParams;
    }
    static std::wstring localised(const char* key) {
        return KX::TextManager::checkInstance()->getText(key);
    }

    // A click in the middle of a widget's click area, where the player sees it.
    void clickWidget(KX::UIWidget* w) {
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(KX::UIManager::checkInstance()->isWidgetReachable(w)) << w->mName;
        const KX::Vector2<float> c = widgetCentre(w);
        click(int(c.x), int(c.y));
    }
    // Opens a window from its map button and lets its show animation end.
    void openFromMap(const char* button, KX::UIWidget* window) {
        clickWidget(bars()->getWidget()->findChild(button));
        ASSERT_NE(window, nullptr);
        passes(20);
        ASSERT_TRUE(window->mShown) << button;
    }

    // The texts of one window as shown now.
    std::vector<ShownText> textsOf(KX::UIWidget* window) const {
        std::vector<ShownText> texts;
        GameTest::collectWindows(window, texts);
        return texts;
    }
    static bool shows(const std::vector<ShownText>& texts, const std::wstring& text) {
        for (const ShownText& t : texts) {
            if (t.text == text) {
                return true;
            }
        }
        return false;
    }
    // The readability rules, contrast read from the frame drawn last.
    void expectReadable(KX::UIWidget* window, const std::string& picture) {
        SCOPED_TRACE(picture);
        if (!mPictures.empty()) {
            savePicture(picture);
        }
        const std::vector<ShownText> texts = textsOf(window);
        EXPECT_FALSE(texts.empty());
        for (const std::string& fault : GameTest::readabilityFaults(texts)) {
            ADD_FAILURE() << fault;
        }
        const std::vector<uint32_t> pixels = frame();
        ASSERT_FALSE(pixels.empty());
        for (const ShownText& t : texts) {
            EXPECT_GE(GameTest::drawnContrast(t, pixels, kScreenWidth, kScreenHeight), GameTest::kLeastContrast)
                << GameTest::describe(t);
        }
    }
    void savePicture(const std::string& name) { writeFrame(mPictures + "/" + name + ".png"); }

    std::string mPictures;
};

// The texts shown inside a scene node's area, whatever their window.
std::vector<std::wstring> textsWithin(const std::vector<ShownText>& texts, const KX::Rect& area) {
    std::vector<std::wstring> inside;
    for (const ShownText& t : texts) {
        if (t.glyphs.left >= area.left && t.glyphs.right <= area.right && t.glyphs.top >= area.top &&
            t.glyphs.bottom <= area.bottom) {
            inside.push_back(t.text);
        }
    }
    return inside;
}
bool contains(const std::vector<std::wstring>& texts, const std::wstring& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}
// A button's click area on the virtual screen, widened by 10 pixels each side
// and stretched down by below (for a label under it).
KX::Rect clickArea(KX::UIWidget* w, float below = 0.0f) {
    const KX::Vector2<float> c = w->getAbsolutePosition();
    return KX::Rect(c.x + w->mCustomRect.left - 10.0f, c.y + w->mCustomRect.top, c.x + w->mCustomRect.right + 10.0f,
                    c.y + w->mCustomRect.bottom + below);
}
// Every button of a window carries the word for what it does.
void expectCloseLabelled(KX::UIWidget* window, const std::vector<ShownText>& texts) {
    KX::UIWidget* close = window->findChild("btn_close");
    ASSERT_NE(close, nullptr);
    std::vector<std::wstring> inside;
    for (const ShownText& t : texts) {
        const KX::Rect area = clickArea(close);
        if (t.glyphs.left >= area.left && t.glyphs.right <= area.right && t.glyphs.top >= area.top &&
            t.glyphs.bottom <= area.bottom) {
            inside.push_back(t.text);
        }
    }
    EXPECT_NE(std::find(inside.begin(), inside.end(), KX::TextManager::checkInstance()->getText("WND_CLOSE_BUTTON")),
              inside.end())
        << window->mName << "'s close button has no label";
}
// Where the visible pictures of a window's scene are drawn.
void collectSprites(AE::ISceneNode* node, std::vector<KX::Rect>& out) {
    if (!node || !node->mVisible) {
        return;
    }
    if (auto* sprite = dynamic_cast<AE::SpriteSceneNode*>(node)) {
        if (GameTest::visibleInScene(sprite) && sprite->getSprite()) {
            const KX::Vector2<float> size = sprite->getSize();
            const KX::Matrix3& m = sprite->mWorldMatrix;
            out.emplace_back(m.m[2][0], m.m[2][1], m.m[2][0] + size.x * m.m[0][0], m.m[2][1] + size.y * m.m[1][1]);
        }
    }
    for (AE::ISceneNode* child : node->getChildren()) {
        collectSprites(child, out);
    }
}
std::vector<KX::Rect> drawnSprites(KX::UIWidget* window) {
    std::vector<KX::Rect> rects;
    if (auto* scene = dynamic_cast<KX::UISceneNode*>(window)) {
        collectSprites(scene->getSceneNode(), rects);
    }
    return rects;
}
// The average brightness of the frame's pixels in a rectangle.
double brightness(const std::vector<uint32_t>& pixels, const KX::Rect& r) {
    double sum = 0.0;
    int count = 0;
    for (int y = int(r.top); y < int(r.bottom); ++y) {
        for (int x = int(r.left); x < int(r.right); ++x) {
            sum += GameTest::luminance(pixels[size_t(y) * kScreenWidth + size_t(x)]);
            ++count;
        }
    }
    return count ? sum / count : 0.0;
}

TEST_F(MapShopWindows, TheShopNamesDescribesAndPricesEveryItemAndMarksWhatIsTooDear) {
    M3::ProfileGameplayParams::EntitiesUpgrades& up = params().mEntitiesUpgrades;
    up = M3::ProfileGameplayParams::EntitiesUpgrades();
    up.mTotemRed = 1;   // slot1, 30: affordable
    up.mTotemGreen = 2; // slot2, 60: too dear
    up.mTotemBlue = 4;  // slot3: bought out
    params().mCrystalsCount = 45;
    M3::ShopWnd* shop = bars()->getShopWnd();
    ASSERT_NE(shop, nullptr);
    openFromMap("btn_shop", shop->getWidget());
    expectReadable(shop->getWidget(), "shop");

    // Every item shows its name in its own slot, and its price while a step
    // is for sale.
    const std::vector<ShownText> texts = textsOf(shop->getWidget());
    expectCloseLabelled(shop->getWidget(), texts);
    ASSERT_EQ(shop->getSlots().size(), size_t(M3::ShopWnd::kUpgradeCount));
    for (int i = 0; i < M3::ShopWnd::kUpgradeCount; ++i) {
        const M3::ShopWnd::SlotRecord& slot = shop->getSlots()[size_t(i)];
        const KX::Vector2<float> at(slot.mNode->mWorldMatrix.m[2][0], slot.mNode->mWorldMatrix.m[2][1]);
        const std::vector<std::wstring> inside = textsWithin(texts, KX::Rect(at.x, at.y, at.x + 190.0f, at.y + 110.0f));
        EXPECT_TRUE(contains(inside, localised(M3::ShopWnd::titleKey(i)))) << slot.mName << " has no name";
        const int level = shop->level(i);
        const std::string price = std::to_string(M3::ShopWnd::priceAt(slot, level));
        EXPECT_EQ(contains(inside, std::wstring(price.begin(), price.end())), level >= 1 && level <= 3)
            << slot.mName << " at level " << level;
    }

    // The buy button of a step the player cannot pay is drawn dimmed, and
    // clicking it buys nothing; the one the player can pay buys.
    const std::vector<uint32_t> pixels = frame();
    auto buttonArea = [&](int i) {
        const KX::Rect r = clickArea(shop->getSlots()[size_t(i)].mButton);
        return KX::Rect(r.left + 10.0f, r.top, r.right - 10.0f, r.bottom);
    };
    EXPECT_LT(brightness(pixels, buttonArea(1)), 0.7 * brightness(pixels, buttonArea(0)))
        << "a step too dear looks like one the player can buy";
    click(int(buttonArea(1).left + 20), int(buttonArea(1).top + 14));
    EXPECT_EQ(up.mTotemGreen, 2);
    EXPECT_EQ(params().mCrystalsCount, 45);
    click(int(buttonArea(0).left + 20), int(buttonArea(0).top + 14));
    EXPECT_EQ(up.mTotemRed, 2);
    EXPECT_EQ(params().mCrystalsCount, 15);

    // Nothing of the shop is drawn over the map's crystal counter.
    std::vector<ShownText> mapTexts;
    GameTest::collectWindows(bars()->getWidget(), mapTexts);
    const auto counter = std::find_if(mapTexts.begin(), mapTexts.end(),
                                      [](const ShownText& t) { return t.node == "cristals_text"; });
    ASSERT_NE(counter, mapTexts.end());
    for (const KX::Rect& drawn : drawnSprites(shop->getWidget())) {
        EXPECT_FALSE(GameTest::overlaps(drawn, counter->glyphs))
            << "a picture at (" << drawn.left << ", " << drawn.top << ")-(" << drawn.right << ", " << drawn.bottom
            << ") covers " << GameTest::describe(*counter);
    }

    // Resting on an item's icon describes it: a locked one says how to
    // unlock it; an item on the right side opens its popup to the left.
    for (int i = 0; i < M3::ShopWnd::kUpgradeCount; ++i) {
        const M3::ShopWnd::SlotRecord& slot = shop->getSlots()[size_t(i)];
        AE::ISceneNode* icon = slot.mNode->findChild("icon");
        const KX::Vector2<float> at(icon->mWorldMatrix.m[2][0] + 20.0f, icon->mWorldMatrix.m[2][1] + 20.0f);
        mouse(SDL_MOUSEMOTION, int(at.x), int(at.y));
        passes(15);
        SCOPED_TRACE(slot.mName);
        std::vector<ShownText> popup;
        GameTest::collectTexts("popup", shop->getPopup(), popup);
        const int level = shop->level(i);
        const std::string key = level ? [&] {
            char text[64];
            std::snprintf(text, sizeof(text), M3::ShopWnd::descKey(i), level);
            return std::string(text);
        }() : std::string("SHOP_DESC_UNAVAIL");
        ASSERT_EQ(popup.size(), 2u);
        EXPECT_TRUE(shows(popup, localised(M3::ShopWnd::titleKey(i))));
        EXPECT_TRUE(shows(popup, localised(key.c_str()))) << key;
        for (const std::string& fault : GameTest::readabilityFaults(popup)) {
            ADD_FAILURE() << fault;
        }
        const std::vector<uint32_t> shown = frame();
        for (const ShownText& t : popup) {
            EXPECT_GE(t.glyphs.left, 0.0f) << GameTest::describe(t);
            EXPECT_LE(t.glyphs.right, float(kScreenWidth)) << GameTest::describe(t);
            EXPECT_GE(GameTest::drawnContrast(t, shown, kScreenWidth, kScreenHeight), GameTest::kLeastContrast)
                << GameTest::describe(t);
        }
        if (!mPictures.empty() && (i == 0 || i == 5 || i == 10)) {
            savePicture("shop_popup_" + slot.mName);
        }
    }
}

TEST_F(MapShopWindows, TheSlotMachineTellsAJackpotOnlyWhenOneIsWonAndIsNamedAsItsButton) {
    const std::wstring jackpot = localised("SM_JACKPOT");
    // The map's button names the window it opens.
    std::vector<ShownText> mapTexts;
    GameTest::collectWindows(bars()->getWidget(), mapTexts);
    M3::SlotMachineUI* machine = bars()->getSlotMachine();
    ASSERT_NE(machine, nullptr);

    // No chips and nothing won: the player is told there are no chips, and
    // nothing speaks of a jackpot.
    params().mSlotMachineChipsCount = 0;
    params().mMasksCount = 0;
    openFromMap("btn_slot_machine", machine->mWindow);
    expectReadable(machine->mWindow, "slot_machine_no_chips");
    std::vector<ShownText> texts = textsOf(machine->mWindow);
    EXPECT_FALSE(shows(texts, jackpot));
    EXPECT_TRUE(shows(texts, localised("SM_NO_CHIPS")));
    EXPECT_TRUE(shows(texts, localised("SM_TITLE")));
    expectCloseLabelled(machine->mWindow, texts);
    // The lever that spins says so beside it.
    const KX::Rect& leverBox = machine->mLeverBox;
    EXPECT_TRUE(contains(textsWithin(texts, KX::Rect(leverBox.left - 80.0f, leverBox.top, leverBox.right + 80.0f, leverBox.bottom)),
                         localised("SM_SPIN")))
        << "the lever has no label";
    EXPECT_TRUE(shows(mapTexts, localised("SM_TITLE"))) << "the map's button names another window than it opens";

    // A spin on the lever that draws no third mask pays no jackpot either.
    const auto lever = [&] {
        const KX::Rect& box = machine->mLeverBox;
        click(int((box.left + box.right) / 2.0f), int((box.top + box.bottom) / 2.0f));
    };
    // Spins and waits until the machine rests again; true when "Jackpot!"
    // was shown at any frame of it.
    auto spinToTheEnd = [&] {
        lever();
        bool told = shows(textsOf(machine->mWindow), jackpot);
        for (int i = 0; i < 400 && (machine->mSpinning || machine->mJackpotPlaying); ++i) {
            pass();
            told = told || shows(textsOf(machine->mWindow), jackpot);
        }
        passes(60);
        return told || shows(textsOf(machine->mWindow), jackpot);
    };
    passes(40);
    params().mSlotMachineChipsCount = 1;
    M3::SlotMachineDraw& draw = *machine->mDraw;
    int plain = 0;
    while (plain < M3::SlotMachineDraw::kSequenceLength - 3 &&
           (draw.mSequence[plain] == 4 || draw.mSequence[plain + 1] == 4 || draw.mSequence[plain + 2] == 4)) {
        ++plain;
    }
    draw.mPosition = plain;
    EXPECT_FALSE(spinToTheEnd()) << "a spin without a third mask";
    EXPECT_EQ(params().mSlotMachineChipsCount, draw.mTokensWon);
    EXPECT_EQ(params().mMasksCount, draw.mMasksWon);
    EXPECT_FALSE(shows(textsOf(machine->mWindow), localised("SM_NO_CHIPS")) && params().mSlotMachineChipsCount > 0)
        << "the player has chips and is told there are none";
    expectReadable(machine->mWindow, "slot_machine_spun");
    // The award ribbons are drawn by their amounts, inside the window.
    const KX::Rect panel(212.0f, 150.0f, 812.0f, 610.0f);
    for (const KX::Rect& drawn : drawnSprites(machine->mWindow)) {
        EXPECT_TRUE(drawn.left >= panel.left && drawn.right <= panel.right && drawn.top >= panel.top &&
                    drawn.bottom <= panel.bottom)
            << "a picture of the machine at (" << drawn.left << ", " << drawn.top << ")-(" << drawn.right << ", "
            << drawn.bottom << ") lies outside its window";
    }

    // Two masks in hand and a mask on the reels: the jackpot is paid and told.
    params().mSlotMachineChipsCount = 1;
    params().mMasksCount = 2;
    int mask = 0;
    while (draw.mSequence[mask] != 4) {
        ++mask;
    }
    draw.mPosition = mask;
    const int crystals = params().mCrystalsCount;
    EXPECT_TRUE(spinToTheEnd()) << "a jackpot was paid and not told";
    EXPECT_EQ(params().mCrystalsCount, crystals + 250);
    // The award row shows this payout alone: 250 crystals and nothing else.
    std::vector<std::wstring> awards;
    for (const ShownText& t : textsOf(machine->mWindow)) {
        if (t.node.rfind("#award_text_", 0) == 0) {
            awards.push_back(t.text);
        }
    }
    EXPECT_EQ(awards, std::vector<std::wstring>{L"250"});
    expectReadable(machine->mWindow, "slot_machine_jackpot");

    // Shown again later, the machine starts without the old jackpot.
    clickWidget(machine->mWindow->findChild("btn_close"));
    passes(20);
    openFromMap("btn_slot_machine", machine->mWindow);
    EXPECT_FALSE(shows(textsOf(machine->mWindow), jackpot));
}

// The drawn box of a sprite node.
KX::Rect spriteBox(AE::ISceneNode* node) {
    auto* sprite = dynamic_cast<AE::SpriteSceneNode*>(node);
    if (!sprite || !sprite->getSprite()) {
        return KX::Rect(0, 0, 0, 0);
    }
    const KX::Vector2<float> size = sprite->getSize();
    const KX::Matrix3& m = sprite->mWorldMatrix;
    return KX::Rect(m.m[2][0], m.m[2][1], m.m[2][0] + size.x * m.m[0][0], m.m[2][1] + size.y * m.m[1][1]);
}

TEST_F(MapShopWindows, EveryBuyButtonOfTheShopSaysBuy) {
    M3::ProfileGameplayParams::EntitiesUpgrades& up = params().mEntitiesUpgrades;
    up = M3::ProfileGameplayParams::EntitiesUpgrades();
    up.mTotemRed = 1;
    up.mTotemBlue = 2;
    up.mBonusTime = 3;
    M3::ShopWnd* shop = bars()->getShopWnd();
    ASSERT_NE(shop, nullptr);
    openFromMap("btn_shop", shop->getWidget());
    const std::vector<ShownText> texts = textsOf(shop->getWidget());
    const std::wstring buy = localised("SHOP_BUY");
    int buttons = 0;
    for (const M3::ShopWnd::SlotRecord& slot : shop->getSlots()) {
        AE::ISceneNode* button = slot.mNode ? slot.mNode->findChild("upgrade_btn") : nullptr;
        if (!button || !GameTest::visibleInScene(button)) {
            continue;
        }
        ++buttons;
        KX::Rect face = spriteBox(button->findChild("picture"));
        face = KX::Rect(face.left - 2.0f, face.top - 2.0f, face.right + 2.0f, face.bottom + 2.0f);
        EXPECT_TRUE(contains(textsWithin(texts, face), buy)) << slot.mName << "'s buy button is blank";
    }
    EXPECT_GE(buttons, 3) << "a button for each upgrade that can be bought";
}

TEST_F(MapShopWindows, TheReelsWindowIsOpaqueAndItsReelsFillTheDrum) {
    M3::SlotMachineUI* machine = bars()->getSlotMachine();
    ASSERT_NE(machine, nullptr);
    params().mSlotMachineChipsCount = 3;
    openFromMap("btn_slot_machine", machine->mWindow);
    passes(20);
    // Nothing of the map shows through the window's panel.
    AE::ISceneNode* panel = machine->mScene ? machine->mScene->findChild("panel") : nullptr;
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getWorldColor().a(), 255) << "the map shows through the window";
    const KX::Rect& drum = machine->mDrumBox;
    const float drumHeight = drum.bottom - drum.top;
    ASSERT_GT(drumHeight, 0.0f);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(machine->mReels[i], nullptr);
        const KX::Rect reel = spriteBox(machine->mReels[i]->findChild("face"));
        EXPECT_GE(reel.height(), drumHeight * 0.5f) << "the reel is a small mark in its drum";
        EXPECT_GE(reel.top, drum.top);
        EXPECT_LE(reel.bottom, drum.bottom);
        EXPECT_LE(std::fabs((reel.top + reel.bottom) / 2.0f - (drum.top + drum.bottom) / 2.0f), drumHeight * 0.1f)
            << "the reel sits off the middle of the drum";
    }
}

TEST_F(MapShopWindows, TheLeverTakesTheNextSpinSoonAfterAPayout) {
    M3::SlotMachineUI* machine = bars()->getSlotMachine();
    ASSERT_NE(machine, nullptr);
    params().mSlotMachineChipsCount = 2;
    openFromMap("btn_slot_machine", machine->mWindow);
    passes(40);
    const KX::Rect& box = machine->mLeverBox;
    const int x = int((box.left + box.right) / 2.0f);
    const int y = int((box.top + box.bottom) / 2.0f);
    click(x, y);
    ASSERT_TRUE(machine->mSpinning) << "the first spin did not start";
    ASSERT_TRUE(waitUntil([&] { return !machine->mSpinning && !machine->mJackpotPlaying; }, 60.0));
    // The payout is shown; a player who pulls again a second later gets a spin.
    passes(30);
    const int chips = params().mSlotMachineChipsCount;
    ASSERT_GT(chips, 0);
    click(x, y);
    EXPECT_TRUE(machine->mSpinning) << "the lever ignored a pull one second after the payout";
    EXPECT_EQ(params().mSlotMachineChipsCount, chips - 1);
}

// Each of the five symbols stops on a reel as a picture of its own, the same
// on every reel, so the player sees what each reel paid.
TEST_F(MapShopWindows, TheReelsStopOnAPictureOfItsOwnForEverySymbol) {
    M3::SlotMachineUI* machine = bars()->getSlotMachine();
    ASSERT_NE(machine, nullptr);
    params().mSlotMachineChipsCount = 2;
    params().mMasksCount = 0;
    openFromMap("btn_slot_machine", machine->mWindow);
    passes(40);
    const KX::Rect& box = machine->mLeverBox;
    using Picture = std::vector<uint32_t>;
    std::vector<std::vector<Picture>> seen(5);
    for (const auto& results : {std::vector<int>{0, 1, 2}, std::vector<int>{3, 4, 0}}) {
        M3::SlotMachineDraw& draw = *machine->mDraw;
        for (int reel = 0; reel < 3; ++reel) {
            draw.mSequence[(draw.mPosition + reel) % M3::SlotMachineDraw::kSequenceLength] = results[size_t(reel)];
        }
        click(int((box.left + box.right) / 2.0f), int((box.top + box.bottom) / 2.0f));
        ASSERT_TRUE(machine->mSpinning) << "the spin did not start";
        ASSERT_TRUE(waitUntil([&] { return !machine->mSpinning && !machine->mJackpotPlaying; }, 60.0));
        passes(5);
        const std::vector<uint32_t> shown = frame();
        ASSERT_FALSE(shown.empty());
        for (int reel = 0; reel < 3; ++reel) {
            AE::ISceneNode* slot = machine->mFinalSlots[reel];
            ASSERT_TRUE(slot->mVisible);
            const int left = int(slot->mWorldPosition.x);
            const int top = int(slot->mWorldPosition.y);
            Picture picture;
            for (int y = top; y < top + 96; ++y) {
                for (int x = left; x < left + 96; ++x) {
                    picture.push_back(shown[size_t(y) * 1024 + size_t(x)]);
                }
            }
            seen[size_t(results[size_t(reel)])].push_back(picture);
        }
        // The lever answers again once the payout has been shown.
        passes(30);
    }
    // Mean difference per pixel, the three channels summed.
    auto difference = [](const Picture& a, const Picture& b) {
        long sum = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            for (int shift : {0, 8, 16}) {
                sum += std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF));
            }
        }
        return sum / long(a.size());
    };
    // The symbol's outline: the pixels that stand out from the drum, which
    // the picture's corner shows.
    auto outline = [&](const Picture& p) {
        std::vector<bool> out;
        for (uint32_t pixel : p) {
            out.push_back(difference({pixel}, {p.front()}) > 60);
        }
        return out;
    };
    ASSERT_EQ(seen[0].size(), 2u);
    EXPECT_LT(difference(seen[0][0], seen[0][1]), 8) << "one symbol looks different on two reels";
    for (int a = 0; a < 5; ++a) {
        for (int b = a + 1; b < 5; ++b) {
            const std::vector<bool> first = outline(seen[size_t(a)][0]);
            const std::vector<bool> second = outline(seen[size_t(b)][0]);
            int differing = 0;
            int either = 0;
            for (size_t i = 0; i < first.size(); ++i) {
                differing += first[i] != second[i] ? 1 : 0;
                either += first[i] || second[i] ? 1 : 0;
            }
            EXPECT_GT(differing * 100, either * 25) << "symbols " << a << " and " << b << " have one outline";
        }
    }
}

TEST_F(MapShopWindows, TheStartWindowLabelsPlayAndNamesEveryBooster) {
    M3::ProfileGameplayParams::Unlocks& unlocks = params().mUnlocks;
    unlocks.mRushModeBooster = unlocks.mCrystalsCountBooster = unlocks.mCrystalPointsBooster = true;
    params().mCrystalsCount = 500;
    M3::MapLevel* first = map()->getLevelSelectionMenu()->findLevel("level_1_1_lvl");
    ASSERT_NE(first, nullptr);
    AE::ISceneNode* icon = first->getClickNode();
    ASSERT_NE(icon, nullptr);
    const KX::Vector2<float> size = AE::getNodeBoundsSize(icon);
    click(int(icon->mWorldPosition.x + size.x / 2.0f), int(icon->mWorldPosition.y + size.y / 2.0f));
    M3::StartLevelUI* start = map()->getLevelSelectionMenu()->getStartLevelUI();
    ASSERT_TRUE(start->isVisible());
    passes(30);
    expectReadable(start->getWidget(), "start_level");

    // The play button carries its label; each booster its name, under it.
    const std::vector<ShownText> texts = textsOf(start->getWidget());
    expectCloseLabelled(start->getWidget(), texts);
    KX::UIWidget* play = start->getWidget()->findChild("btn_play");
    ASSERT_NE(play, nullptr);
    EXPECT_TRUE(contains(textsWithin(texts, clickArea(play, 0.0f)), localised("START_LEVEL_PLAY")))
        << "the play button has no label";
    const char* const names[M3::StartLevelUI::kBoosterKinds] = {
        "BOOSTER_TITLE_RUSH_MODE", "BOOSTER_TITLE_CRYSTALS_COUNT",      "BOOSTER_TITLE_CRYSTAL_POINTS",
        "BOOSTER_TITLE_TIME",      "BOOSTER_TITLE_BOMB",                "BOOSTER_TITLE_RUSH_MODE_ACTIVATOR",
        "BOOSTER_TITLE_CRYSTAL_COLLECTOR"};
    for (int k = 0; k < M3::StartLevelUI::kBoosterKinds; ++k) {
        KX::UIWidget* button = start->getWidget()->findChild("btn_select_booster_" + std::to_string(k + 1));
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(contains(textsWithin(texts, clickArea(button, 140.0f)), localised(names[k])))
            << "booster " << k << " has no name";
    }

    // Resting on a booster describes it in a popup the player can read,
    // inside the window.
    const char* const descs[M3::StartLevelUI::kBoosterKinds] = {
        "BOOSTER_DESC_RUSH_MODE", "BOOSTER_DESC_CRYSTALS_COUNT",      "BOOSTER_DESC_CRYSTAL_POINTS",
        "BOOSTER_DESC_TIME",      "BOOSTER_DESC_BOMB",                "BOOSTER_DESC_RUSH_MODE_ACTIVATOR",
        "BOOSTER_DESC_CRYSTAL_COLLECTOR"};
    unlocks = M3::ProfileGameplayParams::Unlocks();
    unlocks.mRushModeBooster = unlocks.mCrystalsCountBooster = unlocks.mCrystalPointsBooster = unlocks.mTimeBooster =
        unlocks.mBombBooster = unlocks.mRushModeActivatorBooster = unlocks.mCrystalCollectorBooster = true;
    const KX::Rect panel(212.0f, 150.0f, 812.0f, 610.0f);
    for (int k = 0; k < M3::StartLevelUI::kBoosterKinds; ++k) {
        SCOPED_TRACE(names[k]);
        KX::UIWidget* booster = start->getWidget()->findChild("btn_select_booster_" + std::to_string(k + 1));
        const KX::Vector2<float> at = booster->getAbsolutePosition();
        mouse(SDL_MOUSEMOTION, int(at.x) + 30, int(at.y) + 30);
        passes(20);
        std::vector<ShownText> popup;
        for (const ShownText& t : textsOf(start->getWidget())) {
            if (t.node == "booster_title" || t.node == "booster_desc") {
                popup.push_back(t);
            }
        }
        ASSERT_EQ(popup.size(), 2u);
        EXPECT_TRUE(shows(popup, localised(names[k])));
        EXPECT_TRUE(shows(popup, localised(descs[k])));
        for (const std::string& fault : GameTest::readabilityFaults(popup)) {
            ADD_FAILURE() << fault;
        }
        const std::vector<uint32_t> shown = frame();
        for (const ShownText& t : popup) {
            EXPECT_TRUE(t.glyphs.left >= panel.left && t.glyphs.right <= panel.right && t.glyphs.top >= panel.top &&
                        t.glyphs.bottom <= panel.bottom)
                << "the booster's popup opens away from the window: " << GameTest::describe(t);
            EXPECT_GE(GameTest::drawnContrast(t, shown, kScreenWidth, kScreenHeight), GameTest::kLeastContrast)
                << GameTest::describe(t);
        }
        if (!mPictures.empty() && (k == 0 || k == 6)) {
            savePicture("start_level_popup_" + std::to_string(k));
        }
    }
}

TEST_F(MapShopWindows, TheBoosterBoughtBeforeTheLevelIsDrawnInTheBarAndFiresFromIt) {
    params().mUnlocks.mBombBooster = true;
    params().mCrystalsCount = 500;
    M3::MapLevel* first = map()->getLevelSelectionMenu()->findLevel("level_1_1_lvl");
    ASSERT_NE(first, nullptr);
    AE::ISceneNode* icon = first->getClickNode();
    const KX::Vector2<float> size = AE::getNodeBoundsSize(icon);
    click(int(icon->mWorldPosition.x + size.x / 2.0f), int(icon->mWorldPosition.y + size.y / 2.0f));
    M3::StartLevelUI* start = map()->getLevelSelectionMenu()->getStartLevelUI();
    ASSERT_TRUE(start->isVisible());
    passes(30);
    // The dynamite is booster kind 4, the fifth of the window.
    clickWidget(start->getWidget()->findChild("btn_select_booster_5"));
    ASSERT_EQ(params().mBoosterSlots[0], 4);
    clickWidget(start->getWidget()->findChild("btn_play"));
    ASSERT_TRUE(waitForState("GameState"));
    for (int i = 0; i < 300 && level()->getFlowState() != Flow::Playing; ++i) {
        pass();
    }
    ASSERT_EQ(level()->getFlowState(), Flow::Playing);
    passes(30);

    KX::UIWidget* bar = nullptr;
    for (KX::UIWidget* root : KX::UIManager::checkInstance()->getRootWidgets()) {
        if (root->mName == "InGameUI") {
            bar = root;
        }
    }
    ASSERT_NE(bar, nullptr);
    KX::UIWidget* slot = bar->findChild("booster_0_btn");
    ASSERT_NE(slot, nullptr);
    EXPECT_TRUE(slot->mVisible);
    auto* slotScene = dynamic_cast<KX::UISceneNode*>(slot);
    ASSERT_NE(slotScene, nullptr) << "the bar's slot draws nothing";
    auto drawnIcon = [&](const char* set) -> AE::ISceneNode* {
        AE::ISceneNode* icons = slotScene->getSceneNode()->findChild(set);
        AE::ISceneNode* bomb = icons ? icons->findChild("booster4") : nullptr;
        return bomb && GameTest::visibleInScene(bomb) ? bomb : nullptr;
    };
    AE::ISceneNode* bomb = drawnIcon("icons");
    ASSERT_NE(bomb, nullptr) << "the bought booster's icon is not shown";
    EXPECT_EQ(drawnIcon("disabled_icons"), nullptr);
    // The icon's badge is warm orange on the bar's dark blue: count the warm
    // pixels of its box on screen, in colour while it waits and greyed once used.
    const KX::Vector2<float> corner = bomb->mWorldMatrix.transformPoint(KX::Vector2<float>(0.0f, 0.0f));
    auto warmPixels = [&]() {
        const std::vector<uint32_t> pixels = frame();
        int warm = 0;
        for (int y = std::max(0, int(corner.y)); y < std::min(kScreenHeight, int(corner.y) + 64); ++y) {
            for (int x = std::max(0, int(corner.x)); x < std::min(kScreenWidth, int(corner.x) + 64); ++x) {
                const uint32_t p = pixels.empty() ? 0 : pixels[size_t(y) * kScreenWidth + size_t(x)];
                warm += int((p >> 16) & 0xFF) > int(p & 0xFF) + 60 ? 1 : 0;
            }
        }
        return warm;
    };
    const int warmWaiting = warmPixels();
    EXPECT_GT(warmWaiting, 200) << "the bought booster's icon is not drawn in colour";
    if (!mPictures.empty()) {
        savePicture("ingame_booster_bar");
    }

    // A click on it fires it: the slot is used and shows the greyed icon.
    clickWidget(slot->findChild("btn"));
    passes(10);
    EXPECT_EQ(params().mBoosterSlots[0], -1);
    EXPECT_NE(drawnIcon("disabled_icons"), nullptr);
    EXPECT_EQ(drawnIcon("icons"), nullptr);
    EXPECT_LT(warmPixels(), warmWaiting / 4) << "the used booster's icon is not greyed";
}

} // namespace
