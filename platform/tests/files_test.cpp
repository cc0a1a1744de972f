// Crash-safe file replacement, whole-file reads and the fault hook behind them.
#include "kx_files.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <set>
#include <vector>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

class ReplaceFileTest : public ::testing::Test {
protected:
    // Faults are cleared here, so a fault left behind by a test that stopped early at an ASSERT
    // cannot reach the next test.
    void TearDown() override { KXP::clearFileFaults(); }
    std::string path(const std::string& name) const { return dir.file(name).string(); }
    // Any read failure is recorded against the file name, but the test goes on with the empty
    // string that comes back.
    std::string read(const std::string& name) const {
        std::string bytes;
        EXPECT_EQ(KXP::readWholeFile(path(name), bytes), 0) << name;
        return bytes;
    }
    // Every entry at the top of the folder is listed by name, so a temporary file left behind by a
    // failed or finished replacement shows up in these comparisons.
    std::set<std::string> names() const {
        std::set<std::string> out;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            out.insert(entry.path().filename().string());
        }
        return out;
    }
    KXTest::TempDir dir;
};

// Three generations trace the backup: after "one" there is no backup, after "two" the backup holds
// "one", and after "three" it holds "two".
TEST_F(ReplaceFileTest, KeepsThePreviousGenerationAsTheBackup) {
    ASSERT_EQ(KXP::replaceFile(path("a.dat"), "one", path("a.dat.bak")), 0);
    EXPECT_EQ(names(), (std::set<std::string>{"a.dat"})) << "nothing to keep the first time";
    ASSERT_EQ(KXP::replaceFile(path("a.dat"), "two", path("a.dat.bak")), 0);
    ASSERT_EQ(KXP::replaceFile(path("a.dat"), "three", path("a.dat.bak")), 0);
    EXPECT_EQ(read("a.dat"), "three");
    EXPECT_EQ(read("a.dat.bak"), "two");
    EXPECT_EQ(names(), (std::set<std::string>{"a.dat", "a.dat.bak"}));
    // The backup is a file of its own: replacing the save leaves it alone.
    ASSERT_EQ(KXP::replaceFile(path("a.dat"), "four", std::string()), 0);
    EXPECT_EQ(read("a.dat.bak"), "two");
}

TEST_F(ReplaceFileTest, WithoutHardLinksTheBackupIsACopy) {
    ASSERT_EQ(KXP::replaceFile(path("a.dat"), "one", path("a.dat.bak")), 0);
    // The fault hits only the link call on the backup's temporary name, yet the replacement must
    // still succeed with the previous contents kept as the backup.
    KXP::injectFileFault(KXP::FileCall::Link, EPERM, ".bak.tmp");
    ASSERT_EQ(KXP::replaceFile(path("a.dat"), "two", path("a.dat.bak")), 0);
    EXPECT_EQ(read("a.dat.bak"), "one");
    EXPECT_EQ(read("a.dat"), "two");
}

TEST_F(ReplaceFileTest, AFailedReplacementChangesNothingAndLeavesNoTemporaryFile) {
    struct Case {
        const char* name;
        KXP::FileCall call;
        int error;
        const char* path;
    };
    // Each case fails one call on one path and expects replaceFile to return that errno unchanged.
    const Case cases[] = {
        {"cannot create", KXP::FileCall::Open, EACCES, "a.dat.tmp"},
        {"disk full", KXP::FileCall::Write, ENOSPC, "a.dat.tmp"},
        {"flush fails", KXP::FileCall::Sync, EIO, "a.dat.tmp"},
        {"backup cannot be linked", KXP::FileCall::Link, EIO, "a.dat.bak.tmp"},
        {"rename fails", KXP::FileCall::Rename, ENOSPC, "a.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is rebuilt for each case, so a file left by an earlier case cannot hide a
        // missing cleanup.
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directories(dir.path());
        // Two replacements give both the save and the backup known contents before the fault is
        // armed.
        ASSERT_EQ(KXP::replaceFile(path("a.dat"), "old", path("a.dat.bak")), 0);
        ASSERT_EQ(KXP::replaceFile(path("a.dat"), "current", path("a.dat.bak")), 0);
        KXP::injectFileFault(c.call, c.error, c.path);
        EXPECT_EQ(KXP::replaceFile(path("a.dat"), "new", path("a.dat.bak")), c.error);
        // This clears a fault that never fired, so it cannot touch the reads below or the next
        // case.
        KXP::clearFileFaults();
        EXPECT_EQ(read("a.dat"), "current");
        EXPECT_EQ(read("a.dat.bak"), "old");
        EXPECT_EQ(names(), (std::set<std::string>{"a.dat", "a.dat.bak"}));
    }
}

TEST_F(ReplaceFileTest, ABackupThatCannotTakeItsNameLeavesTheOlderOne) {
    ASSERT_EQ(KXP::replaceFile(path("a.dat"), "old", path("a.dat.bak")), 0);
    ASSERT_EQ(KXP::replaceFile(path("a.dat"), "current", path("a.dat.bak")), 0);
    // Only the rename onto the backup's own name fails, after the save has already taken its
    // place.
    KXP::injectFileFault(KXP::FileCall::Rename, ENOSPC, "a.dat.bak");
    EXPECT_EQ(KXP::replaceFile(path("a.dat"), "new", path("a.dat.bak")), 0) << "the save itself is in place";
    EXPECT_EQ(read("a.dat"), "new");
    // The backup still holds "old" rather than "current": the failed step lost the newer backup
    // and left the older one.
    EXPECT_EQ(read("a.dat.bak"), "old");
    EXPECT_EQ(names(), (std::set<std::string>{"a.dat", "a.dat.bak"}));
}

TEST_F(ReplaceFileTest, FaultsCanWaitAndRunOut) {
    // Judging by the three calls below, the two trailing arguments let one matching write through,
    // then fail exactly one.
    KXP::injectFileFault(KXP::FileCall::Write, ENOSPC, "b.dat.tmp", 1, 1);
    EXPECT_EQ(KXP::replaceFile(path("b.dat"), "1", std::string()), 0) << "skipped";
    EXPECT_EQ(KXP::replaceFile(path("b.dat"), "2", std::string()), ENOSPC);
    EXPECT_EQ(KXP::replaceFile(path("b.dat"), "3", std::string()), 0) << "used up";
    EXPECT_EQ(read("b.dat"), "3");
}

TEST_F(ReplaceFileTest, ReadsTellMissingFromUnreadable) {
    std::string bytes = "stale";
    // Even on failure the output is emptied, which replaces the "stale" contents.
    const int missing = KXP::readWholeFile(path("none.dat"), bytes);
    EXPECT_TRUE(KXP::isMissingFileError(missing));
    EXPECT_TRUE(bytes.empty());
    // Two hundred thousand bytes force readWholeFile to loop over more than one read.
    ASSERT_EQ(KXP::replaceFile(path("c.dat"), std::string(200000, 'x'), std::string()), 0);
    EXPECT_EQ(read("c.dat").size(), 200000u) << "read whole past one buffer";
    // A failed open and a failed read both return EACCES, which must not count as a missing file.
    for (KXP::FileCall call : {KXP::FileCall::Open, KXP::FileCall::Read}) {
        KXP::injectFileFault(call, EACCES, "c.dat");
        const int error = KXP::readWholeFile(path("c.dat"), bytes);
        KXP::clearFileFaults();
        EXPECT_EQ(error, EACCES);
        EXPECT_FALSE(KXP::isMissingFileError(error));
        EXPECT_TRUE(bytes.empty());
    }
}

TEST_F(ReplaceFileTest, AFileOverTheBoundIsRefused) {
    struct Case {
        const char* what;
        std::string path;
        size_t bound;
        int error;
    };
    // With a 100-byte file the bound is inclusive: a bound of 100 passes, and a bound of 99 gives
    // EFBIG.
    dir.write("small.dat", std::string(100, 'x'));
    const std::vector<Case> cases = {
        {"below the bound", path("small.dat"), 101, 0},
        {"at the bound", path("small.dat"), 100, 0},
        {"one byte over", path("small.dat"), 99, EFBIG},
        // The system gives no size for it: the reading itself stops.
        {"of a size the system does not know", "/proc/self/maps", 16, EFBIG},
    };
    for (const Case& c : cases) {
        std::string bytes = "stale";
        const int error = KXP::readWholeFile(c.path, bytes, c.bound);
        EXPECT_EQ(error, c.error) << c.what;
        // Only small.dat ever succeeds, so a success always means 100 bytes, and any error must
        // leave the output empty.
        EXPECT_EQ(bytes.size(), error ? 0u : 100u) << c.what;
        EXPECT_FALSE(KXP::isMissingFileError(error)) << c.what;
    }
}

// Only regular files are read or written, and nothing else is waited on: a
// FIFO with no writer would hold its reader for ever, and a device would
// swallow the save.
TEST_F(ReplaceFileTest, WhatIsNoRegularFileIsRefusedWithoutWaiting) {
    // The FIFO is reached both directly and through a symlink; the guard's freed() count, checked
    // below, shows whether any read blocked on it.
    ASSERT_EQ(mkfifo(path("fifo.dat").c_str(), 0600), 0);
    std::filesystem::create_symlink("fifo.dat", path("to-fifo.dat"));
    const KXTest::StuckFifoReaderGuard guard({path("fifo.dat")});
    // Bound by its name alone, from its folder: the whole path may be longer
    // than a socket address holds.
    const int listening = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listening, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // The name is relative, so the bind below is made from inside the test folder.
    std::snprintf(address.sun_path, sizeof(address.sun_path), "socket.dat");
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const int bound = bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    // The working folder is restored before the ASSERT, so a failed bind cannot leave the process
    // inside the temporary folder.
    std::filesystem::current_path(before);
    ASSERT_EQ(bound, 0);
    ASSERT_EQ(listen(listening, 1), 0);
    // Through this symlink the name resolves to a character device.
    std::filesystem::create_symlink("/dev/null", path("device.dat"));
    std::filesystem::create_directory(path("folder.dat"));
    for (const char* name : {"fifo.dat", "to-fifo.dat", "socket.dat", "device.dat", "folder.dat"}) {
        std::string bytes = "stale";
        // A socket cannot even be opened.
        const int error = KXP::readWholeFile(path(name), bytes);
        // Opening a socket fails with ENXIO; each other kind is opened or examined and refused
        // with kNotARegularFile.
        EXPECT_EQ(error, std::string(name) == "socket.dat" ? ENXIO : KXP::kNotARegularFile) << name;
        EXPECT_TRUE(bytes.empty()) << name;
    }
    EXPECT_EQ(guard.freed(), 0) << "a read waited on the FIFO";
    close(listening);
    // Nor is a device where a save's temporary goes written to and renamed
    // over the save.
    std::filesystem::create_symlink("/dev/null", path("n.dat.tmp"));
    // With the temporary name pointing at a device, the save is refused, and symlink_status
    // confirms that n.dat was not created even as a link.
    EXPECT_EQ(KXP::replaceFile(path("n.dat"), "new", std::string()), KXP::kNotARegularFile);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path("n.dat"))));
}

TEST_F(ReplaceFileTest, TemporaryFilesOfAKilledWriterAreRemoved) {
    // The two names ending in ".tmp" must go, while tmp.dat stays because "tmp" is only its
    // prefix.
    dir.write("a.dat.tmp", "half");
    dir.write("a.dat.bak.tmp", "half");
    dir.write("a.dat", "whole");
    dir.write("tmp.dat", "whole");
    KXP::removeTemporaryFiles(dir.path().string());
    EXPECT_EQ(names(), (std::set<std::string>{"a.dat", "tmp.dat"}));
}

} // namespace
