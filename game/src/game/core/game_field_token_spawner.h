// Creates the board's new tokens: fills a freshly loaded board, refills the
// entry cells every frame as tokens fall away, and chooses each new token's
// prototype from the level's spawn list (with per-prototype limits and a
// favoured primary token). Shuffles the board when no move is left.
#pragma once

#include "game/core/game_field_token.h"
#include "game/core/level_info.h"
#include "game/shell/game_message_listener.h"
#include "vector2.h"

#include <cstdint>
#include <string>
#include <vector>

namespace AE {
class ISceneNode;
}

namespace M3 {

class Match3GameBase;
struct GameFieldCell;
struct TokenPrototype;

class TokenSpawnerEventListener {
public:
    virtual ~TokenSpawnerEventListener() = default;
    virtual void onTokenSpawned(GameFieldCell* cell, GameFieldToken* token, bool allowReserved, bool enter) = 0;
    virtual void onShuffleStarting() {}
    virtual void onShuffleStarted() {}
};

struct ShuffleMotion {
    GameFieldToken* mToken = nullptr;
    KX::Vector2<float> mStart;
    float mDrawDepth = 0.0f;
};

class GameFieldTokenSpawner : public IGameMessageListener {
public:
    enum State { Idle = 0, Shuffling = 1 };
    enum FillMode { Refill = 0, InitialFill = 1 };
    // Draws of a prototype give up after this many misses and choose among
    // the qualifying ones directly (or none, when nothing can spawn).
    static constexpr int kMaxDraws = 256;
    // Draws of a level's first token before one that lines up three is
    // taken all the same (a spawn list of one colour cannot avoid it).
    static constexpr int kMaxFreeDraws = 32;

    // The colours spawned on a level that names none.
    static constexpr int kDefaultColourCount = 7;
    static const char* defaultColour(int index);

    explicit GameFieldTokenSpawner(Match3GameBase* owner);
    ~GameFieldTokenSpawner() override;

    void onGameMessage(GameMessage& message) override;

    void addEventListener(TokenSpawnerEventListener* listener) { mListeners.push_back(listener); }
    void fill(int mode);
    void buildEntryMasks();
    bool isEntryCell(int x, int y, int gravity) const;
    void spawnToken(GameFieldCell* cell, bool allowReserved, bool enter, int distance, bool initial);

    void resetSpawnInfos();
    void setSpawnInfos(const std::vector<LevelInfo::TokenSpawnInfo>& infos);
    void setPrimaryToken(const std::string& name);
    void choosePrimaryToken();
    const TokenPrototype* chooseUnlimitedPrototype(bool initial);
    int countTokensWithPrototype(const char* name);

    void startShuffle();
    void updateShuffle(float dt);
    void collectShuffleTokens(std::vector<GameFieldToken*>& list);
    // Whether some shuffle of the visible tokens could line up three: at
    // least three tokens of one colour group are on view.
    bool canShuffleIntoMove();
    // Ends the level as lost for want of a move (once).
    void loseForNoMove();
    // Drops a running shuffle (the field was cleared under it).
    void cancelShuffle();

    // The prototype name of a token as it stands: its components' names
    // joined by "#".
    static void buildTokenName(const GameFieldToken* token, std::string& out);
    static bool canSpawn(const TokenPrototype* prototype);
    static bool isShufflable(const GameFieldToken* token);

    int32_t mState = Idle;
    Match3GameBase* mOwner;
    uint8_t mRefillEnabled = 1;
    std::vector<uint8_t> mEntryMasks[4];
    int32_t mEntryMaskBytes = 0;
    std::vector<GameFieldToken*> mShuffleTokens;
    std::vector<ShuffleMotion> mMotions;
    float mShuffleDuration = 1.0f;
    float mShuffleElapsed = 0.0f;
    float mShuffleDelay = 0.0f;
    AE::ISceneNode* mNoMoreMovesScene = nullptr;
    std::vector<LevelInfo::TokenSpawnInfo> mSpawnInfos;
    std::vector<TokenSpawnerEventListener*> mListeners;
    std::vector<GameFieldCell*> mCandidates;
    std::string mPrimaryToken;
    float mPrimaryTokenChance = 0.0f;
    int32_t mPrimaryIndex = -1;
    // Set while the level's first tokens are being spawned, so that
    // listeners can tell them from the refill.
    uint8_t mInitialFilling = 0;

private:
    const TokenPrototype* chooseLimitedPrototype();
    const TokenPrototype* drawAnyPrototype();
    const TokenPrototype* fallbackUnlimitedPrototype();
    // One draw among the unlimited infos (or any prototype without a list).
    const TokenPrototype* drawUnlimitedPrototype(bool initial);
    // Whether a token of the prototype in the cell would stand in a line of
    // three or more of its group.
    bool linesUpAt(const GameFieldCell* cell, const TokenPrototype* prototype) const;
    void countLimitedTokens();
    void noteSpawned(const GameFieldToken* token);
    void warnOnce(const char* line);

    // The layout the masks were built for.
    int mMaskWidth = 0;
    int mMaskHeight = 0;
    // During a fill, the counts of the limited infos are kept up to date
    // instead of being counted over the field for every new token.
    bool mCountsCached = false;
    std::vector<int> mLimitedCounts;
    std::string mNameScratch;
    bool mWarned = false;
    // Set when a draw fell back to choosing directly: drawing again is futile.
    bool mDrawsExhausted = false;
};

} // namespace M3
