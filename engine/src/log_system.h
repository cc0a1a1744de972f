// The log: every line goes to the sinks registered here. The engine registers
// none, so by default the text is discarded; GLINTMOOR_LOG=stderr adds one
// that prints to standard error, and tests add one that captures the lines.
#pragma once

#include "singleton.h"

#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

namespace KX {

class ILogSink {
public:
    virtual ~ILogSink() = default;
    virtual void write(const std::string& line) = 0;
};

class LogSystem : public Singleton<LogSystem> {
public:
    LogSystem();
    ~LogSystem() override;

    // The log system owns the sink from here on.
    void addSink(ILogSink* sink);
    // Deletes the sink; an unknown sink changes nothing.
    void removeSink(ILogSink* sink);

    void write(const std::string& line);
    // Writes the line unless this log system has written it once already;
    // true when it was written. For errors that would repeat every frame.
    bool writeOnce(const std::string& line);

    // Hands a sink to the next log system created (which owns it from then
    // on), so that a caller can hear start-up lines logged before it could
    // reach the new instance.
    static void attachOnCreate(ILogSink* sink);

private:
    static constexpr size_t kMaxRememberedLines = 4096;
    std::mutex mMutex;
    std::vector<ILogSink*> mSinks;
    std::unordered_set<std::string> mWrittenOnce;
};

// The log call: formats like printf (cut at 1095 characters) and hands the line
// to the log system, which must exist.
void writeLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same, but a line already written once is not written again: for content
// errors met in the frame loop, which would otherwise repeat every frame.
void writeLogOnce(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace KX
