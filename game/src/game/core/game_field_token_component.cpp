/*
 * Implements the visual resource a component borrows and the base component. A resource owns a
 * scene tree and a light-map sprite and copies both deeply. A component keeps a definition and a
 * borrowed resource pointer, and counts its live instances. The base hooks do nothing, so derived
 * kinds override only the events they react to.
 */
#include "game/core/game_field_token_component.h"

#include "game/core/game_field_token_component_def.h"
#include "scene/scene_node.h"
#include "sprite.h"
#include "sprite_manager.h"

#include <atomic>

namespace M3 {

namespace {

// Raised by the base constructor and lowered by the base destructor, which every derived kind
// runs, so liveCount covers all kinds.
std::atomic<int> gLiveComponents{0};

// Hands the sprite back when a sprite manager exists and nulls the pointer either way, so a second
// call does nothing.
void releaseSprite(KX::Sprite*& sprite) {
    if (sprite) {
        if (KX::SpriteManager<KX::Sprite>* sprites = KX::SpriteManager<KX::Sprite>::instance()) {
            sprites->releaseSprite(sprite);
        }
        sprite = nullptr;
    }
}

} // namespace

ComponentResource::~ComponentResource() {
    delete mScene;
    releaseSprite(mLightMap);
}

// The old scene and sprite are dropped first. A source without a scene or sprite leaves this
// resource without one. Without a sprite manager the light map stays null.
void ComponentResource::assign(const ComponentResource& source) {
    delete mScene;
    mScene = source.mScene ? source.mScene->clone(nullptr) : nullptr;
    releaseSprite(mLightMap);
    if (source.mLightMap) {
        if (KX::SpriteManager<KX::Sprite>* sprites = KX::SpriteManager<KX::Sprite>::instance()) {
            mLightMap = sprites->createSprite(*source.mLightMap);
        }
    }
    mDef = source.mDef;
}

ComponentResource* ComponentResource::clone() const {
    ComponentResource* copy = new ComponentResource();
    copy->assign(*this);
    return copy;
}

GameFieldTokenComponent::GameFieldTokenComponent() { ++gLiveComponents; }

GameFieldTokenComponent::~GameFieldTokenComponent() {
    mDef = nullptr;
    mResource = nullptr;
    --gLiveComponents;
}

int GameFieldTokenComponent::liveCount() { return gLiveComponents.load(); }

GameFieldTokenComponent* GameFieldTokenComponent::clone() const {
    GameFieldTokenComponent* copy = create();
    copy->mDef = mDef;
    return copy;
}

// A component without a definition scores zero.
int GameFieldTokenComponent::getScore() const { return mDef ? mDef->mScores : 0; }

void GameFieldTokenComponent::onAttach(GameFieldToken*) {}
void GameFieldTokenComponent::onSceneAttached(GameFieldToken*) {}
void GameFieldTokenComponent::onDestroyStarted(GameFieldToken*, int) {}
void GameFieldTokenComponent::onRemoved(GameFieldToken*, int) {}
void GameFieldTokenComponent::onNeighbourDestroyStarted(Match3GameBase*, GameFieldToken*, int) {}
void GameFieldTokenComponent::onNeighbourComponentDestroyStarted(Match3GameBase*, GameFieldToken*,
                                                                 GameFieldTokenComponent*, int) {}
void GameFieldTokenComponent::onNeighbourRemoved(Match3GameBase*, GameFieldToken*, int) {}
void GameFieldTokenComponent::onNeighbourComponentRemoved(Match3GameBase*, GameFieldToken*, GameFieldTokenComponent*,
                                                          int) {}
void GameFieldTokenComponent::update(float, GameFieldToken*, Match3GameBase*) {}

} // namespace M3
