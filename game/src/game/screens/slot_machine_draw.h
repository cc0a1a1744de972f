// The slot machine's results: a fixed bag of 896 symbols shuffled once with
// the C runtime generator seeded with 0, read in order spin after spin, and
// the winnings of the current spin. Symbols 0 to 2 pay crystals, 3 is a chip,
// 4 a mask; three masks collected over any number of spins pay the jackpot.
#pragma once

#include <vector>

namespace M3 {

struct ProfileGameplayParams;

class SlotMachineDraw {
public:
    static constexpr int kSequenceLength = 896;
    static constexpr int kReelCount = 3;
    static constexpr int kSymbolChip = 3;
    static constexpr int kSymbolMask = 4;
    static constexpr int kMasksForJackpot = 3;
    static constexpr int kJackpotCrystals = 250;
    static constexpr int kJackpotKindCrystals = 7;

    // Reseeds rand() and shuffles the bag.
    SlotMachineDraw();

    // Zeroes the winnings of the spin (the results stay until the next draw).
    void clearWinnings();
    // Draws the three reels for the profile: counts the game, reads the
    // symbols and works out what they pay.
    void draw(ProfileGameplayParams& profile);
    // The next allowed symbol of the bag.
    int nextSymbol();

    int mCrystalsWon = 0;
    int mMasksWon = 0;
    int mTokensWon = 0;
    int mJackpotCrystals = 0;
    int mJackpotMasks = 0;
    int mJackpotTokens = 0;
    int mJackpotKind = 0;
    int mSymbolValues[3] = {10, 20, 30};
    int mSequence[kSequenceLength] = {};
    int mPosition = 0;
    std::vector<int> mAllowedSymbols;
    int mResults[kReelCount] = {};
};

} // namespace M3
