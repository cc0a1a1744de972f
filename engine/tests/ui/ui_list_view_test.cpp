// The list view: its scroll area from the layout, rows and their names,
// selection by click, the selection image, and scrolling through the bar.
#include "ui_fixture.h"
#include "ui_font_fixture.h"

#include "ogg_vorbis_encoder.h"
#include "sound_system/sound_device_oal.h"
#include "sound_system/sound_manager.h"
#include "sprite.h"
#include "texture_manager.h"
#include "timer_manager.h"
#include "ui/ui_font.h"
#include "ui/ui_label.h"
#include "ui/ui_list_view.h"
#include "ui/ui_message.h"
#include "ui/ui_progress_bar.h"
#include "ui/ui_scroll_area.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

using KX::UIListView;
using KX::UIWidget;
using KX::Vector2;

// A window with a list at (20, 40) showing four 16-pixel rows of a 100-wide
// view, and its scroll bar "bar" beside it.
const char* const kListWindow =
    "{ id = 'window', class = 'UIWidget', initialState = 'onIdle', states = { idle('window') }, childs = { "
    "  { id = 'bar', class = 'UIProgressBar', position = {200, 0} }, "
    "  { id = 'list', class = 'UIListView', position = {20, 40}, size = {100, 64}, lineHeight = 16, "
    "    progressBar = 'bar', states = { idle('list'), { id = 'onPress', propertyChanges = { "
    "      { target = 'list', property = 'transparency', value = 1 } } } } } } }";

class UIListViewTest : public KXTest::UIFixture {
protected:
    UIListView* loadList() {
        window = load("window", kListWindow);
        list = static_cast<UIListView*>(window->findChild("list"));
        return list;
    }
    // Rows a, b, c, ... as many as asked.
    void addRows(int count) {
        for (int i = 0; i < count; ++i) {
            KX::UILabel* row = list->addItem();
            ASSERT_NE(nullptr, row);
            row->mText = std::wstring(1, wchar_t('a' + i));
        }
    }
    // The middle of row `row` as laid out unscrolled.
    int rowY(int row) const { return 40 + row * 16 + 8; }

    UIWidget* window = nullptr;
    UIListView* list = nullptr;
};

TEST_F(UIListViewTest, TheLayoutGivesTheListItsScrollArea) {
    loadList();
    ASSERT_NE(nullptr, list->mScrollArea);
    EXPECT_EQ("childScrollArea", list->mScrollArea->mName);
    EXPECT_EQ(list, list->mScrollArea->mParent);
    EXPECT_EQ(1, std::count(list->mChildren.begin(), list->mChildren.end(), list->mScrollArea));
    EXPECT_EQ(Vector2<float>(100, 64), list->mScrollArea->mViewSize);
    EXPECT_FALSE(list->mScrollArea->mHorizontal);
    EXPECT_EQ("bar", list->mScrollArea->mScrollBarName);
    // The scroll area sits at the list's origin: the list's position is not applied twice.
    EXPECT_EQ(Vector2<float>(0, 0), list->mScrollArea->mPosition);
    EXPECT_FLOAT_EQ(16.0f, list->mLineHeight);
    EXPECT_EQ(-1, list->mSelectedIndex);
    EXPECT_EQ(nullptr, list->mSelectionSprite);
    ui->updateWidgets(0.0f);
    EXPECT_EQ(Vector2<float>(100, 64), list->mSize);

    // A scroll area already among the list's children is the one used.
    UIWidget* own = load("own", "{ id = 'own', class = 'UIListView', size = {50, 20}, childs = { "
                                "{ id = 'childScrollArea', class = 'UIScrollArea', position = {3, 4} } } }");
    auto* ownList = static_cast<UIListView*>(own);
    ASSERT_EQ(1u, ownList->mChildren.size());
    EXPECT_EQ(ownList->mChildren[0], ownList->mScrollArea);
    EXPECT_EQ(Vector2<float>(3, 4), ownList->mScrollArea->mPosition);
    EXPECT_EQ(Vector2<float>(50, 20), ownList->mScrollArea->mViewSize);

    // One found deeper in the list's tree moves up out of its old parent:
    // it is held (and deleted) once.
    UIWidget* deep = load("deep", "{ id = 'deep', class = 'UIListView', size = {50, 20}, childs = { "
                                  "{ id = 'frame', class = 'UIWidget', childs = { "
                                  "{ id = 'childScrollArea', class = 'UIScrollArea' } } } } }");
    auto* deepList = static_cast<UIListView*>(deep);
    ASSERT_NE(nullptr, deepList->mScrollArea);
    EXPECT_EQ(deepList, deepList->mScrollArea->mParent);
    EXPECT_TRUE(deep->findChild("frame")->mChildren.empty());
    ui->destroyWidget(deep);

    // A child of that name that is no scroll area leaves the list without rows.
    UIWidget* odd = load("odd", "{ id = 'odd', class = 'UIListView', childs = { "
                                "{ id = 'childScrollArea', class = 'UIWidget' } } }");
    auto* oddList = static_cast<UIListView*>(odd);
    EXPECT_EQ(nullptr, oddList->mScrollArea);
    EXPECT_EQ(nullptr, oddList->addItem());
    EXPECT_TRUE(log.contains(
        "ERROR: UIListView 'odd' has a child 'childScrollArea' that is no scroll area; the list has no rows"));
}

TEST_F(UIListViewTest, AddedRowsStackUpAndTheNewestIsSelected) {
    loadList();
    list->mRowHAlign = 2;
    list->mRowVAlign = 1;
    list->mRowWordWrap = true;
    list->mRowXCoeff = 0.5f;
    list->mRowColor = KX::Color(0xFF102030u);
    for (int i = 0; i < 3; ++i) {
        KX::UILabel* row = list->addItem();
        ASSERT_NE(nullptr, row);
        EXPECT_EQ(i, list->mSelectedIndex) << "adding a row selects it";
        EXPECT_EQ(Vector2<float>(0, 16.0f * float(i)), row->mPosition);
        EXPECT_EQ(Vector2<float>(100, 16), row->mSize);
        EXPECT_EQ(list->mScrollArea, row->mParent);
        EXPECT_EQ(2, row->mHAlign);
        EXPECT_TRUE(row->mWordWrap);
        EXPECT_FLOAT_EQ(0.5f, row->mXCoeff);
        EXPECT_EQ(0xFF102030u, row->mColor.argb);
    }
    EXPECT_EQ("label_01", list->getItem(0)->mName);
    EXPECT_EQ("label_03", list->getItem(2)->mName);
    // Rows are clipped to the view.
    EXPECT_TRUE(list->getItem(2)->mClipped);
    EXPECT_FLOAT_EQ(104.0f, list->getItem(2)->mClipRect.bottom);

    // Rows taken out by the owner: names stay unique, positions follow the count.
    UIWidget* first = list->getItem(0);
    list->mScrollArea->removeChild(first);
    delete first;
    list->layoutItems();
    EXPECT_FLOAT_EQ(0.0f, list->getItem(0)->mPosition.y);
    EXPECT_FLOAT_EQ(16.0f, list->getItem(1)->mPosition.y);
    KX::UILabel* fourth = list->addItem();
    EXPECT_EQ("label_04", fourth->mName);
    EXPECT_FLOAT_EQ(32.0f, fourth->mPosition.y);
    EXPECT_EQ(2, list->mSelectedIndex);
    while (list->mRowCounter < 99) {
        list->addItem();
    }
    EXPECT_EQ("label_100", list->addItem()->mName);

    // Without a scroll area there is nowhere to put rows.
    UIListView bare("bare", nullptr);
    EXPECT_EQ(nullptr, bare.addItem());
    EXPECT_EQ(0, bare.mRowCounter);
    EXPECT_EQ(-1, bare.mSelectedIndex);
}

TEST_F(UIListViewTest, AClickOnARowSelectsIt) {
    loadList();
    addRows(3);
    ui->updateWidgets(0.0f);
    click(60, rowY(1));
    EXPECT_EQ(1, list->mSelectedIndex);
    EXPECT_NE(0, controller().mLastResult) << "the list takes what reaches it";
    EXPECT_EQ(nullptr, ui->mCapturedWidget);
    click(25, rowY(0));
    EXPECT_EQ(0, list->mSelectedIndex);
    // The gap below the last row and the space outside the list change nothing.
    click(60, rowY(3));
    EXPECT_EQ(0, list->mSelectedIndex);
    click(150, rowY(1));
    EXPECT_EQ(0, list->mSelectedIndex);
    // Held over the list: pressed, and the pointer is captured until release.
    input(60, rowY(2), true);
    input(60, rowY(2), true);
    EXPECT_EQ(list, ui->mCapturedWidget);
    EXPECT_FALSE(ui->mCaptureExclusive);
    EXPECT_EQ("onPress", list->getCurrentStateName());
    input(60, rowY(2), false);
    EXPECT_EQ(nullptr, ui->mCapturedWidget);
    EXPECT_EQ(2, list->mSelectedIndex);
}

TEST_F(UIListViewTest, AnEmptyListAndAnIndexPastTheEnd) {
    loadList();
    ui->updateWidgets(0.0f);
    click(60, rowY(0));
    EXPECT_EQ(-1, list->mSelectedIndex);
    EXPECT_EQ(1, list->processMessage(('A' << 16) | KX::UIMessageKeyPressed));
    // Nothing to clamp to: an empty list keeps whatever index it is given.
    list->mSelectedIndex = 5;
    ui->updateWidgets(0.0f);
    EXPECT_EQ(5, list->mSelectedIndex);
    addRows(2);
    // Past the end: back to the last row, image or not.
    list->mSelectedIndex = 7;
    ui->updateWidgets(0.0f);
    EXPECT_EQ(1, list->mSelectedIndex);
}

TEST_F(UIListViewTest, LongListsScrollWithTheBar) {
    loadList();
    addRows(10);
    list->mScrollArea->updateContentRect();
    ui->updateWidgets(0.0f);
    EXPECT_FLOAT_EQ(160.0f, list->mScrollArea->mContentHeight);
    // A row below the view is out of reach.
    click(60, rowY(5));
    EXPECT_EQ(9, list->mSelectedIndex);
    auto* bar = static_cast<KX::UIProgressBar*>(window->findChild("bar"));
    ASSERT_EQ(bar, list->mScrollArea->mScrollBar);
    bar->setValueImmediately(1.0f);
    ui->updateWidgets(0.016f);
    // Scrolled by 160 - 64 = 96: row 6 is at the top of the view.
    EXPECT_FLOAT_EQ(0.0f, list->getItem(6)->getAbsolutePosition().y - 40.0f);
    click(60, rowY(0));
    EXPECT_EQ(6, list->mSelectedIndex);
    click(60, rowY(3));
    EXPECT_EQ(9, list->mSelectedIndex);
    // The wheel over the list steps the bar back.
    input(60, rowY(1), false, 1);
    EXPECT_LT(bar->mValue, 1.0f);
}

TEST_F(UIListViewTest, ASelectingClickPlaysTheClickSound) {
    KXTest::TestClockScope clock;
    KX::TimerManager timer;
    KX::SoundManager sounds{KX::SoundManager::Output::Loopback};
    if (!sounds.isEnabled()) {
        GTEST_SKIP() << "no OpenAL loopback device";
    }
    KX::SoundDesc desc;
    desc.name = "button_clicked_sound";
    std::string ogg = KXTest::encodeOggVorbis(KXTest::makeTone(22050, 1, 44100, 440.0f), 1, 44100);
    ASSERT_NE(0, sounds.loadSoundFromMemory(desc, std::vector<char>(ogg.begin(), ogg.end())));
    auto loudness = [&sounds] {
        sounds.update();
        std::vector<short> out(2048);
        sounds.getDevice()->renderSamples(out.data(), 1024);
        int peak = 0;
        for (short sample : out) {
            peak = std::max(peak, std::abs(int(sample)));
        }
        return peak;
    };
    loadList();
    addRows(2);
    ui->updateWidgets(0.0f);
    click(60, rowY(3));
    EXPECT_LT(loudness(), 100) << "a release over no row is silent";
    click(60, rowY(0));
    EXPECT_EQ(0, list->mSelectedIndex);
    EXPECT_GT(loudness(), 1000);
}

// ---------------------------------------------------------------- drawing

class UIListViewDrawing : public KXTest::UIFontFixture {
protected:
    void SetUp() override {
        UIFontFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        addSolidPng("sel_png", 4, 4, 0xFFFF0000);
        addFile("sel_lua", "sel = { Image0 = 'sel_png', Size = {60, 8} }");
        addFile("preset_lua", "rows = { halign = 0, valign = 1, xcoeff = 0, font = 'test_fnt', color = {0, 255, 0, 255} }");
        window = load("window", "{ id = 'window', class = 'UIWidget', initialState = 'onIdle', states = { idle('window') }, "
                                "childs = { { id = 'list', class = 'UIListView', position = {20, 40}, size = {100, 64}, "
                                "lineHeight = 20, selectionImagename = 'sel_lua', selectionTablename = 'sel', " +
                                    mListKeys + " states = { idle('list') } } } }");
        list = static_cast<UIListView*>(window->findChild("list"));
    }
    // A pixel of a freshly drawn frame, as 0xRRGGBB.
    uint32_t drawn(int x, int y) {
        tm->createPendingTextures();
        frame([this] { ui->render(); });
        return pixel(x, y);
    }

    std::string mListKeys;
    UIWidget* window = nullptr;
    UIListView* list = nullptr;
};

TEST_F(UIListViewDrawing, TheSelectionImageMarksTheSelectedRow) {
    ASSERT_NE(nullptr, list->mSelectionSprite);
    ASSERT_NE(nullptr, list->mRowFont);
    EXPECT_EQ("system_font_fnt", list->mRowFont->getName());
    EXPECT_EQ(1, list->mRowHAlign);
    EXPECT_EQ(1, list->mRowVAlign);
    const int references = list->mRowFont->refCount;
    list->addItem();
    list->addItem();
    EXPECT_EQ(references + 2, list->mRowFont->refCount) << "each row holds the font";
    ui->updateWidgets(0.0f);
    // Row 1 spans y 60..80; the 60 x 8 image is centred in it: x 40..100, y 66..74.
    EXPECT_EQ(Vector2<float>(40, 66), list->mSelectionSprite->getPosition());
    EXPECT_TRUE(KXTest::nearColor(drawn(70, 70), 0xFF0000));
    EXPECT_TRUE(KXTest::nearColor(drawn(70, 50), 0x000000));
    EXPECT_TRUE(KXTest::nearColor(drawn(35, 70), 0x000000));
    list->mSelectedIndex = 0;
    ui->updateWidgets(0.0f);
    EXPECT_TRUE(KXTest::nearColor(drawn(70, 50), 0xFF0000));
    EXPECT_TRUE(KXTest::nearColor(drawn(70, 70), 0x000000));
    // Past the end: back to the last row.
    list->mSelectedIndex = 9;
    ui->updateWidgets(0.0f);
    EXPECT_EQ(1, list->mSelectedIndex);
    EXPECT_TRUE(KXTest::nearColor(drawn(70, 70), 0xFF0000));
    // No selection, no image; an emptied list shows none either.
    list->mSelectedIndex = -1;
    EXPECT_TRUE(KXTest::nearColor(drawn(70, 70), 0x000000));
    list->mSelectedIndex = 1;
    list->mScrollArea->deleteChildren();
    list->mScrollArea->updateContentRect();
    ui->updateWidgets(0.0f);
    EXPECT_TRUE(KXTest::nearColor(drawn(70, 70), 0x000000));
}

class UIListViewPreset : public UIListViewDrawing {
protected:
    void SetUp() override {
        mListKeys = "fontPreset = 'preset_lua:rows', ";
        UIListViewDrawing::SetUp();
    }
};

TEST_F(UIListViewPreset, RowsTakeTheFontPresetsStyle) {
    EXPECT_EQ("test_fnt", list->mRowFont->getName());
    EXPECT_EQ(0, list->mRowHAlign);
    EXPECT_EQ(0xFF00FF00u, list->mRowColor.argb);
    KX::UILabel* row = list->addItem();
    row->mText = L"a";
    ui->updateWidgets(0.0f);
    // "a" in green from the row's left edge: x 20..30, y 40..60.
    EXPECT_TRUE(KXTest::nearColor(drawn(25, 50), 0x00FF00));
}

// A preset that does not load leaves the rows in the system font, centred,
// rather than without a font, which would show none of them.
class UIListViewMissingPreset : public UIListViewDrawing {
protected:
    void SetUp() override {
        mListKeys = "fontPreset = 'preset_lua:missing', ";
        UIListViewDrawing::SetUp();
    }
};

TEST_F(UIListViewMissingPreset, RowsKeepTheSystemFont) {
    ASSERT_NE(nullptr, list->mRowFont);
    EXPECT_EQ("system_font_fnt", list->mRowFont->getName());
    EXPECT_EQ(1, list->mRowHAlign);
    EXPECT_EQ(1, list->mRowVAlign);
    KX::UILabel* row = list->addItem();
    EXPECT_EQ(list->mRowFont, row->mFont);
}

} // namespace
