// Messages left for the map screen while it is not shown: a level won in
// the game state appends 0; the map reads every entry when it is shown
// again and empties the list.
#pragma once

#include "singleton.h"

#include <vector>

namespace M3 {

class MapMessageDispatcher : public KX::Singleton<MapMessageDispatcher> {
public:
    static constexpr int kLevelWon = 0;

    void push(int message) { mMessages.push_back(message); }
    const std::vector<int>& getMessages() const { return mMessages; }
    void clear() { mMessages.clear(); }

private:
    std::vector<int> mMessages;
};

} // namespace M3
