/*
 * Placeholder screen state: load() starts the state's music when asked, fetches two font presets
 * and creates only the demos the setup switches on. update() advances those demos and the shown
 * time, and render() draws them before the state's name and a hint naming the next state. Input,
 * or the automatic time passing, calls requestNext(), which asks the state manager for the next
 * state at most once per activation. unload(), which the destructor also runs, deletes the demos,
 * releases both fonts and nulls every pointer it frees.
 */
#include "game/shell/placeholder_state.h"

#include "game/shell/app_input_event.h"
#include "game/shell/app_state_manager.h"
#include "game/shell/music_player.h"
#include "game/shell/particle_demo.h"
#include "game/shell/sprite_demo.h"
#include "game/shell/text_demo.h"

#include "rect.h"
#include "ui/ui_font.h"

namespace M3 {

namespace {

const char* const kPresets = "font_presets_lua";

std::wstring widen(const char* text) {
    std::wstring wide;
    for (const char* c = text; *c; ++c) {
        // Each byte becomes one character of the same value, so ASCII comes out unchanged; a byte
        // above 127 is not decoded as part of a multi-byte sequence.
        wide.push_back(wchar_t(uint8_t(*c)));
    }
    return wide;
}

void drawLine(const KX::FontPreset& style, const std::wstring& text, float y, float height) {
    // A preset whose font did not load draws nothing.
    if (!style.font) {
        return;
    }
    style.font->colour = style.color;
    const KX::Rect screen(0.0f, 0.0f, 1024.0f, 768.0f);
    style.font->drawText(screen, KX::Vector2<float>(0.0f, y), text, false, 1, 1, style.xcoeff, style.ycoeff, false,
                         true, 1024.0f, height);
}

} // namespace

PlaceholderState::PlaceholderState(const Setup& setup) : mSetup(setup) { mLoadInThread = setup.loadInThread; }

PlaceholderState::~PlaceholderState() { unload(); }

void PlaceholderState::load() {
    if (mSetup.playMusic) {
        if (MusicPlayer* music = MusicPlayer::instance()) {
            music->playState(mSetup.name);
        }
    }
    if (KX::UIFontManager* fonts = KX::UIFontManager::instance()) {
        fonts->loadFontPreset("title", kPresets, &mTitle);
        fonts->loadFontPreset("caption", kPresets, &mHint);
    }
    if (mSetup.showSprites) {
        mSprites = new SpriteDemo;
    }
    if (mSetup.showTexts) {
        mTexts = new TextDemo;
    }
    if (mSetup.showParticles) {
        mParticles = new ParticleDemo;
    }
}

void PlaceholderState::unload() {
    delete mParticles;
    mParticles = nullptr;
    delete mSprites;
    mSprites = nullptr;
    delete mTexts;
    mTexts = nullptr;
    if (KX::UIFontManager* fonts = KX::UIFontManager::instance()) {
        for (KX::FontPreset* style : {&mTitle, &mHint}) {
            fonts->releaseFont(style->font);
            style->font = nullptr;
        }
    }
}

void PlaceholderState::onActivate() {
    // Reactivation starts the auto-advance clock over and allows a new request.
    mTime = 0.0f;
    mRequested = false;
}

void PlaceholderState::update(float dt) {
    mTime += dt;
    if (mSprites) {
        mSprites->update(dt);
    }
    if (mTexts) {
        mTexts->update(dt);
    }
    // Once the time is past, this runs every frame; the flag in requestNext() turns those calls
    // into a single request.
    if (mSetup.autoAdvance > 0.0f && mTime >= mSetup.autoAdvance) {
        requestNext();
    }
}

void PlaceholderState::render() {
    if (mSprites) {
        mSprites->draw();
    }
    if (mTexts) {
        mTexts->draw();
    }
    if (mParticles) {
        mParticles->draw();
    }
    drawLine(mTitle, widen(mSetup.name), 110.0f, 50.0f);
    drawLine(mHint, L"click or press a key: " + widen(mSetup.next), 160.0f, 24.0f);
}

void PlaceholderState::onInput(AppInputEvent& event) {
    if (event.mLeftPressed || event.mKeyPressed) {
        requestNext();
    }
}

void PlaceholderState::requestNext() {
    // Guarded so that a click or key after an automatic request, or repeated frames past the time,
    // ask for the next state only once.
    if (mRequested) {
        return;
    }
    // The flag is set only when a manager exists, so without one each later call tries again.
    if (AppStateManager* states = AppStateManager::instance()) {
        mRequested = true;
        states->requestState(mSetup.next);
    }
}

} // namespace M3
