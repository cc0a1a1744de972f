// Labels and button captions drawn with a real font under Xvfb.
#include "font_fixtures.h"

#include "texture_manager.h"
#include "ui/ui_label.h"
#include "ui/ui_manager.h"

#include <gtest/gtest.h>

namespace {

// Starts a real device and skips when there is no display; the layout is a plain script added to
// package "default".
class UILabelDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        if (!engine.startDevice()) {
            GTEST_SKIP() << "no display";
        }
        engine.add("default", "labels_ui", R"(
            local function idle(target) return { id = "onIdle", propertyChanges = { { target = target, property = "transparency", value = 1 } } } end
            labels = { id = "labels", class = "UIWidget", initialState = "onIdle", states = { idle("labels") },
                childs = {
                    { id = "plain", class = "UILabel", font = "test_fnt", text = "ab", position = {10, 10}, size = {100, 20},
                      states = { idle("plain") } },
                    { id = "ok", class = "UIButton", position = {0, 40}, font = "test_fnt", text = "c", size = {128, 20},
                      color = {255, 255, 255, 255} },
                } }
        )");
        ui = KX::UIManager::checkInstance();
        root = ui->loadUI("labels_ui", "labels", nullptr, "default");
        // Creates the textures the load left pending so that they exist before the first draw.
        KX::TextureManager::checkInstance()->createPendingTextures();
    }
    void draw() {
        engine.beginFrame();
        ui->render();
        engine.endFrame();
    }

    // Frame and glyph sizes of the drawing engine, as "lit" reads them back pixel by pixel.
    KXTest::FontEngine engine{128, 64, 128, 64};
    KX::UIManager* ui = nullptr;
    KX::UIWidget* root = nullptr;
};

TEST_F(UILabelDrawing, TextIsDrawnInTheLabelsBoxAndFadesWithIt) {
    draw();
    // "ab" from x 10: a at 10..20, b at 20..30, glyphs 20 high.
    EXPECT_TRUE(engine.lit(15, 20));
    EXPECT_TRUE(engine.lit(25, 20));
    EXPECT_FALSE(engine.lit(35, 20));
    // The caption centres "c" (10 wide) in the button's 128 x 20: 59..69.
    EXPECT_TRUE(engine.lit(64, 50));
    EXPECT_FALSE(engine.lit(55, 50));
    EXPECT_FALSE(engine.lit(73, 50));

    // The label's transparency is set directly, with no state change, just before the next draw.
    auto* plain = static_cast<KX::UILabel*>(root->findChild("plain"));
    plain->mTransparency = 0.0f;
    draw();
    EXPECT_FALSE(engine.lit(15, 20));
    // The caption belongs to the button, not to "plain", so it is still lit at (64, 50).
    EXPECT_TRUE(engine.lit(64, 50));
}

} // namespace
