/*
 * Loads one XML data document into a memory block, parses it in place with pugixml, and reads
 * values by moving a cursor through its elements. Both load paths clear the reader, fill a block
 * and pass it to parseBlock, which puts the cursor on "root"; rewind returns it there. openElement
 * and closeElement step the cursor down and up, the typed getters read a named child of the
 * cursor, and the value cursor walks its children v0, v1 and onward. The block may only be given
 * back after the document is reset.
 */
#include "xml_data_reader.h"

#include "buddy_allocator.h"
#include "engine_allocators.h"
#include "fatal_error.h"
#include "file.h"
#include "file_system.h"
#include "log_system.h"
#include "xml_values.h"

#include <cstdio>
#include <cstring>
#include <pugixml.hpp>

namespace KX {

namespace {

pugi::xml_node toNode(pugi::xml_node_struct* node) { return pugi::xml_node(node); }

} // namespace

XmlDataReader::XmlDataReader() : mDocument(new pugi::xml_document) {}

XmlDataReader::~XmlDataReader() {
    // The document points into the block: it goes first.
    mDocument.reset();
    giveBuffer(reinterpret_cast<uint8_t*>(mBlock), mBlockTaken, mBlockArena);
}

void XmlDataReader::clear() {
    // Resetting the document first drops its pointers into the block; the fields are then zeroed
    // so the reader holds no block until the next load.
    mDocument->reset();
    mCursor = nullptr;
    giveBuffer(reinterpret_cast<uint8_t*>(mBlock), mBlockTaken, mBlockArena);
    mBlock = nullptr;
    mBlockArena = nullptr;
    mBlockSize = 0;
    mBlockTaken = 0;
}

bool XmlDataReader::load(const std::string& package, const std::string& logicalName) {
    clear();
    File* file = FileSystem::checkInstance()->openFile(package, logicalName);
    if (!file) {
        return false;
    }
    int size = file->size();
    // A file over the arena's 2 MB, or an arena with no run free, is fatal:
    // data files are small by design.
    const size_t taken = size > 0 ? size_t(size) : 1;
    mBlock = reinterpret_cast<char*>(takeArenaBlock(taken));
    if (!mBlock) {
        delete file;
        // Should the trap return, load reports false with the reader left empty by clear.
        assertFailed("KX", "", "xml_data_reader", 152);
        breakpointTrap();
        return false;
    }
    // The taken size and arena are kept so that clear and the destructor can give the block back.
    mBlockTaken = taken;
    mBlockArena = arenaOf(reinterpret_cast<uint8_t*>(mBlock));
    mBlockSize = size > 0 ? size_t(size) : 0;
    size_t filled = 0;
    // A read may deliver fewer bytes than asked, so reading repeats until the block is full or a
    // read returns nothing: a 1000-byte file may come as 600 then 400.
    while (filled < mBlockSize) {
        int got = file->read(mBlock + filled, int(mBlockSize - filled));
        if (got <= 0) {
            break;
        }
        filled += size_t(got);
    }
    delete file;
    // Whatever could not be read parses as the end of the text, never as
    // left-over bytes of an earlier use of the memory.
    memset(mBlock + filled, 0, mBlockTaken - filled);
    mBlockSize = filled;
    // parseBlock returns true even on a parse error, so load is false only when the file does not
    // open or no block can be taken.
    return parseBlock(logicalName);
}

bool XmlDataReader::loadFromMemory(const char* bytes, size_t size, const std::string& name) {
    clear();
    // One byte more than the text holds the terminator written below; the parser is still given
    // only size bytes.
    mBlockTaken = size + 1;
    mBlock = reinterpret_cast<char*>(takeBuffer(mBlockTaken));
    mBlockArena = arenaOf(reinterpret_cast<uint8_t*>(mBlock));
    if (size > 0) {
        memcpy(mBlock, bytes, size);
    }
    mBlock[size] = '\0';
    mBlockSize = size;
    return parseBlock(name);
}

bool XmlDataReader::parseBlock(const std::string& name) {
    // In-place parsing keeps the document's names and values inside mBlock, which is why the block
    // must outlive the document.
    pugi::xml_parse_result result = mDocument->load_buffer_inplace(mBlock, mBlockSize);
    if (!result) {
        writeLog("Failed to parse XML file: %s", name.c_str());
        writeLog("Error description: %s", result.description());
        assertFailed("KX", "", "xml_data_reader", 161);
        breakpointTrap();
    }
    // With no root element the cursor is null, and every later lookup finds nothing.
    mCursor = mDocument->child("root").internal_object();
    return true;
}

void XmlDataReader::rewind() { mCursor = mDocument->child("root").internal_object(); }

pugi::xml_node_struct* XmlDataReader::findChild(const char* name) const {
    if (!name) {
        return nullptr;
    }
    return toNode(mCursor).child(name).internal_object();
}

bool XmlDataReader::openElement(const char* name) {
    pugi::xml_node_struct* child = findChild(name);
    if (!child) {
        return false;
    }
    mCursor = child;
    return true;
}

void XmlDataReader::closeElement() {
    if (mCursor) {
        // From root the cursor moves to the document node, and one step further it becomes null.
        pugi::xml_node parent = toNode(mCursor).parent();
        mCursor = parent.internal_object();
    }
}

std::string XmlDataReader::currentElementName() const { return toNode(mCursor).name(); }

namespace {

const char* attributeText(pugi::xml_node node, const char* name) {
    pugi::xml_attribute attribute = node.attribute(name);
    return attribute ? attribute.value() : nullptr;
}

float floatOf(pugi::xml_node node, const char* name) {
    const char* text = attributeText(node, name);
    return text ? parseXmlFloat(text) : 0.0f;
}

uint32_t channelOf(pugi::xml_node node, const char* name) {
    const char* text = attributeText(node, name);
    // Only the low byte is kept: a value of 300 gives 44.
    return text ? (parseXmlUInt(text) & 0xFFu) : 0u;
}

// Every typed getter has the same frame: a null output is refused, a missing
// value element resets the output to the type's default and reports false.
template <typename T, typename Read>
bool readValue(pugi::xml_node child, T* out, const T& fallback, Read read) {
    if (!out) {
        return false;
    }
    if (!child) {
        *out = fallback;
        return false;
    }
    read(child, *out);
    return true;
}

} // namespace

bool XmlDataReader::getString(const char* name, std::string* out) {
    // A null output skips the lookup; readValue then returns false without writing.
    pugi::xml_node child = out ? toNode(findChild(name)) : pugi::xml_node();
    return readValue(child, out, std::string(), [](pugi::xml_node node, std::string& value) {
        const char* text = attributeText(node, "v");
        value = text ? text : "";
    });
}

bool XmlDataReader::getBool(const char* name, bool* out) {
    pugi::xml_node child = out ? toNode(findChild(name)) : pugi::xml_node();
    return readValue(child, out, false, [](pugi::xml_node node, bool& value) {
        value = parseXmlBool(attributeText(node, "v"));
    });
}

bool XmlDataReader::getFloat(const char* name, float* out) {
    pugi::xml_node child = out ? toNode(findChild(name)) : pugi::xml_node();
    return readValue(child, out, 0.0f, [](pugi::xml_node node, float& value) {
        value = floatOf(node, "v");
    });
}

bool XmlDataReader::getUInt(const char* name, unsigned* out) {
    pugi::xml_node child = out ? toNode(findChild(name)) : pugi::xml_node();
    return readValue(child, out, 0u, [](pugi::xml_node node, unsigned& value) {
        const char* text = attributeText(node, "v");
        value = text ? parseXmlUInt(text) : 0u;
    });
}

bool XmlDataReader::getRect(const char* name, Rect* out) {
    pugi::xml_node child = out ? toNode(findChild(name)) : pugi::xml_node();
    return readValue(child, out, Rect(), [](pugi::xml_node node, Rect& value) {
        // Data files store a rectangle top first: top, left, bottom, right.
        value.top = floatOf(node, "v0");
        value.left = floatOf(node, "v1");
        value.bottom = floatOf(node, "v2");
        value.right = floatOf(node, "v3");
    });
}

bool XmlDataReader::getVector2(const char* name, Vector2<float>* out) {
    pugi::xml_node child = out ? toNode(findChild(name)) : pugi::xml_node();
    return readValue(child, out, Vector2<float>(0.0f, 0.0f), [](pugi::xml_node node, Vector2<float>& value) {
        value.x = floatOf(node, "v0");
        value.y = floatOf(node, "v1");
    });
}

bool XmlDataReader::getColor(const char* name, Color* out) {
    pugi::xml_node child = out ? toNode(findChild(name)) : pugi::xml_node();
    // A missing element gives the all-ones colour, while a present element lacking a channel
    // attribute gets 0 in that channel.
    return readValue(child, out, Color(0xFFFFFFFFu), [](pugi::xml_node node, Color& value) {
        value = Color::fromBytes(uint8_t(channelOf(node, "r")), uint8_t(channelOf(node, "g")),
                                 uint8_t(channelOf(node, "b")), uint8_t(channelOf(node, "a")));
    });
}

// The cursor is saved and moved onto v0; with no v0 the index is -1 and the cursor stays put.
XmlDataReader::ValueCursor XmlDataReader::beginValues() {
    ValueCursor cursor;
    cursor.reader = this;
    cursor.saved = mCursor;
    pugi::xml_node_struct* first = findChild("v0");
    if (first) {
        mCursor = first;
        cursor.index = 0;
    } else {
        cursor.index = -1;
    }
    return cursor;
}

XmlDataReader::ValueCursor XmlDataReader::endValues() {
    ValueCursor cursor;
    cursor.reader = this;
    cursor.saved = mCursor;
    // Index -1 is the state that beginValues and nextValue reach when there are no more items.
    cursor.index = -1;
    return cursor;
}

void XmlDataReader::nextValue(ValueCursor& cursor) {
    if (cursor.index < 0) {
        return;
    }
    cursor.index += 1;
    pugi::xml_node current = toNode(mCursor);
    pugi::xml_node parent = current.parent();
    char name[16];
    // At v2 the index becomes 3 and the element looked for is v3.
    snprintf(name, sizeof(name), "v%i", cursor.index);
    // Files list their items in order, so the next element is nearly always
    // the one asked for; searching the parent from its start each time would
    // make a long list quadratic.
    pugi::xml_node next = current.next_sibling();
    if (!next || strcmp(next.name(), name) != 0) {
        next = parent.child(name);
    }
    if (next) {
        mCursor = next.internal_object();
    } else {
        // With no next item the cursor returns to the parent, which is the element beginValues
        // started from, and the index marks the end.
        mCursor = parent.internal_object();
        cursor.index = -1;
    }
}

void XmlDataReader::restoreCursor(ValueCursor& cursor) {
    // Only a walk stopped early needs restoring; a finished walk is already back on the starting
    // element.
    if (cursor.index >= 0) {
        mCursor = cursor.saved;
    }
}

} // namespace KX
