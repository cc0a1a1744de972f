/*
 * Tests XmlOArchive, which writes ISerializable members as a document under root in the form
 * XmlIArchive reads back. It also checks that the generic IArchive interface visits the particle
 * classes' members in file order. The test classes send load and save through one members template
 * using KX::member, so both directions use the same names in the same order. A written object gets
 * a class_name attribute holding its registered name, or empty when the class is not registered.
 * Saving an object needs a live ObjectFactory.
 */
#include "xml_oarchive.h"

#include "iarchive.h"
#include "object_factory.h"
#include "particles/particle_affector.h"
#include "particles/particle_box_emitter.h"
#include "particles/particle_fx.h"
#include "particles/particle_gravity_affector.h"
#include "particles/particle_system.h"
#include "particles/timed_value_interval.h"
#include "particles/value_range.h"
#include "test_support.h"
#include "xml_iarchive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <pugixml.hpp>
#include <string>
#include <vector>

namespace {

struct WrittenKey : KX::ISerializable {
    int mFrame = 0;
    // A single template serves both archive types, keeping load and save in step member by member.
    template <class Archive>
    void members(Archive& ar) {
        KX::member(ar, KX::nvp<int>("mFrame", &mFrame));
    }
    void load(KX::XmlIArchive& ar) override { members(ar); }
    void save(KX::XmlOArchive& ar) override { members(ar); }
};

struct WrittenShape : KX::ISerializable {
    int mCount = 0;
    void load(KX::XmlIArchive& ar) override { ar& KX::nvp<int>("mCount", &mCount); }
    void save(KX::XmlOArchive& ar) override { ar& KX::nvp<int>("mCount", &mCount); }
};

struct WrittenBox : WrittenShape {
    KX::Rect mBox;
    void load(KX::XmlIArchive& ar) override {
        WrittenShape::load(ar);
        KX::member(ar, KX::nvp<KX::Rect>("mBox", &mBox));
    }
    // Writes the base members first, as load reads them.
    void save(KX::XmlOArchive& ar) override {
        WrittenShape::save(ar);
        KX::member(ar, KX::nvp<KX::Rect>("mBox", &mBox));
    }
};

struct WrittenRecord : KX::ISerializable {
    int mInt = -12;
    float mFloat = 0.25f;
    std::string mName = "spark";
    bool mFlag = true;
    bool mOff = false;
    KX::Vector2<float> mPosition{3.0f, -4.5f};
    KX::Rect mRect{1, 2, 3, 4};
    KX::Color mColor = KX::Color::fromBytes(10, 20, 30, 255);
    WrittenKey mKey;
    std::vector<WrittenShape*> mShapes;
    std::vector<std::vector<WrittenKey*>> mLines;
    // Left null, so the output must leave this member out entirely.
    WrittenShape* mSolo = nullptr;

    // Owns every pointer it holds, including those the reading archive allocates.
    ~WrittenRecord() override {
        for (WrittenShape* s : mShapes)
            delete s;
        for (auto& line : mLines)
            for (WrittenKey* k : line)
                delete k;
        delete mSolo;
    }
    template <class Archive>
    void members(Archive& ar) {
        KX::member(ar, KX::nvp<int>("mInt", &mInt));
        KX::member(ar, KX::nvp<float>("mFloat", &mFloat));
        KX::member(ar, KX::nvp<std::string>("mName", &mName));
        KX::member(ar, KX::nvp<bool>("mFlag", &mFlag));
        KX::member(ar, KX::nvp<bool>("mOff", &mOff));
        KX::member(ar, KX::nvp<KX::Vector2<float>>("mPosition", &mPosition));
        KX::member(ar, KX::nvp<KX::Rect>("mRect", &mRect));
        KX::member(ar, KX::nvp<KX::Color>("mColor", &mColor));
        KX::member(ar, KX::nvp<WrittenKey>("mKey", &mKey));
        KX::member(ar, KX::nvp<std::vector<WrittenShape*>>("mShapes", &mShapes));
        KX::member(ar, KX::nvp<std::vector<std::vector<WrittenKey*>>>("mLines", &mLines));
        KX::member(ar, KX::nvp<WrittenShape*>("mSolo", &mSolo));
    }
    void load(KX::XmlIArchive& ar) override { members(ar); }
    void save(KX::XmlOArchive& ar) override { members(ar); }
};

class XmlOArchiveTest : public ::testing::Test {
protected:
    // Only WrittenBox is registered, so it is the only class written with a non-empty class_name.
    void SetUp() override { factory.registerClass<WrittenBox>("WrittenBox"); }

    // Writes the object as the pointer "WrittenRecord" below root.
    std::string write(WrittenRecord& record) {
        KX::XmlOArchive archive;
        WrittenRecord* pointer = &record;
        archive.save(KX::nvp<WrittenRecord*>("WrittenRecord", &pointer));
        // Depth one means every element the writer opened was closed again.
        EXPECT_EQ(1u, archive.depth());
        return archive.text();
    }

    KXTest::LogCapture log;
    KX::ObjectFactory factory;
};

TEST_F(XmlOArchiveTest, WritesEachMemberInTheFormTheReaderTakes) {
    WrittenRecord record;
    auto* box = new WrittenBox;
    box->mCount = 2;
    box->mBox = KX::Rect(5, 6, 7, 8);
    auto* plain = new WrittenShape;
    plain->mCount = 3;
    // The null third element is still counted in sz=3, but it gets no e2 element.
    record.mShapes = {box, plain, nullptr};
    record.mLines = {{new WrittenKey, new WrittenKey}, {}};
    record.mLines[0][1]->mFrame = 9;

    std::string text = write(record);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(text.c_str())) << text;
    ASSERT_STREQ("root", doc.document_element().name());
    pugi::xml_node element = doc.document_element().child("WrittenRecord");

    // Members in the order the class hands them over; the null pointer is
    // left out.
    std::vector<std::string> names;
    for (pugi::xml_node child : element.children()) {
        names.push_back(child.name());
    }
    EXPECT_EQ((std::vector<std::string>{"mInt", "mFloat", "mName", "mFlag", "mOff", "mPosition", "mRect", "mColor",
                                        "mKey", "mShapes", "mLines"}),
              names);

    struct Attribute {
        const char* path;
        const char* attributes; // name=value, in document order
    } expected[] = {
        {"WrittenRecord", "class_name="},
        {"WrittenRecord/mInt", "v=-12"},
        {"WrittenRecord/mFloat", "v=0.250000"},
        {"WrittenRecord/mName", "v=spark"},
        {"WrittenRecord/mFlag", "v=true"},
        {"WrittenRecord/mOff", "v=false"},
        {"WrittenRecord/mPosition", "x=3.000000 y=-4.500000"},
        {"WrittenRecord/mRect", "left=1.000000 top=2.000000 right=3.000000 bottom=4.000000"},
        {"WrittenRecord/mColor", "r=10 g=20 b=30 a=255"},
        {"WrittenRecord/mKey", "class_name="},
        {"WrittenRecord/mKey/mFrame", "v=0"},
        {"WrittenRecord/mShapes", "sz=3"},
        {"WrittenRecord/mShapes/e0", "class_name=WrittenBox"},
        {"WrittenRecord/mShapes/e0/mBox", "left=5.000000 top=6.000000 right=7.000000 bottom=8.000000"},
        {"WrittenRecord/mShapes/e1", "class_name="},
        {"WrittenRecord/mShapes/e1/mCount", "v=3"},
        {"WrittenRecord/mShapes/e2", ""},
        {"WrittenRecord/mLines", "sz=2"},
        {"WrittenRecord/mLines/e0", "sz=2"},
        {"WrittenRecord/mLines/e0/e1", "class_name="},
        {"WrittenRecord/mLines/e0/e1/mFrame", "v=9"},
        {"WrittenRecord/mLines/e1", "sz=0"},
    };
    for (const Attribute& a : expected) {
        pugi::xml_node node = doc.document_element().first_element_by_path(a.path);
        std::string found;
        for (pugi::xml_attribute attribute : node.attributes()) {
            found += (found.empty() ? "" : " ") + std::string(attribute.name()) + "=" + attribute.value();
        }
        EXPECT_EQ(a.attributes, found) << a.path;
        // The element must exist exactly when attributes are expected, so the empty entry checks
        // absence.
        EXPECT_EQ(*a.attributes != 0, bool(node)) << a.path;
    }

    // What was written reads back, each pointer as the class it was written
    // from; the null element comes back as the declared class.
    KX::XmlIArchive reader(text.data(), text.size());
    WrittenRecord* back = nullptr;
    reader.load(KX::nvp<WrittenRecord*>("WrittenRecord", &back));
    ASSERT_EQ(3u, back->mShapes.size());
    auto* backBox = dynamic_cast<WrittenBox*>(back->mShapes[0]);
    ASSERT_NE(nullptr, backBox);
    EXPECT_EQ(KX::Rect(5, 6, 7, 8), backBox->mBox);
    EXPECT_EQ(nullptr, dynamic_cast<WrittenBox*>(back->mShapes[1]));
    EXPECT_EQ(3, back->mShapes[1]->mCount);
    // The missing e2 is read back as a new WrittenShape with its count at the default 0.
    EXPECT_EQ(0, back->mShapes[2]->mCount);
    EXPECT_EQ(9, back->mLines[0][1]->mFrame);
    EXPECT_EQ(KX::Color::fromBytes(10, 20, 30, 255), back->mColor);
    EXPECT_TRUE(back->mFlag);
    EXPECT_FALSE(back->mOff);
    delete back;
}

// Six decimals lose what a float holds beyond them: such values are written
// with the digits they need, the others keep the six-decimal form.
TEST_F(XmlOArchiveTest, FloatsReadBackAsWritten) {
    struct Case {
        float value;
        const char* text; // the written text, where it must be the short form
    } cases[] = {{0.25f, "0.250000"},     {-30.0f, "-30.000000"}, {1e-7f, nullptr}, {3.14159274f, nullptr},
                 {0.000123456f, nullptr}, {123456.789f, nullptr}, {1e30f, nullptr}};
    for (const Case& c : cases) {
        KX::XmlOArchive writer;
        float value = c.value;
        writer.save(KX::nvp<float>("f", &value));
        std::string text = writer.text();
        KX::XmlIArchive reader(text.data(), text.size());
        float back = -1.0f;
        reader.load(KX::nvp<float>("f", &back));
        EXPECT_EQ(c.value, back) << text;
        if (c.text) {
            pugi::xml_document doc;
            doc.load_string(text.c_str());
            EXPECT_STREQ(c.text, doc.child("root").child("f").attribute("v").value());
        }
    }
}

// The generic archive hears the members of the particle classes in the order
// the XML archives use: vectors and their elements as groups, objects by
// their own operation, the keys of a curve by their members.
class MemberRecorder : public KX::IArchive {
public:
    std::string heard;

    void process(KX::nvp<int> p) override { add(p.first); }
    void process(KX::nvp<float> p) override { add(p.first); }
    void process(KX::nvp<std::string> p) override { add(p.first); }
    void process(KX::nvp<bool> p) override { add(p.first); }
    void process(KX::nvp<KX::Vector2<float>> p) override { add(p.first); }
    void process(KX::nvp<KX::Rect> p) override { add(p.first); }
    void process(KX::nvp<KX::Color> p) override { add(p.first); }
    void process(KX::nvp<KX::TimedValueInterval<float>> p) override { nested(p.first, *p.second); }
    void process(KX::nvp<KX::TimedValueInterval<KX::Color>> p) override { nested(p.first, *p.second); }
    void process(KX::nvp<KX::ValueRange<KX::Vector2<float>>> p) override { nested(p.first, *p.second); }
    void process(KX::nvp<KX::ParticleEmitter> p) override { add(p.first + ":" + p.second->getClassName()); }
    void process(KX::nvp<KX::ParticleAffector> p) override { add(p.first + ":" + p.second->getClassName()); }
    void beginGroup() override { add("["); }
    void endGroup() override { add("]"); }

private:
    // Joins the recorded words with single spaces, none before the first.
    void add(const std::string& word) { heard += (heard.empty() ? "" : " ") + word; }
    void nested(const std::string& name, KX::ISerializable& object) {
        add(name + "{");
        // Recursing through serialize with this recorder lists the nested members at their place
        // in the parent.
        object.serialize(*this);
        add("}");
    }
};

TEST(GenericArchive, HearsTheMembersInFileOrder) {
    KXTest::LogCapture log;
    KX::ObjectFactory factory;
    KX::ParticleSystem system;

    KX::ParticleFX effect;
    // The null emitter is still visited as an empty group, unlike the XML writer, which leaves
    // null elements out.
    effect.mParticleEmitters = {new KX::ParticleBoxEmitter, nullptr};
    KX::ParticleGravityAffector gravity;
    gravity.mForce.clearLines();
    // After clearLines, the two keys form one line. That gives four nested groups around the key
    // pairs: the curve's members, the vector of lines, the line and each key.
    gravity.mForce.addKey(0, 0, 1.0f);
    gravity.mForce.addKey(0, 100, 2.0f);
    KX::ParticleAffector plain;

    struct Case {
        KX::ISerializable* object;
        const char* heard;
    } cases[] = {
        {&effect, "mPosition [ [ e0:ParticleBoxEmitter ] [ ] ] mDestroyIfDead mAnimationFilename mLoopedAnimation"},
        {&gravity, "mForce{ [ [ [ [ time value ] [ time value ] ] ] ] mLinesCount mMinValue mMaxValue mSingleLine } "
                   "mDirection"},
        {&plain, ""},
    };
    for (const Case& c : cases) {
        MemberRecorder recorder;
        c.object->serialize(recorder);
        EXPECT_EQ(c.heard, recorder.heard);
    }
}

TEST(XmlOArchiveDeath, ObjectsNeedTheObjectFactory) {
    // With no ObjectFactory alive, saving an object is fatal with the singleton message.
    EXPECT_EXIT(
        {
            setenv("GLINTMOOR_FATAL", "cancel", 1);
            KXTest::LogCapture log;
            KX::XmlOArchive archive;
            WrittenKey key;
            archive.save(KX::nvp<WrittenKey>("mKey", &key));
        },
        ::testing::ExitedWithCode(255), "Singleton not initialized");
}

} // namespace
