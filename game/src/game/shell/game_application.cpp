/*
 * Runs the placeholder demos that fill the window until the game's own states exist. init builds a
 * sprite demo, a text demo, a scene demo whose loading screen plays while its scene loads, and
 * four placed particle effects. update advances the three demos by a capped frame time, and render
 * draws everything in one frame and presents it. release clears the board scene loader and gives
 * back the demos and effects; the particle pool limit is set to 0 around that so the effects are
 * deleted rather than pooled.
 */
#include "game_application.h"

#include "game/core/board_scene_loader.h"
#include "log_system.h"
#include "particles/particle_fx.h"
#include "particles/particle_system.h"
#include "render_system_dx8.h"
#include "scene/scene_loader.h"
#include "scene_demo.h"
#include "sprite_demo.h"
#include "text_demo.h"
#include "timer_manager.h"
#include "ui/text_manager.h"

#include "kx_d3d8.h"

GameApplication::GameApplication() {
    KX::writeLog("Application started");
    setTitle(KX::TextManager::checkInstance()->getText("GAME_TITLE"));
}

// Deleting null does nothing, so this is harmless whether init never ran or release already
// cleared the pointers.
GameApplication::~GameApplication() {
    delete mSceneDemo;
    delete mTextDemo;
    delete mDemo;
}

// Each demo is deleted before it is replaced, so a second init does not leak the objects made by
// the first.
void GameApplication::init() {
    // Token and element scenes come from scene files.
    M3::setBoardSceneLoader(&AE::loadScene);
    // Until the application states exist, the window shows the demo sprites.
    delete mDemo;
    mDemo = new M3::SpriteDemo;
    delete mTextDemo;
    mTextDemo = new M3::TextDemo;
    // The loading screen plays while a job loads the demo scene.
    delete mSceneDemo;
    mSceneDemo = new M3::SceneDemo;
    // One particle effect of each kind, placed on the 1024 x 768 virtual
    // screen; the trail moves itself along its animated path.
    struct Placement {
        const char* name;
        float x;
        float y;
    };
    const Placement demo[] = {
        {"sparkles_fx", 512.0f, 140.0f},
        {"burst_fx", 220.0f, 420.0f},
        {"fountain_fx", 512.0f, 700.0f},
        {"trail_fx", 820.0f, 420.0f},
    };
    KX::ParticleSystem* particles = KX::ParticleSystem::checkInstance();
    for (const Placement& p : demo) {
        // A null effect is skipped, so mDemoEffects only holds effects that exist.
        if (KX::ParticleFX* effect = particles->getParticleFX(p.name, false)) {
            effect->mPosition = KX::Vector2<float>(p.x, p.y);
            mDemoEffects.push_back(effect);
        }
    }
}

namespace {

// Caps the step at 0.1 s, so a 2.5 s stall moves the demos on by 0.1 s rather than jumping ahead.
float cappedFrameTime() {
    float dt = KX::TimerManager::checkInstance()->getFrameTime();
    return dt > 0.1f ? 0.1f : dt;
}

// Presents the DX8 back buffer when the device exists. A D3DERR_DEVICELOST result marks the render
// system lost, and any other result is ignored.
void present(KX::RenderSystem* renderSystem) {
    KX::RenderDeviceDX8* device = renderSystem->getDevice();
    if (device && device->device && device->device->Present(nullptr, nullptr, nullptr, nullptr) == D3DERR_DEVICELOST) {
        renderSystem->setDeviceLost(true);
    }
}

} // namespace

void GameApplication::updateLoading() {
    if (mSceneDemo) {
        mSceneDemo->updateLoading(cappedFrameTime());
    }
}

void GameApplication::renderLoading() {
    KX::RenderSystem* renderSystem = KX::RenderSystem::instance();
    // Without a render system, a scene demo or its loading screen, the base application's loading
    // render is used instead.
    if (!renderSystem || !mSceneDemo || !mSceneDemo->getLoadingScreen()) {
        Application::renderLoading();
        return;
    }
    renderSystem->beginFrame();
    mSceneDemo->drawLoading();
    renderSystem->endFrame();
    present(renderSystem);
}

void GameApplication::update() {
    float dt = cappedFrameTime();
    if (mSceneDemo) {
        mSceneDemo->update(dt);
    }
    if (mDemo) {
        mDemo->update(dt);
    }
    if (mTextDemo) {
        mTextDemo->update(dt);
    }
}

void GameApplication::render() {
    KX::RenderSystem* renderSystem = KX::RenderSystem::instance();
    if (!renderSystem) {
        return;
    }
    // Draw order is back to front: the scene, then sprites, text and effects, with the scene
    // demo's overlay last so it sits on top.
    renderSystem->beginFrame();
    if (mSceneDemo) {
        mSceneDemo->draw();
    }
    if (mDemo) {
        mDemo->draw();
    }
    if (mTextDemo) {
        mTextDemo->draw();
    }
    for (KX::ParticleFX* effect : mDemoEffects) {
        effect->draw();
    }
    if (mSceneDemo) {
        mSceneDemo->drawOverlay();
    }
    renderSystem->endFrame();
    present(renderSystem);
}

void GameApplication::release() {
    M3::setBoardSceneLoader(nullptr);
    // The demos end with the game: their effects are deleted rather than
    // pooled, so that every sprite they hold goes back now.
    KX::ParticleSystem* particles = KX::ParticleSystem::instance();
    if (particles) {
        // A limit of 0 makes releaseParticleFX delete each effect; the limit goes back to -1 once
        // they are all returned.
        particles->setPoolLimit(0);
    }
    delete mSceneDemo;
    // Nulled after deletion so the destructor's deletes do nothing and the getters report null.
    mSceneDemo = nullptr;
    delete mTextDemo;
    mTextDemo = nullptr;
    delete mDemo;
    mDemo = nullptr;
    if (particles) {
        for (KX::ParticleFX* effect : mDemoEffects) {
            particles->releaseParticleFX(effect);
        }
        particles->setPoolLimit(-1);
    }
    // Cleared even when there is no particle system, so render never draws effects it no longer
    // holds.
    mDemoEffects.clear();
}
