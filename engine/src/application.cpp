#include "application.h"

#include "config_manager.h"
#include "engine_allocators.h"
#include "engine_notification_dispatcher.h"
#include "fatal_error.h"
#include "file_system.h"
#include "font.h"
#include "input_manager.h"
#include "job_manager.h"
#include "keyboard_device.h"
#include "log_system.h"
#include "mouse_device.h"
#include "object_factory.h"
#include "particles/particle_system.h"
#include "render_system_dx8.h"
#include "scene/scene_camera.h"
#include "sound_system/sound_device_oal.h"
#include "sound_system/sound_manager.h"
#include "sprite_manager.h"
#include "string_helpers.h"
#include "texture_manager.h"
#include "timer_manager.h"
#include "ui/lex_binded_function_manager.h"
#include "ui/text_manager.h"
#include "ui/ui_font_manager.h"
#include "ui/ui_manager.h"
#include "video_player.h"
#include "video_surface_streamer.h"
#include "xml_cached_files_manager.h"

Application::Application() {
    // Services started below ask whether the application is active.
    sInstance = this;
    SetErrorMode(SEM_NOGPFAULTERRORBOX);
    KX::installCrashHandler();
    mWindow->hideSystemCursor = 0;
    startEngine();
    KX::TextManager::checkInstance()->reload();
    // The loading frame and the diagnostic overlay draw with this font;
    // content without it cannot start (the font's own loading is fatal).
    mSystemFont = new KX::Font("system_font_fnt");
}

Application::~Application() {
    delete mWindow;
    if (sInstance == this) {
        sInstance = nullptr;
    }
}

namespace {

// Scene cameras draw through the render system's camera: the scene graph
// sits above the render system, so the application joins the two.
class RenderCameraTarget : public AE::ICameraTarget {
public:
    KX::CameraState getCamera() const override {
        KX::RenderSystem* renderSystem = KX::RenderSystem::instance();
        return renderSystem ? renderSystem->getCamera() : KX::CameraState();
    }
    void setCamera(const KX::CameraState& state) override {
        if (KX::RenderSystem* renderSystem = KX::RenderSystem::instance()) {
            renderSystem->setCamera(state);
        }
    }
};

RenderCameraTarget gRenderCameraTarget;

} // namespace

void Application::startEngine() {
    using namespace KX;

    // The order is fixed: later services use earlier ones while they start.
    if (!EngineNotificationDispatcher::instance()) {
        new EngineNotificationDispatcher;
    }
    mObjectFactory = new ObjectFactory;
    mLogSystem = new LogSystem;
    writeLog("Init EngineAllocators ...");
    delete EngineAllocators::instance();
    mEngineAllocators = new EngineAllocators;
    writeLog("Init LexBindedFunctionManager...");
    mLexBindedFunctionManager = new LexBindedFunctionManager;
    writeLog("Init JobManager...");
    mJobManager = new JobManager;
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
    writeLog("Init RenderSystem...");
    mRenderSystem = new RenderSystem(this);
    AE::setCameraTarget(&gRenderCameraTarget);
    writeLog("Init SoundManager...");
    mSoundManager = new SoundManager;
    writeLog("Init ParticleSystem...");
    mParticleSystem = new ParticleSystem;
    writeLog("Init InputManager...");
    mInputManager = new InputManager(this);
    writeLog("Init SpriteManager...");
    mSpriteManager = new KX::SpriteManager<KX::Sprite>;
    mFastSpriteManager = new KX::SpriteManager<KX::FastSprite>;
    writeLog("Init TextureManager...");
    mTextureManager = new TextureManager;
    writeLog("Init UIManager...");
    mUIManager = new UIManager;
    writeLog("Init UIFontManager...");
    new UIFontManager;
    writeLog("Init VideoSurfaceStreame...");
    mVideoStreamer = new VideoSurfaceStreamer;
    writeLog("Init VideoPlayer...");
    mVideoPlayer = new VideoPlayer;
    mXmlCache = new XmlCachedFilesManager;
    mFileSystem->loadFilesLocationInfo();

    mInitialised = true;
    resume();
}

namespace {

const char* const kDistortionShaderText = "ps.1.4;\n"
                                          "def c0, 0.15f, 0.15f, 1.0f, 1.0f;\n"
                                          "def c1, 0.498039f, 0.498039f, 0.0f, 0.0f;\n"
                                          "texcrd r2.xyz, t0;\n"
                                          "texld r1, t0;\n"
                                          "mov r2.w, r2.x;\n"
                                          "sub r1, r1, c1;\n"
                                          "mul r1, r1, c0;\n"
                                          "add r1, r1, r2;\n"
                                          "phase\n"
                                          "texld r0, r1;";

} // namespace

const char* Application::distortionShaderText() { return kDistortionShaderText; }

void Application::startDevice() {
    KX::RenderSystem* renderSystem = KX::RenderSystem::checkInstance();
    renderSystem->init();
    KX::ShaderProgram* program = renderSystem->getDistortionProgram();
    if (program) {
        renderSystem->releaseShaderProgram(program);
        if (renderSystem->createPixelShader(program, kDistortionShaderText) == 0) {
            program->ready = true;
        }
    }
    KX::InputManager::checkInstance()->createDevices();
}

bool Application::isLoading() const {
    KX::JobManager* jobs = KX::JobManager::instance();
    return jobs && jobs->countRunningJobs() != 0;
}

bool Application::isVideoPlaying() const { return mVideoPlayer && mVideoPlayer->isPlaying(); }

void Application::idle() {
    if (!mInitialised || !mActive) {
        return;
    }
    if (mVideoPlayer) {
        mVideoPlayer->update();
    }
    KX::TimerManager::checkInstance()->update();
    // Mouse and keyboard are updated once per frame so that every consumer
    // sees the same presses and releases in it.
    if (mInputManager) {
        mInputManager->update();
    }
    if (mParticleSystem) {
        mParticleSystem->update();
    }
    if (mSoundManager) {
        mSoundManager->update();
    }

    if (isLoading()) {
        updateLoading();
        return;
    }
    // The UI routes the frame's input and runs its handlers before the
    // application sees the frame.
    if (!isVideoPlaying() && mUIManager) {
        mUIManager->update();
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
    } else if (isVideoPlaying()) {
        mVideoPlayer->renderFrame();
    } else {
        render();
    }
}

std::string Application::loadingFrameRateText(float frameTime) {
    const float t = frameTime >= 0.1f ? 0.1f : frameTime;
    return KX::formatString("FPS %f", 1.0f / t);
}

void Application::renderLoading() {
    KX::RenderSystem* renderSystem = KX::RenderSystem::instance();
    if (!renderSystem) {
        return;
    }
    renderSystem->beginFrame();
    const float frameTime = mTimerManager ? mTimerManager->getFrameTime() : 0.0f;
    const std::string frameRate = loadingFrameRateText(frameTime);
    if (mSystemFont) {
        const KX::Color white(0xFFFFFFFFu);
        mSystemFont->drawText(KX::Vector2<float>(0.0f, 0.0f), frameRate, 1.0f, white);
        mSystemFont->drawText(KX::Vector2<float>(0.0f, 20.0f), "Loading...", 1.0f, white);
    }
    renderSystem->endFrame();
    KX::RenderDeviceDX8* device = renderSystem->getDevice();
    if (device && device->device && device->device->Present(nullptr, nullptr, nullptr, nullptr) == D3DERR_DEVICELOST) {
        renderSystem->setDeviceLost(true);
    }
}

// Inactive means silent: the listener gain follows the active flag, so no
// voice has to be stopped or restarted.
static void applySoundActiveGain(KX::SoundManager* soundManager) {
    if (!soundManager) {
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(soundManager->getMutex());
    if (soundManager->isEnabled()) {
        KX::SoundDeviceOAL::applyActiveGain();
    }
}

void Application::suspend() {
    if (mActive) {
        KX::sendEngineEvent(KX::kEngineEventSuspend);
    }
    mActive = false;
    applySoundActiveGain(mSoundManager);
}

void Application::resume() {
    if (!mActive) {
        KX::sendEngineEvent(KX::kEngineEventResume);
    }
    mActive = true;
    applySoundActiveGain(mSoundManager);
}

void Application::shutdownEngine() {
    // Jobs may still use any service: they end before anything is released.
    if (mJobManager) {
        mJobManager->stopAll();
    }
    release();
    mInitialised = false;
    KX::deleteBitmapFont(mSystemFont);
    mSystemFont = nullptr;
    if (mRenderSystem) {
        mRenderSystem->releaseBuffers();
    }

    // Reverse dependency order: nothing deleted here is used by what follows.
    delete mVideoPlayer;
    mVideoPlayer = nullptr;
    // The streamer joins its thread before the managers that surfaces hand
    // their sprites and textures back to are deleted below.
    delete mVideoStreamer;
    mVideoStreamer = nullptr;
    delete mUIManager;
    mUIManager = nullptr;
    delete KX::UIFontManager::checkInstance();
    // Effects hand their sprites back to the sprite manager, so they go first.
    delete mParticleSystem;
    mParticleSystem = nullptr;
    // Sprites hand their texture references back, so the managers go before
    // the texture manager.
    delete mSpriteManager;
    mSpriteManager = nullptr;
    delete mFastSpriteManager;
    mFastSpriteManager = nullptr;
    delete mTextureManager;
    mTextureManager = nullptr;
    delete mSoundManager;
    mSoundManager = nullptr;
    if (AE::getCameraTarget() == &gRenderCameraTarget) {
        AE::setCameraTarget(nullptr);
    }
    delete mRenderSystem;
    mRenderSystem = nullptr;
    delete mInputManager;
    mInputManager = nullptr;
    delete mConfigManager;
    mConfigManager = nullptr;
    delete mFileSystem;
    mFileSystem = nullptr;
    delete KX::TextManager::checkInstance();
    delete mTimerManager;
    mTimerManager = nullptr;
    delete mJobManager;
    mJobManager = nullptr;
    delete mObjectFactory;
    mObjectFactory = nullptr;
    delete mLogSystem;
    mLogSystem = nullptr;
    delete mLexBindedFunctionManager;
    mLexBindedFunctionManager = nullptr;
    delete mXmlCache;
    mXmlCache = nullptr;
    delete mEngineAllocators;
    mEngineAllocators = nullptr;
    delete KX::EngineNotificationDispatcher::instance();
}
