/*
 * Turns a record tree into XML by appending child elements under the current node and storing each
 * value as text attributes: scalars under "v", two- and four-part values under "v0".."v3", and
 * lists under "size" with one child per item. Each writer appends a new element, makes it current,
 * sets its attributes and then returns to the parent with leaveNode, so the current node is the
 * same after every call. The finished document becomes text either through a stream in toXml or
 * through XmlStringWriter, whose text saveFile passes to SaveFileCodec. Every writer returns 0
 * whether or not its element was appended; only saveFile returns 1.
 */
#include "game/shell/save_game_output_serializer.h"

#include "game/shell/save_file_codec.h"

#include <pugixml.hpp>

#include <cstdio>
#include <sstream>

namespace {

// Wraps the raw pointer held by the base class so that the library's node calls can be used on it.
pugi::xml_node toNode(pugi::xml_node_struct* node) { return pugi::xml_node(node); }

const char* const kComponentNames[4] = {"v0", "v1", "v2", "v3"};

// "%g" keeps six significant digits, so 0.1f is stored as "0.1" and 1234567.0f as "1.23457e+06".
std::string formatFloat(float value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%g", double(value));
    return text;
}

std::string formatInt(int32_t value) { return std::to_string(value); }

} // namespace

SaveGameOutputSerializer::SaveGameOutputSerializer() {
    // Every record written later goes under this single top-level "root" element, which the reader
    // moves to when it loads.
    mCurrentNode = mDocument->append_child("root").internal_object();
}

std::string SaveGameOutputSerializer::toXml() const {
    std::ostringstream out;
    mDocument->save(out);
    return out.str();
}

// On failure the current node stays as it was, so callers return early and skip the matching
// leaveNode.
bool SaveGameOutputSerializer::enterNew(const char* name) {
    pugi::xml_node child = toNode(mCurrentNode).append_child(name);
    if (!child) {
        return false;
    }
    mCurrentNode = child.internal_object();
    return true;
}

void SaveGameOutputSerializer::setAttribute(const char* attribute, const char* text) {
    toNode(mCurrentNode).append_attribute(attribute).set_value(text);
}

// Produces <name v="text"/> under the current node.
int SaveGameOutputSerializer::saveScalarText(const char* name, const char* text) {
    if (enterNew(name)) {
        setAttribute("v", text);
        leaveNode();
    }
    return 0;
}

int SaveGameOutputSerializer::saveInt(const char* name, int32_t value) {
    return saveScalarText(name, formatInt(value).c_str());
}

int SaveGameOutputSerializer::saveUInt(const char* name, uint32_t value) {
    return saveScalarText(name, std::to_string(value).c_str());
}

int SaveGameOutputSerializer::saveBool(const char* name, bool value) {
    return saveScalarText(name, value ? "true" : "false");
}

int SaveGameOutputSerializer::saveFloat(const char* name, float value) {
    return saveScalarText(name, formatFloat(value).c_str());
}

int SaveGameOutputSerializer::saveString(const char* name, const std::string& value) {
    return saveScalarText(name, value.c_str());
}

// The unsigned 16-bit unit widens to int32_t without change, so 0xD83D is written as "55357".
int SaveGameOutputSerializer::saveCodeUnit(const char* name, uint16_t value) {
    return saveScalarText(name, formatInt(value).c_str());
}

int SaveGameOutputSerializer::saveIntPair(const char* name, const KX::Vector2<int32_t>& value) {
    if (enterNew(name)) {
        setAttribute("v0", formatInt(value.x).c_str());
        setAttribute("v1", formatInt(value.y).c_str());
        leaveNode();
    }
    return 0;
}

int SaveGameOutputSerializer::saveVector2(const char* name, const KX::Vector2<float>& value) {
    if (enterNew(name)) {
        setAttribute("v0", formatFloat(value.x).c_str());
        setAttribute("v1", formatFloat(value.y).c_str());
        leaveNode();
    }
    return 0;
}

// Each channel is divided by 255, so a channel of 128 is stored as 0.501961, and the four results
// are written the same way as saveFloat4.
int SaveGameOutputSerializer::writeColor(const char* name, const KX::Color& value) {
    const float scale = 1.0f / 255.0f;
    const float channels[4] = {value.r() * scale, value.g() * scale, value.b() * scale, value.a() * scale};
    return saveFloat4(name, channels);
}

int SaveGameOutputSerializer::saveFloat4(const char* name, const float* values) {
    if (enterNew(name)) {
        for (int i = 0; i < 4; ++i) {
            setAttribute(kComponentNames[i], formatFloat(values[i]).c_str());
        }
        leaveNode();
    }
    return 0;
}

int SaveGameOutputSerializer::saveFloat4(const char* name, const KX::Rect& value) {
    // The order left, top, right, bottom becomes v0..v3.
    const float values[4] = {value.left, value.top, value.right, value.bottom};
    return saveFloat4(name, values);
}

int SaveGameOutputSerializer::saveByteBox(const char* name, const int8_t* values) {
    if (enterNew(name)) {
        for (int i = 0; i < 4; ++i) {
            // formatInt widens each signed byte to int32_t, so -1 is written as "-1" and not as a
            // character.
            setAttribute(kComponentNames[i], formatInt(values[i]).c_str());
        }
        leaveNode();
    }
    return 0;
}

// On success the list element stays current, so the caller must call leaveNode after writing the
// items.
bool SaveGameOutputSerializer::beginList(const char* name, size_t count) {
    if (!enterNew(name)) {
        return false;
    }
    setAttribute("size", std::to_string(uint32_t(count)).c_str());
    return true;
}

// For example, ("cells", 3) gives "cells_3".
std::string SaveGameOutputSerializer::itemName(const char* name, size_t index) {
    return std::string(name) + "_" + std::to_string(index);
}

int SaveGameOutputSerializer::saveList(const char* name, const std::vector<int32_t>& list) {
    if (!beginList(name, list.size())) {
        return 0;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        saveInt(itemName(name, i).c_str(), list[i]);
    }
    leaveNode();
    return 0;
}

int SaveGameOutputSerializer::saveWString(const char* name, const std::wstring& value) {
    // Stored as UTF-16 code units: characters past the basic plane become pairs.
    std::vector<uint16_t> units;
    // One unit per character is the minimum; each surrogate pair makes the vector grow past this.
    units.reserve(value.size());
    for (wchar_t character : value) {
        const uint32_t code = uint32_t(character);
        // For U+1F600, 0x1F600 - 0x10000 = 0xF600; shifting it right by 10 gives 0x3D, so the high
        // unit is 0xD83D, and its low ten bits are 0x200, so the low unit is 0xDE00.
        if (code >= 0x10000 && code <= 0x10FFFF) {
            units.push_back(uint16_t(0xD800 + ((code - 0x10000) >> 10)));
            units.push_back(uint16_t(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            units.push_back(uint16_t(code));
        }
    }
    if (!beginList(name, units.size())) {
        return 0;
    }
    for (size_t i = 0; i < units.size(); ++i) {
        saveCodeUnit(itemName(name, i).c_str(), units[i]);
    }
    leaveNode();
    return 0;
}

int SaveGameOutputSerializer::saveList(const char* name, const std::vector<std::string>& list) {
    if (!beginList(name, list.size())) {
        return 0;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        saveString(itemName(name, i).c_str(), list[i]);
    }
    leaveNode();
    return 0;
}

// The library calls write several times with consecutive chunks, and appending them builds the
// whole text in order.
class SaveGameOutputSerializer::XmlStringWriter : public pugi::xml_writer {
public:
    void write(const void* data, size_t size) override { mText.append(static_cast<const char*>(data), size); }

    std::string mText;
};

int SaveGameOutputSerializer::saveFile(const char* fileName, int64_t version) {
    const std::string path = SaveFileCodec::fullPath(fileName);
    XmlStringWriter writer;
    mDocument->save(writer);
    if (!SaveFileCodec::writeAtomically(path, SaveFileCodec::encode(writer.mText, version))) {
        // The flush makes the error line appear at once, even when output is buffered.
        std::printf("[SAVEGAME ERROR] Failed to write file %s \n", path.c_str());
        std::fflush(stdout);
        return 1;
    }
    return 0;
}
