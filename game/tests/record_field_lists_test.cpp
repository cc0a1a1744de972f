// Each stored record written with values unlike its defaults must come out
// exactly as the save files players already have hold it: the same elements
// in the same order. The expected texts were written by the records' earlier
// hand-written save functions; reading them back and writing again must give
// the same text, so both directions walk the one field list alike.
#include "game/powerups/fireball_totem_parameters.h"
#include "game/powerups/totem_green.h"
#include "game/powerups/totem_orange.h"
#include "game/powerups/totem_purple.h"
#include "game/powerups/totem_white.h"
#include "game/powerups/totem_yellow.h"
#include "game/powerups/totems_panel.h"
#include "game/screens/tutorial.h"
#include "game/shell/common_achivment.h"
#include "game/shell/profile.h"
#include "game/shell/profile_settings.h"
#include "game/shell/save_game_input_serializer.h"
#include "game/shell/save_game_output_serializer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

using namespace M3;

struct RecordCase {
    const char* name;
    // Writes a fresh record, `varied` (its stored members set away from their
    // defaults) or first read from the text `readFrom` when that is given.
    std::function<std::string(bool varied, const char* readFrom)> write;
    const char* stored;
};

template <class Record> std::string writtenAfter(Record& record, const char* readFrom) {
    if (readFrom) {
        SaveGameInputSerializer in;
        if (in.parse(readFrom, std::strlen(readFrom)) != 0) {
            return "(the stored text does not parse)";
        }
        in.loadObject("Record", record);
    }
    SaveGameOutputSerializer out;
    out.saveObject("Record", record);
    return out.toXml();
}

// The members every flying-thing totem's parameters share.
template <class Params> void varyFlyingTotem(Params& record) {
    record.mPreparationStateDuration = 1.25f;
    record.mFlyingThingStartPosition = {-3.5f, 7.0f};
    record.mFlyingThingWaveLength = 33.0f;
}

const RecordCase kCases[] = {
    {"TotemPurple",
     [](bool varied, const char* readFrom) {
         TotemPurple::Parameters record;
         if (varied) {
             varyFlyingTotem(record);
             record.mThrowBonusesStateDuration = 2.5f;
             record.mAddBonusesStateDuration = 3.75f;
         }
         return writtenAfter(record, readFrom);
     },
     "<?xml version=\"1.0\"?>\n"
     "<root>\n"
     "\t<Record>\n"
     "\t\t<mPreparationStateDuration v=\"1.25\" />\n"
     "\t\t<mThrowBonusesStateDuration v=\"2.5\" />\n"
     "\t\t<mAddBonusesStateDuration v=\"3.75\" />\n"
     "\t\t<mFlyingThingStartPosition v0=\"-3.5\" v1=\"7\" />\n"
     "\t\t<mFlyingThingWaveLength v=\"33\" />\n"
     "\t</Record>\n"
     "</root>\n"},
    {"TotemWhite",
     [](bool varied, const char* readFrom) {
         TotemWhite::Parameters record;
         if (varied) {
             varyFlyingTotem(record);
             record.mThrowThingStateDuration = 2.5f;
             record.mRepaintTokensStateDuration = 3.75f;
         }
         return writtenAfter(record, readFrom);
     },
     "<?xml version=\"1.0\"?>\n"
     "<root>\n"
     "\t<Record>\n"
     "\t\t<mPreparationStateDuration v=\"1.25\" />\n"
     "\t\t<mThrowThingStateDuration v=\"2.5\" />\n"
     "\t\t<mRepaintTokensStateDuration v=\"3.75\" />\n"
     "\t\t<mFlyingThingStartPosition v0=\"-3.5\" v1=\"7\" />\n"
     "\t\t<mFlyingThingWaveLength v=\"33\" />\n"
     "\t</Record>\n"
     "</root>\n"},
    {"TotemGreen",
     [](bool varied, const char* readFrom) {
         TotemGreen::Parameters record;
         if (varied) {
             varyFlyingTotem(record);
             record.mThrowThingStateDuration = 2.5f;
             record.mGatheringCrystalsStateDuration = 3.75f;
             record.mThrowCrystalsStateDuration = 4.5f;
         }
         return writtenAfter(record, readFrom);
     },
     "<?xml version=\"1.0\"?>\n"
     "<root>\n"
     "\t<Record>\n"
     "\t\t<mPreparationStateDuration v=\"1.25\" />\n"
     "\t\t<mThrowThingStateDuration v=\"2.5\" />\n"
     "\t\t<mGatheringCrystalsStateDuration v=\"3.75\" />\n"
     "\t\t<mThrowCrystalsStateDuration v=\"4.5\" />\n"
     "\t\t<mFlyingThingStartPosition v0=\"-3.5\" v1=\"7\" />\n"
     "\t\t<mFlyingThingWaveLength v=\"33\" />\n"
     "\t</Record>\n"
     "</root>\n"},
    {"TotemOrange",
     [](bool varied, const char* readFrom) {
         TotemOrange::Parameters record;
         if (varied) {
             varyFlyingTotem(record);
             record.mThrowThingStateDuration = 2.5f;
             record.mAddTimeStateDuration = 3.75f;
             record.mFlyingThingEndPosition = {11.0f, -12.5f};
         }
         return writtenAfter(record, readFrom);
     },
     "<?xml version=\"1.0\"?>\n"
     "<root>\n"
     "\t<Record>\n"
     "\t\t<mPreparationStateDuration v=\"1.25\" />\n"
     "\t\t<mThrowThingStateDuration v=\"2.5\" />\n"
     "\t\t<mAddTimeStateDuration v=\"3.75\" />\n"
     "\t\t<mFlyingThingStartPosition v0=\"-3.5\" v1=\"7\" />\n"
     "\t\t<mFlyingThingEndPosition v0=\"11\" v1=\"-12.5\" />\n"
     "\t\t<mFlyingThingWaveLength v=\"33\" />\n"
     "\t</Record>\n"
     "</root>\n"},
    {"TotemYellow",
     [](bool varied, const char* readFrom) {
         TotemYellow::Parameters record;
         if (varied) {
             varyFlyingTotem(record);
             record.mThrowCoinsStateDuration = 2.5f;
             record.mAddScoresStateDuration = 3.75f;
             record.mFlyingThingEndPosition = {11.0f, -12.5f};
         }
         return writtenAfter(record, readFrom);
     },
     "<?xml version=\"1.0\"?>\n"
     "<root>\n"
     "\t<Record>\n"
     "\t\t<mPreparationStateDuration v=\"1.25\" />\n"
     "\t\t<mThrowCoinsStateDuration v=\"2.5\" />\n"
     "\t\t<mAddScoresStateDuration v=\"3.75\" />\n"
     "\t\t<mFlyingThingStartPosition v0=\"-3.5\" v1=\"7\" />\n"
     "\t\t<mFlyingThingEndPosition v0=\"11\" v1=\"-12.5\" />\n"
     "\t\t<mFlyingThingWaveLength v=\"33\" />\n"
     "\t</Record>\n"
     "</root>\n"},
    {"FireballTotem",
     [](bool varied, const char* readFrom) {
         FireballTotemParameters record;
         if (varied) {
             record.mPreparationStateDuration = 1.25f;
             record.mThrowFireballsStateDuration = 2.5f;
             record.mDestroyTokensStateDuration = 3.75f;
             record.mFireballFXStartPosition = {-3.5f, 7.0f};
             record.mFireballFXWaveLength = 33.0f;
         }
         return writtenAfter(record, readFrom);
     },
     "<?xml version=\"1.0\"?>\n"
     "<root>\n"
     "\t<Record>\n"
     "\t\t<mPreparationStateDuration v=\"1.25\" />\n"
     "\t\t<mThrowFireballsStateDuration v=\"2.5\" />\n"
     "\t\t<mDestroyTokensStateDuration v=\"3.75\" />\n"
     "\t\t<mFireballFXStartPosition v0=\"-3.5\" v1=\"7\" />\n"
     "\t\t<mFireballFXWaveLength v=\"33\" />\n"
     "\t</Record>\n"
     "</root>\n"},
    {"ProfileSettings",
     [](bool varied, const char* readFrom) {
         ProfileSettings record;
         if (varied) {
             record.mMusicVolume = 0.25f;
             record.mSoundVolume = 0.75f;
             record.mSystemCursor = true;
             record.mFullscreen = false;
         }
         return writtenAfter(record, readFrom);
     },
     "<?xml version=\"1.0\"?>\n"
     "<root>\n"
     "\t<Record>\n"
     "\t\t<mMusicVolume v=\"0.25\" />\n"
     "\t\t<mSoundVolume v=\"0.75\" />\n"
     "\t\t<mSystemCursor v=\"true\" />\n"
     "\t\t<mFullscreen v=\"false\" />\n"
     "\t</Record>\n"
     "</root>\n"},
    {"TotemsPanel",
     [](bool varied, const char* readFrom) {
         TotemsPanel::Parameters record;
         if (varied) {
             record.mRedTotemSurfaceOffset = {1.5f, -2.0f};
             record.mWhiteTotemSurfaceOffset = {-8.0f, 9.25f};
         }
         return writtenAfter(record, readFrom);
     },
     "<?xml version=\"1.0\"?>\n"
     "<root>\n"
     "\t<Record>\n"
     "\t\t<mRedTotemSurfaceOffset v0=\"1.5\" v1=\"-2\" />\n"
     "\t\t<mGreenTotemSurfaceOffset v0=\"0\" v1=\"0\" />\n"
     "\t\t<mBlueTotemSurfaceOffset v0=\"0\" v1=\"0\" />\n"
     "\t\t<mPurpleTotemSurfaceOffset v0=\"0\" v1=\"0\" />\n"
     "\t\t<mOrangeTotemSurfaceOffset v0=\"0\" v1=\"0\" />\n"
     "\t\t<mYellowTotemSurfaceOffset v0=\"0\" v1=\"0\" />\n"
     "\t\t<mWhiteTotemSurfaceOffset v0=\"-8\" v1=\"9.25\" />\n"
     "\t</Record>\n"
     "</root>\n"},
    {"Profile",
     [](bool varied, const char* readFrom) {
         Profile record;
         if (varied) {
             record.mName = L"Ann\u00e9";
             record.mID = 3;
             record.mDefault = true;
             record.mGamePlayParams.mLastUnlockedLevel = 7;
             record.mGamePlayParams.mCompletedKeyLevelsList = {"level_3", "level_5"};
             record.mGamePlayParams.mEntitiesUpgrades.mTotemGreen = 2;
             record.mGamePlayParams.mUnlocks.mTimeBooster = true;
         }
         return writtenAfter(record, readFrom);
     },
     "<?xml version=\"1.0\"?>\n"
     "<root>\n"
     "\t<Record>\n"
     "\t\t<mName size=\"4\">\n"
     "\t\t\t<mName_0 v=\"65\" />\n"
     "\t\t\t<mName_1 v=\"110\" />\n"
     "\t\t\t<mName_2 v=\"110\" />\n"
     "\t\t\t<mName_3 v=\"233\" />\n"
     "\t\t</mName>\n"
     "\t\t<mID v=\"3\" />\n"
     "\t\t<mDefault v=\"true\" />\n"
     "\t\t<mGamePlayParams>\n"
     "\t\t\t<mLastUnlockedLevel v=\"7\" />\n"
     "\t\t\t<mSlotMachineGamesCount v=\"0\" />\n"
     "\t\t\t<mCrystalsCount v=\"0\" />\n"
     "\t\t\t<mEntitiesUpgrades>\n"
     "\t\t\t\t<mTotemGreen v=\"2\" />\n"
     "\t\t\t\t<mTotemBlue v=\"0\" />\n"
     "\t\t\t\t<mTotemWhite v=\"0\" />\n"
     "\t\t\t\t<mTotemYellow v=\"0\" />\n"
     "\t\t\t\t<mTotemRed v=\"0\" />\n"
     "\t\t\t\t<mTotemOrange v=\"0\" />\n"
     "\t\t\t\t<mTotemPurple v=\"0\" />\n"
     "\t\t\t\t<mEntitySuperMode v=\"1\" />\n"
     "\t\t\t\t<mEntityMaxCrystalsOnField v=\"1\" />\n"
     "\t\t\t\t<mEntityScoresPerCrystal v=\"1\" />\n"
     "\t\t\t\t<mBonusDynamite v=\"0\" />\n"
     "\t\t\t\t<mBonusColorBomb v=\"0\" />\n"
     "\t\t\t\t<mBonusCoins v=\"0\" />\n"
     "\t\t\t\t<mBonusTime v=\"0\" />\n"
     "\t\t\t\t<mBonusAvailableMoves v=\"0\" />\n"
     "\t\t\t\t<mBonusLightning v=\"0\" />\n"
     "\t\t\t</mEntitiesUpgrades>\n"
     "\t\t\t<mSlotMachineChipsCount v=\"0\" />\n"
     "\t\t\t<mMasksCount v=\"0\" />\n"
     "\t\t\t<mBoosterSlots size=\"3\">\n"
     "\t\t\t\t<mBoosterSlots_0 v=\"-1\" />\n"
     "\t\t\t\t<mBoosterSlots_1 v=\"-1\" />\n"
     "\t\t\t\t<mBoosterSlots_2 v=\"-1\" />\n"
     "\t\t\t</mBoosterSlots>\n"
     "\t\t\t<mKeyCount v=\"0\" />\n"
     "\t\t\t<mCompletedKeyLevelsList size=\"2\">\n"
     "\t\t\t\t<mCompletedKeyLevelsList_0 v=\"level_3\" />\n"
     "\t\t\t\t<mCompletedKeyLevelsList_1 v=\"level_5\" />\n"
     "\t\t\t</mCompletedKeyLevelsList>\n"
     "\t\t\t<mGameCompleted v=\"false\" />\n"
     "\t\t\t<mUnlocks>\n"
     "\t\t\t\t<mRushModeBooster v=\"false\" />\n"
     "\t\t\t\t<mCrystalsCountBooster v=\"false\" />\n"
     "\t\t\t\t<mCrystalPointsBooster v=\"false\" />\n"
     "\t\t\t\t<mTimeBooster v=\"true\" />\n"
     "\t\t\t\t<mBombBooster v=\"false\" />\n"
     "\t\t\t\t<mRushModeActivatorBooster v=\"false\" />\n"
     "\t\t\t\t<mCrystalCollectorBooster v=\"false\" />\n"
     "\t\t\t\t<mAdditionalGoalsEnable v=\"false\" />\n"
     "\t\t\t\t<mKeysWndEnable v=\"false\" />\n"
     "\t\t\t</mUnlocks>\n"
     "\t\t\t<mGameStarted v=\"false\" />\n"
     "\t\t</mGamePlayParams>\n"
     "\t</Record>\n"
     "</root>\n"},
    {"TargetDef",
     [](bool varied, const char* readFrom) {
         TargetDef record;
         if (varied) {
             record.mType = "CollectStars";
             record.mParamName = "stars";
             record.mPartsList.resize(2);
             record.mPartsList[1].mTargetCount = 40;
             record.mPartsList[1].mCrystals = 5;
             record.mPartsList[1].mSlotMachineChips = 2;
         }
         return writtenAfter(record, readFrom);
     },
     "<?xml version=\"1.0\"?>\n"
     "<root>\n"
     "\t<Record>\n"
     "\t\t<mType v=\"CollectStars\" />\n"
     "\t\t<mParamName v=\"stars\" />\n"
     "\t\t<mPartsList size=\"2\">\n"
     "\t\t\t<mPartsList_0>\n"
     "\t\t\t\t<mTargetCount v=\"0\" />\n"
     "\t\t\t\t<mCrystals v=\"0\" />\n"
     "\t\t\t\t<mSlotMachineChips v=\"0\" />\n"
     "\t\t\t</mPartsList_0>\n"
     "\t\t\t<mPartsList_1>\n"
     "\t\t\t\t<mTargetCount v=\"40\" />\n"
     "\t\t\t\t<mCrystals v=\"5\" />\n"
     "\t\t\t\t<mSlotMachineChips v=\"2\" />\n"
     "\t\t\t</mPartsList_1>\n"
     "\t\t</mPartsList>\n"
     "\t</Record>\n"
     "</root>\n"},
    {"LessonState",
     [](bool varied, const char* readFrom) {
         Tutorial::LessonStateDef record;
         if (varied) {
             record.mId = 12;
             record.mFinished = true;
         }
         return writtenAfter(record, readFrom);
     },
     "<?xml version=\"1.0\"?>\n"
     "<root>\n"
     "\t<Record>\n"
     "\t\t<mId v=\"12\" />\n"
     "\t\t<mFinished v=\"true\" />\n"
     "\t</Record>\n"
     "</root>\n"},
};

TEST(RecordFieldLists, EveryRecordWritesTheStoredTextAndReadsItBack) {
    for (const RecordCase& entry : kCases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(entry.write(true, nullptr), entry.stored);
        EXPECT_EQ(entry.write(false, entry.stored), entry.stored);
    }
}

} // namespace
