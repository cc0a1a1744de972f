// The patch list: files of the per-user folder that replace packaged content,
// names that must not leave that folder, and lists that do not read.
#include "board_test_support.h"
#include "game/shell/patch_info.h"
#include "game/shell/remote_patch_system.h"
#include "game/shell/save_file_codec.h"
#include "game/shell/save_game_output_serializer.h"

#include "config_manager.h"
#include "file_system.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

using M3::PatchInfo;
using M3::RemotePatchSystem;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Reports whether any captured log line contains text as a substring.
bool logHas(const KXTest::LogCapture& log, const std::string& text) {
    for (const std::string& line : log.lines()) {
        if (line.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Only the last dot becomes an underscore: "a.b.xml" gives "a.b_xml", and "dir/x.png" keeps its
// folder as "dir/x_png". A name with no dot, or an empty one, stays unchanged.
TEST(PatchList, ResourceNamesAndSafeFileNames) {
    const struct {
        const char* file;
        const char* resource;
    } names[] = {
        {"levels.xml", "levels_xml"}, {"a.b.xml", "a.b_xml"}, {"music.ogg", "music_ogg"},
        {"readme", "readme"},         {"dir/x.png", "dir/x_png"}, {"", ""},
    };
    for (const auto& n : names) {
        EXPECT_EQ(M3::toResourceName(n.file), n.resource) << n.file;
    }

    // Two dots are refused only as a whole path part, with either slash: "..levels.xml" and
    // "a..b.xml" pass, while "..", "sub/.." and "a\..\..\x.xml" fail. Absolute, UNC, drive-letter
    // and empty names fail too.
    const struct {
        const char* file;
        bool safe;
    } files[] = {
        {"levels.xml", true},       {"patches/levels.xml", true}, {"..levels.xml", true},  {"a..b.xml", true},
        {"", false},                {"../levels.xml", false},     {"..", false},           {"a/../../x.xml", false},
        {"a\\..\\..\\x.xml", false}, {"/etc/passwd", false},       {"\\\\server\\x", false}, {"C:\\x.xml", false},
        {"sub/..", false},
    };
    for (const auto& f : files) {
        EXPECT_EQ(M3::isSafePatchFileName(f.file), f.safe) << f.file;
    }
}

class PatchListTest : public ::testing::Test {
protected:
    // Every test needs the config, the file locations and a non-empty per-user folder before it
    // can write patches there.
    void SetUp() override {
        config.load();
        fs.loadFilesLocationInfo();
        fs.getUserDataFolder(folder);
        ASSERT_FALSE(folder.empty());
    }
    // Deletes the patch system that start or the test created, through its instance.
    void TearDown() override { delete RemotePatchSystem::instance(); }

    // Serializes a PatchInfo listing the names into patch_info.dat with the given version.
    // saveFile returns 0 on success.
    void writeList(const std::vector<std::string>& names, int64_t version = 0) {
        PatchInfo info;
        for (const std::string& name : names) {
            info.mPatchFilesInfo.emplace_back();
            info.mPatchFilesInfo.back().mFileName = name;
        }
        SaveGameOutputSerializer out;
        out.saveObject("PatchInfo", info);
        ASSERT_EQ(out.saveFile("patch_info.dat", version), 0);
    }
    void writeRaw(const std::string& path, const std::string& bytes) const {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    // What the file system gives for a resource of "default"; "" when nothing.
    std::string resource(const char* name) {
        char* buffer = nullptr;
        if (fs.readFile(name, buffer) != 0) {
            return "";
        }
        std::string text(buffer);
        delete[] buffer;
        return text;
    }
    int start() {
        CaptureStdout();
        // Not deleted here: TearDown or the test frees it through instance().
        auto* system = new RemotePatchSystem;
        const int result = system->load();
        GetCapturedStdout();
        return result;
    }
    // The file's first 8 bytes as an int64 in host byte order, or -1 when the file is shorter.
    int64_t storedVersion() const {
        const std::string bytes = KXTest::readFile(folder + "patch_info.dat");
        int64_t version = -1;
        if (bytes.size() >= 8) {
            std::memcpy(&version, bytes.data(), 8);
        }
        return version;
    }

    KXTest::LogCapture log;
    KXTest::UserDataScope data;
    BoardTest::ContentFolderScope content{KXTest::builtContentDirectory()};
    KX::FileSystem fs;
    KX::ConfigManager config;
    std::string folder;
};

TEST_F(PatchListTest, ListedFilesReplaceThePackagedOnesByResourceName) {
    const std::string packaged = resource("unlocks_config_xml");
    ASSERT_NE(packaged, "") << "the packaged configuration ships";
    writeRaw(folder + "unlocks_config.xml", "<root>patched</root>");
    writeRaw(folder + "a.b.xml", "two dots");
    // Both files are written in the per-user folder and listed with version 11.
    writeList({"unlocks_config.xml", "a.b.xml"}, 11);

    EXPECT_EQ(start(), 0);
    EXPECT_EQ(resource("unlocks_config_xml"), "<root>patched</root>");
    EXPECT_EQ(resource("a.b_xml"), "two dots");
    EXPECT_EQ(RemotePatchSystem::instance()->mPatchInfo.mPatchFilesInfo.size(), 2u);
    EXPECT_EQ(storedVersion(), 0) << "a version-11 list is written back as version 0";

    // Applying again rebuilds the index first: entries the list no longer
    // names go back to the packaged files.
    PatchInfo& list = RemotePatchSystem::instance()->mPatchInfo;
    // Dropping the first entry and applying again restores the packaged unlocks file, while
    // a.b_xml keeps the patched text.
    list.mPatchFilesInfo.erase(list.mPatchFilesInfo.begin());
    CaptureStdout();
    list.apply(*RemotePatchSystem::instance());
    GetCapturedStdout();
    EXPECT_EQ(resource("unlocks_config_xml"), packaged);
    EXPECT_EQ(resource("a.b_xml"), "two dots");
}

TEST_F(PatchListTest, NamesLeavingTheFolderAndMissingFilesLeaveThePackagedFile) {
    const std::string packaged = resource("kies_bounty_config_xml");
    ASSERT_NE(packaged, "");
    // A real file outside the per-user folder, reachable by both spellings.
    KXTest::TempDir outside;
    outside.write("kies_bounty_config.xml", "<root>outside</root>");
    const std::string absolute = outside.file("kies_bounty_config.xml").string();
    // One "../" plus one for each slash after position 0 of the folder, then the absolute path
    // without its leading slash. For a folder "/home/u/data/" the slashes at 5, 7 and 12 give four
    // "../".
    std::string relative = "../";
    for (size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1)) {
        relative += "../";
    }
    relative += absolute.substr(1);
    // All three entries are refused or skipped, yet load still returns 0.
    writeList({absolute, relative, "missing/kies_bounty_config.xml"});

    EXPECT_EQ(start(), 0);
    EXPECT_EQ(resource("kies_bounty_config_xml"), packaged);
    EXPECT_TRUE(logHas(log, "refused"));
    EXPECT_TRUE(logHas(log, "is missing; the packaged file stays"));
    EXPECT_EQ(RemotePatchSystem::instance()->mPatchInfo.mPatchFilesInfo.size(), 3u) << "the list itself is kept";
}

TEST_F(PatchListTest, UnreadableListsChangeNothingAndAreNotRewritten) {
    const std::string packaged = resource("unlocks_config_xml");
    writeRaw(folder + "unlocks_config.xml", "<root>patched</root>");
    std::string good;
    {
        writeList({"unlocks_config.xml"});
        good = KXTest::readFile(folder + "patch_info.dat");
    }
    // Changes the byte right after the 8-byte version that storedVersion reads.
    std::string badSum = good;
    badSum[8] = char(badSum[8] + 1);
    std::string notXml = SaveFileCodec::encode("<root><PatchInfo", 0);
    // Each case is an empty file, a few plain bytes, the altered good list, a list encoded with
    // version 5, or encoded text cut off inside the PatchInfo element. All of them make load
    // return 1.
    const std::string cases[] = {"", "short", badSum, SaveFileCodec::encode("<root/>", 5), notXml};
    for (const std::string& bytes : cases) {
        writeRaw(folder + "patch_info.dat", bytes);
        EXPECT_EQ(start(), 1);
        EXPECT_EQ(resource("unlocks_config_xml"), packaged);
        EXPECT_EQ(KXTest::readFile(folder + "patch_info.dat"), bytes) << "a broken list is left as it is";
        // start makes a new system on each round, so the previous one is freed here.
        delete RemotePatchSystem::instance();
    }
    // With no list at all, load returns 1 and creates no file.
    std::remove((folder + "patch_info.dat").c_str());
    EXPECT_EQ(start(), 1) << "no list";
    EXPECT_FALSE(std::filesystem::exists(folder + "patch_info.dat"));
}

// Without a per-user folder a listed name has no folder to be in: it is
// refused, not looked up in whatever folder the game was started from.
TEST_F(PatchListTest, WithoutAPerUserFolderEveryEntryIsRefused) {
    const std::string packaged = resource("unlocks_config_xml");
    ASSERT_NE(packaged, "");
    KXTest::TempDir places;
    // chmod follows mkdir because mkdir's mode is reduced by the umask. The folder ends up
    // writable by everyone.
    const std::string open = places.file("open").string();
    ASSERT_EQ(mkdir(open.c_str(), 0777), 0);
    ASSERT_EQ(chmod(open.c_str(), 0777), 0);
    writeRaw(open + "/unlocks_config.xml", "<root>stray</root>");
    // Restores the working folder when the test returns, including on an early ASSERT return.
    struct StartedIn {
        std::filesystem::path saved = std::filesystem::current_path();
        ~StartedIn() { std::filesystem::current_path(saved); }
    } started;
    std::filesystem::current_path(open);
    KXTest::EnvScope dataHome("XDG_DATA_HOME", open.c_str());
    std::string none;
    fs.getUserDataFolder(none);
    ASSERT_TRUE(none.empty()) << "a folder others may write to is no per-user folder";

    // apply is called directly, without load, so the only lookup is the listed name, which must be
    // refused.
    auto* system = new RemotePatchSystem;
    system->mPatchInfo.mPatchFilesInfo.emplace_back();
    system->mPatchInfo.mPatchFilesInfo.back().mFileName = "unlocks_config.xml";
    CaptureStdout();
    system->mPatchInfo.apply(*system);
    GetCapturedStdout();
    EXPECT_EQ(resource("unlocks_config_xml"), packaged);
    EXPECT_TRUE(logHas(log, "WARNING: Patch file name 'unlocks_config.xml' refused"));
}

TEST_F(PatchListTest, AnEmptyListIsRewrittenEmpty) {
    writeList({});
    EXPECT_EQ(start(), 0);
    std::string plain;
    // The rewritten file decodes at version 0 and still records a list of size 0.
    ASSERT_EQ(SaveFileCodec::decode(KXTest::readFile(folder + "patch_info.dat"), 0, plain), SaveFileCodec::Status::Ok);
    EXPECT_NE(plain.find("<mPatchFilesInfo size=\"0\""), std::string::npos) << plain;
    EXPECT_TRUE(RemotePatchSystem::instance()->mPatchInfo.mPatchFilesInfo.empty());
}

} // namespace
