/*
 * Tests TokenPool and two static helpers of GameFieldToken directly. A handle keeps the slot index
 * in its low 16 bits and a generation above them (index 5 at generation 1 reads 65541, that is
 * 65536 + 5), so once a slot is freed or reused, resolving its old handle gives null. By these
 * expectations the pool holds 8096 slots and returns null once all are taken.
 */
#include "game/core/game_field_token.h"
#include "game/core/game_field_token_component.h"
#include "game/core/game_field_token_component_def.h"
#include "game/core/token_pool.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using M3::GameFieldToken;
using M3::TokenPool;

TEST(TokenPool, HandlesCarrySlotAndGenerationAndDieWithTheirToken) {
    std::unique_ptr<TokenPool> pool(new TokenPool());
    GameFieldToken* first = pool->allocate();
    GameFieldToken* second = pool->allocate();
    EXPECT_EQ(first->mHandle, 0u);
    EXPECT_EQ(second->mHandle, 1u);
    EXPECT_EQ(first->mDrawScale, 1.0f);

    // A fresh pool hands out slots in index order, so the sixth allocation gets index 5.
    GameFieldToken* tokens[6] = {first, second};
    for (int i = 2; i < 6; ++i) {
        tokens[i] = pool->allocate();
    }
    ASSERT_EQ(tokens[5]->mHandle, 5u);
    // Set to a non-resting state so the reuse check below can show that allocate resets the
    // record.
    tokens[5]->mState = M3::TokenDestroying;
    EXPECT_EQ(pool->resolve(5), tokens[5]);

    pool->free(tokens[5]);
    EXPECT_EQ(pool->resolve(5), nullptr);
    GameFieldToken* reused = pool->allocate();
    EXPECT_EQ(reused, tokens[5]);
    EXPECT_EQ(reused->mHandle, 65541u) << "index 5, generation 1";
    EXPECT_EQ(reused->mState, M3::TokenResting) << "a fresh record";
    EXPECT_EQ(pool->resolve(65541), reused);
    EXPECT_EQ(pool->resolve(5), nullptr) << "the old handle stays dead";

    // Freeing twice must not put the slot on the free list twice.
    pool->free(second);
    // The second free must not add a second free-list entry: the next allocate returns the token,
    // and the one after returns a different slot.
    pool->free(second);
    EXPECT_EQ(pool->allocate(), second);
    EXPECT_NE(pool->allocate(), second);
}

TEST(TokenPool, FullPoolGivesNullAndFarIndicesAreDead) {
    std::unique_ptr<TokenPool> pool(new TokenPool());
    for (int i = 0; i < TokenPool::kSlotCount; ++i) {
        ASSERT_NE(pool->allocate(), nullptr) << i;
    }
    EXPECT_EQ(pool->freeCount(), 0);
    EXPECT_EQ(pool->allocate(), nullptr) << "the 8097th allocation";
    EXPECT_EQ(pool->resolve(8096), nullptr);
    // 0xFFFF has generation 0 and an index of 65535, far past the last slot.
    EXPECT_EQ(pool->resolve(0xFFFF), nullptr);
    EXPECT_NE(pool->resolve(8095), nullptr);
}

TEST(TokenPool, GenerationWrapsAfter256Reuses) {
    std::unique_ptr<TokenPool> pool(new TokenPool());
    GameFieldToken* token = pool->allocate();
    M3::TokenHandle kept = token->mHandle;
    // 256 free-and-allocate rounds raise the generation 256 times; held in 8 bits, it comes back
    // to its start, so the old handle matches again.
    for (int i = 0; i < 256; ++i) {
        pool->free(token);
        token = pool->allocate();
    }
    EXPECT_EQ(token->mHandle, kept) << "8-bit generations come round again";
}

TEST(GameFieldToken, GroupOfComponents) {
    M3::GameFieldTokenComponentDef defs[4];
    defs[0].mGroup = 2;
    defs[0].mCanInteractWithGroup = true;
    defs[1].mGroup = -1;
    defs[1].mCanInteractWithGroup = true;
    defs[2].mGroup = 3;
    defs[2].mCanInteractWithGroup = true;
    defs[3].mGroup = 3;
    defs[3].mCanInteractWithGroup = false;
    M3::GameFieldTokenComponent c[4];
    for (int i = 0; i < 4; ++i) {
        c[i].mDef = &defs[i];
    }
    struct Case {
        M3::GameFieldTokenComponent* a;
        M3::GameFieldTokenComponent* b;
        int group;
    };
    // A group of -1 yields to the other component's group and a null entry is skipped: 2 with -1
    // gives 2, 2 with an interacting 3 gives 3, and 2 with a 3 that cannot interact gives -1.
    const Case cases[] = {
        {&c[0], &c[1], 2}, {&c[0], &c[2], 3}, {&c[0], &c[3], -1}, {&c[1], nullptr, -1}, {nullptr, &c[0], 2},
    };
    for (const Case& k : cases) {
        M3::GameFieldTokenComponent* list[2] = {k.a, k.b};
        EXPECT_EQ(GameFieldToken::getGroup(list, 2), k.group);
    }
    EXPECT_EQ(GameFieldToken::getGroup(nullptr, 0), -1);

    GameFieldToken token;
    // An empty token passes hasAllScenes but is not swapable; once it has components, hasAllScenes
    // needs a resource on each of them.
    EXPECT_TRUE(GameFieldToken::hasAllScenes(&token));
    EXPECT_FALSE(GameFieldToken::isSwapable(&token));
    token.mComponents[0] = &c[0];
    token.mComponents[1] = &c[3];
    token.mComponentCount = 2;
    defs[3].mSwapable = false;
    EXPECT_FALSE(GameFieldToken::isSwapable(&token)) << "the top layer decides";
    EXPECT_FALSE(GameFieldToken::hasAllScenes(&token));
    M3::ComponentResource r0, r1;
    c[0].mResource = &r0;
    c[3].mResource = &r1;
    EXPECT_TRUE(GameFieldToken::hasAllScenes(&token));
    // r0 and r1 are destroyed before c (reverse declaration order), so the pointers to them are
    // cleared first.
    c[0].mResource = nullptr;
    c[3].mResource = nullptr;
}

} // namespace
