// Reads serialisable engine objects from an XML file, member by member, each
// member found by its name under the current element. Missing elements and
// attributes are never errors: every kind of value has its default.
#pragma once

#include "color.h"
#include "nvp.h"
#include "object_factory.h"
#include "rect.h"
#include "vector2.h"

#include <cstddef>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace pugi {
class xml_document;
struct xml_node_struct;
} // namespace pugi

namespace KX {

class XmlIArchive {
public:
    // Opens and parses the file through the file system. A missing file logs
    // "Failed to open file to load xml_iarchive: %s" and is fatal only when
    // fatalIfMissing is set; otherwise mIsOpen stays false. A file that is not
    // well-formed XML is fatal.
    XmlIArchive(const std::string& package, const std::string& fileName, bool fatalIfMissing);
    // Parses a document already in memory; an unparsable one is fatal.
    XmlIArchive(const char* bytes, size_t size);
    virtual ~XmlIArchive();

    XmlIArchive(const XmlIArchive&) = delete;
    XmlIArchive& operator=(const XmlIArchive&) = delete;

    bool mIsOpen = false;

    // Most elements one vector reads; a larger "sz" is cut to this.
    static constexpr int kMaxVectorSize = 4096;

    void load(nvp<int> pair);
    void load(nvp<float> pair);
    void load(nvp<std::string> pair);
    void load(nvp<bool> pair);
    void load(nvp<Vector2<float>> pair);
    void load(nvp<Rect> pair);
    void load(nvp<Color> pair);

    // A nested object reads its own members under the element of its name.
    template <class T>
        requires std::is_base_of_v<ISerializable, T>
    void load(nvp<T> pair) {
        pushChild(pair.first);
        pair.second->load(*this);
        pop();
    }

    // A polymorphic pointer: the element's "class_name" picks the class; an
    // empty one gives the declared class T.
    template <class T>
        requires std::is_base_of_v<ISerializable, T>
    void load(nvp<T*> pair) {
        *pair.second = createPolymorphic<T>(pair.first);
        pushChild(pair.first);
        (*pair.second)->load(*this);
        pop();
    }

    // A vector: "sz" elements read from the children "e0", "e1", ...
    template <class T>
    void load(nvp<std::vector<T>> pair) {
        pushChild(pair.first);
        std::vector<T>& items = *pair.second;
        items.clear();
        int count = readCount();
        for (int i = 0; i < count; ++i) {
            T item = T();
            load(nvp<T>(elementName(size_t(i)), &item));
            items.push_back(item);
        }
        pop();
    }

    // A vector of polymorphic pointers whose every element must name a class
    // of the family T (or none, for T itself). An element naming any other
    // class is left out with a log line, so the owner never holds an object
    // of the wrong kind nor a stand-in for it.
    template <class T>
        requires std::is_base_of_v<ISerializable, T>
    void loadKnownClasses(nvp<std::vector<T*>> pair) {
        pushChild(pair.first);
        std::vector<T*>& items = *pair.second;
        items.clear();
        int count = readCount();
        for (int i = 0; i < count; ++i) {
            std::string name = elementName(size_t(i));
            std::string className = childClassName(name);
            T* object = className.empty() ? new T : ObjectFactory::checkInstance()->createAs<T>(className);
            if (!object) {
                logSkippedClass(className, pair.first + "/" + name);
                continue;
            }
            pushChild(name);
            object->load(*this);
            pop();
            items.push_back(object);
        }
        pop();
    }

    template <class T>
    XmlIArchive& operator&(nvp<T> pair) {
        load(pair);
        return *this;
    }
    template <class T>
    XmlIArchive& operator&(family_nvp<T> pair) {
        loadKnownClasses(pair);
        return *this;
    }

    // Depth of the element stack; 1 after a complete read.
    size_t depth() const { return mNodeStack.size(); }

private:
    void parse(const char* bytes, size_t size);
    void pushChild(const std::string& name);
    void pop();
    // The "class_name" of the named child of the current element; "" when absent.
    std::string childClassName(const std::string& name) const;
    // The vector's "sz", cut to kMaxVectorSize.
    int readCount() const;
    void logUnknownClass(const std::string& className, const std::string& member) const;
    void logSkippedClass(const std::string& className, const std::string& member) const;

    template <class T>
    T* createPolymorphic(const std::string& member) {
        std::string className = childClassName(member);
        if (className.empty()) {
            return new T;
        }
        T* object = ObjectFactory::checkInstance()->createAs<T>(className);
        if (!object) {
            // A name nobody registered (or one of another family of classes)
            // must not leave a hole that the owner would later dereference.
            logUnknownClass(className, member);
            object = new T;
        }
        return object;
    }

    std::unique_ptr<pugi::xml_document> mDocument;
    std::vector<pugi::xml_node_struct*> mNodeStack;
};

} // namespace KX
