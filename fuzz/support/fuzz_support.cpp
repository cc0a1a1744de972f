#include "fuzz_support.h"

#include "engine_allocators.h"
#include "fatal_error.h"
#include "file_system.h"
#include "log_system.h"
#include "object_factory.h"
#include "zip_reader.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KX_FUZZ_LEAK_CHECK 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KX_FUZZ_LEAK_CHECK 1
#endif
#ifdef KX_FUZZ_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
// Declared here: gcc's sanitizer headers lack allocator_interface.h, while
// both runtimes have the call.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                                         void (*freeHook)(const volatile void*));
#endif

namespace KXFuzz {

namespace {

// Thrown by the fatal handler and caught by runGuarded only. The engine never
// throws; unwinding here is how a fuzz run gets past a stop that the real
// program would end on, with every destructor on the way still run.
struct FatalStop {};

void throwFatalStop(const std::string&) { throw FatalStop(); }

std::string folder;

#ifdef KX_FUZZ_LEAK_CHECK
// What the real program leaves behind at a fatal stop it never frees: the
// process ends. Unwinding past the stop here would leave it as a leak that the
// sanitizer reports against the input, so every block allocated during a
// guarded run and still live when it ends in a fatal stop is handed to the
// leak checker as known. The table lives outside the heap, since the hooks run
// inside malloc; a run that allocates more live blocks than it holds leaves
// the rest reported.
constexpr size_t kTrackedSlots = size_t(1) << 18;
const void* tracked[kTrackedSlots];
std::atomic<bool> tracking{false};

size_t slotOf(const void* pointer) { return (uintptr_t(pointer) >> 4) * 0x9E3779B97F4A7C15ull >> 46; }

void onMalloc(const volatile void* pointer, size_t) {
    if (!tracking.load(std::memory_order_relaxed)) {
        return;
    }
    for (size_t i = 0, slot = slotOf(const_cast<const void*>(pointer)); i < 64; ++i) {
        const void*& entry = tracked[(slot + i) & (kTrackedSlots - 1)];
        if (!entry) {
            entry = const_cast<const void*>(pointer);
            return;
        }
    }
}

void onFree(const volatile void* pointer) {
    if (!tracking.load(std::memory_order_relaxed) || !pointer) {
        return;
    }
    for (size_t i = 0, slot = slotOf(const_cast<const void*>(pointer)); i < 64; ++i) {
        const void*& entry = tracked[(slot + i) & (kTrackedSlots - 1)];
        if (entry == const_cast<const void*>(pointer)) {
            // Later entries of the probe stay reachable: the slot becomes a
            // tombstone no pointer can equal.
            entry = reinterpret_cast<const void*>(uintptr_t(1));
            return;
        }
    }
}

void beginTracking() {
    static bool installed = false;
    if (!installed) {
        installed = true;
        __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
    }
    std::fill(std::begin(tracked), std::end(tracked), nullptr);
    tracking = true;
}

void endTracking(bool fatal) {
    tracking = false;
    if (!fatal) {
        return;
    }
    for (const void* entry : tracked) {
        if (entry && entry != reinterpret_cast<const void*>(uintptr_t(1))) {
            __lsan_ignore_object(entry);
        }
    }
}
#else
void beginTracking() {}
void endTracking(bool) {}
#endif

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
    new KX::EngineAllocators;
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
    beginTracking();
    try {
        body(context);
    } catch (const FatalStop&) {
        endTracking(true);
        return false;
    }
    endTracking(false);
    return true;
}

} // namespace KXFuzz
