// Windows of the map and the main menu as the player meets them in the
// game's own window, opened by real SDL clicks and read back from what is
// shown: an achievement's take button beside its reward, the filters'
// labels beside their boxes, the achievement popup over no text of an open
// window, the map's bar labels at their full size, the options offering the
// main menu and never the map outside a level, the credits rolling inside the
// area under their title, the key sign only on levels, how to play's arrows
// dimmed where they cannot turn, the delete question's Cancel, the
// achievements' scroll knob, the unlock window's names in the game's font,
// and the first level's icon seen on the map and through its lesson's hole.
#include "game/screens/entity_unlock_wnd.h"
#include "game/screens/level_selection_menu.h"
#include "game/screens/map_interface.h"
#include "game/screens/map_level.h"
#include "game/screens/map_state.h"
#include "game/screens/tutorial.h"
#include "game/shell/achivments_system.h"
#include "game/shell/common_achivment.h"
#include "game/shell/tolvaro_profile_system.h"
#include "game/shell/unlock_elements_manager.h"
#include "game/widgets/widget_component_helpers.h"
#include "played_game_fixture.h"
#include "scene/scene_node.h"
#include "scene/sprite_scene_node.h"
#include "scene/text_scene_node.h"
#include "shown_pictures.h"
#include "shown_texts.h"
#include "sprite.h"
#include "ui/text_manager.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace GameTest;

// Where a sprite is drawn on the virtual screen.
KX::Rect drawnRect(const AE::ISceneNode* node) {
    const auto* sprite = dynamic_cast<const AE::SpriteSceneNode*>(node);
    if (!sprite) {
        return KX::Rect(0, 0, 0, 0);
    }
    const KX::Vector2<float> size = sprite->getSize();
    const KX::Matrix3& m = sprite->mWorldMatrix;
    return KX::Rect(m.m[2][0], m.m[2][1], m.m[2][0] + size.x * m.m[0][0], m.m[2][1] + size.y * m.m[1][1]);
}

// Every node of a subtree with the given name.
void findAll(AE::ISceneNode* node, const std::string& name, std::vector<AE::ISceneNode*>& out) {
    if (!node) {
        return;
    }
    if (node->mName == name) {
        out.push_back(node);
    }
    for (AE::ISceneNode* child : node->getChildren()) {
        findAll(child, name, out);
    }
}

class MapAndMenuWindows : public PlayedGame {
protected:
    const char* commandLine() const override { return "StartMapState"; }

    void SetUp() override {
        PlayedGame::SetUp();
        if (IsSkipped()) {
            return;
        }
        reachMapWithLessonsSeen();
    }

    KX::UIManager* ui() const { return KX::UIManager::checkInstance(); }
    static KX::UIWidget* window(const std::string& name) { return findWindow(name); }
    std::vector<ShownText> textsOf(const std::string& name) const {
        std::vector<ShownText> texts;
        collectWindows(window(name), texts);
        return texts;
    }
    static bool shows(const std::vector<ShownText>& texts, const char* key) {
        const std::wstring text = KX::TextManager::checkInstance()->getText(key);
        for (const ShownText& t : texts) {
            if (t.text == text) {
                return true;
            }
        }
        return false;
    }
    // From the map through its menu to the main menu, as a player who has
    // named themself (a new one is asked for a name there first).
    void toMainMenu() {
        createPlayer(L"Ann");
        press("MapInterface", "btn_menu");
        open("MapMenu");
        press("MapMenu", "btn_main_menu");
        ASSERT_TRUE(reachState("MainMenuState", 20));
    }
};

TEST_F(MapAndMenuWindows, AnAchievementsTakeButtonLeavesItsRewardReadableAndEachFilterLabelSitsByItsBox) {
    // The first achievement has a finished part whose reward waits.
    M3::CommonAchivment* first = M3::AchivmentsSystem::checkInstance()->mAchivmentsList.at(0).mAchivment.get();
    ASSERT_NE(first, nullptr);
    first->mCurrentPartID = 1;
    first->mTakenPartID = 0;
    press("MapInterface", "btn_achievements");
    open("AchivWnd");
    AE::ISceneNode* scene = M3::sceneOfWidget(window("AchivWnd"));
    ASSERT_NE(scene, nullptr);
    const std::vector<ShownText> texts = textsOf("AchivWnd");
    for (const std::string& fault : readabilityFaults(texts)) {
        ADD_FAILURE() << fault;
    }
    std::vector<AE::ISceneNode*> takes;
    findAll(scene, "take_bounty_btn", takes);
    int shownTakes = 0;
    for (AE::ISceneNode* take : takes) {
        AE::ISceneNode* button = take->findChild("button");
        if (!button || !visibleInScene(button)) {
            continue;
        }
        ++shownTakes;
        const KX::Rect face = drawnRect(button);
        for (const ShownText& t : texts) {
            if (t.node != "take_text") {
                EXPECT_FALSE(overlaps(face, t.glyphs)) << "the take button covers " << describe(t);
            }
        }
    }
    EXPECT_GT(shownTakes, 0) << "no item offers its reward";
    // A label starts just right of its box, on the box's line.
    for (const char* name : {"all_checkbox", "completed_checkbox", "uncompleted_checkbox"}) {
        SCOPED_TRACE(name);
        AE::ISceneNode* holder = scene->findChild(name);
        ASSERT_NE(holder, nullptr);
        const KX::Rect box = drawnRect(holder->findChild("box"));
        const std::string label = std::string(name) + "_text";
        bool found = false;
        for (const ShownText& t : texts) {
            if (t.node == label) {
                found = true;
                EXPECT_GE(t.glyphs.left, box.right - kSlack) << describe(t);
                EXPECT_LE(t.glyphs.left, box.right + 16.0f) << describe(t);
                EXPECT_LT(t.glyphs.top, box.bottom);
                EXPECT_GT(t.glyphs.bottom, box.top);
            }
        }
        EXPECT_TRUE(found) << label << " is not shown";
    }
    // The counter counts stages, which the "Completed" filter does not list:
    // the caption beside it says so, on its line and left of it.
    const ShownText* caption = nullptr;
    const ShownText* counter = nullptr;
    for (const ShownText& t : texts) {
        caption = t.node == "progress_caption" ? &t : caption;
        counter = t.node == "progress_text" ? &t : counter;
    }
    ASSERT_NE(counter, nullptr) << "the counter is not shown";
    ASSERT_NE(caption, nullptr) << "nothing says what the counter counts";
    EXPECT_EQ(caption->text, KX::TextManager::checkInstance()->getText("ACHIV_STAGES_DONE"));
    EXPECT_LE(caption->glyphs.right, counter->glyphs.left) << describe(*caption);
    EXPECT_GE(caption->glyphs.right, counter->glyphs.left - 24.0f) << describe(*caption);
    EXPECT_LT(caption->glyphs.top, counter->glyphs.bottom);
    EXPECT_GT(caption->glyphs.bottom, counter->glyphs.top);
}

TEST_F(MapAndMenuWindows, TheAchievementPopupCoversNoTextOfTheOpenShopNorOfTheMapsBars) {
    press("MapInterface", "btn_shop");
    open("ShopWnd");
    M3::AchivmentsSystem* achivments = M3::AchivmentsSystem::checkInstance();
    ASSERT_NE(achivments->mPopup, nullptr);
    M3::CommonAchivment* first = achivments->mAchivmentsList.at(0).mAchivment.get();
    first->mCurrentPartID = 1;
    achivments->showPopup(*first);
    // Until it has slid all the way in.
    passes(20);
    AE::ISceneNode* panel = achivments->mPopup->findChild("panel");
    ASSERT_NE(panel, nullptr);
    const KX::Rect popup = drawnRect(panel);
    ASSERT_GT(popup.bottom, 0.0f) << "the popup is not on the screen";
    std::vector<ShownText> own;
    collectTexts("popup", achivments->mPopup, own);
    EXPECT_EQ(own.size(), 2u) << "the caption and the achievement's title";
    for (const std::string& fault : readabilityFaults(own)) {
        ADD_FAILURE() << fault;
    }
    for (const ShownText& t : own) {
        EXPECT_GE(drawnContrast(t, frame(), 1024, 768), kLeastContrast) << describe(t);
    }
    std::vector<ShownText> below = textsOf("ShopWnd");
    collectWindows(window("MapInterface"), below);
    ASSERT_FALSE(below.empty());
    for (const ShownText& t : below) {
        EXPECT_FALSE(overlaps(popup, t.glyphs)) << "the popup covers " << describe(t);
    }
}

// In a window, the popup comes to rest whole inside the window's picture and
// clear of its top edge: flush against the title bar it reads as cut by it.
TEST_F(MapAndMenuWindows, TheAchievementPopupRestsWholeInTheWindowClearOfItsTitleBar) {
    ASSERT_FALSE(shownFullScreen());
    M3::AchivmentsSystem* achivments = M3::AchivmentsSystem::checkInstance();
    ASSERT_NE(achivments->mPopup, nullptr);
    M3::CommonAchivment* first = achivments->mAchivmentsList.at(0).mAchivment.get();
    first->mCurrentPartID = 1;
    achivments->showPopup(*first);
    AE::ISceneNode* panel = achivments->mPopup->findChild("panel");
    ASSERT_NE(panel, nullptr);
    float last = -1000.0f;
    ASSERT_TRUE(waitUntil([&] {
        const float top = drawnRect(panel).top;
        const bool resting = top == last && top > -drawnRect(panel).bottom + top;
        last = top;
        return resting;
    })) << "the popup does not come to rest";
    const KX::Rect popup = drawnRect(panel);
    const auto [width, height] = shownWindowSize();
    const auto [left, top] = shownPoint(popup.left, popup.top);
    const auto [right, bottom] = shownPoint(popup.right, popup.bottom);
    EXPECT_GE(top, 4) << "the popup rests against the window's top edge at " << top;
    EXPECT_GE(left, 0);
    EXPECT_LE(right, width);
    EXPECT_LE(bottom, height);
    // Its rim is drawn there, top and bottom: the window shows other pixels
    // in those rows once the popup is gone.
    int w = 0, h = 0;
    const std::vector<uint32_t> with = shownPicture(w, h);
    panel->getParent()->setVisible(false);
    pass();
    const std::vector<uint32_t> without = shownPicture(w, h);
    panel->getParent()->setVisible(true);
    ASSERT_EQ(with.size(), size_t(w) * size_t(h));
    ASSERT_EQ(with.size(), without.size());
    for (int row : {std::max(top, 0) + 1, std::min(bottom, h) - 2}) {
        int differ = 0;
        for (int x = left + 8; x < right - 8; ++x) {
            differ +=
                !pixelsNear(with[size_t(row) * size_t(w) + size_t(x)], without[size_t(row) * size_t(w) + size_t(x)], 8);
        }
        EXPECT_GT(differ, (right - left) / 2) << "the popup's rim is not drawn in row " << row;
    }
}

TEST_F(MapAndMenuWindows, TheMapsBarLabelsAreDrawnAtTheirFullSize) {
    AE::ISceneNode* scene = M3::sceneOfWidget(window("MapInterface")->findChild("bars"));
    ASSERT_NE(scene, nullptr);
    for (const char* name : {"menu_text", "shop_text", "slot_machine_text", "achievements_text"}) {
        auto* label = dynamic_cast<AE::TextSceneNode*>(scene->findChild(name));
        ASSERT_NE(label, nullptr) << name;
        // A label squeezed into its button is drawn smaller and thinner.
        EXPECT_FLOAT_EQ(label->mDrawMatrix.m[1][1], label->mWorldMatrix.m[1][1]) << name << " is shrunk to fit";
    }
}

TEST_F(MapAndMenuWindows, TheOptionsOfferTheMainMenuButNeverTheMapOutsideALevel) {
    press("MapInterface", "btn_menu");
    open("MapMenu");
    press("MapMenu", "btn_options");
    open("OptionsWnd");
    EXPECT_TRUE(shows(textsOf("OptionsWnd"), "OPT_TO_MAIN_MENU"));
    EXPECT_FALSE(shows(textsOf("OptionsWnd"), "OPT_TO_MAP"));
    press("OptionsWnd", "btn_close");
    ASSERT_TRUE(waitUntil([&] { return !window("OptionsWnd")->mShown; }, 30.0));
    passes(10);
    press("MapMenu", "btn_close");
    passes(20);
    toMainMenu();
    if (HasFatalFailure()) {
        return;
    }
    press("MainMenu", "btn_options");
    open("OptionsWnd");
    const std::vector<ShownText> texts = textsOf("OptionsWnd");
    ASSERT_TRUE(shows(texts, "OPT_TITLE"));
    EXPECT_TRUE(shows(texts, "OPT_TO_MAIN_MENU")) << "the main menu's options offer no way to the main menu";
    EXPECT_FALSE(shows(texts, "OPT_TO_MAP"));
    const KX::UIWidget* toMap = window("OptionsWnd")->findChild("btn_to_map");
    EXPECT_TRUE(!toMap || !toMap->mVisible) << "btn_to_map takes clicks";
    const KX::UIWidget* toMenu = window("OptionsWnd")->findChild("btn_to_main_menu");
    ASSERT_NE(toMenu, nullptr);
    EXPECT_TRUE(toMenu->mVisible && ui()->isWidgetReachable(toMenu)) << "btn_to_main_menu takes no clicks";
}

// The main menu's own options: their way to the main menu leads where the
// player already is, so it closes them there, as their close button does,
// and the menu goes on.
TEST_F(MapAndMenuWindows, TheMainMenuButtonOfTheMainMenusOptionsClosesThemThere) {
    toMainMenu();
    if (HasFatalFailure()) {
        return;
    }
    M3::AppStateManager* states = M3::AppStateManager::checkInstance();
    const M3::IAppState* menu = states->getCurrentState();
    press("MainMenu", "btn_options");
    open("OptionsWnd");
    press("OptionsWnd", "btn_to_main_menu");
    for (int i = 0; i < 60; ++i) {
        ASSERT_FALSE(states->isLoadingScreenMoving()) << "the main menu loads itself again: " << shownNow();
        ASSERT_EQ(states->getPendingState(), nullptr) << shownNow();
        pass();
    }
    EXPECT_EQ(states->getCurrentState(), menu);
    EXPECT_FALSE(window("OptionsWnd")->mShown) << "the options stay open: " << shownNow();
    EXPECT_EQ(ui()->getTopVisibleWidget(), window("MainMenu")) << shownNow();
    press("MainMenu", "btn_options");
    open("OptionsWnd");
    EXPECT_TRUE(shows(textsOf("OptionsWnd"), "OPT_TITLE")) << "the menu's buttons no longer answer";
}

TEST_F(MapAndMenuWindows, TheKeySignIsSeenOnlyOnALevel) {
    auto* map = static_cast<M3::MapState*>(M3::AppStateManager::checkInstance()->findState("MapState"));
    M3::LevelSelectionMenu* menu = map->getLevelSelectionMenu();
    // The key sign's picture, as the level icons carry it.
    std::vector<std::pair<const KX::Texture*, KX::Rect>> keyPictures;
    std::vector<const AE::ISceneNode*> icons;
    for (M3::MapLevel* level : menu->getLevels()) {
        icons.push_back(level->mIcon);
        std::vector<AE::ISceneNode*> keys;
        findAll(level->mIcon, "key", keys);
        for (AE::ISceneNode* key : keys) {
            std::vector<AE::ISceneNode*> stack{key};
            while (!stack.empty()) {
                AE::ISceneNode* node = stack.back();
                stack.pop_back();
                if (auto* sprite = dynamic_cast<AE::SpriteSceneNode*>(node); sprite && sprite->getSprite()) {
                    keyPictures.emplace_back(sprite->getSprite()->getTexture(), sprite->getSprite()->getSrcRect(0));
                }
                for (AE::ISceneNode* child : node->getChildren()) {
                    stack.push_back(child);
                }
            }
        }
    }
    ASSERT_FALSE(keyPictures.empty()) << "the level icons carry no key sign";
    auto onALevel = [&](const AE::ISceneNode* node) {
        for (const AE::ISceneNode* n = node; n; n = n->getParent()) {
            if (std::find(icons.begin(), icons.end(), n) != icons.end()) {
                return true;
            }
        }
        return false;
    };
    std::vector<AE::ISceneNode*> stack{menu->getMapScene()};
    while (!stack.empty()) {
        AE::ISceneNode* node = stack.back();
        stack.pop_back();
        auto* sprite = dynamic_cast<AE::SpriteSceneNode*>(node);
        if (sprite && sprite->getSprite() && visibleInScene(sprite) && !onALevel(sprite)) {
            const std::pair<const KX::Texture*, KX::Rect> picture(sprite->getSprite()->getTexture(),
                                                                  sprite->getSprite()->getSrcRect(0));
            EXPECT_EQ(std::find(keyPictures.begin(), keyPictures.end(), picture), keyPictures.end())
                << sprite->mName << " shows the key sign with no level under it";
        }
        for (AE::ISceneNode* child : node->getChildren()) {
            stack.push_back(child);
        }
    }
}

TEST_F(MapAndMenuWindows, HowToPlayDimsTheArrowThatCannotTurnAndCountsPagesInTheTextsOwnSize) {
    toMainMenu();
    if (HasFatalFailure()) {
        return;
    }
    press("MainMenu", "btn_how_to_play");
    open("HowToPlayWnd");
    // How bright an arrow is drawn: the mean over its button's area.
    auto arrowBrightness = [&](const char* holder) {
        const KX::UIWidget* button = window("HowToPlayWnd")->findChild(holder)->findChild("btn");
        const KX::Vector2<float> corner = button->getAbsolutePosition();
        const std::vector<uint32_t> pixels = frame();
        double sum = 0.0;
        int count = 0;
        for (int y = int(corner.y); y < int(corner.y) + 48; ++y) {
            for (int x = int(corner.x); x < int(corner.x) + 48; ++x) {
                sum += luminance(pixels[size_t(y) * 1024u + size_t(x)]);
                ++count;
            }
        }
        return sum / count;
    };
    const double firstPrev = arrowBrightness("open_prev_page_btn");
    const double firstNext = arrowBrightness("open_next_page_btn");
    EXPECT_LT(firstPrev, firstNext * 0.8) << "the arrow back looks usable on the first page";
    // The counter reads at the size of the page's text, clear of the frame.
    std::vector<ShownText> texts = textsOf("HowToPlayWnd");
    const ShownText* counter = nullptr;
    const ShownText* body = nullptr;
    for (const ShownText& t : texts) {
        counter = t.node == "page_counter" ? &t : counter;
        body = t.node == "page0_text" ? &t : body;
    }
    ASSERT_NE(counter, nullptr);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(counter->text, L"1/11");
    EXPECT_GE(counter->lineHeight, body->lineHeight * 0.9f) << describe(*counter);
    EXPECT_LE(counter->glyphs.bottom, 600.0f) << "the counter sits on the window's frame: " << describe(*counter);
    for (int page = 1; page < 11; ++page) {
        press("HowToPlayWnd", "open_next_page_btn");
        if (HasFatalFailure()) {
            return;
        }
    }
    passes(10);
    EXPECT_LT(arrowBrightness("open_next_page_btn"), arrowBrightness("open_prev_page_btn") * 0.8)
        << "the arrow on looks usable on the last page";
    EXPECT_GT(arrowBrightness("open_prev_page_btn"), firstPrev * 1.2) << "the arrow back stays dim";
}

TEST_F(MapAndMenuWindows, ThePlayersListHasAScrollKnobAndItsDeleteQuestionOffersCancelWithTextOffTheFrame) {
    toMainMenu();
    if (HasFatalFailure()) {
        return;
    }
    createPlayer(L"Bob");
    press("MainMenu", "btn_profiles");
    open("UserDialog");
    // The list's scroll mark is a knob along its edge, inside the list's
    // height, not a gem standing beside it.
    AE::ISceneNode* dialog = M3::sceneOfWidget(window("UserDialog"));
    ASSERT_NE(dialog, nullptr);
    const KX::Rect knob = drawnRect(dialog->findChild("scroll"));
    const KX::Rect list = drawnRect(dialog->findChild("scroll_area"));
    EXPECT_GT(knob.height(), 1.5f * knob.width()) << "the scroll mark is no knob";
    EXPECT_GE(knob.top, list.top - kSlack);
    EXPECT_LE(knob.bottom, list.bottom + kSlack);
    press("UserDialog", "btn_delete");
    open("ConfirnWnd");
    const std::vector<ShownText> texts = textsOf("ConfirnWnd");
    for (const std::string& fault : readabilityFaults(texts)) {
        ADD_FAILURE() << fault;
    }
    const std::wstring cancel = KX::TextManager::checkInstance()->getText("CONFIRM_CANCEL");
    const ShownText* ok = nullptr;
    const ShownText* no = nullptr;
    for (const ShownText& t : texts) {
        ok = t.node == "ok_text" ? &t : ok;
        no = t.text == cancel ? &t : no;
        // The panel runs from 212 to 812: its text keeps a margin inside it,
        // wrapped into lines at full size rather than squeezed into one.
        if (t.node == "text_node") {
            EXPECT_GE(t.glyphs.left, 212.0f + 40.0f) << describe(t);
            EXPECT_LE(t.glyphs.right, 812.0f - 40.0f) << describe(t);
        }
    }
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(no, nullptr) << "the question offers no Cancel";
    for (const ShownText& t : texts) {
        if (t.node == "text_node") {
            EXPECT_GE(t.lineHeight, ok->lineHeight * 0.95f) << "squeezed: " << describe(t);
        }
    }
    // The player clicks where Cancel is drawn, and the question goes.
    KX::UIWidget* question = window("ConfirnWnd");
    const KX::Vector2<float> where((no->glyphs.left + no->glyphs.right) / 2.0f,
                                   (no->glyphs.top + no->glyphs.bottom) / 2.0f);
    EXPECT_TRUE(question->findChild("btn_close")->hitTest(where)) << "Cancel is drawn off its button";
    click(int(where.x), int(where.y));
    ASSERT_TRUE(waitUntil([&] { return !question->mShown; }, 30.0)) << "a click on Cancel does nothing";
    EXPECT_EQ(M3::TolvaroProfileSystem::checkInstance()->mProfilesList.size(), 2u) << "Cancel deleted a player";
}

TEST_F(MapAndMenuWindows, TheAchievementsScrollBarsKnobFollowsTheListAndShortTextsKeepToOneLine) {
    press("MapInterface", "btn_achievements");
    open("AchivWnd");
    AE::ISceneNode* scene = M3::sceneOfWidget(window("AchivWnd"));
    ASSERT_NE(scene, nullptr);
    AE::ISceneNode* bar = scene->findChild("scrollbar");
    ASSERT_NE(bar, nullptr);
    AE::ISceneNode* knob = bar->findChild("thumb");
    ASSERT_NE(knob, nullptr) << "the scroll bar has no knob to show where the list is";
    const float top = knob->mWorldPosition.y;
    // A press at the foot of the bar scrolls the list to its end.
    const KX::Vector2<float> size = AE::getNodeBoundsSize(bar);
    click(int(bar->mWorldPosition.x + size.x / 2.0f), int(bar->mWorldPosition.y + size.y - 4.0f));
    passes(20);
    EXPECT_GT(knob->mWorldPosition.y, top + size.y / 2.0f) << "the knob stays put at the list's end";
    EXPECT_LE(knob->mWorldPosition.y + AE::getNodeBoundsSize(knob).y, bar->mWorldPosition.y + size.y + kSlack);
    // The top item's description is a short line: it keeps to one.
    std::vector<ShownText> all;
    collectTexts("AchivWnd", scene, all);
    const ShownText* first = nullptr;
    for (const ShownText& t : all) {
        if (t.node == "description" && (!first || t.glyphs.top < first->glyphs.top)) {
            first = &t;
        }
    }
    ASSERT_NE(first, nullptr) << "no description is shown";
    EXPECT_LT(first->glyphs.bottom - first->glyphs.top, 1.5f * first->lineHeight) << "a lone word wraps: "
                                                                                  << describe(*first);
}

TEST_F(MapAndMenuWindows, TheUnlockWindowNamesWhatItUnlocksInTheGamesFontCentredInTheirPlaces) {
    auto* map = static_cast<M3::MapState*>(M3::AppStateManager::checkInstance()->findState("MapState"));
    M3::LevelSelectionMenu* menu = map->getLevelSelectionMenu();
    M3::EntityUnlockWnd* unlock = menu->getEntityUnlockWnd();
    ASSERT_NE(unlock, nullptr);
    // What one level unlocks: a totem, a bonus, a booster, or a bonus and a
    // booster together (the flags of the blue totem, the time bonus, the
    // time booster, the dynamite bonus with the bomb booster).
    const std::vector<std::vector<int>> kUnlocks = {{2}, {11}, {20}, {7, 21}};
    for (const std::vector<int>& set : kUnlocks) {
        SCOPED_TRACE(::testing::PrintToString(set));
        unsigned char flags[M3::UnlockElementsManager::kFlagCount] = {};
        for (int flag : set) {
            flags[flag] = 1;
        }
        unlock->show(menu, flags, &M3::LevelSelectionMenu::applyUnlocks);
        open(unlock->mWindow->mName);
        std::vector<ShownText> texts;
        collectWindows(unlock->mWindow, texts);
        const ShownText* title = nullptr;
        for (const ShownText& t : texts) {
            title = t.node == "title" ? &t : title;
        }
        ASSERT_NE(title, nullptr);
        int labels = 0;
        int explained = 0;
        for (const ShownText& t : texts) {
            if (t.node == "title" || !t.hasBox) {
                continue;
            }
            ++labels;
            explained += t.node.size() > 5 && t.node.compare(t.node.size() - 5, 5, "_info") == 0;
            EXPECT_GE(t.lineHeight, title->lineHeight * 0.8f) << "drawn in the small overlay font: " << describe(t);
            const float shift = (t.glyphs.left + t.glyphs.right) / 2.0f - (t.box.left + t.box.right) / 2.0f;
            EXPECT_LE(std::fabs(shift), 3.0f) << "off the middle of its place: " << describe(t);
        }
        EXPECT_EQ(labels, 2 * static_cast<int>(set.size()) + 1) << "the name and the use of what was unlocked, and OK";
        EXPECT_EQ(explained, static_cast<int>(set.size())) << "what each unlocked power does";
        for (const std::string& fault : readabilityFaults(texts)) {
            ADD_FAILURE() << fault;
        }
        // Whatever a level unlocks stands in one row in the middle of the
        // window (a pair side by side about it), every picture inside the
        // frame and clear of OK, with no band of nothing above or below.
        expectPicturesInPlace(unlock->mWindow, "the unlock window");
        expectNoEmptyBand(unlock->mWindow, "the unlock window");
        std::vector<ShownPicture> pictures;
        collectPictures(M3::sceneOfWidget(unlock->mWindow), pictures);
        const ShownPicture* frame = nullptr;
        for (const ShownPicture& p : pictures) {
            frame = p.node == "panel" ? &p : frame;
        }
        ASSERT_NE(frame, nullptr);
        std::vector<KX::Rect> icons;
        for (const ShownPicture& p : pictures) {
            if (p.node.size() > 5 && p.node.compare(p.node.size() - 5, 5, "_icon") == 0) {
                icons.push_back(p.rect);
            }
        }
        ASSERT_EQ(icons.size(), set.size());
        float middle = 0.0f;
        for (const KX::Rect& r : icons) {
            middle += (r.left + r.right) / 2.0f / float(icons.size());
            EXPECT_NEAR(r.top, icons.front().top, 1.0f) << describeRect(r) << " is out of the row";
        }
        EXPECT_NEAR(middle, (frame->rect.left + frame->rect.right) / 2.0f, 3.0f)
            << "what was unlocked stands off the middle of " << describeRect(frame->rect);
        if (icons.size() == 2) {
            EXPECT_FALSE(overlaps(icons[0], icons[1]));
        }
        unlock->mWindow->hideForcibly();
    }
}

TEST_F(MapAndMenuWindows, TheCreditsRollInsideTheAreaUnderTheirTitle) {
    toMainMenu();
    if (HasFatalFailure()) {
        return;
    }
    press("MainMenu", "btn_authors");
    ASSERT_TRUE(reachState("AuthorsState", 5));
    // Twenty seconds of the roll, looked at twice a second.
    int lines = 0;
    for (int look = 0; look < 40; ++look) {
        SCOPED_TRACE("after " + std::to_string(look * 15) + " passes");
        const std::vector<ShownText> texts = textsOf("AuthorsWnd");
        for (const std::string& fault : readabilityFaults(texts)) {
            ADD_FAILURE() << fault;
        }
        for (const ShownText& t : texts) {
            EXPECT_GE(t.glyphs.top, 0.0f) << describe(t);
            EXPECT_LE(t.glyphs.bottom, 768.0f) << describe(t);
            lines += t.node == "#specialist" ? 1 : 0;
        }
        if (HasFailure()) {
            return;
        }
        passes(15);
    }
    EXPECT_GT(lines, 0) << "no name was shown";
}

} // namespace
namespace {

// The map as a new player first sees it: its first lesson points at the
// first level.
class FirstMapLesson : public PlayedGame {
protected:
    const char* commandLine() const override { return "StartMapState"; }
    // The drawn colour at the middle of the first level's icon.
    uint32_t iconMiddle() {
        const std::vector<uint32_t> pixels = frame();
        const KX::Rect icon = drawnRect(firstIcon());
        const int x = int((icon.left + icon.right) / 2.0f);
        const int y = int((icon.top + icon.bottom) / 2.0f);
        return pixels.empty() ? 0u : pixels[size_t(y) * 1024u + size_t(x)];
    }
    AE::ISceneNode* firstIcon() const {
        auto* map = static_cast<M3::MapState*>(M3::AppStateManager::checkInstance()->findState("MapState"));
        M3::MapLevel* level = map->getLevelSelectionMenu()->findLevel("level_1_1_lvl");
        return level ? level->getClickNode() : nullptr;
    }
    static int distance(uint32_t a, uint32_t b) {
        int most = 0;
        for (int shift : {0, 8, 16}) {
            most = std::max(most, std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)));
        }
        return most;
    }
};

TEST_F(FirstMapLesson, TheFirstLevelsIconIsDrawnOverTheGroundAndShowsThroughTheLessonsHoleAsItIs) {
    ASSERT_TRUE(waitForState("MapState"));
    M3::Tutorial* tutorial = M3::Tutorial::checkInstance();
    ASSERT_TRUE(waitUntil([&] { return tutorial->isLessonActive(); }, 30.0)) << "the first lesson does not start";
    passes(30);
    ASSERT_NE(firstIcon(), nullptr);
    const uint32_t inTheHole = iconMiddle();
    tutorial->getCurrentLesson()->finish();
    passes(30);
    ASSERT_FALSE(tutorial->isLessonActive());
    const uint32_t onTheMap = iconMiddle();
    EXPECT_LE(distance(inTheHole, onTheMap), 12) << std::hex << inTheHole << " in the lesson's hole, " << onTheMap
                                                 << " on the map";
    firstIcon()->setVisible(false);
    passes(2);
    const uint32_t without = iconMiddle();
    firstIcon()->setVisible(true);
    EXPECT_GT(distance(onTheMap, without), 16) << "the icon is not seen over the ground: " << std::hex << onTheMap;
}

} // namespace
