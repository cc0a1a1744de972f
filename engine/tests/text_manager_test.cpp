/*
 * Tests the text manager through its own loading calls and through a started engine. XML string
 * tables are fed from memory as UTF-8 or UTF-16, and whole language packages are loaded from a
 * content folder that a fixture writes into a temporary folder. The tests cover lookups, the
 * shared marker for keys that are absent, number formatting with a localised separator, how the
 * current and default languages combine, the order of start-up and shutdown, and the fatal reports
 * for broken files. The death tests run in child processes, with the fatal box set to answer
 * Cancel.
 */
#include "ui/text_manager.h"

#include "application.h"
#include "config_manager.h"
#include "file_system.h"
#include "object_factory.h"
#include "string_helpers.h"
#include "test_support.h"
#include "xml_cached_files_manager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Hands over the raw bytes with their byte count and no terminator, as a file's contents would be.
void enter(KX::TextManager& texts, const std::string& xml) { texts.loadFromMemory(xml.data(), xml.size()); }

// Any element with a text child becomes an entry, whatever the element is called and in either
// child order. CDATA is taken verbatim, "<b>" included.
TEST(TextManager, EntriesAreKeyedByTheirTextChild) {
    KX::TextManager texts;
    enter(texts, R"(<?xml version="1.0" encoding="utf-8"?>
<root>
  <string><text>GAME_TITLE</text><translate>Glintmoor</translate></string>
  <anything><translate><![CDATA[Größe <b>]]></translate><text>CDATA_KEY</text></anything>
  <noKey><translate>orphan</translate></noKey>
  <noText><text>EMPTY</text></noText>
</root>)");
    EXPECT_EQ(L"Glintmoor", texts.getText("GAME_TITLE"));
    EXPECT_EQ(L"Gr\u00f6\u00dfe <b>", texts.getText("CDATA_KEY"));
    // An entry without a text child is filed under the empty key.
    EXPECT_EQ(L"orphan", texts.getText(""));
    EXPECT_EQ(L"", texts.getText("EMPTY"));

    // A later file replaces the text of a key it repeats.
    enter(texts, "<root><s><text>GAME_TITLE</text><translate>Second</translate></s></root>");
    EXPECT_EQ(L"Second", texts.getText("GAME_TITLE"));
}

// Every key that is absent yields a reference to the same marker object, so comparing addresses
// checks that no per-key copy is made.
TEST(TextManager, MissingKeysShareOneMarker) {
    KX::TextManager texts;
    const std::wstring& first = texts.getText("NOPE");
    EXPECT_EQ(L"!ERROR!", first);
    EXPECT_EQ(&first, &texts.getText("OTHER"));
}

TEST(TextManager, Utf16FilesAreDetected) {
    std::u16string source = u"\uFEFF<root><s><text>K</text><translate>\u20AC1</translate></s></root>";
    KX::TextManager texts;
    // size() counts 16-bit units, so doubling it gives the byte length. The leading U+FEFF is what
    // marks the data as UTF-16 here.
    texts.loadFromMemory(reinterpret_cast<const char*>(source.data()), source.size() * 2);
    EXPECT_EQ(L"\u20AC1", texts.getText("K"));
}

// The return value is the length written: 1234567 with "." gives 7 digits plus 2 separators, so 9.
// A null buffer gives -1.
TEST(TextManager, NumbersUseTheLocalisedSeparator) {
    KX::TextManager texts;
    char buffer[KX::kNumberWithSeparatorBufferSize];
    // Without a "SEPARATOR" text the groups stand together.
    EXPECT_EQ(7, KX::formatNumberWithSeparator(buffer, 1234567));
    EXPECT_STREQ("1234567", buffer);
    enter(texts, "<root><s><text>SEPARATOR</text><translate>.</translate></s></root>");
    EXPECT_EQ(9, KX::formatNumberWithSeparator(buffer, 1234567));
    EXPECT_STREQ("1.234.567", buffer);
    EXPECT_EQ(-1, KX::formatNumberWithSeparator(nullptr, 5));
}

// Key and text are pasted in unescaped, so neither may hold XML markup.
std::string entry(const char* key, const char* text) {
    return std::string("<s><text>") + key + "</text><translate>" + text + "</translate></s>";
}

// Language packages in a content folder of the test's own making.
class TextPackagesTest : public ::testing::Test {
protected:
    // Current language de, default en. The de package has strings0_xml and strings2_xml but no
    // strings1_xml, and fr has only a numbered file, so the tests can reach the gap and the
    // missing first file.
    void SetUp() override {
        mContentFolder.emplace(content.path().string() + "/");
        config.mCurrentLanguage = "de";
        config.mDefaultLanguage = "en";
        add("en", "strings_xml", entry("A", "english A") + entry("B", "english B"));
        add("de", "strings_xml", entry("B", "deutsch B"));
        add("de", "strings0_xml", entry("C", "deutsch C"));
        add("de", "strings2_xml", entry("D", "after a gap"));
        add("fr", "strings0_xml", entry("E", "francais E"));
    }
    // Restores the previous content folder and its archive path.
    void TearDown() override { mContentFolder.reset(); }

    // The file lands at package/name.xml in the temporary folder and is registered under the same
    // path with a leading "/".
    void add(const std::string& package, const std::string& name, const std::string& entries) {
        std::string path = "/" + package + "/" + name + ".xml";
        content.write(path.substr(1), "<root>" + entries + "</root>");
        fs.registerFile(package, name, path);
    }

    // Declared first, so the log exists before the file system, config and text manager are built,
    // and is destroyed after them.
    KXTest::LogCapture log;
    KXTest::TempDir content;
    KX::FileSystem fs;
    KX::ConfigManager config;
    KX::TextManager texts;

private:
    // Optional so the scope can start in SetUp, once the temporary folder exists, and end in
    // TearDown.
    std::optional<KXTest::ContentFolderScope> mContentFolder;
};

// A exists only in en, B in both with de winning, and C comes from de's strings0_xml.
TEST_F(TextPackagesTest, CurrentLanguageWinsAndDefaultFillsGaps) {
    texts.reload();
    EXPECT_EQ(L"english A", texts.getText("A"));
    EXPECT_EQ(L"deutsch B", texts.getText("B"));
    EXPECT_EQ(L"deutsch C", texts.getText("C"));
    // Numbering stops at the first file that cannot be loaded, which the log names.
    EXPECT_EQ(L"!ERROR!", texts.getText("D"));
    EXPECT_TRUE(log.contains("Failed to load locale: strings1_xml"));
    EXPECT_FALSE(log.contains("Failed to load locale: strings2_xml"));
}

// The second reload has no default language; if reload kept earlier entries, A would still read
// "english A".
TEST_F(TextPackagesTest, ReloadForgetsEarlierTexts) {
    texts.reload();
    config.mDefaultLanguage.clear();
    texts.reload();
    EXPECT_EQ(L"!ERROR!", texts.getText("A"));
    EXPECT_EQ(L"deutsch B", texts.getText("B"));
}

TEST_F(TextPackagesTest, NumberedFilesLoadWithoutTheFirstFile) {
    texts.loadPackage("fr");
    EXPECT_EQ(L"francais E", texts.getText("E"));
    // The missing unnumbered file is logged, and the numbered files still load.
    EXPECT_TRUE(log.contains("Failed to load locale: strings_xml"));
    // loadFile returns 1 for a file it cannot load and 0 for one it loaded.
    EXPECT_EQ(1, texts.loadFile("strings9_xml", "fr"));
    EXPECT_EQ(0, texts.loadFile("strings0_xml", "fr"));
}

// Keys of a text file that is gone read "!ERROR!"; the log says once which
// file is why, and a broken file's fatal report names it.
TEST_F(TextPackagesTest, AMissingOrBrokenTextFileIsNamed) {
    // Re-points de's strings_xml at a file that does not exist.
    fs.registerFile("de", "strings_xml", "/de/gone.xml");
    texts.reload();
    EXPECT_EQ(L"english B", texts.getText("B")) << "the default language fills in";
    EXPECT_EQ(L"deutsch C", texts.getText("C"));
    // Counts exact matches, because contains() alone could not show that the line appears only
    // once.
    int told = 0;
    for (const std::string& line : log.lines()) {
        told += line == "Failed to load locale: strings_xml" ? 1 : 0;
    }
    EXPECT_EQ(told, 1);

    // Overwrites strings0_xml with unclosed XML; the reload in the child must exit with code 255
    // and name the file.
    content.write("de/strings0_xml.xml", "<root><s><text>C</text>");
    EXPECT_EXIT(
        {
            setenv("GLINTMOOR_FATAL", "cancel", 1);
            texts.reload();
        },
        ::testing::ExitedWithCode(255), "Failed to parse XML strings0_xml: ");
}

// The sink is attached before Application builds the log system, so the start-up lines are
// captured. indexOf gives -1 for a missing line, and the two comparisons place TextManager's start
// after FileSystem's and before ConfigManager's.
TEST(TextManagerStartUp, TheEngineLoadsTheCurrentLanguage) {
    auto lines = std::make_shared<KXTest::CapturedLines>();
    KX::LogSystem::attachOnCreate(new KXTest::CaptureLogSink(lines));
    Application* app = new Application;
    EXPECT_GT(lines->indexOf("Init TextManager..."), lines->indexOf("Init FileSystem..."));
    EXPECT_LT(lines->indexOf("Init TextManager..."), lines->indexOf("Init ConfigManager..."));
    EXPECT_EQ(L"Glintmoor", KX::TextManager::checkInstance()->getText("GAME_TITLE"));
    char buffer[KX::kNumberWithSeparatorBufferSize];
    KX::formatNumberWithSeparator(buffer, -1234567);
    // With the built content the separator is ",", and the sign stays in front of the grouped
    // digits.
    EXPECT_STREQ("-1,234,567", buffer);
    EXPECT_NE(nullptr, KX::ObjectFactory::instance());
    EXPECT_NE(nullptr, KX::XmlCachedFilesManager::instance());
    app->shutdownEngine();
    delete app;
    // Shutdown and delete must clear each singleton the engine made.
    EXPECT_EQ(nullptr, KX::TextManager::instance());
    EXPECT_EQ(nullptr, KX::ObjectFactory::instance());
    EXPECT_EQ(nullptr, KX::XmlCachedFilesManager::instance());
}

// Each EXPECT_EXIT runs in its own child, so the setenv calls and fatal exits never reach this
// process.
TEST(TextManagerDeath, BrokenFilesAreFatal) {
    EXPECT_EXIT(
        {
            setenv("GLINTMOOR_FATAL", "cancel", 1);
            KX::TextManager texts;
            enter(texts, "<root><s><text>A</text></root>");
        },
        ::testing::ExitedWithCode(255), "Failed to parse XML");
    // A truncated UTF-8 sequence in a translation.
    EXPECT_EXIT(
        {
            setenv("GLINTMOOR_FATAL", "cancel", 1);
            KX::TextManager texts;
            enter(texts, "<root><s><text>A</text><translate>ab\xE2\x82</translate></s></root>");
        },
        ::testing::ExitedWithCode(255), "An error was occured");
}

} // namespace
