// Writes serialisable engine objects as an XML tree, member by member, in
// the form the input archive reads: each member an element named after it
// below the current element, which starts as "root". Every object element
// carries "class_name", the name its class is registered under with the
// object factory (empty for a class that is not registered), so that a
// pointer member reads back into the class it was written from.
#pragma once

#include "nvp.h"
#include "serializable.h"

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

struct Color;
struct Rect;
template <class T>
struct Vector2;

class XmlOArchive {
public:
    // An empty document holding the element "root", which is current.
    XmlOArchive();
    virtual ~XmlOArchive();

    XmlOArchive(const XmlOArchive&) = delete;
    XmlOArchive& operator=(const XmlOArchive&) = delete;

    // Scalars: one element with the attribute "v".
    void save(nvp<int> pair);
    void save(nvp<float> pair);
    void save(nvp<std::string> pair);
    void save(nvp<bool> pair);
    // Compounds: one element with an attribute per field.
    void save(nvp<Vector2<float>> pair);
    void save(nvp<Rect> pair);
    void save(nvp<Color> pair);

    // A nested object writes its own members under the element of its name.
    template <class T>
        requires std::is_base_of_v<ISerializable, T>
    void save(nvp<T> pair) {
        pushObject(pair.first, *pair.second);
        pair.second->save(*this);
        pop();
    }

    // A pointer is written as the object it points to. A null pointer has no
    // object to write and leaves the member out.
    template <class T>
        requires std::is_base_of_v<ISerializable, T>
    void save(nvp<T*> pair) {
        if (*pair.second) {
            save(nvp<T>(pair.first, *pair.second));
        }
    }

    // A vector: "sz" and the elements "e0", "e1", ...
    template <class T>
    void save(nvp<std::vector<T>> pair) {
        std::vector<T>& items = *pair.second;
        pushVector(pair.first, items.size());
        for (size_t i = 0; i < items.size(); ++i) {
            save(nvp<T>(elementName(i), &items[i]));
        }
        pop();
    }

    template <class T>
    XmlOArchive& operator&(nvp<T> pair) {
        save(pair);
        return *this;
    }

    // The document as XML text.
    std::string text() const;
    // Depth of the element stack; 1 after a complete write.
    size_t depth() const { return mNodeStack.size(); }

private:
    void pushObject(const std::string& name, const ISerializable& object);
    void pushVector(const std::string& name, size_t count);
    void pop();
    pugi::xml_node_struct* appendChild(const std::string& name);

    std::unique_ptr<pugi::xml_document> mDocument;
    std::vector<pugi::xml_node_struct*> mNodeStack;
};

} // namespace KX
