// The profile dialog of the main menu: lists the players and lets the player
// create one (through the name window), delete one (after a question) or
// choose one. At most ten profiles exist and the last one cannot be deleted.
#pragma once

namespace AE {
class ISceneNode;
class Marker;
} // namespace AE

namespace KX {
class UIListView;
class UIProgressBar;
class UIWidget;
} // namespace KX

namespace M3 {

class ConfirmWnd;
class MessageWnd;
class PlayerNameEditWnd;

class UserDialog {
public:
    static constexpr int kMaxProfiles = 10;

    explicit UserDialog(MessageWnd* messages);
    ~UserDialog();
    UserDialog(const UserDialog&) = delete;
    UserDialog& operator=(const UserDialog&) = delete;

    // Refreshes the list, selects the current profile's row and shows the dialog.
    void open();
    // One row per profile, in the profile list's order.
    void refreshList();
    void update(float dt);

    void btnExitClicked();
    void btnCreateClicked();
    void btnDeleteClicked();
    void btnOkClicked();
    // The delete question's OK.
    void deleteConfirmed();

    // The profile list index of the selected row, or -1.
    int selectedProfileIndex() const;

    KX::UIWidget* mWindow = nullptr;
    KX::UIListView* mList = nullptr;
    KX::UIProgressBar* mProgressBar = nullptr;
    AE::Marker* mScrollMarker = nullptr;
    AE::ISceneNode* mScrollNode = nullptr;
    PlayerNameEditWnd* mNameWnd = nullptr;
    AE::ISceneNode* mListArea = nullptr;
    MessageWnd* mMessageWnd = nullptr;
    ConfirmWnd* mDeleteConfirmation = nullptr;

private:
    void showMessage(const char* key);
    void layoutList();
};

} // namespace M3
