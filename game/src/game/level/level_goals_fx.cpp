/*
 * Flies a glowing particle effect with a ribbon trail from whatever advanced a level goal to a
 * fixed point on the goals panel. init builds a prototype flyer and a pool of ready copies.
 * onMessage filters goal-progress messages and turns the world position into a screen point
 * through the field camera. launch takes a flyer from the idle pool and times its flight. update
 * moves every running flyer along a bent path and hands finished ones back to the pool; render
 * draws the running ones. Each flyer owns its effect, sprite and ribbon, and effects are taken off
 * the particle system's active list so only update advances them.
 */
#include "game/level/level_goals_fx.h"

#include "game/core/camera.h"
#include "game/core/game_element.h"
#include "game/core/game_field.h"
#include "game/core/game_field_token.h"
#include "game/core/match3_game_base.h"
#include "game/shell/game_message.h"
#include "particles/particle_fx.h"
#include "particles/particle_system.h"
#include "render_system_dx8.h"
#include "ribbon.h"
#include "sprite.h"
#include "sprite_manager.h"

#include <algorithm>
#include <cmath>

namespace M3 {

namespace {

constexpr float kPi = 3.14159265358979f;
// A new trail point every frame.
constexpr float kTrailInterval = 0.00005f;

// Returns the pointer it was given, so it can wrap a get or clone call directly; a null effect
// passes straight through.
KX::ParticleFX* takeEffect(KX::ParticleFX* effect) {
    // The flyer advances its effect itself.
    if (effect) {
        if (KX::ParticleSystem* particles = KX::ParticleSystem::instance()) {
            particles->unregisterActive(effect);
        }
    }
    return effect;
}

} // namespace

// With no particle system left, the effect is deleted directly instead of released.
LevelGoalsFX::Flyer::~Flyer() {
    if (mTrail) {
        KX::Ribbon::destroy(mTrail);
    }
    if (mTrailSprite) {
        if (auto* sprites = KX::SpriteManager<KX::Sprite>::instance()) {
            sprites->releaseSprite(mTrailSprite);
        }
    }
    if (mEffect) {
        if (KX::ParticleSystem* particles = KX::ParticleSystem::instance()) {
            particles->releaseParticleFX(mEffect);
        } else {
            delete mEffect;
        }
    }
}

// Builds a flyer that shares nothing with this one: a cloned effect, a new sprite copied from this
// one and its own ribbon on that sprite. Without a particle system the copy has no effect, and
// without a sprite manager it has no trail. Positions and timers start at their defaults.
LevelGoalsFX::Flyer* LevelGoalsFX::Flyer::copy() const {
    Flyer* flyer = new Flyer();
    KX::ParticleSystem* particles = KX::ParticleSystem::instance();
    if (mEffect && particles) {
        flyer->mEffect = takeEffect(particles->cloneParticleFX(mEffect));
    }
    auto* sprites = KX::SpriteManager<KX::Sprite>::instance();
    if (mTrailSprite && sprites) {
        flyer->mTrailSprite = sprites->createSprite(*mTrailSprite);
        flyer->mTrail = new KX::Ribbon(flyer->mTrailSprite, kTrailInterval, kTrailPoints, KX::Vector2<float>());
    }
    return flyer;
}

LevelGoalsFX::LevelGoalsFX(Match3GameBase* game) : mGame(game) {}

LevelGoalsFX::~LevelGoalsFX() {
    // Running flyers are first moved into the idle list, so the loop after it deletes every flyer
    // exactly once.
    for (Flyer* flyer : mRunning) {
        release(flyer);
    }
    mRunning.clear();
    for (Flyer* flyer : mIdle) {
        delete flyer;
    }
    mIdle.clear();
    delete mPrototype;
    mPrototype = nullptr;
}

void LevelGoalsFX::init() {
    // A second init keeps the first prototype and pool.
    if (mPrototype) {
        return;
    }
    mPrototype = new Flyer();
    if (KX::ParticleSystem* particles = KX::ParticleSystem::instance()) {
        mPrototype->mEffect = takeEffect(particles->getParticleFX("level_goals_flying_thing_fx", true));
    }
    if (auto* sprites = KX::SpriteManager<KX::Sprite>::instance()) {
        mPrototype->mTrailSprite =
            sprites->createSprite("particles_sprites", "s_aa_color_bomb_bonus_ribbon_psd", "default");
        if (KX::Sprite* sprite = mPrototype->mTrailSprite) {
            // The shared trail look: a green tint, blend mode 2 and half the sprite's size,
            // carried to every copy through createSprite.
            sprite->setColor(KX::Color(0.5f, 1.0f, 0.5f, 1.0f));
            sprite->setBlendMode(2);
            sprite->setSize(KX::Vector2<float>(sprite->getSize().x * 0.5f, sprite->getSize().y * 0.5f));
            mPrototype->mTrail = new KX::Ribbon(sprite, kTrailInterval, kTrailPoints, KX::Vector2<float>());
        }
    }
    // kPreparedFlyers (8) copies are made up front, so the first launches do not clone.
    for (int i = 0; i < kPreparedFlyers; ++i) {
        mIdle.push_back(mPrototype->copy());
    }
}

// Takes the oldest idle flyer from the front. An empty pool clones the prototype instead, and
// before init this returns null. mHandedOut counts flyers given out and not yet released.
LevelGoalsFX::Flyer* LevelGoalsFX::acquire() {
    Flyer* flyer = nullptr;
    if (!mIdle.empty()) {
        flyer = mIdle.front();
        mIdle.erase(mIdle.begin());
    } else if (mPrototype) {
        flyer = mPrototype->copy();
    }
    if (flyer) {
        ++mHandedOut;
    }
    return flyer;
}

// Only puts the flyer back into the idle list; removing it from mRunning is left to the caller. A
// null flyer is ignored.
void LevelGoalsFX::release(Flyer* flyer) {
    if (flyer) {
        mIdle.push_back(flyer);
        --mHandedOut;
    }
}

// Falls back to 1024x768 when there is no render system or either virtual size is zero.
KX::Vector2<float> LevelGoalsFX::screenSize() {
    if (KX::RenderSystem* render = KX::RenderSystem::instance()) {
        if (render->getVirtualWidth() > 0 && render->getVirtualHeight() > 0) {
            return KX::Vector2<float>(static_cast<float>(render->getVirtualWidth()),
                                      static_cast<float>(render->getVirtualHeight()));
        }
    }
    return KX::Vector2<float>(1024.0f, 768.0f);
}

void LevelGoalsFX::onMessage(GameMessage& message) {
    // Only the goal-progress messages and FireflyDestroyed launch a flyer; every other type
    // returns here.
    switch (message.mType) {
    case GoalProgressTokens:
    case GoalProgressTokenComponents:
    case GoalProgressCrystals:
    case GoalProgressElementsByName:
    case GoalProgressElementsByType:
    // Sent with the token the firefly sat on.
    case FireflyDestroyed:
        break;
    default:
        return;
    }
    const Camera* camera = mGame && mGame->mField ? mGame->mField->getCamera() : nullptr;
    // Without a camera or a pointer parameter there is no start point to fly from.
    if (!camera || !message.mParam0) {
        return;
    }
    KX::Vector2<float> world;
    // Element messages carry an IGameElement and the others a GameFieldToken; both give a world
    // position, which the camera maps to the screen.
    if (message.mType == GoalProgressElementsByName || message.mType == GoalProgressElementsByType) {
        world = GameMessage::toPointer<const IGameElement>(message.mParam0)->mPosition;
    } else {
        world = GameMessage::toPointer<const GameFieldToken>(message.mParam0)->mPosition;
    }
    launch(camera->mTransform.transformPoint(world), KX::Vector2<float>(kTargetX, kTargetY));
}

void LevelGoalsFX::launch(const KX::Vector2<float>& start, const KX::Vector2<float>& end) {
    Flyer* flyer = acquire();
    if (!flyer) {
        return;
    }
    flyer->mStart = start;
    flyer->mPosition = start;
    flyer->mEnd = end;
    flyer->mAge = 0.0f;
    flyer->mFinished = 0;
    const KX::Vector2<float> screen = screenSize();
    const float distance = std::hypot(end.x - start.x, end.y - start.y);
    // The flight time in seconds is the distance divided by the screen diagonal, clamped to 0..1.
    // On 1024x768 the diagonal is 1280, so a 640-pixel flight takes 0.5 s. A zero distance gives
    // 0, and update then puts the flyer straight at its end.
    flyer->mFlightTime = std::clamp(distance / std::hypot(screen.x, screen.y), 0.0f, 1.0f);
    flyer->mLingerTime = kLingerTime;
    if (flyer->mTrail) {
        // Resetting the trail at the start keeps it from stretching back to where the flyer's last
        // flight ended.
        flyer->mTrail->reset(start);
    }
    if (flyer->mEffect) {
        flyer->mEffect->mPosition = start;
        flyer->mEffect->restart();
        flyer->mEffect->mActive = true;
    }
    mRunning.push_back(flyer);
}

void LevelGoalsFX::update(float dt) {
    const float halfHeight = screenSize().y / 2.0f;
    for (Flyer* flyer : mRunning) {
        flyer->mAge += dt;
        // Progress t runs from 0 to 1 over the flight time; a zero flight time jumps straight to
        // 1.
        const float t = flyer->mFlightTime > 0.0f ? std::clamp(flyer->mAge / flyer->mFlightTime, 0.0f, 1.0f) : 1.0f;
        // The sign of the bend flips between starts in the upper and lower half of the screen.
        const float side = flyer->mStart.y < halfHeight ? 1.0f : -1.0f;
        const KX::Vector2<float> d(flyer->mEnd.x - flyer->mStart.x, flyer->mEnd.y - flyer->mStart.y);
        const float length = std::hypot(d.x, d.y);
        const KX::Vector2<float> n = length > 0.0f ? KX::Vector2<float>(d.x / length, d.y / length) : d;
        // The flight direction turned a quarter turn. The arc kBend·sin(πt) peaks at 256 when t is
        // 0.5. The wobble kWobble·sin(3πt) is added equally to x and y and is -32 at t = 0.5. Both
        // are 0 at t = 0 and t = 1, so the path meets its exact start and end.
        const KX::Vector2<float> bend(n.y * side, -n.x * side);
        const float arc = kBend * std::sin(kPi * t);
        const float wobble = kWobble * std::sin(3.0f * kPi * t);
        flyer->mPosition = KX::Vector2<float>(flyer->mStart.x + d.x * t + bend.x * arc + wobble,
                                              flyer->mStart.y + d.y * t + bend.y * arc + wobble);
        if (flyer->mEffect) {
            flyer->mEffect->mPosition = flyer->mPosition;
            flyer->mEffect->update(dt);
            // The glow stops at arrival; its particles fade out while it lingers.
            flyer->mEffect->setEmitCoef(flyer->mAge < flyer->mFlightTime ? 1.0f : 0.0f);
        }
        if (flyer->mTrail) {
            flyer->mTrail->head = flyer->mPosition;
            flyer->mTrail->update(dt);
        }
        // A flyer finishes kLingerTime (1 s) after it arrives, which leaves its trail and
        // particles time to fade.
        if (flyer->mAge > flyer->mFlightTime + flyer->mLingerTime) {
            flyer->mFinished = 1;
        }
    }
    // Finished flyers are swapped with the last entry and popped. Order in mRunning is not kept,
    // and i stays put so the moved-in flyer is checked too.
    for (size_t i = 0; i < mRunning.size();) {
        if (mRunning[i]->mFinished) {
            release(mRunning[i]);
            mRunning[i] = mRunning.back();
            mRunning.pop_back();
        } else {
            ++i;
        }
    }
}

void LevelGoalsFX::render() {
    for (Flyer* flyer : mRunning) {
        if (flyer->mEffect) {
            flyer->mEffect->draw();
        }
        if (flyer->mTrail) {
            // The ribbon is drawn three times over itself, after the effect.
            for (int i = 0; i < 3; ++i) {
                flyer->mTrail->draw();
            }
        }
    }
}

} // namespace M3
