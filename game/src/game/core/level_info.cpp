#include "game/core/level_info.h"

#include "game/shell/save_game_input_serializer.h"
#include "game/shell/save_game_output_serializer.h"

#include <cstdio>
#include <cstring>

namespace M3 {

void Variant::setInt(int32_t value) {
    mType = Int;
    std::memset(mValue, 0, sizeof(mValue));
    std::memcpy(mValue, &value, sizeof(value));
}

void Variant::setFloat(float value) {
    mType = Float;
    std::memset(mValue, 0, sizeof(mValue));
    std::memcpy(mValue, &value, sizeof(value));
}

void Variant::setString(const char* text) {
    mType = String;
    std::memset(mValue, 0, sizeof(mValue));
    if (text) {
        std::strncpy(mValue, text, kValueSize - 1);
    }
}

void Variant::setBool(bool value) {
    mType = Bool;
    std::memset(mValue, 0, sizeof(mValue));
    mValue[0] = value ? 1 : 0;
}

int32_t Variant::toInt() const {
    switch (mType) {
    case Float: {
        float value = 0.0f;
        std::memcpy(&value, mValue, sizeof(value));
        if (!(value > -2147483648.0f)) {
            return value < 0.0f ? INT32_MIN : 0;
        }
        return value >= 2147483647.0f ? INT32_MAX : static_cast<int32_t>(value);
    }
    case String:
        return SaveGameInputSerializer::toInt(mValue);
    case Bool:
        return mValue[0] ? 1 : 0;
    case Int: {
        int32_t value = 0;
        std::memcpy(&value, mValue, sizeof(value));
        return value;
    }
    default:
        return 0;
    }
}

std::string Variant::toText() const {
    if (mType == String) {
        // The area is kept terminated, but a hand-filled one may not be.
        return std::string(mValue, strnlen(mValue, kValueSize));
    }
    if (mType == Float) {
        float value = 0.0f;
        std::memcpy(&value, mValue, sizeof(value));
        char text[64];
        std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
        return text;
    }
    return std::to_string(toInt());
}

int Variant::save(SaveGameOutputSerializer& out) {
    out.saveInt("type", mType);
    switch (mType) {
    case Int:
    case Float:
    case Bool:
        break;
    case String:
        return out.saveString("vstr", toText());
    default:
        return 0;
    }
    if (mType == Float) {
        float value = 0.0f;
        std::memcpy(&value, mValue, sizeof(value));
        return out.saveFloat("vfloat", value);
    }
    if (mType == Bool) {
        return out.saveBool("vbool", mValue[0] != 0);
    }
    return out.saveInt("vint", toInt());
}

int Variant::load(SaveGameInputSerializer& in) {
    in.loadInt("type", mType);
    switch (mType) {
    case Int: {
        int32_t value = toInt();
        int result = in.loadInt("vint", value);
        setInt(value);
        return result;
    }
    case Float: {
        float value = 0.0f;
        std::memcpy(&value, mValue, sizeof(value));
        int result = in.loadFloat("vfloat", value);
        setFloat(value);
        return result;
    }
    case String: {
        std::string text;
        int result = in.loadString("vstr", text);
        setString(text.c_str());
        return result;
    }
    case Bool: {
        bool value = mValue[0] != 0;
        int result = in.loadBool("vbool", value);
        setBool(value);
        return result;
    }
    default:
        // An unknown type reads no value and keeps its number.
        return 0;
    }
}

int LevelGoalDef::ParamDef::save(SaveGameOutputSerializer& out) {
    out.saveString("mName", mName);
    return out.saveObject("mValue", mValue);
}

int LevelGoalDef::ParamDef::load(SaveGameInputSerializer& in) {
    in.loadString("mName", mName);
    return in.loadObject("mValue", mValue);
}

int LevelGoalDef::save(SaveGameOutputSerializer& out) {
    out.saveString("mName", mName);
    return out.saveList("mParams", mParams);
}

int LevelGoalDef::load(SaveGameInputSerializer& in) {
    in.loadString("mName", mName);
    return in.loadList("mParams", mParams);
}

const LevelGoalDef::ParamDef* LevelGoalDef::findParam(const LevelGoalDef& def, const char* name) {
    if (!name) {
        return nullptr;
    }
    for (const ParamDef& param : def.mParams) {
        if (param.mName == name) {
            return &param;
        }
    }
    return nullptr;
}

int LevelInfo::CellInfo::save(SaveGameOutputSerializer& out) {
    out.saveInt("mType", mType);
    out.saveIntPair("mPosition", mPosition);
    return out.saveString("mTokenPrototype", mTokenPrototype);
}

int LevelInfo::CellInfo::load(SaveGameInputSerializer& in) {
    in.loadInt("mType", mType);
    in.loadIntPair("mPosition", mPosition);
    return in.loadString("mTokenPrototype", mTokenPrototype);
}

int LevelInfo::GameElementInfo::save(SaveGameOutputSerializer& out) {
    out.saveString("mName", mName);
    out.saveVector2("mPosition", mPosition);
    out.saveBool("mUnique", mUnique);
    if (mUnique) {
        out.saveList("mReserveZones", mReserveZones);
        out.saveList("mResponseZones", mResponseZones);
    }
    return 0;
}

int LevelInfo::GameElementInfo::load(SaveGameInputSerializer& in) {
    in.loadString("mName", mName);
    in.loadVector2("mPosition", mPosition);
    in.loadBool("mUnique", mUnique);
    if (mUnique) {
        in.loadList("mReserveZones", mReserveZones);
        in.loadList("mResponseZones", mResponseZones);
    }
    return 0;
}

int LevelInfo::TokenSpawnInfo::save(SaveGameOutputSerializer& out) {
    out.saveString("mTokenPrototypeName", mTokenPrototypeName);
    return out.saveInt("mMaximumCountOnField", mMaximumCountOnField);
}

int LevelInfo::TokenSpawnInfo::load(SaveGameInputSerializer& in) {
    in.loadString("mTokenPrototypeName", mTokenPrototypeName);
    return in.loadInt("mMaximumCountOnField", mMaximumCountOnField);
}

LevelInfo::LevelInfo() { mCells.reserve(256); }

void LevelInfo::clearContent() {
    mFieldSizeInCells = KX::Vector2<int32_t>(0, 0);
    mGameElements.clear();
    mCells.clear();
    mLevelGoals.clear();
    mSpawnableTokensInfo.clear();
    mPrimaryToken.clear();
    mPrimaryTokenSpawnChance = 0.0f;
}

int LevelInfo::save(SaveGameOutputSerializer& out) {
    out.saveString("mLevelType", mLevelType);
    out.saveVector2("mInitialCameraPosition", mInitialCameraPosition);
    out.saveString("mBackgroundSceneFilename", mBackgroundSceneFilename);
    out.saveIntPair("mFieldSizeInCells", mFieldSizeInCells);
    out.saveBool("mFillEmptyCellsWithRandomTokens", mFillEmptyCellsWithRandomTokens);
    out.saveList("mGameElements", mGameElements);
    out.saveList("mCells", mCells);
    out.saveList("mLevelGoals", mLevelGoals);
    out.saveInt("mAdditionalGoalPoints", mAdditionalGoalPoints);
    out.saveInt("mAvailablePrototypesNum", mAvailablePrototypesNum);
    out.saveList("mSpawnableTokensInfo", mSpawnableTokensInfo);
    out.saveString("mPrimaryToken", mPrimaryToken);
    return out.saveFloat("mPrimaryTokenSpawnChance", mPrimaryTokenSpawnChance);
}

int LevelInfo::load(SaveGameInputSerializer& in) {
    in.loadString("mLevelType", mLevelType);
    in.loadVector2("mInitialCameraPosition", mInitialCameraPosition);
    in.loadString("mBackgroundSceneFilename", mBackgroundSceneFilename);
    in.loadIntPair("mFieldSizeInCells", mFieldSizeInCells);
    in.loadBool("mFillEmptyCellsWithRandomTokens", mFillEmptyCellsWithRandomTokens);
    in.loadList("mGameElements", mGameElements);
    in.loadList("mCells", mCells);
    in.loadList("mLevelGoals", mLevelGoals);
    in.loadInt("mAdditionalGoalPoints", mAdditionalGoalPoints);
    in.loadInt("mAvailablePrototypesNum", mAvailablePrototypesNum);
    in.loadList("mSpawnableTokensInfo", mSpawnableTokensInfo);
    in.loadString("mPrimaryToken", mPrimaryToken);
    return in.loadFloat("mPrimaryTokenSpawnChance", mPrimaryTokenSpawnChance);
}

} // namespace M3
