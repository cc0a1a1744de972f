/*
 * Runs the tutorial from lessons read out of the XML resource. Each lesson loads its scene and
 * window on demand and starts on a matching game message or when asked by id. After its delay it
 * shows a mask, its window and its start behaviour, and it finishes on its end message, on a
 * lesson-closed message or on a screen's request. Only one lesson is current at a time: making a
 * lesson current releases the previous one's resources and aligns the first child nodes of its
 * scene and window. A lesson only shows once loadResources has run. Only the finished flags, keyed
 * by lesson id, are saved.
 */
#include "game/screens/tutorial.h"

#include "game/core/camera.h"
#include "game/core/game_field.h"
#include "game/level/game_state.h"
#include "game/level/in_game_ui.h"
#include "game/level/ingame_booster_panel.h"
#include "game/level/ingame_interface.h"
#include "game/level/match3_game_extension.h"
#include "game/level/scene_aligment.h"
#include "game/screens/lesson_behavior.h"
#include "game/screens/lesson_mask.h"
#include "game/screens/lesson_ui.h"
#include "game/screens/level_selection_menu.h"
#include "game/screens/map_state.h"
#include "game/shell/app_state_manager.h"
#include "game/shell/game_message.h"
#include "game/shell/game_message_dispatcher.h"
#include "game/shell/save_game_input_serializer.h"
#include "game/shell/save_game_output_serializer.h"

#include "file_system.h"
#include "log_system.h"
#include "scene/scene_loader.h"
#include "scene/scene_node.h"
#include "ui/ui_manager.h"
#include "ui/ui_scene_node.h"
#include "ui/ui_widget.h"

#include <pugixml.hpp>

#include <cstring>

namespace M3 {

namespace {

// The save record of the whole tutorial: the list of lesson states.
class TutorialStateRecord final : public ISaveGameRecord {
public:
    // The record holds a reference to the tutorial's list, so loading fills that vector in place
    // and the record must not outlive it.
    explicit TutorialStateRecord(std::vector<Tutorial::LessonStateDef>& list) : mList(list) {}
    int save(SaveGameOutputSerializer& out) override { return out.saveList("mLessonsStateDef", mList); }
    int load(SaveGameInputSerializer& in) override { return in.loadList("mLessonsStateDef", mList); }

private:
    std::vector<Tutorial::LessonStateDef>& mList;
};

// A missing or unknown attribute, read as an empty string, gives 0.
int32_t orientationOf(const std::string& text) {
    if (text == "h") {
        return 1;
    }
    if (text == "v") {
        return 2;
    }
    return 0;
}

// Missing attributes read as empty strings, zeros and false. A bare mask element with no parent
// widget name therefore becomes a board-cell hole at cell 0,0 with no offset.
Tutorial::MaskDef readMaskDef(const pugi::xml_node& mask) {
    Tutorial::MaskDef def;
    def.mFileName = mask.attribute("filename").as_string();
    def.mParentWidgetName = mask.attribute("parentWidgetName").as_string();
    def.mWidgetName = mask.attribute("widgetName").as_string();
    def.mNode = mask.attribute("node").as_string();
    def.mX = mask.attribute("x").as_int();
    def.mY = mask.attribute("y").as_int();
    def.mMapLevelName = mask.attribute("mapLevelName").as_string();
    def.mOffsetX = mask.attribute("offsetX").as_float();
    def.mOffsetY = mask.attribute("offsetY").as_float();
    def.mAbsPositionX = mask.attribute("absPositionX").as_float();
    def.mAbsPositionY = mask.attribute("absPositionY").as_float();
    def.mUseAbsPosition = mask.attribute("useAbsPosition").as_bool();
    def.mAlignCenter = mask.attribute("alignCenter").as_bool();
    def.mOrientation = orientationOf(mask.attribute("orientation").as_string());
    return def;
}

// The in-game interface of the level being played, when the game state is
// the current state.
InGameUI* currentInGameUI() {
    AppStateManager* states = AppStateManager::instance();
    GameState* game = Tutorial::findGameState();
    // Null unless the game state is the current state and has a game, so a lesson started while
    // the map is current hides no interface.
    if (!states || !game || states->getCurrentState() != game || !game->getGame()) {
        return nullptr;
    }
    IngameInterface* ingame = game->getGame()->mIngameInterface;
    return ingame ? ingame->mPanel : nullptr;
}

bool boosterBarHasBooster() {
    InGameUI* panel = currentInGameUI();
    if (!panel || !panel->mBoosterPanel) {
        return false;
    }
    // A slot counts only when it holds a booster that is not used. A bar whose boosters are all
    // spent gives false.
    for (const IngameBoosterPanel::Slot& slot : panel->mBoosterPanel->mSlots) {
        if (slot.booster && !slot.used) {
            return true;
        }
    }
    return false;
}

AE::ISceneNode* windowScene(KX::UIWidget* window) {
    // A null widget, or a widget that is not a UI scene node, gives null.
    KX::UISceneNode* node = dynamic_cast<KX::UISceneNode*>(window);
    return node ? node->mSceneNode : nullptr;
}

} // namespace

// The output and input serializers go through the same two fields in the same order. The returned
// code is that of the last field only.
template <class Io> int Tutorial::LessonStateDef::fields(Io& io) {
    io.field("mId", mId);
    return io.field("mFinished", mFinished);
}

int Tutorial::LessonStateDef::save(SaveGameOutputSerializer& out) { return fields(out); }

int Tutorial::LessonStateDef::load(SaveGameInputSerializer& in) { return fields(in); }

// ---------------------------------------------------------------- Lesson

Tutorial::Lesson::Lesson() = default;

// Destroys the scene and window first, then the behaviours and mask the lesson owns.
Tutorial::Lesson::~Lesson() {
    releaseResources();
    delete mStartBehavior;
    delete mEndBehavior;
    delete mMask;
}

void Tutorial::Lesson::read(const pugi::xml_node& element) {
    mSceneFile = element.child("scene").attribute("filename").as_string();
    mWindowScript = element.child("lessonui").attribute("filename").as_string();
    mWindowTable = element.child("lessonui").attribute("tablename").as_string();
    const pugi::xml_attribute delay = element.attribute("delay");
    // No delay attribute gives 0, so the lesson shows on its first update after start once loaded.
    // A negative value such as -2 becomes 1.
    mDelay = delay ? delay.as_float() : 0.0f;
    if (mDelay < 0.0f) {
        mDelay = 1.0f;
    }
    mReusable = element.attribute("reusable").as_bool();
    mHideInterface = element.attribute("hideIngameInterface").as_bool();
    mNeedsBooster = element.attribute("needsBooster").as_bool();
    mId = element.attribute("id").as_int();
    mNextId = element.attribute("nextLessonID").as_int();
    const pugi::xml_node messages = element.child("messages");
    mStartMessage = messageKind(messages.attribute("startMessage").as_string());
    mEndMessage = messageKind(messages.attribute("endMessage").as_string());
    // Both create results are checked for null, which leaves the lesson without that behaviour.
    // Only the start behaviour receives the element for its settings.
    mStartBehavior = LessonBehavior::create(element.attribute("startBehavior").as_string(), this);
    if (mStartBehavior) {
        mStartBehavior->init(element);
    }
    mEndBehavior = LessonBehavior::create(element.attribute("endBehavior").as_string(), this);
    mLevelName = element.child("level").attribute("name").as_string();
    // Every read lesson gets a mask, even with no mask elements; then it only draws the shade.
    mMask = new LessonMask();
    for (const pugi::xml_node mask : element.child("MaskList").children("mask")) {
        mMaskDefs.push_back(readMaskDef(mask));
    }
}

// Each part loads once and only when named. mLoaded is set even when nothing is named, so a
// mask-only lesson can still show.
void Tutorial::Lesson::loadResources() {
    if (!mSceneFile.empty() && !mScene) {
        mScene = AE::loadScene(mSceneFile);
    }
    if (!mWindowScript.empty() && !mWindowTable.empty() && !mWindow) {
        mWindow = LessonUI::create(mWindowScript, mWindowTable, &LessonUI::holder());
    }
    mLoaded = true;
}

// A second call finds both pointers null. Clearing mLoaded makes onGameMessage skip the lesson
// until it is prepared again.
void Tutorial::Lesson::releaseResources() {
    delete mScene;
    mScene = nullptr;
    if (mWindow) {
        if (KX::UIManager* ui = KX::UIManager::instance()) {
            ui->destroyWidget(mWindow);
        }
        mWindow = nullptr;
    }
    mLoaded = false;
}

// Does not show the lesson: it sets mStarted so update counts the delay. The scene plays at once,
// and becoming current releases the previous current lesson's resources.
void Tutorial::Lesson::start() {
    if (mFinished) {
        return;
    }
    // A lesson the player could not end would hold the screen for good.
    if (mNeedsBooster && !boosterBarHasBooster()) {
        return;
    }
    if (mHideInterface) {
        if (InGameUI* panel = currentInGameUI()) {
            panel->hide();
        }
    }
    mStarted = true;
    if (Tutorial* tutorial = Tutorial::instance()) {
        tutorial->setCurrentLesson(this);
    }
    if (mScene) {
        mScene->play(true);
    }
}

void Tutorial::Lesson::hideFromScreen() {
    if (mScene) {
        mScene->stop(true);
    }
    if (mMask) {
        mMask->stopFade();
    }
    if (mWindow) {
        mWindow->hide();
    }
}

// mFinished is set before the behaviours run. With an end behaviour the lesson stays current;
// otherwise clearing the current lesson releases its resources.
void Tutorial::Lesson::finish() {
    mFinished = true;
    hideFromScreen();
    if (mStartBehavior) {
        mStartBehavior->finish();
    }
    if (mEndBehavior) {
        mEndBehavior->start();
    } else if (Tutorial* tutorial = Tutorial::instance()) {
        tutorial->setCurrentLesson(nullptr);
    }
}

// mFinished stays as it was, so the lesson can start again. The start behaviour only began once
// the lesson was shown, so only then is it finished. The current lesson is cleared only when it is
// this one.
void Tutorial::Lesson::abandon() {
    const bool wasShown = mShown;
    mStarted = false;
    mShown = false;
    mElapsed = 0.0f;
    hideFromScreen();
    if (wasShown && mStartBehavior) {
        mStartBehavior->finish();
    }
    if (Tutorial* tutorial = Tutorial::instance(); tutorial && tutorial->getCurrentLesson() == this) {
        tutorial->setCurrentLesson(nullptr);
    }
}

// The fade and the scene advance every frame. Orientation is checked every frame too, so the holes
// move when the screen turns.
void Tutorial::Lesson::update(float dt) {
    if (mMask) {
        mMask->updateFade(dt);
    }
    const bool landscape = Tutorial::isLandscapeScreen();
    if (landscape != mLandscape) {
        mLandscape = landscape;
        relayout();
    }
    if (mStarted) {
        mElapsed += dt;
        // Example: delay 1 and dt 0.25 show the lesson on the fourth update after start. While not
        // loaded, elapsed keeps growing, so it shows on the first update once loaded.
        if (mElapsed >= mDelay && mLoaded) {
            mElapsed = 0.0f;
            mStarted = false;
            mShown = true;
            if (mMask) {
                mMask->startFade();
            }
            if (mWindow) {
                LessonUI::show(mWindow);
            }
            // Places the holes when the lesson appears, not only on orientation changes.
            relayout();
            if (mStartBehavior) {
                mStartBehavior->start();
            }
        }
    }
    if (mScene) {
        mScene->update(dt);
    }
}

void Tutorial::Lesson::relayout() {
    if (!mMask) {
        return;
    }
    // Holes are rebuilt from scratch and the shade after all of them. Each def's orientation goes
    // to the mask with its hole.
    mMask->clearHoles();
    for (const MaskDef& def : mMaskDefs) {
        mMask->addHole(def.mFileName, def.mOrientation, def.mAlignCenter, getMaskPosition(def));
    }
    mMask->rebuildShade();
}

// Draws shade, then holes, then scene, with the window last and so on top.
void Tutorial::Lesson::draw() {
    if (mMask) {
        mMask->drawShade();
        mMask->drawHoles();
    }
    if (mScene) {
        AE::renderScene(mScene);
    }
    if (mWindow) {
        mWindow->render(true);
    }
}

bool Tutorial::Lesson::isForCurrentLevel() const {
    GameState* state = Tutorial::findGameState();
    // With no level open this is false, even for a lesson whose level name is empty.
    if (!state || !state->getGame() || !state->getGame()->mField) {
        return false;
    }
    return state->getGame()->mField->getLevelName() == mLevelName;
}

namespace {

// The board of the level in play, if a level is open.
const GameField* currentBoard() {
    GameState* state = Tutorial::findGameState();
    Match3GameExtension* game = state ? state->getGame() : nullptr;
    return game ? game->mField : nullptr;
}

} // namespace

KX::Vector2<float> Tutorial::Lesson::getMaskPosition(const MaskDef& def) const {
    KX::Vector2<float> position(0.0f, 0.0f);
    // With a parent name, the first root widget that has such a child is used. The position then
    // comes from the named child widget, else the named node of the parent's scene, else that
    // scene's first child. A parent that is not found leaves 0,0 before the offset.
    if (!def.mParentWidgetName.empty()) {
        KX::UIWidget* parent = nullptr;
        if (KX::UIManager* ui = KX::UIManager::instance()) {
            for (KX::UIWidget* root : ui->getRootWidgets()) {
                if (root && (parent = root->findChild(def.mParentWidgetName)) != nullptr) {
                    break;
                }
            }
        }
        AE::ISceneNode* parentScene = windowScene(parent);
        if (parent && !def.mWidgetName.empty()) {
            if (AE::ISceneNode* scene = windowScene(parent->findChild(def.mWidgetName))) {
                position = KX::Vector2<float>(scene->mPosX, scene->mPosY);
            }
        } else if (parentScene && !def.mNode.empty()) {
            if (AE::ISceneNode* node = parentScene->findChild(def.mNode)) {
                position = KX::Vector2<float>(node->mPosX, node->mPosY);
            }
        } else if (parentScene && !parentScene->getChildren().empty() && parentScene->getChildren().front()) {
            const AE::ISceneNode* first = parentScene->getChildren().front();
            position = KX::Vector2<float>(first->mPosX, first->mPosY);
        }
    } else {
        // Without a parent, the board cell plus the camera transform's m[2][0] and m[2][1] is
        // used. Example: cell (100,200) with camera (10,0) and offset (5,-5) gives (115,195).
        if (const GameField* field = currentBoard()) {
            position = field->cellToWorld(def.mX, def.mY);
            if (const Camera* camera = field->getCamera()) {
                position.x += camera->mTransform.m[2][0];
                position.y += camera->mTransform.m[2][1];
            }
        }
        MapState* map = Tutorial::findMapState();
        // The map level icon replaces the board position whenever the map state has a menu and a
        // name is given, even while a board exists.
        if (map && map->getLevelSelectionMenu() && !def.mMapLevelName.empty()) {
            position = map->getLevelSelectionMenu()->getLevelIconCentre(def.mMapLevelName);
        }
    }
    // The absolute flag overrides every computed position and the offset.
    if (def.mUseAbsPosition) {
        return KX::Vector2<float>(def.mAbsPositionX, def.mAbsPositionY);
    }
    return KX::Vector2<float>(position.x + def.mOffsetX, position.y + def.mOffsetY);
}

// ---------------------------------------------------------------- Tutorial

Tutorial::Tutorial() {
    // Lessons are read at construction, before the alignment exists.
    loadLessons();
    mAligment = new SceneAligment();
}

Tutorial::~Tutorial() {
    if (mDispatcher) {
        mDispatcher->unsubscribe(this);
    }
    // The current pointer is dropped first so no lesson is released through it while the lessons
    // are deleted.
    mCurrentLesson = nullptr;
    clearAlignedNodes();
    deleteLessons();
    delete mAligment;
}

void Tutorial::clearAlignedNodes() {
    if (mAligment) {
        for (AE::ISceneNode* node : mAlignedNodes) {
            mAligment->removeNode(node);
        }
    }
    mAlignedNodes.clear();
}

void Tutorial::alignNode(AE::ISceneNode* node) {
    if (!mAligment || !node) {
        return;
    }
    // Recorded so clearAlignedNodes removes exactly these nodes again.
    mAligment->addNode(SceneAligment::KeepX, SceneAligment::KeepY, node, false, false, false, 0.0f, 0.0f);
    mAlignedNodes.push_back(node);
}

void Tutorial::deleteLessons() {
    for (Lesson* lesson : mLessons) {
        delete lesson;
    }
    mLessons.clear();
}

int32_t Tutorial::messageKind(const std::string& name) {
    if (name == "load") {
        return int32_t(GameMessageType::LevelStarted);
    }
    if (name == "start") {
        return int32_t(GameMessageType::PlayStarted);
    }
    if (name == "swap") {
        return int32_t(GameMessageType::MoveMade);
    }
    return 0;
}

bool Tutorial::isLandscapeScreen() {
    const KX::Vector2<float> screen = LessonMask::screenSize();
    // A square screen counts as portrait.
    return screen.y < screen.x;
}

GameState* Tutorial::findGameState() {
    AppStateManager* states = AppStateManager::instance();
    return states ? dynamic_cast<GameState*>(states->findGameState()) : nullptr;
}

MapState* Tutorial::findMapState() {
    AppStateManager* states = AppStateManager::instance();
    return states ? dynamic_cast<MapState*>(states->findMapState()) : nullptr;
}

size_t Tutorial::loadLessonsFromText(const char* text, size_t size) {
    // The old lessons go even when the new text fails to parse. Lessons keep document order, so
    // with duplicate ids findLesson returns the first.
    deleteLessons();
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(text, size);
    if (!parsed) {
        return 0;
    }
    for (const pugi::xml_node element : document.child("root").child("Lessons").children("Lesson")) {
        Lesson* lesson = new Lesson();
        lesson->read(element);
        mLessons.push_back(lesson);
    }
    return mLessons.size();
}

void Tutorial::loadLessons() {
    deleteLessons();
    KX::FileSystem* fs = KX::FileSystem::instance();
    char* buffer = nullptr;
    // A non-zero result or a null buffer leaves no lessons. The buffer is read as nul-terminated
    // text and freed here.
    if (!fs || fs->readFile(kLessonsResource, buffer) != 0 || !buffer) {
        return;
    }
    loadLessonsFromText(buffer, std::strlen(buffer));
    delete[] buffer;
}

void Tutorial::setCurrentLesson(Lesson* lesson) {
    // The nodes leave the alignment before the scenes that hold them go.
    clearAlignedNodes();
    if (mCurrentLesson) {
        mCurrentLesson->releaseResources();
    }
    mCurrentLesson = lesson;
    if (!lesson) {
        return;
    }
    // Only the first child of the lesson's scene and of its window's scene is aligned.
    if (lesson->mScene && !lesson->mScene->getChildren().empty()) {
        alignNode(lesson->mScene->getChildren().front());
    }
    AE::ISceneNode* window = windowScene(lesson->mWindow);
    if (window && !window->getChildren().empty()) {
        alignNode(window->getChildren().front());
    }
}

Tutorial::Lesson* Tutorial::findLesson(int32_t id) const {
    for (Lesson* lesson : mLessons) {
        if (lesson->mId == id) {
            return lesson;
        }
    }
    return nullptr;
}

void Tutorial::startLessonById(int32_t id) {
    if (Lesson* lesson = findLesson(id)) {
        lesson->start();
    }
}

void Tutorial::finishCurrentLessonIf(std::initializer_list<int32_t> ids) {
    if (!mCurrentLesson) {
        return;
    }
    // Only the first matching id matters; the lesson is finished once.
    for (int32_t id : ids) {
        if (mCurrentLesson->mId == id) {
            mCurrentLesson->finish();
            return;
        }
    }
}

void Tutorial::prepareLessons(std::initializer_list<int32_t> ids) {
    for (int32_t id : ids) {
        Lesson* lesson = findLesson(id);
        // Ids with no lesson and lessons already loaded are skipped.
        if (lesson && !lesson->mLoaded) {
            lesson->loadResources();
        }
    }
}

void Tutorial::finishMapLesson1007() {
    Lesson* lesson = findLesson(1007);
    // A lesson still waiting out its delay is not shown, so it is left running.
    if (lesson && lesson->mShown) {
        lesson->finish();
    }
}

void Tutorial::prepareLevelLessons(const std::string& levelName) {
    for (Lesson* lesson : mLessons) {
        if (lesson->mLevelName != levelName) {
            continue;
        }
        // Reusable lessons of the level are reset so they run on every play of it. Finished
        // non-reusable ones still load but are skipped by onGameMessage.
        if (lesson->mReusable) {
            lesson->mFinished = false;
            lesson->mShown = false;
        }
        if (!lesson->mLoaded) {
            lesson->loadResources();
        }
    }
}

void Tutorial::onGameMessage(GameMessage& message) {
    const int32_t kind = message.mType;
    // Preparing here, before the lesson loop below, lets the same level-start message start that
    // level's lessons.
    if (kind == int32_t(GameMessageType::LevelStarted)) {
        GameState* state = findGameState();
        if (state && state->getGame() && state->getGame()->mField) {
            prepareLevelLessons(state->getGame()->mField->getLevelName());
        }
    }
    // A level's lesson does not outlive the level: the windows that follow
    // its end must not sit under it.
    if ((kind == int32_t(GameMessageType::LevelWon) || kind == int32_t(GameMessageType::LevelLost)) &&
        mCurrentLesson && !mCurrentLesson->mFinished && mCurrentLesson->isForCurrentLevel()) {
        mCurrentLesson->abandon();
    }
    if (kind == int32_t(GameMessageType::LessonClosed) && mCurrentLesson) {
        Lesson* closing = mCurrentLesson;
        closing->finish();
        // Its end behaviour kept it: it lets go of the screen but keeps its
        // resources, so it can run again without being prepared.
        if (mCurrentLesson == closing) {
            mCurrentLesson = nullptr;
        }
    }
    for (Lesson* lesson : mLessons) {
        // Finished one-time lessons and unloaded lessons ignore every message.
        if ((lesson->mFinished && !lesson->mReusable) || !lesson->mLoaded) {
            continue;
        }
        if (kind == lesson->mStartMessage) {
            // Only play-start messages require the lesson's level to be the one in play; other
            // start messages start it anywhere.
            if (kind != int32_t(GameMessageType::PlayStarted) || lesson->isForCurrentLevel()) {
                lesson->start();
            }
        } else if (kind == lesson->mEndMessage && lesson->mShown) {
            lesson->finish();
        }
    }
}

void Tutorial::drawCurrentLesson() {
    if (mCurrentLesson && mCurrentLesson->mShown && !mCurrentLesson->mFinished) {
        mCurrentLesson->draw();
    }
}

void Tutorial::saveState(SaveGameOutputSerializer& out) {
    mLessonsStateDef.clear();
    for (const Lesson* lesson : mLessons) {
        LessonStateDef state;
        state.mId = lesson->mId;
        // Reusable lessons are stored as not finished, so they come again after loading.
        state.mFinished = lesson->mFinished && !lesson->mReusable;
        mLessonsStateDef.push_back(state);
    }
    TutorialStateRecord record(mLessonsStateDef);
    out.saveObject("Tutorial", record);
}

void Tutorial::loadState(SaveGameInputSerializer& in) {
    // The previous profile's lessons go with their resources.
    clearAlignedNodes();
    mCurrentLesson = nullptr;
    loadLessons();
    mLessonsStateDef.clear();
    TutorialStateRecord record(mLessonsStateDef);
    in.loadObject("Tutorial", record);
    // Stored ids with no lesson are ignored, and lessons missing from the save stay unfinished.
    // The reloaded lessons hold no resources until prepared.
    for (const LessonStateDef& state : mLessonsStateDef) {
        if (Lesson* lesson = findLesson(state.mId)) {
            lesson->mFinished = state.mFinished;
        }
    }
}

} // namespace M3
