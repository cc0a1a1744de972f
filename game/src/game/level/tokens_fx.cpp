/*
 * For every token of a match, plays a directional flash chosen by which of its neighbours are also
 * in the match. Scenes come from a SceneNodeCache keyed 1 to 6. showMatch takes an entry, places
 * it at the token's cell centre, restarts it and adds it to mRunning. update moves each entry
 * through the camera transform, and update releases an entry once its own age reaches kLifetime.
 * render draws what is still running.
 */
#include "game/level/tokens_fx.h"

#include "game/core/camera.h"
#include "game/core/game_field.h"
#include "game/core/match3_game_base.h"
#include "game/core/match_group.h"
#include "game/shell/game_message.h"
#include "scene/scene_node.h"

namespace M3 {

namespace {

// The order must follow the Key values, because the scene for a key is at index key - 1.
const char* const kScenes[] = {
    "token_destroy_center_hor_xml", "token_destroy_center_ver_xml", "token_destroy_up_ver_xml",
    "token_destroy_down_ver_xml",   "token_destroy_left_hor_xml",   "token_destroy_right_hor_xml",
};

} // namespace

TokensFX::TokensFX(Match3GameBase* game) : mGame(game) {
    // Runs over the keys 1 to 6. None has no scene.
    for (int key = CentreHorizontal; key <= RightEnd; ++key) {
        mPool.addScene(key, kScenes[key - 1]);
    }
    mPool.fill(kCopiesPerKey);
}

TokensFX::~TokensFX() {
    for (SceneNodeEntry* entry : mRunning) {
        mPool.release(entry);
    }
    mRunning.clear();
}

// Only the four direct neighbours inside the group count. Vertical neighbours are checked before
// horizontal ones, so a corner token with both kinds gets a vertical key. For example, a token at
// (3,2) whose only neighbour is at (3,3) is "below" only and gets UpEnd.
int TokensFX::keyFor(const MatchGroup& group, int index) {
    const GameFieldToken* token = group.mTokens[index];
    if (!token) {
        return None;
    }
    const TokenCell at = token->mCell;
    bool below = false;
    bool above = false;
    bool right = false;
    bool left = false;
    for (int i = 0; i < group.mCount; ++i) {
        const GameFieldToken* other = group.mTokens[i];
        if (!other) {
            continue;
        }
        const TokenCell cell = other->mCell;
        if (cell.x == at.x && cell.y == at.y + 1) {
            below = true;
        } else if (cell.x == at.x && cell.y == at.y - 1) {
            above = true;
        } else if (cell.y == at.y && cell.x == at.x + 1) {
            right = true;
        } else if (cell.y == at.y && cell.x == at.x - 1) {
            left = true;
        }
    }
    if (below && above) {
        return CentreVertical;
    }
    if (below) {
        return UpEnd;
    }
    if (above) {
        return DownEnd;
    }
    if (right && left) {
        return CentreHorizontal;
    }
    if (right) {
        return LeftEnd;
    }
    if (left) {
        return RightEnd;
    }
    return None;
}

void TokensFX::onMessage(GameMessage& message) {
    if (message.mType != MatchOfThree && message.mType != MatchOfFourOrMore) {
        return;
    }
    if (const MatchGroup* group = GameMessage::toPointer<const MatchGroup>(message.mParam0)) {
        showMatch(*group);
    }
}

void TokensFX::showMatch(const MatchGroup& group) {
    if (!mGame || !mGame->mField) {
        return;
    }
    const KX::Vector2<float> cell = mGame->mField->mCellSize;
    // At most kMaxTokens tokens of a group are flashed.
    const int count = group.mCount < MatchGroup::kMaxTokens ? group.mCount : MatchGroup::kMaxTokens;
    for (int i = 0; i < count; ++i) {
        const int key = keyFor(group, i);
        if (key == None) {
            continue;
        }
        SceneNodeEntry* entry = mPool.acquire(key);
        if (!entry) {
            continue;
        }
        const GameFieldToken* token = group.mTokens[i];
        // The flash sits at the centre of the token's cell in world space. update applies the
        // camera.
        entry->mPosition = KX::Vector2<float>(token->mPosition.x + cell.x / 2.0f, token->mPosition.y + cell.y / 2.0f);
        entry->mAge = 0.0f;
        entry->mFinished = 0;
        // Restarts the scene from the beginning, because a pooled entry may still hold an old
        // time.
        entry->mNode->setTime(0.0f, true);
        entry->mNode->play(true);
        mRunning.push_back(entry);
    }
}

// Without a field or camera, a default matrix is used. Age is counted here and not taken from the
// scene, so kLifetime decides when a flash ends.
void TokensFX::update(float dt) {
    const Camera* camera = mGame && mGame->mField ? mGame->mField->getCamera() : nullptr;
    const KX::Matrix3 view = camera ? camera->mTransform : KX::Matrix3();
    for (SceneNodeEntry* entry : mRunning) {
        entry->mNode->updateWithWorldMatrix(dt, KX::Matrix3::translation(entry->mPosition.x, entry->mPosition.y) * view);
        entry->mAge += dt;
        if (entry->mAge >= kLifetime) {
            entry->mFinished = 1;
        }
    }
    // Compacts in place, keeping order, and releases finished entries the same frame.
    size_t kept = 0;
    for (SceneNodeEntry* entry : mRunning) {
        if (entry->mFinished) {
            mPool.release(entry);
        } else {
            mRunning[kept++] = entry;
        }
    }
    mRunning.resize(kept);
}

void TokensFX::render() {
    for (SceneNodeEntry* entry : mRunning) {
        AE::renderScene(entry->mNode);
    }
}

} // namespace M3
