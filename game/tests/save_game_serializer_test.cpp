/*
 * Checks that the XML save serializers write and read back every kind of field, in memory and from
 * configuration resources. A record derives from ISaveGameRecord and names its fields in save and
 * again in load, one typed call each. The output serializer builds a document under root that
 * toXml turns into text. The input serializer parses that text, finds each field by the same name
 * and returns to root after each one. Read errors print [SAVEGAME ERROR] lines to standard output,
 * which the tests capture and compare, while loadConfig failures go to the log instead.
 */
#include "game/shell/save_game_input_serializer.h"
#include "game/shell/save_game_output_serializer.h"

#include "file_system.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstring>
#include <string>
#include <vector>

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// A small record whose defaults (type 7, position 3 and 4, token_blue) show which fields a load
// left untouched; save and load return the result of their last call, the token's.
struct Cell final : ISaveGameRecord {
    int32_t mType = 7;
    KX::Vector2<int32_t> mPosition{3, 4};
    std::string mToken = "token_blue";

    int save(SaveGameOutputSerializer& out) override {
        out.saveInt("mType", mType);
        out.saveIntPair("mPosition", mPosition);
        return out.saveString("mToken", mToken);
    }
    int load(SaveGameInputSerializer& in) override {
        in.loadInt("mType", mType);
        in.loadIntPair("mPosition", mPosition);
        return in.loadString("mToken", mToken);
    }
};

// Four signed bytes, saved and loaded as a byte box with attributes v0 to v3.
struct Box {
    int8_t x0, y0, x1, y1;
};

// A record with one member of every kind.
struct Everything final : ISaveGameRecord {
    int32_t mInt = 5;
    uint32_t mUInt = 6;
    bool mBool = true;
    float mFloat = 1.5f;
    std::string mString = "default";
    KX::Vector2<int32_t> mPair{1, 2};
    KX::Vector2<float> mVector{0.5f, -0.5f};
    KX::Color mColor = KX::Color::fromBytes(1, 2, 3, 4);
    int8_t mBox[4] = {-1, 2, -3, 4};
    KX::Rect mRect{1, 2, 3, 4};
    std::wstring mName = L"Pl\u00e4yer";
    std::vector<int32_t> mInts{10, -20};
    std::vector<Box> mBoxes{{-1, -2, 3, 4}};
    // Two default cells, so a read that finds no list keeps two.
    std::vector<Cell> mCells = std::vector<Cell>(2);
    Cell mNested;

    // Fields are written in this order and found again by name in load; the last call, the nested
    // object, gives the return value.
    int save(SaveGameOutputSerializer& out) override {
        out.saveInt("mInt", mInt);
        out.saveUInt("mUInt", mUInt);
        out.saveBool("mBool", mBool);
        out.saveFloat("mFloat", mFloat);
        out.saveString("mString", mString);
        out.saveIntPair("mPair", mPair);
        out.saveVector2("mVector", mVector);
        out.writeColor("mColor", mColor);
        out.saveByteBox("mBox", mBox);
        out.saveFloat4("mRect", mRect);
        out.saveWString("mName", mName);
        out.saveList("mInts", mInts);
        out.saveList("mBoxes", mBoxes);
        out.saveList("mCells", mCells);
        return out.saveObject("mNested", mNested);
    }
    int load(SaveGameInputSerializer& in) override {
        in.loadInt("mInt", mInt);
        in.loadUInt("mUInt", mUInt);
        in.loadBool("mBool", mBool);
        in.loadFloat("mFloat", mFloat);
        in.loadString("mString", mString);
        in.loadIntPair("mPair", mPair);
        in.loadVector2("mVector", mVector);
        in.readColor("mColor", mColor);
        in.loadByteBox("mBox", mBox);
        in.loadFloat4("mRect", mRect);
        in.loadWString("mName", mName);
        in.loadList("mInts", mInts);
        in.loadList("mBoxes", mBoxes);
        in.loadList("mCells", mCells);
        return in.loadObject("mNested", mNested);
    }
};

// parse returns 0 on success; this wraps it as a bool for ASSERT_TRUE.
bool parse(SaveGameInputSerializer& in, const std::string& xml) { return in.parse(xml.data(), xml.size()) == 0; }

TEST(SaveGameSerializer, RecordRoundTripsThroughTheDocument) {
    Everything written;
    written.mInt = -123456;
    // Above INT32_MAX, to exercise the unsigned path.
    written.mUInt = 4000000000u;
    written.mBool = false;
    written.mFloat = 0.25f;
    // XML's special characters must be escaped by the writer and restored by the reader.
    written.mString = "a <b> & \"c\"";
    written.mPair = {-7, 8};
    written.mVector = {12.5f, -3.25f};
    written.mColor = KX::Color::fromBytes(255, 0, 51, 102);
    written.mBox[0] = -128;
    written.mRect = KX::Rect(-1.5f, 2, 3.5f, 4);
    // The emoji lies outside the 16-bit range, so it is stored as two code units and must be
    // joined again on reading.
    written.mName = L"Ann\u00e9 \U0001F600";
    written.mInts = {1, 2, 3};
    written.mBoxes = {{1, 2, 3, 4}, {-5, -6, -7, -8}};
    written.mCells.resize(3);
    written.mCells[2].mType = 9;
    written.mCells[2].mToken = "<RND>";
    written.mNested.mPosition = {40, 50};

    SaveGameOutputSerializer out;
    EXPECT_TRUE(out.isOutput());
    out.saveObject("Everything", written);

    SaveGameInputSerializer in;
    EXPECT_FALSE(in.isOutput());
    ASSERT_TRUE(parse(in, out.toXml()));
    Everything read;
    // Five stale items must give way to the three written, so loadList has to resize the vector
    // rather than overwrite a prefix.
    read.mInts = {99, 99, 99, 99, 99};
    CaptureStdout();
    EXPECT_EQ(in.loadObject("Everything", read), 0);
    EXPECT_EQ(GetCapturedStdout(), "");

    EXPECT_EQ(read.mInt, -123456);
    EXPECT_EQ(read.mUInt, 4000000000u);
    EXPECT_FALSE(read.mBool);
    EXPECT_EQ(read.mFloat, 0.25f);
    EXPECT_EQ(read.mString, written.mString);
    EXPECT_EQ(read.mPair.x, -7);
    EXPECT_EQ(read.mPair.y, 8);
    EXPECT_EQ(read.mVector.x, 12.5f);
    EXPECT_EQ(read.mVector.y, -3.25f);
    EXPECT_EQ(read.mColor, written.mColor);
    EXPECT_EQ(std::memcmp(read.mBox, written.mBox, 4), 0);
    EXPECT_EQ(read.mRect, written.mRect);
    EXPECT_EQ(read.mName, written.mName);
    EXPECT_EQ(read.mInts, written.mInts);
    ASSERT_EQ(read.mBoxes.size(), 2u);
    EXPECT_EQ(read.mBoxes[1].x0, -5);
    EXPECT_EQ(read.mBoxes[1].y1, -8);
    ASSERT_EQ(read.mCells.size(), 3u);
    EXPECT_EQ(read.mCells[2].mType, 9);
    EXPECT_EQ(read.mCells[2].mToken, "<RND>");
    EXPECT_EQ(read.mNested.mPosition.x, 40);
    // After every field the current node is back on "root".
    EXPECT_STREQ(pugi::xml_node(in.mCurrentNode).name(), "root");
}

TEST(SaveGameSerializer, WritesTheDocumentedTextForms) {
    SaveGameOutputSerializer out;
    out.writeColor("mColor", KX::Color::fromBytes(255, 128, 0, 255));
    out.saveFloat("mFloat", 3.14159265f);
    out.saveBool("mOn", true);
    out.saveBool("mOff", false);
    out.saveUInt("mBig", 4294967295u);
    out.saveInt("mInt", -2147483647 - 1);
    out.saveWString("mName", L"Ab");
    std::vector<Cell> cells(2);
    out.saveList("mCells", cells);
    // Writing one name twice keeps both elements; nothing is replaced.
    out.saveInt("mTwice", 1);
    out.saveInt("mTwice", 2);
    const std::string xml = out.toXml();
    // 128 / 255 is 0.50196..., written with six significant digits as 0.501961, and pi is cut to
    // 3.14159 the same way. The wide string is written as its code units, 65 for A and 98 for b,
    // each in a child named by its index.
    const char* expected[] = {
        R"(<mColor v0="1" v1="0.501961" v2="0" v3="1" />)",
        R"(<mFloat v="3.14159" />)",
        R"(<mOn v="true" />)",
        R"(<mOff v="false" />)",
        R"(<mBig v="4294967295" />)",
        R"(<mInt v="-2147483648" />)",
        R"(<mName size="2">)",
        R"(<mName_0 v="65" />)",
        R"(<mName_1 v="98" />)",
        R"(<mCells size="2">)",
        R"(<mCells_1>)",
        R"(<mTwice v="1" />)",
        R"(<mTwice v="2" />)",
    };
    for (const char* piece : expected) {
        EXPECT_NE(xml.find(piece), std::string::npos) << piece << " in\n" << xml;
    }

    // Reading takes the first of two elements of one name.
    SaveGameInputSerializer in;
    ASSERT_TRUE(parse(in, xml));
    int32_t twice = 0;
    in.loadInt("mTwice", twice);
    EXPECT_EQ(twice, 1);
    // Six significant digits survive, the rest is gone.
    float pi = 0;
    in.loadFloat("mFloat", pi);
    EXPECT_EQ(pi, 3.14159f);
}

// A colour's channels are written as six-digit fractions of 255, some just
// below the byte's exact fraction (48 as 0.188235); each must read back as
// the byte written, or every save and load would darken the colour. A
// fraction between two bytes still takes the lower one.
TEST(SaveGameSerializer, ColoursReadBackAsWritten) {
    // Covers every byte value in red and blue, with its complement in green and alpha fixed at
    // 255.
    for (int byte = 0; byte < 256; ++byte) {
        const KX::Color written = KX::Color::fromBytes(uint8_t(byte), uint8_t(255 - byte), uint8_t(byte), 255);
        SaveGameOutputSerializer out;
        out.writeColor("mColor", written);
        SaveGameInputSerializer in;
        ASSERT_TRUE(parse(in, out.toXml()));
        KX::Color read;
        in.readColor("mColor", read);
        EXPECT_EQ(read, written) << "byte " << byte;
    }
    SaveGameInputSerializer in;
    ASSERT_TRUE(parse(in, R"(<root><mColor v0="0.5" v1="0.999" v2="0" v3="1" /></root>)"));
    KX::Color read;
    in.readColor("mColor", read);
    // 0.5 * 255 is 127.5 and 0.999 * 255 is 254.745; both fall between two bytes and read as the
    // lower, 127 and 254.
    EXPECT_EQ(read, KX::Color::fromBytes(127, 254, 0, 255));
}

TEST(SaveGameSerializer, ConvertsTextToValues) {
    struct IntCase {
        const char* text;
        int32_t value;
    };
    // Hex needs a 0x or 0X prefix and may carry a minus sign, and parsing stops at the first
    // character that is not a digit. Leading spaces are skipped and overflow clamps to the int32
    // limits. An empty or digitless text gives 0, as do a bare 0x and a doubled or detached sign.
    const IntCase ints[] = {{"0x1A", 26},         {"-0x10", -16},          {"12abc", 12},
                            {"abc", 0},           {"", 0},                 {"  42", 42},
                            {"0X1f", 31},         {"99999999999", INT32_MAX}, {"-99999999999", INT32_MIN},
                            {"-2147483648", INT32_MIN}, {"0x", 0},         {"--5", 0},
                            {"- 5", 0},           {"+7", 7}};
    for (const IntCase& c : ints) {
        EXPECT_EQ(SaveGameInputSerializer::toInt(c.text), c.value) << c.text;
    }
    EXPECT_EQ(SaveGameInputSerializer::toUInt("0xFFFFFFFF"), 0xFFFFFFFFu);
    EXPECT_EQ(SaveGameInputSerializer::toUInt("99999999999"), 0xFFFFFFFFu);
    // -1 reads as the largest unsigned value, the same as 0xFFFFFFFF and the clamped 99999999999.
    EXPECT_EQ(SaveGameInputSerializer::toUInt("-1"), 0xFFFFFFFFu);
    const char* trueTexts[] = {"yes", "True", "1", "t", "Y"};
    for (const char* text : trueTexts) {
        EXPECT_TRUE(SaveGameInputSerializer::toBool(text)) << text;
    }
    // Unlike toInt, a leading space is not skipped here, and digits other than 1 read as false.
    const char* falseTexts[] = {"no", "false", "0", "", "2", " true"};
    for (const char* text : falseTexts) {
        EXPECT_FALSE(SaveGameInputSerializer::toBool(text)) << text;
    }
    // Exponents are read and trailing text is ignored; text with no number gives 0.
    EXPECT_EQ(SaveGameInputSerializer::toFloat("2.5e1x"), 25.0f);
    EXPECT_EQ(SaveGameInputSerializer::toFloat("nope"), 0.0f);

    // The same through the readers, with the code-unit and byte truncations.
    SaveGameInputSerializer in;
    ASSERT_TRUE(parse(in, R"(<root><a v="0x1A"/><b v="-0x10"/><c v="12abc"/><d v="abc"/>
        <unit v="65601"/><box v0="200" v1="-1" v2="0x7f" v3="x"/></root>)"));
    int32_t values[4] = {9, 9, 9, 9};
    in.loadInt("a", values[0]);
    in.loadInt("b", values[1]);
    in.loadInt("c", values[2]);
    in.loadInt("d", values[3]);
    EXPECT_EQ(values[0], 26);
    EXPECT_EQ(values[1], -16);
    EXPECT_EQ(values[2], 12);
    EXPECT_EQ(values[3], 0);
    uint16_t unit = 0;
    // 65601 is 65536 + 65, so keeping the low 16 bits leaves 65.
    in.loadCodeUnit("unit", unit);
    EXPECT_EQ(unit, 65u);
    int8_t box[4] = {};
    // 200 does not fit a signed byte and wraps to 200 - 256 = -56; hex 0x7f is 127, and the text x
    // gives 0.
    in.loadByteBox("box", box);
    EXPECT_EQ(box[0], -56);
    EXPECT_EQ(box[1], -1);
    EXPECT_EQ(box[2], 127);
    EXPECT_EQ(box[3], 0);
}

TEST(SaveGameSerializer, MissingElementsKeepValuesAndReportOnlyTheDocumentedKinds) {
    SaveGameInputSerializer in;
    // mInt and mString are present without a v attribute, mColor has only its first channel, and
    // every other member is absent.
    ASSERT_TRUE(parse(in, "<root><Everything><mInt/><mString/><mColor v0=\"1\"/></Everything></root>"));
    Everything read;
    CaptureStdout();
    EXPECT_EQ(in.loadObject("Everything", read), 0);
    const std::string printed = GetCapturedStdout();
    // A member element without "v" gives 0, not the default.
    EXPECT_EQ(read.mInt, 0);
    EXPECT_EQ(read.mString, "");
    // A channel with no attribute reads as 0, alpha included, so the colour comes back red with
    // alpha 0.
    EXPECT_EQ(read.mColor, KX::Color::fromBytes(255, 0, 0, 0));
    // Absent members keep their defaults.
    EXPECT_EQ(read.mUInt, 6u);
    EXPECT_TRUE(read.mBool);
    EXPECT_EQ(read.mFloat, 1.5f);
    EXPECT_EQ(read.mName, L"Pl\u00e4yer");
    EXPECT_EQ(read.mInts, (std::vector<int32_t>{10, -20}));
    EXPECT_EQ(read.mPair.x, 1);
    EXPECT_EQ(read.mCells.size(), 2u);
    // Only the absent uint, bool and float and the absent nested object print a line; absent
    // pairs, vectors, boxes, rects, wide strings and lists stay silent.
    EXPECT_EQ(printed, "[SAVEGAME ERROR] Failed to open node mUInt \n"
                       "[SAVEGAME ERROR] Failed to open node mBool \n"
                       "[SAVEGAME ERROR] Failed to open node mFloat \n"
                       "[SAVEGAME ERROR] Failed to open node mNested \n");

    // An absent record: one message, every member at its default.
    Cell cell;
    CaptureStdout();
    // Here the load returns 1, unlike the 0 of a present record whose members are missing.
    EXPECT_EQ(in.loadObject("Cell", cell), 1);
    EXPECT_EQ(GetCapturedStdout(), "[SAVEGAME ERROR] Failed to open node Cell \n");
    EXPECT_EQ(cell.mType, 7);
    EXPECT_EQ(cell.mToken, "token_blue");
}

TEST(SaveGameSerializer, ListSizesAndMissingItems) {
    SaveGameInputSerializer in;
    ASSERT_TRUE(parse(in, R"(<root>
        <gap size="3"><gap_0><mType v="1"/></gap_0><gap_2><mType v="3"/></gap_2></gap>
        <noSize><noSize_0 v="5"/></noSize>
        <huge size="2147483647"/><negative size="-1"/><tooMany size="65537"/>
        <boxes size="2"><boxes_0 v0="1" v1="1" v2="1" v3="1"/></boxes>
        <name size="3"><name_0 v="0xD83D"/><name_1 v="0xDE00"/><name_2 v="0xD800"/></name>
    </root>)"));
    // gap declares three items but holds only gap_0 and gap_2: the missing middle item is reported
    // and left as a default Cell, and the rest keep their indexes.
    std::vector<Cell> cells;
    CaptureStdout();
    EXPECT_EQ(in.loadList("gap", cells), 0);
    EXPECT_EQ(GetCapturedStdout(), "[SAVEGAME ERROR] Failed to open node gap_1 \n");
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[0].mType, 1);
    EXPECT_EQ(cells[1].mType, 7);
    EXPECT_EQ(cells[2].mType, 3);

    std::vector<int32_t> ints{1, 2, 3};
    // A list element without a size attribute reads as empty even though it has a child, and the
    // load still returns 0.
    EXPECT_EQ(in.loadList("noSize", ints), 0);
    EXPECT_TRUE(ints.empty());

    // Absent lists are silent and untouched.
    ints = {4};
    CaptureStdout();
    EXPECT_EQ(in.loadList("absent", ints), 1);
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(ints, (std::vector<int32_t>{4}));

    // Broken sizes are refused with a line and leave the sequence alone.
    for (const char* name : {"huge", "negative", "tooMany"}) {
        std::vector<Cell> kept(1);
        CaptureStdout();
        EXPECT_EQ(in.loadList(name, kept), 1) << name;
        const std::string printed = GetCapturedStdout();
        EXPECT_EQ(printed.rfind("[SAVEGAME ERROR] Bad list size ", 0), 0u) << printed;
        EXPECT_NE(printed.find(name), std::string::npos);
        EXPECT_EQ(kept.size(), 1u);
    }
    std::wstring text = L"kept";
    CaptureStdout();
    // Wide strings carry a size the same way and refuse a broken one the same way.
    EXPECT_EQ(in.loadWString("huge", text), 1);
    GetCapturedStdout();
    EXPECT_EQ(text, L"kept");

    // Byte-box items are silent when missing.
    std::vector<Box> boxes;
    CaptureStdout();
    in.loadList("boxes", boxes);
    EXPECT_EQ(GetCapturedStdout(), "");
    ASSERT_EQ(boxes.size(), 2u);
    // Only boxes_0 is present, yet the list still takes the declared two items.
    EXPECT_EQ(boxes[0].x1, 1);

    // A surrogate pair is one character; a lone surrogate stays a unit.
    in.loadWString("name", text);
    // 0xD83D and 0xDE00 join into U+1F600; the trailing 0xD800 has no partner and is kept as it
    // is.
    EXPECT_EQ(text, std::wstring(L"\U0001F600") + wchar_t(0xD800));
}

// Each test gets its own content folder; add writes name.xml into it and registers it under the
// resource name name_xml, which is what loadConfig takes.
class SaveGameConfigTest : public ::testing::Test {
protected:
    void SetUp() override { log.clear(); }

    void add(const std::string& name, const std::string& bytes) {
        content.write(name + ".xml", bytes);
        fs.registerFile("default", name + "_xml", "/" + name + ".xml");
    }

    KXTest::LogCapture log;
    KXTest::TempDir content;
    // Declared after content, so the folder exists when its path is taken; members are built in
    // declaration order.
    KXTest::ContentFolderScope folder{content.path().string() + "/"};
    KX::FileSystem fs;
};

TEST_F(SaveGameConfigTest, LoadsConfigurationResourcesIntoRecords) {
    add("cell_config", "<root><Cell><mType v=\"0x20\"/><mToken v=\"token_red\"/></Cell></root>");
    SaveGameInputSerializer in;
    // loadConfig finds the file by its resource name, not by its path.
    ASSERT_EQ(in.loadConfig("cell_config_xml"), 0);
    Cell cell;
    CaptureStdout();
    EXPECT_EQ(in.loadObject("Cell", cell), 0);
    GetCapturedStdout();
    // 0x20 is hex for 32: configuration text follows the same rules as save files.
    EXPECT_EQ(cell.mType, 32);
    EXPECT_EQ(cell.mToken, "token_red");
    EXPECT_EQ(cell.mPosition.x, 3); // absent compound: silent default
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(SaveGameConfigTest, BrokenResourcesLogAndLeaveNothingToRead) {
    add("broken", "<root><Cell><mType v=\"1\"></root>");
    add("empty", "");
    add("noRoot", "<config><Cell><mType v=\"1\"/></Cell></config>");
    // Valid XML, but more than a configuration file may be.
    add("oversized", "<root>" + std::string(size_t(SaveGameInputSerializer::kMaxConfigSize), ' ') + "</root>");
    // A file whose reads fail part-way: what was read would parse alone.
    auto* pieces = new KXTest::PieceReader;
    // The piece reader serves this path, and 7 is the length of <root/>, so what arrives before
    // the failure is a complete document that must still not be used.
    pieces->add("/short_only.xml", "<root/>" + std::string(57, ' '), 7);
    fs.addReader(pieces);
    // Registering the resource name ties it to the path the piece reader serves.
    fs.registerFile("default", "short_xml", "/short_only.xml");
    struct Case {
        const char* name;
        int result;
        const char* line;
    };
    // A document without root loads quietly with 0 yet leaves nothing to read, as in save files; a
    // missing or oversized file gets the load message, the others the parse message.
    const Case cases[] = {
        {"missing_xml", 1, "ERROR:Can't load PuzzleProperties::loadConfig config xml missing_xml"},
        {"broken_xml", 1, "ERROR:Can't parse XML file broken_xml"},
        {"empty_xml", 1, "ERROR:Can't parse XML file empty_xml"},
        {"noRoot_xml", 0, nullptr},
        {"oversized_xml", 1, "ERROR:Can't load PuzzleProperties::loadConfig config xml oversized_xml"},
        {"short_xml", 1, "ERROR:Can't parse XML file short_xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        SaveGameInputSerializer in;
        // Whatever it held before is dropped.
        ASSERT_TRUE(parse(in, "<root><Cell><mType v=\"5\"/></Cell></root>"));
        EXPECT_EQ(in.loadConfig(c.name), c.result);
        if (c.line) {
            EXPECT_EQ(log.lines(), std::vector<std::string>{c.line});
        } else {
            EXPECT_TRUE(log.lines().empty());
        }
        Cell cell;
        CaptureStdout();
        // Every case ends with no Cell to read, so the earlier document's mType of 5 never shows.
        EXPECT_EQ(in.loadObject("Cell", cell), 1);
        GetCapturedStdout();
        EXPECT_EQ(cell.mType, 7);
    }
}

} // namespace
