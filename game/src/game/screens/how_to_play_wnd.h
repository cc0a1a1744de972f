// The main menu's help: a book of pages shown one at a time, with previous
// and next buttons and a page counter. The pages are the children "page0",
// "page1", ... of the scene node "content".
#pragma once

namespace KX {
class UIWidget;
}

namespace M3 {

class HowToPlayWnd {
public:
    HowToPlayWnd(int pageCount, int page);
    ~HowToPlayWnd();
    HowToPlayWnd(const HowToPlayWnd&) = delete;
    HowToPlayWnd& operator=(const HowToPlayWnd&) = delete;

    // From the first page, with the animated show.
    void open();
    // Shows the current page only and sets the counter and the two buttons.
    void refresh();
    void btnCloseClick();
    void openPrevPage();
    void openNextPage();

    KX::UIWidget* mWindow = nullptr;
    int mPage = 0;
    int mPageCount = 0;
};

} // namespace M3
