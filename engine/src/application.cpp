#include "application.h"

#include "config_manager.h"
#include "engine_notification_dispatcher.h"
#include "fatal_error.h"
#include "file_system.h"
#include "log_system.h"
#include "object_factory.h"
#include "string_helpers.h"
#include "timer_manager.h"
#include "ui/text_manager.h"
#include "xml_cached_files_manager.h"

Application::Application() {
    SetErrorMode(SEM_NOGPFAULTERRORBOX);
    KX::installCrashHandler();
    mWindow = new AppWindow;
    mWindow->hideSystemCursor = 0;
    startEngine();
    KX::TextManager::checkInstance()->reload();
}

Application::~Application() { delete mWindow; }

void Application::startEngine() {
    using namespace KX;

    // The order is fixed: later services use earlier ones while they start.
    // Each step below stays in its place; a service not built yet has only
    // its marker.
    if (!EngineNotificationDispatcher::instance()) {
        new EngineNotificationDispatcher;
    }
    mObjectFactory = new ObjectFactory;
    mLogSystem = new LogSystem;
    // [step 4] "Init EngineAllocators ..."
    // [step 5] "Init LexBindedFunctionManager..."
    // [step 6] "Init JobManager..."
    writeLog("Init TimerManager...");
    mTimerManager = new TimerManager;
    writeLog("Init FileSystem...");
    mFileSystem = new FileSystem;
    writeLog("Init TextManager...");
    new TextManager;
    writeLog("Init ConfigManager...");
    // The engine's one vertex layout: position, diffuse colour, one texture coordinate set.
    mConfigManager = new ConfigManager(21);
    mConfigManager->load();
    // [step 11] "Init RenderSystem..."
    // [step 12] "Init SoundManager..."
    // [step 13] "Init ParticleSystem..."
    // [step 14] "Init InputManager..."
    // [step 15] "Init SpriteManager..."
    // [step 16] "Init TextureManager..."
    // [step 17] "Init UIManager..."
    // [step 18] "Init UIFontManager..."
    // [step 19] "Init VideoSurfaceStreame..."
    // [step 20] "Init VideoPlayer..."
    mXmlCache = new XmlCachedFilesManager;
    mFileSystem->loadFilesLocationInfo();

    mInitialised = true;
    resume();
}

void Application::startDevice() {}

bool Application::isLoading() const { return false; }

bool Application::isVideoPlaying() const { return false; }

void Application::idle() {
    if (!mInitialised || !mActive) {
        return;
    }
    KX::TimerManager::checkInstance()->update();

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
    // [shutdown 1] the job manager joins and deletes all jobs
    release();
    mInitialised = false;
    // [shutdown 4] system font
    // [shutdown 5] render system releases its batch buffers

    // Reverse dependency order: nothing deleted here is used by what follows.
    // [shutdown 6] video player, video surface streamer, UI manager, UI font
    // manager, particle system, sprite manager, fast-sprite manager, texture
    // manager, sound manager, render system, input manager
    delete mConfigManager;
    mConfigManager = nullptr;
    delete mFileSystem;
    mFileSystem = nullptr;
    delete KX::TextManager::checkInstance();
    delete mTimerManager;
    mTimerManager = nullptr;
    // [shutdown 6] job manager
    delete mObjectFactory;
    mObjectFactory = nullptr;
    delete mLogSystem;
    mLogSystem = nullptr;
    // [shutdown 6] name-binding manager
    delete mXmlCache;
    mXmlCache = nullptr;
    // [shutdown 6] engine allocators
    delete KX::EngineNotificationDispatcher::instance();
}
