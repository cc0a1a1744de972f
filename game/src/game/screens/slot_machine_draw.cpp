#include "game/screens/slot_machine_draw.h"

#include "game/shell/profile_gameplay_params.h"

#include <algorithm>
#include "kx_crt_rand.h"

#include <cstdlib>
#include <utility>

namespace M3 {

namespace {

// How many of each symbol the bag holds, in symbol order: 8, 8, 8, 3 and 1
// times 32.
const int kSymbolCounts[] = {256, 256, 256, 96, 32};
const int kShufflePasses = 64;

} // namespace

SlotMachineDraw::SlotMachineDraw() {
    // The frame time capped at 0.1 s and truncated is always 0: every machine
    // deals the same bag.
    KX::crtSrand(0);
    int at = 0;
    for (int symbol = 0; symbol < 5; ++symbol) {
        for (int i = 0; i < kSymbolCounts[symbol]; ++i) {
            mSequence[at++] = symbol;
        }
    }
    for (int pass = 0; pass < kShufflePasses; ++pass) {
        for (int j = 0; j < kSequenceLength; ++j) {
            int other = KX::crtRand() % kSequenceLength;
            while (other == j) {
                other = KX::crtRand() % kSequenceLength;
            }
            std::swap(mSequence[j], mSequence[other]);
        }
    }
    mPosition = 0;
    mAllowedSymbols = {0, 1, 2, 3, 4};
}

void SlotMachineDraw::clearWinnings() {
    mCrystalsWon = 0;
    mMasksWon = 0;
    mTokensWon = 0;
    mJackpotCrystals = 0;
    mJackpotMasks = 0;
    mJackpotTokens = 0;
}

int SlotMachineDraw::nextSymbol() {
    // A bag without one allowed symbol would never give one: take what comes.
    for (int tries = 0; tries < kSequenceLength; ++tries) {
        const int value = mSequence[mPosition % kSequenceLength];
        mPosition = (mPosition + 1) % kSequenceLength;
        if (std::find(mAllowedSymbols.begin(), mAllowedSymbols.end(), value) != mAllowedSymbols.end()) {
            return value;
        }
    }
    const int value = mSequence[mPosition % kSequenceLength];
    mPosition = (mPosition + 1) % kSequenceLength;
    return value;
}

void SlotMachineDraw::draw(ProfileGameplayParams& profile) {
    profile.mSlotMachineGamesCount += 1;
    int masks = 0;
    for (int& result : mResults) {
        result = nextSymbol();
        masks += result == kSymbolMask ? 1 : 0;
    }
    if (profile.mMasksCount + masks >= kMasksForJackpot) {
        // One candidate prize: rand() % 1 always picks the crystals.
        const int candidates[] = {kJackpotKindCrystals};
        mJackpotKind = candidates[KX::crtRand() % 1];
        mJackpotCrystals = kJackpotCrystals;
    }
    for (int result : mResults) {
        if (result >= 0 && result <= 2) {
            mCrystalsWon += mSymbolValues[result];
        } else if (result == kSymbolChip) {
            mTokensWon += 1;
        } else if (result == kSymbolMask) {
            mMasksWon += 1;
        }
    }
}

} // namespace M3
