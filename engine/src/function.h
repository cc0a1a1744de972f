// A member function bound to its object, without or with one argument, so
// that jobs and callbacks can be stored and called without knowing the class.
#pragma once

namespace KX {

class IFunction {
public:
    virtual ~IFunction() = default;
    virtual void operator()() = 0;
};

template <class T>
class Function : public IFunction {
public:
    typedef void (T::*Method)();
    Function(T* object, Method method) : mObject(object), mMethod(method) {}
    void operator()() override { (mObject->*mMethod)(); }

private:
    T* mObject;
    Method mMethod;
};

template <class A, class T>
class Function1 : public IFunction {
public:
    typedef void (T::*Method)(A);
    Function1(T* object, Method method, A argument) : mObject(object), mMethod(method), mArgument(argument) {}
    void operator()() override { (mObject->*mMethod)(mArgument); }

    void setArgument(const A& argument) { mArgument = argument; }
    const A& getArgument() const { return mArgument; }

private:
    T* mObject;
    Method mMethod;
    A mArgument;
};

} // namespace KX
