/*
 * Tests XmlIArchive, which fills ISerializable objects from XML by member name. Each nvp names a
 * child of the current element. Scalars come from attribute "v", vectors from x/y, rectangles from
 * left/top/right/bottom and colours from r/g/b/a. Pointer members create objects, using the
 * ObjectFactory class chosen by a class_name attribute. Vectors take their length from "sz" and
 * their elements from children e0, e1 and so on. The fixture registers classes with a factory that
 * lives for each test. Death tests check that unparsable documents, and missing files when asked,
 * end the process with the logged message.
 */
#include "xml_iarchive.h"

#include "file_system.h"
#include "object_factory.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Its -1 default lets a test see whether loading wrote the member.
struct Key : KX::ISerializable {
    float mTime = -1;
    void load(KX::XmlIArchive& ar) override { ar.load(KX::nvp<float>("mTime", &mTime)); }
};

struct Shape : KX::ISerializable {
    int mCount = -1;
    void load(KX::XmlIArchive& ar) override { ar.load(KX::nvp<int>("mCount", &mCount)); }
};

// Reads the base members first, then its own, so one element can carry members of both classes.
struct BoxShape : Shape {
    KX::Rect mBox;
    void load(KX::XmlIArchive& ar) override {
        Shape::load(ar);
        ar.load(KX::nvp<KX::Rect>("mBox", &mBox));
    }
};

// Another family of classes: its names must never fill a Shape member.
struct Mover : KX::ISerializable {
    std::string mText = "unread";
    void load(KX::XmlIArchive& ar) override { ar.load(KX::nvp<std::string>("mText", &mText)); }
};

// Holds one member of each kind the archive reads, each starting at a non-default value so tests
// can tell which missing members get overwritten.
struct Effect : KX::ISerializable {
    int mInt = 9;
    float mFloat = 9;
    std::string mName = "ctor";
    bool mFlag = true;
    KX::Vector2<float> mPosition{5, 6};
    KX::Rect mRect{1, 1, 1, 1};
    KX::Color mColor{0x12345678u};
    Key mKey;
    std::vector<Shape*> mShapes;
    std::vector<std::vector<Key*>> mLines;

    // The archive allocates the pointed-to objects, so the Effect owns and deletes them.
    ~Effect() override {
        for (Shape* s : mShapes) delete s;
        for (auto& line : mLines)
            for (Key* k : line) delete k;
    }
    void load(KX::XmlIArchive& ar) override {
        ar.load(KX::nvp<int>("mInt", &mInt));
        ar.load(KX::nvp<float>("mFloat", &mFloat));
        ar.load(KX::nvp<std::string>("mName", &mName));
        ar.load(KX::nvp<bool>("mFlag", &mFlag));
        ar.load(KX::nvp<KX::Vector2<float>>("mPosition", &mPosition));
        ar.load(KX::nvp<KX::Rect>("mRect", &mRect));
        ar.load(KX::nvp<KX::Color>("mColor", &mColor));
        ar.load(KX::nvp<Key>("mKey", &mKey));
        ar.load(KX::nvp<std::vector<Shape*>>("mShapes", &mShapes));
        ar.load(KX::nvp<std::vector<std::vector<Key*>>>("mLines", &mLines));
    }
};

class XmlIArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Registers the names that class_name attributes may select.
        factory.registerClass<BoxShape>("BoxShape");
        factory.registerClass<Mover>("Mover");
    }

    // Reads "Effect" as a polymorphic pointer below root, as effect files are read.
    Effect* read(const std::string& xml) {
        KX::XmlIArchive archive(xml.data(), xml.size());
        Effect* effect = nullptr;
        // Loading a pointer member allocates the Effect, which the caller must delete.
        archive.load(KX::nvp<Effect*>("Effect", &effect));
        // The depth must be back to one, so every element entered during the read was left again.
        EXPECT_EQ(1u, archive.depth());
        return effect;
    }

    KXTest::LogCapture log;
    KX::ObjectFactory factory;
};

TEST_F(XmlIArchiveTest, ReadsMembersByNameInAnyOrder) {
    Effect* e = read(R"(<root><Effect>
        <mColor r="1" g="2" b="3" a="4"/>
        <mName v="spark"/><mName v="second"/>
        <mInt v="0x1F"/><mFloat v="-2.5e1"/><mFlag v="yes"/>
        <mPosition x="3" y="4"/>
        <mRect left="1" top="2" right="3" bottom="4"/>
        <mKey><mTime v="0.5"/></mKey>
        </Effect></root>)");
    EXPECT_EQ(31, e->mInt);
    EXPECT_FLOAT_EQ(-25.0f, e->mFloat);
    // With mName given twice, the first occurrence is the one read.
    EXPECT_EQ("spark", e->mName);
    EXPECT_TRUE(e->mFlag);
    EXPECT_EQ(KX::Vector2<float>(3, 4), e->mPosition);
    EXPECT_EQ(KX::Rect(1, 2, 3, 4), e->mRect);
    // The packed value is alpha, red, green, blue from the high byte down: 4, 1, 2, 3.
    EXPECT_EQ(0x04010203u, e->mColor.argb);
    EXPECT_FLOAT_EQ(0.5f, e->mKey.mTime);
    delete e;
}

TEST_F(XmlIArchiveTest, MissingMembersTakeTheArchiveDefaults) {
    Effect* e = read("<root><Effect/></root>");
    EXPECT_EQ(0, e->mInt);
    EXPECT_EQ(0.0f, e->mFloat);
    // Members with no element are overwritten with the archive's defaults rather than kept: 9
    // becomes 0 and "ctor" becomes empty.
    EXPECT_EQ("", e->mName);
    EXPECT_FALSE(e->mFlag);
    // A vector keeps its value; a rectangle and a colour are zeroed, so a
    // missing colour is transparent black here.
    EXPECT_EQ(KX::Vector2<float>(5, 6), e->mPosition);
    EXPECT_EQ(KX::Rect(), e->mRect);
    EXPECT_EQ(0u, e->mColor.argb);
    // The nested object is still loaded when its element is missing, so its -1 becomes 0.
    EXPECT_EQ(0.0f, e->mKey.mTime);
    EXPECT_TRUE(e->mShapes.empty());
    delete e;
}

TEST_F(XmlIArchiveTest, IntegerAndBoolTexts) {
    struct Case {
        const char* text;
        int value;
    } ints[] = {{"0x1F", 31}, {" -5", -5}, {"12abc", 12}, {"abc", 0}, {"-0x10", -16}, {"99999999999", 2147483647}};
    for (const Case& c : ints) {
        Effect* e = read(std::string("<root><Effect><mInt v='") + c.text + "'/></Effect></root>");
        EXPECT_EQ(c.value, e->mInt) << c.text;
        delete e;
    }
    struct BoolCase {
        const char* text;
        bool value;
    } bools[] = {{"yes", true}, {"True", true}, {"1", true}, {"no", false}, {"0", false}, {"false", false}, {"", false}};
    for (const BoolCase& c : bools) {
        Effect* e = read(std::string("<root><Effect><mFlag v='") + c.text + "'/></Effect></root>");
        EXPECT_EQ(c.value, e->mFlag) << c.text;
        delete e;
    }
}

TEST_F(XmlIArchiveTest, ColourChannelsKeepTheirLowByte) {
    // Each channel keeps its low byte: 256 is 0x100, giving 0; -1 is 0xFFFFFFFF, giving 255.
    Effect* e = read(R"(<root><Effect><mColor r="256" g="-1" b="0xFF"/></Effect></root>)");
    EXPECT_EQ(0, e->mColor.r());
    EXPECT_EQ(255, e->mColor.g());
    EXPECT_EQ(255, e->mColor.b());
    EXPECT_EQ(0, e->mColor.a());
    delete e;
}

TEST_F(XmlIArchiveTest, PolymorphicVectorsPickTheirClassByName) {
    Effect* e = read(R"(<root><Effect>
        <mShapes sz="4">
          <e0 class_name="BoxShape"><mCount v="2"/><mBox left="1" top="2" right="3" bottom="4"/></e0>
          <e1><mCount v="3"/></e1>
          <e2 class_name=" BoxShape"><mCount v="4"/></e2>
          <e9 class_name="BoxShape"/>
        </mShapes>
        <mLines sz="2"><e0 sz="2"><e0><mTime v="1"/></e0><e1><mTime v="2"/></e1></e0></mLines>
        </Effect></root>)");
    // The length comes from sz=4, not from the child elements: e9 is never read.
    ASSERT_EQ(4u, e->mShapes.size());
    BoxShape* box = dynamic_cast<BoxShape*>(e->mShapes[0]);
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(2, box->mCount);
    EXPECT_EQ(KX::Rect(1, 2, 3, 4), box->mBox);
    // No class_name: the declared class.
    EXPECT_EQ(nullptr, dynamic_cast<BoxShape*>(e->mShapes[1]));
    EXPECT_EQ(3, e->mShapes[1]->mCount);
    // An unknown name is logged and read as the declared class.
    EXPECT_EQ(nullptr, dynamic_cast<BoxShape*>(e->mShapes[2]));
    EXPECT_EQ(4, e->mShapes[2]->mCount);
    // The leading space makes the lookup miss. The error is logged and the base class is read, so
    // the member is still filled.
    EXPECT_TRUE(log.contains("ERROR: No class registered as ' BoxShape' for 'e2'; reading the base class instead"));
    // A missing e3 still adds an element, read from nothing.
    ASSERT_NE(nullptr, e->mShapes[3]);
    EXPECT_EQ(0, e->mShapes[3]->mCount);

    ASSERT_EQ(2u, e->mLines.size());
    ASSERT_EQ(2u, e->mLines[0].size());
    EXPECT_FLOAT_EQ(2.0f, e->mLines[0][1]->mTime);
    // mLines/e1 is absent, so its inner vector stays empty even though the outer vector has two
    // entries.
    EXPECT_TRUE(e->mLines[1].empty());
    delete e;
}

TEST_F(XmlIArchiveTest, AClassOfAnotherFamilyNeverFillsAMember) {
    Effect* e = read(R"(<root><Effect><mShapes sz="1"><e0 class_name="Mover"><mCount v="8"/></e0></mShapes></Effect></root>)");
    ASSERT_EQ(1u, e->mShapes.size());
    // The registered but unrelated class is refused, and mCount is still read into the base Shape.
    EXPECT_EQ(8, e->mShapes[0]->mCount);
    EXPECT_TRUE(log.contains("ERROR: No class registered as 'Mover' for 'e0'; reading the base class instead"));
    delete e;
}

TEST_F(XmlIArchiveTest, VectorCountsBelowOneGiveEmptyVectors) {
    // A zero, negative or missing sz gives an empty vector, and the e0 child is ignored.
    for (const char* size : std::initializer_list<const char*>{"0", "-3", nullptr}) {
        std::string attribute = size ? std::string(" sz=\"") + size + "\"" : "";
        Effect* e = read("<root><Effect><mShapes" + attribute + "><e0><mCount v='1'/></e0></mShapes></Effect></root>");
        EXPECT_TRUE(e->mShapes.empty()) << (size ? size : "absent");
        delete e;
    }
}

TEST_F(XmlIArchiveTest, HugeVectorCountsAreBounded) {
    // 2^31 reads as the largest int; one past the bound is cut as well.
    const char* cases[][2] = {{"2147483648", "WARNING: Vector size 2147483647 is too large; reading 4096 elements"},
                              {"4097", "WARNING: Vector size 4097 is too large; reading 4096 elements"}};
    for (auto& c : cases) {
        Effect* e = read(std::string("<root><Effect><mShapes sz=\"") + c[0] +
                         "\"><e0><mCount v='5'/></e0></mShapes></Effect></root>");
        ASSERT_EQ(size_t(KX::XmlIArchive::kMaxVectorSize), e->mShapes.size()) << c[0];
        EXPECT_EQ(5, e->mShapes[0]->mCount);
        EXPECT_TRUE(log.contains(c[1])) << c[0];
        delete e;
    }
}

TEST_F(XmlIArchiveTest, AnotherTopElementReadsAsEmpty) {
    // Only a top element named root is read from; under any other name, every member gets its
    // default.
    Effect* e = read(R"(<effects><Effect><mInt v="4"/></Effect></effects>)");
    EXPECT_EQ(0, e->mInt);
    delete e;
}

TEST_F(XmlIArchiveTest, OpensFilesByPackageAndName) {
    KXTest::TempDir content;
    KXTest::ContentFolderScope contentFolder(content.path().string() + "/");
    content.write("fx/spark.xml", R"(<root><Effect><mInt v="7"/></Effect></root>)");
    {
        KX::FileSystem fs;
        fs.registerFile("default", "spark_fx", "/fx/spark.xml");

        // Opens by package and registered name; the third argument makes a missing file fatal.
        KX::XmlIArchive archive("default", "spark_fx", true);
        EXPECT_TRUE(archive.mIsOpen);
        Effect* effect = nullptr;
        archive.load(KX::nvp<Effect*>("Effect", &effect));
        EXPECT_EQ(7, effect->mInt);
        delete effect;

        // A missing file is logged as text: the '%' in its name stays as it is.
        KX::XmlIArchive missing("default", "gone%s_fx", false);
        EXPECT_FALSE(missing.mIsOpen);
        EXPECT_TRUE(log.contains("Failed to open file to load xml_iarchive: gone%s_fx"));
        // Reading a closed archive finds nothing and does not fail.
        Effect* empty = nullptr;
        missing.load(KX::nvp<Effect*>("Effect", &empty));
        // A closed archive still creates the pointed-to object, with every member at its default.
        EXPECT_EQ(0, empty->mInt);
        delete empty;
    }
}

// A source may hand out a file a few bytes at a time: the archive reads on
// until the file is whole.
TEST_F(XmlIArchiveTest, FilesHandedOutInPiecesAreReadWhole) {
    KX::FileSystem fs;
    auto* pieces = new KXTest::PieceReader;
    // The piece reader hands the file out a few bytes at a time, so one read call does not return
    // all of it.
    pieces->add("/pieces.xml", R"(<root><Effect><mInt v="7"/><mName v="whole"/></Effect></root>)");
    fs.addReader(pieces);
    fs.registerFile("default", "pieces_fx", "/pieces.xml");

    KX::XmlIArchive archive("default", "pieces_fx", true);
    Effect* effect = nullptr;
    archive.load(KX::nvp<Effect*>("Effect", &effect));
    EXPECT_EQ(7, effect->mInt);
    EXPECT_EQ("whole", effect->mName);
    delete effect;
}

// A file that fails part-way is no document: the parse error, not half of it.
TEST(XmlIArchiveDeath, AFileThatFailsPartWayIsAParseError) {
    // The content reached by the parser is cut off mid-document, so the archive must report a
    // parse error rather than read the part it has.
    EXPECT_EXIT(
        {
            setenv("GLINTMOOR_FATAL", "cancel", 1);
            KXTest::LogCapture log;
            KX::FileSystem fs;
            auto* pieces = new KXTest::PieceReader;
            pieces->add("/cut.xml", R"(<root><Effect><mInt v="7"/></Effect></root>)", 12);
            fs.addReader(pieces);
            fs.registerFile("default", "cut_fx", "/cut.xml");
            KX::XmlIArchive archive("default", "cut_fx", true);
        },
        ::testing::ExitedWithCode(255), "Failed to parse xml");
}

TEST(XmlIArchiveDeath, MissingFileIsFatalWhenAsked) {
    // With the third argument true, a missing file ends the process with the open message.
    EXPECT_EXIT(
        {
            setenv("GLINTMOOR_FATAL", "cancel", 1);
            KXTest::LogCapture log;
            KX::FileSystem fs;
            KX::XmlIArchive archive("default", "nowhere_fx", true);
        },
        ::testing::ExitedWithCode(255), "Failed to open file to load xml_iarchive: nowhere_fx");
}

TEST(XmlIArchiveDeath, DocumentsWithoutElementsAreFatal) {
    // Empty text, a lone comment, a lone declaration and mismatched tags all have no usable root
    // element, and each is fatal.
    for (std::string text : {std::string(""), std::string("<!-- only a comment -->"),
                             std::string("<?xml version=\"1.0\"?>"), std::string("<root><a></root>")}) {
        EXPECT_EXIT(
            {
                setenv("GLINTMOOR_FATAL", "cancel", 1);
                KX::XmlIArchive archive(text.data(), text.size());
            },
            ::testing::ExitedWithCode(255), "Failed to parse xml")
            << text;
    }
}

} // namespace
