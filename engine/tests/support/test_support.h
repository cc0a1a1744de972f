// Helpers shared by the engine's and the game's tests.
#pragma once

#include "file.h"
#include "log_system.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace KXTest {

// The lines a capture sink has heard; shared so it outlives the sink.
class CapturedLines {
public:
    void add(const std::string& line);
    std::vector<std::string> lines() const;
    bool contains(const std::string& line) const;
    // Index of the first line equal to text, or -1.
    int indexOf(const std::string& line) const;
    void clear();

private:
    mutable std::mutex mMutex;
    std::vector<std::string> mLines;
};

// A sink that records every line into a CapturedLines.
class CaptureLogSink : public KX::ILogSink {
public:
    explicit CaptureLogSink(std::shared_ptr<CapturedLines> lines) : mLines(std::move(lines)) {}
    void write(const std::string& line) override { mLines->add(line); }

private:
    std::shared_ptr<CapturedLines> mLines;
};

// Makes sure a log system exists for the scope and records what it hears.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();

    std::vector<std::string> lines() const { return mLines->lines(); }
    bool contains(const std::string& line) const { return mLines->contains(line); }
    int indexOf(const std::string& line) const { return mLines->indexOf(line); }
    void clear() { mLines->clear(); }

private:
    std::shared_ptr<CapturedLines> mLines = std::make_shared<CapturedLines>();
    CaptureLogSink* mSink = nullptr;
    KX::LogSystem* mOwnedLogSystem = nullptr;
};

// Runs the performance counter on a hand-stepped clock for the scope.
class TestClockScope {
public:
    TestClockScope();
    ~TestClockScope();
    void advance(double seconds);
    // The time advanced through this scope: the game's time a test has let
    // pass, whatever the wall clock did meanwhile.
    double elapsed() const { return mElapsed; }

private:
    double mElapsed = 0.0;
};

// The environment variable naming the folder every test process of a run
// makes its temporary folders in (see test_main.cpp).
inline constexpr const char* kTemporaryRootVariable = "GLINTMOOR_TEST_ROOT";

// A fresh folder under the run's temporary root (the system's temporary
// folder outside test programs), removed with its contents.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return mPath; }
    std::filesystem::path file(const std::string& name) const { return mPath / name; }
    void write(const std::string& name, const std::string& bytes) const;

private:
    std::filesystem::path mPath;
};

// Points the file system's content folder (and the archive it finds there
// first) somewhere else for a scope. The zip reader keeps the archive path it
// first derived, so without this a test would read the archive of whichever
// content came before it in the process. Make it before any FileSystem of the
// test, which opens the archives when it is made.
class ContentFolderScope {
public:
    explicit ContentFolderScope(const std::string& folder);
    ~ContentFolderScope();
    ContentFolderScope(const ContentFolderScope&) = delete;
    ContentFolderScope& operator=(const ContentFolderScope&) = delete;

private:
    std::string mSavedFolder;
    std::string mSavedZip;
};

// Sets an environment variable (or unsets it, for a null value) for the
// scope.
class EnvScope {
public:
    EnvScope(const char* name, const char* value);
    ~EnvScope();
    EnvScope(const EnvScope&) = delete;
    EnvScope& operator=(const EnvScope&) = delete;

private:
    std::string mName;
    std::string mOld;
    bool mHad = false;
};

// Makes the given folder the process's current folder for the scope.
class CurrentFolderScope {
public:
    explicit CurrentFolderScope(const std::filesystem::path& folder);
    ~CurrentFolderScope();
    CurrentFolderScope(const CurrentFolderScope&) = delete;
    CurrentFolderScope& operator=(const CurrentFolderScope&) = delete;

private:
    std::filesystem::path mSaved;
};

// A folder made in parent with the given mode and given to another account
// (65534); empty where this process cannot give one away (it is not root).
std::string foreignFolder(const TempDir& parent, const char* name, unsigned mode);

// Points the per-user data folder ($XDG_DATA_HOME) at a fresh temporary
// folder for the scope, so saves of one test never meet another's.
class UserDataScope {
public:
    UserDataScope() : mData("XDG_DATA_HOME", mDir.path().c_str()) {}
    const std::filesystem::path& path() const { return mDir.path(); }

private:
    TempDir mDir;
    EnvScope mData;
};

// Checks done() every `interval` seconds until it holds or `seconds` of wall
// time have passed; whether it held. For what runs on the real clock (another
// process, a thread of the engine): the limit is far beyond what a machine
// ten times slower than ours takes, so a busy machine slows such a test
// without failing it.
bool pollUntil(const std::function<bool()>& done, double seconds = 120.0, double interval = 0.01);

// Reads a whole file; empty when it cannot be read.
std::string readFile(const std::filesystem::path& path);

// Runs a shell command (an X tool acting on the display) and gives what it
// wrote to standard output.
std::string runCommand(const std::string& command);

// The build folder and the source folder the tests were configured from.
std::filesystem::path buildDir();
std::filesystem::path sourceDir();

// The content folder make-content.sh built, with its trailing "/". Test and
// benchmark programs sit one folder below the build folder, so the program's
// own rule (its folder + "/media/") would miss it.
std::string builtContentDirectory();

// A file source whose files hand out their bytes three at a time and can
// fail part-way through, as a damaged archive entry does. Add it to a file
// system with addReader and register its paths.
class PieceReader : public KX::FileReader {
public:
    // failAt < 0: the whole file reads; otherwise reads fail from that byte on.
    void add(const std::string& path, const std::string& bytes, int failAt = -1) {
        mFiles[path] = {bytes, failAt};
    }
    KX::File* open(const std::string& path) override;

private:
    std::map<std::string, std::pair<std::string, int>> mFiles;
};

// For tests of code that must never wait on a FIFO: a reader held in its
// open, or in its reads, by one of the FIFOs at the given paths is freed
// once `patience` seconds of wall time have passed (far more than the code
// under test needs), and then at once. Freeing means opening the FIFO for
// writing and closing it again, so the reader goes on with nothing read.
// What waited fails its test rather than hanging the run: freed() counts
// the readers freed.
class StuckFifoReaderGuard {
public:
    explicit StuckFifoReaderGuard(std::vector<std::string> paths, double patience = 60.0);
    ~StuckFifoReaderGuard();
    StuckFifoReaderGuard(const StuckFifoReaderGuard&) = delete;
    StuckFifoReaderGuard& operator=(const StuckFifoReaderGuard&) = delete;
    int freed() const;

private:
    struct State;
    std::unique_ptr<State> mState;
};

} // namespace KXTest

// Runs the statement in a child process whose fatal-error box answers Cancel:
// the child must end with the fatal exit code, its log on standard error
// holding the message (a regular expression).
#define KXTEST_EXPECT_FATAL(statement, message)                                                                      \
    EXPECT_EXIT(                                                                                                     \
        {                                                                                                            \
            setenv("GLINTMOOR_FATAL", "cancel", 1);                                                                  \
            setenv("GLINTMOOR_LOG", "stderr", 1);                                                                    \
            statement;                                                                                               \
        },                                                                                                           \
        ::testing::ExitedWithCode(255), message)
