// Builds a document from records: one top-level element "root", under which
// each writer appends the member's element (an element of the same name
// already present is not replaced).
#pragma once

#include "game/shell/save_game_serializer.h"

#include "color.h"
#include "rect.h"
#include "vector2.h"

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

class SaveGameOutputSerializer : public SaveGameSerializer {
public:
    SaveGameOutputSerializer();

    bool isOutput() const override { return true; }

    // The document as XML text.
    std::string toXml() const;

    // Collects the document text written through the XML library.
    class XmlStringWriter;

    // Writes the document as a save file in the per-user data folder (see
    // SaveFileCodec), replacing any old file only once the new one is whole.
    // 0 on success; 1, with a "[SAVEGAME ERROR]" line, when it cannot be written.
    int saveFile(const char* fileName, int64_t version);

    int saveInt(const char* name, int32_t value);
    int saveUInt(const char* name, uint32_t value);
    int saveBool(const char* name, bool value);
    int saveFloat(const char* name, float value);
    int saveString(const char* name, const std::string& value);
    int saveCodeUnit(const char* name, uint16_t value);
    int saveIntPair(const char* name, const KX::Vector2<int32_t>& value);
    int saveVector2(const char* name, const KX::Vector2<float>& value);
    int writeColor(const char* name, const KX::Color& value);
    int saveFloat4(const char* name, const float* values);
    int saveFloat4(const char* name, const KX::Rect& value);
    int saveByteBox(const char* name, const int8_t* values);
    int saveWString(const char* name, const std::wstring& value);

    template <class Record>
        requires requires(Record& record, SaveGameOutputSerializer& out) { record.save(out); }
    int saveObject(const char* name, Record& record) {
        if (!enterNew(name)) {
            return 0;
        }
        record.save(*this);
        leaveNode();
        return 0;
    }

    template <class Record>
        requires requires(Record& record, SaveGameOutputSerializer& out) { record.save(out); }
    int saveList(const char* name, std::vector<Record>& list) {
        if (!beginList(name, list.size())) {
            return 0;
        }
        for (size_t i = 0; i < list.size(); ++i) {
            saveObject(itemName(name, i).c_str(), list[i]);
        }
        leaveNode();
        return 0;
    }
    int saveList(const char* name, const std::vector<int32_t>& list);
    int saveList(const char* name, const std::vector<std::string>& list);
    template <class Box>
        requires(std::is_trivially_copyable_v<Box> && sizeof(Box) == 4 && !std::is_arithmetic_v<Box> &&
                 !requires(Box& box, SaveGameOutputSerializer& out) { box.save(out); })
    int saveList(const char* name, const std::vector<Box>& list) {
        if (!beginList(name, list.size())) {
            return 0;
        }
        for (size_t i = 0; i < list.size(); ++i) {
            saveByteBox(itemName(name, i).c_str(), reinterpret_cast<const int8_t*>(&list[i]));
        }
        leaveNode();
        return 0;
    }

    // One writer name for every member type, picked by overload, so that a
    // record lists its members once, in stored order, in a member template
    //     template <class Io> int fields(Io& io) { io.field("mA", mA); return io.field("mB", mB); }
    // that its save() runs with this serialiser and its load() with the reader.
    int field(const char* name, int32_t& value) { return saveInt(name, value); }
    int field(const char* name, uint32_t& value) { return saveUInt(name, value); }
    int field(const char* name, bool& value) { return saveBool(name, value); }
    int field(const char* name, float& value) { return saveFloat(name, value); }
    int field(const char* name, std::string& value) { return saveString(name, value); }
    int field(const char* name, uint16_t& value) { return saveCodeUnit(name, value); }
    int field(const char* name, KX::Vector2<int32_t>& value) { return saveIntPair(name, value); }
    int field(const char* name, KX::Vector2<float>& value) { return saveVector2(name, value); }
    int field(const char* name, KX::Color& value) { return writeColor(name, value); }
    int field(const char* name, float (&values)[4]) { return saveFloat4(name, values); }
    int field(const char* name, KX::Rect& value) { return saveFloat4(name, value); }
    int field(const char* name, int8_t (&values)[4]) { return saveByteBox(name, values); }
    int field(const char* name, std::wstring& value) { return saveWString(name, value); }
    template <class Record>
        requires requires(Record& record, SaveGameOutputSerializer& out) { record.save(out); }
    int field(const char* name, Record& record) {
        return saveObject(name, record);
    }
    template <class Item> int field(const char* name, std::vector<Item>& list) { return saveList(name, list); }
    // A fixed row of numbers, stored as a list of its length; `pad` is the
    // reader's.
    template <size_t N> int field(const char* name, int32_t (&values)[N], int32_t pad) {
        (void)pad;
        return saveList(name, std::vector<int32_t>(values, values + N));
    }

private:
    // Appends the member's element and makes it current; false when the
    // document could not take it.
    bool enterNew(const char* name);
    bool beginList(const char* name, size_t count);
    static std::string itemName(const char* name, size_t index);
    void setAttribute(const char* attribute, const char* text);
    int saveScalarText(const char* name, const char* text);
};
