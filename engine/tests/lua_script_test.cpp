/*
 * Tests LuaScript against scripts written into a temporary content folder and registered with a
 * FileSystem. The fixture redirects the engine's content globals for each test and restores them
 * afterwards. The tests cover value conversion, element walks, non-table items, rectangles named
 * from other scripts, loading text and precompiled chunks, failing metamethods, and fatal
 * unbalanced table calls.
 */
#include "file_system.h"
#include "lua_script_2.h"
#include "test_support.h"
#include "zip_reader.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

// Scripts are files of a content folder the test writes.
class LuaScriptTest : public testing::Test {
protected:
    // Saves both globals before redirecting them, and creates the FileSystem only after they are
    // set.
    void SetUp() override {
        mSavedContent = KX::contentDirectory;
        mSavedZip = KX::zipArchivePath;
        KX::contentDirectory = content.path().string() + "/";
        KX::zipArchivePath.clear();
        fs = std::make_unique<KX::FileSystem>();
    }
    // Destroys the FileSystem before restoring the globals, reversing SetUp.
    void TearDown() override {
        fs.reset();
        KX::contentDirectory = mSavedContent;
        KX::zipArchivePath = mSavedZip;
    }
    // Writes name.lua and registers it under a path rooted at the content folder, so load() finds
    // it by name and package.
    void addScript(const std::string& name, const std::string& text, const std::string& package = "default") {
        content.write(name + ".lua", text);
        fs->registerFile(package, name, "/" + name + ".lua");
    }

    KXTest::LogCapture log;
    KXTest::TempDir content;
    std::unique_ptr<KX::FileSystem> fs;

private:
    std::string mSavedContent;
    std::string mSavedZip;
};

// A compiled chunk as luac writes it.
std::string compile(const std::string& source) {
    lua_State* state = luaL_newstate();
    std::string out;
    EXPECT_EQ(luaL_loadstring(state, source.c_str()), 0);
    lua_dump(
        state,
        [](lua_State*, const void* bytes, size_t size, void* target) {
            static_cast<std::string*>(target)->append(static_cast<const char*>(bytes), size);
            return 0;
        },
        &out);
    lua_close(state);
    return out;
}

TEST_F(LuaScriptTest, ReadsValuesAsTheEngineConvertsThem) {
    addScript("values", R"(
        t = {
            five = 5, half = 0.5, one = "1", word = "text", sub = {},
            big = 1e300, neg = -7.9,
            pos = {3, "4.5"}, short = {1},
            rect = {1, 2, "3", 4}, three = {0, 0, 10},
            c1 = {255, 128, 0, 256}, c2 = {300, 0, 0, 255}, c3 = {1, 2, 3},
        }
    )");
    KX::LuaScript script;
    ASSERT_TRUE(script.load("values", "default"));
    ASSERT_TRUE(script.openTable("t"));

    std::string text;
    EXPECT_TRUE(script.getString("five", &text));
    EXPECT_EQ(text, "5");
    // A failed read clears the output string, and a null output pointer is refused.
    EXPECT_FALSE(script.getString("sub", &text));
    EXPECT_EQ(text, "");
    EXPECT_FALSE(script.getString("five", nullptr));

    bool flag = true;
    // Numbers are truncated before the truth test and numeric strings such as "1" convert; a
    // non-numeric string fails and sets false.
    EXPECT_TRUE(script.getBool("half", &flag));
    EXPECT_FALSE(flag) << "0.5 truncates to 0";
    EXPECT_TRUE(script.getBool("one", &flag));
    EXPECT_TRUE(flag);
    EXPECT_FALSE(script.getBool("word", &flag));
    EXPECT_FALSE(flag);

    KX::Vector2<float> v;
    // Elements may be numbers or numeric strings; fewer than two fail and reset the vector to
    // zero.
    EXPECT_TRUE(script.getVector2("pos", &v));
    EXPECT_EQ(v, KX::Vector2<float>(3.0f, 4.5f));
    EXPECT_FALSE(script.getVector2("short", &v));
    EXPECT_EQ(v, KX::Vector2<float>(0.0f, 0.0f));

    KX::Rect r;
    EXPECT_TRUE(script.getRect("rect", &r));
    EXPECT_EQ(r.left, 1.0f);
    EXPECT_EQ(r.right, 3.0f);
    EXPECT_EQ(r.bottom, 4.0f);
    // Three numbers fail the direct form and pass the named one; no such script.
    EXPECT_TRUE(script.getRect("three", &r));
    // The named lookup finds nothing, yet getRect reports success with the zero rectangle; a plain
    // number such as five fails outright.
    EXPECT_EQ(r.right, 0.0f);
    EXPECT_FALSE(script.getRect("five", &r));

    KX::Color c;
    // Components wrap modulo 256: 256 becomes 0 and 300 becomes 44; three elements fail and zero
    // the colour.
    EXPECT_TRUE(script.getColor("c1", &c));
    EXPECT_EQ(c, KX::Color::fromBytes(255, 128, 0, 0));
    EXPECT_TRUE(script.getColor("c2", &c));
    EXPECT_EQ(c.r(), 44);
    EXPECT_FALSE(script.getColor("c3", &c));
    EXPECT_EQ(c.argb, 0u);

    // Numbers beyond an int are clamped, not undefined.
    int value = 0;
    // Each pushField is matched by pop so the table is back on top for closeTable.
    script.pushField("big");
    // 1e300 clamps to the largest int, and toInteger truncates −7.9 toward zero to −7.
    EXPECT_TRUE(script.readInt(value));
    EXPECT_EQ(value, 2147483647);
    script.pop();
    script.pushField("neg");
    EXPECT_TRUE(script.toInteger(value));
    EXPECT_EQ(value, -7);
    script.pop();
    script.pushField("word");
    float number = 1.0f;
    EXPECT_FALSE(script.readFloat(number));
    EXPECT_EQ(number, 0.0f);
    script.pop();

    script.closeTable();
    EXPECT_EQ(script.getDepth(), 0);
}

TEST_F(LuaScriptTest, WalksElementsInSequenceOrder) {
    addScript("list", R"(items = { {"a"}, {"b"}, 7, {"c"} })");
    KX::LuaScript script;
    ASSERT_TRUE(script.load("list", "default"));
    ASSERT_TRUE(script.openTable("items"));
    std::string seen;
    // A table element is opened, read at index 1 and closed; a non-table stays readable as the top
    // value.
    for (KX::LuaScript::TableIteration walk = script.beginTableIteration(); walk.hasElement(); walk.next()) {
        if (!script.openElementTable()) {
            std::string text;
            EXPECT_TRUE(script.topToString(text));
            seen += "<" + text + ">";
            // No table was opened for 7, so nothing is closed before moving on.
            continue;
        }
        std::string name;
        EXPECT_TRUE(script.getArrayString(1, name));
        seen += name;
        script.closeTable();
    }
    script.closeTable();
    EXPECT_EQ(seen, "ab<7>c");
}

// A list item that is not a table holds nothing, whichever way a reader asks
// it for values: no read may raise a Lua error outside a protected call.
TEST_F(LuaScriptTest, AnItemThatIsNotATableHoldsNothing) {
    addScript("list", R"(items = { 7, false })");
    KX::LuaScript script;
    ASSERT_TRUE(script.load("list", "default"));
    ASSERT_TRUE(script.openTable("items"));
    int items = 0;
    // The false element is visited too, as the count of 2 shows.
    for (KX::LuaScript::TableIteration walk = script.beginTableIteration(); walk.hasElement(); walk.next()) {
        ++items;
        ASSERT_FALSE(script.openElementTable());
        std::string name;
        // Failed index reads here leave their outputs untouched, checked just below.
        EXPECT_FALSE(script.getString("name", &name));
        std::string text = "unread";
        float number = -1.0f;
        EXPECT_FALSE(script.getArrayString(1, text));
        EXPECT_FALSE(script.getArrayNumber(1, number));
        EXPECT_FALSE(script.beginTableIteration().hasElement());
        EXPECT_EQ(text, "unread");
        EXPECT_EQ(number, -1.0f);
    }
    script.closeTable();
    EXPECT_EQ(items, 2);
}

TEST_F(LuaScriptTest, RectanglesCanComeFromAnotherScript) {
    // The three-string form names script, field and package; atlas lives in package ui.
    addScript("atlas", R"(button = {10, 20, 110, 60}; loop = {"atlas", "loop", "ui"})", "ui");
    addScript("layout", R"(frame = {"atlas", "button", "ui"}; loop = {"atlas", "loop", "ui"})");
    KX::LuaScript script;
    ASSERT_TRUE(script.load("layout", "default"));
    KX::Rect r;
    EXPECT_TRUE(script.getRect("frame", &r));
    EXPECT_EQ(r.left, 10.0f);
    EXPECT_EQ(r.bottom, 60.0f);
    // A rectangle that names itself over and over ends with the zero rectangle.
    EXPECT_TRUE(script.getRect("loop", &r));
    EXPECT_EQ(r.right, 0.0f);
    EXPECT_TRUE(log.contains("ERROR: Rectangle 'loop' of script 'atlas' nests named rectangles too deeply"));
}

TEST_F(LuaScriptTest, LoadsTextAndPrecompiledChunksAndRefusesBrokenOnes) {
    addScript("text", "x = 1");
    content.write("compiled.luac", compile("y = 2"));
    fs->registerFile("default", "compiled", "/compiled.luac");
    // raising sets z before its error; load succeeds and z stays, so the chunk ran up to the
    // error.
    content.write("raising.luac", compile("z = 3; error('boom')"));
    fs->registerFile("default", "raising", "/raising.luac");
    std::string truncated = compile("w = {1, 2, 3}");
    content.write("truncated.luac", truncated.substr(0, truncated.size() / 2));
    fs->registerFile("default", "truncated", "/truncated.luac");
    content.write("garbage.luac", "\x1bLua" + std::string(40, '\xff'));
    fs->registerFile("default", "garbage", "/garbage.luac");
    addScript("syntax", "x = = 1");
    addScript("runtime", "x = nil + 1");
    addScript("empty", "");
    // Half a script would leave half its tables.
    auto* pieces = new KXTest::PieceReader;
    pieces->add("/cut.lua", "x = 1 y = 2 z = 3", 9);
    fs->addReader(pieces);
    fs->registerFile("default", "cut", "/cut.lua");

    KX::LuaScript script;
    EXPECT_TRUE(script.load("text", "default"));
    EXPECT_TRUE(script.load("compiled", "default"));
    std::string value;
    EXPECT_TRUE(script.getString("y", &value));
    EXPECT_EQ(value, "2");
    EXPECT_TRUE(script.getString("x", &value)) << "scripts share the state they are loaded into";
    EXPECT_TRUE(script.load("raising", "default")) << "a compiled chunk counts once it loads";
    EXPECT_TRUE(script.getString("z", &value));

    // Cleared so the count below covers only the loads into broken.
    log.clear();
    KX::LuaScript broken;
    EXPECT_FALSE(broken.load("truncated", "default"));
    EXPECT_FALSE(broken.load("garbage", "default"));
    EXPECT_FALSE(broken.load("syntax", "default"));
    EXPECT_FALSE(broken.load("runtime", "default"));
    EXPECT_FALSE(broken.load("missing", "default"));
    EXPECT_TRUE(broken.load("empty", "default"));
    // The count takes every line from all six loads, including the successful empty one.
    EXPECT_EQ(log.lines().size(), 4u) << "each broken script says why";
    EXPECT_FALSE(broken.load("cut", "default"));
    EXPECT_TRUE(log.contains("ERROR: Lua script 'cut' could not be read whole"));
    // broken never saw the x that script loaded, so finding x could only mean the cut text 'x = 1'
    // had run.
    EXPECT_FALSE(broken.getString("x", &value)) << "nothing of a script read in part runs";
}

TEST_F(LuaScriptTest, AFailingMetamethodIsAMissingValue) {
    addScript("strict", R"(
        answer = 42
        setmetatable(_G, {__index = function(_, key) error("undefined global " .. key) end})
        guarded = setmetatable({}, {__index = function() error("no") end})
    )");
    KX::LuaScript script;
    ASSERT_TRUE(script.load("strict", "default"));
    std::string text;
    EXPECT_TRUE(script.getString("answer", &text));
    // A missing global calls the raising __index; the read returns false instead of letting the
    // error escape.
    EXPECT_FALSE(script.getString("nothing", &text));
    ASSERT_TRUE(script.openTable("guarded"));
    EXPECT_FALSE(script.getString("field", &text));
    script.closeTable();
}

TEST_F(LuaScriptTest, UnbalancedTableCallsAreFatal) {
    // Each block runs in its own child; closing a table never opened must exit with code 255 and
    // mention closeTable.
    EXPECT_EXIT(
        {
            setenv("GLINTMOOR_FATAL", "cancel", 1);
            KX::LuaScript script;
            script.closeTable();
            exit(0);
        },
        testing::ExitedWithCode(255), "closeTable");
    // Opening an element table with none open is fatal, and the report's File field names
    // lua_script_2.
    EXPECT_EXIT(
        {
            setenv("GLINTMOOR_FATAL", "cancel", 1);
            KX::LuaScript script;
            script.openElementTable();
            exit(0);
        },
        testing::ExitedWithCode(255), "File:\n  lua_script_2\n\nLine:\n  144");
}

} // namespace
