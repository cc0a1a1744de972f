// A name-value pair: a member's name (the tag of the element that holds it)
// and its address, handed to an archive one member at a time.
#pragma once

#include <string>
#include <utility>

namespace KX {

template <class T>
struct nvp : public std::pair<std::string, T*> {
    nvp(const std::string& name, T* value) : std::pair<std::string, T*>(name, value) {}
    virtual ~nvp() = default;
};

template <class T>
nvp<T> make_nvp(const std::string& name, T& value) {
    return nvp<T>(name, &value);
}

} // namespace KX
