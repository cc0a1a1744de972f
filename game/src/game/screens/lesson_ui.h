// The window of a tutorial lesson: a layout whose "btnClick" buttons close
// the current lesson.
#pragma once

#include <string>

namespace KX {
class UIWidget;
}

namespace M3 {

class LessonUI {
public:
    // Builds the window hidden; its "btnClick" buttons call the holder's
    // onButtonClick for as long as the window lives.
    static KX::UIWidget* create(const std::string& script, const std::string& table, LessonUI* holder);
    // The holder every lesson window is built with: it outlives them all.
    static LessonUI& holder();
    // Shows the window and plays its scene from the start.
    static void show(KX::UIWidget* window);
    void onButtonClick();
};

} // namespace M3
