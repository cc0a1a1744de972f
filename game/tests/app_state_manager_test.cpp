/*
 * Tests for the application state manager. The first registered state is loaded and activated at
 * once. requestState then runs the loading screen through Showing, the switch, Waiting while the
 * new state loads, Hiding, and Running. The tests expect the UI controller locked during Showing
 * and Hiding, and input read only while Running. TestState records every lifecycle call in a
 * shared Journal, so each test compares the exact call order, and ScriptedManager replaces device
 * reads with queued events. Also covered: threaded loads held open by a gate, the setState script
 * binding, building input events from device samples, and LexBinder1 argument parsing.
 */
#include "game/shell/app_state.h"
#include "game/shell/app_state_manager.h"

#include "file_system.h"
#include "job_manager.h"
#include "scene/marker.h"
#include "scene/scene_node.h"
#include "test_support.h"
#include "ui/lex_binded_function_manager.h"
#include "ui/lex_binder.h"
#include "ui/ui_manager.h"
#include "ui/ui_pc_controller.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using M3::AppInputEvent;
using M3::AppInputSample;
using M3::AppStateManager;
using M3::IAppState;

// Shared by every state of one test; states may log from their loading job.
class Journal {
public:
    // Locked because a threaded state's load adds entries from the job thread while the test
    // thread reads them.
    void add(const std::string& entry) {
        std::lock_guard<std::mutex> lock(mMutex);
        mEntries.push_back(entry);
    }
    // Swaps the entries out, so each check sees only what was logged since the previous take.
    std::vector<std::string> take() {
        std::lock_guard<std::mutex> lock(mMutex);
        std::vector<std::string> entries;
        entries.swap(mEntries);
        return entries;
    }

private:
    std::mutex mMutex;
    std::vector<std::string> mEntries;
};

class TestState : public IAppState {
public:
    // mLoadInThread belongs to the base class, so it is set in the body. It decides whether the
    // manager loads this state on a job.
    TestState(const char* name, Journal& journal, bool inThread) : mName(name), mJournal(journal) {
        mLoadInThread = inThread;
    }
    ~TestState() override { mJournal.add(std::string(mName) + ".deleted"); }

    const char* getName() const override { return mName; }
    void update(float) override { mJournal.add(std::string(mName) + ".update"); }
    void load() override {
        // The thread id is recorded before any wait, so a test can check that the load ran off the
        // main thread. The journal entry comes only after the gate opens.
        loadThread = std::this_thread::get_id();
        if (gate) {
            std::unique_lock<std::mutex> lock(gateMutex);
            gateOpen.wait(lock, [this] { return !gate; });
        }
        mJournal.add(std::string(mName) + ".load");
    }
    // While set, load waits until openGate.
    void closeGate() { gate = true; }
    // Clears the flag under the mutex and notifies afterwards. The waiting side rechecks the flag
    // through its predicate, so a notify that comes before the wait is not lost.
    void openGate() {
        {
            std::lock_guard<std::mutex> lock(gateMutex);
            gate = false;
        }
        gateOpen.notify_all();
    }
    void unload() override { mJournal.add(std::string(mName) + ".unload"); }
    void onActivate() override { mJournal.add(std::string(mName) + ".activate"); }
    void onDeactivate() override { mJournal.add(std::string(mName) + ".deactivate"); }
    void onInput(AppInputEvent& event) override {
        mJournal.add(std::string(mName) + ".input");
        // Keeps a copy, so a test can inspect the fields the manager passed in.
        lastInput = event;
    }

    std::thread::id loadThread;
    AppInputEvent lastInput;
    bool gate = false;
    std::mutex gateMutex;
    std::condition_variable gateOpen;

private:
    const char* mName;
    Journal& mJournal;
};

// Input comes from a script of events instead of the devices.
class ScriptedManager : public AppStateManager {
public:
    // Counts every call, so a test can tell whether the manager read input during a phase. Pops
    // one scripted event if there is one and otherwise leaves the event as it was. mFilled is
    // always set.
    void readInput(AppInputEvent& event) override {
        ++reads;
        if (!script.empty()) {
            event = script.front();
            script.pop_front();
        }
        event.mFilled = 1;
    }
    std::deque<AppInputEvent> script;
    int reads = 0;
};

// Same code as both down and pressed, with mAnyInput set, as buildInputEvent reports the first
// frame of a key press.
AppInputEvent keyPress(uint8_t code) {
    AppInputEvent event;
    event.mKeyDown = code;
    event.mKeyPressed = code;
    event.mAnyInput = 1;
    return event;
}

class AppStateManagerTest : public ::testing::Test {
protected:
    // The body runs after every member is built, so this drops whatever the file system, UI or job
    // managers logged while being constructed.
    AppStateManagerTest() { log.clear(); }

    TestState* state(const char* name, bool inThread = false) { return new TestState(name, journal, inThread); }

    // A loading screen with the three markers, each playing a span of a child.
    AE::ISceneNode* loadingScreen() {
        // The child gets keys at 0 and 48 with X changed to 10 between them, and each marker plays
        // that child over 0 to 48. The root is handed to the manager through setLoadingScreen.
        AE::ISceneNode* root = new AE::ISceneNode();
        AE::ISceneNode* child = new AE::ISceneNode();
        child->storeKey(0);
        child->mPosX = 10.0f;
        child->storeKey(48);
        root->addChild(child, true);
        for (const char* name : {"init", "show", "hide"}) {
            AE::Marker* marker = new AE::Marker(name);
            marker->addItem(child, 0, 48, false, false);
            root->addMarker(marker);
        }
        return root;
    }
    // Dereferences findMarker directly, so the marker must exist on the loading screen.
    static int markerState(AppStateManager& manager, const char* name) {
        return manager.getLoadingScreen()->findMarker(name)->mState;
    }

    bool uiLocked() const { return ui.getPCController()->mLocked; }

    // Runs frames of dt until the manager is in the phase, at most n frames.
    static void runUntilPhase(AppStateManager& manager, int phase, float dt, int n = 100) {
        for (int i = 0; i < n && manager.mCurrent != phase; ++i) {
            manager.update(dt);
        }
    }

    KXTest::LogCapture log;
    // The manager asks it for the loading screen, which it does not have.
    KX::FileSystem files;
    KX::LexBindedFunctionManager functions;
    KX::UIManager ui;
    KX::JobManager jobs;
    Journal journal;
};

TEST_F(AppStateManagerTest, FirstRegisteredStateIsActivatedAtOnceAndOthersWait) {
    AppStateManager manager;
    // The constructor builds five phase entries. The test pins only entry 1's duration of 1.0 s
    // and entry 3's timed flag.
    EXPECT_EQ(manager.mCount, 5);
    EXPECT_EQ(manager.mCurrent, AppStateManager::Waiting);
    EXPECT_FLOAT_EQ(manager.StateHelper::mStates[1].mDuration, 1.0f);
    EXPECT_EQ(manager.StateHelper::mStates[3].mTimed, 1);

    manager.addState(state("LogoState"));
    manager.addState(state("MainMenuState", true));
    manager.addState(state("MapState", true));
    // Only the first state is loaded and activated at once; the threaded ones stay unloaded, and
    // no job is queued for them.
    EXPECT_EQ(journal.take(), (std::vector<std::string>{"LogoState.load", "LogoState.activate"}));
    ASSERT_NE(manager.mCurrentState, nullptr);
    EXPECT_STREQ(manager.mCurrentState->getName(), "LogoState");
    EXPECT_TRUE(manager.mCurrentState->isLoaded());
    EXPECT_EQ(manager.findState("MapState"), manager.getStates()[2]);
    // Lookup is an exact match: a different case or a trailing space finds nothing.
    EXPECT_EQ(manager.findState("mapstate"), nullptr);
    EXPECT_EQ(manager.findState("MapState "), nullptr);
    EXPECT_TRUE(log.contains("void IAppState::activate()"));
    EXPECT_EQ(jobs.jobs().size(), 0u);
}

TEST_F(AppStateManagerTest, SwitchRunsBehindTheLoadingScreenWithUiLockedInPhasesOneAndThree) {
    ScriptedManager manager;
    manager.setLoadingScreen(loadingScreen());
    EXPECT_EQ(markerState(manager, "init"), AE::Marker::Playing);
    manager.addState(state("LogoState"));
    manager.addState(state("IntroState"));
    journal.take();

    // The first update finds the state loaded: the loading screen hides.
    manager.update(0.1f);
    EXPECT_EQ(manager.mCurrent, AppStateManager::Hiding);
    EXPECT_TRUE(uiLocked());
    EXPECT_EQ(markerState(manager, "hide"), AE::Marker::Playing);
    EXPECT_EQ(manager.reads, 0);
    // 1.0 s of hiding: still in phase 1 after 0.9 s, running at 1.0 s.
    for (int i = 0; i < 9; ++i) {
        manager.update(0.1f);
    }
    EXPECT_EQ(manager.mCurrent, AppStateManager::Hiding);
    manager.update(0.1f);
    EXPECT_EQ(manager.mCurrent, AppStateManager::Running);
    EXPECT_FALSE(uiLocked());
    // Input reads begin only once the manager is Running.
    EXPECT_GT(manager.reads, 0);

    manager.requestState("IntroState");
    manager.requestState("LogoState"); // a second request in the same frame is ignored
    EXPECT_EQ(manager.mCurrent, AppStateManager::Showing);
    EXPECT_TRUE(uiLocked());
    EXPECT_EQ(markerState(manager, "show"), AE::Marker::Playing);
    EXPECT_STREQ(manager.mPendingState->getName(), "IntroState");
    journal.take();

    // While showing, the old state is updated but gets no input.
    manager.script.push_back(keyPress(0x41));
    // Nine 0.1 s frames keep the show running. The scripted key stays in the queue because no
    // input is read.
    const int readsBefore = manager.reads;
    for (int i = 0; i < 9; ++i) {
        manager.update(0.1f);
    }
    EXPECT_EQ(manager.reads, readsBefore);
    std::vector<std::string> frames = journal.take();
    EXPECT_EQ(frames, std::vector<std::string>(9, "LogoState.update"));

    // The show ends: switch, back to waiting, the new state (loaded at once) hides the screen.
    manager.update(0.1f);
    EXPECT_EQ(journal.take(), (std::vector<std::string>{"LogoState.deactivate", "LogoState.unload", "IntroState.load",
                                                        "IntroState.activate", "IntroState.update"}));
    EXPECT_EQ(manager.mCurrent, AppStateManager::Hiding);
    EXPECT_TRUE(uiLocked());
    EXPECT_EQ(manager.mPendingState, nullptr);
    EXPECT_FALSE(manager.findState("LogoState")->isLoaded());
    runUntilPhase(manager, AppStateManager::Running, 0.25f);
    EXPECT_FALSE(uiLocked());

    // Input reaches the running state.
    manager.script.push_back(keyPress(0x41));
    journal.take();
    manager.update(0.1f);
    // In a running frame, input is handled before update.
    EXPECT_EQ(journal.take(), (std::vector<std::string>{"IntroState.input", "IntroState.update"}));
}

TEST_F(AppStateManagerTest, InputWithoutButtonsOrKeysDoesNotReachTheState) {
    ScriptedManager manager;
    TestState* logo = state("LogoState");
    manager.addState(logo);
    runUntilPhase(manager, AppStateManager::Running, 0.5f);
    journal.take();

    // Only the cursor moves, with no button, key or mAnyInput set, so the state gets an update but
    // no input.
    AppInputEvent moved;
    moved.mCursor = {100, 200};
    moved.mPreviousCursor = {10, 20};
    manager.script.push_back(moved);
    manager.update(0.1f);
    EXPECT_EQ(journal.take(), (std::vector<std::string>{"LogoState.update"}));

    AppInputEvent clicked = moved;
    clicked.mLeftPressed = 1;
    clicked.mLeftDown = 1;
    clicked.mAnyInput = 1;
    manager.script.push_back(clicked);
    manager.update(0.1f);
    EXPECT_EQ(journal.take(), (std::vector<std::string>{"LogoState.input", "LogoState.update"}));
    EXPECT_EQ(logo->lastInput.mCursor.x, 100);
    EXPECT_EQ(logo->lastInput.mFilled, 1);
}

TEST_F(AppStateManagerTest, ThreadedStateLoadsOnAJobAndKeepsTheManagerWaitingUntilLoaded) {
    AppStateManager manager;
    manager.addState(state("LogoState"));
    TestState* map = state("MapState", true);
    manager.addState(map);
    runUntilPhase(manager, AppStateManager::Running, 0.5f);

    // Closed before the request, so the job's load blocks until the test opens the gate.
    map->closeGate();
    manager.requestState("MapState");
    // Once the show ends, the map becomes the current state with its load out on one job, and the
    // manager waits.
    runUntilPhase(manager, AppStateManager::Waiting, 0.5f);
    ASSERT_EQ(manager.mCurrentState, map);
    ASSERT_EQ(jobs.jobs().size(), 1u);
    journal.take();
    // Not loaded yet: neither updated nor given input, and still waiting.
    for (int i = 0; i < 5; ++i) {
        manager.update(0.5f);
    }
    EXPECT_EQ(manager.mCurrent, AppStateManager::Waiting);
    EXPECT_FALSE(map->isLoaded());
    EXPECT_TRUE(journal.take().empty());

    // The gate must open first, because the load stays blocked on it until then. The checks right
    // after stopAll expect the load finished.
    map->openGate();
    jobs.stopAll();
    EXPECT_TRUE(map->isLoaded());
    EXPECT_NE(map->loadThread, std::this_thread::get_id());
    EXPECT_EQ(journal.take(), (std::vector<std::string>{"MapState.load", "MapState.activate"}));
    EXPECT_TRUE(log.contains("void IAppState::activate()"));
    bool doneLogged = false;
    for (const std::string& line : log.lines()) {
        // rfind with position 0 matches only at the start, so this is a prefix test.
        doneLogged |= line.rfind("IAppState::loadingThreadFunc, IAppState: ", 0) == 0 &&
                      line.find(", loading done") != std::string::npos;
    }
    EXPECT_TRUE(doneLogged);

    manager.update(0.1f);
    // The first update after the load moves the manager on to hiding and updates the state.
    EXPECT_EQ(manager.mCurrent, AppStateManager::Hiding);
    EXPECT_EQ(journal.take(), (std::vector<std::string>{"MapState.update"}));
}

TEST_F(AppStateManagerTest, StateThatNeverLoadsIsNeitherUpdatedNorGivenInput) {
    {
        AppStateManager manager;
        TestState* game = state("GameState", true);
        game->mLoadInThread = false;
        // A state whose loading never finished: pretend its job is still out.
        manager.mCurrentState = game;
        manager.mStates.push_back(game);
        for (int i = 0; i < 20; ++i) {
            manager.update(0.5f);
        }
        EXPECT_EQ(manager.mCurrent, AppStateManager::Waiting);
        EXPECT_TRUE(journal.take().empty());
    }
    // The current state is deactivated at the end whether or not it loaded.
    EXPECT_EQ(journal.take(), (std::vector<std::string>{"GameState.deactivate", "GameState.deleted"}));

    // A loaded current state is deactivated (not unloaded) before every state goes.
    {
        AppStateManager manager;
        manager.addState(state("LogoState"));
        manager.addState(state("MapState", true));
        journal.take();
    }
    // The loaded current state is deactivated, then every state is deleted in registration order;
    // nothing is unloaded.
    EXPECT_EQ(journal.take(),
              (std::vector<std::string>{"LogoState.deactivate", "LogoState.deleted", "MapState.deleted"}));
}

TEST_F(AppStateManagerTest, SetStateSwitchesAtOnceThroughTheScriptBinding) {
    AppStateManager manager;
    manager.addState(state("LogoState"));
    manager.addState(state("MainMenuState"));
    runUntilPhase(manager, AppStateManager::Running, 0.5f);
    // The request puts the manager in Showing with a pending state.
    manager.requestState("MainMenuState");
    journal.take();

    // A layout command "setState:LogoState" calls a clone made with its argument.
    KX::ILexBinder* binder = functions.findFunction("setState");
    ASSERT_NE(binder, nullptr);
    // The clone carries "LogoState" as its argument; calling it sets that state at once instead of
    // waiting for the screen.
    KX::ILexBinder* clone = binder->clone({"LogoState"});
    clone->call();
    delete clone;
    // The current state again: activated again, neither deactivated nor unloaded.
    EXPECT_EQ(journal.take(), (std::vector<std::string>{"LogoState.activate"}));
    EXPECT_EQ(manager.mPendingState, nullptr);
    // The loading screen still finishes its show and the phases after it.
    EXPECT_EQ(manager.mCurrent, AppStateManager::Showing);
    runUntilPhase(manager, AppStateManager::Running, 0.5f);
    EXPECT_STREQ(manager.mCurrentState->getName(), "LogoState");
    EXPECT_EQ(manager.mCurrent, AppStateManager::Running);

    // Unknown names do nothing either way.
    manager.setState("Nowhere");
    manager.requestState("Nowhere");
    EXPECT_EQ(manager.mCurrent, AppStateManager::Running);
    EXPECT_EQ(manager.mPendingState, nullptr);
    journal.take();
}

TEST_F(AppStateManagerTest, BindingLeavesWithItsManager) {
    {
        AppStateManager first;
        // The manager registers "setState" as it is constructed and removes it when destroyed.
        EXPECT_NE(functions.findFunction("setState"), nullptr);
    }
    EXPECT_EQ(functions.findFunction("setState"), nullptr);
    // A later manager binds its own.
    AppStateManager second;
    second.addState(state("LogoState"));
    second.addState(state("MapState"));
    journal.take();
    // Found without a null check because the second manager registered its own binding.
    KX::ILexBinder* clone = functions.findFunction("setState")->clone({"MapState"});
    clone->call();
    delete clone;
    EXPECT_STREQ(second.mCurrentState->getName(), "MapState");
}

TEST(AppInputEvent, BuiltFromOneDeviceSample) {
    uint8_t keys[256] = {};
    uint8_t previous[256] = {};
    AppInputSample sample;
    sample.keys = keys;
    sample.previousKeys = previous;
    AppInputEvent event;

    // Movement alone is no input.
    sample.cursorX = 50;
    sample.previousCursorX = 10;
    AppStateManager::buildInputEvent(sample, event);
    EXPECT_EQ(event.mAnyInput, 0);
    EXPECT_EQ(event.mFilled, 1);

    // Holding a key: down every frame, pressed only in the first.
    keys[0x41] = 0x80;
    // Both keys have bit 7 set; the lower index is reported.
    keys[0x20] = 0x81; // the lower code wins
    AppStateManager::buildInputEvent(sample, event);
    EXPECT_EQ(event.mKeyDown, 0x20);
    EXPECT_EQ(event.mKeyPressed, 0x20);
    EXPECT_EQ(event.mAnyInput, 1);
    // With the same keys in previous, the key is still down but no longer pressed.
    std::copy(keys, keys + 256, previous);
    AppStateManager::buildInputEvent(sample, event);
    EXPECT_EQ(event.mKeyDown, 0x20);
    EXPECT_EQ(event.mKeyPressed, 0);
    // 0x20 is now up while it was down before, so it is reported as released, and down falls to
    // the other key still held.
    keys[0x20] = 0x01; // bit 7 clear: up
    AppStateManager::buildInputEvent(sample, event);
    EXPECT_EQ(event.mKeyDown, 0x41);
    EXPECT_EQ(event.mKeyReleased, 0x20);
    // Key code 0 cannot be reported.
    std::fill(keys, keys + 256, 0);
    std::fill(previous, previous + 256, 0);
    // Code 0 reads the same as no key, so mAnyInput stays 0.
    keys[0] = 0x80;
    AppStateManager::buildInputEvent(sample, event);
    EXPECT_EQ(event.mKeyDown, 0);
    EXPECT_EQ(event.mAnyInput, 0);

    // Buttons.
    keys[0] = 0;
    struct Case {
        bool left, previousLeft, right, previousRight;
        uint8_t pressed, released, down, rightPressed, rightReleased, rightDown;
    };
    // Pressed means down now but not before, released means down before but not now, and down
    // follows the current state. Every case counts as input, including a release on its own.
    const Case cases[] = {
        {true, false, false, false, 1, 0, 1, 0, 0, 0},
        {true, true, false, false, 0, 0, 1, 0, 0, 0},
        {false, true, false, false, 0, 1, 0, 0, 0, 0},
        {false, false, true, false, 0, 0, 0, 1, 0, 1},
        {false, false, false, true, 0, 0, 0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        sample.left = c.left;
        sample.previousLeft = c.previousLeft;
        sample.right = c.right;
        sample.previousRight = c.previousRight;
        AppStateManager::buildInputEvent(sample, event);
        EXPECT_EQ(event.mLeftPressed, c.pressed);
        EXPECT_EQ(event.mLeftReleased, c.released);
        EXPECT_EQ(event.mLeftDown, c.down);
        EXPECT_EQ(event.mRightPressed, c.rightPressed);
        EXPECT_EQ(event.mRightReleased, c.rightReleased);
        EXPECT_EQ(event.mRightDown, c.rightDown);
        EXPECT_EQ(event.mAnyInput, 1);
    }
}

TEST(LexBinder1, ClonesTakeTheirArgumentFromTheCommand) {
    struct Target {
        void setCount(int value) { calls.push_back(value); }
        std::vector<int> calls;
    } target;
    KX::LexBindedFunctionManager functions;
    functions.registerFunction("count", new KX::LexBinder1<int, Target>(
                                            new KX::Function1<int, Target>(&target, &Target::setCount, 0), 0));
    // A second binder under the same name is dropped; the first stays.
    functions.registerFunction("count", new KX::LexBinder1<int, Target>(
                                            new KX::Function1<int, Target>(&target, &Target::setCount, 0), 99));
    KX::ILexBinder* binder = functions.findFunction("count");
    ASSERT_NE(binder, nullptr);
    // Only the first argument is read, and only its leading digits: "7" gives 7, "12abc" gives 12,
    // while an empty list or "x" gives 0.
    const std::vector<std::vector<std::string>> arguments = {{"7", "8"}, {}, {"x"}, {"12abc"}};
    for (const std::vector<std::string>& args : arguments) {
        KX::ILexBinder* clone = binder->clone(args);
        clone->call();
        delete clone;
    }
    // The registered binder called directly adds the last 0.
    binder->call();
    EXPECT_EQ(target.calls, (std::vector<int>{7, 0, 0, 12, 0}));
    functions.unregisterFunction("count");
    // Unregistering a name a second time changes nothing; after that the name finds no binder.
    functions.unregisterFunction("count");
    EXPECT_EQ(functions.findFunction("count"), nullptr);
}

} // namespace
