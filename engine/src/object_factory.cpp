/*
 * Owns the registered creators, deleting each when the factory is destroyed, and finds them by
 * registered name or by run-time type name.
 */
#include "object_factory.h"

namespace KX {

ObjectFactory::~ObjectFactory() {
    for (auto& entry : mCreators) {
        delete entry.second;
    }
    mCreators.clear();
}

ISerializable* ObjectFactory::create(const std::string& name) {
    auto found = mCreators.find(name);
    if (found == mCreators.end()) {
        return nullptr;
    }
    return found->second->create();
}

// Scans in key order, so when two names hold the same class, the name that sorts first is
// returned.
std::string ObjectFactory::findNameByClass(const std::string& typeName) {
    for (auto& entry : mCreators) {
        if (entry.second->getTypeName() == typeName) {
            return entry.first;
        }
    }
    return std::string();
}

ObjectCreatorInterface* ObjectFactory::findCreatorByClass(const std::string& typeName) {
    for (auto& entry : mCreators) {
        if (entry.second->getTypeName() == typeName) {
            return entry.second;
        }
    }
    return nullptr;
}

} // namespace KX
