// One instance per class, reachable from anywhere through a per-class slot.
// There is no lazy creation: instance() answers null while none exists, and
// checkInstance() treats a missing one as a fatal error.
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
    // The slot keeps the base pointer: T is not fully constructed yet when it
    // is stored, so the downcast waits until someone asks for the instance.
    Singleton() { sInstance = this; }
    virtual ~Singleton() { sInstance = nullptr; }

    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

    static T* instance() { return sInstance ? static_cast<T*>(sInstance) : nullptr; }

    // Returns the instance, or stops with "Singleton not initialized: <type>".
    static T* checkInstance() {
        if (sInstance) {
            return instance();
        }
        std::string text = formatString("Singleton not initialized: %s", demangledTypeName(typeid(T)).c_str());
        // Another thread may have finished creating it while the text was built.
        if (sInstance) {
            return instance();
        }
        assertFailed("KX", text, "src\\singleton", 40);
        breakpointTrap();
    }

private:
    static inline Singleton<T>* sInstance = nullptr;
};

} // namespace KX
