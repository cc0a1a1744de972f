/*
 * Builds an XML tree in memory with pugixml and turns it into text. mNodeStack holds the element
 * being written into, starting with "root". Each save appends one child to the top element, while
 * pushObject and pushVector append a child and make it current until the matching pop. Nested
 * objects and vectors recurse through the header's templates, and text serialises the whole tree
 * into one string through StringWriter.
 */
#include "xml_oarchive.h"

#include "color.h"
#include "object_factory.h"
#include "rect.h"
#include "vector2.h"
#include "xml_values.h"

#include <cstdio>
#include <pugixml.hpp>
#include <typeinfo>

namespace KX {

namespace {

// 32 bytes hold any long in decimal, with its sign and the terminator.
std::string intText(long value) {
    char text[32];
    snprintf(text, sizeof(text), "%li", value);
    return text;
}

// "%f" keeps six decimals. A value that does not survive that (a very small
// one, or one with more digits than six decimals hold) is written with as
// many digits as it takes to read back the same float.
std::string floatText(float value) {
    char text[64];
    snprintf(text, sizeof(text), "%f", double(value));
    // Round trip check: 0.5f prints "0.500000", reads back as 0.5 and is kept; 1e-7f prints
    // "0.000000", reads back as 0 and is rewritten with %.9g, as nine significant digits are
    // enough to read back any float.
    if (parseXmlFloat(text) != value) {
        snprintf(text, sizeof(text), "%.9g", double(value));
    }
    return text;
}

// append_attribute adds a new attribute on every call, so each name is set once per node here.
void setAttribute(pugi::xml_node_struct* node, const char* name, const std::string& value) {
    pugi::xml_node(node).append_attribute(name).set_value(value.c_str());
}

struct StringWriter : pugi::xml_writer {
    std::string text;
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
};

} // namespace

XmlOArchive::XmlOArchive() : mDocument(new pugi::xml_document) {
    // The root is the stack's first entry and pop never removes it, so appendChild always has a
    // top element.
    mNodeStack.push_back(mDocument->append_child("root").internal_object());
}

XmlOArchive::~XmlOArchive() = default;

pugi::xml_node_struct* XmlOArchive::appendChild(const std::string& name) {
    return pugi::xml_node(mNodeStack.back()).append_child(name.c_str()).internal_object();
}

void XmlOArchive::pushObject(const std::string& name, const ISerializable& object) {
    pugi::xml_node_struct* node = appendChild(name);
    // The reader's childClassName reads this attribute back to choose which class to create.
    setAttribute(node, "class_name", ObjectFactory::checkInstance()->findNameByClass(typeid(object).name()));
    mNodeStack.push_back(node);
}

void XmlOArchive::pushVector(const std::string& name, size_t count) {
    pugi::xml_node_struct* node = appendChild(name);
    // The count is stored as "sz"; on reading, readCount cuts values above kMaxVectorSize.
    setAttribute(node, "sz", intText(long(count)));
    mNodeStack.push_back(node);
}

void XmlOArchive::pop() {
    // The root stays: every push is matched by one pop.
    if (mNodeStack.size() > 1) {
        mNodeStack.pop_back();
    }
}

void XmlOArchive::save(nvp<int> pair) { setAttribute(appendChild(pair.first), "v", intText(*pair.second)); }

void XmlOArchive::save(nvp<float> pair) { setAttribute(appendChild(pair.first), "v", floatText(*pair.second)); }

void XmlOArchive::save(nvp<std::string> pair) { setAttribute(appendChild(pair.first), "v", *pair.second); }

void XmlOArchive::save(nvp<bool> pair) { setAttribute(appendChild(pair.first), "v", *pair.second ? "true" : "false"); }

void XmlOArchive::save(nvp<Vector2<float>> pair) {
    pugi::xml_node_struct* node = appendChild(pair.first);
    setAttribute(node, "x", floatText(pair.second->x));
    setAttribute(node, "y", floatText(pair.second->y));
}

void XmlOArchive::save(nvp<Rect> pair) {
    pugi::xml_node_struct* node = appendChild(pair.first);
    setAttribute(node, "left", floatText(pair.second->left));
    setAttribute(node, "top", floatText(pair.second->top));
    setAttribute(node, "right", floatText(pair.second->right));
    setAttribute(node, "bottom", floatText(pair.second->bottom));
}

void XmlOArchive::save(nvp<Color> pair) {
    pugi::xml_node_struct* node = appendChild(pair.first);
    setAttribute(node, "r", intText(pair.second->r()));
    setAttribute(node, "g", intText(pair.second->g()));
    setAttribute(node, "b", intText(pair.second->b()));
    setAttribute(node, "a", intText(pair.second->a()));
}

std::string XmlOArchive::text() const {
    StringWriter writer;
    mDocument->save(writer);
    return writer.text;
}

} // namespace KX
