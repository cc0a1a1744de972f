// A listener that writes down every game message the board sends, for tests
// that check which messages go out and in what order.
#pragma once

#include "game/shell/game_message.h"
#include "game/shell/game_message_dispatcher.h"
#include "game/shell/game_message_listener.h"

#include <functional>
#include <vector>

namespace BoardTest {

class MessageLog : public M3::IGameMessageListener {
public:
    void onGameMessage(M3::GameMessage& message) override {
        mMessages.push_back(message);
        if (mOnMessage) {
            mOnMessage(message);
        }
    }

    std::vector<int> types() const {
        std::vector<int> kinds;
        for (const M3::GameMessage& message : mMessages) {
            kinds.push_back(message.mType);
        }
        return kinds;
    }
    // The kinds among the given ones, in order.
    std::vector<int> typesAmong(std::initializer_list<int> wanted) const {
        std::vector<int> kinds;
        for (const M3::GameMessage& message : mMessages) {
            for (int kind : wanted) {
                if (message.mType == kind) {
                    kinds.push_back(kind);
                }
            }
        }
        return kinds;
    }
    int count(int kind) const {
        int n = 0;
        for (const M3::GameMessage& message : mMessages) {
            n += message.mType == kind ? 1 : 0;
        }
        return n;
    }
    void clear() { mMessages.clear(); }

    std::vector<M3::GameMessage> mMessages;
    std::function<void(M3::GameMessage&)> mOnMessage;
};

} // namespace BoardTest
