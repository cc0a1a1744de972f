// A board object that is not a token (tile, chain, wall, door ...): placed on
// the field at an anchor cell, with a shape, a reserve zone and a response
// zone as bit masks of offsets from that cell. The kinds derive from it.
#pragma once

#include "game/core/bit_field.h"
#include "game/core/regular_grid.h"
#include "vector2.h"

#include <cstdint>
#include <vector>

namespace AE {
class ISceneNode;
}

namespace M3 {

class GameElementDef;
class GameField;
class GameFieldToken;
class GameFieldTokenComponent;
class Match3GameBase;

struct ElementCell {
    int16_t x = 0;
    int16_t y = 0;
};

class IGameElement : public IRegularGridEntity {
public:
    IGameElement() = default;
    // Deletes the scene.
    ~IGameElement() override;
    IGameElement(const IGameElement&) = delete;
    IGameElement& operator=(const IGameElement&) = delete;

    KX::Vector2<float> getGridPosition() const override { return mPosition; }

    virtual IGameElement* clone() const;
    // Null for the base: a definition of an unknown type yields no element.
    virtual const char* getTypeName() const { return nullptr; }
    virtual void onTokenDestroyStarted(Match3GameBase* game, GameFieldToken* token, int reason);
    virtual void onComponentDestroyStarted(Match3GameBase* game, GameFieldToken* token,
                                           GameFieldTokenComponent* component, int reason);
    virtual void onTokenRemoved(Match3GameBase* game, GameFieldToken* token, int reason);
    virtual void onComponentRemoved(Match3GameBase* game, GameFieldToken* token, GameFieldTokenComponent* component,
                                    int reason);
    virtual void onNearbyHit(Match3GameBase* game, GameFieldToken* token);
    virtual void hit(Match3GameBase* game, int reason);
    virtual void reset();
    virtual void attach(Match3GameBase* game);
    virtual void detach();

    void initFromDef(const GameElementDef& def);
    void buildShape(const std::vector<ElementBox>& boxes);
    void buildReserveZone(const std::vector<ElementBox>& boxes);
    void buildResponseZone(const std::vector<ElementBox>& boxes);
    // The existing field cells under the response zone, row by row.
    void getCoveredCells(std::vector<ElementCell>& out, const GameField* field) const;
    // Message 11 with the element and its definition.
    static void sendElementHit(Match3GameBase* game, IGameElement* element);

    KX::Vector2<float> mPosition;
    AE::ISceneNode* mScene = nullptr;
    BitField mShape;
    BitField mReserveZone;
    BitField mResponseZone;
    int32_t mIsDestroying = 0;
    uint8_t mIsUnique = 0;
    int32_t mZOrder = 0;
    int32_t mDefaultZOrder = 0;
    int32_t mDefIndex = -1;
    int32_t mScore = 0;
    uint8_t mIsHidden = 0;

protected:
    // The base part of a clone: scene copy, position, flags, masks, indices.
    void copyBaseInto(IGameElement* copy) const;

private:
    static void buildMask(BitField& mask, const std::vector<ElementBox>& boxes);
};

} // namespace M3
