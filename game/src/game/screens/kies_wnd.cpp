/*
 * Shows the current profile's key count as a number and as a row of key slots. The constructor
 * registers the close handler name around loadUI and starts the window hidden. refresh needs both
 * a current profile and the "key_panel" node; it writes the count and sets each slot's "key" child
 * visible by its place in the row.
 */
#include "game/screens/kies_wnd.h"

#include "game/widgets/widget_component_helpers.h"
#include "game/shell/profile.h"
#include "game/shell/tolvaro_profile_system.h"

#include "function.h"
#include "scene/scene_node.h"
#include "scene/text_scene_node.h"
#include "ui/lex_binded_function_manager.h"
#include "ui/lex_binder.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"

#include <cstdio>

namespace M3 {

namespace {
const char* const kCloseName = "btnClosePressed";
}

KiesWnd::KiesWnd() {
    KX::LexBindedFunctionManager* names = KX::LexBindedFunctionManager::instance();
    if (names) {
        names->registerFunction(kCloseName,
                                new KX::LexBinder<KiesWnd>(new KX::Function<KiesWnd>(this, &KiesWnd::btnClosePressed)));
    }
    if (KX::UIManager* ui = KX::UIManager::instance()) {
        mWindow = ui->loadUI("kies_wnd_ui", "KiesWnd", nullptr, "default");
    }
    if (mWindow) {
        mWindow->hideForcibly();
    }
    if (names) {
        names->unregisterFunction(kCloseName);
    }
}

KiesWnd::~KiesWnd() {
    if (mWindow) {
        if (KX::UIManager* ui = KX::UIManager::instance()) {
            ui->destroyWidget(mWindow);
        }
    }
}

void KiesWnd::refresh() {
    TolvaroProfileSystem* profiles = TolvaroProfileSystem::instance();
    Profile* profile = profiles ? profiles->getCurrentProfile() : nullptr;
    AE::ISceneNode* scene = sceneOfWidget(mWindow);
    AE::ISceneNode* panel = scene ? scene->findChild("key_panel") : nullptr;
    if (!profile || !panel) {
        return;
    }
    const int keys = profile->mGamePlayParams.mKeyCount;
    if (auto* count = dynamic_cast<AE::TextSceneNode*>(panel->findChild("key_count"))) {
        char text[16];
        // Sixteen bytes hold any 32-bit int written with "%i", sign included.
        std::snprintf(text, sizeof(text), "%i", keys);
        count->setText(text);
    }
    AE::ISceneNode* row = scene->findChild("kies");
    if (!row) {
        return;
    }
    int i = 0;
    // With 3 keys and 5 slots, the first three slots show their key and the last two hide it.
    for (AE::ISceneNode* slot : row->getChildren()) {
        if (AE::ISceneNode* key = slot->findChild("key")) {
            key->setVisible(i < keys);
        }
        // The index advances for every child, so a slot without a "key" node still takes its place
        // in the count.
        ++i;
    }
}

void KiesWnd::show() {
    if (mWindow) {
        mWindow->show();
    }
}

void KiesWnd::btnClosePressed() {
    if (mWindow) {
        mWindow->hide();
    }
}

} // namespace M3
