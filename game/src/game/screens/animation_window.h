// Show and hide animations for a window drawn by its own scene: the window
// plays its show marker when shown and, when asked to hide, stays up until
// its hide marker has played, then hides at once.
#pragma once

#include "ui/ui_widget_component.h"

#include <string>

namespace AE {
class Marker;
}

namespace M3 {

class AnimationWindow : public KX::UIWidgetComponent {
public:
    void load(KX::LuaScript& script) override;
    void update(float dt) override;
    void onShow() override;
    void onHide() override;
    void onHideOnOutsideClick() override;
    void onHideForcibly() override;

    std::string mShowMarkerName;
    std::string mHideMarkerName;
    bool mHidePending = false;
    AE::Marker* mShowMarker = nullptr;
    AE::Marker* mHideMarker = nullptr;

private:
    void startHide();
};

} // namespace M3
