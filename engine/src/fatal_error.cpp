/*
 * Builds and shows fatal-error reports. assertFailed formats a Name/Description/File/Line report
 * and logs it when a log system exists. It passes the report to an installed fatal handler, then
 * shows a task-modal box naming the last content file opened on this thread. The handler pointer
 * is process-wide, while the content-file note is kept per thread. The formatting helpers write
 * through bounded vsnprintf buffers.
 */
#include "fatal_error.h"

#include "log_system.h"
#include "string_helpers.h"

#include "kx_crash_report.h"
#include "kx_platform.h"
#include "win32.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace KX {

namespace {
constexpr int kFormatStringSize = 1096;
FatalHandler fatalHandler = nullptr;
thread_local std::string lastContentFile;
} // namespace

void noteContentFile(const std::string& name, const std::string& package) {
    // For example, name "a.png" in package "ui" is kept as 'a.png' in package 'ui'.
    lastContentFile = "'" + name + "' in package '" + package + "'";
}

std::string formatFatalBoxText(const std::string& report) {
    if (lastContentFile.empty()) {
        return report;
    }
    return report + "\n\nLast content file opened:\n  " + lastContentFile;
}

void setFatalHandler(FatalHandler handler) { fatalHandler = handler; }

std::string formatAssertHeader(const std::string& module) { return "Name:\n  " + module; }

std::string formatAssertReport(const std::string& module, const std::string& description, const char* file,
                               int line) {
    // A null file prints as an empty entry rather than being dereferenced.
    return formatAssertHeader(module) + "\n\nDescription:\n  " + description + "\n\nFile:\n  " +
           (file ? file : "") + "\n\nLine:\n  " + toString<int>(line);
}

void assertFailed(const std::string& module, const std::string& description, const char* file, int line) {
    std::string report = formatAssertReport(module, description, file, line);
    // The log system may itself be the missing singleton; logging must not recurse into here.
    if (LogSystem::instance()) {
        writeLog("ERROR: Assert occured\n %s", report.c_str());
    }
    if (fatalHandler) {
        fatalHandler(report);
    }
    // Reached also when an installed handler returns.
    int answer = MessageBoxA(nullptr, formatFatalBoxText(report).c_str(), "An error was occured",
                             MB_OKCANCEL | MB_ICONHAND | MB_TASKMODAL);
    if (answer == IDCANCEL) {
        ExitProcess(0xFFFFFFFF);
    }
}

void breakpointTrap() {
    // The caller's return address goes to the crash handler, so the report points to where the
    // trap was hit, not into this function.
    crashHandler(KXP::kBreakpointSignal, __builtin_return_address(0), nullptr);
    ExitProcess(0xFFFFFFFF);
}

std::string formatString(const char* format, ...) {
    char buffer[kFormatStringSize];
    va_list args;
    va_start(args, format);
    int written = vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    // Only a negative result gives the empty string; output cut at the buffer size is still
    // returned.
    if (written < 0) {
        return std::string();
    }
    return std::string(buffer);
}

void formatToBuffer(char* buffer, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The caller's buffer must hold kFormatBufferSize chars, and longer output is cut to fit.
    vsnprintf(buffer, kFormatBufferSize, format, args);
    va_end(args);
}

} // namespace KX
