// An item buried under other elements: it comes free when the last element
// whose shape box overlaps its own is destroyed.
#pragma once

#include "game/core/game_element.h"
#include "game/shell/game_message_listener.h"

namespace M3 {

class ArcheologyItemGameElement : public IGameElement, public IGameMessageListener {
public:
    ArcheologyItemGameElement() = default;
    ~ArcheologyItemGameElement() override;
    static constexpr float kFreeDelay = 0.5f;

    const char* getTypeName() const override { return "ArcheologyItemGameElement"; }
    IGameElement* clone() const override;
    // Listens on the game message bus while on the field.
    void attach(Match3GameBase* game) override;
    void detach() override;
    void onGameMessage(GameMessage& message) override;

    // True when the other element's shape box, placed on the field, overlaps
    // this item's shape box.
    bool isCoveredBy(const IGameElement* other) const;

    Match3GameBase* mGame = nullptr;
};

} // namespace M3
