// The game on top of the engine frame: loads the cursor, creates the game's
// singletons in a fixed order, registers the application states (the whole
// command line chooses the first), runs and draws them each frame, draws the
// game's own cursor and deletes the singletons at shut-down.
#pragma once

#include "application.h"
#include "singleton.h"

#include <string>

namespace KX {
class Sprite;
}

class GameApplication : public Application, public KX::Singleton<GameApplication> {
public:
    // The frame time the states, the UI and the loading screen see at most.
    static constexpr float kMaxFrameTime = 0.1f;

    GameApplication();
    ~GameApplication() override;

    void init() override;
    void update() override;
    void render() override;
    void release() override;
    void updateLoading() override;
    void renderLoading() override;
    // The engine's end-of-frame hook hands over to the game's render hook.
    void onEndFrame(const KX::Vector2<float>* size, const KX::Vector2<float>* offset) override {
        renderHook(size, offset);
    }
    // Nothing to add between the frame and the fitted picture.
    void renderHook(const KX::Vector2<float>* size, const KX::Vector2<float>* offset) {
        (void)size;
        (void)offset;
    }
    // Over the fitted picture, in window pixels, unless the player chose the
    // system's cursor.
    void drawCursor(float scale) override;

    // The application states in registration order for a command line.
    static const char* const* stateOrder(const std::string& commandLine);

    KX::Sprite* getCursorSprite() const { return mCursorSprite; }
    const std::string& getCommandLine() const { return mCommandLine; }
    void setCommandLine(const std::string& commandLine) { mCommandLine = commandLine; }

private:
    void createCursor();
    void registerComponentBuilders();
    void createGameObjects();
    // Frame time of the timer manager, capped.
    static float cappedFrameTime();
    void present();

    KX::Sprite* mCursorSprite = nullptr;
    std::string mCommandLine;
};
