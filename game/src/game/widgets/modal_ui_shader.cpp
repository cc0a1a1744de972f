/*
 * Dims the screen under a modal window by playing the "show" and "hide" markers of one scene. The
 * scene loads stopped, and show and hide play their marker only when mDimmed changes. update
 * compares the dimmed state with whether the topmost visible widget is modal, and it also advances
 * the scene, so it must run every frame before render draws the scene.
 */
#include "game/widgets/modal_ui_shader.h"

#include "game/shell/tutorial_hooks.h"

#include "scene/marker.h"
#include "scene/scene_loader.h"
#include "scene/scene_node.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"

namespace M3 {

ModalUIShader::ModalUIShader() {
    mScene = AE::loadScene("modal_ui_shader_scene_xml");
    if (mScene) {
        // Everything in the scene starts stopped, so nothing dims until show plays its marker.
        mScene->stop(true);
        mScene->stopMarkers(true, true);
    }
}

ModalUIShader::~ModalUIShader() {
    delete mScene;
    mScene = nullptr;
}

void ModalUIShader::show() {
    // A running tutorial lesson keeps the screen undimmed.
    if (TutorialHooks* tutorial = TutorialHooks::current(); tutorial && tutorial->isLessonActive()) {
        // mDimmed stays false here, so update keeps calling show each frame, and the dimming
        // starts once the lesson ends.
        return;
    }
    // The mDimmed guard keeps a repeated show from restarting the "show" marker.
    if (mScene && !mDimmed) {
        if (AE::Marker* hide = mScene->getMarker("hide")) {
            hide->stop(false);
        }
        if (AE::Marker* show = mScene->findMarker("show")) {
            show->play(true);
        }
    }
    // The flag is set even without a scene, so the state is still tracked.
    mDimmed = true;
}

void ModalUIShader::hide() {
    if (mScene && mDimmed) {
        if (AE::Marker* show = mScene->getMarker("show")) {
            show->stop(false);
        }
        if (AE::Marker* hide = mScene->getMarker("hide")) {
            hide->play(true);
        }
    }
    mDimmed = false;
}

void ModalUIShader::update(float dt) {
    if (!mScene) {
        return;
    }
    KX::UIManager* ui = KX::UIManager::instance();
    KX::UIWidget* top = ui ? ui->getTopVisibleWidget() : nullptr;
    if (top && top->mModal) {
        if (!mDimmed) {
            show();
        }
    } else if (mDimmed) {
        hide();
    }
    // The scene is updated after the switch, so a marker started this frame advances right away.
    mScene->update(dt);
}

void ModalUIShader::render() {
    if (mScene) {
        AE::renderScene(mScene);
    }
}

} // namespace M3
