/*
 * Tests the XML data reader against a fixed in-memory document and against files in a temporary
 * content folder. The fixture parses kData before each test, and each getter reads a named child
 * of the current element: "v" for scalars, v0 to v3 for rectangles and vectors, r/g/b for colours.
 * On a miss it writes a default and returns false. openElement and closeElement move the current
 * element, and beginValues/nextValue step through children named v0, v1 and so on. Death tests run
 * in a child process and match the fatal message; file tests check which buddy-allocator blocks
 * hold the loaded text.
 */
#include "xml_data_reader.h"

#include "buddy_allocator.h"
#include "engine_allocators.h"
#include "file_system.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Each element covers one getter case: an element with no attribute, five bool spellings, hex and
// negative integers, a rectangle with only v0, a colour channel above 255, and a list whose v2 is
// missing.
const char* kData = R"(<?xml version="1.0"?>
<root>
  <name v="gem"/>
  <noValue/>
  <flagY v="yes"/><flagN v="no"/><flag0 v="0"/><flag1 v="1"/><flagT v="True"/>
  <speed v="2.5"/>
  <mask v="0x10"/><count v="42"/><negative v="-1"/>
  <area v0="1" v1="2" v2="3" v3="4"/>
  <halfArea v0="7"/>
  <offset v0="1.5" v1="-2"/>
  <tint r="300" g="0x20" b="3"/>
  <group>
    <inner v="deep"/>
    <list><v0><n v="a"/></v0><v1><n v="b"/></v1><v3><n v="d"/></v3></list>
    <empty><v1/></empty>
  </group>
</root>)";

class XmlDataReaderTest : public ::testing::Test {
protected:
    // The load is asserted so every test starts on root. "test_sxml" is only the name a parse
    // failure would report.
    void SetUp() override { ASSERT_TRUE(reader.loadFromMemory(kData, strlen(kData), "test_sxml")); }
    KXTest::LogCapture log;
    KX::XmlDataReader reader;
};

TEST_F(XmlDataReaderTest, ReadsScalarsFromTheirVAttribute) {
    std::string text;
    EXPECT_TRUE(reader.getString("name", &text));
    EXPECT_EQ("gem", text);
    // The element without its attribute: default value, but found.
    EXPECT_TRUE(reader.getString("noValue", &text));
    EXPECT_EQ("", text);
    // Pre-filled so the test shows that a miss overwrites the output with the default rather than
    // leaving it as it was.
    text = "old";
    EXPECT_FALSE(reader.getString("absent", &text));
    EXPECT_EQ("", text);

    float speed = 0;
    EXPECT_TRUE(reader.getFloat("speed", &speed));
    EXPECT_FLOAT_EQ(2.5f, speed);
    EXPECT_FALSE(reader.getFloat("absent", &speed));
    EXPECT_EQ(0.0f, speed);

    unsigned value = 7;
    // "0x10" is read as hex, giving 16.
    EXPECT_TRUE(reader.getUInt("mask", &value));
    EXPECT_EQ(16u, value);
    EXPECT_TRUE(reader.getUInt("count", &value));
    EXPECT_EQ(42u, value);
    // "-1" wraps in unsigned arithmetic to 0xFFFFFFFF and still counts as found.
    EXPECT_TRUE(reader.getUInt("negative", &value));
    EXPECT_EQ(0xFFFFFFFFu, value);
    EXPECT_TRUE(reader.getUInt("noValue", &value));
    EXPECT_EQ(0u, value);

    // A null output pointer returns false even though the element exists.
    EXPECT_FALSE(reader.getString("name", nullptr));
    EXPECT_FALSE(reader.getUInt("mask", nullptr));
}

// The expected results: "yes", "1" and "True" read true; "no", "0" and a missing attribute read
// false.
TEST_F(XmlDataReaderTest, BoolsReadTheFirstCharacter) {
    struct Case {
        const char* name;
        bool expected;
    } cases[] = {{"flagY", true}, {"flagN", false}, {"flag0", false}, {"flag1", true}, {"flagT", true},
                 {"noValue", false}};
    for (const Case& c : cases) {
        // Starting from the opposite of the expected value makes a getter that leaves the output
        // untouched fail the test.
        bool value = !c.expected;
        EXPECT_TRUE(reader.getBool(c.name, &value)) << c.name;
        EXPECT_EQ(c.expected, value) << c.name;
    }
    bool value = true;
    EXPECT_FALSE(reader.getBool("absent", &value));
    // A miss writes false, not the prior true.
    EXPECT_FALSE(value);
}

// From area's v0=1, v1=2, v2=3, v3=4 the tests expect top=1, left=2, bottom=3, right=4, so the
// attribute order is top, left, bottom, right.
TEST_F(XmlDataReaderTest, RectanglesAreStoredTopFirst) {
    KX::Rect rect;
    EXPECT_TRUE(reader.getRect("area", &rect));
    EXPECT_EQ(2.0f, rect.left);
    EXPECT_EQ(1.0f, rect.top);
    EXPECT_EQ(4.0f, rect.right);
    EXPECT_EQ(3.0f, rect.bottom);

    EXPECT_TRUE(reader.getRect("halfArea", &rect));
    // Only v0 is present, so top is 7 and the unset sides are 0; the call still returns true.
    EXPECT_EQ(KX::Rect(0, 7, 0, 0), rect);
    EXPECT_FALSE(reader.getRect("absent", &rect));
    EXPECT_EQ(KX::Rect(), rect);
}

TEST_F(XmlDataReaderTest, VectorsAndColours) {
    KX::Vector2<float> offset;
    EXPECT_TRUE(reader.getVector2("offset", &offset));
    EXPECT_EQ(KX::Vector2<float>(1.5f, -2.0f), offset);
    EXPECT_FALSE(reader.getVector2("absent", &offset));
    EXPECT_EQ(KX::Vector2<float>(0, 0), offset);

    KX::Color tint;
    EXPECT_TRUE(reader.getColor("tint", &tint));
    // The red channel keeps the low byte of 300: 300 - 256 = 44.
    EXPECT_EQ(44, tint.r());
    EXPECT_EQ(0x20, tint.g());
    EXPECT_EQ(3, tint.b());
    // A channel with no attribute reads 0, so the present-but-partial colour has alpha 0.
    EXPECT_EQ(0, tint.a());
    // A missing colour reads opaque white in data files.
    EXPECT_FALSE(reader.getColor("absent", &tint));
    EXPECT_EQ(0xFFFFFFFFu, tint.argb);
}

TEST_F(XmlDataReaderTest, ElementsAreEnteredAndLeft) {
    // A failed open leaves the current element on root.
    EXPECT_FALSE(reader.openElement("absent"));
    EXPECT_EQ("root", reader.currentElementName());
    ASSERT_TRUE(reader.openElement("group"));
    std::string text;
    EXPECT_TRUE(reader.getString("inner", &text));
    EXPECT_EQ("deep", text);
    reader.closeElement();
    EXPECT_EQ("root", reader.currentElementName());
    // After closeElement, "inner" is no longer a child of the current element.
    EXPECT_FALSE(reader.getString("inner", &text));
}

TEST_F(XmlDataReaderTest, ListWalkStopsAtTheFirstGap) {
    ASSERT_TRUE(reader.openElement("group"));
    ASSERT_TRUE(reader.openElement("list"));
    std::vector<std::string> seen;
    KX::XmlDataReader::ValueCursor it = reader.beginValues();
    KX::XmlDataReader::ValueCursor end = reader.endValues();
    // beginValues enters v0 and nextValue moves to the next index, so each getString in the loop
    // reads "n" inside the current value element.
    while (it != end) {
        std::string text;
        reader.getString("n", &text);
        seen.push_back(text);
        reader.nextValue(it);
    }
    // v0 and v1 are read; v2 is missing, so the walk ends there and v3 ("d") is never reached.
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), seen);
    // Reaching the end returns the current element to the list itself, so closeElement then leaves
    // the list.
    EXPECT_EQ("list", reader.currentElementName());
    reader.closeElement();

    // No "v0": the list is empty and the cursor stays on the group.
    ASSERT_TRUE(reader.openElement("empty"));
    KX::XmlDataReader::ValueCursor none = reader.beginValues();
    // The element has a v1 but no v0, so the walk is empty from the start.
    EXPECT_TRUE(none == reader.endValues());
    EXPECT_EQ("empty", reader.currentElementName());
}

// With nothing loaded, the tests expect each call to act as a miss: defaults and false, a harmless
// closeElement, and an empty value walk.
TEST(XmlDataReaderEmpty, EveryGetterGivesItsDefault) {
    KX::XmlDataReader reader;
    std::string text = "x";
    EXPECT_FALSE(reader.getString("name", &text));
    EXPECT_EQ("", text);
    KX::Color colour;
    EXPECT_FALSE(reader.getColor("tint", &colour));
    EXPECT_EQ(0xFFFFFFFFu, colour.argb);
    EXPECT_FALSE(reader.openElement("group"));
    reader.closeElement();
    EXPECT_TRUE(reader.beginValues() == reader.endValues());
}

// The environment settings made inside the child process make a fatal error exit with code 255 and
// log to stderr, which the matcher reads. Mismatched tags must fail the parse and report the name
// given to loadFromMemory.
TEST(XmlDataReaderDeath, MalformedDocumentIsFatalAndNamesTheFile) {
    EXPECT_EXIT(
        {
            setenv("GLINTMOOR_FATAL", "cancel", 1);
            setenv("GLINTMOOR_LOG", "stderr", 1);
            KXTest::LogCapture log;
            KX::XmlDataReader reader;
            const char* broken = "<root><a v='1'></root>";
            reader.loadFromMemory(broken, strlen(broken), "broken_sxml");
        },
        ::testing::ExitedWithCode(255), "Failed to parse XML file: broken_sxml");
}

} // namespace

namespace {

// The empty file fails as a parse error. The oversized one is stopped earlier, at a check in
// xml_data_reader that reports its source file and location instead of a parse message.
TEST(XmlDataReaderDeath, EmptyAndOversizedFilesAreFatal) {
    KXTest::TempDir content;
    content.write("empty.xml", "");
    // One byte past the file-loading arena.
    content.write("huge.xml", "<root>" + std::string(2 * 1024 * 1024, ' ') + "</root>");
    const char* cases[][2] = {{"empty_sxml", "Failed to parse XML file: empty_sxml"},
                              {"huge_sxml", "File:\n  xml_data_reader\n\nLine:\n  152"}};
    for (auto& c : cases) {
        EXPECT_EXIT(
            {
                setenv("GLINTMOOR_FATAL", "cancel", 1);
                setenv("GLINTMOOR_LOG", "stderr", 1);
                KXTest::LogCapture log;
                KX::contentDirectory = content.path().string() + "/";
                KX::FileSystem fs;
                fs.registerFile("default", "empty_sxml", "/empty.xml");
                fs.registerFile("default", "huge_sxml", "/huge.xml");
                KX::XmlDataReader reader;
                reader.load("default", c[0]);
            },
            ::testing::ExitedWithCode(255), c[1]);
    }
}

// A file that stops short of its size must not be completed by what an
// earlier file left in the same arena block: here the stale bytes would
// finish the cut document into a well-formed one with the wrong value.
TEST(XmlDataReaderDeath, AFileThatStopsShortIsNotCompletedByStaleBytes) {
    // The 23-byte earlier document is copied into a block and freed just before the load, so the
    // cut file's buffer may reuse those bytes. If they were accepted, the child would print y and
    // exit with 0, failing the 255 expectation.
    EXPECT_EXIT(
        {
            setenv("GLINTMOOR_FATAL", "cancel", 1);
            setenv("GLINTMOOR_LOG", "stderr", 1);
            KXTest::LogCapture log;
            KX::EngineAllocators allocators;
            KX::FileSystem fs;
            auto* pieces = new KXTest::PieceReader;
            pieces->add("/cut.xml", "<root><y v='2'/></root>", 9);
            fs.addReader(pieces);
            fs.registerFile("default", "cut_sxml", "/cut.xml");
            // An earlier user of the block left a document of the same length.
            const std::string earlier = "<root><x v='1'/></root>";
            KX::BuddyAllocator* buddy = allocators.getBuddyAllocator();
            void* block = buddy->alloc(unsigned(earlier.size()));
            std::memcpy(block, earlier.data(), earlier.size());
            buddy->dealloc(block, unsigned(earlier.size()));
            KX::XmlDataReader reader;
            reader.load("default", "cut_sxml");
            unsigned y = 0;
            reader.getUInt("y", &y);
            std::fprintf(stderr, "read y = %u\n", y);
            exit(0);
        },
        ::testing::ExitedWithCode(255), "Failed to parse XML file: cut_sxml");
}

TEST(XmlDataReaderFiles, TheFileLivesInABuddyBlockUntilTheReaderGoes) {
    KXTest::LogCapture log;
    KXTest::TempDir content;
    KXTest::ContentFolderScope folder(content.path().string() + "/");
    // 20 000 bytes: two 16 KB blocks.
    content.write("a.xml", "<root><x v='3'/>" + std::string(20000 - 23, ' ') + "</root>");
    {
        KX::EngineAllocators allocators;
        KX::BuddyAllocator* buddy = allocators.getBuddyAllocator();
        KX::FileSystem fs;
        fs.registerFile("default", "a_sxml", "/a.xml");
        {
            KX::XmlDataReader reader;
            ASSERT_TRUE(reader.load("default", "a_sxml"));
            EXPECT_TRUE(buddy->isBlockUsed(0));
            EXPECT_TRUE(buddy->isBlockUsed(1));
            EXPECT_FALSE(buddy->isBlockUsed(2));
            unsigned x = 0;
            EXPECT_TRUE(reader.getUInt("x", &x));
            EXPECT_EQ(3u, x);
            // A failed second load gives the block back at once.
            EXPECT_FALSE(reader.load("default", "missing_sxml"));
            // A failed load frees the previous document's blocks before reporting failure.
            EXPECT_FALSE(buddy->isBlockUsed(0));
            ASSERT_TRUE(reader.load("default", "a_sxml"));
        }
        // Once the reader is destroyed, every block in the arena must be free again.
        for (int b = 0; b < KX::BuddyAllocator::kBlockCount; ++b) {
            EXPECT_FALSE(buddy->isBlockUsed(b)) << b;
        }
    }
}

TEST(XmlDataReaderFiles, AReaderMayOutliveTheEngineArena) {
    KXTest::LogCapture log;
    KXTest::TempDir content;
    KXTest::ContentFolderScope folder(content.path().string() + "/");
    content.write("a.xml", "<root><x v='3'/></root>");
    {
        KX::FileSystem fs;
        fs.registerFile("default", "a_sxml", "/a.xml");
        KX::XmlDataReader reader;
        {
            // The allocators are destroyed while the reader still holds block 0. The test passes
            // only if destroying the reader afterwards does not crash.
            KX::EngineAllocators allocators;
            ASSERT_TRUE(reader.load("default", "a_sxml"));
            EXPECT_TRUE(allocators.getBuddyAllocator()->isBlockUsed(0));
        }
        // The block went with the arena; the reader's end frees nothing twice.
    }
}

TEST(XmlDataReaderDeath, AFullArenaIsFatal) {
    KXTest::TempDir content;
    content.write("a.xml", "<root/>");
    EXPECT_EXIT(
        {
            setenv("GLINTMOOR_FATAL", "cancel", 1);
            setenv("GLINTMOOR_LOG", "stderr", 1);
            KXTest::LogCapture log;
            KX::contentDirectory = content.path().string() + "/";
            KX::EngineAllocators allocators;
            allocators.getBuddyAllocator()->alloc(KX::BuddyAllocator::kArenaSize);
            KX::FileSystem fs;
            fs.registerFile("default", "a_sxml", "/a.xml");
            KX::XmlDataReader reader;
            reader.load("default", "a_sxml");
        },
        ::testing::ExitedWithCode(255), "File:\n  xml_data_reader\n\nLine:\n  152");
}

TEST(XmlDataReaderFiles, LoadsByNameAndStaysEmptyForAMissingFile) {
    KXTest::LogCapture log;
    KXTest::TempDir content;
    KXTest::ContentFolderScope folder(content.path().string() + "/");
    content.write("a.xml", "<root><x v='3'/></root>");
    {
        KX::FileSystem fs;
        fs.registerFile("default", "a_sxml", "/a.xml");
        KX::XmlDataReader reader;
        ASSERT_TRUE(reader.load("default", "a_sxml"));
        unsigned x = 0;
        EXPECT_TRUE(reader.getUInt("x", &x));
        EXPECT_EQ(3u, x);
        // A second load replaces the document.
        EXPECT_FALSE(reader.load("default", "b_sxml"));
        EXPECT_FALSE(reader.getUInt("x", &x));
        EXPECT_EQ(0u, x);
    }
}

} // namespace
