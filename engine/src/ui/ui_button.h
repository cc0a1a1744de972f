// A clickable area: "clicked" fires when the press and the release both lie
// on it. Its text is a child label named "caption".
#pragma once

#include "ui/ui_widget.h"

namespace KX {

class UIButton : public UIWidget {
public:
    UIButton(const std::string& name, UIWidget* parent) : UIWidget(name, parent) {}
    ~UIButton() override;

    static UIWidget* read(LuaScript& script, const std::string& name, UIWidget* parent);

    void addEventHandler(const std::string& event, IFunction* handler) override;
    int processMessage(int message) override;
    int getType() const override { return TypeButton; }

    // Owned.
    std::vector<IFunction*> mClickedHandlers;
};

} // namespace KX
