// The engine's base application: starts every engine service in a fixed order,
// runs the per-frame idle pass and the frame-drawing choice, suspends and
// resumes, and shuts the services down in a fixed order. The game derives
// GameApplication from it and fills in the virtual operations.
#pragma once

#include "win32.h"

#include <string>

namespace KX {
class ConfigManager;
class EngineAllocators;
class FileSystem;
class Font;
class InputManager;
class JobManager;
class LexBindedFunctionManager;
class LogSystem;
class ObjectFactory;
class RenderSystem;
class TextureManager;
class Sprite;
class FastSprite;
template <class T>
class SpriteManager;
class SoundManager;
class ParticleSystem;
class TimerManager;
class UIManager;
class VideoPlayer;
class VideoSurfaceStreamer;
class XmlCachedFilesManager;
template <class T>
struct Vector2;
} // namespace KX

// What the window code fills in about the one top-level window.
struct AppWindow {
    int clientWidth = 0;
    int clientHeight = 0;
    int hideSystemCursor = 0;
    HWND window = nullptr;
    HDC deviceContext = nullptr;
    HINSTANCE instance = nullptr;
    DWORD windowedStyle = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
};

class Application {
public:
    Application();
    virtual ~Application();

    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    virtual void update() {}
    virtual void render() {}
    virtual void init() {}
    virtual void release() {}
    virtual void updateLoading() {}
    virtual void renderLoading();
    // At the end of a frame, on the window's back buffer before the fitted
    // picture is drawn: the picture's size and offset in window pixels.
    virtual void onEndFrame(const KX::Vector2<float>* size, const KX::Vector2<float>* offset) {
        (void)size;
        (void)offset;
    }
    virtual void drawCursor(float) {}

    void startDevice();
    // The pixel shader that displaces the composite by the distortion layer.
    static const char* distortionShaderText();
    void idle();
    void draw();
    void suspend();
    void resume();
    void shutdownEngine();

    // True while loading jobs run: the loading frame replaces the game.
    bool isLoading() const;
    // True while the video player has queued entries.
    bool isVideoPlaying() const;

    // The frame-rate line of the default loading frame for a frame time.
    static std::string loadingFrameRateText(float frameTime);

    const std::wstring& getTitle() const { return mTitle; }
    void setTitle(const std::wstring& title) { mTitle = title; }
    bool isActive() const { return mActive; }
    bool isInitialised() const { return mInitialised; }
    void setInitialised(bool value) { mInitialised = value; }
    bool shouldQuit() const { return mQuit; }
    void setQuit(bool value) { mQuit = value; }
    AppWindow* getWindow() const { return mWindow; }

    // The one application object while it exists, else null.
    static Application* current() { return sInstance; }

protected:
    void startEngine();

    std::wstring mTitle;
    bool mActive = false;
    bool mInitialised = false;
    bool mQuit = false;
    AppWindow* mWindow = new AppWindow;

public:
    // The game draws its own cursor while this is set: the window record's
    // hide-system-cursor flag, under the name the game's settings use.
    int& mCustomCursor = mWindow->hideSystemCursor;

protected:

    KX::LogSystem* mLogSystem = nullptr;
    KX::TimerManager* mTimerManager = nullptr;
    KX::FileSystem* mFileSystem = nullptr;
    KX::ConfigManager* mConfigManager = nullptr;
    KX::ObjectFactory* mObjectFactory = nullptr;
    KX::XmlCachedFilesManager* mXmlCache = nullptr;
    KX::RenderSystem* mRenderSystem = nullptr;
    KX::SpriteManager<KX::Sprite>* mSpriteManager = nullptr;
    KX::SpriteManager<KX::FastSprite>* mFastSpriteManager = nullptr;
    KX::TextureManager* mTextureManager = nullptr;
    KX::SoundManager* mSoundManager = nullptr;
    KX::ParticleSystem* mParticleSystem = nullptr;
    KX::InputManager* mInputManager = nullptr;
    KX::JobManager* mJobManager = nullptr;
    KX::EngineAllocators* mEngineAllocators = nullptr;
    KX::LexBindedFunctionManager* mLexBindedFunctionManager = nullptr;
    KX::UIManager* mUIManager = nullptr;
    KX::VideoSurfaceStreamer* mVideoStreamer = nullptr;
    KX::VideoPlayer* mVideoPlayer = nullptr;
    // Draws the loading frame's diagnostic lines.
    KX::Font* mSystemFont = nullptr;

private:
    static inline Application* sInstance = nullptr;
};
