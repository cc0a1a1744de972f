// Finds the way along a set of allowed cells from a start cell to a goal
// cell. The search labels cells depth-first, trying the neighbours in the
// order +x, -x, +y, -y, and stops as soon as the goal is labelled: the way
// found is the first one that order meets, not necessarily the shortest.
#pragma once

#include "game/core/game_field_token.h"

#include <vector>

namespace AE {
class ISceneNode;
}

namespace M3 {

class GameField;

class PathFinder {
public:
    static constexpr int kUnreached = -1;
    static constexpr int kClosed = -2;

    // A grid of the board's size; only cells of the board that are in
    // `allowed` can be walked.
    PathFinder(const GameField* field, const std::vector<TokenCell>& allowed);
    ~PathFinder();
    PathFinder(const PathFinder&) = delete;
    PathFinder& operator=(const PathFinder&) = delete;

    // The cells from the one after `start` up to `goal`; empty when the goal
    // cannot be reached (or is the start).
    const std::vector<TokenCell>& findPath(TokenCell start, TokenCell goal);

    int label(int x, int y) const;

    std::vector<TokenCell> mBlocked;

private:
    bool inGrid(int x, int y) const { return x >= 0 && y >= 0 && x < mWidth && y < mHeight; }
    int& at(int x, int y) { return mLabels[static_cast<size_t>(y * mWidth + x)]; }
    bool isAllowed(int x, int y) const;
    bool isBlocked(int x, int y) const;
    void labelFrom(TokenCell start);
    void walkBack();

    const GameField* mField;
    int mWidth = 0;
    int mHeight = 0;
    std::vector<int> mLabels;
    std::vector<unsigned char> mAllowed;
    TokenCell mStart;
    TokenCell mGoal;
    std::vector<TokenCell> mPath;
    // Loaded with the finder; nothing draws it.
    AE::ISceneNode* mScene = nullptr;
};

} // namespace M3
