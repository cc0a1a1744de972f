// The element kinds that only mark cells for the level modes: blockers,
// paths, path starts, rooms and path boosters. The board gives them no
// behaviour of their own.
#pragma once

#include "game/core/game_element.h"

#include <cstdint>

namespace M3 {

// A plain cell mark: clones copy the base part only.
template <class Kind>
class CellMarkGameElement : public IGameElement {
public:
    IGameElement* clone() const override {
        Kind* copy = new Kind();
        copyBaseInto(copy);
        return copy;
    }
};

class CellBlockerGameElement final : public CellMarkGameElement<CellBlockerGameElement> {
public:
    const char* getTypeName() const override { return "CellBlockerGameElement"; }
};

class PathGameElement final : public CellMarkGameElement<PathGameElement> {
public:
    const char* getTypeName() const override { return "PathGameElement"; }
};

class PathStartGameElement final : public CellMarkGameElement<PathStartGameElement> {
public:
    const char* getTypeName() const override { return "PathStartGameElement"; }
};

class RoomGameElement final : public CellMarkGameElement<RoomGameElement> {
public:
    const char* getTypeName() const override { return "RoomGameElement"; }
};

class PathBoosterGameElement final : public IGameElement {
public:
    const char* getTypeName() const override { return "PathBoosterGameElement"; }
    IGameElement* clone() const override {
        PathBoosterGameElement* copy = new PathBoosterGameElement();
        copyBaseInto(copy);
        copy->mUsed = mUsed;
        return copy;
    }
    void reset() override {
        IGameElement::reset();
        mUsed = 0;
    }

    // Set by the path modes when a token passed the booster.
    uint8_t mUsed = 0;
};

} // namespace M3
