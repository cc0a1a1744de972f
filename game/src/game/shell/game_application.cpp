#include "game_application.h"

#include "log_system.h"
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
    KX::RenderSystem* renderSystem = KX::RenderSystem::checkInstance();
    renderSystem->beginFrame();
    if (mDemo) {
        mDemo->draw();
    }
    if (mTextDemo) {
        mTextDemo->draw();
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
}
