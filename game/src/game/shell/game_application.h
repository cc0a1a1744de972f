// The game on top of the engine frame.
#pragma once

#include "application.h"
#include "singleton.h"

#include <string>
#include <vector>

namespace KX {
class ParticleFX;
}

class GameApplication : public Application, public KX::Singleton<GameApplication> {
public:
    GameApplication();
    ~GameApplication() override;

    void init() override;
    void update() override;
    void render() override;
    void release() override;

    const std::string& getCommandLine() const { return mCommandLine; }
    void setCommandLine(const std::string& commandLine) { mCommandLine = commandLine; }

private:
    std::string mCommandLine;
    // The demo effects shown until the game's own states draw the screen.
    std::vector<KX::ParticleFX*> mDemoEffects;
};
