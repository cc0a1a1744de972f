// Binders: how a callback name registered for layouts and scripts calls a
// member function of one object. A layout's event keeps its own clone, made
// with the arguments written after the name in the layout's command.
#pragma once

#include "function.h"
#include "string_helpers.h"

#include <string>
#include <type_traits>
#include <vector>

namespace KX {

class ILexBinder {
public:
    explicit ILexBinder(IFunction* function) : mFunction(function) {}
    virtual ~ILexBinder() { delete mFunction; }

    ILexBinder(const ILexBinder&) = delete;
    ILexBinder& operator=(const ILexBinder&) = delete;

    virtual void call() = 0;
    // A new binder over a copy of the function, for the given arguments.
    virtual ILexBinder* clone(const std::vector<std::string>& arguments) const = 0;

protected:
    // Owned.
    IFunction* mFunction = nullptr;
};

// A member without arguments; the arguments of a command are ignored.
template <class T>
class LexBinder : public ILexBinder {
public:
    explicit LexBinder(Function<T>* function) : ILexBinder(function) {}

    void call() override { mFunction->invoke(); }

    ILexBinder* clone(const std::vector<std::string>& arguments) const override {
        (void)arguments;
        return new LexBinder(new Function<T>(*static_cast<Function<T>*>(mFunction)));
    }
};

// A member taking one argument (int or std::string). A clone takes its
// argument from the first argument string (an int through fromString, so
// text that is no number gives 0); without arguments it gets A's zero value.
template <class A, class T>
class LexBinder1 : public ILexBinder {
public:
    LexBinder1(Function1<A, T>* function, A argument) : ILexBinder(function), mArgument(argument) {
        function->setArgument(argument);
    }

    void call() override { mFunction->invoke(); }

    ILexBinder* clone(const std::vector<std::string>& arguments) const override {
        A argument = A();
        if (!arguments.empty()) {
            if constexpr (std::is_same_v<A, std::string>) {
                argument = arguments.front();
            } else {
                argument = fromString<A>(arguments.front());
            }
        }
        return new LexBinder1(new Function1<A, T>(*static_cast<Function1<A, T>*>(mFunction)), argument);
    }

    const A& getArgument() const { return mArgument; }

private:
    A mArgument;
};

} // namespace KX
