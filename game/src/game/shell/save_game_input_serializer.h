// Reads records from a parsed document. Every reader looks for the member's
// element under the current node and returns 0 when it was found, 1 when it
// is absent (the member then keeps its value). A missing int, unsigned,
// bool, float, code-unit or record element prints "[SAVEGAME ERROR] Failed to
// open node <name>" to standard output; the read always carries on.
#pragma once

#include "game/shell/save_game_serializer.h"

#include "color.h"
#include "rect.h"
#include "vector2.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

class SaveGameInputSerializer : public SaveGameSerializer {
public:
    // List sizes above this are refused as broken data.
    static constexpr int32_t kMaxListSize = 65536;
    // Configuration files above this are refused rather than read whole.
    static constexpr int kMaxConfigSize = 16 * 1024 * 1024;

    SaveGameInputSerializer() = default;

    bool isOutput() const override { return false; }

    // Fills the document from a resource of the package "default" and moves
    // to its "root" element: 0 on success, 1 (with a log line) when the file
    // is missing, too large, unreadable or not XML.
    int loadConfig(const char* resourceName);
    // Parses XML bytes (copied) and moves to "root": 0 on success, 1 when
    // they do not parse.
    int parse(const char* bytes, size_t size);
    // Reads a save file of the per-user data folder (see SaveFileCodec) and
    // moves to its "root" element (null when it has none). Version 11 is
    // accepted besides the expected one. 0 on success, 1 when the file was
    // opened but rejected, 2 when it cannot be opened; each rejection prints
    // a "[SAVEGAME ERROR]" line to standard output and leaves no current node.
    int loadFile(const char* fileName, int32_t expectedVersion);

    int loadInt(const char* name, int32_t& value);
    int loadUInt(const char* name, uint32_t& value);
    int loadBool(const char* name, bool& value);
    int loadFloat(const char* name, float& value);
    int loadString(const char* name, std::string& value);
    int loadCodeUnit(const char* name, uint16_t& value);
    int loadIntPair(const char* name, KX::Vector2<int32_t>& value);
    int loadVector2(const char* name, KX::Vector2<float>& value);
    int readColor(const char* name, KX::Color& value);
    // Four floats in member order.
    int loadFloat4(const char* name, float* values);
    int loadFloat4(const char* name, KX::Rect& value);
    // Four signed bytes in member order.
    int loadByteBox(const char* name, int8_t* values);
    // A wide string stored as a list of UTF-16 code units.
    int loadWString(const char* name, std::wstring& value);

    template <class Record>
        requires requires(Record& record, SaveGameInputSerializer& in) { record.load(in); }
    int loadObject(const char* name, Record& record) {
        if (!enterMember(name, true)) {
            return 1;
        }
        record.load(*this);
        leaveNode();
        return 0;
    }

    // Reads the child "LevelInfo" of the current node into the record: 0,
    // or 1 (with the open-node message) when it is missing.
    int loadLevelInfo(ISaveGameRecord& info) { return loadObject("LevelInfo", info); }

    // Lists: the element's "size" sets the length (surplus items dropped, new
    // ones default-constructed); a missing item keeps its default value.
    template <class Record>
        requires requires(Record& record, SaveGameInputSerializer& in) { record.load(in); }
    int loadList(const char* name, std::vector<Record>& list) {
        int32_t count = 0;
        if (!beginList(name, count)) {
            return 1;
        }
        list.resize(size_t(count));
        for (int32_t i = 0; i < count; ++i) {
            loadObject(itemName(name, i).c_str(), list[size_t(i)]);
        }
        leaveNode();
        return 0;
    }
    int loadList(const char* name, std::vector<int32_t>& list);
    // An item without "v" is an empty string.
    int loadList(const char* name, std::vector<std::string>& list);
    // Items of four signed bytes (boxes of cells), read silently.
    template <class Box>
        requires(std::is_trivially_copyable_v<Box> && sizeof(Box) == 4 && !std::is_arithmetic_v<Box> &&
                 !requires(Box& box, SaveGameInputSerializer& in) { box.load(in); })
    int loadList(const char* name, std::vector<Box>& list) {
        int32_t count = 0;
        if (!beginList(name, count)) {
            return 1;
        }
        list.resize(size_t(count));
        for (int32_t i = 0; i < count; ++i) {
            loadByteBox(itemName(name, i).c_str(), reinterpret_cast<int8_t*>(&list[size_t(i)]));
        }
        leaveNode();
        return 0;
    }

    // One reader name for every member type, picked by overload: the other
    // half of the writer's field(), so one field list serves both directions.
    int field(const char* name, int32_t& value) { return loadInt(name, value); }
    int field(const char* name, uint32_t& value) { return loadUInt(name, value); }
    int field(const char* name, bool& value) { return loadBool(name, value); }
    int field(const char* name, float& value) { return loadFloat(name, value); }
    int field(const char* name, std::string& value) { return loadString(name, value); }
    int field(const char* name, uint16_t& value) { return loadCodeUnit(name, value); }
    int field(const char* name, KX::Vector2<int32_t>& value) { return loadIntPair(name, value); }
    int field(const char* name, KX::Vector2<float>& value) { return loadVector2(name, value); }
    int field(const char* name, KX::Color& value) { return readColor(name, value); }
    int field(const char* name, float (&values)[4]) { return loadFloat4(name, values); }
    int field(const char* name, KX::Rect& value) { return loadFloat4(name, value); }
    int field(const char* name, int8_t (&values)[4]) { return loadByteBox(name, values); }
    int field(const char* name, std::wstring& value) { return loadWString(name, value); }
    template <class Record>
        requires requires(Record& record, SaveGameInputSerializer& in) { record.load(in); }
    int field(const char* name, Record& record) {
        return loadObject(name, record);
    }
    template <class Item> int field(const char* name, std::vector<Item>& list) { return loadList(name, list); }
    // A fixed row of numbers stored as a list: a longer list fills only the
    // row, the places a shorter one does not reach take `pad`, and a missing
    // list keeps the row as it was.
    template <size_t N> int field(const char* name, int32_t (&values)[N], int32_t pad) {
        std::vector<int32_t> list(values, values + N);
        const int result = loadList(name, list);
        if (result == 0) {
            for (size_t i = 0; i < N; ++i) {
                values[i] = i < list.size() ? list[i] : pad;
            }
        }
        return result;
    }

    // The text conversions of the reader, shared with code that reads the
    // same model by hand.
    static int32_t toInt(const char* text);
    static uint32_t toUInt(const char* text);
    static bool toBool(const char* text);
    static float toFloat(const char* text);

private:
    // Moves into the member's element; false (and the open-node message when
    // asked) when it is absent.
    bool enterMember(const char* name, bool reportMissing);
    // Finds the list's element, reads and checks its size and moves into it.
    bool beginList(const char* name, int32_t& count);
    // "<name>_<index>".
    static std::string itemName(const char* name, int32_t index);
    // The text of an attribute of the current node; null when it is absent.
    const char* attributeText(const char* attribute) const;
    // Reads a scalar's "v" text: false when the element is absent.
    bool readScalar(const char* name, const char*& text);
};
