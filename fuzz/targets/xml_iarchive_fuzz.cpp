// The XML input archive and the object factory: a record holding every kind
// of member the archive reads, nested records, vectors, and polymorphic
// members whose class the file names through the factory.
#include "fuzz_support.h"

#include "object_factory.h"
#include "xml_iarchive.h"

#include <vector>

namespace {

// Subclasses call this load first, so every shape reads mId and mLabel before its own members.
struct Shape : KX::ISerializable {
    int mId = 0;
    std::string mLabel;
    void load(KX::XmlIArchive& archive) override {
        archive.load(KX::make_nvp("mId", mId));
        archive.load(KX::make_nvp("mLabel", mLabel));
    }
};

struct Circle : Shape {
    float mRadius = 0.0f;
    void load(KX::XmlIArchive& archive) override {
        Shape::load(archive);
        archive.load(KX::make_nvp("mRadius", mRadius));
    }
};

// A Box named by the file makes the archive read a rect and a vector of 2D vectors inside a
// factory-made object.
struct Box : Shape {
    KX::Rect mBounds;
    std::vector<KX::Vector2<float>> mCorners;
    void load(KX::XmlIArchive& archive) override {
        Shape::load(archive);
        archive.load(KX::make_nvp("mBounds", mBounds));
        archive.load(KX::make_nvp("mCorners", mCorners));
    }
};

// Registered too, but of another family: a file naming it for a Shape must
// not get one.
struct Stranger : KX::ISerializable {};

// The record owns the shapes the archive stores in mShape and mShapes. The destructor deletes
// both, and mShape starts null so nothing is deleted when the archive never sets it.
struct Record : KX::ISerializable {
    int mCount = 0;
    float mScale = 0.0f;
    std::string mName;
    bool mVisible = false;
    KX::Vector2<float> mPosition;
    KX::Rect mArea;
    KX::Color mTint;
    std::vector<int> mValues;
    std::vector<std::string> mNames;
    Circle mCircle;
    Shape* mShape = nullptr;
    std::vector<Shape*> mShapes;
    ~Record() override {
        delete mShape;
        for (Shape* shape : mShapes) {
            delete shape;
        }
    }
    void load(KX::XmlIArchive& archive) override {
        archive.load(KX::make_nvp("mCount", mCount));
        archive.load(KX::make_nvp("mScale", mScale));
        archive.load(KX::make_nvp("mName", mName));
        archive.load(KX::make_nvp("mVisible", mVisible));
        archive.load(KX::make_nvp("mPosition", mPosition));
        archive.load(KX::make_nvp("mArea", mArea));
        archive.load(KX::make_nvp("mTint", mTint));
        archive.load(KX::make_nvp("mValues", mValues));
        archive.load(KX::make_nvp("mNames", mNames));
        archive.load(KX::make_nvp("mCircle", mCircle));
        archive.load(KX::make_nvp("mShape", mShape));
        // The shape vector goes through loadKnownClasses while the single shape goes through plain
        // load, so both polymorphic paths of the archive are driven.
        archive.loadKnownClasses(KX::make_nvp("mShapes", mShapes));
    }
};

// The flag limits registration to the first input, since the fuzzer calls the entry point many
// times against one factory instance.
void registerClasses() {
    static bool registered = false;
    if (registered) {
        return;
    }
    registered = true;
    KX::ObjectFactory* factory = KX::ObjectFactory::checkInstance();
    factory->registerClass<Shape>("Shape");
    factory->registerClass<Circle>("Circle");
    factory->registerClass<Box>("Box");
    factory->registerClass<Stranger>("Stranger");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KXFuzz::setUp();
    registerClasses();
    KXFuzz::guarded([&] {
        KX::XmlIArchive archive(reinterpret_cast<const char*>(data), size);
        Record record;
        archive.load(KX::make_nvp("Record", record));
        // Every shape the archive produced is cloned through the factory, and each copy is deleted
        // at once.
        for (Shape* shape : record.mShapes) {
            KX::ISerializable* copy = KX::ObjectFactory::checkInstance()->clone(shape);
            delete copy;
        }
    });
    return 0;
}
