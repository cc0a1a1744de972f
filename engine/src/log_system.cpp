/*
 * Sends each formatted line to a list of sinks under one mutex. Sinks handed over before an
 * instance exists wait in a global pending list, and the constructor moves them in. writeOnce
 * checks and updates a bounded set of lines already written, then calls write. The check and the
 * write take the lock separately.
 */
#include "log_system.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace KX {

namespace {

class StderrLogSink : public ILogSink {
public:
    // A newline is added only when the line lacks one, so every line ends on its own terminal
    // line.
    void write(const std::string& line) override {
        fputs(line.c_str(), stderr);
        if (line.empty() || line.back() != '\n') {
            fputc('\n', stderr);
        }
    }
};

std::mutex gPendingMutex;
std::vector<ILogSink*> gPendingSinks;

} // namespace

void LogSystem::attachOnCreate(ILogSink* sink) {
    std::lock_guard<std::mutex> lock(gPendingMutex);
    gPendingSinks.push_back(sink);
}

LogSystem::LogSystem() {
    // The mutex is taken once so that it is fully set up before any thread logs.
    mMutex.lock();
    mMutex.unlock();
    // Only the exact value "stderr" adds the stderr sink; any other value, or none, leaves only
    // the pending and later sinks.
    const char* target = getenv("GLINTMOOR_LOG");
    if (target && strcmp(target, "stderr") == 0) {
        mSinks.push_back(new StderrLogSink);
    }
    std::lock_guard<std::mutex> lock(gPendingMutex);
    mSinks.insert(mSinks.end(), gPendingSinks.begin(), gPendingSinks.end());
    gPendingSinks.clear();
}

LogSystem::~LogSystem() {
    // Every sink in the list is owned, whether it came from the pending list or from addSink, and
    // is deleted here.
    for (ILogSink* sink : mSinks) {
        delete sink;
    }
}

void LogSystem::addSink(ILogSink* sink) {
    std::lock_guard<std::mutex> lock(mMutex);
    mSinks.push_back(sink);
    mWrittenOnce.clear();  // a new listener has heard none of them
}

void LogSystem::removeSink(ILogSink* sink) {
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = std::find(mSinks.begin(), mSinks.end(), sink);
    if (it != mSinks.end()) {
        delete *it;
        mSinks.erase(it);
    }
}

void LogSystem::write(const std::string& line) {
    std::lock_guard<std::mutex> lock(mMutex);
    for (ILogSink* sink : mSinks) {
        sink->write(line);
    }
}

bool LogSystem::writeOnce(const std::string& line) {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mWrittenOnce.count(line)) {
            return false;
        }
        // Bounded: past the cap a line is written every time rather than held.
        if (mWrittenOnce.size() < kMaxRememberedLines) {
            mWrittenOnce.insert(line);
        }
    }
    write(line);
    return true;
}

namespace {

std::string formatLine(const char* format, va_list args) {
    // vsnprintf keeps at most 1095 characters plus the terminator. A negative result, which means
    // an encoding failure, gives an empty line.
    char buffer[1096];
    int written = vsnprintf(buffer, sizeof(buffer), format, args);
    if (written < 0) {
        buffer[0] = '\0';
    }
    return buffer;
}

} // namespace

void writeLog(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string line = formatLine(format, args);
    va_end(args);
    LogSystem::checkInstance()->write(line);
}

void writeLogOnce(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string line = formatLine(format, args);
    va_end(args);
    LogSystem::checkInstance()->writeOnce(line);
}

} // namespace KX
