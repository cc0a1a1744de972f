/*
 * Builds the profile dialog from a layout and keeps it in step with the profile system. Button
 * callbacks are registered under fixed names only while the layout loads, so the layout can bind
 * them. The list view is rebuilt from the profile list on refreshList and open. Each update drives
 * the scroll node's marker from the progress bar and lays the list over its scene area. Deletion
 * goes through a confirmation window whose OK action calls deleteConfirmed.
 */
#include "game/screens/user_dialog.h"

#include "game/widgets/confirm_wnd.h"
#include "game/widgets/message_wnd.h"
#include "game/screens/player_name_edit_wnd.h"
#include "game/widgets/widget_component_helpers.h"
#include "game/shell/tolvaro_profile_system.h"

#include "function.h"
#include "scene/marker.h"
#include "scene/scene_node.h"
#include "ui/lex_binded_function_manager.h"
#include "ui/lex_binder.h"
#include "ui/ui_label.h"
#include "ui/ui_list_view.h"
#include "ui/ui_manager.h"
#include "ui/ui_progress_bar.h"
#include "ui/ui_scroll_area.h"

#include <string>

namespace M3 {

namespace {

const char* const kLayout = "user_dialog_ui";
const char* const kCallbackNames[] = {"userDialog_btnExitClicked", "userDialog_btnCreateClicked",
                                      "userDialog_btnDeleteClicked", "userDialog_btnOkClicked"};

// Profile names are kept as UTF-16 code units; rows show them as they are.
void setRowText(KX::UILabel* row, const std::wstring& name) {
    if (row) {
        row->mText = name;
    }
}

// The scale a node is drawn with: its own times that of every ancestor.
KX::Vector2<float> worldScale(const AE::ISceneNode* node) {
    // Example: a node scaled 2 under a parent scaled 0.5 gives 1 on that axis.
    KX::Vector2<float> scale(1.0f, 1.0f);
    for (; node; node = node->getParent()) {
        scale.x *= node->mScaleX;
        scale.y *= node->mScaleY;
    }
    return scale;
}

} // namespace

// The four callbacks must be registered before tryLoadUI, because the layout looks its buttons'
// actions up by these names while it loads.
UserDialog::UserDialog(MessageWnd* messages) : mMessageWnd(messages) {
    using Binder = KX::LexBinder<UserDialog>;
    using Call = KX::Function<UserDialog>;
    KX::LexBindedFunctionManager* names = KX::LexBindedFunctionManager::instance();
    if (names) {
        names->registerFunction(kCallbackNames[0], new Binder(new Call(this, &UserDialog::btnExitClicked)));
        names->registerFunction(kCallbackNames[1], new Binder(new Call(this, &UserDialog::btnCreateClicked)));
        names->registerFunction(kCallbackNames[2], new Binder(new Call(this, &UserDialog::btnDeleteClicked)));
        names->registerFunction(kCallbackNames[3], new Binder(new Call(this, &UserDialog::btnOkClicked)));
    }
    if (KX::UIManager* ui = KX::UIManager::instance()) {
        mWindow = ui->tryLoadUI(kLayout, "UserDialog", "default");
    }
    if (mWindow) {
        mWindow->hideForcibly();
        mProgressBar = dynamic_cast<KX::UIProgressBar*>(mWindow->findChild("progressbar"));
        mList = dynamic_cast<KX::UIListView*>(mWindow->findChild("userList"));
        if (AE::ISceneNode* scene = sceneOfWidget(mWindow)) {
            mScrollNode = scene->findChild("scroll");
            // The marker only exists when the scroll node does; without either, update leaves the
            // bar's marker alone.
            mScrollMarker = mScrollNode ? mScrollNode->findMarker("move") : nullptr;
            mListArea = scene->findChild("scroll_area");
        }
    }
    // The names the layout resolved are its own now; the name window and the
    // question register theirs in turn.
    if (names) {
        for (const char* name : kCallbackNames) {
            names->unregisterFunction(name);
        }
    }
    mNameWnd = new PlayerNameEditWnd("ProfileNameEditWindow", "profile_name_edit_wnd_ui", this, messages);
    mDeleteConfirmation = new ConfirmWnd;
    mDeleteConfirmation->build();
    mDeleteConfirmation->setOkAction(new KX::Function<UserDialog>(this, &UserDialog::deleteConfirmed));
    if (mList) {
        mList->hideForcibly();
    }
}

// The window belongs to the UI manager, so it is handed back to it rather than deleted.
UserDialog::~UserDialog() {
    if (mWindow) {
        if (KX::UIManager* ui = KX::UIManager::instance()) {
            ui->destroyWidget(mWindow);
        }
    }
    delete mNameWnd;
    // Destroys its own window and deletes its OK action.
    delete mDeleteConfirmation;
}

int UserDialog::selectedProfileIndex() const {
    TolvaroProfileSystem* profiles = TolvaroProfileSystem::instance();
    if (!mList || !profiles) {
        return -1;
    }
    const int row = mList->mSelectedIndex;
    // The list's selection can point past the profiles, for instance after one is deleted; such
    // rows count as no selection.
    if (row < 0 || row >= int(profiles->mProfilesList.size())) {
        return -1;
    }
    return row;
}

void UserDialog::refreshList() {
    TolvaroProfileSystem* profiles = TolvaroProfileSystem::instance();
    if (!mList || !profiles) {
        return;
    }
    if (mList->mScrollArea) {
        // Old rows are removed and the content rect recomputed before new rows are added, so the
        // list never shows stale names.
        mList->mScrollArea->deleteChildren();
        mList->mScrollArea->updateContentRect();
    }
    mList->mSelectedIndex = -1;
    for (const Profile& profile : profiles->mProfilesList) {
        setRowText(mList->addItem(), profile.mName);
    }
    // The first profile, not id 0: ids start at 1 once the automatic profile
    // is gone, and a list without a current profile leaves every screen without one.
    if (!profiles->getCurrentProfile() && !profiles->mProfilesList.empty()) {
        profiles->selectProfile(profiles->mProfilesList.front().mID);
    }
    const int rows = mList->getItemCount();
    // This picks a row by id, which open then replaces with the row whose id matches; a value
    // equal to the row count selects nothing.
    mList->mSelectedIndex = profiles->mCurrentProfileID < rows ? profiles->mCurrentProfileID : rows;
    if (mWindow && !mWindow->mShown) {
        // Adding rows can make the list visible, so it is hidden again while its window is hidden.
        mList->hideForcibly();
    }
}

void UserDialog::open() {
    refreshList();
    // Rows follow the list's order, not the ids: after a deletion the two differ.
    TolvaroProfileSystem* profiles = TolvaroProfileSystem::instance();
    // Example: with ids 1 and 3 left and 3 current, row 1 is selected, not row 3.
    for (size_t i = 0; mList && profiles && i < profiles->mProfilesList.size(); ++i) {
        if (profiles->mProfilesList[i].mID == profiles->mCurrentProfileID) {
            mList->mSelectedIndex = int(i);
            break;
        }
    }
    if (mWindow) {
        mWindow->show();
    }
}

void UserDialog::showMessage(const char* key) {
    if (!mMessageWnd) {
        return;
    }
    mMessageWnd->setText(key);
    if (mMessageWnd->mWindow) {
        mMessageWnd->mWindow->show();
    }
}

void UserDialog::btnExitClicked() {
    if (mWindow) {
        mWindow->hide();
    }
}

void UserDialog::btnCreateClicked() {
    TolvaroProfileSystem* profiles = TolvaroProfileSystem::instance();
    if (!profiles) {
        return;
    }
    // Creation is offered only below kMaxProfiles; at ten profiles a message is shown instead.
    if (int(profiles->mProfilesList.size()) < kMaxProfiles) {
        mNameWnd->show();
    } else {
        showMessage("WPTOOMANYPLAYERS_INFO_TEXT");
    }
}

void UserDialog::btnDeleteClicked() {
    TolvaroProfileSystem* profiles = TolvaroProfileSystem::instance();
    if (!profiles) {
        return;
    }
    // The last profile cannot be removed; the question is not even asked.
    if (profiles->mProfilesList.size() == 1) {
        showMessage("WPLSTPRFLY_INFO_TEXT");
        return;
    }
    mDeleteConfirmation->setText("WDP_MSG_TEXT");
    mDeleteConfirmation->setTitle("WDP_TITLE");
    if (mDeleteConfirmation->mWindow) {
        mDeleteConfirmation->mWindow->show();
    }
}

void UserDialog::deleteConfirmed() {
    TolvaroProfileSystem* profiles = TolvaroProfileSystem::instance();
    const int index = selectedProfileIndex();
    if (!profiles || index < 0) {
        return;
    }
    // The selected row is read when OK on the question is pressed, so a selection changed in
    // between is the one deleted.
    profiles->deleteProfile(profiles->mProfilesList[size_t(index)].mID);
    refreshList();
}

void UserDialog::btnOkClicked() {
    TolvaroProfileSystem* profiles = TolvaroProfileSystem::instance();
    const int index = selectedProfileIndex();
    if (!profiles || index < 0) {
        return;
    }
    // The outgoing profile's data is saved before switching, otherwise its progress since the last
    // save would be lost.
    profiles->saveProfileData(profiles->mCurrentProfileID);
    profiles->selectProfile(profiles->mProfilesList[size_t(index)].mID);
    // The choice is kept at once: after a crash the menu must not name the
    // player chosen before.
    profiles->saveProfilesList();
    if (mWindow) {
        mWindow->hide();
    }
}

void UserDialog::layoutList() {
    if (mProgressBar && mScrollNode) {
        mProgressBar->mPosition = mScrollNode->mWorldPosition;
    }
    if (mList && mListArea) {
        mList->mPosition = mListArea->mWorldPosition;
        // The list view is sized in screen pixels, so the area's local size is multiplied by the
        // combined scale: a 200 by 300 area under a 0.5 scale gives 100 by 150.
        const KX::Vector2<float> scale = worldScale(mListArea);
        const KX::Vector2<float> size = mListArea->getSize();
        const KX::Vector2<float> view(size.x * scale.x, size.y * scale.y);
        if (mList->mScrollArea) {
            mList->mScrollArea->mViewSize = view;
        }
        mList->mSize = view;
    }
}

void UserDialog::update(float dt) {
    mNameWnd->update(dt);
    if (mScrollMarker && mProgressBar) {
        // The marker's animation follows the bar: a value of 0.5 on a two second span sets time 1.
        mScrollMarker->setTime(mScrollMarker->getSpanTime() * mProgressBar->mValue);
    }
    layoutList();
}

} // namespace M3
