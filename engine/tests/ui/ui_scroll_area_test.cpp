/*
 * Tests for UIScrollArea bound to a progress bar named in its layout. The fixture's window has a
 * 100 x 200 area at (10, 20), one content child, and optionally a sibling "bar". A vertical area
 * moves its content up by the bar value times the content height minus the view height. The bar's
 * value is changed by the wheel, reset when the content is re-measured, and held at 0 when the
 * content fits. The tests also cover routing of wheel input, missing or wrong bar widgets, and
 * orientation from layout or code.
 */
#include "ui_fixture.h"

#include "ui/ui_message.h"
#include "ui/ui_progress_bar.h"
#include "ui/ui_scroll_area.h"

#include <gtest/gtest.h>

namespace {

class UIScrollAreaTest : public KXTest::UIFixture {
protected:
    // A window with a vertical scroll area of a 200-high view at (10, 20),
    // one content child at its top (tests size it), and a bar "bar" beside it.
    KX::UIWidget* loadWindow(const char* barClass = "UIProgressBar") {
        // A null class leaves "bar" out of the layout, so the area names a widget that does not
        // exist.
        const std::string bar =
            barClass ? std::string("{ id = 'bar', class = '") + barClass + "', position = {250, 0} }, " : "";
        return load("window", "{ id = 'window', class = 'UIWidget', initialState = 'onIdle', states = { idle('window') "
                              "}, childs = { " +
                                  bar +
                                  "{ id = 'area', class = 'UIScrollArea', states = { idle('area') }, "
                                  "progressBar = 'bar', position = {10, 20}, size = {100, 200}, "
                                  "childs = { { id = 'content', class = 'UIWidget' } } } } }");
    }
    KX::UIScrollArea* area(KX::UIWidget* window) { return static_cast<KX::UIScrollArea*>(window->findChild("area")); }
    KX::UIProgressBar* bar(KX::UIWidget* window) {
        return static_cast<KX::UIProgressBar*>(window->findChild("bar"));
    }
};

TEST_F(UIScrollAreaTest, TheBarMovesTheContent) {
    KX::UIWidget* window = loadWindow();
    KX::UIScrollArea* scroll = area(window);
    KX::UIWidget* child = window->findChild("content");
    child->mSize = KX::Vector2<float>(100, 500);
    ui->updateWidgets(0.0f);
    ASSERT_EQ(bar(window), scroll->mScrollBar);
    EXPECT_FALSE(scroll->mHorizontal);
    EXPECT_FLOAT_EQ(500.0f, scroll->mContentHeight);
    // Clipped to the window, placed under its parent.
    EXPECT_FLOAT_EQ(10.0f, child->mClipRect.left);
    EXPECT_FLOAT_EQ(20.0f, child->mClipRect.top);
    EXPECT_FLOAT_EQ(110.0f, child->mClipRect.right);
    EXPECT_FLOAT_EQ(220.0f, child->mClipRect.bottom);
    bar(window)->setValue(1.0f);
    ui->updateWidgets(0.016f);
    EXPECT_FLOAT_EQ(-300.0f, child->mPosition.y);
    EXPECT_FLOAT_EQ(0.0f, child->mPosition.x);
    bar(window)->setValue(0.5f);
    ui->updateWidgets(0.016f);
    EXPECT_FLOAT_EQ(-150.0f, child->mPosition.y);
}

TEST_F(UIScrollAreaTest, TheWheelStepsTheBar) {
    KX::UIWidget* window = loadWindow();
    window->findChild("content")->mSize = KX::Vector2<float>(50, 500);
    ui->updateWidgets(0.0f);
    bar(window)->setValue(0.1f);
    // Wheel up steps down by 0.15 from 0.1 and stops at 0. Wheel down then gives 0.15.
    area(window)->processMessage(KX::UIMessageWheelUp);
    EXPECT_FLOAT_EQ(0.0f, bar(window)->mValue);
    area(window)->processMessage(KX::UIMessageWheelDown);
    EXPECT_FLOAT_EQ(0.15f, bar(window)->mValue);
    // Routed: the wheel over the content reaches the area; over a part of
    // its window that no child covers it does not.
    input(30, 100, false, -1);
    EXPECT_FLOAT_EQ(0.3f, bar(window)->mValue);
    input(90, 100, false, -1);
    EXPECT_FLOAT_EQ(0.3f, bar(window)->mValue);
    area(window)->mWheelEnabled = false;
    input(30, 100, false, -1);
    EXPECT_FLOAT_EQ(0.3f, bar(window)->mValue);
    ui->updateWidgets(0.016f);
    // A value of 0.3 times the 300 range gives -90.
    EXPECT_FLOAT_EQ(-90.0f, window->findChild("content")->mPosition.y);
}

TEST_F(UIScrollAreaTest, ShortContentAndMissingBarsLeaveTheContentInPlace) {
    KX::UIWidget* shortWindow = loadWindow();
    KX::UIWidget* child = shortWindow->findChild("content");
    child->mSize = KX::Vector2<float>(100, 100);
    ui->updateWidgets(0.0f);
    bar(shortWindow)->setValue(1.0f);
    ui->updateWidgets(0.016f);
    // Content of 100 fits in the 200 view, so the value set on the bar is put back to 0 and the
    // content stays put.
    EXPECT_FLOAT_EQ(0.0f, bar(shortWindow)->mValue);
    EXPECT_FLOAT_EQ(0.0f, child->mPosition.y);
    ui->destroyWidget(shortWindow);

    // No bar, or a "bar" that is no progress bar: nothing is bound.
    for (const char* barClass : {static_cast<const char*>(nullptr), "UILabel"}) {
        // The area has nothing to bind, either because the bar is missing or because "bar" is a
        // UILabel. Wheel messages then change nothing.
        KX::UIWidget* bare = loadWindow(barClass);
        bare->findChild("content")->mSize = KX::Vector2<float>(100, 500);
        ui->updateWidgets(0.0f);
        EXPECT_EQ(nullptr, area(bare)->mScrollBar);
        area(bare)->processMessage(KX::UIMessageWheelDown);
        ui->updateWidgets(0.016f);
        EXPECT_FLOAT_EQ(0.0f, bare->findChild("content")->mPosition.y);
        ui->destroyWidget(bare);
    }
}

TEST_F(UIScrollAreaTest, RebuiltContentStartsAtTheTop) {
    KX::UIWidget* window = loadWindow();
    KX::UIWidget* child = window->findChild("content");
    child->mSize = KX::Vector2<float>(100, 500);
    ui->updateWidgets(0.0f);
    bar(window)->setValue(1.0f);
    ui->updateWidgets(0.016f);
    ASSERT_FLOAT_EQ(-300.0f, child->mPosition.y);
    // The caller puts the content back and measures it anew.
    child->mPosition.y = 0.0f;
    child->mSize = KX::Vector2<float>(100, 800);
    // Re-measuring resets the bar to 0 and reads the new height. The range becomes 800 - 200 =
    // 600, so a value of 1 gives -600.
    area(window)->updateContentRect();
    EXPECT_FLOAT_EQ(0.0f, bar(window)->mValue);
    EXPECT_FLOAT_EQ(800.0f, area(window)->mContentHeight);
    ui->updateWidgets(0.016f);
    EXPECT_FLOAT_EQ(0.0f, child->mPosition.y);
    bar(window)->setValue(1.0f);
    ui->updateWidgets(0.016f);
    EXPECT_FLOAT_EQ(-600.0f, child->mPosition.y);
}

TEST_F(UIScrollAreaTest, OrientationFromTheLayout) {
    // A layout chooses the axis with "orientation". An area built in code runs along x.
    KX::UIWidget* horizontal = load("hor", "{ id = 'hor', class = 'UIScrollArea', orientation = 'hor' }");
    KX::UIWidget* vertical = load("ver", "{ id = 'ver', class = 'UIScrollArea', orientation = 'ver' }");
    EXPECT_TRUE(static_cast<KX::UIScrollArea*>(horizontal)->mHorizontal);
    EXPECT_FALSE(static_cast<KX::UIScrollArea*>(vertical)->mHorizontal);
    // Built in code, an area runs along x.
    KX::UIScrollArea plain("plain", nullptr);
    EXPECT_TRUE(plain.mHorizontal);
}

} // namespace
