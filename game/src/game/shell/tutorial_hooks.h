// What the board, level play and the profiles ask of the tutorial, which
// lives above them with the screens. The tutorial installs itself here while
// it exists; without one these layers carry on as if no lesson ran.
#pragma once

#include "game/shell/game_message_listener.h"
#include "game/shell/save_game_serializer.h"

#include <cstdint>
#include <initializer_list>

namespace M3 {

class TutorialHooks : public IGameMessageListener {
public:
    // The tutorial, or null when there is none.
    static TutorialHooks* current();

    virtual bool isLessonActive() const = 0;
    // Finishes the current lesson when it has one of the ids.
    virtual void finishCurrentLessonIf(std::initializer_list<int32_t> ids) = 0;
    virtual void drawCurrentLesson() = 0;
    virtual void saveState(SaveGameOutputSerializer& out) = 0;
    virtual void loadState(SaveGameInputSerializer& in) = 0;

protected:
    TutorialHooks();
    ~TutorialHooks() override;
};

} // namespace M3
