/*
 * Tests ObjectFactory: classes registered under a name are created by that exact name, found by
 * run-time type name, cloned, and created as a checked base type. Each test builds its own
 * factory, which instance() then returns.
 */
#include "object_factory.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace {

struct Base : KX::ISerializable {
    int mValue = 1;
};
struct Derived : Base {
    int mExtra = 2;
};
struct Other : Base {};
struct Unregistered : Base {};

TEST(ObjectFactory, CreatesByExactRegisteredName) {
    KX::ObjectFactory factory;
    EXPECT_EQ(&factory, KX::ObjectFactory::instance());
    factory.registerClass<Derived>("Derived");

    KX::ISerializable* made = factory.create("Derived");
    EXPECT_NE(nullptr, dynamic_cast<Derived*>(made));
    delete made;
    // Names match exactly: no case folding, no trimming, and the empty name finds nothing.
    EXPECT_EQ(nullptr, factory.create("derived"));
    EXPECT_EQ(nullptr, factory.create(" Derived"));
    EXPECT_EQ(nullptr, factory.create(""));
}

TEST(ObjectFactory, FirstRegistrationOfANameStays) {
    KX::ObjectFactory factory;
    factory.registerClass<Derived>("Shape");
    // The second registration of a name is ignored; create still makes Derived.
    factory.registerClass<Other>("Shape");
    KX::ISerializable* made = factory.create("Shape");
    EXPECT_NE(nullptr, dynamic_cast<Derived*>(made));
    delete made;
}

TEST(ObjectFactory, FindsNamesByRunTimeClass) {
    KX::ObjectFactory factory;
    factory.registerClass<Derived>("Derived");
    factory.registerClass<Other>("Other");
    EXPECT_EQ("Derived", factory.findNameByClass(typeid(Derived).name()));
    EXPECT_EQ("Other", factory.findNameByClass(typeid(Other).name()));
    // Base and Unregistered were never registered, so both give the empty string.
    EXPECT_EQ("", factory.findNameByClass(typeid(Base).name()));
    EXPECT_EQ("", factory.findNameByClass(typeid(Unregistered).name()));
}

TEST(ObjectFactory, ClonesWithTheRunTimeClassWhenRegistered) {
    KX::ObjectFactory factory;
    factory.registerClass<Derived>("Derived");

    Derived source;
    source.mValue = 10;
    source.mExtra = 20;
    Base* copy = factory.clone<Base>(&source);
    Derived* typed = dynamic_cast<Derived*>(copy);
    ASSERT_NE(nullptr, typed);
    EXPECT_EQ(10, typed->mValue);
    EXPECT_EQ(20, typed->mExtra);
    delete copy;

    Unregistered plain;
    plain.mValue = 5;
    // With no entry for Unregistered, clone copies as the requested type Base, keeping mValue but
    // not the run-time class.
    Base* baseCopy = factory.clone<Base>(&plain);
    EXPECT_EQ(typeid(Base), typeid(*baseCopy));
    EXPECT_EQ(5, baseCopy->mValue);
    delete baseCopy;
}

TEST(ObjectFactory, CreateAsRefusesAnotherFamily) {
    KX::ObjectFactory factory;
    factory.registerClass<Derived>("Derived");
    struct Unrelated : KX::ISerializable {};
    factory.registerClass<Unrelated>("Unrelated");
    Base* ok = factory.createAs<Base>("Derived");
    EXPECT_NE(nullptr, ok);
    delete ok;
    // Unrelated is registered but is not a Base, so createAs gives null, as for an unknown name.
    EXPECT_EQ(nullptr, factory.createAs<Base>("Unrelated"));
    EXPECT_EQ(nullptr, factory.createAs<Base>("Missing"));
}

} // namespace
