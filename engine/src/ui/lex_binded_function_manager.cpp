/*
 * Owns every binder in mFunctions, so each path that drops an entry, or a duplicate that is
 * refused, deletes the binder involved.
 */
#include "ui/lex_binded_function_manager.h"

#include "ui/lex_binder.h"

namespace KX {

LexBindedFunctionManager::~LexBindedFunctionManager() {
    for (auto& entry : mFunctions) {
        delete entry.second;
    }
    mFunctions.clear();
}

void LexBindedFunctionManager::registerFunction(const std::string& name, ILexBinder* binder) {
    if (mFunctions.count(name) != 0) {
        delete binder;
        return;
    }
    mFunctions[name] = binder;
}

void LexBindedFunctionManager::unregisterFunction(const std::string& name) {
    auto found = mFunctions.find(name);
    if (found == mFunctions.end()) {
        return;
    }
    delete found->second;
    mFunctions.erase(found);
}

ILexBinder* LexBindedFunctionManager::findFunction(const std::string& name) const {
    auto found = mFunctions.find(name);
    // The binder stays owned by the manager; a pointer returned here dangles once that name is
    // unregistered.
    return found == mFunctions.end() ? nullptr : found->second;
}

} // namespace KX
