// The registry from callback names to binders that UI layouts and scripts
// call by name. The first registration of a name wins.
#pragma once

#include "singleton.h"

#include <map>
#include <string>

namespace KX {

class ILexBinder;

class LexBindedFunctionManager : public Singleton<LexBindedFunctionManager> {
public:
    LexBindedFunctionManager() = default;
    // Deletes every binder.
    ~LexBindedFunctionManager() override;

    // Takes the binder: stored when the name is free, deleted at once when
    // the name is taken (the stored binder stays).
    void registerFunction(const std::string& name, ILexBinder* binder);
    // Deletes the name's binder; an unknown name changes nothing.
    void unregisterFunction(const std::string& name);
    // The binder registered under the name, or null.
    ILexBinder* findFunction(const std::string& name) const;

private:
    std::map<std::string, ILexBinder*> mFunctions;
};

} // namespace KX
