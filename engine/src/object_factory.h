// Creates engine objects by the class name a data file gives, and copies
// objects whose concrete class the caller does not know.
#pragma once

#include "serializable.h"
#include "singleton.h"

#include <map>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace KX {

class ObjectCreatorInterface {
public:
    virtual ~ObjectCreatorInterface() = default;
    // A new, default-constructed object of the creator's class.
    virtual ISerializable* create() = 0;
    // A copy of source, which must be of the creator's class.
    virtual ISerializable* clone(const ISerializable* source) = 0;
    // The run-time type name of the creator's class.
    virtual std::string getTypeName() = 0;
};

template <class T>
class ObjectCreator : public ObjectCreatorInterface {
    static_assert(std::is_base_of_v<ISerializable, T>, "factory classes derive from KX::ISerializable");

public:
    ISerializable* create() override { return new T; }
    ISerializable* clone(const ISerializable* source) override {
        return new T(*static_cast<const T*>(source));
    }
    std::string getTypeName() override { return typeid(T).name(); }
};

class ObjectFactory : public Singleton<ObjectFactory> {
public:
    ObjectFactory() = default;
    ~ObjectFactory() override;

    // A second registration under a name already present changes nothing.
    template <class T>
    void registerClass(const std::string& name) {
        ObjectCreatorInterface* creator = new ObjectCreator<T>;
        if (!mCreators.emplace(name, creator).second) {
            delete creator;
        }
    }

    // A new object of the class registered under name (exact, case-sensitive),
    // or null.
    ISerializable* create(const std::string& name);

    // Like create, but only when the registered class is a T: a name that
    // belongs to another family of classes gives null, never a mistyped object.
    template <class T>
    T* createAs(const std::string& name) {
        ISerializable* object = create(name);
        T* typed = dynamic_cast<T*>(object);
        if (!typed) {
            delete object;
        }
        return typed;
    }

    // The registered name of the class whose run-time type name is typeName;
    // "" when no registered class has it.
    std::string findNameByClass(const std::string& typeName);

    // A copy with the object's own run-time class when that class is
    // registered, otherwise a copy of its T part.
    template <class T>
    T* clone(const T* object) {
        ObjectCreatorInterface* creator = findCreatorByClass(typeid(*object).name());
        if (creator) {
            T* copy = dynamic_cast<T*>(creator->clone(object));
            if (copy) {
                return copy;
            }
        }
        return new T(*object);
    }

private:
    ObjectCreatorInterface* findCreatorByClass(const std::string& typeName);

    std::map<std::string, ObjectCreatorInterface*> mCreators;
};

} // namespace KX
