// A text with one OK button. Its layout script and table can be replaced
// before building, so one class serves several message windows. The owner
// draws it; the UI manager's pass skips it.
//
// While shown it stays the top window, whatever its owner shows after it
// (the end of a level, the name prompt), so that the window drawn over the
// others is the one that takes the clicks; Return and Escape answer it as OK.
#pragma once

#include "ui/ui_event_listener_interface.h"

#include <cstdint>
#include <functional>
#include <string>

namespace AE {
class ISceneNode;
}

namespace KX {
class UIWidget;
}

namespace M3 {

struct AppInputEvent;

class MessageWnd : public KX::UIEventListenerInterface {
public:
    MessageWnd() = default;
    ~MessageWnd() override;
    MessageWnd(const MessageWnd&) = delete;
    MessageWnd& operator=(const MessageWnd&) = delete;

    void build();
    void setText(const std::string& text);
    // Shows the profile system's next notice (a save that failed, a profile
    // restored from its backup) when one waits; whether it showed one.
    bool showNextNotice();
    void onOk();
    // The owner's input while the window is shown on top: Return and Escape
    // close it as OK does, and nothing of the frame reaches what lies under
    // it. Whether the window took the input.
    bool onInput(const AppInputEvent& event);
    // Keeps the shown window above every window shown after it.
    void onWidgetShown(KX::UIWidget* widget) override;

    KX::UIWidget* mWindow = nullptr;
    AE::ISceneNode* mTextNode = nullptr;
    // Empty: "message_wnd_ui" and "MessageWnd".
    std::string mScriptName;
    std::string mTableName;
    // Run after OK has closed the window (a message that leads elsewhere).
    std::function<void()> mOnOk;
    // Return or Escape when pressed in the frame that showed the window.
    uint8_t mShowingKey = 0;
};

} // namespace M3
