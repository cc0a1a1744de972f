// The window in which a player types a new profile name. OK creates the
// profile (a name already taken or an empty one gets a message instead);
// close only hides the window. Used for the first player of a new
// installation and from the profile dialog.
#pragma once

#include <string>

namespace AE {
class ISceneNode;
}

namespace KX {
class UITextEdit;
class UIWidget;
} // namespace KX

namespace M3 {

class MessageWnd;
class UserDialog;

class PlayerNameEditWnd {
public:
    // The owner dialog (may be null) has its list refreshed after a profile is made.
    PlayerNameEditWnd(const std::string& tableName, const std::string& layoutName, UserDialog* owner,
                      MessageWnd* messages);
    ~PlayerNameEditWnd();
    PlayerNameEditWnd(const PlayerNameEditWnd&) = delete;
    PlayerNameEditWnd& operator=(const PlayerNameEditWnd&) = delete;

    // Empties the field and shows the window (animated).
    void show();
    void update(float dt);
    void btnOKClick();
    void btnCloseClick();

    // The typed name; empty without a text edit.
    std::wstring getTypedName() const;
    void setTypedName(const std::wstring& name);

    KX::UIWidget* mWindow = nullptr;
    KX::UITextEdit* mTextEdit = nullptr;
    AE::ISceneNode* mTextTrigger = nullptr;
    UserDialog* mOwner = nullptr;
    MessageWnd* mMessageWnd = nullptr;

private:
    void showMessage(const char* key);
};

} // namespace M3
