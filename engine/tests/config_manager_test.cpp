/*
 * Tests how ConfigManager reads config.lua through the FileSystem and how FileSystem builds its
 * name index from filelist.lua and the package scripts it names. Each fixture writes its own
 * content folder and clears the process-wide platform name, since a name chosen earlier overrides
 * the script's currentPlatform. Fatal cases run in child processes whose fatal handler exits with
 * 255 and are matched on the report text. The last tests feed damaged copies of the shipped
 * scripts and load the content the build produces, which is served from the package archive first.
 */
#include "config_manager.h"
#include "file.h"
#include "file_system.h"
#include "kxp_file.h"
#include "test_support.h"
#include "zip_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <memory>

namespace {

// Puts the process-wide platform choice back when the test ends, however it ends.
struct PlatformNameScope {
    // Starts each test with no platform chosen; mSaved's member initialiser runs before this body,
    // so the old value is kept for the destructor.
    PlatformNameScope() { KX::currentPlatformName.clear(); }
    ~PlatformNameScope() { KX::currentPlatformName = mSaved; }
    PlatformNameScope(const PlatformNameScope&) = delete;
    PlatformNameScope& operator=(const PlatformNameScope&) = delete;
    std::string mSaved = KX::currentPlatformName;
};

// A file system over a content folder of the test's own making, with a clean
// process-wide platform choice.
class ConfigTest : public testing::Test {
protected:
    KXTest::LogCapture log;
    KXTest::TempDir content;
    // Points the content directory at the temporary folder for the fixture's lifetime; declared
    // after content, so that folder exists first.
    KXTest::ContentFolderScope contentFolder{content.path().string() + "/"};
    PlatformNameScope platform;
};

TEST_F(ConfigTest, ReadsPlatformsAndLanguages) {
    content.write("config.lua", R"(
        config = {
            platforms = {
                { name = "tablet", directories = { "t" }, resolution = { 768, 1024 } },
                { name = "pc", directories = { "common", {}, 42, "pc" }, resolution = { 1024.9, "768" },
                  fullscreenFitType = 1.7, fullscreenMinimalAspect = "1.5", workspaceZoom = 0.5 },
                { name = "pc", directories = { "other" }, resolution = { 1, 1 } },
                { name = "wide", directories = {}, resolution = { 1366, 768 },
                  fullscreenFitType = 2, workspaceZoom = 0.9 },
            },
            currentPlatform = "pc",
        }
    )");
    KX::FileSystem fs;
    KX::ConfigManager config(21);
    config.load();

    ASSERT_EQ(config.mPlatforms.size(), 4u);
    ASSERT_NE(config.mCurrentPlatform, nullptr);
    // The pc entry shows how values are coerced: 1024.9 truncates to 1024, the string "768" reads
    // as 768, fit type 1.7 becomes 1, "1.5" becomes 1.5, the empty table in directories is dropped
    // and 42 becomes "42".
    const KX::ConfigManager::Platform& pc = *config.mCurrentPlatform;
    EXPECT_EQ(&pc, &config.mPlatforms[1]) << "the first platform of that name";
    EXPECT_EQ(pc.width, 1024);
    EXPECT_EQ(pc.height, 768);
    EXPECT_EQ(pc.fitType, 1);
    EXPECT_FLOAT_EQ(pc.minimalAspect, 1.5f);
    EXPECT_FLOAT_EQ(pc.workspaceZoom, 1.0f) << "only fit type 2 reads the zoom";
    EXPECT_EQ(pc.directories, (std::vector<std::string>{"common", "42", "pc"}));
    ASSERT_NE(config.getCurrentPlatformDirectories(), nullptr);
    EXPECT_EQ(*config.getCurrentPlatformDirectories(), pc.directories);

    // The tablet entry sets no fit type or aspect, so it gets 0 and the 1.33 default.
    EXPECT_EQ(config.mPlatforms[0].fitType, 0);
    EXPECT_FLOAT_EQ(config.mPlatforms[0].minimalAspect, 1.33f);
    EXPECT_FLOAT_EQ(config.mPlatforms[3].workspaceZoom, 0.9f);

    EXPECT_EQ(config.mVertexFormatFlags, 21);
    EXPECT_EQ(config.mCurrentLanguage, "en");
    // With no language keys, the current language falls back to "en" and the default stays empty.
    EXPECT_EQ(config.mDefaultLanguage, "");
    EXPECT_TRUE(log.contains("Current platform: pc"));
    EXPECT_TRUE(log.contains("Current language: en"));
}

TEST_F(ConfigTest, APlatformChosenBeforeLoadingWins) {
    content.write("config.lua", R"(
        config = {
            platforms = { { name = "pc", directories = {}, resolution = {800, 600} },
                          { name = "mac", directories = {}, resolution = {1024, 768} } },
            currentPlatform = "pc", currentLanguage = "de", defaultLanguage = "en",
        }
    )");
    // Set before loading, this process-wide name beats the script's currentPlatform of "pc".
    KX::currentPlatformName = "mac";
    KX::FileSystem fs;
    KX::ConfigManager config(21);
    config.load();
    EXPECT_EQ(config.mCurrentPlatform->width, 1024);
    EXPECT_EQ(config.mCurrentLanguage, "de");
    EXPECT_EQ(config.mDefaultLanguage, "en");
}

TEST_F(ConfigTest, MalformedConfigurationsAreFatal) {
    struct Case {
        const char* script;
        const char* message;
    };
    // Each script lacks or breaks one required part; the expected text is either a message or the
    // File and Line fields that the fatal report gives for the failing check.
    const Case cases[] = {
        {nullptr, "Failed to load config file"},
        {"config = = {", "Failed to load config file"},
        {"settings = {}", "Failed to open table"},
        {"config = { currentPlatform = 'pc' }", "File:\n  config_manager\n\nLine:\n  48"},
        {"config = { platforms = { { name = 'pc', directories = {}, resolution = {1} } }, currentPlatform = 'pc' }",
         "Line:\n  88"},
        {"config = { platforms = { { name = 'pc', directories = {}, resolution = 7 } }, currentPlatform = 'pc' }",
         "Line:\n  88"},
        {"config = { platforms = { { name = 'pc', resolution = {1, 2} } }, currentPlatform = 'pc' }", "Line:\n  80"},
        {"config = { platforms = { { name = 'pc', directories = {}, resolution = {1, 2} } } }", "Line:\n  58"},
        {"config = { platforms = { { name = 'pc', directories = {}, resolution = {1, 2} } }, currentPlatform = 'x' }",
         "Failed to find platform with specified name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script ? c.script : "no file");
        KXTest::TempDir dir;
        if (c.script) {
            dir.write("config.lua", c.script);
        }
        EXPECT_EXIT(
            {
                setenv("GLINTMOOR_FATAL", "cancel", 1);
                KX::contentDirectory = dir.path().string() + "/";
                KX::FileSystem fs;
                KX::ConfigManager config(21);
                config.load();
                exit(0);
            },
            testing::ExitedWithCode(255), c.message);
    }
}

// The index: "filelist.lua" names package scripts per content directory.
TEST_F(ConfigTest, TheIndexIsBuiltFromTheFileListsOfTheCurrentPlatform) {
    content.write("config.lua", R"(
        config = { platforms = { { name = "pc", directories = { "base", "patch" }, resolution = {1, 1} } },
                   currentPlatform = "pc" }
    )");
    content.write("filelist.lua", R"(
        directories = {
            base = { { "/base/files.lua" }, { "/base/missing.lua" } },
            patch = { { "/patch/files.lua" } },
        }
    )");
    content.write("base/files.lua", R"(
        name = "gfx"
        filelist = { { name = "logo_png", filename = "/base/logo.png" },
                     { name = "only_base", filename = "/base/only.txt" } }
    )");
    content.write("patch/files.lua", R"(
        name = 7
        filelist = { { name = "logo_png", filename = "/patch/logo.png" } }
    )");
    content.write("patch/logo.png", "patched");
    KX::FileSystem fs;
    KX::ConfigManager config(21);
    config.load();
    // Registered before the rebuild, so the next check can show that the rebuild clears it.
    fs.registerFile("gfx", "stale", "/stale.txt");

    log.clear();
    // Indexes config and filelist.lua under "default", then each listed package script under its
    // own name; a numeric name such as 7 is entered as "7".
    fs.loadFilesLocationInfo();
    EXPECT_FALSE(fs.isRegistered("gfx", "stale")) << "every rebuild starts from an empty index";
    EXPECT_TRUE(fs.isRegistered("default", "config"));
    EXPECT_TRUE(fs.isRegistered("default", "filelist.lua"));
    EXPECT_TRUE(fs.isRegistered("default", "/base/missing.lua")) << "a script that fails stays entered";
    EXPECT_TRUE(fs.isRegistered("gfx", "only_base"));
    EXPECT_TRUE(fs.isRegistered("7", "logo_png"));

    std::unique_ptr<KX::File> logo(fs.openFile("gfx", "logo_png"));
    // The index only maps names to paths; /base/logo.png was never written, so openFile returns
    // null.
    EXPECT_FALSE(logo) << "indexed, but its file was never written";
    std::unique_ptr<KX::File> patched(fs.openFile("7", "logo_png"));
    ASSERT_TRUE(patched);
    // Seven bytes, the length of "patched".
    EXPECT_EQ(patched->size(), 7);

    bool timed = false;
    for (const std::string& line : log.lines()) {
        timed = timed || line.rfind("Filesystem:: load files location info in ", 0) == 0;
    }
    EXPECT_TRUE(timed);
}

TEST_F(ConfigTest, ALaterDirectoryReplacesAnEarlierPath) {
    content.write("config.lua", R"(
        config = { platforms = { { name = "pc", directories = { "a", "b" }, resolution = {1, 1} } },
                   currentPlatform = "pc" }
    )");
    // Both packages are named p with entry x; directory b comes after a in the platform's list, so
    // its path is the one kept.
    content.write("filelist.lua", R"(directories = { a = { { "/a.lua" } }, b = { { "/b.lua" } } })");
    content.write("a.lua", R"(name = "p"; filelist = { { name = "x", filename = "/from_a.txt" } })");
    content.write("b.lua", R"(name = "p"; filelist = { { name = "x", filename = "/from_b.txt" } })");
    content.write("from_a.txt", "A");
    content.write("from_b.txt", "B");
    KX::FileSystem fs;
    KX::ConfigManager config(21);
    config.load();
    fs.loadFilesLocationInfo();
    std::unique_ptr<KX::File> x(fs.openFile("p", "x"));
    ASSERT_TRUE(x);
    char c = 0;
    EXPECT_EQ(x->read(&c, 1), 1);
    EXPECT_EQ(c, 'B');
}

TEST_F(ConfigTest, MalformedFileListsAreFatal) {
    const char* config = R"(config = { platforms = { { name = "pc", directories = { "d" }, resolution = {1, 1} } },
                                       currentPlatform = "pc" })";
    struct Case {
        const char* fileList;
        const char* package;
        const char* message;
    };
    // Each case breaks the file list, or the package script it names, at one step of the index
    // build.
    const Case cases[] = {
        {nullptr, nullptr, "Failed to load filelist.lua"},
        {"dirs = {}", nullptr, "File:\n  file_system\n\nLine:\n  116"},
        {"directories = { e = {} }", nullptr, "Line:\n  117"},
        {"directories = { d = { 5 } }", nullptr, "Line:\n  121"},
        {"directories = { d = { {} } }", nullptr, "Line:\n  123"},
        {"directories = { d = { {'/p.lua'} } }", "filelist = {}", "Line:\n  145"},
        {"directories = { d = { {'/p.lua'} } }", "name = 'x'", "Line:\n  146"},
        {"directories = { d = { {'/p.lua'} } }", "name = 'x'; filelist = { 1 }", "Line:\n  152"},
        {"directories = { d = { {'/p.lua'} } }", "name = 'x'; filelist = { { filename = 'f' } }", "Line:\n  153"},
        {"directories = { d = { {'/p.lua'} } }", "name = 'x'; filelist = { { name = 'n' } }", "Line:\n  154"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileList ? c.fileList : "no file list");
        KXTest::TempDir dir;
        dir.write("config.lua", config);
        if (c.fileList) {
            dir.write("filelist.lua", c.fileList);
        }
        if (c.package) {
            dir.write("p.lua", c.package);
        }
        EXPECT_EXIT(
            {
                setenv("GLINTMOOR_FATAL", "cancel", 1);
                KX::contentDirectory = dir.path().string() + "/";
                KX::FileSystem fs;
                KX::ConfigManager manager(21);
                manager.load();
                fs.loadFilesLocationInfo();
                exit(0);
            },
            testing::ExitedWithCode(255), c.message);
    }
}

// The scripts the shipped index is built from, each missing, empty, cut in
// half and garbage: whatever the damage, the file is named, either in the
// fatal report that ends the game or, for a package script that is not there
// (which the index skips), in the log.
TEST_F(ConfigTest, EveryDamagedIndexScriptIsNamed) {
    // Reads the scripts shipped in the source tree, so every package script found there is
    // covered.
    const std::filesystem::path shipped = KXTest::sourceDir() / "content" / "media";
    std::vector<std::string> scripts = {"config.lua", "filelist.lua"};
    for (const auto& entry : std::filesystem::directory_iterator(shipped / "packages")) {
        scripts.push_back("packages/" + entry.path().filename().string());
    }
    // Guards against an empty or wrong folder letting the test pass with nothing checked.
    ASSERT_GT(scripts.size(), 10u);
    const struct {
        const char* name;
        std::string (*damage)(const std::string& good);  // null: the file is gone
    } damages[] = {
        {"missing", nullptr},
        {"empty", [](const std::string&) { return std::string(); }},
        {"truncated", [](const std::string& good) { return good.substr(0, good.size() / 2); }},
        {"garbage", [](const std::string&) { return std::string("\x01\x7fGLN\xff\xfe garbage {{ ]]", 20); }},
    };
    for (const std::string& damaged : scripts) {
        for (const auto& damage : damages) {
            SCOPED_TRACE(damaged + " " + damage.name);
            // Rebuilds the folder from scratch each round, so only one script is damaged at a
            // time.
            std::filesystem::remove_all(content.path());
            std::filesystem::create_directories(content.path() / "packages");
            for (const std::string& script : scripts) {
                const std::string good = KXTest::readFile(shipped / script);
                if (script != damaged) {
                    content.write(script, good);
                } else if (damage.damage) {
                    content.write(script, damage.damage(good));
                }
            }
            // Package scripts are named in the report with a leading slash, as filelist.lua lists
            // them; config.lua and filelist.lua are named without one.
            const bool package = damaged.rfind("packages/", 0) == 0;
            if (package && !damage.damage) {
                // A package that is not there: skipped, and said.
                log.clear();
                KX::currentPlatformName.clear();
                KX::FileSystem fs;
                KX::ConfigManager config(21);
                config.load();
                fs.loadFilesLocationInfo();
                EXPECT_TRUE(log.contains("ERROR: The package script '/" + damaged +
                                         "' could not be loaded; the files it lists are missing"));
                continue;
            }
            // A damaged package script stops at once, naming itself: what it
            // lists would fail later, blaming another file. An empty one
            // loads but names no package.
            const std::string named = package ? "/" + damaged : damaged;
            // The pattern wants the damaged script's name somewhere in the report's Description
            // line.
            EXPECT_EXIT(
                {
                    setenv("GLINTMOOR_FATAL", "cancel", 1);
                    KX::currentPlatformName.clear();
                    KX::FileSystem fs;
                    KX::ConfigManager config(21);
                    config.load();
                    fs.loadFilesLocationInfo();
                    exit(0);
                },
                testing::ExitedWithCode(255), "Description:\n  [^\n]*" + named);
        }
    }
}

// The content the build makes: its index resolves through the package archive.
TEST(BuiltContent, IsIndexedAndServedFromThePackageArchiveFirst) {
    KXTest::LogCapture log;
    // Points at the media folder the build writes rather than at a temporary one.
    KXTest::ContentFolderScope contentFolder((KXTest::buildDir() / "media").string() + "/");
    PlatformNameScope platform;
    {
        KX::FileSystem fs;
        KX::ConfigManager config(21);
        config.load();
        fs.loadFilesLocationInfo();
        EXPECT_EQ(config.mCurrentPlatform->width, 1024);
        EXPECT_EQ(config.mCurrentPlatform->height, 768);
        EXPECT_EQ(config.mCurrentLanguage, "en");
        EXPECT_TRUE(fs.isRegistered("default", "/packages/default.lua"));
        // The en package script may be registered under either name, so both are accepted.
        EXPECT_TRUE(fs.isRegistered("en", "/packages/en.lua") || fs.isRegistered("default", "/packages/en.lua"));

        std::unique_ptr<KX::File> list(fs.openFile("default", "filelist.lua"));
        ASSERT_TRUE(list);
        EXPECT_NE(dynamic_cast<KX::KXPFile*>(list.get()), nullptr) << "data.kxp is asked first";
        char* bytes = nullptr;
        // Returns 0 on success and hands back a buffer the caller frees with delete[]; the
        // comparison reads it as a terminated string.
        ASSERT_EQ(fs.readFile("filelist.lua", bytes), 0);
        EXPECT_EQ(std::string(bytes), KXTest::readFile(KXTest::buildDir() / "media" / "filelist.lua"));
        delete[] bytes;
    }
}

} // namespace
