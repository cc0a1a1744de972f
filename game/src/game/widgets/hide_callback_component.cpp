/*
 * Holds two owned callbacks, one for each way of hiding, and calls the one that matches the hide
 * event the UI reports.
 */
#include "game/widgets/hide_callback_component.h"

#include "function.h"

namespace M3 {

HideCallbackComponent::~HideCallbackComponent() {
    delete mOnHiddenAtOnce;
    delete mOnHiddenByOutsideClick;
}

void HideCallbackComponent::setOnHiddenAtOnce(KX::IFunction* function) {
    // Setting the same pointer again does not delete it. The old function is deleted only when it
    // is replaced.
    if (function != mOnHiddenAtOnce) {
        delete mOnHiddenAtOnce;
        mOnHiddenAtOnce = function;
    }
}

void HideCallbackComponent::setOnHiddenByOutsideClick(KX::IFunction* function) {
    if (function != mOnHiddenByOutsideClick) {
        delete mOnHiddenByOutsideClick;
        mOnHiddenByOutsideClick = function;
    }
}

void HideCallbackComponent::onHideForcibly() {
    // With no function set, the hide happens without any callback.
    if (mOnHiddenAtOnce) {
        mOnHiddenAtOnce->call();
    }
}

void HideCallbackComponent::onHideOnOutsideClick() {
    if (mOnHiddenByOutsideClick) {
        mOnHiddenByOutsideClick->call();
    }
}

} // namespace M3
