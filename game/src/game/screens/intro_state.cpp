/*
 * Plays a staged intro scene and moves on to the map after its last stage. load plays the "init"
 * marker. update advances the scene and clears mPlaying once the stage time reaches the running
 * marker's span. A left release while nothing plays advances mStage and plays "stage<mStage>"; the
 * first click plays "stage1". When that marker is missing, the map state is requested.
 */
#include "game/screens/intro_state.h"

#include "game/shell/app_input_event.h"
#include "game/shell/app_state_manager.h"

#include "scene/marker.h"
#include "scene/scene_loader.h"
#include "scene/scene_node.h"

#include <string>

namespace M3 {

namespace {
const char* const kSceneName = "intro_xml";
}

IntroState::IntroState() { mLoadInThread = true; }

IntroState::~IntroState() { unload(); }

void IntroState::load() {
    mScene = AE::loadScene(kSceneName);
    if (!mScene) {
        return;
    }
    if (AE::Marker* init = mScene->findMarker("init")) {
        init->play(true);
    }
}

void IntroState::unload() {
    delete mScene;
    mScene = nullptr;
}

void IntroState::update(float dt) {
    if (mScene) {
        mScene->update(dt);
    }
    mStageTime += dt;
    // A marker of zero span ends its stage on the first update.
    if (mStageLength <= mStageTime) {
        mPlaying = false;
    }
}

void IntroState::render() {
    if (mScene) {
        AE::renderScene(mScene);
    }
}

bool IntroState::playStage() {
    if (!mScene) {
        return false;
    }
    AE::Marker* marker = mScene->findMarker("stage" + std::to_string(mStage));
    if (!marker) {
        return false;
    }
    mStageTime = 0.0f;
    mStageLength = marker->getSpanTime();
    mPlaying = true;
    marker->play(true);
    return true;
}

void IntroState::onInput(AppInputEvent& event) {
    // Clicks during a running stage are ignored rather than queued.
    if (!event.mLeftReleased || mPlaying) {
        return;
    }
    ++mStage;
    if (!playStage()) {
        if (AppStateManager* states = AppStateManager::instance()) {
            states->requestState("MapState");
        }
    }
}

} // namespace M3
