// One instance per class, reachable from anywhere through a per-class slot.
// Reaching a missing instance is fatal: there is no lazy creation.
#pragma once

#include "fatal_error.h"

#include <string>
#include <typeinfo>

namespace KX {

// The readable name of a type as the platform's type information spells it.
std::string demangledTypeName(const std::type_info& type);

template <class T>
class Singleton {
public:
    // The derived object is still being built here; the cast only adjusts the
    // address, so the sanitizer's type check on it is switched off.
    __attribute__((no_sanitize("vptr"))) Singleton() { sInstance = static_cast<T*>(this); }
    virtual ~Singleton() { sInstance = nullptr; }

    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

    static T* instance() { return sInstance; }

    // Returns the instance, or stops with "Singleton not initialized: <type>".
    static T* checkInstance() {
        if (sInstance) {
            return sInstance;
        }
        std::string text = formatString("Singleton not initialized: %s", demangledTypeName(typeid(T)).c_str());
        // Another thread may have finished creating it while the text was built.
        if (sInstance) {
            return sInstance;
        }
        assertFailed("KX", text, "src\\singleton", 40);
        breakpointTrap();
    }

private:
    static inline T* sInstance = nullptr;
};

} // namespace KX
