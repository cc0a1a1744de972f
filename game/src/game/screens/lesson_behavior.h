// What a tutorial lesson does to the game while it is shown (start
// behaviour: lock the board to a zone, limit UI input to a rectangle, keep
// map clicks on one level) and what follows when it ends (end behaviour).
#pragma once

#include "game/screens/tutorial.h"

#include <cstdint>
#include <string>

namespace pugi {
class xml_node;
}

namespace M3 {

class LessonBehavior {
public:
    explicit LessonBehavior(Tutorial::Lesson* lesson) : mLesson(lesson) {}
    virtual ~LessonBehavior() = default;
    LessonBehavior(const LessonBehavior&) = delete;
    LessonBehavior& operator=(const LessonBehavior&) = delete;

    virtual void init(const pugi::xml_node& element) = 0;
    virtual void start() = 0;
    virtual void finish() = 0;
    virtual const char* getName() const = 0;

    // The behaviour of that class name, or null for any other name.
    static LessonBehavior* create(const std::string& className, Tutorial::Lesson* lesson);

    Tutorial::Lesson* mLesson;
};

// Lets the pointer reach the UI only inside the lesson window's
// "tutorial_wnd" node or, without a window, inside the named mask hole.
class UILesson : public LessonBehavior {
public:
    using LessonBehavior::LessonBehavior;
    void init(const pugi::xml_node& element) override;
    void start() override;
    void finish() override;
    const char* getName() const override { return "UILesson"; }

    std::string mMaskName;
};

// Stops the level clock and lets the board take input only inside one zone.
class GamefieldLesson : public LessonBehavior {
public:
    explicit GamefieldLesson(Tutorial::Lesson* lesson) : LessonBehavior(lesson), mUILesson(lesson) {}
    void init(const pugi::xml_node& element) override;
    void start() override;
    void finish() override;
    const char* getName() const override { return "GamefieldLesson"; }

    int32_t mX1 = 0;
    int32_t mY1 = 0;
    int32_t mX2 = 0;
    int32_t mY2 = 0;
    UILesson mUILesson;
};

// Leaves only the lesson's level clickable on the map and scrolls to it.
class MapLesson : public LessonBehavior {
public:
    explicit MapLesson(Tutorial::Lesson* lesson) : LessonBehavior(lesson), mUILesson(lesson) {}
    void init(const pugi::xml_node& element) override;
    void start() override;
    void finish() override;
    const char* getName() const override { return "MapLesson"; }

    UILesson mUILesson;
};

// Brings the hidden in-game interface back, then acts as a board lesson.
class ShowIngameUILessonBehavior : public LessonBehavior {
public:
    explicit ShowIngameUILessonBehavior(Tutorial::Lesson* lesson) : LessonBehavior(lesson), mGamefieldLesson(lesson) {}
    void init(const pugi::xml_node& element) override;
    void start() override;
    void finish() override;
    const char* getName() const override { return "ShowIngameUILessonBehavior"; }

    GamefieldLesson mGamefieldLesson;
};

// Starts the lesson's next lesson, or leaves no lesson current.
class StartNextLessonBehavior : public LessonBehavior {
public:
    using LessonBehavior::LessonBehavior;
    void init(const pugi::xml_node& element) override { (void)element; }
    void start() override;
    void finish() override {}
    const char* getName() const override { return "StartNextLessonBehavior"; }
};

} // namespace M3
