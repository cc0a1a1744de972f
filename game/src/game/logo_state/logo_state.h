// The first screen: a sequence of full-screen logo pictures read from
// "/logo/logo.xml", each faded in from black and out again; some may be
// skipped. When the last one has been shown the main menu is asked for.
#pragma once

#include "game/shell/app_state.h"

#include "singleton.h"

#include <string>
#include <vector>

namespace KX {
class Sprite;
}

namespace M3 {

class LogoState : public IAppState, public KX::Singleton<LogoState> {
public:
    struct LogoItem {
        KX::Sprite* sprite = nullptr; // null when no picture was made
        float duration = 0.0f;        // seconds on screen, fades included
        unsigned int esc = 0;         // non-zero: the player may skip it
        float timeShown = 0.0f;
    };

    LogoState();
    ~LogoState() override;

    const char* getName() const override { return "LogoState"; }
    void update(float dt) override;
    void render() override;
    void load() override;
    void unload() override;
    void onDeactivate() override;
    void onInput(AppInputEvent& event) override;

    void trySkip();

    // Screen-fade level for a logo shown t of d seconds: a one-second fade in
    // and a one-second fade out.
    static float fadeLevel(float t, float d);
    // The attribute syntax of the sequence file: leading blanks and a minus
    // sign skipped, "0x"/"0X" for hexadecimal.
    static unsigned int parseUnsigned(const char* text);
    // Where a logo's picture lies.
    static std::string picturePath(const std::string& name, bool localized, const std::string& language);

    const std::vector<LogoItem>& getLogos() const { return mLogos; }
    int getCurrent() const { return mCurrent; }
    bool isLogosLoaded() const { return mLogosLoaded; }

private:
    void loadLogos();
    void loadLogo(LogoItem& item, const std::string& name, bool localized);
    void requestMainMenu();

    std::vector<LogoItem> mLogos;
    int mCurrent = 0;
    bool mLogosLoaded = false;
};

} // namespace M3
