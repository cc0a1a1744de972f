// The texts the player reads, looked up by key, for the current language
// with the default language filling the keys the current one lacks.
#pragma once

#include "singleton.h"

#include <cstddef>
#include <map>
#include <string>

namespace KX {

class TextManager : public Singleton<TextManager> {
public:
    TextManager() = default;
    ~TextManager() override = default;

    // Empties the texts, then loads the default language's package (when the
    // configuration names one) and the current language's over it.
    void reload();
    // The text of key; the shared marker "!ERROR!" for a key that has none.
    const std::wstring& getText(const std::string& key) const;
    // "strings_xml", then "strings0_xml", "strings1_xml", ... up to the first
    // missing one.
    void loadPackage(const std::string& package);
    // 0 when loaded, 1 when the file is missing ("Failed to load locale: %s").
    // A file that is not XML, or a text that is not UTF-8, is fatal.
    int loadFile(const std::string& logicalName, const std::string& package);
    // Enters the texts of one file already in memory; name labels errors.
    void loadFromMemory(const char* bytes, size_t size, const std::string& name = "texts");

    size_t size() const { return mTexts.size(); }

private:
    std::map<std::string, std::wstring> mTexts;
};

} // namespace KX
