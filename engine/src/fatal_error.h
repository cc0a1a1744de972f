// The engine's one way to stop on an error it cannot continue from, and the
// bounded formatting every log line goes through.
#pragma once

#include <string>

namespace KX {

// Shows the fatal report. Cancel ends the process with exit code 255 at once;
// OK returns, and the caller must then hit breakpointTrap(), which runs the
// crash handler and ends the process with exit code 255. Callers treat the
// pair as never returning.
void assertFailed(const std::string& module, const std::string& description, const char* file, int line);

// Remembers, for this thread, the content file last opened, so that a fatal
// report raised while it is being read can name it.
void noteContentFile(const std::string& name, const std::string& package);
// The fatal box's text: the report, then the content file last opened on
// this thread when there is one.
std::string formatFatalBoxText(const std::string& report);

// "Name:\n  <module>"
std::string formatAssertHeader(const std::string& module);

// The full report text shown by assertFailed.
std::string formatAssertReport(const std::string& module, const std::string& description, const char* file,
                               int line);

// Where assertFailed's OK leads: the crash handler, then the end of the
// process. No signal is raised.
[[noreturn]] void breakpointTrap();

// A program that feeds the engine hostile input on purpose (the fuzz targets)
// takes the fatal stop over: the handler is called with the report in place of
// the message box and must not return. Null restores the message box.
using FatalHandler = void (*)(const std::string& report);
void setFatalHandler(FatalHandler handler);

// printf-style formatting into a 1096-byte buffer; longer output is cut at 1095 characters.
std::string formatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

// printf-style formatting into a caller's buffer of 4096 characters.
constexpr int kFormatBufferSize = 4096;
void formatToBuffer(char* buffer, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The crash handler: writes "KX.dmp" in the per-user folder, shows the "Dump" box and writes the crash report
// to the log. Installed by the application.
void crashHandler(int signal, void* address, void* context);
void installCrashHandler();

} // namespace KX

// Reports a broken invariant of the engine and stops.
#define KX_FATAL(description)                                                                                 \
    do {                                                                                                      \
        ::KX::assertFailed("KX", (description), __FILE__, __LINE__);                                          \
        ::KX::breakpointTrap();                                                                               \
    } while (0)
