/*
 * Converts goal parameters between their typed form and numbers or text, and reads and writes the
 * level-file records through one field list per record. Each record's save() and load() call the
 * same fields template with the output or the input serializer, so both directions use the same
 * keys in the same order. The Variant keeps one value in a fixed buffer whose meaning follows
 * mType. Its setters rewrite the whole buffer, and its converters read it back by that type.
 */
#include "game/core/level_info.h"

#include "game/shell/save_game_input_serializer.h"
#include "game/shell/save_game_output_serializer.h"

#include <cstdio>
#include <cstring>
#include <functional>

namespace M3 {

void Variant::setInt(int32_t value) {
    mType = Int;
    // Zeroing the whole buffer first drops the bytes of any earlier value, such as the tail of a
    // former text after a setInt.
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
        // At most 255 characters are copied, so the last byte stays zero and the text stays
        // terminated; a null text leaves it empty.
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
        // The negated test also catches NaN: NaN and values at or below -2^31 take this branch,
        // NaN giving 0 and the negatives INT32_MIN. Otherwise 3.7 becomes 3, -3.7 becomes -3, and
        // anything from 2^31 up becomes INT32_MAX.
        if (!(value > -2147483648.0f)) {
            return value < 0.0f ? INT32_MIN : 0;
        }
        return value >= 2147483647.0f ? INT32_MAX : static_cast<int32_t>(value);
    }
    case String:
        // Text is parsed by the input serializer's own conversion.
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
        // %g prints 2.5 as "2.5" and 1e7 as "1e+07".
        std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
        return text;
    }
    // Ints and bools print through toInt, so true gives "1".
    return std::to_string(toInt());
}

// The value goes under the key of its type: the writer takes it as that type
// and the reader sets it through the type's setter. An unknown type reads and
// writes no value and keeps its number.
template <class Io> int Variant::fields(Io& io) {
    // The type is handled first, so on load the switch below already sees the type just read and
    // picks the matching value key.
    io.field("type", mType);
    switch (mType) {
    case Int:
        return valueField(io, "vint", toInt(), &Variant::setInt);
    case Float: {
        float value = 0.0f;
        std::memcpy(&value, mValue, sizeof(value));
        return valueField(io, "vfloat", value, &Variant::setFloat);
    }
    case String:
        // A text the file lacks reads as empty.
        return valueField(io, "vstr", io.isOutput() ? toText() : std::string(),
                          [](Variant& variant, const std::string& text) { variant.setString(text.c_str()); });
    case Bool:
        return valueField(io, "vbool", mValue[0] != 0, &Variant::setBool);
    default:
        return 0;
    }
}

template <class Io, class T, class Set> int Variant::valueField(Io& io, const char* name, T value, Set set) {
    // On output the value is the current contents. On input the field call fills the local copy,
    // which the setter then stores, so loading rewrites mType and the buffer through the same
    // setters as code does.
    const int result = io.field(name, value);
    if (!io.isOutput()) {
        std::invoke(set, *this, value);
    }
    return result;
}

int Variant::save(SaveGameOutputSerializer& out) { return fields(out); }

int Variant::load(SaveGameInputSerializer& in) { return fields(in); }

template <class Io> int LevelGoalDef::ParamDef::fields(Io& io) {
    io.field("mName", mName);
    return io.field("mValue", mValue);
}

int LevelGoalDef::ParamDef::save(SaveGameOutputSerializer& out) { return fields(out); }

int LevelGoalDef::ParamDef::load(SaveGameInputSerializer& in) { return fields(in); }

template <class Io> int LevelGoalDef::fields(Io& io) {
    io.field("mName", mName);
    return io.field("mParams", mParams);
}

int LevelGoalDef::save(SaveGameOutputSerializer& out) { return fields(out); }

int LevelGoalDef::load(SaveGameInputSerializer& in) { return fields(in); }

const LevelGoalDef::ParamDef* LevelGoalDef::findParam(const LevelGoalDef& def, const char* name) {
    if (!name) {
        return nullptr;
    }
    // A linear search: with two parameters of the same name the earlier one wins, and a null name
    // matches nothing.
    for (const ParamDef& param : def.mParams) {
        if (param.mName == name) {
            return &param;
        }
    }
    return nullptr;
}

template <class Io> int LevelInfo::CellInfo::fields(Io& io) {
    io.field("mType", mType);
    io.field("mPosition", mPosition);
    return io.field("mTokenPrototype", mTokenPrototype);
}

int LevelInfo::CellInfo::save(SaveGameOutputSerializer& out) { return fields(out); }

int LevelInfo::CellInfo::load(SaveGameInputSerializer& in) { return fields(in); }

template <class Io> int LevelInfo::GameElementInfo::fields(Io& io) {
    io.field("mName", mName);
    io.field("mPosition", mPosition);
    io.field("mUnique", mUnique);
    // mUnique is handled before the zones, so on load the flag just read decides whether zone keys
    // are read at all; a non-unique element keeps the zone lists it already held.
    if (mUnique) {
        io.field("mReserveZones", mReserveZones);
        io.field("mResponseZones", mResponseZones);
    }
    // The results of the field calls are not passed on; this record always reports 0.
    return 0;
}

int LevelInfo::GameElementInfo::save(SaveGameOutputSerializer& out) { return fields(out); }

int LevelInfo::GameElementInfo::load(SaveGameInputSerializer& in) { return fields(in); }

template <class Io> int LevelInfo::TokenSpawnInfo::fields(Io& io) {
    io.field("mTokenPrototypeName", mTokenPrototypeName);
    return io.field("mMaximumCountOnField", mMaximumCountOnField);
}

int LevelInfo::TokenSpawnInfo::save(SaveGameOutputSerializer& out) { return fields(out); }

int LevelInfo::TokenSpawnInfo::load(SaveGameInputSerializer& in) { return fields(in); }

// Room for 256 cells is reserved up front, so the first 256 appended cells cause no reallocation.
LevelInfo::LevelInfo() { mCells.reserve(256); }

void LevelInfo::clearContent() {
    // The level type, camera start, background, fill flag, mAdditionalGoalPoints and
    // mAvailablePrototypesNum are not touched here.
    mFieldSizeInCells = KX::Vector2<int32_t>(0, 0);
    mGameElements.clear();
    mCells.clear();
    mLevelGoals.clear();
    mSpawnableTokensInfo.clear();
    mPrimaryToken.clear();
    mPrimaryTokenSpawnChance = 0.0f;
}

template <class Io> int LevelInfo::fields(Io& io) {
    // This order is the stored order and save and load share it, so a new member is added once
    // here for both directions.
    io.field("mLevelType", mLevelType);
    io.field("mInitialCameraPosition", mInitialCameraPosition);
    io.field("mBackgroundSceneFilename", mBackgroundSceneFilename);
    io.field("mFieldSizeInCells", mFieldSizeInCells);
    io.field("mFillEmptyCellsWithRandomTokens", mFillEmptyCellsWithRandomTokens);
    io.field("mGameElements", mGameElements);
    io.field("mCells", mCells);
    io.field("mLevelGoals", mLevelGoals);
    io.field("mAdditionalGoalPoints", mAdditionalGoalPoints);
    io.field("mAvailablePrototypesNum", mAvailablePrototypesNum);
    io.field("mSpawnableTokensInfo", mSpawnableTokensInfo);
    io.field("mPrimaryToken", mPrimaryToken);
    return io.field("mPrimaryTokenSpawnChance", mPrimaryTokenSpawnChance);
}

int LevelInfo::save(SaveGameOutputSerializer& out) { return fields(out); }

int LevelInfo::load(SaveGameInputSerializer& in) { return fields(in); }

} // namespace M3
