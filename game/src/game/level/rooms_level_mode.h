// A board larger than the screen, split into rooms. The camera shows one
// room at a time; once the room holds nothing a running destroy-elements
// goal still needs, its doors open and the camera glides into the next room.
#pragma once

#include "game/core/level_mode.h"
#include "game/shell/repeating_timer.h"
#include "vector2.h"

#include <vector>

namespace M3 {

class CameraBehaviorFollowPoint;
class GameField;
class IGameElement;
class Match3GameExtension;

class RoomsLevelMode : public ILevelMode {
public:
    struct Rect {
        float x0 = 0.0f;
        float y0 = 0.0f;
        float x1 = 0.0f;
        float y1 = 0.0f;
    };
    static constexpr float kCheckInterval = 0.5f;
    static constexpr float kMoveDelay = 1.0f;
    static constexpr float kRoomCells = 9.0f;

    explicit RoomsLevelMode(Match3GameExtension* game) : mGame(game) {}
    const char* getName() const override { return "RoomsLevelMode"; }
    void start() override;
    void update(float dt) override;

    void goToRoom(int index, bool jump);
    // The middle of a room's cells in the world.
    KX::Vector2<float> roomMiddle(const IGameElement* room) const;
    static void showOneRoom(GameField& field, const KX::Vector2<float>& middle, const KX::Vector2<float>& cameraAtRest);
    void checkRoomCleared();
    void openDoors();
    // From the element's cell over the set cells of its shape, corner to
    // corner; the element's own cell is always inside.
    Rect getElementRect(const IGameElement* element) const;
    static bool touches(const Rect& a, const Rect& b) {
        return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
    }

    Match3GameExtension* mGame;
    std::vector<IGameElement*> mRooms;
    int mCurrentRoom = -1;
    std::vector<IGameElement*> mBlockers;
    float mCheckTime = 0.0f;
    float mCheckInterval = kCheckInterval;
    RepeatingTimer mMoveTimer;
    unsigned char mChecking = 1;
    CameraBehaviorFollowPoint* mCameraBehavior = nullptr;

private:
    static void onMoveTimer(RepeatingTimer* timer, void* self);
    Rect currentRoomRect() const;
    bool isNeededByRunningGoal(const IGameElement* element) const;
};

} // namespace M3
