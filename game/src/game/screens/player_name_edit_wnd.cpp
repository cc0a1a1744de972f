/*
 * Loads the name-entry layout with its OK and close handlers bound by name, finds its text edit
 * and the scene node that places it, and keeps the window hidden until show. OK checks the typed
 * name against the profile list, creates the profile and refreshes the owner dialog. update keeps
 * the text edit centred on its trigger node each frame.
 */
#include "game/screens/player_name_edit_wnd.h"

#include "game/widgets/message_wnd.h"
#include "game/screens/user_dialog.h"
#include "game/widgets/widget_component_helpers.h"
#include "game/shell/tolvaro_profile_system.h"

#include "function.h"
#include "scene/scene_node.h"
#include "ui/lex_binded_function_manager.h"
#include "ui/lex_binder.h"
#include "ui/ui_label.h"
#include "ui/ui_manager.h"
#include "ui/ui_text_edit.h"

namespace M3 {

namespace {
const char* const kOkName = "profileNameEdit_btnOKClick";
const char* const kCloseName = "profileNameEdit_btnCloseClick";
} // namespace

PlayerNameEditWnd::PlayerNameEditWnd(const std::string& tableName, const std::string& layoutName, UserDialog* owner,
                                     MessageWnd* messages)
    : mOwner(owner), mMessageWnd(messages) {
    using Binder = KX::LexBinder<PlayerNameEditWnd>;
    using Call = KX::Function<PlayerNameEditWnd>;
    // The handlers are registered only around the layout's load and unregistered right after it,
    // so the names are bound to this window only while it is built.
    KX::LexBindedFunctionManager* names = KX::LexBindedFunctionManager::instance();
    if (names) {
        names->registerFunction(kOkName, new Binder(new Call(this, &PlayerNameEditWnd::btnOKClick)));
        names->registerFunction(kCloseName, new Binder(new Call(this, &PlayerNameEditWnd::btnCloseClick)));
    }
    if (KX::UIManager* ui = KX::UIManager::instance()) {
        mWindow = ui->tryLoadUI(layoutName, tableName, "default");
    }
    if (mWindow) {
        mTextEdit = dynamic_cast<KX::UITextEdit*>(mWindow->findChild("textedit"));
        if (AE::ISceneNode* scene = sceneOfWidget(mWindow)) {
            mTextTrigger = scene->findChild("text_trigger");
        }
        mWindow->hideForcibly();
    }
    if (names) {
        names->unregisterFunction(kOkName);
        names->unregisterFunction(kCloseName);
    }
}

PlayerNameEditWnd::~PlayerNameEditWnd() {
    if (mWindow) {
        if (KX::UIManager* ui = KX::UIManager::instance()) {
            ui->destroyWidget(mWindow);
        }
    }
}

std::wstring PlayerNameEditWnd::getTypedName() const { return mTextEdit ? mTextEdit->getText() : std::wstring(); }

void PlayerNameEditWnd::setTypedName(const std::wstring& name) {
    if (!mTextEdit) {
        return;
    }
    // Binds the caption on first use.
    mTextEdit->getText();
    // The caption is written directly and the caret is put after the last character: a name "Ann"
    // leaves the caret at 3.
    if (mTextEdit->mCaption) {
        mTextEdit->mCaption->mText = name;
    }
    mTextEdit->mCaret = int(name.size());
}

void PlayerNameEditWnd::show() {
    setTypedName(std::wstring());
    if (mWindow) {
        mWindow->show();
    }
}

void PlayerNameEditWnd::showMessage(const char* key) {
    if (!mMessageWnd) {
        return;
    }
    mMessageWnd->setText(key);
    if (mMessageWnd->mWindow) {
        mMessageWnd->mWindow->show();
    }
}

void PlayerNameEditWnd::btnOKClick() {
    TolvaroProfileSystem* profiles = TolvaroProfileSystem::instance();
    if (!profiles) {
        return;
    }
    const std::wstring name = getTypedName();
    // The automatic profile's name is free: that profile gives way to the new one.
    for (const Profile& profile : profiles->mProfilesList) {
        if (profile.mName == name && !profile.mDefault) {
            showMessage("WPEXISTS_INFO_TEXT");
            return;
        }
    }
    // Tested after the duplicate scan, so an empty name that a non-default profile already has
    // gets the exists message instead.
    if (name.empty()) {
        showMessage("WPEMPTY_INFO_TEXT");
        return;
    }
    // Reached only when both checks pass; the owner's list is refreshed after the new profile
    // exists, then the window closes.
    profiles->createProfile(name, false);
    if (mOwner) {
        mOwner->refreshList();
    }
    if (mWindow) {
        mWindow->hide();
    }
}

void PlayerNameEditWnd::btnCloseClick() {
    if (mWindow) {
        mWindow->hide();
    }
}

void PlayerNameEditWnd::update(float dt) {
    (void)dt;
    if (!mTextEdit || !mTextTrigger) {
        return;
    }
    const KX::Vector2<float> anchor = mTextTrigger->mWorldPosition;
    // Centres the text edit horizontally on the trigger and lines its top up with the trigger: a
    // trigger at x 500 and a 200-wide edit put the edit at x 400.
    mTextEdit->mPosition = KX::Vector2<float>(anchor.x - mTextEdit->getSize().x * 0.5f, anchor.y);
}

} // namespace M3
