// Text scene nodes over a test font: localised text, area and automatic
// scale, presets, drawing in the area with alignment, and the state stream.
#include "animationeditor/scene_node_animation.h"
#include "binary_stream.h"
#include "font_fixtures.h"
#include "scene/frame_data.h"
#include "scene/scene_node.h"
#include "scene/text_scene_node.h"
#include "ui/text_manager.h"
#include "ui/ui_font.h"
#include "ui/ui_font_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using AE::TextSceneNode;

class TextNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine.add("default", "other_fnt", KXTest::testFontScript());
        engine.add("default", "font_presets_lua",
                   "right = { halign = 2, valign = 1, xcoeff = 0.5, color = { 255, 0, 0, 255 } }\n"
                   "other = { font = \"other_fnt\", wordWrap = 1 }\n");
        const char* strings = "<root><string><text>HELLO</text><translate>abc</translate></string></root>";
        KX::TextManager::checkInstance()->loadFromMemory(strings, std::strlen(strings));
        root.reset(new AE::ISceneNode());
    }

    TextSceneNode* text(const std::string& value) {
        TextSceneNode* node = new TextSceneNode("test_fnt", std::wstring());
        node->setText(value);
        root->addChild(node, true);
        return node;
    }

    KXTest::FontEngine engine{200, 100, 200, 100};
    std::unique_ptr<AE::ISceneNode> root;
};

TEST_F(TextNodeTest, ShowsItsTextOrTheLocalisedTextOfItsKey) {
    TextSceneNode* node = text("123");
    EXPECT_EQ(node->mDisplayText, L"123");
    EXPECT_NE(node->getFont(), nullptr);
    EXPECT_EQ(node->mFileName, "test_fnt");
    node->mLocaleEnable = true;
    node->setText("HELLO");
    EXPECT_EQ(node->mDisplayText, L"abc");
    node->setText("NO_SUCH_KEY");
    EXPECT_EQ(node->mDisplayText, L"!ERROR!");

    node->setFont("no_such_fnt");
    EXPECT_EQ(node->mFileName, "test_fnt") << "an unknown font keeps the one there is";
    TextSceneNode orphan("no_such_fnt", L"x");
    EXPECT_EQ(orphan.getFont(), nullptr);
}

TEST_F(TextNodeTest, SizeIsTheAreaOrSixtyFourSquare) {
    TextSceneNode* node = text("a");
    EXPECT_EQ(node->getSize(), KX::Vector2<float>(64.0f, 64.0f));
    node->setSize(KX::Vector2<float>(30.0f, 10.0f));
    EXPECT_EQ(node->getSize(), KX::Vector2<float>(30.0f, 10.0f));
}

TEST_F(TextNodeTest, AutomaticScaleShrinksOneLineTextToItsArea) {
    TextSceneNode* node = text("aaaaaa"); // 60 units wide
    node->mAutoScale = true;
    node->mTextArea = KX::Vector2<float>(30.0f, 20.0f);
    struct Case {
        bool wrap;
        int maxChar;
        float scale;
        float layoutWidth;
    };
    const Case cases[] = {
        {false, -1, 0.5f, 60.0f},
        {false, 4, 0.75f, 40.0f},
        {false, 0, 1.0f, 30.0f}, // a limit of 0 measures nothing
        {true, -1, 1.0f, 30.0f}, // wrapped text is never scaled
    };
    for (const Case& c : cases) {
        node->mWordWrap = c.wrap;
        node->mMaxChar = c.maxChar;
        root->update(0.0f);
        EXPECT_FLOAT_EQ(node->mDrawMatrix.m[0][0], c.scale) << c.wrap << " " << c.maxChar;
        EXPECT_FLOAT_EQ(node->mDrawMatrix.m[1][1], c.scale);
        EXPECT_FLOAT_EQ(node->mLayoutArea.x, c.layoutWidth);
    }
}

TEST_F(TextNodeTest, PresetsReplaceOnlyWhatTheyName) {
    TextSceneNode* node = text("a");
    node->mPresetName = "right";
    node->mWordWrap = true;
    node->setUsePreset(true);
    EXPECT_TRUE(node->mUsePreset);
    EXPECT_EQ(node->mHAlign, 2);
    EXPECT_EQ(node->mVAlign, 1);
    EXPECT_FLOAT_EQ(node->mXCoeff, 0.5f);
    EXPECT_EQ(node->mColor, KX::Color(0xFFFF0000u));
    EXPECT_TRUE(node->mWordWrap) << "not named by the preset";
    EXPECT_EQ(node->mFileName, "test_fnt") << "a preset without a font keeps the scene's";

    // While a preset is in use its values do not follow the keys.
    node->mHAlign = 2;
    AE::TextFrameData keyed;
    keyed.mHAlign = 0;
    keyed.mColor = KX::Color(0xFFFFFFFFu);
    node->setKey(0, keyed);
    root->update(0.0f);
    EXPECT_EQ(node->mHAlign, 2);

    node->mPresetName = "other";
    node->setUsePreset(true);
    EXPECT_EQ(node->mFileName, "other_fnt");

    node->mPresetName = "missing";
    node->setUsePreset(true);
    EXPECT_FALSE(node->mUsePreset) << "a missing table falls back to the animated values";
    node->setFrame(0);
    EXPECT_EQ(node->mHAlign, 0) << "bound to its key again";
}

TEST_F(TextNodeTest, DrawsInsideItsAreaWithItsAlignment) {
    if (!engine.startDevice()) {
        GTEST_SKIP() << "no display";
    }
    TextSceneNode* node = text("aa"); // 20 x 20
    node->mPosX = 20.0f;
    node->mPosY = 20.0f;
    node->mTextArea = KX::Vector2<float>(100.0f, 40.0f);
    auto draw = [&] {
        root->update(0.0f);
        for (int i = 0; i < 2; ++i) {
            engine.beginFrame();
            AE::renderScene(root.get());
            engine.endFrame();
        }
    };
    draw();
    EXPECT_TRUE(engine.lit(25, 30)) << "left aligned at the node";
    EXPECT_FALSE(engine.lit(75, 30));
    node->mHAlign = 1;
    node->mVAlign = 1;
    draw();
    EXPECT_FALSE(engine.lit(25, 30));
    EXPECT_TRUE(engine.lit(70, 40)) << "centred in the 100 x 40 area";
    node->setText("");
    draw();
    EXPECT_FALSE(engine.lit(70, 40)) << "empty text draws nothing";
}

TEST_F(TextNodeTest, CloneAndStateStreamKeepTheTextFields) {
    TextSceneNode* node = text("abc");
    node->mTextArea = KX::Vector2<float>(50.0f, 20.0f);
    node->mHAlign = 1;
    node->mAutoScale = true;
    node->mStencil = true;
    std::unique_ptr<AE::ISceneNode> copy(node->clone(nullptr));
    ASSERT_EQ(copy->getType(), 4);
    TextSceneNode* clone = static_cast<TextSceneNode*>(copy.get());
    EXPECT_EQ(clone->mDisplayText, L"abc");
    EXPECT_EQ(clone->getFont(), node->getFont());
    EXPECT_EQ(clone->mHAlign, 1);

    KX::MemoryBinaryStream stream;
    node->writeState(stream, false);
    TextSceneNode read("", std::wstring());
    ASSERT_TRUE(read.readState(stream));
    EXPECT_EQ(read.mText, L"abc");
    EXPECT_EQ(read.mTextArea, KX::Vector2<float>(50.0f, 20.0f));
    EXPECT_TRUE(read.mAutoScale);
    EXPECT_TRUE(read.mStencil);
    EXPECT_NE(read.getFont(), nullptr) << "the font comes back by its name";
    // A record without a font name leaves the reader without a font.
    TextSceneNode fontless("", L"abc");
    KX::MemoryBinaryStream fontlessStream;
    fontless.writeState(fontlessStream, false);
    ASSERT_TRUE(read.readState(fontlessStream));
    EXPECT_EQ(read.getFont(), nullptr);
    EXPECT_EQ(read.mFileName, "");

    std::unique_ptr<AE::ISceneNodeData> data(node->createNodeData(false));
    EXPECT_EQ(data->getTypeId(), 175);
    TextSceneNode other("test_fnt", L"keep");
    other.setNodeData(*data);
    EXPECT_EQ(other.mText, L"keep") << "node data never carries the text over";
    EXPECT_EQ(other.mHAlign, 1);
}

} // namespace
