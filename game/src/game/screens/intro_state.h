// The story told before the first visit to the map: one animated scene played
// stage by stage. The player's click starts the next stage once the running
// one has had its time; the click after the last stage goes on to the map.
#pragma once

#include "game/shell/app_state.h"

#include "singleton.h"

namespace AE {
class ISceneNode;
}

namespace M3 {

class IntroState : public IAppState, public KX::Singleton<IntroState> {
public:
    IntroState();
    ~IntroState() override;

    const char* getName() const override { return "IntroState"; }
    void update(float dt) override;
    void render() override;
    void load() override;
    void unload() override;
    void onInput(AppInputEvent& event) override;

    // Starts the marker "stage<mStage>"; false when the scene or the marker is missing.
    bool playStage();

    AE::ISceneNode* mScene = nullptr;
    // The last stage started; kept across visits, so a second visit goes on
    // after the stages already seen.
    int mStage = 0;
    float mStageLength = 1.0f;
    float mStageTime = 0.0f;
    bool mPlaying = false;
};

} // namespace M3
