// A layout script: its table "window" built into a widget tree by the UI
// manager (classes, keys, states, events, components, child trees and
// instances of other tables), then run for a few frames and destroyed.
#include "fuzz_support.h"

#include "ui/lex_binded_function_manager.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KXFuzz::setUp();
    if (!KX::UIManager::instance()) {
        new KX::LexBindedFunctionManager;
        new KX::UIManager;
    }
    KXFuzz::writeContentFile("fuzz_ui", "fuzz_ui.lua", data, size);
    KXFuzz::guarded([&] {
        KX::UIManager* ui = KX::UIManager::checkInstance();
        KX::UIWidget* window = ui->tryLoadUI("fuzz_ui", "window", "default");
        if (!window) {
            return;
        }
        ui->show(window->mName);
        ui->destroyWidget(window);
    });
    return 0;
}
