/*
 * Owns the seven totems and the shared effect pool, and turns match messages into totem selection
 * and firing. onGameMessage only queues one note per player match, holding its colour and a
 * priority. update drains that queue before ticking the totems and the pool, so all matches since
 * the last update are judged together. A note of the selected totem's colour fires that totem;
 * otherwise the deciding colour selects its totem if enabled or drops the selection. Upgrade
 * levels are read from the current profile at every query.
 */
#include "game/powerups/totems_manager.h"

#include "game/core/game_field_token.h"
#include "game/core/match_group.h"
#include "game/powerups/totem.h"
#include "game/powerups/totem_blue.h"
#include "game/powerups/totem_green.h"
#include "game/powerups/totem_orange.h"
#include "game/powerups/totem_purple.h"
#include "game/powerups/totem_red.h"
#include "game/powerups/totem_white.h"
#include "game/powerups/totem_yellow.h"
#include "game/shell/game_message.h"
#include "game/shell/game_message_dispatcher.h"
#include "game/shell/profile.h"
#include "game/shell/tolvaro_profile_system.h"

#include <algorithm>

namespace M3 {

namespace {

// Colour group of each totem index; 0 has none.
constexpr int kColours[TotemsManager::kSlots] = {-1, 2, 1, 7, 5, 4, 3, 6};

} // namespace

TotemsManager::TotemsManager(Match3GameExtension* game) : mGame(game) {}

// The pool is released before the totems are deleted; unsubscribing is skipped when no dispatcher
// instance exists.
TotemsManager::~TotemsManager() {
    mEffects.release();
    for (ITotem*& totem : mTotems) {
        delete totem;
        totem = nullptr;
    }
    if (GameMessageDispatcher* bus = GameMessageDispatcher::instance()) {
        bus->unsubscribe(this);
    }
}

// Slot 0 (None) is left null; getTotem and the update and render loops skip it.
void TotemsManager::createTotems() {
    mTotems[Green] = new TotemGreen(mGame);
    mTotems[Blue] = new TotemBlue(mGame);
    mTotems[White] = new TotemWhite(mGame);
    mTotems[Yellow] = new TotemYellow(mGame);
    mTotems[Red] = new TotemRed(mGame);
    mTotems[Orange] = new TotemOrange(mGame);
    mTotems[Purple] = new TotemPurple(mGame);
    mEffects.fill();
}

// The search starts at slot 1, so -1 never matches; colour 7 gives White and colour 9 gives None.
int TotemsManager::totemForColour(int colour) {
    for (int index = 1; index < kSlots; ++index) {
        if (kColours[index] == colour) {
            return index;
        }
    }
    return None;
}

// Yellow (4) gives colour 5; None and out-of-range indices give -1.
int TotemsManager::colourForTotem(int index) { return index > 0 && index < kSlots ? kColours[index] : -1; }

int TotemsManager::upgradeLevel(int index) {
    TolvaroProfileSystem* profiles = TolvaroProfileSystem::instance();
    const Profile* profile = profiles ? profiles->getCurrentProfile() : nullptr;
    if (!profile || index <= 0 || index >= kSlots) {
        return 0;
    }
    const ProfileGameplayParams::EntitiesUpgrades& u = profile->mGamePlayParams.mEntitiesUpgrades;
    // This list must follow the TotemIndex order, Green at 1 through Purple at 7, or levels go to
    // the wrong totem.
    const int32_t levels[kSlots] = {0,
                                    u.mTotemGreen,
                                    u.mTotemBlue,
                                    u.mTotemWhite,
                                    u.mTotemYellow,
                                    u.mTotemRed,
                                    u.mTotemOrange,
                                    u.mTotemPurple};
    return levels[index];
}

void TotemsManager::onGameMessage(GameMessage& message) {
    switch (message.mType) {
    // A reset clears the selection without onTotemDeselected: listeners hear onTotemSelected(0)
    // and then onTotemsReset.
    case LevelStarted:
        mSelected = None;
        notifySelected(None);
        for (ITotemsManagerStateListener* listener : mListeners) {
            listener->onTotemsReset();
        }
        break;
    case MatchOfThree:
    case MatchOfFourOrMore: {
        // Matches the board reports with a source are not the player's.
        if (message.mObject != 0) {
            break;
        }
        // mParam0 carries the group pointer; an empty group or a missing first token queues
        // nothing.
        const MatchGroup* group = GameMessage::toPointer<const MatchGroup>(message.mParam0);
        if (!group || group->mCount <= 0 || !group->mTokens[0]) {
            break;
        }
        const GameFieldToken* first = group->mTokens[0];
        TotemMatchNote note;
        // The whole match is judged by its first token's colour group.
        note.mColour = GameFieldToken::getGroup(first->mComponents, first->mComponentCount);
        note.mPriority = isTotemEnabled(totemForColour(note.mColour)) ? kEnabledPriority : 0;
        mMatchQueue.push_back(note);
        break;
    }
    default:
        break;
    }
}

void TotemsManager::update(float dt) {
    processMatchQueue();
    for (int index = 1; index < kSlots; ++index) {
        if (mTotems[index]) {
            mTotems[index]->update(dt);
        }
    }
    mEffects.updateInUse(dt);
}

void TotemsManager::render() {
    for (int index = 1; index < kSlots; ++index) {
        if (mTotems[index]) {
            mTotems[index]->render();
        }
    }
    for (ITotemFX* effect : mEffects.mInUse) {
        effect->render();
    }
}

void TotemsManager::processMatchQueue() {
    // The stable ascending sort puts notes of enabled totems last and keeps arrival order among
    // equals, so back() is the latest enabled-totem match if there is one, else the latest match.
    std::stable_sort(mMatchQueue.begin(), mMatchQueue.end(),
                     [](const TotemMatchNote& a, const TotemMatchNote& b) { return a.mPriority < b.mPriority; });
    const int selectedColour = colourForTotem(mSelected);
    int colour = -1;
    if (!mMatchQueue.empty()) {
        colour = mMatchQueue.back().mColour;
        // A match of the selected totem's colour anywhere in the queue outranks the back note.
        // Example: Green selected (colour 2), queue colours 5 then 2: colour 2 wins and Green
        // fires.
        if (selectedColour != -1) {
            for (const TotemMatchNote& note : mMatchQueue) {
                if (note.mColour == selectedColour) {
                    colour = selectedColour;
                    break;
                }
            }
        }
    }
    mMatchQueue.clear();
    if (colour == -1) {
        return;
    }
    // The selection is cleared even when activateSelectedTotem returns early because the totem is
    // missing or already active.
    if (colour == selectedColour) {
        activateSelectedTotem();
        mSelected = None;
        notifySelected(None);
        return;
    }
    // Moving from one selection to another sends onTotemSelected for the new index with no
    // onTotemDeselected for the old one; a disabled colour drops the selection instead.
    const int index = totemForColour(colour);
    if (isTotemEnabled(index)) {
        mSelected = index;
        notifySelected(index);
    } else {
        deselectTotem();
    }
}

void TotemsManager::activateSelectedTotem() {
    ITotem* totem = getTotem(mSelected);
    if (!totem || totem->isActive()) {
        return;
    }
    // The outcome of tryActivate is not checked, so listeners and the bus are told either way;
    // mSelected is still set, so both get the fired index.
    totem->tryActivate();
    for (ITotemsManagerStateListener* listener : mListeners) {
        listener->onTotemActivated(mSelected);
    }
    if (GameMessageDispatcher* bus = GameMessageDispatcher::instance()) {
        GameMessage message;
        message.mType = TotemProcessed;
        message.mParam0 = mSelected;
        bus->dispatch(message);
    }
}

void TotemsManager::deselectTotem() {
    if (mSelected == None) {
        return;
    }
    for (ITotemsManagerStateListener* listener : mListeners) {
        listener->onTotemDeselected(mSelected);
    }
    mSelected = None;
    notifySelected(None);
}

void TotemsManager::addListener(ITotemsManagerStateListener* listener) {
    // Null is ignored; a listener added twice is notified twice.
    if (listener) {
        mListeners.push_back(listener);
    }
}

void TotemsManager::removeListener(ITotemsManagerStateListener* listener) {
    mListeners.erase(std::remove(mListeners.begin(), mListeners.end(), listener), mListeners.end());
}

void TotemsManager::notifySelected(int index) {
    for (ITotemsManagerStateListener* listener : mListeners) {
        listener->onTotemSelected(index);
    }
}

} // namespace M3
