// Tutorial lessons: when they start and in which order, what their
// behaviours let the player touch, the shape of their masks, the seen state
// kept per profile, and what broken lesson data or saves lead to.
#include "level_test_support.h"
#include "shipped_ui_scope.h"

#include "config_manager.h"
#include "file_system.h"
#include "sprite.h"
#include "sprite_manager.h"
#include "game/core/game_field_controller.h"
#include "game/core/level_stats.h"
#include "game/level/game_state.h"
#include "game/level/ingame_booster_panel.h"
#include "game/screens/lesson_behavior.h"
#include "game/screens/lesson_mask.h"
#include "game/widgets/modal_ui_shader.h"
#include "game/screens/tutorial.h"
#include "game/shell/app_state_manager.h"
#include "game/shell/game_message.h"
#include "game/shell/save_game_input_serializer.h"
#include "game/shell/save_game_output_serializer.h"
#include "ui/lex_binded_function_manager.h"
#include "ui/ui_manager.h"
#include "ui/ui_pc_controller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using M3::Tutorial;

// Level goal of one million points. No move made in these tests comes near it, so a level stays in
// play while lessons start and finish.
std::string unreachable() { return LevelTest::goalXml("LevelGoalScoreNPoints", "mTargetPoints", 1000000); }

// Wraps lesson elements in the root and Lessons nodes the loader reads. An empty argument gives a
// file with no lessons.
std::string lessonsXml(const std::string& lessons) { return "<root><Lessons>" + lessons + "</Lessons></root>"; }

// A configured screen of the given size, as the lessons and masks read it.
class ScreenConfig {
public:
    // The single platform entry must exist before set() takes its address. The vector is resized
    // only here, so the pointer set() stores stays valid for the object's life.
    ScreenConfig(int width, int height) {
        mConfig.mPlatforms.resize(1);
        set(width, height);
    }
    // Can be called again mid-test to turn the screen, as the orientation test does. The current
    // platform is re-pointed each time, though it is always the same entry.
    void set(int width, int height) {
        mConfig.mPlatforms[0].width = width;
        mConfig.mPlatforms[0].height = height;
        mConfig.mCurrentPlatform = &mConfig.mPlatforms[0];
    }

private:
    KX::ConfigManager mConfig;
};

// Lessons without any game state: parsing, ids, behaviours and saves.
class TutorialTest : public testing::Test {
protected:
    // Parses the text as a whole lessons file and returns the tutorial so calls can chain.
    Tutorial& load(const std::string& lessons) {
        tutorial.loadLessonsFromText(lessons.data(), lessons.size());
        return tutorial;
    }
    // Looks a lesson up by its numeric id. A missing id records a test failure naming the id
    // before the reference is formed.
    Tutorial::Lesson& lesson(int id) {
        Tutorial::Lesson* found = tutorial.findLesson(id);
        EXPECT_NE(found, nullptr) << "lesson " << id;
        return *found;
    }
    // Serializes only the tutorial's seen state into a fresh save document and returns it as XML
    // text, so tests can search it or feed it back to restore().
    std::string saved() {
        SaveGameOutputSerializer out;
        tutorial.saveState(out);
        return out.toXml();
    }
    // Parses the XML into an input serializer and lets the tutorial read its state from it. The
    // save tests use this for both good and damaged documents.
    void restore(const std::string& xml) {
        SaveGameInputSerializer in;
        in.parse(xml.data(), xml.size());
        tutorial.loadState(in);
    }

    // Members are built in declaration order, so the log capture, content and screen exist before
    // the tutorial is constructed and are destroyed after it.
    KXTest::LogCapture log;
    BoardTest::Content content;
    ScreenConfig screen{1024, 768};
    Tutorial tutorial;
};

// One file covers most attributes: boolean flags written as "yes", "T" and "1", message names
// turned into message kinds, a start behaviour reading its own child nodes, and three masks with
// different orientation strings.
TEST_F(TutorialTest, ReadsLessonsInFileOrderWithTheirDefaults) {
    load(lessonsXml(R"(
        <Lesson id="7" nextLessonID="8" delay="-2" reusable="yes" hideIngameInterface="T"
                startBehavior="GamefieldLesson" endBehavior="StartNextLessonBehavior">
          <scene filename="s_xml"/><lessonui filename="w_ui" tablename="W"/>
          <messages startMessage="start" endMessage="swap"/><level name="level_a"/>
          <widget mask="hole"/><zone x1="2" y1="3" x2="4"/>
          <MaskList><mask filename="disc" orientation="h" alignCenter="1" x="3" offsetX="1.5"/>
                    <mask orientation="v"/><mask orientation="x"/></MaskList>
        </Lesson>
        <Lesson id="8" startBehavior="NoSuchBehavior" endBehavior="">
          <messages startMessage="load" endMessage="later"/>
        </Lesson>
        <Lesson id="0x10" delay="2.5"/>)"));
    ASSERT_EQ(tutorial.getLessons().size(), 3u);
    const Tutorial::Lesson& a = lesson(7);
    EXPECT_EQ(a.mNextId, 8);
    EXPECT_FLOAT_EQ(a.mDelay, 1.0f) << "a negative delay becomes one second";
    EXPECT_TRUE(a.mReusable);
    EXPECT_TRUE(a.mHideInterface);
    // Lesson 7 writes "start" and "swap", which the test expects as kinds 5 and 6. Lesson 8 below
    // shows "load" as 4 and an unrecognised name, "later", as 0.
    EXPECT_EQ(a.mStartMessage, 5);
    EXPECT_EQ(a.mEndMessage, 6);
    EXPECT_EQ(a.mLevelName, "level_a");
    EXPECT_EQ(a.mSceneFile, "s_xml");
    EXPECT_EQ(a.mWindowTable, "W");
    ASSERT_NE(a.mStartBehavior, nullptr);
    EXPECT_STREQ(a.mStartBehavior->getName(), "GamefieldLesson");
    // The cast holds only because getName() was just checked to be "GamefieldLesson". The zone and
    // the widget mask come from the lesson's zone and widget nodes.
    const auto* zone = static_cast<const M3::GamefieldLesson*>(a.mStartBehavior);
    EXPECT_EQ(zone->mX1, 2);
    EXPECT_EQ(zone->mY1, 3);
    EXPECT_EQ(zone->mX2, 4);
    EXPECT_EQ(zone->mY2, 0) << "a missing zone attribute is 0";
    EXPECT_EQ(zone->mUILesson.mMaskName, "hole");
    ASSERT_NE(a.mEndBehavior, nullptr);
    EXPECT_STREQ(a.mEndBehavior->getName(), "StartNextLessonBehavior");
    ASSERT_EQ(a.mMaskDefs.size(), 3u);
    // "h" gives 1 and "v" gives 2. Any other string, here "x", falls back to 0.
    EXPECT_EQ(a.mMaskDefs[0].mOrientation, 1);
    EXPECT_TRUE(a.mMaskDefs[0].mAlignCenter);
    EXPECT_EQ(a.mMaskDefs[0].mX, 3);
    EXPECT_FLOAT_EQ(a.mMaskDefs[0].mOffsetX, 1.5f);
    EXPECT_EQ(a.mMaskDefs[1].mOrientation, 2);
    EXPECT_EQ(a.mMaskDefs[2].mOrientation, 0);

    const Tutorial::Lesson& b = lesson(8);
    EXPECT_EQ(b.mStartBehavior, nullptr) << "an unknown class name gives no behaviour";
    EXPECT_EQ(b.mEndBehavior, nullptr);
    EXPECT_EQ(b.mStartMessage, 4);
    EXPECT_EQ(b.mEndMessage, 0);
    EXPECT_FLOAT_EQ(b.mDelay, 0.0f) << "a missing delay shows the lesson on its first update";
    EXPECT_EQ(b.mNextId, 0);
    // "0x10" is parsed as 16, so the lesson is found under id 16, not 10.
    EXPECT_FLOAT_EQ(lesson(16).mDelay, 2.5f) << "ids may be written in hexadecimal";
}

TEST_F(TutorialTest, MissingOrBrokenLessonDataLeavesNoLessonsAndIgnoresMessages) {
    // No "tutorial_xml" in the content at all.
    tutorial.loadLessons();
    EXPECT_TRUE(tutorial.getLessons().empty());

    // The document is cut off mid-tag, and the failed parse leaves the lesson list empty rather
    // than half-filled.
    content.add("tutorial_xml", "<root><Lessons><Lesson id=\"1\"></Less");
    tutorial.loadLessons();
    EXPECT_TRUE(tutorial.getLessons().empty());

    // With no lessons, none of these message kinds may start or finish anything. Starting an
    // unknown id likewise leaves no current lesson.
    for (int kind : {4, 5, 6, 25}) {
        M3::GameMessage message;
        message.mType = kind;
        tutorial.onGameMessage(message);
    }
    EXPECT_EQ(tutorial.getCurrentLesson(), nullptr);
    tutorial.startLessonById(1);
    EXPECT_EQ(tutorial.getCurrentLesson(), nullptr);

    // A second add under the same name replaces the broken text. loadLessons reads the resource
    // again on each call.
    content.add("tutorial_xml", lessonsXml("<Lesson id=\"3\"/>"));
    tutorial.loadLessons();
    EXPECT_EQ(tutorial.getLessons().size(), 1u) << "the resource is read through the file system";
}

// A lesson becomes current in start(). Its mShown turns true only once its accumulated update time
// reaches its delay and its resources are loaded.
TEST_F(TutorialTest, ALessonShowsOnlyAfterItsDelayAndOnceItIsPrepared) {
    load(lessonsXml(R"(<Lesson id="1" delay="0.5"/><Lesson id="2"/><Lesson id="3" delay="-1"/>)"));
    Tutorial::Lesson& timed = lesson(1);
    // prepareLessons loads resources for the listed ids and marks them mLoaded, which update()
    // waits for.
    tutorial.prepareLessons({1, 2, 3});
    timed.start();
    EXPECT_EQ(tutorial.getCurrentLesson(), &timed);
    // Delay 0.5: after 0.25 s the total is 0.25, still short. The second 0.25 brings it to 0.5 and
    // the lesson shows.
    timed.update(0.25f);
    EXPECT_FALSE(timed.mShown);
    timed.update(0.25f);
    EXPECT_TRUE(timed.mShown);
    // Showing clears mStarted. The flag marks a lesson that was started but is not yet shown, as
    // the late lesson below confirms.
    EXPECT_FALSE(timed.mStarted);

    // Becoming current releases the previous lesson's resources.
    Tutorial::Lesson& immediate = lesson(2);
    immediate.start();
    EXPECT_FALSE(timed.mLoaded);
    immediate.update(0.0f);
    EXPECT_TRUE(immediate.mShown) << "no delay: shown on the first update";

    Tutorial::Lesson& negative = lesson(3);
    negative.start();
    // Delay -1 becomes one second, as in the parsing test. At 0.99 s the lesson stays hidden, and
    // the extra 0.02 s crosses 1.0.
    negative.update(0.99f);
    EXPECT_FALSE(negative.mShown);
    negative.update(0.02f);
    EXPECT_TRUE(negative.mShown);

    // Started by id before it was prepared: current, but it waits.
    Tutorial::Lesson& late = lesson(1);
    // Reset by hand so the lesson can be watched becoming shown again. Its resources were dropped
    // when lesson 2 became current.
    late.mShown = false;
    tutorial.startLessonById(1);
    EXPECT_EQ(tutorial.getCurrentLesson(), &late);
    // Five seconds is far past any delay here, so only the missing resources hold the lesson back.
    late.update(5.0f);
    EXPECT_FALSE(late.mShown);
    EXPECT_TRUE(late.mStarted) << "still waiting for its resources";
    late.loadResources();
    late.update(0.0f);
    EXPECT_TRUE(late.mShown);

    // Starting the current lesson again drops its own resources.
    late.mShown = false;
    late.start();
    EXPECT_FALSE(late.mLoaded);
    EXPECT_EQ(tutorial.getCurrentLesson(), &late);
}

TEST_F(TutorialTest, FinishedLessonsDoNotStartAgain) {
    load(lessonsXml(R"(<Lesson id="1"/>)"));
    tutorial.prepareLessons({1});
    tutorial.startLessonById(1);
    lesson(1).update(0.0f);
    // finish() marks the lesson finished and releases it. A finished lesson is skipped by
    // startLessonById even after being prepared again.
    lesson(1).finish();
    EXPECT_EQ(tutorial.getCurrentLesson(), nullptr) << "without an end behaviour no lesson stays current";
    EXPECT_FALSE(lesson(1).mLoaded);
    tutorial.prepareLessons({1});
    tutorial.startLessonById(1);
    EXPECT_EQ(tutorial.getCurrentLesson(), nullptr);
}

// The id lists name the lessons a screen handles. finishCurrentLessonIf ends the current lesson
// only when its id is in the list: 1001 is in the second list but not the first.
TEST_F(TutorialTest, ScreensFinishOnlyTheLessonsTheyHandle) {
    load(lessonsXml(R"(<Lesson id="1016"/><Lesson id="1001"/><Lesson id="1007"/>)"));
    tutorial.prepareLessons({1016, 1001, 1007});
    tutorial.startLessonById(1001);
    tutorial.finishCurrentLessonIf({1011, 1016});
    EXPECT_EQ(tutorial.getCurrentLesson(), &lesson(1001));
    EXPECT_FALSE(lesson(1001).mFinished);
    tutorial.finishCurrentLessonIf({1001, 1017});
    EXPECT_TRUE(lesson(1001).mFinished);
    EXPECT_EQ(tutorial.getCurrentLesson(), nullptr);

    // The map interface ends 1007 only once it is shown.
    tutorial.startLessonById(1007);
    // Before its first update, lesson 1007 is not shown and this call leaves it running. After
    // update(0) it is shown, and the same call finishes it.
    tutorial.finishMapLesson1007();
    EXPECT_FALSE(lesson(1007).mFinished);
    lesson(1007).update(0.0f);
    tutorial.finishMapLesson1007();
    EXPECT_TRUE(lesson(1007).mFinished);
}

TEST_F(TutorialTest, TheBoosterBarClickEndsTheBoosterLesson) {
    load(lessonsXml(R"(<Lesson id="1016"/><Lesson id="5"/>)"));
    tutorial.prepareLessons({1016, 5});
    // The panel is built with nullptr, and only its button handler is used. Clicking button 0
    // leaves lesson 5 running but finishes lesson 1016 when that lesson is current.
    M3::IngameBoosterPanel panel(nullptr);
    tutorial.startLessonById(5);
    panel.onButtonClick(0);
    EXPECT_FALSE(lesson(5).mFinished) << "another lesson is left alone";
    tutorial.startLessonById(1016);
    panel.onButtonClick(0);
    EXPECT_TRUE(lesson(1016).mFinished);
    EXPECT_EQ(tutorial.getCurrentLesson(), nullptr);
}

TEST_F(TutorialTest, LessonClosedMessageEndsTheCurrentLesson) {
    load(lessonsXml(R"(<Lesson id="1"/>)"));
    tutorial.prepareLessons({1});
    tutorial.startLessonById(1);
    // The message goes straight to onGameMessage, without any bus, and ends whatever lesson is
    // current.
    M3::GameMessage closed;
    closed.mType = M3::GameMessageType::LessonClosed;
    tutorial.onGameMessage(closed);
    EXPECT_TRUE(lesson(1).mFinished);
    EXPECT_EQ(tutorial.getCurrentLesson(), nullptr);
}

// StartNextLessonBehavior, on finish, starts mNextId when a lesson with that id exists and is not
// finished. Next id 99, next id 0 and a seen next lesson all leave nothing current.
TEST_F(TutorialTest, TheNextLessonFollowsOnlyWhenItCanRun) {
    load(lessonsXml(R"(
        <Lesson id="1" nextLessonID="2" endBehavior="StartNextLessonBehavior"/>
        <Lesson id="2"/>
        <Lesson id="3" nextLessonID="99" endBehavior="StartNextLessonBehavior"/>
        <Lesson id="4" nextLessonID="0" endBehavior="StartNextLessonBehavior"/>)"));
    tutorial.prepareLessons({1, 2, 3, 4});
    tutorial.startLessonById(1);
    lesson(1).finish();
    EXPECT_EQ(tutorial.getCurrentLesson(), &lesson(2));
    EXPECT_TRUE(lesson(2).mStarted);

    tutorial.startLessonById(3);
    lesson(3).finish();
    EXPECT_EQ(tutorial.getCurrentLesson(), nullptr) << "a next id that no lesson has";
    tutorial.startLessonById(4);
    lesson(4).finish();
    EXPECT_EQ(tutorial.getCurrentLesson(), nullptr) << "next id 0 means none";

    // Lesson 2 was seen already: finishing 1 again must not leave 1 current.
    lesson(2).mFinished = true;
    lesson(1).mFinished = false;
    // Prepared again because finish() released lesson 1's resources.
    tutorial.prepareLessons({1});
    tutorial.startLessonById(1);
    lesson(1).finish();
    EXPECT_EQ(tutorial.getCurrentLesson(), nullptr);
}

// Mask sprites of the sizes the holes of these tests take.
void addMaskSprites(BoardTest::Content& content) {
    // Sprite script the masks read hole sizes from. "frame" has fractional sizes so the
    // input-rectangle test can show truncation, and "landscape" serves the orientation test.
    content.addFile("mask_sprites", "mask_sprites.lua",
                    "disc = { Size = { 100, 100 } }\n"
                    "a = { Size = { 200, 200 } }\n"
                    "b = { Size = { 200, 150 } }\n"
                    "landscape = { Size = { 100, 100 } }\n"
                    "frame = { Size = { 100.2, 50.3 } }\n");
}

TEST_F(TutorialTest, UILessonLimitsUIInputToItsHoleUntilItEnds) {
    // The function manager, UI manager and sprite manager live only for this test. The UILesson
    // behaviour sets and clears the input rectangle on the UI manager's PC controller.
    KX::LexBindedFunctionManager functions;
    KX::UIManager ui;
    KX::UIPCController* controller = ui.getPCController();
    ASSERT_NE(controller, nullptr);
    KX::SpriteManager<KX::Sprite> sprites;
    addMaskSprites(content);
    load(lessonsXml(R"(<Lesson id="1" startBehavior="UILesson"><widget mask="frame"/></Lesson>
                       <Lesson id="2" startBehavior="UILesson"><widget mask="other"/></Lesson>)"));
    // A hole from (10.7, 20.2) to (110.9, 70.5).
    lesson(1).mMask->addHole("frame", 0, false, KX::Vector2<float>(10.7f, 20.2f));
    // The hole's edges are truncated toward zero: 10.7 becomes 10, 20.2 becomes 20, 110.9 (10.7 +
    // 100.2) becomes 110 and 70.5 (20.2 + 50.3) becomes 70. The rectangle stores left, top, right,
    // bottom.
    lesson(1).mStartBehavior->start();
    EXPECT_TRUE(controller->mUseInputRect);
    EXPECT_EQ(controller->mInputRect[0], 10);
    EXPECT_EQ(controller->mInputRect[1], 20);
    EXPECT_EQ(controller->mInputRect[2], 110);
    EXPECT_EQ(controller->mInputRect[3], 70);
    lesson(1).mStartBehavior->finish();
    EXPECT_FALSE(controller->mUseInputRect);

    // No hole of that name: input stays restricted to the previous rectangle.
    lesson(2).mStartBehavior->start();
    EXPECT_TRUE(controller->mUseInputRect);
    EXPECT_EQ(controller->mInputRect[2], 110);
    // finish() turns the restriction off whichever rectangle was in place, including one left over
    // from an earlier lesson.
    lesson(2).mStartBehavior->finish();
    EXPECT_FALSE(controller->mUseInputRect);
}

TEST_F(TutorialTest, AnActiveLessonKeepsTheScreenUndimmed) {
    // The shader checks for a current lesson each time show() runs. With lesson 1 current it stays
    // undimmed, and after finish() the next show() dims.
    M3::ModalUIShader shader;
    load(lessonsXml(R"(<Lesson id="1"/>)"));
    tutorial.prepareLessons({1});
    tutorial.startLessonById(1);
    shader.show();
    EXPECT_FALSE(shader.mDimmed);
    lesson(1).finish();
    shader.show();
    EXPECT_TRUE(shader.mDimmed);
}

TEST_F(TutorialTest, SeenLessonsSurviveASaveButReusableOnesDoNot) {
    const std::string lessons = lessonsXml(R"(<Lesson id="1"/><Lesson id="2" reusable="1"/><Lesson id="3"/>)");
    content.add("tutorial_xml", lessons);
    tutorial.loadLessons();
    // Lessons 1 and 2 are marked seen before saving. The saved list holds an entry for each of the
    // three lessons, indexed from _0.
    lesson(1).mFinished = true;
    lesson(2).mFinished = true;
    const std::string xml = saved();
    EXPECT_NE(xml.find("<mLessonsStateDef size=\"3\">"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<mLessonsStateDef_1>"), std::string::npos) << xml;

    // Marked after saving. The save recorded lesson 3 as unseen, so restoring clears this mark.
    lesson(3).mFinished = true;
    restore(xml);
    EXPECT_TRUE(lesson(1).mFinished);
    EXPECT_FALSE(lesson(2).mFinished) << "a reusable lesson is saved as unseen";
    EXPECT_FALSE(lesson(3).mFinished) << "a profile load starts from the file's lessons";
    EXPECT_EQ(tutorial.getCurrentLesson(), nullptr);
}

TEST_F(TutorialTest, BrokenOrForeignStatesLeaveLessonsUnseen) {
    content.add("tutorial_xml", lessonsXml(R"(<Lesson id="1"/><Lesson id="2"/>)"));
    tutorial.loadLessons();
    // loadState reports a missing Tutorial node on standard output, so stdout is captured to check
    // the message.
    testing::internal::CaptureStdout();
    restore("<root/>");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[SAVEGAME ERROR] Failed to open node Tutorial"), std::string::npos) << out;
    EXPECT_FALSE(lesson(1).mFinished);

    // Unknown ids are ignored; a list that claims more entries than it holds
    // reads the missing ones as unseen lesson 0.
    restore("<root><Tutorial><mLessonsStateDef size=\"4\">"
            "<mLessonsStateDef_0><mId v=\"77\"/><mFinished v=\"true\"/></mLessonsStateDef_0>"
            "<mLessonsStateDef_1><mId v=\"2\"/><mFinished v=\"true\"/></mLessonsStateDef_1>"
            "</mLessonsStateDef></Tutorial></root>");
    // Entry 0 names id 77, which no lesson has, so only entry 1 takes effect and lesson 2 alone
    // becomes seen.
    EXPECT_FALSE(lesson(1).mFinished);
    EXPECT_TRUE(lesson(2).mFinished);

    // A negative size reads as an empty list. Lesson 2, seen after the previous restore, is unseen
    // again, so each restore starts from every lesson unseen before applying entries.
    restore("<root><Tutorial><mLessonsStateDef size=\"-5\"/></Tutorial></root>");
    EXPECT_FALSE(lesson(2).mFinished);
}

// The seen state through the profile's own file, as a restart reads it.
TEST_F(TutorialTest, TheProfileFileKeepsSeenLessonsAcrossARestart) {
    // Held for the whole test while the profile systems below write and read the profile's files
    // under the user data folder.
    KXTest::UserDataScope user;
    content.add("tutorial_xml", lessonsXml(R"(<Lesson id="1001"/><Lesson id="1002"/>)"));
    tutorial.loadLessons();
    // The current profile's: files of an id the list does not name are
    // cleared away at the next start.
    int32_t id = -1;
    {
        // Each profile system lives in its own block, so the second one reads what the first left
        // on disk.
        M3::TolvaroProfileSystem profiles;
        id = profiles.mCurrentProfileID;
        lesson(1001).mFinished = true;
        profiles.saveTutorials(id);
    }
    // Cleared so that only loadTutorials can bring the mark back.
    lesson(1001).mFinished = false;
    {
        M3::TolvaroProfileSystem profiles;
        EXPECT_TRUE(profiles.loadTutorials(id));
        EXPECT_TRUE(lesson(1001).mFinished);
        EXPECT_FALSE(lesson(1002).mFinished);

        // A damaged file: nothing crashes, every lesson is unseen again.
        std::string folder;
        KX::FileSystem::checkInstance()->getUserDataFolder(folder);
        // Built from the user data folder, "profile", the profile id and "_tutorials.dat". No
        // separator is added between the folder and the name.
        const std::filesystem::path file = folder + "profile" + std::to_string(id) + "_tutorials.dat";
        ASSERT_TRUE(std::filesystem::exists(file)) << file;
        // No good copy either.
        std::filesystem::remove(file.string() + ".bak");
        {
            // Opened for both reading and writing, so the eight bytes at offset 20 are overwritten
            // in place and the file keeps its length.
            std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
            bytes.seekp(20);
            bytes.write("garbage!", 8);
        }
        // The damaged file makes loadTutorials return false, and lesson 1001 is left unseen even
        // though the save marked it seen.
        EXPECT_FALSE(profiles.loadTutorials(id));
        EXPECT_FALSE(lesson(1001).mFinished);
    }
}

// ---------------------------------------------------------------- with a level

// A game state with a loaded level, on the state manager, with the tutorial
// subscribed to the level's bus.
class TutorialLevelTest : public testing::Test {
protected:
    // Two levels with the same 6 by 6 classic layout under different names, so lessons can be tied
    // to one level or the other.
    TutorialLevelTest() {
        level.mContent.add("first_xml", LevelTest::levelXml("ClassicLevelMode", 6, 6, unreachable()));
        level.mContent.add("second_xml", LevelTest::levelXml("ClassicLevelMode", 6, 6, unreachable()));
    }
    // Loads lessons, adds the state to the manager and starts the named level. Lessons whose level
    // matches are prepared when it loads. Call once per test, before send().
    void start(const std::string& lessons, const std::string& levelName) {
        const std::string text = lessonsXml(lessons);
        tutorial.loadLessonsFromText(text.data(), text.size());
        // Loading on the calling thread lets isLoaded() be asserted right after addState.
        state->mLoadInThread = false;
        states.addState(state);
        ASSERT_TRUE(state->isLoaded());
        state->startLevel(levelName);
    }
    M3::Match3GameExtension* game() { return state->getGame(); }
    Tutorial::Lesson& lesson(int id) { return *tutorial.findLesson(id); }
    // Dispatches on the level's bus, the path by which the tutorial receives messages here.
    // TutorialTest instead calls onGameMessage directly.
    void send(int kind) {
        M3::GameMessage message;
        message.mType = kind;
        level.mBus.dispatch(message);
    }

    LevelTest::Level level;
    ScreenConfig screen{1024, 768};
    KX::LexBindedFunctionManager functions;
    Tutorial tutorial;
    M3::AppStateManager states;
    M3::GameState* state = new M3::GameState;
};

TEST_F(TutorialLevelTest, LessonsStartOnTheirMessagesForTheirLevel) {
    start(R"(<Lesson id="1"><messages startMessage="start"/><level name="first_xml"/></Lesson>
             <Lesson id="2"><messages startMessage="start"/><level name="second_xml"/></Lesson>
             <Lesson id="3"><messages startMessage="swap" endMessage="start"/><level name="first_xml"/></Lesson>
             <Lesson id="4"><messages startMessage="swap"/><level name="second_xml"/></Lesson>)",
          "first_xml");
    ASSERT_NE(game(), nullptr);
    ASSERT_EQ(game()->getLevelName(), "first_xml");
    EXPECT_TRUE(lesson(1).mLoaded) << "the level's lessons are prepared when it loads";
    EXPECT_FALSE(lesson(2).mLoaded);

    // PlayStarted reaches the lessons whose start message is "start". Only lesson 1 is tied to the
    // running level.
    send(M3::GameMessageType::PlayStarted);
    EXPECT_EQ(tutorial.getCurrentLesson(), &lesson(1));
    EXPECT_FALSE(lesson(2).mStarted) << "\"start\" waits for its own level";

    lesson(1).update(0.0f);
    lesson(1).finish();
    // MoveMade reaches the "swap" lessons. Lesson 4's level is second_xml, so it was never
    // prepared.
    send(M3::GameMessageType::MoveMade);
    EXPECT_EQ(tutorial.getCurrentLesson(), &lesson(3)) << "\"swap\" starts whatever level runs";
    EXPECT_FALSE(lesson(4).mStarted) << "but only a prepared lesson";
    lesson(3).update(0.0f);
    // Lesson 3's end message is "start", so this second PlayStarted finishes it.
    send(M3::GameMessageType::PlayStarted);
    EXPECT_TRUE(lesson(3).mFinished) << "the end message finishes the shown lesson";
}

TEST_F(TutorialLevelTest, ReusableLessonsComeBackEachTimeTheirLevelLoads) {
    start(R"(<Lesson id="1" reusable="1"><messages startMessage="start"/><level name="first_xml"/></Lesson>)",
          "first_xml");
    send(M3::GameMessageType::PlayStarted);
    lesson(1).update(0.0f);
    lesson(1).finish();
    EXPECT_TRUE(lesson(1).mFinished);
    // Restarting the same level resets the reusable lesson to unseen and prepares it again, so
    // PlayStarted makes it current once more.
    state->startLevel("first_xml");
    EXPECT_FALSE(lesson(1).mFinished);
    EXPECT_TRUE(lesson(1).mLoaded);
    send(M3::GameMessageType::PlayStarted);
    EXPECT_EQ(tutorial.getCurrentLesson(), &lesson(1));
}

TEST_F(TutorialLevelTest, BoardLessonLetsOnlyItsZoneTakeInputAndStopsTheClock) {
    start(R"(<Lesson id="1" startBehavior="GamefieldLesson"><zone x1="2" y1="3" x2="4" y2="3"/>
               <messages startMessage="start" endMessage="swap"/><level name="first_xml"/></Lesson>)",
          "first_xml");
    send(M3::GameMessageType::PlayStarted);
    lesson(1).update(0.0f);
    M3::IGameFieldController* controller = game()->mCurrentController;
    ASSERT_NE(controller, nullptr);
    // The zone from x1=2 to x2=4 on row 3 is inclusive at both ends. Cells 2, 3 and 4 of row 3
    // take input, while the neighbours on each side and above and below do not.
    struct Cell {
        int x, y;
        bool allowed;
    };
    for (const Cell& c : {Cell{2, 3, true}, Cell{3, 3, true}, Cell{4, 3, true}, Cell{1, 3, false},
                          Cell{5, 3, false}, Cell{3, 2, false}, Cell{3, 4, false}}) {
        EXPECT_EQ(controller->isRestricted(c.x, c.y), !c.allowed) << c.x << "," << c.y;
    }
    // Play time is read before the update, allowing for absent stats. After a 0.5 s update it must
    // be unchanged.
    const float before = game()->mLevelStats ? game()->mLevelStats->mPlayTime : 0.0f;
    game()->update(0.5f);
    ASSERT_NE(game()->mLevelStats, nullptr);
    EXPECT_FLOAT_EQ(game()->mLevelStats->mPlayTime, before) << "play time stands while the lesson shows";

    send(M3::GameMessageType::MoveMade);
    EXPECT_TRUE(lesson(1).mFinished);
    // Once the lesson ends, cells outside the old zone, including the corner (0, 0), are no longer
    // restricted, and the game's lesson counter is back to 0.
    for (const Cell& c : {Cell{1, 3, false}, Cell{3, 4, false}, Cell{0, 0, false}}) {
        EXPECT_FALSE(controller->isRestricted(c.x, c.y)) << c.x << "," << c.y;
    }
    EXPECT_EQ(game()->mLessonActive, 0);
}

// A lesson the player cannot end must not hold the board: a booster lesson
// waits for a booster on the bar, and the level's end stops a running lesson
// without counting it as seen.
TEST_F(TutorialLevelTest, NoLessonOutlivesItsLevelOrStartsWithoutItsBooster) {
    start(R"(<Lesson id="1" needsBooster="1"><messages startMessage="start"/><level name="first_xml"/></Lesson>
             <Lesson id="2" startBehavior="GamefieldLesson"><zone x1="0" y1="0" x2="1" y2="1"/>
               <messages startMessage="start"/><level name="first_xml"/></Lesson>)",
          "first_xml");
    // Lesson 1 needs a booster and the bar is empty, so PlayStarted passes it over and lesson 2
    // becomes current instead.
    send(M3::GameMessageType::PlayStarted);
    EXPECT_FALSE(lesson(1).mStarted) << "the bar holds no booster to click";
    ASSERT_EQ(tutorial.getCurrentLesson(), &lesson(2));
    lesson(2).update(0.0f);
    // Showing the board lesson raises mLessonActive to 1, which LevelLost must bring back to 0.
    ASSERT_EQ(game()->mLessonActive, 1);

    send(M3::GameMessageType::LevelLost);
    EXPECT_EQ(tutorial.getCurrentLesson(), nullptr);
    EXPECT_FALSE(lesson(2).mShown);
    EXPECT_FALSE(lesson(2).mFinished) << "not seen to its end: it comes again";
    EXPECT_EQ(game()->mLessonActive, 0);
    // (5, 5) lies outside the zone (0, 0) to (1, 1). It takes input again once the level's end
    // stops the lesson.
    EXPECT_FALSE(game()->mCurrentController->isRestricted(5, 5));
}

// ---------------------------------------------------------------- masks

class LessonMaskTest : public testing::Test {
protected:
    // The sprite script is added before each test so addHole can size holes by name.
    LessonMaskTest() { addMaskSprites(content); }
    // Sum of rectangle areas. Since shade rectangles do not overlap, it equals the shaded area,
    // which the tests compare with the screen minus the holes.
    static float area(const std::vector<KX::Rect>& rects) {
        float sum = 0.0f;
        for (const KX::Rect& r : rects) {
            sum += r.width() * r.height();
        }
        return sum;
    }
    // True only for a shade rectangle of positive size that strictly overlaps the hole. Touching
    // edges do not count, since shade rectangles border the hole.
    static bool overlapsHole(const KX::Rect& shade, const KX::Rect& hole) {
        return shade.left < hole.right && shade.right > hole.left && shade.top < hole.bottom &&
               shade.bottom > hole.top && shade.width() > 0 && shade.height() > 0;
    }

    // A hole of the given size from the mask sprites, its corner at (x, y).
    void hole(const std::string& name, int32_t orientation, const KX::Rect& rect) {
        // Only the corner is passed, and the hole's size comes from the named sprite. The rect's
        // right and bottom serve only the overlap checks and must match that sprite's size.
        mask.addHole(name, orientation, false, KX::Vector2<float>(rect.left, rect.top));
    }

    KXTest::LogCapture log;
    BoardTest::Content content;
    KX::SpriteManager<KX::Sprite> sprites;
    // A 1000 by 600 landscape screen; the full-screen shade rectangle is sized to it.
    ScreenConfig screen{1000, 600};
    M3::LessonMask mask;
};

TEST_F(LessonMaskTest, WithoutHolesOneRectangleShadesTheScreen) {
    // With no holes, rebuildShade gives one rectangle covering the whole screen. A screen wider
    // than tall has orientation 1.
    mask.rebuildShade();
    ASSERT_EQ(mask.getShadeRects().size(), 1u);
    const KX::Rect r = mask.getShadeRects()[0];
    EXPECT_EQ(r.left, 0.0f);
    EXPECT_EQ(r.top, 0.0f);
    EXPECT_EQ(r.right, 1000.0f);
    EXPECT_EQ(r.bottom, 600.0f);
    EXPECT_EQ(mask.getOrientation(), 1);
}

TEST_F(LessonMaskTest, OneHoleInTheMiddleLeavesEightRectanglesAroundIt) {
    const KX::Rect disc(400, 200, 500, 300);
    hole("disc", 0, disc);
    mask.rebuildShade();
    ASSERT_EQ(mask.getShadeRects().size(), 8u);
    // 1000 × 600 − 100 × 100 = 590000, so the eight pieces cover the screen except the disc.
    EXPECT_FLOAT_EQ(area(mask.getShadeRects()), 1000.0f * 600.0f - 100.0f * 100.0f);
    for (const KX::Rect& r : mask.getShadeRects()) {
        EXPECT_FALSE(overlapsHole(r, disc));
    }
    EXPECT_NE(mask.findHole("disc"), nullptr);
    EXPECT_EQ(mask.findHole("none"), nullptr);
}

TEST_F(LessonMaskTest, OverlappingHolesLeaveTheirWholeUnionOpen) {
    const KX::Rect a(100, 100, 300, 300);
    const KX::Rect b(200, 200, 400, 350);
    hole("a", 0, a);
    hole("b", 0, b);
    mask.rebuildShade();
    // Hole a is 200 × 200 and b is 200 × 150, and they share 100 × 100 from (200, 200) to (300,
    // 300). That gives 40000 + 30000 − 10000 = 60000 left open.
    const float unionArea = 200.0f * 200.0f + 200.0f * 150.0f - 100.0f * 100.0f;
    EXPECT_FLOAT_EQ(area(mask.getShadeRects()), 1000.0f * 600.0f - unionArea);
    for (const KX::Rect& r : mask.getShadeRects()) {
        EXPECT_FALSE(overlapsHole(r, a));
        EXPECT_FALSE(overlapsHole(r, b));
    }
}

TEST_F(LessonMaskTest, HolesOfTheOtherOrientationAreLeftOut) {
    // A portrait screen has orientation 2, and the hole added with orientation 1 is skipped.
    // Turning the screen back and rebuilding restores its eight rectangles.
    screen.set(600, 1000);
    hole("landscape", 1, KX::Rect(100, 100, 200, 200));
    mask.rebuildShade();
    EXPECT_EQ(mask.getOrientation(), 2);
    EXPECT_EQ(mask.getShadeRects().size(), 1u) << "a landscape hole adds no edges on a portrait screen";
    screen.set(1000, 600);
    mask.rebuildShade();
    EXPECT_EQ(mask.getShadeRects().size(), 8u);
}

TEST_F(LessonMaskTest, TheShadeFadesInOverHalfASecond) {
    EXPECT_FLOAT_EQ(mask.getShadeAlpha(), 0.0f);
    mask.startFade();
    // Alpha rises by 0.6 per half second: 0.25 s gives 0.3. Another 0.5 s would give 0.9, but
    // alpha stops at 0.6.
    mask.updateFade(0.25f);
    EXPECT_FLOAT_EQ(mask.getShadeAlpha(), 0.3f);
    mask.updateFade(0.5f);
    EXPECT_FLOAT_EQ(mask.getShadeAlpha(), 0.6f);
    // stopFade drops alpha to 0 at once, and later updates leave it there.
    mask.stopFade();
    EXPECT_FLOAT_EQ(mask.getShadeAlpha(), 0.0f);
    mask.updateFade(1.0f);
    EXPECT_FLOAT_EQ(mask.getShadeAlpha(), 0.0f) << "no fade runs after the lesson ends";
}

TEST_F(TutorialTest, MaskAnchorsWithoutTheirTargetSitAtTheirOffsetOrAbsolutePosition) {
    load(lessonsXml(R"(<Lesson id="1"/>)"));
    Tutorial::MaskDef def;
    def.mParentWidgetName = "NoSuchWindow";
    def.mOffsetX = 12.0f;
    def.mOffsetY = -4.0f;
    // The parent window does not exist, so the position is the offset alone. With mUseAbsPosition
    // set, the absolute coordinates are returned instead.
    KX::Vector2<float> p = lesson(1).getMaskPosition(def);
    EXPECT_FLOAT_EQ(p.x, 12.0f);
    EXPECT_FLOAT_EQ(p.y, -4.0f);
    def.mUseAbsPosition = true;
    def.mAbsPositionX = 300.0f;
    def.mAbsPositionY = 200.0f;
    p = lesson(1).getMaskPosition(def);
    EXPECT_FLOAT_EQ(p.x, 300.0f);
    EXPECT_FLOAT_EQ(p.y, 200.0f);
}

// The demo's own lessons: a new player meets them on the map and in the
// first levels, so the file must parse and name resources that ship.
TEST(TutorialContent, ShippedLessonsLoadAndNameShippedResources) {
    // Shipped content files. The tutorial constructed after them finds the shipped lessons without
    // any load call in this test.
    BoardTest::ShippedContentFiles content;
    Tutorial tutorial;
    for (int id : {1001, 1101, 1102, 1016}) {
        EXPECT_NE(tutorial.findLesson(id), nullptr) << "lesson " << id;
    }
    // Reads a file through the content's file system. A return of 0 with a buffer counts as
    // shipped, and the buffer is released with delete[].
    const auto ships = [&content](const std::string& name) {
        char* bytes = nullptr;
        const bool found = content.fs.readFile(name.c_str(), bytes) == 0 && bytes;
        delete[] bytes;
        return found;
    };
    EXPECT_TRUE(ships(M3::LessonMask::kSpriteScript));
    for (const Tutorial::Lesson* lesson : tutorial.getLessons()) {
        if (!lesson->mSceneFile.empty()) {
            EXPECT_TRUE(ships(lesson->mSceneFile)) << lesson->mSceneFile;
        }
        if (!lesson->mWindowScript.empty()) {
            EXPECT_TRUE(ships(lesson->mWindowScript)) << lesson->mWindowScript;
        }
        // Each shipped lesson must name a level, since lessons are prepared only for their own
        // level.
        EXPECT_FALSE(lesson->mLevelName.empty()) << "lesson " << lesson->mId;
    }
    const Tutorial::Lesson* board = tutorial.findLesson(1102);
    ASSERT_NE(board, nullptr);
    ASSERT_NE(board->mStartBehavior, nullptr);
    EXPECT_STREQ(board->mStartBehavior->getName(), "ShowIngameUILessonBehavior");
    // Lesson 1102 shows the in-game interface and ends on a move, and lesson 1101 leads into it.
    EXPECT_EQ(board->mEndMessage, int32_t(M3::GameMessageType::MoveMade));
    const Tutorial::Lesson* welcome = tutorial.findLesson(1101);
    ASSERT_NE(welcome, nullptr);
    EXPECT_EQ(welcome->mNextId, 1102);
}

} // namespace
