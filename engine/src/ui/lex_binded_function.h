// The handler a layout event keeps: its own binder clone, so the event still
// works after the callback's name has left the registry.
#pragma once

#include "function.h"
#include "ui/lex_binder.h"

namespace KX {

class LexBindedFunction : public IFunction {
public:
    // Takes the binder.
    explicit LexBindedFunction(ILexBinder* binder) : mBinder(binder) {}
    ~LexBindedFunction() override { delete mBinder; }

    LexBindedFunction(const LexBindedFunction&) = delete;
    LexBindedFunction& operator=(const LexBindedFunction&) = delete;

    void call() override {
        if (mBinder) {
            mBinder->call();
        }
    }
    void invoke() override { call(); }

private:
    ILexBinder* mBinder = nullptr;
};

} // namespace KX
