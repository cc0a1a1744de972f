// Scene widgets drawn under Xvfb and read back: an owned scene is drawn at
// the widget's place with the widget's transparency; a scene list draws its
// items where the scroll position puts them.
#include "engine_fixture.h"
#include "image_fixtures.h"
#include "scene/marker.h"
#include "scene/scene_node.h"
#include "scene/sprite_scene_node.h"
#include "ui/ui_scene_list.h"
#include "ui/ui_scene_list_item.h"
#include "ui/ui_scene_node.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kBlack = 0x000000;

class UISceneDrawTest : public KXTest::EngineFixture {
protected:
    void SetUp() override {
        startEngine(200, 150);
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        addSolidPng("red_png", 4, 4, 0xFFFF0000);
    }

    AE::SpriteSceneNode* redBox(const char* name, float x, float y, float w, float h, AE::ISceneNode* parent) {
        auto* node = new AE::SpriteSceneNode();
        node->mName = name;
        node->loadTexture("red_png");
        node->setSize(KX::Vector2<float>(w, h));
        node->mPosX = x;
        node->mPosY = y;
        parent->addChild(node, true);
        return node;
    }

    // Updates the widget and draws it twice (the first frame makes the
    // textures); the UI manager clears the drawn flag before each frame.
    void draw(KX::UIWidget& widget) {
        widget.update(0.0f);
        for (int i = 0; i < 2; ++i) {
            widget.mDrawn = false;
            frame([&] { widget.render(true); });
        }
    }
};

TEST_F(UISceneDrawTest, AnOwnedSceneIsDrawnAtTheWidgetWithItsTransparency) {
    auto* scene = new AE::ISceneNode();
    redBox("box", 0, 0, 40, 40, scene);
    KX::UISceneNode widget("panel", nullptr, scene, true);
    EXPECT_FLOAT_EQ(40.0f, widget.mSize.x);
    widget.mPosition = KX::Vector2<float>(60, 30);
    draw(widget);
    EXPECT_TRUE(KXTest::nearColor(pixel(80, 50), kRed)) << std::hex << pixel(80, 50);
    EXPECT_EQ(kBlack, pixel(20, 20));
    widget.mTransparency = 0.5f;
    draw(widget);
    EXPECT_TRUE(KXTest::nearColor(pixel(80, 50), 0x800000)) << std::hex << pixel(80, 50);
    // A node of the scene shown by a child widget is drawn by its owner only.
    widget.mTransparency = 1.0f;
    KX::UISceneNode part("box", &widget, scene->findChild("box"), false);
    draw(part);
    EXPECT_EQ(kBlack, pixel(80, 50));
}

TEST_F(UISceneDrawTest, AListDrawsItsItemsAtTheScrollPosition) {
    auto* scene = new AE::ISceneNode();
    auto* mask = new AE::ISceneNode();
    mask->mName = "#mask";
    scene->addChild(mask, true);
    auto* list = new AE::ISceneNode();
    list->mName = "#list";
    scene->addChild(list, true);
    KX::UISceneList widget("list", nullptr, scene, true, KX::UISceneList::Strip, 3, 0);
    for (int i = 0; i < 3; ++i) {
        auto* item = new AE::ISceneNode();
        item->addMarker(new AE::Marker("#size:50"));
        redBox("box", 0, 0, 20, 20, item);
        widget.addItem(new KX::UISceneListItem(item, ""));
    }
    draw(widget);
    for (int x : {10, 60, 110}) {
        EXPECT_TRUE(KXTest::nearColor(pixel(x, 10), kRed)) << x;
        EXPECT_EQ(kBlack, pixel(x + 30, 10)) << x;
    }
    widget.setPosition(-50.0f);
    draw(widget);
    EXPECT_TRUE(KXTest::nearColor(pixel(10, 10), kRed));
    EXPECT_TRUE(KXTest::nearColor(pixel(60, 10), kRed));
    EXPECT_EQ(kBlack, pixel(110, 10));
}

} // namespace
