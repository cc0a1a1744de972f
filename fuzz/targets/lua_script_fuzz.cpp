// A Lua data script: loaded and run, then its globals read the ways the
// engine reads them (tables by name, nested tables, arrays, iteration).
#include "fuzz_support.h"

#include "lua_script_2.h"

namespace {

// Names the engine's own scripts use for their tables and values.
const char* const kNames[] = {"t", "config", "sprites", "frames", "files", "fonts", "pos", "rect", "color",
                              "name", "size", "x", "y", "key", "scale", "value", "list", "anim"};

// Asks every name for every value kind, so each global is read as a string, bool, vector, rect and
// colour whatever type it really holds. The results are discarded.
void readValues(KX::LuaScript& script) {
    std::string text;
    bool flag = false;
    KX::Vector2<float> vector;
    KX::Rect rect;
    KX::Color color;
    for (const char* name : kNames) {
        script.getString(name, &text);
        script.getBool(name, &flag);
        script.getVector2(name, &vector);
        script.getRect(name, &rect);
        script.getColor(name, &color);
    }
}

// Works on whichever table is currently open on the script. Indices 0 to 4 include 0, which lies
// below Lua's first array index.
void readTable(KX::LuaScript& script, int depth) {
    readValues(script);
    float number = 0.0f;
    int integer = 0;
    uint8_t byte = 0;
    std::string text;
    for (int i = 0; i <= 4; ++i) {
        script.getArrayNumber(i, number);
        script.getArrayInt(i, integer);
        script.getArrayByte(i, byte);
        script.getArrayString(i, text);
    }
    int elements = 0;
    // Depth is capped at 3 and each table at 32 elements, so deep or self-nested tables stay
    // bounded.
    for (auto it = script.beginTableIteration(); it.hasElement() && elements < 32; it.next(), ++elements) {
        script.topToString(text);
        script.topToInteger(byte);
        script.toInteger(integer);
        script.readFloat(number);
        script.readInt(integer);
        // closeTable is called only when openElementTable succeeded, which keeps opens and closes
        // paired.
        if (depth < 3 && script.openElementTable()) {
            readTable(script, depth + 1);
            script.closeTable();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KXFuzz::setUp();
    KXFuzz::writeContentFile("fuzz", "fuzz.lua", data, size);
    KXFuzz::guarded([&] {
        KX::LuaScript script;
        // A missing Lua state or a failed load ends the input early, before any read.
        if (!script.getState()) {
            return;
        }
        if (!script.load("fuzz", "default")) {
            return;
        }
        readValues(script);
        for (const char* name : kNames) {
            // Each name is tried as a global table; only the ones that open are walked and then
            // closed.
            if (script.openTable(name)) {
                readTable(script, 0);
                script.closeTable();
            }
        }
    });
    return 0;
}
