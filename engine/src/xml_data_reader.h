// Reads XML data files in the engine's "v" value model: every value is a
// child element of the current element, named after the value, carrying the
// value in the attribute "v" (or "v0".."v3", or "r", "g", "b", "a"); lists are
// children named "v0", "v1", ... The file is parsed in place in one block.
#pragma once

#include "color.h"
#include "rect.h"
#include "vector2.h"

#include <cstddef>
#include <memory>
#include <string>

namespace pugi {
class xml_document;
struct xml_node_struct;
} // namespace pugi

namespace KX {

class BuddyAllocator;

class XmlDataReader {
public:
    // One walk over a list of children "v0", "v1", ...
    struct ValueCursor {
        XmlDataReader* reader = nullptr;
        pugi::xml_node_struct* saved = nullptr;
        int index = -1;

        bool operator==(const ValueCursor& other) const { return index == other.index; }
        bool operator!=(const ValueCursor& other) const { return index != other.index; }
    };

    XmlDataReader();
    ~XmlDataReader();

    XmlDataReader(const XmlDataReader&) = delete;
    XmlDataReader& operator=(const XmlDataReader&) = delete;

    // Loads the file through the file system; false (and an empty reader)
    // when it is missing. An unparsable file is fatal.
    bool load(const std::string& package, const std::string& logicalName);
    // The same for bytes already in memory; name only labels the log lines.
    bool loadFromMemory(const char* bytes, size_t size, const std::string& name);

    bool openElement(const char* name);
    void closeElement();
    // Puts the cursor back on the document's "root" element.
    void rewind();

    bool getString(const char* name, std::string* out);
    bool getBool(const char* name, bool* out);
    bool getFloat(const char* name, float* out);
    bool getUInt(const char* name, unsigned* out);
    bool getRect(const char* name, Rect* out);
    bool getVector2(const char* name, Vector2<float>* out);
    bool getColor(const char* name, Color* out);

    ValueCursor beginValues();
    ValueCursor endValues();
    void nextValue(ValueCursor& cursor);
    void restoreCursor(ValueCursor& cursor);

    // The name of the element the cursor is on; "" when there is none.
    std::string currentElementName() const;

private:
    void clear();
    bool parseBlock(const std::string& name);
    pugi::xml_node_struct* findChild(const char* name) const;

    std::unique_ptr<pugi::xml_document> mDocument;
    pugi::xml_node_struct* mCursor = nullptr;
    // The file's bytes, in a block of the engine's buddy arena of mBlockTaken
    // bytes; mBlockSize of them hold text.
    char* mBlock = nullptr;
    size_t mBlockSize = 0;
    size_t mBlockTaken = 0;
    const BuddyAllocator* mBlockArena = nullptr;
};

} // namespace KX
