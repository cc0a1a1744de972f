#include "game_application.h"

#include "log_system.h"
#include "particles/particle_fx.h"
#include "particles/particle_system.h"
#include "render_system_dx8.h"
#include "sprite_demo.h"
#include "text_demo.h"
#include "timer_manager.h"
#include "ui/text_manager.h"

#include "kx_d3d8.h"

GameApplication::GameApplication() {
    KX::writeLog("Application started");
    setTitle(KX::TextManager::checkInstance()->getText("GAME_TITLE"));
}

GameApplication::~GameApplication() {
    delete mTextDemo;
    delete mDemo;
}

void GameApplication::init() {
    // Until the application states exist, the window shows the demo sprites.
    delete mDemo;
    mDemo = new M3::SpriteDemo;
    delete mTextDemo;
    mTextDemo = new M3::TextDemo;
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
        if (KX::ParticleFX* effect = particles->getParticleFX(p.name, false)) {
            effect->mPosition = KX::Vector2<float>(p.x, p.y);
            mDemoEffects.push_back(effect);
        }
    }
}

void GameApplication::update() {
    float dt = KX::TimerManager::checkInstance()->getFrameTime();
    if (dt > 0.1f) {
        dt = 0.1f;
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
    renderSystem->beginFrame();
    if (mDemo) {
        mDemo->draw();
    }
    if (mTextDemo) {
        mTextDemo->draw();
    }
    for (KX::ParticleFX* effect : mDemoEffects) {
        effect->draw();
    }
    renderSystem->endFrame();
    KX::RenderDeviceDX8* device = renderSystem->getDevice();
    if (device && device->device && device->device->Present(nullptr, nullptr, nullptr, nullptr) == D3DERR_DEVICELOST) {
        renderSystem->setDeviceLost(true);
    }
}

void GameApplication::release() {
    delete mTextDemo;
    mTextDemo = nullptr;
    delete mDemo;
    mDemo = nullptr;
    if (KX::ParticleSystem* particles = KX::ParticleSystem::instance()) {
        for (KX::ParticleFX* effect : mDemoEffects) {
            particles->releaseParticleFX(effect);
        }
    }
    mDemoEffects.clear();
}
