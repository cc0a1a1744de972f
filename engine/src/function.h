// A member function bound to its object, without or with one argument, so
// that jobs and callbacks can be stored and called without knowing the class.
#pragma once

namespace KX {

class IFunction {
public:
    virtual ~IFunction() = default;
    // Runs the function with no argument of its own (a one-argument function
    // gets its argument type's zero value).
    virtual void call() = 0;
    // Runs the function with what it was bound with.
    virtual void invoke() { call(); }
    void operator()() { invoke(); }
};

template <class T>
class Function : public IFunction {
public:
    typedef void (T::*Method)();
    typedef void (*Free)();
    Function(T* object, Method method) : mObject(object), mMethod(method) {}
    explicit Function(Free free) : mFree(free) {}

    void call() override {
        if (mObject && mMethod) {
            (mObject->*mMethod)();
        } else if (mFree) {
            mFree();
        }
    }

private:
    T* mObject = nullptr;
    Method mMethod = nullptr;
    Free mFree = nullptr;
};

template <class A, class T>
class Function1 : public IFunction {
public:
    typedef void (T::*Method)(A);
    typedef void (*Free)(A);
    Function1(T* object, Method method, A argument) : mObject(object), mMethod(method), mArgument(argument) {}
    Function1(Free free, A argument) : mFree(free), mArgument(argument) {}

    void call() override { run(A()); }
    void invoke() override { run(mArgument); }

    void setArgument(const A& argument) { mArgument = argument; }
    const A& getArgument() const { return mArgument; }

private:
    void run(A argument) {
        if (mObject && mMethod) {
            (mObject->*mMethod)(argument);
        } else if (mFree) {
            mFree(argument);
        }
    }

    T* mObject = nullptr;
    Method mMethod = nullptr;
    Free mFree = nullptr;
    A mArgument;
};

} // namespace KX
