#include "game_application.h"

#include "log_system.h"
#include "particles/particle_fx.h"
#include "particles/particle_system.h"
#include "render_system_dx8.h"
#include "ui/text_manager.h"

GameApplication::GameApplication() {
    KX::writeLog("Application started");
    setTitle(KX::TextManager::checkInstance()->getText("GAME_TITLE"));
}

GameApplication::~GameApplication() = default;

void GameApplication::init() {
    // Until the game's states exist, the screen shows the particle demo: one
    // effect of each kind, placed on the 1024 x 768 virtual screen. The trail
    // moves itself along its animated path.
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

void GameApplication::update() {}

void GameApplication::render() {
    KX::RenderSystem* renderSystem = KX::RenderSystem::instance();
    if (!renderSystem) {
        return;
    }
    renderSystem->beginFrame();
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
    if (KX::ParticleSystem* particles = KX::ParticleSystem::instance()) {
        for (KX::ParticleFX* effect : mDemoEffects) {
            particles->releaseParticleFX(effect);
        }
    }
    mDemoEffects.clear();
}
