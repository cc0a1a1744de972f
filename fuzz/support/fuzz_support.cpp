#include "fuzz_support.h"

#include "fatal_error.h"
#include "file_system.h"
#include "log_system.h"
#include "object_factory.h"
#include "zip_reader.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace KXFuzz {

namespace {

// Thrown by the fatal handler and caught by runGuarded only. The engine never
// throws; unwinding here is how a fuzz run gets past a stop that the real
// program would end on, with every destructor on the way still run.
struct FatalStop {};

void throwFatalStop(const std::string&) { throw FatalStop(); }

std::string folder;

void removeFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

} // namespace

void setUp() {
    if (!folder.empty()) {
        return;
    }
    const char* shm = "/dev/shm";
    std::string base = std::filesystem::is_directory(shm) ? shm : std::filesystem::temp_directory_path().string();
    folder = base + "/glintmoor-fuzz-" + std::to_string(getpid()) + "/";
    std::filesystem::create_directories(folder);
    atexit(removeFolder);

    KX::setFatalHandler(throwFatalStop);
    new KX::LogSystem;
    KX::contentDirectory = folder;
    KX::zipArchivePath = folder + "no-data.zip";
    new KX::FileSystem;
    new KX::ObjectFactory;
}

const std::string& contentFolder() { return folder; }

std::string writeContentFile(const std::string& name, const std::string& fileName, const uint8_t* data,
                             size_t size) {
    std::string path = folder + fileName;
    FILE* file = fopen(path.c_str(), "wb");
    if (file) {
        if (size > 0) {
            fwrite(data, 1, size, file);
        }
        fclose(file);
    }
    KX::FileSystem::checkInstance()->registerFile("default", name, "/" + fileName);
    return path;
}

bool runGuarded(void (*body)(void* context), void* context) {
    try {
        body(context);
        return true;
    } catch (const FatalStop&) {
        return false;
    }
}

} // namespace KXFuzz
