#include "config_manager.h"
#include "file.h"
#include "file_system.h"
#include "local_file.h"
#include "local_reader.h"
#include "test_support.h"
#include "win32.h"
#include "zip_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A file system over a content folder of the test's own making.
class FileSystemTest : public testing::Test {
protected:
    std::string readAll(KX::File* file) {
        std::string out;
        char chunk[7];
        int got = 0;
        while ((got = file->read(chunk, sizeof(chunk))) > 0) {
            out.append(chunk, size_t(got));
        }
        return out;
    }

    KXTest::LogCapture log;
    KXTest::TempDir content;
    KXTest::ContentFolderScope contentFolder{content.path().string() + "/"};
};

TEST_F(FileSystemTest, FindsRegisteredNamesAndFallsBackToDefault) {
    content.write("gfx/a.txt", "alpha");
    content.write("gfx/b.txt", "beta");
    KX::FileSystem fs;
    fs.registerFile("default", "a_txt", "/gfx/a.txt");
    fs.registerFile("level1", "b_txt", "/gfx/b.txt");
    fs.registerFile("level1", "gone_txt", "/gfx/gone.txt");

    std::unique_ptr<KX::File> b(fs.openFile("level1", "b_txt"));
    ASSERT_TRUE(b);
    EXPECT_EQ(readAll(b.get()), "beta");

    // Not in the package: "default" answers.
    std::unique_ptr<KX::File> a(fs.openFile("level1", "a_txt"));
    ASSERT_TRUE(a);
    EXPECT_EQ(readAll(a.get()), "alpha");

    log.clear();
    EXPECT_EQ(fs.openFile("level1", "nothing"), nullptr);
    EXPECT_EQ(fs.openFile("nowhere", "nothing"), nullptr);
    EXPECT_TRUE(log.lines().empty()) << "unknown names are not worth a warning";

    EXPECT_EQ(fs.openFile("level1", "gone_txt"), nullptr);
    EXPECT_TRUE(log.contains("WARNING: Failed to find 'gone_txt' in package 'level1'. Content directory: " +
                             KX::contentDirectory));

    EXPECT_TRUE(fs.isRegistered("default", "config"));
    EXPECT_TRUE(fs.isRegistered("default", "filelist.lua"));
    EXPECT_FALSE(fs.isRegistered("Default", "config")) << "names are exact bytes";
}

TEST_F(FileSystemTest, LocalizationFollowsTheCurrentLanguage) {
    content.write("de/title.txt", "Titel");
    content.write("common/logo.txt", "logo");
    KX::FileSystem fs;
    KX::ConfigManager config(21);
    config.mCurrentLanguage = "de";
    fs.registerFile("de", "title_txt", "/de/title.txt");
    fs.registerFile("de", "missing_txt", "/de/missing.txt");
    fs.registerFile("default", "logo_txt", "/common/logo.txt");
    fs.registerFile("localization", "logo_txt", "/nowhere.txt");

    std::unique_ptr<KX::File> title(fs.openFile("localization", "title_txt"));
    ASSERT_TRUE(title);
    EXPECT_EQ(readAll(title.get()), "Titel");
    std::unique_ptr<KX::File> logo(fs.openFile("localization", "logo_txt"));
    ASSERT_TRUE(logo) << "a name only in \"default\" comes from there, not from a package called localization";
    EXPECT_EQ(readAll(logo.get()), "logo");

    EXPECT_EQ(fs.openFile("localization", "missing_txt"), nullptr);
    EXPECT_TRUE(log.contains("WARNING: Failed to find 'missing_txt' in package 'de'. Content directory: " +
                             KX::contentDirectory));

    // Only the exact word is redirected.
    EXPECT_EQ(fs.openFile("Localization", "title_txt"), nullptr);
    EXPECT_EQ(fs.openFile("localizations", "title_txt"), nullptr);
}

TEST_F(FileSystemTest, ReadFileGivesTheBytesAndATerminator) {
    content.write("data/seven.bin", std::string("ab\0cdef", 7));
    content.write("data/empty.bin", "");
    KX::FileSystem fs;
    fs.registerFile("default", "seven", "/data/seven.bin");
    fs.registerFile("default", "empty", "/data/empty.bin");

    char* buffer = new char[4];
    ASSERT_EQ(fs.readFile("seven", buffer), 0);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(std::string(buffer, 8), std::string("ab\0cdef\0", 8));

    // The earlier buffer is released before each read, also on failure.
    EXPECT_EQ(fs.readFile("empty", buffer), 1);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(fs.readFile("unknown", buffer), 1);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(fs.readFile(nullptr, buffer), 1);
}

TEST_F(FileSystemTest, ReadFileTakesEveryPieceAndRefusesAFileThatStopsShort) {
    KX::FileSystem fs;
    auto* pieces = new KXTest::PieceReader;
    pieces->add("/pieces", "abcdefgh");
    pieces->add("/damaged", "abcdefgh", 6);
    fs.addReader(pieces);
    fs.registerFile("default", "pieces", "/pieces");
    fs.registerFile("default", "damaged", "/damaged");
    char* buffer = nullptr;
    ASSERT_EQ(fs.readFile("pieces", buffer), 0);
    EXPECT_STREQ(buffer, "abcdefgh");
    // Half a file handed on as the whole would be read as content.
    EXPECT_EQ(fs.readFile("damaged", buffer), 1);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_TRUE(log.contains("ERROR: Failed to read 'damaged': 6 of 8 bytes"));
}

TEST_F(FileSystemTest, LooseFilesStayInsideTheirFolders) {
    content.write("inside.txt", "in");
    KXTest::TempDir other;
    other.write("secret.txt", "secret");
    other.write("media/x.txt", "x");
    KX::LocalReader reader;

    std::unique_ptr<KX::File> inside(reader.open("/inside.txt"));
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->size(), 2);

    // Content names begin with "/" but are never paths of the machine: a
    // name that is also the full path of a file outside the content is not
    // looked up there.
    EXPECT_EQ(reader.open(other.file("secret.txt").string()), nullptr);
    {
        // Never relative to the current folder, which may be anyone's.
        KXTest::CurrentFolderScope inOther(other.path());
        EXPECT_EQ(reader.open("secret.txt"), nullptr);
        EXPECT_EQ(reader.open("media/x.txt"), nullptr);
        EXPECT_EQ(reader.open("./secret.txt"), nullptr);
    }

    std::string climb = "/../" + other.path().filename().string() + "/secret.txt";
    EXPECT_EQ(reader.open(climb), nullptr);
    EXPECT_EQ(reader.open("../secret.txt"), nullptr);
    EXPECT_EQ(reader.open("/a/..\\..\\secret.txt"), nullptr);
    EXPECT_EQ(reader.open("/"), nullptr) << "a folder is not a file";
    EXPECT_EQ(reader.open(""), nullptr);
    // A name that merely contains dots is fine.
    content.write("a..b.txt", "dots");
    EXPECT_TRUE(std::unique_ptr<KX::File>(reader.open("/a..b.txt")));
    {
        // No content folder, no loose files.
        KXTest::ContentFolderScope none("");
        EXPECT_EQ(reader.open("/inside.txt"), nullptr);
        EXPECT_EQ(reader.open(content.file("inside.txt").string()), nullptr);
    }
}

// Content is looked up in the content only; the one way to a file outside it
// is the full path the game itself enters (a patch in the player's folder).
TEST_F(FileSystemTest, OnlyTheFullPathsTheGameEntersAreOpenedAsFullPaths) {
    KXTest::TempDir outside;
    outside.write("token_red.xml", "outside");
    const std::string fullPath = outside.file("token_red.xml").string();
    KX::FileSystem fs;
    // A content name that happens to be the full path of a file elsewhere.
    fs.registerFile("default", "token_red_xml", fullPath);
    fs.registerFullPath("default", "patched_xml", fullPath);
    fs.registerFullPath("default", "gone_xml", outside.file("gone.xml").string());

    EXPECT_EQ(fs.openFile("default", "token_red_xml"), nullptr);
    EXPECT_TRUE(log.contains("WARNING: Failed to find 'token_red_xml' in package 'default'. Content directory: " +
                             KX::contentDirectory));
    std::unique_ptr<KX::File> patched(fs.openFile("default", "patched_xml"));
    ASSERT_TRUE(patched);
    EXPECT_EQ(readAll(patched.get()), "outside");
    EXPECT_EQ(fs.openFile("default", "gone_xml"), nullptr);
    EXPECT_TRUE(log.contains("WARNING: Failed to find 'gone_xml' in package 'default'. Content directory: " +
                             KX::contentDirectory));

    // A full path is opened at that path alone: the content's file of the
    // same name is not taken instead of a missing patch.
    content.write(fullPath.substr(1), "content");
    content.write(outside.file("gone.xml").string().substr(1), "content");
    EXPECT_EQ(fs.openFile("default", "gone_xml"), nullptr);
    std::unique_ptr<KX::File> inContent(fs.openFile("default", "token_red_xml"));
    ASSERT_TRUE(inContent);
    EXPECT_EQ(readAll(inContent.get()), "content");

    // Entering the name again as content drops its full path.
    fs.registerFile("default", "patched_xml", "/nowhere.xml");
    EXPECT_EQ(fs.openFile("default", "patched_xml"), nullptr);
}

TEST_F(FileSystemTest, LooseFilesReadSeekAndTell) {
    content.write("f.bin", "0123456789");
    KX::LocalFile file;
    ASSERT_TRUE(file.open(content.file("f.bin").string()));
    EXPECT_EQ(file.size(), 10);
    char buffer[16] = {};
    EXPECT_EQ(file.read(buffer, 4), 4);
    EXPECT_EQ(file.tell(), 4);
    file.seek(8);
    EXPECT_EQ(file.read(buffer, 16), 2);
    EXPECT_EQ(std::string(buffer, 2), "89");
    EXPECT_EQ(file.read(buffer, 16), 0);
    EXPECT_EQ(file.read(buffer, -3), 0);
    file.close();
    EXPECT_EQ(file.tell(), -1);
    EXPECT_FALSE(file.open(content.file("none.bin").string()));
}

class UserFolderTest : public testing::Test {
protected:
    KXTest::LogCapture log;
    KXTest::TempDir data;
    KXTest::EnvScope dataHome{"XDG_DATA_HOME", data.path().c_str()};
};

TEST_F(UserFolderTest, BuildsAndCreatesThePerUserFolder) {
    KX::FileSystem fs;
    char folder[KX::FileSystem::kUserDataFolderBufferSize];
    ASSERT_EQ(fs.getUserDataFolder(folder), 0);
    std::string expected = data.path().string() + "/PextonEntertainment/Dunmark/Glintmoor/";
    EXPECT_EQ(std::string(folder), expected);
    EXPECT_TRUE(std::filesystem::is_directory(data.path() / "PextonEntertainment" / "Dunmark" / "Glintmoor"));
    // A second call finds the folders in place.
    EXPECT_EQ(fs.getUserDataFolder(folder), 0);
}

TEST_F(UserFolderTest, APathTooLongForTheBufferIsRefusedWithoutOverrun) {
    // Past the 64 bytes below yet well within the platform's path limit,
    // however long the temporary folder's own path is.
    std::string deep = data.path().string() + "/" + std::string(40, 'd');
    std::filesystem::create_directories(deep);
    setenv("XDG_DATA_HOME", deep.c_str(), 1);
    KX::FileSystem fs;

    char block[64 + 16];
    memset(block, 'Z', sizeof(block));
    EXPECT_EQ(fs.getUserDataFolder(block, 64), 1);
    EXPECT_EQ(block[0], '\0');
    for (size_t i = 64; i < sizeof(block); ++i) {
        ASSERT_EQ(block[i], 'Z') << "written past the buffer at " << i;
    }
    std::string folder;
    EXPECT_EQ(fs.getUserDataFolder(folder), 0);
    EXPECT_EQ(folder, deep + "/PextonEntertainment/Dunmark/Glintmoor/");
}

// Every folder and file below a folder, as paths relative to it.
std::set<std::string> contents(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        names.insert(std::filesystem::relative(entry.path(), folder).string());
    }
    return names;
}

// Anyone who may write to the save folder, or to a folder above it, could
// read, change or swap the player's saves: such a folder is refused and
// nothing is made in it.
TEST_F(UserFolderTest, OnlyAFolderOfTheUsersOwnTakesTheSaves) {
    const std::string root = data.path().string();
    const std::string open = root + "/open";
    const std::string sticky = root + "/sticky";
    for (const auto& [path, mode] : {std::pair<std::string, mode_t>{open, 0777}, {sticky, 01777}}) {
        ASSERT_EQ(mkdir(path.c_str(), mode), 0);
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
    }
    for (const std::string& own : {open + "/mine", sticky + "/mine", root + "/home"}) {
        ASSERT_EQ(mkdir(own.c_str(), 0700), 0);
    }
    // Another account's folder, open to all: where the game was started.
    const std::string foreign = KXTest::foreignFolder(data, "foreign", 0777);
    const std::string tooLong = root + "/" + std::string(MAX_PATH, 'x');

    struct Case {
        const char* what;
        std::string dataHome;
        std::string home;
        std::string expected; // the data folder taken; empty: refused
    };
    std::vector<Case> cases = {
        {"the user's own folder", root + "/home", "", root + "/home"},
        {"a folder of the user's own open to all", open, "", ""},
        {"a folder inside one open to all", open + "/mine", "", ""},
        {"a folder inside a sticky one", sticky + "/mine", "", sticky + "/mine"},
        {"an XDG_DATA_HOME too long for the buffer", tooLong, root + "/home", root + "/home/.local/share"},
    };
    if (!foreign.empty()) {
        cases.push_back({"another account's open folder", foreign, "", ""});
        cases.push_back({"a home folder of another account's", "", foreign, ""});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KXTest::EnvScope dataScope("XDG_DATA_HOME", c.dataHome.empty() ? nullptr : c.dataHome.c_str());
        KXTest::EnvScope homeScope("HOME", c.home.empty() ? nullptr : c.home.c_str());
        std::string folder = "stale";
        const int result = KX::FileSystem::userDataFolder(folder);
        if (c.expected.empty()) {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(folder, "");
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(folder, c.expected + "/PextonEntertainment/Dunmark/Glintmoor/");
            EXPECT_TRUE(std::filesystem::is_directory(folder));
        }
    }
    for (const std::string& refused : {open + "/mine", foreign}) {
        if (!refused.empty()) {
            EXPECT_EQ(contents(refused), std::set<std::string>()) << "nothing of the game's in " << refused;
        }
    }
}

// Without HOME and XDG_DATA_HOME the account's own home folder is asked for,
// never the folder the game was started from, which may be anyone's. Only
// root can be another account (65534) that has no home folder of its own.
TEST(UserFolder, WithoutAHomeTheCurrentFolderIsNeverTaken) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can act as another account";
    }
    // Root's folder, open to all, as the other account sees it.
    std::string started = "/tmp/glintmoor-started-XXXXXX";
    ASSERT_NE(mkdtemp(started.data()), nullptr);
    ASSERT_EQ(chmod(started.c_str(), 0777), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0 || chdir(started.c_str()) != 0) {
            _exit(90);
        }
        unsetenv("HOME");
        unsetenv("XDG_DATA_HOME");
        const passwd* account = getpwuid(65534);
        const std::string home = account && account->pw_dir ? account->pw_dir : "";
        std::string folder;
        const int result = KX::FileSystem::userDataFolder(folder);
        // The account's own folder when it has one, else none at all.
        const bool refused = result == 1 && folder.empty();
        const bool accounts = result == 0 && !home.empty() && folder.rfind(home + "/.local/share/", 0) == 0;
        _exit(refused || accounts ? 0 : 91);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    std::set<std::string> left;
    if (std::filesystem::is_directory(started)) {
        left = contents(started);
    }
    std::filesystem::remove_all(started);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "90: could not become the other account; 91: a folder not the account's";
    EXPECT_EQ(left, std::set<std::string>()) << "nothing in the folder the game was started from";
}

TEST(ContentDirectory, IsTheProgramFolderFollowedByMedia) {
    // The scope puts back the folder the other tests run with.
    KXTest::ContentFolderScope restore(KX::contentDirectory);
    KX::initContentDirectory();
    std::string expected = std::filesystem::canonical("/proc/self/exe").parent_path().string() + "/media/";
    EXPECT_EQ(KX::contentDirectory, expected);
}

} // namespace
