#include "application.h"

#include "engine_allocators.h"
#include "engine_notification_dispatcher.h"
#include "fatal_error.h"
#include "input_manager.h"
#include "job_manager.h"
#include "keyboard_device.h"
#include "log_system.h"
#include "mouse_device.h"
#include "string_helpers.h"
#include "timer_manager.h"

Application::Application() {
    sInstance = this;
    SetErrorMode(SEM_NOGPFAULTERRORBOX);
    KX::installCrashHandler();
    mWindow = new AppWindow;
    mWindow->hideSystemCursor = 0;
    startEngine();
}

Application::~Application() {
    delete mWindow;
    if (sInstance == this) {
        sInstance = nullptr;
    }
}

void Application::startEngine() {
    using namespace KX;

    // The order is fixed: later services use earlier ones while they start.
    // Each step below stays in its place; a service not built yet has only
    // its marker.
    if (!EngineNotificationDispatcher::instance()) {
        new EngineNotificationDispatcher;
    }
    // [step 2] object factory
    mLogSystem = new LogSystem;
    writeLog("Init EngineAllocators ...");
    delete EngineAllocators::instance();
    mEngineAllocators = new EngineAllocators;
    // [step 5] "Init LexBindedFunctionManager..."
    writeLog("Init JobManager...");
    mJobManager = new JobManager;
    writeLog("Init TimerManager...");
    mTimerManager = new TimerManager;
    // [step 8] "Init FileSystem..."
    // [step 9] "Init TextManager..."
    // [step 10] "Init ConfigManager..."
    // [step 11] "Init RenderSystem..."
    // [step 12] "Init SoundManager..."
    // [step 13] "Init ParticleSystem..."
    writeLog("Init InputManager...");
    mInputManager = new InputManager(this);
    // [step 15] "Init SpriteManager..."
    // [step 16] "Init TextureManager..."
    // [step 17] "Init UIManager..."
    // [step 18] "Init UIFontManager..."
    // [step 19] "Init VideoSurfaceStreame..."
    // [step 20] "Init VideoPlayer..."
    // [step 21] XML cache
    // [after 21] the file system builds its name index

    mInitialised = true;
    resume();
}

void Application::startDevice() {
    // [device 1] the render system creates the device
    // [device 2] the distortion pixel shader
    KX::InputManager::checkInstance()->createDevices();
}

bool Application::isLoading() const {
    KX::JobManager* jobs = KX::JobManager::instance();
    return jobs && jobs->countRunningJobs() != 0;
}

bool Application::isVideoPlaying() const { return false; }

void Application::idle() {
    if (!mInitialised || !mActive) {
        return;
    }
    // [idle 1] video player update
    KX::TimerManager::checkInstance()->update();
    // Mouse and keyboard are sampled once per frame so that every consumer
    // sees the same presses and releases in it.
    if (mInputManager) {
        if (KX::MouseDevice* mouse = mInputManager->getMouse()) {
            mouse->update();
        }
        if (KX::KeyboardDevice* keyboard = mInputManager->getKeyboard()) {
            keyboard->update();
        }
    }
    // [idle 5] particle system update
    // [idle 6] sound manager update

    if (isLoading()) {
        updateLoading();
        return;
    }
    if (!isVideoPlaying()) {
        update();
    }
}

void Application::draw() {
    if (!mInitialised || !mActive) {
        return;
    }
    if (isLoading()) {
        renderLoading();
    } else if (!isVideoPlaying()) {
        render();
    }
}

std::string Application::loadingFrameRateText(float frameTime) {
    float t = frameTime >= 0.1f ? 0.1f : frameTime;
    // A frame measured as taking no time at all has no meaningful rate; show 0
    // rather than "inf".
    float fps = t > 0.0f ? 1.0f / t : 0.0f;
    return KX::formatString("FPS %f", fps);
}

void Application::renderLoading() {}

void Application::suspend() {
    if (mActive) {
        KX::sendEngineEvent(KX::kEngineEventSuspend);
    }
    mActive = false;
}

void Application::resume() {
    if (!mActive) {
        KX::sendEngineEvent(KX::kEngineEventResume);
    }
    mActive = true;
}

void Application::shutdownEngine() {
    // Jobs may still use any service: they end before anything is released.
    if (mJobManager) {
        mJobManager->stopAll();
    }
    release();
    mInitialised = false;
    // [shutdown 4] system font
    // [shutdown 5] render system releases its batch buffers

    // Reverse dependency order: nothing deleted here is used by what follows.
    // [shutdown 6] video player, video surface streamer, UI manager, UI font
    // manager, particle system, sprite manager, fast-sprite manager, texture
    // manager, sound manager, render system
    delete mInputManager;
    mInputManager = nullptr;
    // [shutdown 6] configuration manager, file system, text manager
    delete mTimerManager;
    mTimerManager = nullptr;
    delete mJobManager;
    mJobManager = nullptr;
    // [shutdown 6] object factory
    delete mLogSystem;
    mLogSystem = nullptr;
    // [shutdown 6] name-binding manager, XML cache
    delete mEngineAllocators;
    mEngineAllocators = nullptr;
    delete KX::EngineNotificationDispatcher::instance();
}
