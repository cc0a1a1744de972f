// The game on top of the engine frame.
#pragma once

#include "application.h"
#include "singleton.h"

#include <string>
#include <vector>

namespace KX {
class ParticleFX;
}

namespace M3 {
class SceneDemo;
class SpriteDemo;
class TextDemo;
}

// A singleton through KX::Singleton that owns its three demos through raw pointers. They are freed
// in release and again, harmlessly, in the destructor.
class GameApplication : public Application, public KX::Singleton<GameApplication> {
public:
    GameApplication();
    ~GameApplication() override;

    void init() override;
    void update() override;
    void render() override;
    void release() override;
    void updateLoading() override;
    void renderLoading() override;

    // Null before init and after release, so callers must check the result.
    M3::SpriteDemo* getSpriteDemo() const { return mDemo; }
    M3::TextDemo* getTextDemo() const { return mTextDemo; }
    M3::SceneDemo* getSceneDemo() const { return mSceneDemo; }

    const std::string& getCommandLine() const { return mCommandLine; }
    // The text is only stored here; each call replaces the earlier value.
    void setCommandLine(const std::string& commandLine) { mCommandLine = commandLine; }

private:
    std::string mCommandLine;
    // Set by init and deleted and nulled by release; render skips it while null.
    M3::SpriteDemo* mDemo = nullptr;
    M3::TextDemo* mTextDemo = nullptr;
    M3::SceneDemo* mSceneDemo = nullptr;
    // The demo effects shown until the game's own states draw the screen.
    std::vector<KX::ParticleFX*> mDemoEffects;
};
