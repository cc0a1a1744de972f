/*
 * Turns a type's encoded name into readable form through the C++ ABI demangler, freeing its
 * malloc'd buffer, or returns the raw name.
 */
#include "singleton.h"

#include <cxxabi.h>
#include <cstdlib>

namespace KX {

std::string demangledTypeName(const std::type_info& type) {
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    if (status != 0 || !name) {
        return type.name();
    }
    std::string result(name);
    free(name);
    return result;
}

} // namespace KX
