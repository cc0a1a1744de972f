// Calls back when its window is hidden at once or by a click outside it.
// Windows find it by name after loading their layout and set the calls.
#pragma once

#include "ui/ui_widget_component.h"

namespace KX {
class IFunction;
}

namespace M3 {

class HideCallbackComponent : public KX::UIWidgetComponent {
public:
    ~HideCallbackComponent() override;

    void onHideOnOutsideClick() override;
    void onHideForcibly() override;
    const char* getName() const override { return "HideCallbackComponent"; }

    // Takes the function; a previous one is deleted.
    void setOnHiddenAtOnce(KX::IFunction* function);
    void setOnHiddenByOutsideClick(KX::IFunction* function);

    KX::IFunction* mOnHiddenAtOnce = nullptr;
    KX::IFunction* mOnHiddenByOutsideClick = nullptr;
};

} // namespace M3
