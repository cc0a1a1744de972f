// Puts bonuses on tokens and runs the bonuses their tokens start. A match of
// four or more gives one random plain token a bonus layer; when that token
// is destroyed its layer asks for the bonus here. Only the bonuses the
// current profile has bought are placed; the running ones are recycled.
#pragma once

#include "game/core/recycle_cache.h"
#include "game/shell/game_message_listener.h"

#include <cstdint>
#include <vector>

namespace M3 {

class GameField;
class GameFieldToken;
class GameFieldTokenComponent;
class IBonus;
class Match3GameExtension;
struct MatchGroup;

class BonusManager : public IGameMessageListener {
public:
    typedef std::vector<GameFieldTokenComponent*> BonusList;

    struct BonusKind {
        const char* componentName;
        const char* bonusName;
    };
    static constexpr int kBonusKinds = 6;
    static const BonusKind kBonusTable[kBonusKinds];

    explicit BonusManager(Match3GameExtension* game);
    ~BonusManager() override;
    BonusManager(const BonusManager&) = delete;
    BonusManager& operator=(const BonusManager&) = delete;

    void onGameMessage(GameMessage& message) override;

    // The started bonus, or null for a null or unknown name.
    IBonus* startBonus(const char* name, int x, int y);
    void update(float dt);
    void render();
    // Every running bonus stops and goes back to the cache.
    void stopAll();

    // Appends the board's resting plain colour tokens of one layer outside
    // the excluded group (-1: none), in board order: the tokens a bonus, a
    // booster or a totem may land on.
    static void collectBonusCandidates(const GameField* board, std::vector<GameFieldToken*>& candidates,
                                       int excludedGroup);
    void placeBonus(const MatchGroup& group);
    void addRandomBonus(GameFieldToken* token);
    void addDynamiteToRandomToken();
    GameFieldTokenComponent* findDynamitePrototype() const;
    void giveBonus(GameFieldToken* token, const GameFieldTokenComponent* prototype);

    static bool isBonusAvailable(const char* name);
    static bool isSmallBonus(const char* name);
    static bool isBigBonus(const char* name);
    static const char* bonusNameOfComponent(const GameFieldTokenComponent* prototype);
    // The bonus of the token's lowest bonus layer, or null.
    const char* findBonusInMatch(const GameFieldToken* token) const;

    const std::vector<IBonus*>& getRunning() const { return mRunning; }
    const BonusList& getSmallList() const { return mSmallList; }
    const BonusList& getBigList() const { return mBigList; }
    const RecycleCache<IBonus>& getCache() const { return mCache; }

    Match3GameExtension* mGame;

private:
    void createPrototypes();
    void sortComponentPrototypes();
    void releaseFinished();
    void release(IBonus* bonus);

    RecycleCache<IBonus> mCache;
    std::vector<IBonus*> mRunning;
    std::vector<IBonus*> mPending;
    uint8_t mUpdating = 0;
    BonusList mSmallList;
    BonusList mBigList;
    std::vector<GameFieldToken*> mCandidates;
};

} // namespace M3
