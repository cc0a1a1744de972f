// A name-value pair: a member's name (the tag of the element that holds it)
// and its address, handed to an archive one member at a time.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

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

// A vector of pointers to one family of classes (the emitters, the
// affectors): each element names its class, and a reader leaves out an
// element whose class does not belong to the family. Every other archive
// treats it as the plain vector it is.
template <class T>
struct family_nvp : public nvp<std::vector<T*>> {
    family_nvp(const std::string& name, std::vector<T*>* value) : nvp<std::vector<T*>>(name, value) {}
};

// Hands one member to an archive of any kind, through the archive's
// operator&: the one way a class lists its members for reading, writing and
// the generic archive alike.
template <class Archive, class Pair>
void member(Archive& archive, const Pair& pair) {
    archive.operator&(pair);
}

// The name of element i of a vector: "e0", "e1", ...
inline std::string elementName(size_t index) { return "e" + std::to_string(index); }

} // namespace KX
