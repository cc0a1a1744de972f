// What every fuzz target shares: one quiet engine environment per process, a
// content folder the target writes its input into, and a guard that turns the
// engine's fatal stop (the documented answer to some broken files) into a
// plain return, so that only real faults end a run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace KXFuzz {

// Creates the log system (without sinks), the file system over a private
// content folder, the object factory and the fatal handler; later calls do nothing.
void setUp();

// The private content folder, with its trailing "/".
const std::string& contentFolder();

// Writes the bytes as a file of the content folder and registers it under
// name in package "default"; returns the file's full path.
std::string writeContentFile(const std::string& name, const std::string& fileName, const uint8_t* data,
                             size_t size);

// Runs body; false when it ended in the engine's fatal stop.
bool runGuarded(void (*body)(void* context), void* context);

template <class F>
bool guarded(F&& body) {
    return runGuarded([](void* context) { (*static_cast<F*>(context))(); }, &body);
}

} // namespace KXFuzz

// Every target defines this entry, which libFuzzer and the replay runner call.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
