/*
 * Reads configuration values out of a Lua state. load runs a script from the file system into the
 * globals, and the get calls read fields of the current table. mDepth counts the tables opened by
 * openTable and openElementTable. At depth 0, fields are looked up in the globals; above 0, the
 * current table is the stack top and popField removes each field read from it. Numbers pass
 * through clamped truncation helpers, and a failed read leaves its output zeroed or default.
 * Rectangles that name another script load that script, with a per-thread counter bounding how
 * deep this goes.
 */
#include "lua_script_2.h"

#include "file.h"
#include "file_system.h"
#include "log_system.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <climits>
#include <cmath>
#include <cstring>

namespace KX {

namespace {

// Indirect rectangles name other scripts; a loop of them must end somewhere.
constexpr int kMaxRectIndirection = 8;
// This is per thread, so each thread's chain of getRectFromScript calls is counted on its own. It
// rises before another script loads and falls after, so it holds the current nesting depth.
thread_local int tRectIndirection = 0;

// Lua numbers truncate toward zero; values an int cannot hold are clamped
// rather than left to the undefined behaviour of the conversion.
int truncateToInt(lua_Number value) {
    if (std::isnan(value)) {
        return 0;
    }
    // 3e9 clamps to INT_MAX; in range, -3.7 truncates toward zero to -3.
    if (value >= 2147483647.0) {
        return INT_MAX;
    }
    if (value <= -2147483648.0) {
        return INT_MIN;
    }
    return int(value);
}

uint8_t truncateToByte(lua_Number value) {
    // Beyond about 9e18 the int64_t conversion could not hold the value, so such values give 0. In
    // range only the low byte is kept: 300 becomes 44 and -1 becomes 255.
    if (std::isnan(value) || std::fabs(value) >= 9.0e18) {
        return 0;
    }
    return uint8_t(int64_t(value) & 0xFF);
}

bool numberAt(lua_State* state, int index, lua_Number& out) {
    // lua_isnumber also accepts strings that convert to numbers, and lua_tonumber converts them,
    // so "12" reads as 12.
    if (!lua_isnumber(state, index)) {
        return false;
    }
    out = lua_tonumber(state, index);
    return true;
}

// Reads entry `index` of the table on top of the stack as a number and leaves
// the stack as it was.
bool arrayNumberAt(lua_State* state, int index, lua_Number& out) {
    if (lua_gettop(state) == 0 || !lua_istable(state, -1)) {
        return false;
    }
    // Room for the element pushed next.
    lua_checkstack(state, 2);
    lua_rawgeti(state, -1, index);
    bool ok = numberAt(state, -1, out);
    lua_pop(state, 1);
    return ok;
}

bool textAt(lua_State* state, int index, std::string& out) {
    int type = lua_type(state, index);
    // Numbers are accepted as text too. lua_tolstring turns such a number into a string in place
    // on the stack.
    if (type != LUA_TSTRING && type != LUA_TNUMBER) {
        return false;
    }
    size_t length = 0;
    const char* text = lua_tolstring(state, index, &length);
    out.assign(text, length);
    return true;
}

// Runs under lua_pcall with the table and key as its two arguments. lua_gettable replaces the key
// with the value, which becomes the single result.
int protectedGet(lua_State* state) {
    lua_gettable(state, 1);
    return 1;
}

// Expects the error message on top of the stack and pops it, so the stack is as it was before the
// failed call.
void logLuaError(lua_State* state, const char* name) {
    const char* message = lua_tostring(state, -1);
    if (LogSystem::instance()) {
        writeLog("ERROR: Lua script '%s': %s", name, message ? message : "(no message)");
    }
    lua_pop(state, 1);
}

} // namespace

// Pops the current value but keeps the key for lua_next, which pushes the next pair. When lua_next
// returns 0 it has popped the key, and the table is back on top.
void LuaScript::TableIteration::next() {
    if (!mElement) {
        return;
    }
    lua_State* state = mScript->mState;
    lua_pop(state, 1);
    mElement = lua_next(state, -2) != 0;
}

LuaScript::LuaScript() {
    mState = luaL_newstate();
    if (mState) {
        // If the state could not be created it stays null, and every load then returns false.
        luaL_openlibs(mState);
    }
}

LuaScript::~LuaScript() {
    if (mState) {
        lua_close(mState);
    }
}

bool LuaScript::load(const char* name, const char* package) {
    if (!mState || !name || !package) {
        return false;
    }
    File* file = FileSystem::checkInstance()->openFile(package, name);
    if (!file) {
        return false;
    }
    int size = file->size();
    if (size < 0) {
        size = 0;
    }
    // The extra byte holds the terminator that strlen needs on the text path.
    char* buffer = new char[size_t(size) + 1];
    int total = 0;
    // Reads until the whole size has arrived. A read of 0 or less stops the loop, and the size
    // check below refuses the file.
    while (total < size) {
        int got = file->read(buffer + total, size - total);
        if (got <= 0) {
            break;
        }
        total += got;
    }
    delete file;
    if (total != size) {
        // A file that stops short is damaged; running half a script would
        // leave half its tables.
        if (LogSystem::instance()) {
            writeLog("ERROR: Lua script '%s' could not be read whole", name);
        }
        delete[] buffer;
        return false;
    }
    buffer[size] = '\0';
    lua_checkstack(mState, 4);

    bool loaded = false;
    // A first byte of ESC marks a precompiled Lua chunk; anything else is treated as script text.
    if (size > 0 && buffer[0] == '\x1b') {
        // A precompiled chunk counts as loaded once it loads, whatever it does
        // when it runs.
        if (luaL_loadbuffer(mState, buffer, size_t(size) + 1, name) == 0) {
            loaded = true;
            if (lua_pcall(mState, 0, LUA_MULTRET, 0) != 0) {
                logLuaError(mState, name);
            }
        } else {
            logLuaError(mState, name);
        }
    } else {
        // Text is measured with strlen, so anything after an embedded zero byte is never run.
        if (luaL_loadbuffer(mState, buffer, strlen(buffer), buffer) == 0) {
            if (lua_pcall(mState, 0, LUA_MULTRET, 0) == 0) {
                loaded = true;
            } else {
                logLuaError(mState, name);
            }
        } else {
            logLuaError(mState, name);
        }
    }
    delete[] buffer;
    return loaded;
}

void LuaScript::pushField(const char* key) {
    lua_checkstack(mState, 4);
    // At depth 0 the field comes from the global table; otherwise it comes from the table on top
    // of the stack.
    int table = mDepth > 0 ? lua_gettop(mState) : LUA_GLOBALSINDEX;
    // A non-table on top yields nil, so the caller sees a failed read rather than a Lua error.
    if (mDepth > 0 && !lua_istable(mState, table)) {
        lua_pushnil(mState);
        return;
    }
    // Without a metatable a raw get is the same get and cannot raise an
    // error; with one, an __index that fails must not take the process down.
    if (!lua_getmetatable(mState, table)) {
        lua_pushstring(mState, key);
        lua_rawget(mState, table);
        return;
    }
    // Drops the metatable that lua_getmetatable pushed.
    lua_pop(mState, 1);
    lua_pushcfunction(mState, protectedGet);
    lua_pushvalue(mState, table);
    lua_pushstring(mState, key);
    // On error the message is replaced by nil, so exactly one value is pushed in every case.
    if (lua_pcall(mState, 2, 1, 0) != 0) {
        lua_pop(mState, 1);
        lua_pushnil(mState);
    }
}

void LuaScript::pop(int count) {
    int top = lua_gettop(mState);
    // Pops no more than the stack holds: pop(5) with 3 values pops 3.
    lua_pop(mState, count < top ? count : top);
}

void LuaScript::popField() {
    if (mDepth > 0) {
        lua_pop(mState, 1);
    }
}

bool LuaScript::openTable(const char* name) {
    if (!name) {
        return false;
    }
    pushField(name);
    // On success the field stays on the stack as the new current table and mDepth rises. Otherwise
    // the pushed value is removed again.
    if (lua_istable(mState, -1)) {
        ++mDepth;
        return true;
    }
    popField();
    return false;
}

bool LuaScript::openElementTable() {
    if (mDepth == 0) {
        assertFailed("KX", "Невозможно читать текущую таблицу из глобального пространства.", "lua_script_2",
                     144);
        breakpointTrap();
    }
    if (!lua_istable(mState, -1)) {
        return false;
    }
    lua_checkstack(mState, 2);
    // Pushes a copy of the top table, so that closeTable later pops the copy and leaves the
    // original value in place.
    lua_pushvalue(mState, -1);
    ++mDepth;
    return true;
}

void LuaScript::closeTable() {
    if (mDepth == 0) {
        assertFailed("KX", "LuaScript::closeTable() вызван излишнее кол-во раз", "lua_script_2", 163);
        breakpointTrap();
    }
    --mDepth;
    // Pops the table pushed by openTable or openElementTable, so each close must pair with one of
    // those.
    lua_pop(mState, 1);
}

bool LuaScript::getString(const char* key, std::string* out) {
    if (!out || !key) {
        return false;
    }
    pushField(key);
    bool ok = textAt(mState, -1, *out);
    if (!ok) {
        out->clear();
    }
    popField();
    return ok;
}

// Reads field `key` of the open table as a number; the stack is left as it was.
bool LuaScript::fieldNumber(const char* key, double& out) {
    pushField(key);
    bool ok = numberAt(mState, -1, out);
    popField();
    return ok;
}

bool LuaScript::getBool(const char* key, bool* out) {
    if (!out || !key) {
        return false;
    }
    lua_Number value = 0;
    bool ok = fieldNumber(key, value);
    *out = ok && truncateToInt(value) != 0;
    return ok;
}

bool LuaScript::getInt(const char* key, int* out) {
    lua_Number value = 0;
    if (!out || !key || !fieldNumber(key, value)) {
        return false;
    }
    *out = truncateToInt(value);
    return true;
}

bool LuaScript::getFloat(const char* key, float* out) {
    lua_Number value = 0;
    if (!out || !key || !fieldNumber(key, value)) {
        return false;
    }
    *out = float(value);
    return true;
}

bool LuaScript::getVector2(const char* key, Vector2<float>* out) {
    if (!out || !key) {
        return false;
    }
    pushField(key);
    bool ok = false;
    if (lua_istable(mState, -1)) {
        float x = 0.0f;
        float y = 0.0f;
        // Reads entries 1 and 2 of the table just pushed; any further entries are ignored. If
        // either is missing, the output becomes (0, 0).
        bool hasX = getArrayNumber(1, x);
        bool hasY = getArrayNumber(2, y);
        ok = hasX && hasY;
        if (ok) {
            out->x = x;
            out->y = y;
        }
    }
    if (!ok) {
        out->x = 0.0f;
        out->y = 0.0f;
    }
    popField();
    return ok;
}

bool LuaScript::getRect(const char* key, Rect* out) {
    if (!out || !key) {
        return false;
    }
    pushField(key);
    bool ok = false;
    if (lua_istable(mState, -1)) {
        float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        bool all = true;
        for (int i = 0; i < 4; ++i) {
            // The read comes before && all, so every element is read even after one has failed.
            all = getArrayNumber(i + 1, values[i]) && all;
        }
        if (all) {
            *out = Rect(values[0], values[1], values[2], values[3]);
            ok = true;
        } else {
            // If any of the four entries is not a number, the first three are read as text: a
            // script name, a key and a package to look up in another script.
            std::string parts[3];
            bool named = true;
            for (int i = 0; i < 3; ++i) {
                named = getArrayString(i + 1, parts[i]) && named;
            }
            if (named) {
                // Three names count as success whether or not the other script supplies the
                // rectangle; out then holds what that lookup left, which is a default Rect when it
                // fails.
                getRectFromScript(out, parts[0].c_str(), parts[1].c_str(), parts[2].c_str());
                ok = true;
            }
        }
    }
    if (!ok) {
        *out = Rect();
    }
    popField();
    return ok;
}

bool LuaScript::getRectFromScript(Rect* out, const char* scriptName, const char* key, const char* package) {
    if (!out) {
        return false;
    }
    *out = Rect();
    // After 8 nested lookups the chain stops with a default Rect, so scripts that name each other
    // in a loop still end.
    if (tRectIndirection >= kMaxRectIndirection) {
        if (LogSystem::instance()) {
            writeLog("ERROR: Rectangle '%s' of script '%s' nests named rectangles too deeply", key ? key : "",
                     scriptName ? scriptName : "");
        }
        return false;
    }
    ++tRectIndirection;
    bool ok = false;
    {
        // Each lookup gets a fresh state, closed at the end of this block before the depth counter
        // drops.
        LuaScript script;
        if (script.load(scriptName, package)) {
            ok = script.getRect(key, out);
        }
    }
    --tRectIndirection;
    return ok;
}

bool LuaScript::getColor(const char* key, Color* out) {
    if (!out || !key) {
        return false;
    }
    pushField(key);
    bool ok = false;
    if (lua_istable(mState, -1)) {
        uint8_t channels[4] = {0, 0, 0, 0};
        bool all = true;
        for (int i = 0; i < 4; ++i) {
            // Each channel takes the low byte of its number: 256 reads as 0.
            all = getArrayByte(i + 1, channels[i]) && all;
        }
        if (all) {
            *out = Color::fromBytes(channels[0], channels[1], channels[2], channels[3]);
            ok = true;
        }
    }
    if (!ok) {
        *out = Color::fromBytes(0, 0, 0, 0);
    }
    popField();
    return ok;
}

bool LuaScript::topToString(std::string& out) {
    if (lua_gettop(mState) > 0 && textAt(mState, -1, out)) {
        return true;
    }
    out.clear();
    return false;
}

bool LuaScript::topToInteger(uint8_t& out) {
    lua_Number value = 0;
    if (lua_gettop(mState) > 0 && numberAt(mState, -1, value)) {
        // Only the low byte is kept, so 511 gives 255.
        out = truncateToByte(value);
        return true;
    }
    out = 0;
    return false;
}

// Works exactly like readInt.
bool LuaScript::toInteger(int& out) { return readInt(out); }

bool LuaScript::readFloat(float& out) {
    lua_Number value = 0;
    if (lua_gettop(mState) > 0 && numberAt(mState, -1, value)) {
        out = float(value);
        return true;
    }
    out = 0.0f;
    return false;
}

bool LuaScript::readInt(int& out) {
    lua_Number value = 0;
    if (lua_gettop(mState) > 0 && numberAt(mState, -1, value)) {
        out = truncateToInt(value);
        return true;
    }
    out = 0;
    return false;
}

bool LuaScript::getArrayNumber(int index, float& out) {
    lua_Number value = 0;
    if (!arrayNumberAt(mState, index, value)) {
        return false;
    }
    out = float(value);
    return true;
}

bool LuaScript::getArrayInt(int index, int& out) {
    lua_Number value = 0;
    if (!arrayNumberAt(mState, index, value)) {
        return false;
    }
    // Out-of-range numbers clamp to INT_MIN or INT_MAX instead of wrapping.
    out = truncateToInt(value);
    return true;
}

bool LuaScript::getArrayByte(int index, uint8_t& out) {
    lua_Number value = 0;
    if (!arrayNumberAt(mState, index, value)) {
        return false;
    }
    out = truncateToByte(value);
    return true;
}

bool LuaScript::getArrayString(int index, std::string& out) {
    if (lua_gettop(mState) == 0 || !lua_istable(mState, -1)) {
        return false;
    }
    lua_checkstack(mState, 2);
    lua_rawgeti(mState, -1, index);
    // Reads into a temporary, so out stays unchanged when the element is not text.
    std::string text;
    bool ok = textAt(mState, -1, text);
    if (ok) {
        out = text;
    }
    lua_pop(mState, 1);
    return ok;
}

LuaScript::TableIteration LuaScript::beginTableIteration() {
    if (lua_gettop(mState) == 0 || !lua_istable(mState, -1)) {
        // A non-table on top gives an iteration that is already finished.
        return TableIteration(this, false);
    }
    lua_checkstack(mState, 3);
    // nil as the starting key asks lua_next for the first pair. While iterating, the stack holds
    // the table, the key and the value, which next() relies on.
    lua_pushnil(mState);
    bool element = lua_next(mState, -2) != 0;
    return TableIteration(this, element);
}

} // namespace KX
