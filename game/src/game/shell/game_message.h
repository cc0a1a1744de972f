// One event on the game message bus: built on the sender's stack, handed to
// the dispatcher by reference and read by every listener in turn.
#pragma once

#include <cstdint>

namespace M3 {

class ILevelGoal;
class IGameMessageListener;
class GameMessageDispatcher;

// The kinds of message. 28 and 29 are not used.
enum GameMessageType : int32_t {
    CameraFocus = 1,
    MatchOfThree = 2,
    MatchOfFourOrMore = 3,
    LevelStarted = 4,
    PlayStarted = 5,
    MoveMade = 6,
    TokenDestroyed = 7,
    TokenComponentDestroyed = 8,
    GameElementScored = 9,
    GameElementDestroyed = 10,
    GameElementHit = 11,
    GoalsReached = 12,
    GoalsFailed = 13,
    ShuffleRequested = 14,
    TokenRemoved = 15,
    TokenDestroyStarted = 16,
    LevelWon = 17,
    LevelLost = 18,
    SwapTriggered = 19,
    GoalProgressTokens = 20,
    GoalProgressTokenComponents = 21,
    GoalProgressElementsByName = 22,
    GoalProgressElementsByType = 23,
    GoalProgressCrystals = 24,
    LessonClosed = 25,
    ShuffleStarted = 26,
    ShuffleFinished = 27,
    BoosterUsed = 30,
    BestScoreBeaten = 31,
    SuperModeStarted = 32,
    DoubleSuperModeStarted = 33,
    PointsAdded = 34,
    TotemProcessed = 35,
    KeyBountyTaken = 36,
    LineDestroyed = 37,
    QueueItemDestroyed = 38,
    FireflyDestroyed = 39,
    AllUpgradesBought = 40,
    TokenClicked = 41,
    ComboCounted = 42,
    MultiplierReached = 43,
    // The names level play gives kinds 1 and 9: the cell of a match the
    // player made, and a game element that starts being destroyed.
    MatchAtCell = CameraFocus,
    GameElementDestroyStarted = GameElementScored,
};

// A plain value: a handler may copy it, change the kind and the goal and send
// the copy on through mDispatcher. The parameters carry integers or pointers
// by kind, so they are pointer-wide.
struct GameMessage {
    int32_t mType = 0;
    intptr_t mParam0 = 0;
    intptr_t mParam1 = 0;
    intptr_t mObject = 0;
    // The destroyed token component's or game element's name and, for an
    // element, its type: for listeners that do not know the board's
    // definitions.
    const char* mObjectName = nullptr;
    const char* mObjectType = nullptr;
    ILevelGoal* mGoal = nullptr;
    // Skipped by the dispatch; null reaches every listener.
    IGameMessageListener* mSender = nullptr;
    // Set by the dispatch.
    GameMessageDispatcher* mDispatcher = nullptr;

    template <class T>
    static intptr_t fromPointer(T* pointer) {
        return reinterpret_cast<intptr_t>(pointer);
    }
    template <class T>
    static T* toPointer(intptr_t value) {
        return reinterpret_cast<T*>(value);
    }
};

} // namespace M3
