/*
 * Reads XML save and config data into records by name. loadFile() decodes and parses a save file,
 * and loadConfig() parses a packaged resource; both point mCurrentNode at the "root" element. Each
 * load call then enters the named child of the current node, reads its attributes and calls
 * leaveNode(), so calls nest as records do and every enter must be matched by a leave. The
 * converters give 0 or false for absent attributes. A list is a node with a "size" attribute and
 * children named name_0, name_1 and so on.
 */
#include "game/shell/save_game_input_serializer.h"

#include "game/shell/save_file_codec.h"

#include "file.h"
#include "file_system.h"
#include "log_system.h"

#include <pugixml.hpp>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

pugi::xml_node toNode(pugi::xml_node_struct* node) { return pugi::xml_node(node); }

void reportMissingNode(const char* name) {
    std::printf("[SAVEGAME ERROR] Failed to open node %s \n", name);
    std::fflush(stdout);
}

// The magnitude of a number after an optional sign: "0x" or "0X" selects base
// 16, otherwise base 10; trailing characters are ignored and text without
// digits gives 0. Saturates at ULLONG_MAX.
unsigned long long parseMagnitude(const char* text, bool& negative) {
    // Leading blanks are skipped, as strtoull would skip them.
    while (*text && std::isspace(static_cast<unsigned char>(*text))) {
        ++text;
    }
    negative = *text == '-';
    if (negative || *text == '+') {
        ++text;
    }
    int base = 10;
    // Example: "-0x1F" sets negative and gives 31.
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text += 2;
    }
    // Only digits may follow: strtoull would accept another sign or blanks.
    const bool digit = base == 16 ? std::isxdigit(static_cast<unsigned char>(*text)) != 0
                                  : std::isdigit(static_cast<unsigned char>(*text)) != 0;
    // Text with no digit after the sign and prefix gives 0: "+-5" and "0x" alone both read as 0.
    if (!digit) {
        return 0;
    }
    // errno is cleared first because strtoull only sets it, so an ERANGE left by an earlier call
    // would otherwise read as overflow here.
    errno = 0;
    unsigned long long value = std::strtoull(text, nullptr, base);
    if (errno == ERANGE) {
        value = ULLONG_MAX;
    }
    return value;
}

} // namespace

int32_t SaveGameInputSerializer::toInt(const char* text) {
    if (!text) {
        return 0;
    }
    bool negative = false;
    const unsigned long long magnitude = parseMagnitude(text, negative);
    if (negative) {
        // The negative limit is one larger than the positive one: "-2147483648" gives INT32_MIN
        // exactly, and any larger magnitude saturates there too.
        return magnitude >= 0x80000000ull ? INT32_MIN : -int32_t(magnitude);
    }
    return magnitude >= 0x7FFFFFFFull ? INT32_MAX : int32_t(magnitude);
}

uint32_t SaveGameInputSerializer::toUInt(const char* text) {
    if (!text) {
        return 0;
    }
    bool negative = false;
    unsigned long long magnitude = parseMagnitude(text, negative);
    // Saturation comes before the sign: "5000000000" gives UINT32_MAX, while "-1" gives magnitude
    // 1 and then 4294967295.
    if (magnitude > UINT32_MAX) {
        return UINT32_MAX;
    }
    // As the C library does for unsigned results: a "-" negates modulo 2^32.
    return negative ? uint32_t(0u - uint32_t(magnitude)) : uint32_t(magnitude);
}

bool SaveGameInputSerializer::toBool(const char* text) {
    if (!text) {
        return false;
    }
    const char first = text[0];
    // Only the first character counts: "1", "true" and "Yes" read as true, as does "10", while "0"
    // and "false" read as false.
    return first == '1' || first == 't' || first == 'T' || first == 'y' || first == 'Y';
}

// strtod parses what it can from the start, and text without a number gives 0.
float SaveGameInputSerializer::toFloat(const char* text) { return text ? float(std::strtod(text, nullptr)) : 0.0f; }

int SaveGameInputSerializer::parse(const char* bytes, size_t size) {
    // The old document is dropped first, so a failed parse never leaves the nodes of an earlier
    // file reachable.
    mDocument->reset();
    mCurrentNode = nullptr;
    pugi::xml_parse_result result = mDocument->load_buffer(bytes, size);
    if (!result) {
        mDocument->reset();
        return 1;
    }
    // Without a "root" element the current node is null; pugixml then returns empty nodes, so
    // later reads fail as missing.
    mCurrentNode = mDocument->child("root").internal_object();
    return 0;
}

int SaveGameInputSerializer::loadConfig(const char* resourceName) {
    mDocument->reset();
    mCurrentNode = nullptr;
    // Configs come from the packaged "default" resources, not from the per-user folder.
    std::unique_ptr<KX::File> file(KX::FileSystem::checkInstance()->openFile("default", resourceName));
    if (!file) {
        KX::writeLog("ERROR:Can't load PuzzleProperties::loadConfig config xml %s", resourceName);
        return 1;
    }
    const int size = file->size();
    if (size < 0 || size > kMaxConfigSize) {
        KX::writeLog("ERROR:Can't load PuzzleProperties::loadConfig config xml %s", resourceName);
        return 1;
    }
    // One extra byte holds the terminator written after the data.
    std::unique_ptr<char[]> buffer(new char[size_t(size) + 1]);
    // A file that gives fewer bytes than its size is not parsed: the rest of
    // the buffer was never written.
    const int filled = KX::readWhole(*file, buffer.get(), size);
    buffer[size_t(filled)] = '\0';
    file.reset();
    if (filled != size || parse(buffer.get(), size_t(filled)) != 0) {
        KX::writeLog("ERROR:Can't parse XML file %s", resourceName);
        return 1;
    }
    return 0;
}

bool SaveGameInputSerializer::enterMember(const char* name, bool reportMissing) {
    // Only direct children of the current node are searched, and with duplicate names pugixml's
    // child() returns the first.
    pugi::xml_node child = toNode(mCurrentNode).child(name);
    if (!child) {
        if (reportMissing) {
            reportMissingNode(name);
        }
        return false;
    }
    mCurrentNode = child.internal_object();
    return true;
}

const char* SaveGameInputSerializer::attributeText(const char* attribute) const {
    pugi::xml_attribute found = toNode(mCurrentNode).attribute(attribute);
    return found ? found.value() : nullptr;
}

bool SaveGameInputSerializer::readScalar(const char* name, const char*& text) {
    // Scalars report a missing node, whereas strings, pairs, colours, boxes and lists fail without
    // a message.
    if (!enterMember(name, true)) {
        return false;
    }
    // A node without a "v" attribute still succeeds, and the converters turn the null text into 0
    // or false.
    text = attributeText("v");
    leaveNode();
    return true;
}

int SaveGameInputSerializer::loadInt(const char* name, int32_t& value) {
    const char* text = nullptr;
    if (!readScalar(name, text)) {
        return 1;
    }
    value = toInt(text);
    return 0;
}

int SaveGameInputSerializer::loadUInt(const char* name, uint32_t& value) {
    const char* text = nullptr;
    if (!readScalar(name, text)) {
        return 1;
    }
    value = toUInt(text);
    return 0;
}

int SaveGameInputSerializer::loadBool(const char* name, bool& value) {
    const char* text = nullptr;
    if (!readScalar(name, text)) {
        return 1;
    }
    value = toBool(text);
    return 0;
}

int SaveGameInputSerializer::loadFloat(const char* name, float& value) {
    const char* text = nullptr;
    if (!readScalar(name, text)) {
        return 1;
    }
    value = toFloat(text);
    return 0;
}

int SaveGameInputSerializer::loadCodeUnit(const char* name, uint16_t& value) {
    const char* text = nullptr;
    if (!readScalar(name, text)) {
        return 1;
    }
    // Only the low 16 bits are kept: 65537 becomes 1.
    value = uint16_t(toUInt(text));
    return 0;
}

int SaveGameInputSerializer::loadString(const char* name, std::string& value) {
    if (!enterMember(name, false)) {
        return 1;
    }
    const char* text = attributeText("v");
    // An absent "v" gives an empty string rather than a failure.
    value = text ? text : "";
    leaveNode();
    return 0;
}

int SaveGameInputSerializer::loadIntPair(const char* name, KX::Vector2<int32_t>& value) {
    if (!enterMember(name, false)) {
        return 1;
    }
    value.x = toInt(attributeText("v0"));
    value.y = toInt(attributeText("v1"));
    leaveNode();
    return 0;
}

int SaveGameInputSerializer::loadVector2(const char* name, KX::Vector2<float>& value) {
    if (!enterMember(name, false)) {
        return 1;
    }
    value.x = toFloat(attributeText("v0"));
    value.y = toFloat(attributeText("v1"));
    leaveNode();
    return 0;
}

namespace {

// A channel written from a byte is that byte over 255 to six digits, which
// can fall just below the byte's exact fraction (48 is written 0.188235,
// 47.99993 when scaled back). Truncated, it would read as the byte below, and
// each save and load would darken the colour by a step; a fraction that near
// a whole byte is taken as that byte. Others truncate as colours do.
uint8_t channelByte(float fraction, uint8_t truncated) {
    const float scaled = fraction * 255.0f;
    const float nearest = std::round(scaled);
    // Example: 0.188235 scales to 47.99993, within 0.001 of 48, so 48 is used. A fraction below 0
    // or above 1 falls back to the truncated byte.
    if (std::fabs(scaled - nearest) < 0.001f && nearest >= 0.0f && nearest <= 255.0f) {
        return uint8_t(nearest);
    }
    return truncated;
}

} // namespace

int SaveGameInputSerializer::readColor(const char* name, KX::Color& value) {
    if (!enterMember(name, false)) {
        return 1;
    }
    const float r = toFloat(attributeText("v0"));
    const float g = toFloat(attributeText("v1"));
    const float b = toFloat(attributeText("v2"));
    const float a = toFloat(attributeText("v3"));
    // The float constructor gives the truncated byte for each channel that is not near a whole
    // byte.
    const KX::Color truncated(r, g, b, a);
    value = KX::Color::fromBytes(channelByte(r, truncated.r()), channelByte(g, truncated.g()),
                                 channelByte(b, truncated.b()), channelByte(a, truncated.a()));
    leaveNode();
    return 0;
}

int SaveGameInputSerializer::loadFloat4(const char* name, float* values) {
    if (!enterMember(name, false)) {
        return 1;
    }
    static const char* const kNames[4] = {"v0", "v1", "v2", "v3"};
    for (int i = 0; i < 4; ++i) {
        values[i] = toFloat(attributeText(kNames[i]));
    }
    leaveNode();
    return 0;
}

int SaveGameInputSerializer::loadFloat4(const char* name, KX::Rect& value) {
    // The rect's values are passed in, but on success each is overwritten and a missing attribute
    // gives 0; only a missing node leaves the rect unchanged.
    float values[4] = {value.left, value.top, value.right, value.bottom};
    const int result = loadFloat4(name, values);
    value = KX::Rect(values[0], values[1], values[2], values[3]);
    return result;
}

int SaveGameInputSerializer::loadByteBox(const char* name, int8_t* values) {
    if (!enterMember(name, false)) {
        return 1;
    }
    static const char* const kNames[4] = {"v0", "v1", "v2", "v3"};
    for (int i = 0; i < 4; ++i) {
        // Each value keeps its low 8 bits taken as signed: 200 becomes -56 and -1 stays -1.
        values[i] = int8_t(uint8_t(uint32_t(toInt(attributeText(kNames[i])))));
    }
    leaveNode();
    return 0;
}

bool SaveGameInputSerializer::beginList(const char* name, int32_t& count) {
    if (!enterMember(name, false)) {
        return false;
    }
    count = toInt(attributeText("size"));
    if (count < 0 || count > kMaxListSize) {
        // A broken size would otherwise allocate without bound.
        std::printf("[SAVEGAME ERROR] Bad list size %d in node %s \n", count, name);
        std::fflush(stdout);
        // Leaving on refusal keeps the enter and leave calls paired, since callers return at once
        // without leaving.
        leaveNode();
        return false;
    }
    return true;
}

std::string SaveGameInputSerializer::itemName(const char* name, int32_t index) {
    // Example: item 2 of "mIds" is the child node "mIds_2".
    return std::string(name) + "_" + std::to_string(index);
}

int SaveGameInputSerializer::loadList(const char* name, std::vector<int32_t>& list) {
    int32_t count = 0;
    if (!beginList(name, count)) {
        return 1;
    }
    // resize keeps existing entries, so a missing item keeps its old value; only entries beyond
    // the old size start at 0.
    list.resize(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        loadInt(itemName(name, i).c_str(), list[size_t(i)]);
    }
    leaveNode();
    return 0;
}

int SaveGameInputSerializer::loadWString(const char* name, std::wstring& value) {
    int32_t count = 0;
    if (!beginList(name, count)) {
        return 1;
    }
    // Units missing from the file stay 0.
    std::vector<uint16_t> units(size_t(count), 0);
    for (int32_t i = 0; i < count; ++i) {
        loadCodeUnit(itemName(name, i).c_str(), units[size_t(i)]);
    }
    leaveNode();
    // UTF-16 pairs become one character; a lone surrogate stays as it is.
    value.clear();
    for (size_t i = 0; i < units.size(); ++i) {
        const uint32_t unit = units[i];
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] < 0xE000) {
            // Example: the pair 0xD83D, 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            value.push_back(wchar_t(0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00u)));
            ++i;
        } else {
            value.push_back(wchar_t(unit));
        }
    }
    return 0;
}

int SaveGameInputSerializer::loadList(const char* name, std::vector<std::string>& list) {
    int32_t count = 0;
    if (!beginList(name, count)) {
        return 1;
    }
    // assign empties every entry first, so a missing item reads as an empty string and not as the
    // list's old content.
    list.assign(size_t(count), std::string());
    for (int32_t i = 0; i < count; ++i) {
        loadString(itemName(name, i).c_str(), list[size_t(i)]);
    }
    leaveNode();
    return 0;
}

int SaveGameInputSerializer::loadFile(const char* fileName, int32_t expectedVersion) {
    mDocument->reset();
    mCurrentNode = nullptr;
    const std::string path = SaveFileCodec::fullPath(fileName);
    std::string bytes;
    const int read = SaveFileCodec::readWhole(path, bytes);
    if (read == 1 || read == 2) {
        // A file there that cannot be read is not a missing one: 1 keeps
        // callers from writing over what it may still hold.
        std::printf("[SAVEGAME ERROR] Failed to open file %s \n", path.c_str());
        std::fflush(stdout);
        return read;
    }
    std::string plain;
    const SaveFileCodec::Status status =
        read == 0 ? SaveFileCodec::decode(bytes, expectedVersion, plain) : SaveFileCodec::Status::WrongSize;
    const char* problem = nullptr;
    switch (status) {
    case SaveFileCodec::Status::WrongSize:
        problem = "Wrong file size";
        break;
    case SaveFileCodec::Status::WrongVersion:
        problem = "Wrong file version";
        break;
    case SaveFileCodec::Status::WrongChecksum:
        problem = "Wrong checksumm";
        break;
    case SaveFileCodec::Status::Ok:
        break;
    }
    if (problem) {
        std::printf("[SAVEGAME ERROR] %s %s \n", problem, path.c_str());
        std::fflush(stdout);
        // Every decode problem returns 1; only a missing file gives 2.
        return 1;
    }
    // load_buffer copies the text, so plain may go out of scope when this returns.
    pugi::xml_parse_result result = mDocument->load_buffer(plain.data(), plain.size());
    if (!result) {
        mDocument->reset();
        std::printf("[SAVEGAME ERROR] Failed to parse xml data: %s \n", result.description());
        std::fflush(stdout);
        return 1;
    }
    // Lookups start at the root element, as in parse().
    mCurrentNode = mDocument->child("root").internal_object();
    return 0;
}
