/*
 * Plays a two-stage chip burst where a token leaves the field. The constructor loads one prototype
 * Item per colour scene into a keyed pool and asks the pool to fill itself. On a TokenRemoved
 * message, onMessage takes an item for the token's colour group, starts it at the token's screen
 * position and keeps it in mRunning. update advances every running item and gives back to the pool
 * those that are no longer active. Each Item records its chips' rest state, so stop can put the
 * scene back before the item is used again.
 */
#include "game/level/token_destroy_fx.h"

#include "game/core/board_scene_loader.h"
#include "game/core/camera.h"
#include "game/core/game_field.h"
#include "game/core/game_field_token.h"
#include "game/core/match3_game_base.h"
#include "game/shell/game_message.h"
#include "kx_crt_rand.h"
#include "scene/scene_node.h"

#include <cmath>

namespace M3 {

namespace {

// Pairs a destroy scene with the colour group key that its Item is stored under in the pool.
struct BurstScene {
    const char* scene;
    int group;
};

// Each group number is the key that onMessage looks up through GameFieldToken::getGroup, so the
// order of entries does not matter.
const BurstScene kBursts[] = {
    {"token_red_destroy_xml", 4},    {"token_green_destroy_xml", 2}, {"token_blue_destroy_xml", 1},
    {"token_orange_destroy_xml", 3}, {"token_purple_destroy_xml", 6}, {"token_white_destroy_xml", 7},
    {"token_yellow_destroy_xml", 5},
};

// Scales crtRand by 32767, so a result in 0..32767 gives a value from 0 to 1.
float unitRand() { return static_cast<float>(KX::crtRand()) / 32767.0f; }

} // namespace

// The item owns its root scene. The stage and chip node pointers all point into that scene.
TokenDestroyFX::Item::~Item() { delete mRoot; }

// A loaded prototype finds its stages but collects no chips, so only items made by copy have chips
// to launch.
TokenDestroyFX::Item* TokenDestroyFX::Item::load(const std::string& sceneName, int colourGroup) {
    AE::ISceneNode* root = loadBoardScene(sceneName);
    if (!root) {
        return nullptr;
    }
    Item* item = new Item();
    item->mSceneName = sceneName;
    item->mKey = colourGroup;
    item->mRoot = root;
    item->findStages();
    return item;
}

// Clones the scene and finds the stages inside the clone. It then updates once at time 0, so the
// rest values that collectChips records are what the scene shows at its start.
TokenDestroyFX::Item* TokenDestroyFX::Item::copy() const {
    if (!mRoot) {
        return nullptr;
    }
    Item* item = new Item();
    item->mSceneName = mSceneName;
    item->mKey = mKey;
    item->mRoot = mRoot->clone(nullptr);
    item->findStages();
    item->mRoot->update(0.0f);
    item->collectChips();
    return item;
}

// Either stage may be missing. It then stays null, and start, update, collectChips and
// drawFirstStage each check it.
void TokenDestroyFX::Item::findStages() {
    mFirstStage = mRoot->findChild("chips_destroy");
    mSecondStage = mRoot->findChild("second_stage");
}

void TokenDestroyFX::Item::collectChips() {
    // Each child becomes a chip. Its offset starts at the child's own position, its gravity factor
    // is random in 1 to 2 and its lifetime is random in 1 to 1.3 s.
    const auto collect = [](AE::ISceneNode* stage, std::vector<Chip>& chips) {
        chips.clear();
        if (!stage) {
            return;
        }
        for (AE::ISceneNode* child : stage->getChildren()) {
            Chip chip;
            chip.mNode = child;
            chip.mOffset = KX::Vector2<float>(child->mPosX, child->mPosY);
            chip.mGravityFactor = 1.0f + unitRand();
            chip.mLifetime = 1.0f + 0.3f * unitRand();
            chip.mRestX = child->mPosX;
            chip.mRestY = child->mPosY;
            chip.mRestRotation = child->mRotation;
            chip.mRestColor = child->mColor;
            chips.push_back(chip);
        }
    };
    collect(mFirstStage, mFirstChips);
    collect(mSecondStage, mSecondChips);
}

// The root goes to the world origin because move places each chip node itself at mPosition plus
// its offset. The second stage stays hidden until kSecondStageDelay.
void TokenDestroyFX::Item::start(const KX::Vector2<float>& position) {
    mActive = 1;
    mSecondStarted = 0;
    mAge = 0.0f;
    mPosition = position;
    mRoot->setWorldPosition(KX::Vector2<float>(0.0f, 0.0f));
    mRoot->stop(true);
    mRoot->setTime(0.0f, true);
    if (mSecondStage) {
        mSecondStage->setVisible(false);
    }
    launch(mFirstChips, 200.0f, 700.0f);
}

// Each chip flies away from the pivot of the root's first child, at a random speed between min and
// max. For example, offset (30,40), centre (0,0) and speed 200 give length 50 and velocity
// (120,160). A chip sitting on the centre gets zero velocity rather than a division by zero.
void TokenDestroyFX::Item::launch(std::vector<Chip>& chips, float minSpeed, float maxSpeed) {
    const KX::Vector2<float> centre = mRoot->getChildren().empty()
                                          ? KX::Vector2<float>(0.0f, 0.0f)
                                          : mRoot->getChildren().front()->getPivotWorldPosition();
    for (Chip& chip : chips) {
        chip.mAlpha = 1.0f;
        chip.mAge = 0.0f;
        float speed = minSpeed;
        if (minSpeed < maxSpeed) {
            speed = minSpeed + (maxSpeed - minSpeed) * unitRand();
        }
        const float dx = chip.mOffset.x - centre.x;
        const float dy = chip.mOffset.y - centre.y;
        const float length = std::sqrt(dx * dx + dy * dy);
        if (length > 0.0f) {
            chip.mVelocity = KX::Vector2<float>(dx / length * speed, dy / length * speed);
        } else {
            chip.mVelocity = KX::Vector2<float>(0.0f, 0.0f);
        }
    }
}

void TokenDestroyFX::Item::move(std::vector<Chip>& chips, float dt, float gravity, float spin) {
    for (Chip& chip : chips) {
        chip.mAge += dt;
        chip.mVelocity.y += dt * chip.mGravityFactor * gravity;
        chip.mOffset.x += dt * chip.mVelocity.x;
        chip.mOffset.y += dt * chip.mVelocity.y;
        chip.mNode->setWorldPosition(
            KX::Vector2<float>(mPosition.x + chip.mOffset.x, mPosition.y + chip.mOffset.y));
        chip.mNode->setRotation(chip.mNode->getWorldRotation() + dt * spin);
        if (chip.mAge >= 0.6f * chip.mLifetime) {
            const float alpha = (chip.mLifetime - chip.mAge) / (0.4f * chip.mLifetime);
            chip.mAlpha = alpha > 0.0f ? alpha : 0.0f;
        }
    }
}

// After kItemLifetime the item stops itself. TokenDestroyFX::update then sees mActive cleared and
// gives it back to the pool.
void TokenDestroyFX::Item::update(float dt) {
    if (!mActive) {
        return;
    }
    mAge += dt;
    if (mAge > kItemLifetime) {
        mAge = 0.0f;
        stop();
        return;
    }
    // The second stage starts once, with slow chips at 10 to 50.
    if (mAge >= kSecondStageDelay && !mSecondStarted) {
        mSecondStarted = 1;
        if (mSecondStage) {
            mSecondStage->setVisible(true);
        }
        launch(mSecondChips, 10.0f, 50.0f);
    }
    move(mFirstChips, dt, 3000.0f, 180.0f);
    if (mSecondStarted) {
        // Key 2 is the green group in kBursts. Its second-stage chips fall with less gravity and
        // spin faster.
        if (mKey == 2) {
            move(mSecondChips, dt, 300.0f, 270.0f);
        } else {
            move(mSecondChips, dt, 500.0f, 90.0f);
        }
    }
    mRoot->update(dt);
}

// Puts every chip node and its record back to the rest state, including mOffset. The next start
// then launches from the scene's original shape.
void TokenDestroyFX::Item::stop() {
    mActive = 0;
    mSecondStarted = 0;
    mRoot->stop(true);
    mRoot->update(0.0f);
    for (std::vector<Chip>* chips : {&mFirstChips, &mSecondChips}) {
        for (Chip& chip : *chips) {
            chip.mNode->mPosX = chip.mRestX;
            chip.mNode->mPosY = chip.mRestY;
            chip.mNode->setRotation(chip.mRestRotation);
            chip.mNode->mColor = chip.mRestColor;
            chip.mOffset = KX::Vector2<float>(chip.mRestX, chip.mRestY);
            chip.mVelocity = KX::Vector2<float>(0.0f, 0.0f);
            chip.mAge = 0.0f;
            chip.mAlpha = 1.0f;
            chip.mNode->updateTransforms();
        }
    }
}

// The colour is overwritten with white at the chip's alpha, even before the second stage starts.
// stop puts mRestColor back.
void TokenDestroyFX::Item::drawSecondStage() {
    for (Chip& chip : mSecondChips) {
        chip.mNode->mColor = KX::Color(1.0f, 1.0f, 1.0f, chip.mAlpha);
        chip.mNode->mWorldColor = chip.mNode->mColor;
        if (mSecondStarted) {
            AE::renderScene(chip.mNode);
        }
    }
}

void TokenDestroyFX::Item::drawFirstStage() {
    if (!mFirstStage) {
        return;
    }
    AE::renderScene(mFirstStage);
}

// A scene that fails to load hands addPrototype a null.
TokenDestroyFX::TokenDestroyFX(Match3GameBase* game) : mGame(game) {
    for (const BurstScene& burst : kBursts) {
        mPool.addPrototype(Item::load(burst.scene, burst.group));
    }
    mPool.fill(kCopiesPerColour);
}

// Gives each running item back to the pool before the list is emptied.
TokenDestroyFX::~TokenDestroyFX() {
    for (Item* item : mRunning) {
        mPool.release(item);
    }
    mRunning.clear();
}

// A burst needs both a camera and a token. The cell corner is turned from world space to screen
// space through the camera transform. When the pool has nothing for the group, there is no burst.
void TokenDestroyFX::onMessage(GameMessage& message) {
    if (message.mType != TokenRemoved) {
        return;
    }
    GameField* field = mGame ? mGame->mField : nullptr;
    const Camera* camera = field ? field->getCamera() : nullptr;
    const GameFieldToken* token = GameMessage::toPointer<const GameFieldToken>(message.mParam0);
    if (!camera || !token) {
        return;
    }
    GameFieldTokenComponent* const* components = token->mComponents;
    const int group = GameFieldToken::getGroup(components, token->mComponentCount);
    Item* item = mPool.acquire(group);
    if (!item) {
        return;
    }
    const KX::Vector2<float> corner = field->cellToWorld(token->mCell.x, token->mCell.y);
    item->start(camera->mTransform.transformPoint(corner));
    mRunning.push_back(item);
}

// Updates everything first, then compacts mRunning in place, keeping order. An item that stopped
// during this frame is therefore released in the same frame.
void TokenDestroyFX::update(float dt) {
    for (Item* item : mRunning) {
        item->update(dt);
    }
    size_t kept = 0;
    for (Item* item : mRunning) {
        if (item->mActive) {
            mRunning[kept++] = item;
        } else {
            mPool.release(item);
        }
    }
    mRunning.resize(kept);
}

void TokenDestroyFX::drawLowerLayer() {
    for (Item* item : mRunning) {
        item->drawSecondStage();
    }
}

void TokenDestroyFX::drawUpperLayer() {
    for (Item* item : mRunning) {
        item->drawFirstStage();
    }
}

} // namespace M3
