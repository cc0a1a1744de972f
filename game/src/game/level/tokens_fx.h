// The flash every token of a match shows as it goes: a directional scene that
// follows the match's shape (the middle of a line or one of its ends).
#pragma once

#include "game/level/scene_node_cache.h"
#include "game/shell/game_message_listener.h"

#include <vector>

namespace M3 {

class Match3GameBase;
struct MatchGroup;

class TokensFX : public IGameMessageListener {
public:
    enum Key {
        None = 0,
        CentreHorizontal = 1,
        CentreVertical = 2,
        UpEnd = 3,
        DownEnd = 4,
        LeftEnd = 5,
        RightEnd = 6,
    };
    static constexpr int kCopiesPerKey = 8;
    // Every flash runs this long, whatever its scene's own length.
    static constexpr float kLifetime = 2.0f;

    explicit TokensFX(Match3GameBase* game);
    ~TokensFX() override;

    // The bus hands every message on to this listener's own handler.
    void onGameMessage(GameMessage& message) override { onMessage(message); }
    void onMessage(GameMessage& message);
    void update(float dt);
    void render();

    // The flash of the token at index in the group; None without a neighbour.
    static int keyFor(const MatchGroup& group, int index);
    void showMatch(const MatchGroup& group);

    Match3GameBase* mGame;
    SceneNodeCache mPool;
    std::vector<SceneNodeEntry*> mRunning;
};

} // namespace M3
