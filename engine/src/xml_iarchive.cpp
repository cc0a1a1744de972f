#include "xml_iarchive.h"

#include "fatal_error.h"
#include "file.h"
#include "file_system.h"
#include "log_system.h"
#include "xml_values.h"

#include <pugixml.hpp>

namespace KX {

namespace {

pugi::xml_node toNode(pugi::xml_node_struct* node) { return pugi::xml_node(node); }

} // namespace

XmlIArchive::XmlIArchive(const std::string& package, const std::string& fileName, bool fatalIfMissing)
    : mDocument(new pugi::xml_document) {
    FileSystem* fileSystem = FileSystem::checkInstance();
    File* file = fileSystem->openFile(package, fileName);
    if (!file) {
        // The message is logged as text, never used as a format again: a file
        // name holding '%' must not be read as a conversion.
        std::string message = formatString("Failed to open file to load xml_iarchive: %s", fileName.c_str());
        writeLog("%s", message.c_str());
        if (fatalIfMissing) {
            assertFailed("KX", message, "xml_iarchive", 21);
            breakpointTrap();
        }
        return;
    }
    mIsOpen = true;
    int size = file->size();
    std::vector<char> buffer(size > 0 ? size_t(size) : 0);
    // Only what could be read is parsed: a file that stops short ends the
    // text there, and the parser reports what it cannot read.
    int read = readWhole(*file, buffer.data(), int(buffer.size()));
    parse(buffer.data(), size_t(read));
    delete file;
}

XmlIArchive::XmlIArchive(const char* bytes, size_t size) : mDocument(new pugi::xml_document) {
    mIsOpen = true;
    parse(bytes, size);
}

XmlIArchive::~XmlIArchive() = default;

void XmlIArchive::parse(const char* bytes, size_t size) {
    mDocument->reset();
    pugi::xml_parse_result result = mDocument->load_buffer(bytes, size);
    // pugixml accepts a document without any element; nothing in it could be
    // read, so it counts as broken like any other unparsable file.
    if (!result || !mDocument->document_element()) {
        assertFailed("KX", "Failed to parse xml", "xml_iarchive", 34);
        breakpointTrap();
    }
    mNodeStack.push_back(mDocument->child("root").internal_object());
}

void XmlIArchive::pushChild(const std::string& name) {
    // An archive that never opened has no root; reading from it finds nothing.
    pugi::xml_node current = mNodeStack.empty() ? pugi::xml_node() : toNode(mNodeStack.back());
    mNodeStack.push_back(current.child(name.c_str()).internal_object());
}

void XmlIArchive::pop() {
    if (!mNodeStack.empty()) {
        mNodeStack.pop_back();
    }
}

std::string XmlIArchive::childClassName(const std::string& name) const {
    if (mNodeStack.empty()) {
        return std::string();
    }
    return toNode(mNodeStack.back()).child(name.c_str()).attribute("class_name").value();
}

int XmlIArchive::readCount() const {
    if (mNodeStack.empty()) {
        return 0;
    }
    pugi::xml_attribute size = toNode(mNodeStack.back()).attribute("sz");
    int count = size ? parseXmlInt(size.value()) : 0;
    // Every index below "sz" becomes an element even when its child is
    // missing, so a damaged count would allocate and read for ever.
    if (count > kMaxVectorSize) {
        writeLog("WARNING: Vector size %d is too large; reading %d elements", count, kMaxVectorSize);
        count = kMaxVectorSize;
    }
    return count;
}

void XmlIArchive::logUnknownClass(const std::string& className, const std::string& member) const {
    writeLog("ERROR: No class registered as '%s' for '%s'; reading the base class instead", className.c_str(),
             member.c_str());
}

void XmlIArchive::logSkippedClass(const std::string& className, const std::string& member) const {
    writeLog("ERROR: Class '%s' does not fit '%s'; element skipped", className.c_str(), member.c_str());
}

namespace {

// The "v" attribute of the named child, or null when either is missing.
const char* scalarText(const std::vector<pugi::xml_node_struct*>& stack, const std::string& name) {
    if (stack.empty()) {
        return nullptr;
    }
    pugi::xml_attribute value = toNode(stack.back()).child(name.c_str()).attribute("v");
    return value ? value.value() : nullptr;
}

pugi::xml_node namedChild(const std::vector<pugi::xml_node_struct*>& stack, const std::string& name) {
    if (stack.empty()) {
        return pugi::xml_node();
    }
    return toNode(stack.back()).child(name.c_str());
}

float floatAttribute(const pugi::xml_node& node, const char* name) {
    pugi::xml_attribute attribute = node.attribute(name);
    return attribute ? parseXmlFloat(attribute.value()) : 0.0f;
}

uint32_t channelAttribute(const pugi::xml_node& node, const char* name) {
    pugi::xml_attribute attribute = node.attribute(name);
    return attribute ? (parseXmlUInt(attribute.value()) & 0xFFu) : 0u;
}

} // namespace

void XmlIArchive::load(nvp<int> pair) {
    const char* text = scalarText(mNodeStack, pair.first);
    *pair.second = text ? parseXmlInt(text) : 0;
}

void XmlIArchive::load(nvp<float> pair) {
    const char* text = scalarText(mNodeStack, pair.first);
    *pair.second = text ? parseXmlFloat(text) : 0.0f;
}

void XmlIArchive::load(nvp<std::string> pair) {
    const char* text = scalarText(mNodeStack, pair.first);
    *pair.second = text ? text : "";
}

void XmlIArchive::load(nvp<bool> pair) {
    const char* text = scalarText(mNodeStack, pair.first);
    *pair.second = text ? parseXmlBool(text) : false;
}

void XmlIArchive::load(nvp<Vector2<float>> pair) {
    pugi::xml_node node = namedChild(mNodeStack, pair.first);
    if (!node) {
        return;
    }
    pair.second->x = floatAttribute(node, "x");
    pair.second->y = floatAttribute(node, "y");
}

void XmlIArchive::load(nvp<Rect> pair) {
    pugi::xml_node node = namedChild(mNodeStack, pair.first);
    pair.second->left = floatAttribute(node, "left");
    pair.second->top = floatAttribute(node, "top");
    pair.second->right = floatAttribute(node, "right");
    pair.second->bottom = floatAttribute(node, "bottom");
}

void XmlIArchive::load(nvp<Color> pair) {
    pugi::xml_node node = namedChild(mNodeStack, pair.first);
    uint32_t a = channelAttribute(node, "a");
    uint32_t b = channelAttribute(node, "b");
    uint32_t g = channelAttribute(node, "g");
    uint32_t r = channelAttribute(node, "r");
    *pair.second = Color((a << 24) | (r << 16) | (g << 8) | b);
}

} // namespace KX
