// What an application state shows until its screen is built: its own name, a
// line telling how to go on, and optionally the sprite, text and particle demos. A
// click or a key requests the next state; with an automatic time set, the
// state moves on by itself after that time.
#pragma once

#include "game/shell/app_state.h"

#include "ui/ui_font_manager.h"

#include <string>

namespace M3 {

class ParticleDemo;
class SpriteDemo;
class TextDemo;

class PlaceholderState : public IAppState {
public:
    struct Setup {
        const char* name = "";
        const char* next = "";
        bool loadInThread = true;
        // Seconds until the next state is requested without input; 0 = never.
        float autoAdvance = 0.0f;
        bool showSprites = false;
        bool showTexts = false;
        bool showParticles = false;
        // Switches the music to the music state of the state's own name.
        bool playMusic = false;
    };

    explicit PlaceholderState(const Setup& setup);
    ~PlaceholderState() override;

    const char* getName() const override { return mSetup.name; }
    const char* getNextStateName() const { return mSetup.next; }
    void load() override;
    void unload() override;
    void onActivate() override;
    void update(float dt) override;
    void render() override;
    void onInput(AppInputEvent& event) override;

    float getTimeShown() const { return mTime; }
    bool hasRequestedNext() const { return mRequested; }
    SpriteDemo* getSpriteDemo() const { return mSprites; }
    TextDemo* getTextDemo() const { return mTexts; }
    ParticleDemo* getParticleDemo() const { return mParticles; }

private:
    void requestNext();

    Setup mSetup;
    KX::FontPreset mTitle;
    KX::FontPreset mHint;
    SpriteDemo* mSprites = nullptr;
    TextDemo* mTexts = nullptr;
    ParticleDemo* mParticles = nullptr;
    float mTime = 0.0f;
    bool mRequested = false;
};

} // namespace M3
