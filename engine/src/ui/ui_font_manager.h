// Loads each interface font once and shares it by name with a reference
// count, knows which package holds the fonts of the current language, and
// reads text styles (font presets) from Lua scripts of that package.
#pragma once

#include "color.h"
#include "singleton.h"

#include <cstdint>
#include <map>
#include <string>

namespace KX {

class UIFont;

// A text style; its font holds one reference taken by loadFontPreset.
struct FontPreset {
    float xcoeff = 0.0f;
    float ycoeff = 0.0f;
    int32_t halign = 0;
    int32_t valign = 0;
    bool wordWrap = false;
    UIFont* font = nullptr;
    Color color = Color(0xFFFFFFFFu);
};

class UIFontManager : public Singleton<UIFontManager> {
public:
    UIFontManager() = default;
    ~UIFontManager() override;

    // The font of that name, loaded on first use; one more reference either
    // way. Null for an empty name.
    UIFont* getFont(const std::string& name);
    // One reference less; the font is deleted at none. Fonts this manager
    // does not hold are ignored.
    void releaseFont(UIFont* font);
    // The package named by "font_settings_xml" of the current language, or
    // "default" when there is no such file. Resolved once.
    const std::string& getFontPackage();
    // Reads table tableName of script scriptName (font package) into preset:
    // 0 on success, 1 on failure, which leaves the preset untouched.
    int loadFontPreset(const std::string& tableName, const std::string& scriptName, FontPreset* preset);

    size_t getFontCount() const { return mFonts.size(); }

private:
    void deleteAllFonts();

    std::map<std::string, UIFont*> mFonts;
    std::string mFontPackage;
    bool mFontPackageKnown = false;
};

} // namespace KX
