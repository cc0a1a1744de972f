/*
 * Shares each UI font by name. getFont creates a font on its first request and counts one
 * reference per call, releaseFont drops one and deletes the font at zero, and the destructor
 * deletes every font still held whatever its count. The font package is read once from the
 * localization settings and cached, and both new fonts and preset scripts load from it.
 * loadFontPreset reads one style table and returns a preset whose font carries a new reference
 * that the caller must release.
 */
#include "ui/ui_font_manager.h"

#include "fatal_error.h"
#include "file.h"
#include "file_system.h"
#include "lua_script_2.h"
#include "ui/ui_font.h"

#include <pugixml.hpp>
#include <vector>

namespace KX {

UIFontManager::~UIFontManager() { deleteAllFonts(); }

void UIFontManager::deleteAllFonts() {
    for (auto& entry : mFonts) {
        delete entry.second;
    }
    mFonts.clear();
}

UIFont* UIFontManager::getFont(const std::string& name) {
    if (name.empty()) {
        return nullptr;
    }
    auto found = mFonts.find(name);
    UIFont* font = nullptr;
    if (found != mFonts.end()) {
        font = found->second;
    } else {
        font = new UIFont(name, getFontPackage());
        mFonts[name] = font;
    }
    // Counted for found and new fonts alike, so each getFont call must be matched by one
    // releaseFont.
    ++font->refCount;
    return font;
}

void UIFontManager::releaseFont(UIFont* font) {
    // The font is found by pointer, not by name, with a linear scan; a pointer that is not in the
    // map changes nothing.
    for (auto it = mFonts.begin(); it != mFonts.end(); ++it) {
        if (it->second != font) {
            continue;
        }
        if (--font->refCount <= 0) {
            delete font;
            mFonts.erase(it);
        }
        return;
    }
}

const std::string& UIFontManager::getFontPackage() {
    if (mFontPackageKnown) {
        return mFontPackage;
    }
    File* file = FileSystem::checkInstance()->openFile("localization", "font_settings_xml");
    if (!file) {
        mFontPackage = "default";
    } else {
        int size = file->size();
        // A size of zero or less gives an empty buffer. Reading stops early when read returns 0 or
        // less, and only the bytes actually filled are parsed.
        std::vector<char> buffer(size > 0 ? size_t(size) : 0);
        size_t filled = 0;
        while (filled < buffer.size()) {
            int got = file->read(buffer.data() + filled, int(buffer.size() - filled));
            if (got <= 0) {
                break;
            }
            filled += size_t(got);
        }
        delete file;
        pugi::xml_document document;
        if (!document.load_buffer(buffer.data(), filled)) {
            assertFailed("KX", "Failed to parse XML", "ui_font_manager", __LINE__);
            breakpointTrap();
        }
        mFontPackage = document.document_element().child("package").attribute("value").value();
    }
    // Set on both paths, so a missing settings file is not looked for again.
    mFontPackageKnown = true;
    return mFontPackage;
}

int UIFontManager::loadFontPreset(const std::string& tableName, const std::string& scriptName, FontPreset* preset) {
    if (!preset) {
        return 1;
    }
    LuaScript script;
    if (!script.load(scriptName.c_str(), getFontPackage().c_str())) {
        return 1;
    }
    if (!script.openTable(tableName.c_str())) {
        return 1;
    }
    FontPreset read;
    read.font = preset->font;
    script.pushField("halign");
    script.readInt(read.halign);
    script.pop();
    script.pushField("valign");
    script.readInt(read.valign);
    script.pop();
    script.pushField("xcoeff");
    script.readFloat(read.xcoeff);
    script.pop();
    script.pushField("ycoeff");
    script.readFloat(read.ycoeff);
    script.pop();
    script.getBool("wordWrap", &read.wordWrap);
    Color color;
    read.color = script.getColor("color", &color) ? color : Color(0xFFFFFFFFu);
    std::string fontName;
    if (!script.getString("font", &fontName)) {
        fontName = "system_font_fnt";
    }
    script.closeTable();
    // Taken only after closeTable and only on success, so the failing returns above take no font
    // reference.
    read.font = getFont(fontName);
    *preset = read;
    return 0;
}

} // namespace KX
