// A yes/no question with a title and a text: OK runs the owner's action and
// closes, close only closes. The owner builds it once, sets the action and
// the texts, and shows its window.
#pragma once

#include <string>

namespace AE {
class ISceneNode;
}

namespace KX {
class IFunction;
class UIWidget;
} // namespace KX

namespace M3 {

class ConfirmWnd {
public:
    ConfirmWnd() = default;
    ~ConfirmWnd();
    ConfirmWnd(const ConfirmWnd&) = delete;
    ConfirmWnd& operator=(const ConfirmWnd&) = delete;

    void build();
    void setText(const std::string& text);
    void setTitle(const std::string& text);
    // Takes the action; a previous one is deleted.
    void setOkAction(KX::IFunction* action);
    void onOk();
    void onClose();
    // Called by the OK action: the window stays shown this time, with what
    // the action has set in it.
    void keepOpen() { mKeepOpen = true; }

    KX::UIWidget* mWindow = nullptr;
    KX::IFunction* mOkAction = nullptr;
    AE::ISceneNode* mTextNode = nullptr;
    AE::ISceneNode* mTitleNode = nullptr;

private:
    bool mKeepOpen = false;
};

} // namespace M3
