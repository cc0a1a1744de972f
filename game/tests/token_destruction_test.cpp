/*
 * Exercises how the board takes tokens and elements apart: destroyToken, destroyMatchGroup,
 * destroyElement and resize are called directly, the messages they send are caught by a MessageLog
 * subscribed to the fixture's dispatcher, and component and element hooks are written as text into
 * a shared static log. Delayed work only finishes when a test updates the game task queue by hand,
 * so each test chooses when a destroy completes. Before every test the fixture registers the probe
 * builder, builds the board, sizes the field to 5x5 and clears the hook log, so entries from one
 * test do not show up in the next.
 */
#include "board_messages.h"
#include "board_test_support.h"
#include "game/core/game_element.h"
#include "game/core/game_elements_manager.h"
#include "game/core/game_field_token_component.h"
#include "game/core/game_task_queue.h"
#include "game/core/match_group.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using BoardTest::Board;
using BoardTest::ComponentEntry;
using BoardTest::MessageLog;
using M3::GameFieldToken;
using M3::GameMessageType;

// Hooks of components and elements, written down in order.
std::vector<std::string>& hookLog() {
    // A function-local static, so both probe classes and the tests write to one shared list; only
    // the fixture constructor and the tests themselves clear it.
    static std::vector<std::string> lines;
    return lines;
}

// Records each destroy and removal hook as "name:hook:reason", with the name taken from its
// definition, so a test can check which hooks ran on the target and its neighbours and in what
// order.
class ProbeComponent : public M3::GameFieldTokenComponent {
public:
    void onDestroyStarted(GameFieldToken*, int reason) override { note("destroyStarted", reason); }
    void onRemoved(GameFieldToken*, int reason) override { note("removed", reason); }
    void onNeighbourDestroyStarted(M3::Match3GameBase*, GameFieldToken*, int reason) override {
        note("neighbourDestroyStarted", reason);
    }
    void onNeighbourComponentDestroyStarted(M3::Match3GameBase*, GameFieldToken*, M3::GameFieldTokenComponent*,
                                            int reason) override {
        note("neighbourComponentDestroyStarted", reason);
    }
    void onNeighbourRemoved(M3::Match3GameBase*, GameFieldToken*, int reason) override {
        note("neighbourRemoved", reason);
    }
    void onNeighbourComponentRemoved(M3::Match3GameBase*, GameFieldToken*, M3::GameFieldTokenComponent*,
                                     int reason) override {
        note("neighbourComponentRemoved", reason);
    }

protected:
    // Returns a fresh ProbeComponent, so a component made through create() also records hooks.
    M3::GameFieldTokenComponent* create() const override { return new ProbeComponent(); }

private:
    void note(const char* what, int reason) const {
        // Reads mDef, so a hook must only reach a component whose definition is set; the reason is
        // written as its integer, which the silent test expects to be 1.
        hookLog().push_back(mDef->mName + ":" + what + ":" + std::to_string(reason));
    }
};

// Records the four token and component hooks under the fixed prefix "element", so its lines can be
// told apart from probe component lines in the shared log.
class ProbeElement : public M3::IGameElement {
public:
    void onTokenDestroyStarted(M3::Match3GameBase*, GameFieldToken*, int reason) override {
        hookLog().push_back("element:tokenDestroyStarted:" + std::to_string(reason));
    }
    void onComponentDestroyStarted(M3::Match3GameBase*, GameFieldToken*, M3::GameFieldTokenComponent*,
                                   int reason) override {
        hookLog().push_back("element:componentDestroyStarted:" + std::to_string(reason));
    }
    void onTokenRemoved(M3::Match3GameBase*, GameFieldToken*, int reason) override {
        hookLog().push_back("element:tokenRemoved:" + std::to_string(reason));
    }
    void onComponentRemoved(M3::Match3GameBase*, GameFieldToken*, M3::GameFieldTokenComponent*, int reason) override {
        hookLog().push_back("element:componentRemoved:" + std::to_string(reason));
    }
};

// Colours, a crate layer (goes alone), a bomb layer (takes the token with
// it) and a probe colour whose hooks are written down.
// Registered again for every board: each token manager empties the builder
// registry when it goes, and a name already listed keeps its first builder.
std::string prototypes() {
    M3::GameFieldTokenManager::registerComponentBuilder("probe", new M3::TokenComponentBuilder<ProbeComponent>());
    ComponentEntry crate{"crate", -1, true, ""};
    ComponentEntry bomb{"bomb", -1, true, ""};
    // With forceDestroy, destroying this top layer takes the whole token with it; the crate lacks
    // it and goes alone, as the second test checks.
    bomb.forceDestroy = true;
    ComponentEntry probe{"probe", 9, true, ""};
    // The stacks give the prototypes the tests fetch as "token_red#crate" and "token_red#bomb",
    // with the colour at component index 0 and the layer at index 1.
    return BoardTest::coloursWith({crate, bomb, probe}, {{"token_red", "crate"}, {"token_red", "bomb"}, {"probe"}});
}

class TokenDestruction : public testing::Test {
protected:
    // Members are initialised in declaration order (bus, board, log), so the board is built before
    // the log subscribes to the bus.
    TokenDestruction() : board(BoardTest::FieldConfig(), "", prototypes()) {
        bus.subscribe(&log);
        field().resize(5, 5);
        hookLog().clear();
    }

    M3::GameField& field() { return board.field(); }
    // Creates a token from a named prototype and places it without animation; the EXPECTs report
    // an unknown prototype or a non-zero placement result, but the token is returned either way.
    GameFieldToken* put(int x, int y, const char* prototype) {
        GameFieldToken* token = board.tokens().createToken(board.tokens().findPrototype(prototype));
        EXPECT_NE(token, nullptr) << prototype;
        EXPECT_EQ(field().placeToken(field().getCell(x, y), token, false), 0);
        return token;
    }
    M3::GameTaskQueue& tasks() { return *board.mGame.mTaskQueue; }
    // Tests compare this count before and after a destroy to see whether the token's slot came
    // back.
    int freeSlots() { return board.tokens().getPool().freeCount(); }

    M3::GameMessageDispatcher bus;
    Board board;
    MessageLog log;
};

// Trace: a negative delay without the instant flag marks the token Destroying and sends
// TokenDestroyed for its single component, then TokenDestroyStarted. Nothing more happens until
// queued time passes: 0.29 s is too short, and a further 0.02 s (0.31 s in all) crosses the delay,
// so the component and the token are removed, the cell is emptied and the slot is freed.
TEST_F(TokenDestruction, OneLayerGoesAfterTheDelay) {
    GameFieldToken* token = put(2, 2, "token_red");
    M3::GameFieldTokenComponent* component = token->mComponents[0];
    int slots = freeSlots();
    field().destroyToken(token, M3::DestroyAutomatic, false, -1.0f);
    EXPECT_EQ(log.types(), (std::vector<int>{GameMessageType::TokenDestroyed, GameMessageType::TokenDestroyStarted}));
    EXPECT_EQ(log.mMessages[0].mParam0, M3::GameMessage::fromPointer(token));
    EXPECT_EQ(log.mMessages[0].mObject, M3::GameMessage::fromPointer(component));
    EXPECT_STREQ(log.mMessages[0].mObjectName, "token_red") << "listeners above the board read the name";
    EXPECT_EQ(token->mState, M3::TokenDestroying);
    EXPECT_EQ(field().getCell(2, 2)->mToken, token) << "it keeps its cell meanwhile";

    // A token already in Destroying must send nothing when destroyed again.
    field().destroyToken(token, M3::DestroyAutomatic, false, -1.0f);
    EXPECT_EQ(log.mMessages.size(), 2u) << "a second destroy does nothing";

    tasks().update(0.29f);
    EXPECT_EQ(freeSlots(), slots);
    tasks().update(0.02f);
    EXPECT_EQ(log.types(), (std::vector<int>{GameMessageType::TokenDestroyed, GameMessageType::TokenDestroyStarted,
                                             GameMessageType::TokenComponentDestroyed, GameMessageType::TokenRemoved}));
    EXPECT_EQ(field().getCell(2, 2)->mToken, nullptr);
    EXPECT_EQ(freeSlots(), slots + 1);
    // mAcquired back at 0, next to the freed slot, checks that the component was released as well.
    EXPECT_EQ(board.tokens().mComponentCache.mAcquired, 0);
}

// The crate layer alone: only index 1 is destroyed, TokenDestroyStarted is never sent, and after
// the delay the token is Resting again in its cell with just its colour. The forced bomb layer
// takes the whole token instead: one TokenDestroyed per component, top first, then
// TokenDestroyStarted, and after the delay two component removals and the token removal.
TEST_F(TokenDestruction, OnlyTheTopLayerGoesUnlessItForcesTheWholeToken) {
    GameFieldToken* crated = put(1, 1, "token_red#crate");
    M3::GameFieldTokenComponent* crate = crated->mComponents[1];
    field().destroyToken(crated, M3::DestroyAutomatic, false, -1.0f);
    EXPECT_EQ(log.types(), std::vector<int>{GameMessageType::TokenDestroyed});
    EXPECT_EQ(log.mMessages[0].mObject, M3::GameMessage::fromPointer(crate));
    EXPECT_STREQ(log.mMessages[0].mObjectName, crate->mDef->mName.c_str());
    tasks().update(0.3f);
    EXPECT_EQ(log.types(), (std::vector<int>{GameMessageType::TokenDestroyed, GameMessageType::TokenComponentDestroyed}));
    EXPECT_EQ(crated->mState, M3::TokenResting);
    EXPECT_EQ(crated->mComponentCount, 1);
    EXPECT_EQ(crated->mComponents[0]->mDef->mName, "token_red");
    EXPECT_EQ(field().getCell(1, 1)->mToken, crated);

    log.clear();
    GameFieldToken* bombed = put(3, 3, "token_red#bomb");
    M3::GameFieldTokenComponent* bomb = bombed->mComponents[1];
    M3::GameFieldTokenComponent* red = bombed->mComponents[0];
    field().destroyToken(bombed, M3::DestroyAutomatic, false, -1.0f);
    ASSERT_EQ(log.types(), (std::vector<int>{GameMessageType::TokenDestroyed, GameMessageType::TokenDestroyed,
                                             GameMessageType::TokenDestroyStarted}));
    EXPECT_EQ(log.mMessages[0].mObject, M3::GameMessage::fromPointer(bomb)) << "top first";
    EXPECT_EQ(log.mMessages[1].mObject, M3::GameMessage::fromPointer(red));
    tasks().update(0.3f);
    EXPECT_EQ(log.typesAmong({GameMessageType::TokenComponentDestroyed, GameMessageType::TokenRemoved}),
              (std::vector<int>{GameMessageType::TokenComponentDestroyed, GameMessageType::TokenComponentDestroyed,
                                GameMessageType::TokenRemoved}));
    EXPECT_EQ(field().getCell(3, 3)->mToken, nullptr);
}

// With instant set, all four messages arrive within the call and no task stays queued;
// DestroyByMove also raises the integrator's fall hold to 1.
TEST_F(TokenDestruction, InstantRemovalAndTheMoveHold) {
    GameFieldToken* token = put(0, 0, "token_blue");
    field().destroyToken(token, M3::DestroyByMove, true, -1.0f);
    EXPECT_EQ(log.types(), (std::vector<int>{GameMessageType::TokenDestroyed, GameMessageType::TokenDestroyStarted,
                                             GameMessageType::TokenComponentDestroyed, GameMessageType::TokenRemoved}));
    EXPECT_EQ(field().getCell(0, 0)->mToken, nullptr);
    EXPECT_EQ(tasks().getActiveCount(), 0);
    EXPECT_EQ(board.integrator().mFallHold, 1) << "a player's move holds the fall";
}

TEST_F(TokenDestruction, SilentReasonSendsNothingButHooksStillRun) {
    put(2, 1, "probe");
    put(1, 2, "probe");
    GameFieldToken* target = put(2, 2, "probe");
    ProbeElement* element = new ProbeElement();
    element->mIsUnique = 1;
    // A single box with zero offsets, added at the target's cell, so the element sees the
    // destroyed token at (2,2).
    element->buildResponseZone({M3::ElementBox{0, 0, 0, 0}});
    field().addElement(element, field().cellToWorld(2, 2));

    // The expected order shows that each phase first runs the target's own component hook, then
    // the element's component hook, then the component hooks of the neighbouring probes, then the
    // token-level element and neighbour hooks. Removal repeats the same pattern. DestroySilent
    // sends no message, yet every hook still runs with reason 1.
    field().destroyToken(target, M3::DestroySilent, true, -1.0f);
    EXPECT_TRUE(log.mMessages.empty());
    EXPECT_EQ(hookLog(), (std::vector<std::string>{
                             "probe:destroyStarted:1",
                             "element:componentDestroyStarted:1",
                             "probe:neighbourComponentDestroyStarted:1", // (2, 1) above
                             "probe:neighbourComponentDestroyStarted:1", // (1, 2) left
                             "element:tokenDestroyStarted:1",
                             "probe:neighbourDestroyStarted:1",
                             "probe:neighbourDestroyStarted:1",
                             "probe:removed:1",
                             "element:componentRemoved:1",
                             "probe:neighbourComponentRemoved:1",
                             "probe:neighbourComponentRemoved:1",
                             "element:tokenRemoved:1",
                             "probe:neighbourRemoved:1",
                             "probe:neighbourRemoved:1",
                         }));

    // A token far away is outside the zone even where 8-bit offsets would
    // wrap onto it.
    field().resize(300, 3);
    ProbeElement* far = new ProbeElement();
    far->mIsUnique = 1;
    far->buildResponseZone({M3::ElementBox{0, 0, 0, 0}});
    field().addElement(far, field().cellToWorld(0, 0));
    hookLog().clear();
    // Column 256 would land on column 0 if the offset were kept in 8 bits (256 mod 256 = 0); the
    // empty hook log shows that the element at (0,0) is not told.
    field().destroyToken(put(256, 0, "token_red"), M3::DestroyAutomatic, true, -1.0f);
    EXPECT_TRUE(hookLog().empty());
}

// For 3 and then 4 greens in row 4, the first message names the match size, carries the group
// pointer in mParam0 and the reason in mObject, and is followed by one TokenDestroyed per token.
TEST_F(TokenDestruction, MatchGroupsAnnounceTheirSize) {
    for (int count : {3, 4}) {
        log.clear();
        M3::MatchGroup group;
        for (int x = 0; x < count; ++x) {
            group.add(put(x, 4, "token_green"));
        }
        // Adding the first token a second time must leave mCount unchanged.
        group.add(group.mTokens[0]);
        EXPECT_EQ(group.mCount, count) << "each token once";
        field().destroyMatchGroup(group, M3::DestroyAutomatic);
        ASSERT_FALSE(log.mMessages.empty());
        EXPECT_EQ(log.mMessages[0].mType, count == 4 ? GameMessageType::MatchOfFourOrMore : GameMessageType::MatchOfThree);
        EXPECT_EQ(log.mMessages[0].mParam0, M3::GameMessage::fromPointer(&group));
        EXPECT_EQ(log.mMessages[0].mObject, M3::DestroyAutomatic);
        EXPECT_EQ(log.count(GameMessageType::TokenDestroyed), count);
        // One second of update finishes the removals, which empties row 4 before the next round
        // places tokens there again.
        tasks().update(1.0f);
        EXPECT_EQ(log.count(GameMessageType::TokenRemoved), count);
    }
}

// destroyElement sends GameElementScored at once and sets mIsDestroying, and a repeated call adds
// nothing. The element stays in the field's list until the 0.5 s delay ends; then
// GameElementDestroyed is sent and the list empties.
TEST_F(TokenDestruction, ElementsAreDestroyedOnceAfterTheirDelay) {
    ProbeElement* element = new ProbeElement();
    element->mIsUnique = 1;
    field().addElement(element, field().cellToWorld(1, 1));
    field().destroyElement(element, 0.5f);
    field().destroyElement(element, 0.5f);
    EXPECT_EQ(log.types(), std::vector<int>{GameMessageType::GameElementScored});
    EXPECT_EQ(element->mIsDestroying, 1);
    EXPECT_EQ(field().getElements().size(), 1u);
    tasks().update(0.5f);
    EXPECT_EQ(log.types(),
              (std::vector<int>{GameMessageType::GameElementScored, GameMessageType::GameElementDestroyed}));
    EXPECT_TRUE(field().getElements().empty());

    // An element taken off the field before its delay ends is not removed twice.
    ProbeElement* early = new ProbeElement();
    early->mIsUnique = 1;
    field().addElement(early, field().cellToWorld(2, 2));
    field().destroyElement(early, 0.5f);
    // The element leaves the field before its delay ends, so the queued destroy must send nothing
    // when the update runs.
    field().removeElement(early);
    log.clear();
    tasks().update(0.5f);
    EXPECT_TRUE(log.mMessages.empty());
}

// Three tasks are expected: the destroy of the plain token, the destroy of the crate layer, and
// the element's 1 s destroy. Setting the third token to Shuffling queues nothing.
TEST_F(TokenDestruction, AReloadFreesTokensMidDestroyAndDropsTheirTasks) {
    int slots = freeSlots();
    field().destroyToken(put(0, 0, "token_red"), M3::DestroyAutomatic, false, -1.0f);
    field().destroyToken(put(1, 0, "token_red#crate"), M3::DestroyAutomatic, false, -1.0f);
    put(2, 0, "token_red")->mState = M3::TokenShuffling;
    ProbeElement* element = new ProbeElement();
    element->mIsUnique = 1;
    field().addElement(element, field().cellToWorld(4, 4));
    field().destroyElement(element, 1.0f);
    EXPECT_EQ(tasks().getActiveCount(), 3);
    log.clear();
    hookLog().clear();

    // Resizing clears the board: every queued task is dropped, every slot comes back (including
    // tokens mid-destroy and the shuffling one), all components are released, and no message or
    // hook fires. A later update then has nothing to run.
    field().resize(4, 4);
    EXPECT_EQ(tasks().getActiveCount(), 0);
    EXPECT_EQ(freeSlots(), slots);
    EXPECT_EQ(board.tokens().mComponentCache.mAcquired, 0);
    EXPECT_TRUE(log.mMessages.empty()) << "clearing the board is silent";
    EXPECT_TRUE(hookLog().empty()) << "and hits no element";
    tasks().update(2.0f);
    EXPECT_TRUE(log.mMessages.empty());
}

} // namespace
