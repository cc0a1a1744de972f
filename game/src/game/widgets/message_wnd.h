// A text with one OK button. Its layout script and table can be replaced
// before building, so one class serves several message windows. The owner
// draws it; the UI manager's pass skips it.
#pragma once

#include <functional>
#include <string>

namespace AE {
class ISceneNode;
}

namespace KX {
class UIWidget;
}

namespace M3 {

class MessageWnd {
public:
    MessageWnd() = default;
    ~MessageWnd();
    MessageWnd(const MessageWnd&) = delete;
    MessageWnd& operator=(const MessageWnd&) = delete;

    void build();
    void setText(const std::string& text);
    // Shows the profile system's next notice (a save that failed, a profile
    // restored from its backup) when one waits; whether it showed one.
    bool showNextNotice();
    void onOk();

    KX::UIWidget* mWindow = nullptr;
    AE::ISceneNode* mTextNode = nullptr;
    // Empty: "message_wnd_ui" and "MessageWnd".
    std::string mScriptName;
    std::string mTableName;
    // Run after OK has closed the window (a message that leads elsewhere).
    std::function<void()> mOnOk;
};

} // namespace M3
