/*
 * Builds the walkable grid once per finder. Each findPath labels cells with their depth from the
 * start (kUnreached, kClosed or 0 and up) by an explicit-stack depth-first search. It then walks
 * back from the goal through labels that drop by one. Labels and the result vector are reused
 * between calls, and findPath clears both first.
 */
#include "game/level/path_finder.h"

#include "game/core/board_scene_loader.h"
#include "game/core/game_field.h"
#include "scene/scene_node.h"

#include <algorithm>

namespace M3 {

namespace {

constexpr int kSteps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};

} // namespace

PathFinder::PathFinder(const GameField* field, const std::vector<TokenCell>& allowed) : mField(field) {
    if (field) {
        mWidth = field->getWidth();
        mHeight = field->getHeight();
    }
    // A null field gives a 0 by 0 grid, so every cell is out of it and findPath returns an empty
    // path.
    const size_t cells = static_cast<size_t>(mWidth) * static_cast<size_t>(mHeight);
    mLabels.assign(cells, kUnreached);
    mAllowed.assign(cells, 0);
    for (const TokenCell& cell : allowed) {
        if (inGrid(cell.x, cell.y)) {
            mAllowed[static_cast<size_t>(cell.y * mWidth + cell.x)] = 1;
        }
    }
    mScene = loadBoardScene("path_finder_scene_xml");
}

PathFinder::~PathFinder() { delete mScene; }

int PathFinder::label(int x, int y) const {
    return inGrid(x, y) ? mLabels[static_cast<size_t>(y * mWidth + x)] : kUnreached;
}

bool PathFinder::isAllowed(int x, int y) const { return mAllowed[static_cast<size_t>(y * mWidth + x)] != 0; }

bool PathFinder::isBlocked(int x, int y) const {
    return std::any_of(mBlocked.begin(), mBlocked.end(),
                       [x, y](const TokenCell& cell) { return cell.x == x && cell.y == y; });
}

const std::vector<TokenCell>& PathFinder::findPath(TokenCell start, TokenCell goal) {
    mPath.clear();
    std::fill(mLabels.begin(), mLabels.end(), kUnreached);
    mStart = start;
    mGoal = goal;
    if (!inGrid(start.x, start.y) || !inGrid(goal.x, goal.y)) {
        return mPath;
    }
    at(start.x, start.y) = 0;
    labelFrom(start);
    // A goal equal to the start keeps label 0, and a closed or unreached goal stays below 1, so
    // both give an empty path.
    if (at(goal.x, goal.y) >= 1) {
        walkBack();
    }
    return mPath;
}

// The depth-first labelling, with its own stack so that a long path cannot
// exhaust the call stack.
void PathFinder::labelFrom(TokenCell start) {
    struct Frame {
        int x;
        int y;
        int depth;
        int next;
    };
    std::vector<Frame> stack;
    stack.push_back({start.x, start.y, 0, 0});
    while (!stack.empty()) {
        if (at(mGoal.x, mGoal.y) > 0) {
            return;
        }
        // The reference is not used after the push below, which may reallocate the stack.
        Frame& frame = stack.back();
        if (frame.next >= 4) {
            stack.pop_back();
            continue;
        }
        const int nx = frame.x + kSteps[frame.next][0];
        const int ny = frame.y + kSteps[frame.next][1];
        const int depth = frame.depth;
        ++frame.next;
        // The start keeps its label 0 even when it is not a path cell
        // itself, so that the walk back always ends on it.
        if (!inGrid(nx, ny) || !mField->getCell(nx, ny) || (nx == mStart.x && ny == mStart.y)) {
            continue;
        }
        // A neighbour that is not allowed or is blocked is closed and never labelled later. A cell
        // already labelled keeps its first depth even if a shorter way reaches it afterwards.
        if (!isAllowed(nx, ny) || isBlocked(nx, ny)) {
            at(nx, ny) = kClosed;
        } else if (at(nx, ny) == kUnreached) {
            at(nx, ny) = depth + 1;
            // When the cell just labelled is the goal it is not pushed, and the check at the top
            // of the loop ends the search.
            if (at(mGoal.x, mGoal.y) <= 0) {
                stack.push_back({nx, ny, depth + 1, 0});
            }
        }
    }
}

void PathFinder::walkBack() {
    int x = mGoal.x;
    int y = mGoal.y;
    for (;;) {
        mPath.push_back(TokenCell{x, y});
        const int current = at(x, y);
        bool stepped = false;
        for (const auto& step : kSteps) {
            const int nx = x + step[0];
            const int ny = y + step[1];
            if (!inGrid(nx, ny)) {
                continue;
            }
            const int l = at(nx, ny);
            // Every label k of 1 or more was set from an adjacent cell labelled k-1, so a step is
            // always found until the start, label 0, is reached.
            if (l >= 0 && current == l + 1) {
                x = nx;
                y = ny;
                stepped = true;
                break;
            }
        }
        if (!stepped) {
            break;
        }
    }
    // E.g. start (0,0) and goal (2,0) on one row give (2,0),(1,0),(0,0), reversed to
    // (0,0),(1,0),(2,0); the erase below leaves (1,0),(2,0).
    std::reverse(mPath.begin(), mPath.end());
    // The walk ends on the start, where the creature already stands.
    mPath.erase(mPath.begin());
}

} // namespace M3
