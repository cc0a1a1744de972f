// Tutorial lessons: short scenes, an optional window and a screen mask that
// start on game messages or when a screen asks for them by id, and finish on
// another message, their window's button or a screen's request. Finished
// lessons are remembered per profile.
#pragma once

#include "game/shell/save_game_serializer.h"
#include "game/shell/tutorial_hooks.h"
#include "singleton.h"
#include "vector2.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace AE {
class ISceneNode;
}

namespace KX {
class UIWidget;
}

namespace pugi {
class xml_node;
}

namespace M3 {

class LessonBehavior;
class LessonMask;
class SceneAligment;
class GameState;
class MapState;

class Tutorial : public TutorialHooks, public KX::Singleton<Tutorial> {
public:
    static constexpr const char* kLessonsResource = "tutorial_xml";

    // Where one hole of a lesson's mask sits and what it shows.
    struct MaskDef {
        std::string mFileName;
        std::string mParentWidgetName;
        std::string mWidgetName;
        std::string mNode;
        int32_t mX = 0;
        int32_t mY = 0;
        std::string mMapLevelName;
        float mOffsetX = 0.0f;
        float mOffsetY = 0.0f;
        float mAbsPositionX = 0.0f;
        float mAbsPositionY = 0.0f;
        bool mUseAbsPosition = false;
        bool mAlignCenter = false;
        // 0 both orientations, 1 landscape only, 2 portrait only.
        int32_t mOrientation = 0;
    };

    class LessonStateDef final : public ISaveGameRecord {
    public:
        int save(SaveGameOutputSerializer& out) override;
        int load(SaveGameInputSerializer& in) override;
        // The stored members in stored order, for save() and load() alike.
        template <class Io> int fields(Io& io);

        int32_t mId = 0;
        bool mFinished = false;
    };

    class Lesson {
    public:
        Lesson();
        ~Lesson();
        Lesson(const Lesson&) = delete;
        Lesson& operator=(const Lesson&) = delete;

        void read(const pugi::xml_node& element);
        void loadResources();
        // Drops the scene and the window; the lesson must be prepared again.
        void releaseResources();
        void start();
        void finish();
        // Stops without counting as seen: the lesson comes again next time.
        void abandon();
        void update(float dt);
        void relayout();
        void draw();
        bool isForCurrentLevel() const;
        KX::Vector2<float> getMaskPosition(const MaskDef& def) const;
        // Stops the scene and the mask's fade and hides the window.
        void hideFromScreen();

        bool mFinished = false;
        bool mStarted = false;
        bool mShown = false;
        float mElapsed = 0.0f;
        float mDelay = 1.0f;
        AE::ISceneNode* mScene = nullptr;
        KX::UIWidget* mWindow = nullptr;
        std::string mLevelName;
        int32_t mId = 0;
        int32_t mNextId = -1;
        LessonMask* mMask = nullptr;
        std::vector<MaskDef> mMaskDefs;
        bool mLoaded = false;
        std::string mSceneFile;
        std::string mWindowScript;
        std::string mWindowTable;
        bool mLandscape = false;
        bool mHideInterface = false;
        bool mReusable = false;
        // Points at the booster bar and ends with a booster's click: it only
        // starts while the bar holds a booster the player can click.
        bool mNeedsBooster = false;
        int32_t mStartMessage = 0;
        int32_t mEndMessage = 0;
        LessonBehavior* mStartBehavior = nullptr;
        LessonBehavior* mEndBehavior = nullptr;
    };

    Tutorial();
    ~Tutorial() override;

    void onGameMessage(GameMessage& message) override;

    void setCurrentLesson(Lesson* lesson);
    Lesson* getCurrentLesson() const { return mCurrentLesson; }
    bool isLessonActive() const override { return mCurrentLesson != nullptr; }
    // The first lesson with the id, or null.
    Lesson* findLesson(int32_t id) const;
    void startLessonById(int32_t id);
    // Finishes the current lesson when it has one of the ids.
    void finishCurrentLessonIf(std::initializer_list<int32_t> ids) override;
    // Loads the resources of the lessons with the ids that are not loaded yet.
    void prepareLessons(std::initializer_list<int32_t> ids);
    void finishMapLesson1007();
    void prepareLevelLessons(const std::string& levelName);
    const std::vector<Lesson*>& getLessons() const { return mLessons; }

    void saveState(SaveGameOutputSerializer& out) override;
    void loadState(SaveGameInputSerializer& in) override;

    // Replaces the lessons by those of the document text; text that does not
    // parse leaves no lessons. Returns the number of lessons read.
    size_t loadLessonsFromText(const char* text, size_t size);
    void loadLessons();
    // The current lesson, when shown and not finished, over the screen.
    void drawCurrentLesson() override;

    // The application's game and map states as their own types, or null.
    static GameState* findGameState();
    static MapState* findMapState();
    // "load", "start" and "swap" name game messages 4, 5 and 6; others none.
    static int32_t messageKind(const std::string& name);
    static bool isLandscapeScreen();

private:
    void deleteLessons();
    void clearAlignedNodes();
    void alignNode(AE::ISceneNode* node);

    std::vector<Lesson*> mLessons;
    // Keeps the current lesson's scene and window in place on the screen.
    SceneAligment* mAligment = nullptr;
    std::vector<AE::ISceneNode*> mAlignedNodes;
    Lesson* mCurrentLesson = nullptr;
    std::vector<LessonStateDef> mLessonsStateDef;
};

} // namespace M3
