/*
 * Gathers the shared helpers of the test programs. These are scope guards that set process-wide
 * state (clock, content folder, environment variables, working folder) and restore it on
 * destruction, a thread-safe line collector fed by the log system, and temporary folders placed
 * under the run's root. Also included are a poller, a thread that opens stuck FIFOs so their
 * readers unblock, and a file reader that serves bytes in short pieces. A global gtest environment
 * points KX::contentDirectory at the built media before the tests run, unless it is already set.
 */
#include "test_support.h"

#include "file_system.h"
#include "kx_platform.h"
#include "zip_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <cerrno>
#include <sstream>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KXTest {

namespace {

// Every test starts with the built content; tests that need other content set
// KX::contentDirectory themselves.
class BuiltContentEnvironment : public testing::Environment {
public:
    // Runs once before the tests and fills in the folder only when nothing has chosen one yet.
    void SetUp() override {
        if (KX::contentDirectory.empty()) {
            KX::contentDirectory = builtContentDirectory();
        }
    }
};

// Registering during static initialisation means the environment is in place before main calls
// RUN_ALL_TESTS; gtest takes ownership of the object.
testing::Environment* const gBuiltContent = testing::AddGlobalTestEnvironment(new BuiltContentEnvironment);

} // namespace

void CapturedLines::add(const std::string& line) {
    std::lock_guard<std::mutex> lock(mMutex);
    mLines.push_back(line);
}

// Returns a copy taken under the lock, so callers can iterate while other threads keep adding
// lines.
std::vector<std::string> CapturedLines::lines() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mLines;
}

// Does not lock itself, because indexOf takes the non-recursive mutex.
bool CapturedLines::contains(const std::string& line) const { return indexOf(line) >= 0; }

// Finds the first exact match, or returns -1.
int CapturedLines::indexOf(const std::string& line) const {
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = std::find(mLines.begin(), mLines.end(), line);
    return it == mLines.end() ? -1 : int(it - mLines.begin());
}

void CapturedLines::clear() {
    std::lock_guard<std::mutex> lock(mMutex);
    mLines.clear();
}

// Creates a LogSystem only when none exists and keeps it for deletion, so captures inside a
// program that already has one leave it running.
LogCapture::LogCapture() {
    if (!KX::LogSystem::instance()) {
        mOwnedLogSystem = new KX::LogSystem;
    }
    mSink = new CaptureLogSink(mLines);
    KX::LogSystem::instance()->addSink(mSink);
}

// The sink is removed before the owned log system is deleted.
LogCapture::~LogCapture() {
    if (KX::LogSystem::instance()) {
        KX::LogSystem::instance()->removeSink(mSink);
    }
    delete mOwnedLogSystem;
}

// Resets the test clock's count to 0 before switching it on, so each scope starts from the same
// time.
TestClockScope::TestClockScope() {
    KXP::setTestClockCounts(0);
    KXP::setTestClock(true);
}

TestClockScope::~TestClockScope() { KXP::setTestClock(false); }

struct StuckFifoReaderGuard::State {
    std::vector<std::string> paths;
    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;
    std::atomic<int> freed{0};
    std::thread thread;
};

StuckFifoReaderGuard::StuckFifoReaderGuard(std::vector<std::string> paths, double patience)
    : mState(std::make_unique<State>()) {
    mState->paths = std::move(paths);
    State* state = mState.get();
    // The thread holds the mutex except while it waits. It first waits `patience` seconds, then
    // every 0.5 s, and wait_for returns true only once `done` is set.
    state->thread = std::thread([state, patience] {
        std::unique_lock<std::mutex> lock(state->mutex);
        std::chrono::duration<double> wait(patience);
        while (!state->wake.wait_for(lock, wait, [state] { return state->done; })) {
            wait = std::chrono::duration<double>(0.5);
            for (const std::string& path : state->paths) {
                // Opens only while a reader has the FIFO open.
                const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd < 0) {
                    continue;
                }
                struct stat info;
                // The open is counted only when the path is a FIFO. Opening and closing the write
                // end is what lets a reader that is stuck on the FIFO continue.
                if (::fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode)) {
                    ++state->freed;
                }
                ::close(fd);
            }
        }
    });
}

// Sets `done` under the lock so the waiting thread sees it at once, then joins the thread, so no
// poke happens after destruction.
StuckFifoReaderGuard::~StuckFifoReaderGuard() {
    {
        std::lock_guard<std::mutex> lock(mState->mutex);
        mState->done = true;
    }
    mState->wake.notify_all();
    mState->thread.join();
}

int StuckFifoReaderGuard::freed() const { return mState->freed; }

// Returns true as soon as `done` holds. At the deadline it asks once more and returns that answer.
// For example, 1 second with a 0.1 interval makes about 11 checks.
bool pollUntil(const std::function<bool()>& done, double seconds, double interval) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return done();
        }
        std::this_thread::sleep_for(std::chrono::duration<double>(interval));
    }
    return true;
}

void TestClockScope::advance(double seconds) {
    KXP::advanceTestClock(seconds);
    mElapsed += seconds;
}

// The zip path is cleared as well, so content is read from `folder`; both values come back on
// destruction.
ContentFolderScope::ContentFolderScope(const std::string& folder)
    : mSavedFolder(KX::contentDirectory), mSavedZip(KX::zipArchivePath) {
    KX::contentDirectory = folder;
    KX::zipArchivePath.clear();
}

ContentFolderScope::~ContentFolderScope() {
    KX::contentDirectory = mSavedFolder;
    KX::zipArchivePath = mSavedZip;
}

// The old value is copied before setenv, which may invalidate the pointer getenv returned. A null
// `value` unsets the variable.
EnvScope::EnvScope(const char* name, const char* value) : mName(name) {
    if (const char* old = getenv(name)) {
        mOld = old;
        mHad = true;
    }
    if (value) {
        setenv(name, value, 1);
    } else {
        unsetenv(name);
    }
}

// Restores the old value, or removes the variable if there was none before.
EnvScope::~EnvScope() {
    if (mHad) {
        setenv(mName.c_str(), mOld.c_str(), 1);
    } else {
        unsetenv(mName.c_str());
    }
}

// Throws if the folder cannot be entered; the destructor uses the error_code overload so it never
// throws.
CurrentFolderScope::CurrentFolderScope(const std::filesystem::path& folder)
    : mSaved(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
}

CurrentFolderScope::~CurrentFolderScope() {
    std::error_code error;
    std::filesystem::current_path(mSaved, error);
}

// chmod repeats the mode because mkdir's mode is reduced by the umask. An empty string means
// failure, and the folder may already exist by then.
std::string foreignFolder(const TempDir& parent, const char* name, unsigned mode) {
    const std::string path = parent.file(name).string();
    if (mkdir(path.c_str(), mode_t(mode)) != 0 || chmod(path.c_str(), mode_t(mode)) != 0) {
        return std::string();
    }
    // Only a root process can give the folder to another owner. For any other user `other` equals
    // its own id, and the function returns an empty string.
    const uid_t other = geteuid() == 0 ? 65534 : geteuid();
    if (other == geteuid() || chown(path.c_str(), other, other) != 0) {
        return std::string();
    }
    return path;
}

// Inside the run's root the folder gets a short name; otherwise it gets the full prefix in the
// system temporary folder.
TempDir::TempDir() {
    const char* root = getenv(kTemporaryRootVariable);
    const std::filesystem::path parent = root ? std::filesystem::path(root) : std::filesystem::temp_directory_path();
    // Short inside the root: some tests build deep paths below it that must
    // stay within the platform's path limit.
    std::string pattern = (parent / (root ? "t-XXXXXX" : "glintmoor-test-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) {
        throw std::filesystem::filesystem_error("cannot make a temporary folder", parent,
                                                std::error_code(errno, std::generic_category()));
    }
    mPath = pattern;
}

// Removes the whole tree and ignores errors, so the destructor never throws.
TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(mPath, ignored);
}

// Creates missing parent folders first, so names such as "a/b.bin" work; an existing file is
// replaced.
void TempDir::write(const std::string& name, const std::string& bytes) const {
    std::filesystem::path target = mPath / name;
    std::filesystem::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// An unopenable file and an empty file both give an empty string.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::string();
    }
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Captures only the command's standard output; if popen fails the result is empty.
std::string runCommand(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t got = 0;
        while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0) {
            output.append(buffer, got);
        }
        pclose(pipe);
    }
    return output;
}

// The environment variable takes precedence over the compiled-in default.
std::filesystem::path buildDir() {
    const char* dir = getenv("GLINTMOOR_BUILD_DIR");
    return dir ? std::filesystem::path(dir) : std::filesystem::path(GLINTMOOR_DEFAULT_BUILD_DIR);
}

std::filesystem::path sourceDir() {
    const char* dir = getenv("GLINTMOOR_SOURCE_DIR");
    return dir ? std::filesystem::path(dir) : std::filesystem::path(GLINTMOOR_DEFAULT_SOURCE_DIR);
}

// The trailing slash is part of the returned folder path.
std::string builtContentDirectory() {
    return buildDir().string() + "/media/";
}

namespace {

class PieceFile : public KX::File {
public:
    PieceFile(std::string bytes, int failAt) : mBytes(std::move(bytes)), mFailAt(failAt) {}
    // Returns at most 3 bytes per call, so readers must loop. The fail check happens before each
    // read and can overshoot: 10 bytes with failAt 4 give 3, 3, then -1. A negative failAt never
    // fails, and at the end read returns 0.
    int read(void* buffer, int count) override {
        if (mFailAt >= 0 && mPosition >= mFailAt) {
            return -1;
        }
        const int n = std::min({count, 3, int(mBytes.size()) - mPosition});
        std::memcpy(buffer, mBytes.data() + mPosition, size_t(n));
        mPosition += n;
        return n;
    }
    int close() override { return 0; }
    int size() override { return int(mBytes.size()); }
    int tell() override { return mPosition; }
    bool open(const std::string&) override { return true; }

private:
    std::string mBytes;
    int mFailAt;
    int mPosition = 0;
};

} // namespace

// Each open builds a new PieceFile at position 0 from the stored bytes and fail point; unknown
// paths return nullptr.
KX::File* PieceReader::open(const std::string& path) {
    auto found = mFiles.find(path);
    return found == mFiles.end() ? nullptr : new PieceFile(found->second.first, found->second.second);
}

} // namespace KXTest
