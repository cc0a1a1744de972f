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
    // Builds the window hidden; null when the layout cannot be built.
    static KX::UIWidget* create(const std::string& script, const std::string& table);
    // Shows the window and plays its scene from the start.
    static void show(KX::UIWidget* window);
    void onButtonClick();
};

} // namespace M3
