// An XML data file in the "v" value model: parsed, then every element name
// it holds read as each kind of value, one and two levels down, with the
// lists of "v0", "v1", ... walked.
#include "fuzz_support.h"

#include "xml_data_reader.h"

#include <pugixml.hpp>

#include <set>
#include <string>

namespace {

// The distinct element names of the document (at most 24), found by a parse
// of the harness's own so that the reader is asked for names it holds.
std::set<std::string> elementNames(const uint8_t* data, size_t size) {
    std::set<std::string> names = {"root", "v0", "v1", "pos", "color", "rect", "name"};
    pugi::xml_document document;
    if (!document.load_buffer(data, size)) {
        return names;
    }
    struct Walker : pugi::xml_tree_walker {
        std::set<std::string>* names;
        bool for_each(pugi::xml_node& node) override {
            if (node.type() == pugi::node_element) {
                names->insert(node.name());
            }
            return names->size() < 24;
        }
    } walker;
    walker.names = &names;
    document.traverse(walker);
    return names;
}

void readValues(KX::XmlDataReader& reader, const std::set<std::string>& names) {
    std::string text;
    bool flag = false;
    float number = 0.0f;
    unsigned count = 0;
    KX::Rect rect;
    KX::Vector2<float> vector;
    KX::Color color;
    for (const std::string& name : names) {
        reader.getString(name.c_str(), &text);
        reader.getBool(name.c_str(), &flag);
        reader.getFloat(name.c_str(), &number);
        reader.getUInt(name.c_str(), &count);
        reader.getRect(name.c_str(), &rect);
        reader.getVector2(name.c_str(), &vector);
        reader.getColor(name.c_str(), &color);
    }
    int items = 0;
    for (auto cursor = reader.beginValues(); cursor != reader.endValues() && items < 64; reader.nextValue(cursor)) {
        reader.currentElementName();
        reader.getFloat("v", &number);
        ++items;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KXFuzz::setUp();
    std::set<std::string> names = elementNames(data, size);
    KXFuzz::guarded([&] {
        KX::XmlDataReader reader;
        if (!reader.loadFromMemory(reinterpret_cast<const char*>(data), size, "fuzz")) {
            return;
        }
        readValues(reader, names);
        for (const std::string& outer : names) {
            if (!reader.openElement(outer.c_str())) {
                continue;
            }
            readValues(reader, names);
            for (const std::string& inner : names) {
                if (reader.openElement(inner.c_str())) {
                    readValues(reader, names);
                    reader.closeElement();
                }
            }
            reader.closeElement();
        }
        reader.rewind();
        reader.closeElement();
        reader.closeElement();
    });
    return 0;
}
