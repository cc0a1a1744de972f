/*
 * Turns a class name from lesson data into a behaviour object and runs what each lesson does while
 * shown. UILesson limits the pointer's UI input to a rectangle taken from the lesson window's
 * "tutorial_wnd" node or from a named mask hole. The board, map and in-game UI behaviours each
 * wrap an inner behaviour and call its init, start and finish alongside their own work.
 * StartNextLessonBehavior starts the lesson whose id this lesson names as next.
 */
#include "game/screens/lesson_behavior.h"

#include "game/core/game_field_controller.h"
#include "game/level/game_state.h"
#include "game/level/in_game_ui.h"
#include "game/level/ingame_interface.h"
#include "game/level/match3_game_extension.h"
#include "game/screens/lesson_mask.h"
#include "game/screens/level_selection_menu.h"
#include "game/screens/map_scroller.h"
#include "game/screens/map_state.h"
#include "game/shell/app_state_manager.h"

#include "scene/scene_node.h"
#include "ui/ui_manager.h"
#include "ui/ui_pc_controller.h"
#include "ui/ui_scene_node.h"

#include <pugixml.hpp>

namespace M3 {

namespace {

KX::UIPCController* pcController() {
    KX::UIManager* ui = KX::UIManager::instance();
    return ui ? ui->getPCController() : nullptr;
}

Match3GameExtension* currentGame() {
    GameState* state = Tutorial::findGameState();
    return state ? state->getGame() : nullptr;
}

LevelSelectionMenu* currentMap() {
    MapState* map = Tutorial::findMapState();
    return map ? map->getLevelSelectionMenu() : nullptr;
}

} // namespace

// Names must match exactly; any other name returns null, which the caller must handle.
LessonBehavior* LessonBehavior::create(const std::string& className, Tutorial::Lesson* lesson) {
    if (className == "UILesson") {
        return new UILesson(lesson);
    }
    if (className == "GamefieldLesson") {
        return new GamefieldLesson(lesson);
    }
    if (className == "MapLesson") {
        return new MapLesson(lesson);
    }
    if (className == "ShowIngameUILessonBehavior") {
        return new ShowIngameUILessonBehavior(lesson);
    }
    if (className == "StartNextLessonBehavior") {
        return new StartNextLessonBehavior(lesson);
    }
    return nullptr;
}

// ---------------------------------------------------------------- UILesson

void UILesson::init(const pugi::xml_node& element) { mMaskName = element.child("widget").attribute("mask").as_string(); }

void UILesson::start() {
    KX::UIPCController* controller = pcController();
    if (!controller) {
        return;
    }
    controller->mUseInputRect = true;
    bool found = false;
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    // A lesson window takes precedence over the mask; the mask hole is used only when there is no
    // window.
    if (mLesson && mLesson->mWindow) {
        KX::UISceneNode* window = dynamic_cast<KX::UISceneNode*>(mLesson->mWindow);
        AE::ISceneNode* zone = window && window->mSceneNode ? window->mSceneNode->findChild("tutorial_wnd") : nullptr;
        if (zone) {
            // Both corners on the screen, where the player sees the window:
            // the bounding size would add the zone's distance from the origin.
            const KX::Vector2<float> size = zone->getSize();
            left = zone->mWorldPosition.x;
            top = zone->mWorldPosition.y;
            right = left + size.x;
            bottom = top + size.y;
            found = true;
        }
    } else if (mLesson && mLesson->mMask) {
        if (const LessonMask::Hole* hole = mLesson->mMask->findHole(mMaskName)) {
            left = hole->mRect.left;
            top = hole->mRect.top;
            right = hole->mRect.right;
            bottom = hole->mRect.bottom;
            found = true;
        }
    }
    if (found) {
        // The float corners are truncated to ints, so 12.7 becomes 12.
        controller->mInputRect[0] = int32_t(left);
        controller->mInputRect[1] = int32_t(top);
        controller->mInputRect[2] = int32_t(right);
        controller->mInputRect[3] = int32_t(bottom);
    }
}

void UILesson::finish() {
    if (KX::UIPCController* controller = pcController()) {
        controller->mUseInputRect = false;
    }
}

// ---------------------------------------------------------------- GamefieldLesson

void GamefieldLesson::init(const pugi::xml_node& element) {
    // The widget mask name is read as well, and a missing "zone" element leaves all four bounds at
    // 0.
    mUILesson.init(element);
    const pugi::xml_node zone = element.child("zone");
    if (zone) {
        mX1 = zone.attribute("x1").as_int();
        mY1 = zone.attribute("y1").as_int();
        mX2 = zone.attribute("x2").as_int();
        mY2 = zone.attribute("y2").as_int();
    }
}

void GamefieldLesson::start() {
    if (Match3GameExtension* game = currentGame()) {
        game->mLessonActive = 1;
        if (IGameFieldController* controller = game->mCurrentController) {
            controller->mRestricted = 1;
            // The area is appended to any areas already allowed; finish clears all of them.
            controller->mAllowedAreas.push_back(CellArea{mX1, mY1, mX2, mY2});
        }
    }
    mUILesson.start();
}

void GamefieldLesson::finish() {
    if (Match3GameExtension* game = currentGame()) {
        game->mLessonActive = 0;
        if (IGameFieldController* controller = game->mCurrentController) {
            controller->mAllowedAreas.clear();
            controller->mRestricted = 0;
        }
    }
    mUILesson.finish();
}

// ---------------------------------------------------------------- MapLesson

void MapLesson::init(const pugi::xml_node& element) { mUILesson.init(element); }

void MapLesson::start() {
    mUILesson.start();
    LevelSelectionMenu* map = currentMap();
    if (!map || !mLesson) {
        return;
    }
    // Clicks are restricted first; the scroll happens only when the "levels" node and the scroller
    // both exist.
    map->restrictClicksToLevel(mLesson->mLevelName);
    if (map->getMapScene() && map->getMapScene()->findChild("levels") && map->getScroller()) {
        map->getScroller()->jumpToLevel(mLesson->mLevelName);
    }
}

void MapLesson::finish() {
    mUILesson.finish();
    if (LevelSelectionMenu* map = currentMap()) {
        map->allowClicksOnAllLevels();
    }
}

// ---------------------------------------------------------------- ShowIngameUILessonBehavior

void ShowIngameUILessonBehavior::init(const pugi::xml_node& element) { mGamefieldLesson.init(element); }

void ShowIngameUILessonBehavior::start() {
    AppStateManager* states = AppStateManager::instance();
    GameState* state = Tutorial::findGameState();
    // The panel is shown only when the game state is the one currently running.
    if (states && state && states->getCurrentState() == state && state->getGame()) {
        IngameInterface* ingame = state->getGame()->mIngameInterface;
        if (ingame && ingame->mPanel) {
            ingame->mPanel->show();
        }
    }
    mGamefieldLesson.start();
}

void ShowIngameUILessonBehavior::finish() { mGamefieldLesson.finish(); }

// ---------------------------------------------------------------- StartNextLessonBehavior

void StartNextLessonBehavior::start() {
    Tutorial* tutorial = Tutorial::instance();
    if (!tutorial || !mLesson) {
        return;
    }
    // An id of 0 or below means there is no next lesson.
    Tutorial::Lesson* next = mLesson->mNextId > 0 ? tutorial->findLesson(mLesson->mNextId) : nullptr;
    if (next) {
        next->start();
    }
    // A next lesson that was seen already does not start; the ended lesson
    // must not stay current then, or the game would think a lesson runs.
    if (!next || tutorial->getCurrentLesson() == mLesson) {
        // When the next lesson started and became current, it stays; otherwise no lesson is
        // current.
        tutorial->setCurrentLesson(nullptr);
    }
}

} // namespace M3
