// Reads the tables a Lua 5.1 script builds. The script runs once, in a state of
// its own, when it is loaded; values are then read by name with a small
// open-read-close discipline that keeps the Lua stack in step with a depth
// counter. Depth 0 reads globals and leaves the read value on the stack; deeper
// reads pop what they push.
#pragma once

#include "color.h"
#include "rect.h"
#include "vector2.h"

#include <cstdint>
#include <string>

struct lua_State;

namespace KX {

class LuaScript {
public:
    // A walk over the elements of the table on the stack top: while an element
    // is there, its value is on top with its key below it.
    class TableIteration {
    public:
        TableIteration(LuaScript* script, bool element) : mScript(script), mElement(element) {}
        bool hasElement() const { return mElement; }
        // Pops the value and moves on to the next key.
        void next();

    private:
        LuaScript* mScript;
        bool mElement;
    };

    LuaScript();
    ~LuaScript();

    LuaScript(const LuaScript&) = delete;
    LuaScript& operator=(const LuaScript&) = delete;

    // Runs the script (text or precompiled) found by logical name and package
    // in this state; false when it is missing or fails to load or run.
    bool load(const char* name, const char* package);

    bool openTable(const char* name);
    bool openElementTable();
    void closeTable();
    void pushField(const char* key);
    // Drops values from the stack top (what pushField left there).
    void pop(int count = 1);

    bool getString(const char* key, std::string* out);
    bool getBool(const char* key, bool* out);
    // A number (or numeric string) field; out is untouched when it is missing.
    bool getInt(const char* key, int* out);
    bool getFloat(const char* key, float* out);
    bool getVector2(const char* key, Vector2<float>* out);
    bool getRect(const char* key, Rect* out);
    static bool getRectFromScript(Rect* out, const char* scriptName, const char* key, const char* package);
    bool getColor(const char* key, Color* out);

    // The value on the stack top, not popped.
    bool topToString(std::string& out);
    bool topToInteger(uint8_t& out);
    bool toInteger(int& out);
    bool readFloat(float& out);
    bool readInt(int& out);

    // Item index of the table on the stack top; out is untouched on failure.
    bool getArrayNumber(int index, float& out);
    bool getArrayInt(int index, int& out);
    bool getArrayByte(int index, uint8_t& out);
    bool getArrayString(int index, std::string& out);

    TableIteration beginTableIteration();

    int getDepth() const { return mDepth; }
    lua_State* getState() const { return mState; }

private:
    void popField();
    bool fieldNumber(const char* key, double& out);

    lua_State* mState = nullptr;
    int mDepth = 0;
};

} // namespace KX
