// Told when windows are shown, hidden or destroyed (the level screen counts
// the modal windows open above the board this way).
#pragma once

namespace KX {

class UIWidget;

class UIEventListenerInterface {
public:
    virtual ~UIEventListenerInterface() = default;
    virtual void onWidgetShown(UIWidget* widget) { (void)widget; }
    virtual void onWidgetHidden(UIWidget* widget) { (void)widget; }
    virtual void onWidgetDestroyed(UIWidget* widget) { (void)widget; }
};

} // namespace KX
