// The in-memory form of a level file ("LevelInfo"): board size, cells and
// pre-placed tokens, game elements, goals, spawn rules, camera start,
// background and the level mode's type string.
#pragma once

#include "game/core/bit_field.h"
#include "game/shell/save_game_serializer.h"
#include "vector2.h"

#include <cstdint>
#include <string>
#include <vector>

namespace M3 {

// A typed goal parameter: an int, a float, a text (at most 255 characters)
// or a bool, stored as "type" and one value key.
class Variant final : public ISaveGameRecord {
public:
    enum Type { Int = 0, Float = 1, String = 2, Bool = 3 };
    static constexpr size_t kValueSize = 256;

    Variant() = default;

    int save(SaveGameOutputSerializer& out) override;
    int load(SaveGameInputSerializer& in) override;

    void setInt(int32_t value);
    void setFloat(float value);
    void setString(const char* text);
    void setBool(bool value);

    // The value as a number or as text, converted by its type: a float is
    // truncated, a text is parsed, a number is printed.
    int32_t toInt() const;
    std::string toText() const;

    int32_t mType = Int;
    // Int, float, bool or a zero-terminated text, as the type says.
    char mValue[kValueSize] = {};

private:
    template <class Io> int fields(Io& io);
    template <class Io, class T, class Set> int valueField(Io& io, const char* name, T value, Set set);
};

class LevelGoalDef final : public ISaveGameRecord {
public:
    class ParamDef final : public ISaveGameRecord {
    public:
        int save(SaveGameOutputSerializer& out) override;
        int load(SaveGameInputSerializer& in) override;
        // The stored members in stored order, for save() and load() alike.
        template <class Io> int fields(Io& io);

        std::string mName;
        Variant mValue;
    };

    int save(SaveGameOutputSerializer& out) override;
    int load(SaveGameInputSerializer& in) override;
    // The stored members in stored order, for save() and load() alike.
    template <class Io> int fields(Io& io);

    // The first parameter of exactly that name, or null.
    static const ParamDef* findParam(const LevelGoalDef& def, const char* name);

    std::string mName;
    std::vector<ParamDef> mParams;
};

class LevelInfo final : public ISaveGameRecord {
public:
    class CellInfo final : public ISaveGameRecord {
    public:
        CellInfo() = default;
        CellInfo(const CellInfo&) = default;
        CellInfo(CellInfo&&) = default;
        CellInfo& operator=(const CellInfo&) = default;
        CellInfo& operator=(CellInfo&&) = default;
        ~CellInfo() { destroyMembers(); }
        // Frees the prototype name.
        void destroyMembers() { std::string().swap(mTokenPrototype); }

        int save(SaveGameOutputSerializer& out) override;
        int load(SaveGameInputSerializer& in) override;
        // The stored members in stored order, for save() and load() alike.
        template <class Io> int fields(Io& io);

        int32_t mType = 0;
        KX::Vector2<int32_t> mPosition;
        // A prototype name, "<RND>" for a random one, empty for no token.
        std::string mTokenPrototype;
    };

    class GameElementInfo final : public ISaveGameRecord {
    public:
        int save(SaveGameOutputSerializer& out) override;
        int load(SaveGameInputSerializer& in) override;
        // The stored members in stored order, for save() and load() alike.
        template <class Io> int fields(Io& io);

        std::string mName;
        KX::Vector2<float> mPosition;
        bool mUnique = false;
        // Read and written only for unique placements.
        std::vector<ElementBox> mReserveZones;
        std::vector<ElementBox> mResponseZones;
    };

    class TokenSpawnInfo final : public ISaveGameRecord {
    public:
        TokenSpawnInfo() = default;
        TokenSpawnInfo(const std::string& name, int32_t maximum) : mTokenPrototypeName(name), mMaximumCountOnField(maximum) {}

        int save(SaveGameOutputSerializer& out) override;
        int load(SaveGameInputSerializer& in) override;
        // The stored members in stored order, for save() and load() alike.
        template <class Io> int fields(Io& io);

        std::string mTokenPrototypeName;
        // Negative: unlimited; 0: never spawned; above: at most that many
        // on the field.
        int32_t mMaximumCountOnField = -1;
    };

    LevelInfo();

    int save(SaveGameOutputSerializer& out) override;
    int load(SaveGameInputSerializer& in) override;
    // The stored members in stored order, for save() and load() alike.
    template <class Io> int fields(Io& io);
    // Empties what describes one level's content (lists, spawn rules, size),
    // so that a file lacking them does not inherit the previous level's.
    void clearContent();

    std::string mLevelType;
    KX::Vector2<float> mInitialCameraPosition;
    std::string mBackgroundSceneFilename;
    KX::Vector2<int32_t> mFieldSizeInCells;
    bool mFillEmptyCellsWithRandomTokens = false;
    std::vector<GameElementInfo> mGameElements;
    std::vector<CellInfo> mCells;
    std::vector<LevelGoalDef> mLevelGoals;
    int32_t mAdditionalGoalPoints = 0;
    int32_t mAvailablePrototypesNum = 0;
    std::vector<TokenSpawnInfo> mSpawnableTokensInfo;
    std::string mPrimaryToken;
    float mPrimaryTokenSpawnChance = 0.0f;
};

} // namespace M3
