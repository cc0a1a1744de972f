/*
 * Loads localized strings from XML into mTexts, keyed by name and held as wide strings of code
 * points. reload clears the table, loads the configured default language package if there is one,
 * then the "localization" package. A later entry with the same key replaces the earlier one, so
 * the second package wins. Each package is read as strings_xml followed by strings0_xml,
 * strings1_xml and onward until a file fails to open.
 */
#include "ui/text_manager.h"

#include "config_manager.h"
#include "fatal_error.h"
#include "file.h"
#include "file_system.h"
#include "log_system.h"

#include <cstdio>
#include <pugixml.hpp>
#include <utf8.h>
#include <vector>

namespace KX {

namespace {

// The first character-data or CDATA child of the element; "" without one.
const char* elementText(const pugi::xml_node& element) {
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            return child.value();
        }
    }
    return "";
}

} // namespace

void TextManager::reload() {
    mTexts.clear();
    ConfigManager* config = ConfigManager::checkInstance();
    std::string defaultLanguage = config->mDefaultLanguage;
    if (!defaultLanguage.empty()) {
        loadPackage(defaultLanguage);
    }
    loadPackage("localization");
}

const std::wstring& TextManager::getText(const std::string& key) const {
    // Static, so the reference returned for an unknown key stays valid.
    static const std::wstring missing = L"!ERROR!";
    auto found = mTexts.find(key);
    return found == mTexts.end() ? missing : found->second;
}

void TextManager::loadPackage(const std::string& package) {
    loadFile("strings_xml", package);
    char name[32];
    for (int n = 0;; ++n) {
        // The result of loading strings_xml above is not checked; only the numbered files end the
        // scan.
        snprintf(name, sizeof(name), "strings%i_xml", n);
        if (loadFile(name, package) == 1) {
            break;
        }
    }
}

int TextManager::loadFile(const std::string& logicalName, const std::string& package) {
    File* file = FileSystem::checkInstance()->openFile(package, logicalName);
    if (!file) {
        writeLog("Failed to load locale: %s", logicalName.c_str());
        // A return of 1 tells loadPackage to stop scanning numbered files.
        return 1;
    }
    int size = file->size();
    // A reported size of 0 or less leaves an empty buffer.
    std::vector<char> buffer(size > 0 ? size_t(size) : 0);
    size_t filled = 0;
    // read may return less than asked, so it loops; a read of 0 or less ends early, and only the
    // filled bytes are parsed.
    while (filled < buffer.size()) {
        int got = file->read(buffer.data() + filled, int(buffer.size() - filled));
        if (got <= 0) {
            break;
        }
        filled += size_t(got);
    }
    delete file;
    loadFromMemory(buffer.data(), filled, logicalName);
    return 0;
}

void TextManager::loadFromMemory(const char* bytes, size_t size, const std::string& name) {
    pugi::xml_document document;
    // A parse failure is reported through assertFailed and then traps.
    if (pugi::xml_parse_result parsed = document.load_buffer(bytes, size); !parsed) {
        assertFailed("KX", "Failed to parse XML " + name + ": " + parsed.description(), "ui/text_manager", 45);
        breakpointTrap();
    }
    // Every element child of <root> is one entry: its <text> child gives the key and its
    // <translate> child the string.
    for (pugi::xml_node entry = document.child("root").first_child(); entry; entry = entry.next_sibling()) {
        if (entry.type() != pugi::node_element) {
            continue;
        }
        std::string key = elementText(entry.child("text"));
        std::string translate = elementText(entry.child("translate"));
        if (!utf8::is_valid(translate.begin(), translate.end())) {
            assertFailed("KX", "The text of \"" + key + "\" in " + name + " is not valid UTF-8", "ui/text_manager", 55);
            breakpointTrap();
        }
        std::wstring text;
        // Decoded to code points, one per wchar_t.
        utf8::utf8to32(translate.begin(), translate.end(), std::back_inserter(text));
        // A repeated key overwrites the earlier text.
        mTexts[key] = text;
    }
}

} // namespace KX
