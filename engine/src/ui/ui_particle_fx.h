// One particle effect drawn at the widget's position and faded with it.
#pragma once

#include "ui/ui_widget.h"

namespace KX {

class ParticleFX;

class UIParticleFX : public UIWidget {
public:
    UIParticleFX(const std::string& name, UIWidget* parent) : UIWidget(name, parent) {}
    // Hands the effect back to the particle system.
    ~UIParticleFX() override;

    // "filename" is required (fatal without it).
    static UIWidget* read(LuaScript& script, const std::string& name, UIWidget* parent);

    int getType() const override { return TypeParticleFX; }
    void draw() override;
    void onUpdate(float dt) override;

    ParticleFX* mEffect = nullptr;
};

} // namespace KX
