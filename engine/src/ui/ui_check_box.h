// A toggle: a release over it flips mChecked; a child named by the layout's
// "thumb" shows the check mark while checked.
#pragma once

#include "ui/ui_widget.h"

namespace KX {

class UICheckBox : public UIWidget {
public:
    UICheckBox(const std::string& name, UIWidget* parent) : UIWidget(name, parent) {}

    static UIWidget* read(LuaScript& script, const std::string& name, UIWidget* parent);

    int processMessage(int message) override;
    int getType() const override { return TypeCheckBox; }
    void onUpdate(float dt) override;
    void loadProperties(LuaScript& script) override;

    bool mChecked = false;
    std::string mMarkName;
    UIWidget* mMarkWidget = nullptr;
    bool mMarkBound = false;
};

} // namespace KX
