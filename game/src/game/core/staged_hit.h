// The hit rule of the staged element kinds (walls, chains): at most one hit
// per move, and a bonus hits them only inside their shape.
#pragma once

namespace M3 {

class IGameElement;
class GameFieldToken;
class Match3GameBase;

// True when the event counts as this move's hit; then lastMove becomes the
// level's move count.
bool takeStagedHit(IGameElement* element, Match3GameBase* game, const GameFieldToken* token, int reason,
                   int& lastMove);

// Plays "destroy_stage<stage>" and tells whether "destroy_stage<stage + 1>"
// exists, i.e. whether the element survives this stage. The span time of
// the played marker (-1 without one) goes to spanTime.
bool playStage(IGameElement* element, int stage, float& spanTime);

} // namespace M3
