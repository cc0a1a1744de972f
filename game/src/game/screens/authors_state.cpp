/*
 * Builds and runs the credits screen as an app state. load registers the close-button handler
 * under a name, loads the window layout (which resolves that name), then unregisters it and fills
 * the credits. fillCredits stacks clones of hidden template nodes down a running y inside the
 * content node, one icon or department at a time, and then hides the templates. The close button
 * goes back to the main menu unless a state switch is already pending. unload destroys the window
 * and clears every pointer, and the destructor calls it.
 */
#include "game/screens/authors_state.h"

#include "game/level/scene_aligment.h"

#include "game/widgets/widget_component_helpers.h"
#include "game/shell/app_state_manager.h"

#include "function.h"
#include "scene/scene_node.h"
#include "scene/text_scene_node.h"
#include "ui/lex_binded_function_manager.h"
#include "ui/lex_binder.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"

#include <algorithm>

namespace M3 {

namespace {

const char* const kCloseName = "btnCloseClick";
const char* const kLayout = "authors_wnd_ui";

// Does nothing when the node is null or is not a text node, so a missing template leaves no text
// and no crash.
void setKey(AE::ISceneNode* node, const char* key) {
    if (auto* text = dynamic_cast<AE::TextSceneNode*>(node)) {
        text->setText(key);
    }
}

} // namespace

AuthorsState::AuthorsState() { mLoadInThread = true; }

AuthorsState::~AuthorsState() { unload(); }

void AuthorsState::load() {
    KX::LexBindedFunctionManager* names = KX::LexBindedFunctionManager::instance();
    if (names) {
        // Must be registered before loadUI, since the layout binds its close button by this name
        // while it loads.
        names->registerFunction(kCloseName, new KX::LexBinder<AuthorsState>(
                                                new KX::Function<AuthorsState>(this, &AuthorsState::btnCloseClick)));
    }
    if (KX::UIManager* ui = KX::UIManager::instance()) {
        mWindow = ui->loadUI(kLayout, "AuthorsWnd", nullptr, "default");
    }
    // With no scene, mContent and mTemplates stay null and fillCredits returns without building
    // anything.
    mScene = sceneOfWidget(mWindow);
    if (mScene) {
        mContent = mScene->findChild("#content");
        mTemplates = mScene->findChild("#templates");
    }
    // Owned by this state and deleted in unload.
    mSceneAligment = new SceneAligment();
    // The window keeps the binding it resolved while loading.
    if (names) {
        names->unregisterFunction(kCloseName);
    }
    // Needs both "#content" and "#templates"; it silently does nothing if either is missing.
    fillCredits();
}

// Nulls every pointer, so a second call (the destructor after an explicit unload) deletes and
// destroys nothing twice.
void AuthorsState::unload() {
    delete mSceneAligment;
    mSceneAligment = nullptr;
    if (mWindow) {
        if (KX::UIManager* ui = KX::UIManager::instance()) {
            ui->destroyWidget(mWindow);
        }
    }
    mWindow = nullptr;
    mScene = nullptr;
    mContent = nullptr;
    mTemplates = nullptr;
}

void AuthorsState::onActivate() {
    if (!mScene) {
        return;
    }
    // Stop, rewind to zero, then play, so the background restarts from its first frame on each
    // activation.
    if (AE::ISceneNode* back = mScene->findChild("back")) {
        back->stop(true);
        back->setTime(0.0f, true);
        back->play(true);
    }
}

void AuthorsState::render() {
    // The UI manager's pass draws the window over the state.
    if (mWindow) {
        mWindow->mDrawExplicitly = false;
    }
}

// The window gets its input through the UI manager.
void AuthorsState::onInput(AppInputEvent& event) { (void)event; }

void AuthorsState::btnCloseClick() { returnToMenu(); }

void AuthorsState::returnToMenu() {
    AppStateManager* states = AppStateManager::instance();
    // A pending switch means one was already requested, so repeated clicks do not queue a second
    // one.
    if (!states || states->getPendingState()) {
        return;
    }
    if (IAppState* menu = states->findState("MainMenuState")) {
        states->requestStateSwitch(menu);
    }
}

AE::ISceneNode* AuthorsState::cloneTemplate(const char* name, float y) {
    // mTemplates must be non-null here; fillCredits checks it before any call.
    AE::ISceneNode* source = mTemplates->findChild(name);
    if (!source) {
        return nullptr;
    }
    AE::ISceneNode* copy = source->clone(mContent);
    if (!copy) {
        return nullptr;
    }
    // The copy's own keys would put it back on the template's line whenever
    // its track is evaluated (a background animation that plays the content,
    // a frame of no time): they move down with it.
    const float shift = y - source->mPosY;
    for (int32_t frame : copy->getKeyFrames()) {
        // setFrame loads that key's values into the node, the y is moved, and storeKey writes the
        // moved values back into the same key.
        copy->setFrame(frame);
        copy->mPosY += shift;
        copy->storeKey(frame);
    }
    copy->setPosition(KX::Vector2<float>(source->mPosX, y));
    return copy;
}

void AuthorsState::addIcon(const char* templateName, float& y) {
    if (AE::ISceneNode* icon = cloneTemplate(templateName, y)) {
        // Measured where the copy now stands.
        icon->updateTransforms();
        // The next item starts one and a half icon heights lower: an icon 100 units tall moves y
        // by 150.
        y += 1.5f * icon->getBoundingSize().y;
    }
}

// With two names starting at y 0, the title and first name sit at 0, the second name at 64, and y
// leaves at 128 plus the 128 gap, so 256.
void AuthorsState::addDepartment(const char* titleKey, std::initializer_list<const char*> nameKeys, float& y) {
    // The title shares its line with the first name.
    setKey(cloneTemplate("#department", y), titleKey);
    // An empty list places only the title and still adds the department gap.
    for (const char* key : nameKeys) {
        setKey(cloneTemplate("#specialist", y), key);
        y += kLineHeight;
    }
    y += kDepartmentGap;
}

void AuthorsState::fillCredits() {
    if (!mContent || !mTemplates) {
        return;
    }
    float y = 0.0f;
    addIcon("#DunmarkIcon", y);
    addDepartment("WA_PROJECT_MANAGER", {"WA_AUTHOR_0"}, y);
    addDepartment("WA_LEAD_PROGRAMMER", {"WA_AUTHOR_2"}, y);
    addDepartment("WA_LEAD_DESIGNER", {"WA_AUTHOR_5"}, y);
    addDepartment("WA_PROGRAMMING", {"WA_AUTHOR_3", "WA_AUTHOR_4"}, y);
    addDepartment("WA_DESIGNERS", {"WA_AUTHOR_6", "WA_AUTHOR_7", "WA_AUTHOR_8", "WA_AUTHOR_9"}, y);
    addDepartment("WA_FX_ANIMATION", {"WA_AUTHOR_10"}, y);
    addDepartment("WA_SOUND", {"WA_AUTHOR_11"}, y);
    y += kPublisherGap;
    addIcon("#PextonIcon", y);
    addDepartment("WA_PEXT_PRODUCER", {"WA_PEXT_AUTHOR0"}, y);
    addDepartment("WA_PEXT_PRODUCT_MANAGER", {"WA_PEXT_AUTHOR1"}, y);
    addDepartment("WA_PEXT_QA", {"WA_PEXT_AUTHOR2", "WA_PEXT_AUTHOR3", "WA_PEXT_AUTHOR4", "WA_PEXT_AUTHOR5"}, y);
    addDepartment("WA_PEXT_LOCALiZATION", {"WA_PEXT_AUTHOR6", "WA_PEXT_AUTHOR7", "WA_PEXT_AUTHOR8"}, y);
    // Only the originals are hidden; the copies live under "#content" and stay visible.
    mTemplates->setVisible(false);
}

} // namespace M3
