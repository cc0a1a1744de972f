// Each stored record written with values unlike its defaults must come out
// exactly as the save files players already have hold it: the same elements
// in the same order. The expected texts were written by the records' earlier
// hand-written save functions; reading them back and writing again must give
// the same text, so both directions walk the one field list alike.
#include "game/core/background_scene.h"
#include "game/core/decoration_node.h"
#include "game/core/decorations_scene.h"
#include "game/core/element_delay_properties.h"
#include "game/core/game_element_def.h"
#include "game/core/game_field.h"
#include "game/core/game_field_renderer.h"
#include "game/core/game_field_token_component_def.h"
#include "game/core/level_info.h"
#include "game/core/tile_node.h"
#include "game/core/tile_scene.h"
#include "game/level/game_state.h"
#include "game/powerups/fireball_totem_parameters.h"
#include "game/powerups/totem_green.h"
#include "game/powerups/totem_orange.h"
#include "game/powerups/totem_purple.h"
#include "game/powerups/totem_white.h"
#include "game/powerups/totem_yellow.h"
#include "game/powerups/totems_panel.h"
#include "game/screens/tutorial.h"
#include "game/shell/common_achivment.h"
#include "game/shell/patch_info.h"
#include "game/shell/profile.h"
#include "game/shell/profile_gameplay_params.h"
#include "game/shell/profile_settings.h"
#include "game/shell/save_game_input_serializer.h"
#include "game/shell/save_game_output_serializer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

using namespace M3;

// One entry per stored record type. The table pairs a way to produce written text with the exact
// text that text must equal, so a single test loop covers every record and adding a record means
// adding one entry here.
struct RecordCase {
    // Passed to SCOPED_TRACE, so a failing comparison reports which record it came from.
    const char* name;
    // Writes a fresh record, `varied` (its stored members set away from their
    // defaults) or first read from the text `readFrom` when that is given.
    std::function<std::string(bool varied, const char* readFrom)> write;
    // Expected text, used twice: compared with the varied record's output, and fed back as input
    // to a fresh record. The comparison is on the whole string, so tabs, newlines, the declaration
    // and the space before "/>" must match what toXml emits character for character.
    const char* stored;
};

// Reads into the record first when readFrom is given, then always writes it. The element name
// "Record" must be the same in loadObject, in saveObject and in every stored text, or the read
// finds nothing and the write nests under another name.
template <class Record> std::string writtenAfter(Record& record, const char* readFrom) {
    // A null readFrom means a plain write of whatever the lambda built. The table's callers pass
    // text only together with varied false, so reading always starts from a default record.
    if (readFrom) {
        SaveGameInputSerializer in;
        // The later ASSERT_EQ shows that parse returns 0 on success. On failure, this returns a
        // message that can never equal any stored text, so the EXPECT_EQ fails and shows the
        // message instead of comparing a half-read record.
        if (in.parse(readFrom, std::strlen(readFrom)) != 0) {
            return "(the stored text does not parse)";
        }
        in.loadObject("Record", record);
    }
    // A new output serializer on each call keeps text from an earlier case out of this one.
    SaveGameOutputSerializer out;
    out.saveObject("Record", record);
    // The result includes the XML declaration and the root wrapper, which is why every stored text
    // starts and ends with them.
    return out.toXml();
}

// The members every flying-thing totem's parameters share.
template <class Params> void varyFlyingTotem(Params& record) {
    record.mPreparationStateDuration = 1.25f;
    // A float pair is written as one element with v0 and v1 attributes, not as two child elements.
    record.mFlyingThingStartPosition = {-3.5f, 7.0f};
    record.mFlyingThingWaveLength = 33.0f;
}

// Each lambda builds its record on its own stack on every call, so the varied write and the
// read-back write in the test never share state.
const RecordCase kCases[] = {
    {"TotemPurple",
     [](bool varied, const char* readFrom) {
         // In the stored text, mPreparationStateDuration comes first, then this type's own
         // durations, and only then the flying-thing position and wave length. The shared members
         // are split by the field list's order, and the order of the assignments below has no
         // effect on the output.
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
         // Same layout as TotemPurple, with this type's two durations between the preparation
         // duration and the flying-thing members.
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
         // Three own durations here, still placed between the preparation duration and the shared
         // flying-thing members.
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
         // The extra end position is written right after the start position and before the wave
         // length, so the shared members don't stay together in the output.
         TotemOrange::Parameters record;
         if (varied) {
             varyFlyingTotem(record);
             record.mThrowThingStateDuration = 2.5f;
             record.mAddTimeStateDuration = 3.75f;
             // Values chosen away from those of the start position, so that swapping the two
             // members in the field list would change the text.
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
         // Same shape as TotemOrange, with coin and score durations in place of the time
         // durations.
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
         // The member names differ from the flying-thing totems, so varyFlyingTotem can't be used;
         // the same numbers are set by hand, so this text differs from the totem texts only in
         // element names.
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
         // Floats are written as short decimals and bools as the words true and false; reading
         // must accept those words back.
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
         // Only two of the seven offsets are set. For the first check to pass, the five untouched
         // ones must write "0 0", which pins those defaults. The written order is red, green,
         // blue, purple, orange, yellow, white: the field list's order, not the order of
         // assignment.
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
         // The whole gameplay record nests inside mGamePlayParams, with mEntitiesUpgrades and
         // mUnlocks nested again. Each level adds one tab of indentation in the expected text.
         Profile record;
         if (varied) {
             // The wide string is written as a list: size 4, then each character's code as
             // mName_N. A, n, n give 65, 110, 110, and U+00E9 gives 233, which checks that a code
             // above 127 is kept whole both ways.
             record.mName = L"Ann\u00e9";
             record.mID = 3;
             record.mDefault = true;
             record.mGamePlayParams.mLastUnlockedLevel = 7;
             // A list of strings is written with a size attribute and one indexed child per entry,
             // mCompletedKeyLevelsList_0 and _1, in vector order.
             record.mGamePlayParams.mCompletedKeyLevelsList = {"level_3", "level_5"};
             // Nested members are set through the parent; the nested element writes them at their
             // own place in its field list, here first among the upgrades.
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
         // resize(2) with only index 1 varied: element 0 keeps its defaults and writes zeros. Each
         // list entry is a nested record named with a _N suffix, written in index order.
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
         // The smallest record in the table: an int and a bool.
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
    {"ProfileGameplayParams",
     [](bool varied, const char* readFrom) {
         // The same field list as inside Profile, written at the top level this time. The empty
         // key-level list shows how a list with no entries is written: a self-closing element with
         // size="0".
         ProfileGameplayParams record;
         if (varied) {
             record.mCrystalsCount = 250;
             record.mMasksCount = 4;
             // Slots 0 and 2 are set and slot 1 is left alone; the text shows slot 1 as -1. So the
             // booster slots are a fixed row of three, written as a list with size="3".
             record.mBoosterSlots[0] = 2;
             record.mBoosterSlots[2] = 6;
             record.mKeyCount = 9;
             record.mGameCompleted = true;
             // This is the last upgrade in the field list, so it checks that the tail of the
             // nested element is read and written too.
             record.mEntitiesUpgrades.mBonusLightning = 3;
             record.mUnlocks.mKeysWndEnable = true;
             // mGameStarted is the final element of the record; a reader that stopped early would
             // leave it false and fail the second check.
             record.mGameStarted = true;
         }
         return writtenAfter(record, readFrom);
     },
     "<?xml version=\"1.0\"?>\n"
     "<root>\n"
     "\t<Record>\n"
     "\t\t<mLastUnlockedLevel v=\"0\" />\n"
     "\t\t<mSlotMachineGamesCount v=\"0\" />\n"
     "\t\t<mCrystalsCount v=\"250\" />\n"
     "\t\t<mEntitiesUpgrades>\n"
     "\t\t\t<mTotemGreen v=\"0\" />\n"
     "\t\t\t<mTotemBlue v=\"0\" />\n"
     "\t\t\t<mTotemWhite v=\"0\" />\n"
     "\t\t\t<mTotemYellow v=\"0\" />\n"
     "\t\t\t<mTotemRed v=\"0\" />\n"
     "\t\t\t<mTotemOrange v=\"0\" />\n"
     "\t\t\t<mTotemPurple v=\"0\" />\n"
     "\t\t\t<mEntitySuperMode v=\"1\" />\n"
     "\t\t\t<mEntityMaxCrystalsOnField v=\"1\" />\n"
     "\t\t\t<mEntityScoresPerCrystal v=\"1\" />\n"
     "\t\t\t<mBonusDynamite v=\"0\" />\n"
     "\t\t\t<mBonusColorBomb v=\"0\" />\n"
     "\t\t\t<mBonusCoins v=\"0\" />\n"
     "\t\t\t<mBonusTime v=\"0\" />\n"
     "\t\t\t<mBonusAvailableMoves v=\"0\" />\n"
     "\t\t\t<mBonusLightning v=\"3\" />\n"
     "\t\t</mEntitiesUpgrades>\n"
     "\t\t<mSlotMachineChipsCount v=\"0\" />\n"
     "\t\t<mMasksCount v=\"4\" />\n"
     "\t\t<mBoosterSlots size=\"3\">\n"
     "\t\t\t<mBoosterSlots_0 v=\"2\" />\n"
     "\t\t\t<mBoosterSlots_1 v=\"-1\" />\n"
     "\t\t\t<mBoosterSlots_2 v=\"6\" />\n"
     "\t\t</mBoosterSlots>\n"
     "\t\t<mKeyCount v=\"9\" />\n"
     "\t\t<mCompletedKeyLevelsList size=\"0\" />\n"
     "\t\t<mGameCompleted v=\"true\" />\n"
     "\t\t<mUnlocks>\n"
     "\t\t\t<mRushModeBooster v=\"false\" />\n"
     "\t\t\t<mCrystalsCountBooster v=\"false\" />\n"
     "\t\t\t<mCrystalPointsBooster v=\"false\" />\n"
     "\t\t\t<mTimeBooster v=\"false\" />\n"
     "\t\t\t<mBombBooster v=\"false\" />\n"
     "\t\t\t<mRushModeActivatorBooster v=\"false\" />\n"
     "\t\t\t<mCrystalCollectorBooster v=\"false\" />\n"
     "\t\t\t<mAdditionalGoalsEnable v=\"false\" />\n"
     "\t\t\t<mKeysWndEnable v=\"true\" />\n"
     "\t\t</mUnlocks>\n"
     "\t\t<mGameStarted v=\"true\" />\n"
     "\t</Record>\n"
     "</root>\n"},
    {"PatchInfo",
     [](bool varied, const char* readFrom) {
         // Two entries, each a nested record with just a file name; the slash in the second name
         // is written as is.
         PatchInfo record;
         if (varied) {
             record.mPatchFilesInfo.resize(2);
             record.mPatchFilesInfo[0].mFileName = "patch_1.zip";
             record.mPatchFilesInfo[1].mFileName = "levels/level_9.xml";
         }
         return writtenAfter(record, readFrom);
     },
     "<?xml version=\"1.0\"?>\n"
     "<root>\n"
     "\t<Record>\n"
     "\t\t<mPatchFilesInfo size=\"2\">\n"
     "\t\t\t<mPatchFilesInfo_0>\n"
     "\t\t\t\t<mFileName v=\"patch_1.zip\" />\n"
     "\t\t\t</mPatchFilesInfo_0>\n"
     "\t\t\t<mPatchFilesInfo_1>\n"
     "\t\t\t\t<mFileName v=\"levels/level_9.xml\" />\n"
     "\t\t\t</mPatchFilesInfo_1>\n"
     "\t\t</mPatchFilesInfo>\n"
     "\t</Record>\n"
     "</root>\n"},
    {"GameStateDebug",
     [](bool varied, const char* readFrom) {
         // A single string member.
         GameState::GameStateDebug record;
         if (varied) {
             record.mStartupLevel = "level_12";
         }
         return writtenAfter(record, readFrom);
     },
     "<?xml version=\"1.0\"?>\n"
     "<root>\n"
     "\t<Record>\n"
     "\t\t<mStartupLevel v=\"level_12\" />\n"
     "\t</Record>\n"
     "</root>\n"},
    {"TokenComponentDef",
     [](bool varied, const char* readFrom) {
         // Covers every kind of member in one record: strings, small ints, a large unsigned count,
         // a color and bools.
         GameFieldTokenComponentDef record;
         if (varied) {
             record.mName = "red";
             record.mScene = "token_red_scene_xml";
             record.mLightMapFileName = "light_map";
             record.mLightMapSpriteName = "red_light";
             record.mScores = 15;
             record.mGroup = 2;
             record.mCanInteractWithGroup = true;
             record.mStayInPlaceOnSwap = true;
             // 4000000000 is above 2147483647, the largest signed 32-bit value. The text holds it
             // unchanged, so the member is written and read as unsigned; a signed path would show
             // a negative number.
             record.mSpawnChance = 4000000000u;
             // The color is built from one packed value but written as four fractional components
             // with v0 to v3. Values such as 0.0627451 are printed to six significant digits, and
             // the read-back write must print the same digits for the second check to pass.
             record.mFXColor = KX::Color(0x80FF0010u);
             // Set to false while its neighbors are set to true, so two bools swapped in the field
             // list would show up.
             record.mSwapable = false;
             record.mForceTokenDestroy = true;
             record.mIgnoreShuffling = true;
         }
         return writtenAfter(record, readFrom);
     },
     "<?xml version=\"1.0\"?>\n"
     "<root>\n"
     "\t<Record>\n"
     "\t\t<mName v=\"red\" />\n"
     "\t\t<mScene v=\"token_red_scene_xml\" />\n"
     "\t\t<mLightMapFileName v=\"light_map\" />\n"
     "\t\t<mLightMapSpriteName v=\"red_light\" />\n"
     "\t\t<mScores v=\"15\" />\n"
     "\t\t<mGroup v=\"2\" />\n"
     "\t\t<mCanInteractWithGroup v=\"true\" />\n"
     "\t\t<mStayInPlaceOnSwap v=\"true\" />\n"
     "\t\t<mSpawnChance v=\"4000000000\" />\n"
     "\t\t<mFXColor v0=\"1\" v1=\"0\" v2=\"0.0627451\" v3=\"0.501961\" />\n"
     "\t\t<mSwapable v=\"false\" />\n"
     "\t\t<mForceTokenDestroy v=\"true\" />\n"
     "\t\t<mIgnoreShuffling v=\"true\" />\n"
     "\t</Record>\n"
     "</root>\n"},
    {"TokenPrototypeDef",
     [](bool varied, const char* readFrom) {
         // Three layer names written in layer order after the drop rate.
         GameFieldTokenPrototypeDef record;
         if (varied) {
             record.mDropRate = 30;
             record.mComponentsLayer0 = "red";
             record.mComponentsLayer1 = "ice";
             record.mComponentsLayer2 = "chain";
         }
         return writtenAfter(record, readFrom);
     },
     "<?xml version=\"1.0\"?>\n"
     "<root>\n"
     "\t<Record>\n"
     "\t\t<mDropRate v=\"30\" />\n"
     "\t\t<mComponentsLayer0 v=\"red\" />\n"
     "\t\t<mComponentsLayer1 v=\"ice\" />\n"
     "\t\t<mComponentsLayer2 v=\"chain\" />\n"
     "\t</Record>\n"
     "</root>\n"},
    {"LevelInfo",
     [](bool varied, const char* readFrom) {
         // The widest case: scalar members, int and float pairs, lists of nested records, lists of
         // rectangles inside nested records, and typed goal parameters.
         LevelInfo record;
         if (varied) {
             record.mLevelType = "Moves";
             // A float pair and, two lines down, an int pair are both written as v0 and v1
             // attributes; only the value text tells them apart.
             record.mInitialCameraPosition = {12.5f, -4.0f};
             record.mBackgroundSceneFilename = "bg_3_xml";
             record.mFieldSizeInCells = {8, 9};
             record.mFillEmptyCellsWithRandomTokens = true;
             record.mGameElements.resize(2);
             // Element 0 keeps mUnique false and has empty zone lists. Its expected text has
             // mUnique but no zone elements at all, unlike the size="0" lists that other records
             // write; element 1 covers the case with zones.
             record.mGameElements[0].mName = "stone";
             record.mGameElements[0].mPosition = {2.0f, 3.0f};
             record.mGameElements[1].mName = "totem";
             record.mGameElements[1].mPosition = {5.0f, 1.0f};
             record.mGameElements[1].mUnique = true;
             // Each zone is a four-int rectangle written as one indexed element with v0 to v3,
             // inside a list element that carries the count.
             record.mGameElements[1].mReserveZones = {{-1, 0, 1, 2}};
             record.mGameElements[1].mResponseZones = {{0, -2, 3, 1}, {1, 1, 1, 1}};
             // One cell with an int type, an int pair position and a prototype name, written in
             // that order.
             record.mCells.resize(1);
             record.mCells[0].mType = 2;
             record.mCells[0].mPosition = {3, 4};
             record.mCells[0].mTokenPrototype = "blue";
             record.mLevelGoals.resize(1);
             record.mLevelGoals[0].mName = "CollectPoints";
             // Four parameters, each value set through a different setter. The text writes a type
             // element and then one value element whose name follows the setter: setInt gives type
             // 0 with vint, setFloat gives 1 with vfloat, setString gives 2 with vstr, setBool
             // gives 3 with vbool. Reading back must pick the value element by that type.
             record.mLevelGoals[0].mParams.resize(4);
             record.mLevelGoals[0].mParams[0].mName = "count";
             record.mLevelGoals[0].mParams[0].mValue.setInt(3000);
             record.mLevelGoals[0].mParams[1].mName = "time";
             // 90.5 is exact in float, so the text shows it with no rounding.
             record.mLevelGoals[0].mParams[1].mValue.setFloat(90.5f);
             record.mLevelGoals[0].mParams[2].mName = "token";
             record.mLevelGoals[0].mParams[2].mValue.setString("red");
             record.mLevelGoals[0].mParams[3].mName = "hidden";
             record.mLevelGoals[0].mParams[3].mValue.setBool(true);
             record.mAdditionalGoalPoints = 500;
             record.mAvailablePrototypesNum = 5;
             // One nested record pairing a prototype name with a maximum count.
             record.mSpawnableTokensInfo.resize(1);
             record.mSpawnableTokensInfo[0].mTokenPrototypeName = "bomb";
             record.mSpawnableTokensInfo[0].mMaximumCountOnField = 2;
             record.mPrimaryToken = "crystal";
             // 0.125 is exact in float and prints as written; this is the last element of the
             // record.
             record.mPrimaryTokenSpawnChance = 0.125f;
         }
         return writtenAfter(record, readFrom);
     },
     "<?xml version=\"1.0\"?>\n"
     "<root>\n"
     "\t<Record>\n"
     "\t\t<mLevelType v=\"Moves\" />\n"
     "\t\t<mInitialCameraPosition v0=\"12.5\" v1=\"-4\" />\n"
     "\t\t<mBackgroundSceneFilename v=\"bg_3_xml\" />\n"
     "\t\t<mFieldSizeInCells v0=\"8\" v1=\"9\" />\n"
     "\t\t<mFillEmptyCellsWithRandomTokens v=\"true\" />\n"
     "\t\t<mGameElements size=\"2\">\n"
     "\t\t\t<mGameElements_0>\n"
     "\t\t\t\t<mName v=\"stone\" />\n"
     "\t\t\t\t<mPosition v0=\"2\" v1=\"3\" />\n"
     "\t\t\t\t<mUnique v=\"false\" />\n"
     "\t\t\t</mGameElements_0>\n"
     "\t\t\t<mGameElements_1>\n"
     "\t\t\t\t<mName v=\"totem\" />\n"
     "\t\t\t\t<mPosition v0=\"5\" v1=\"1\" />\n"
     "\t\t\t\t<mUnique v=\"true\" />\n"
     "\t\t\t\t<mReserveZones size=\"1\">\n"
     "\t\t\t\t\t<mReserveZones_0 v0=\"-1\" v1=\"0\" v2=\"1\" v3=\"2\" />\n"
     "\t\t\t\t</mReserveZones>\n"
     "\t\t\t\t<mResponseZones size=\"2\">\n"
     "\t\t\t\t\t<mResponseZones_0 v0=\"0\" v1=\"-2\" v2=\"3\" v3=\"1\" />\n"
     "\t\t\t\t\t<mResponseZones_1 v0=\"1\" v1=\"1\" v2=\"1\" v3=\"1\" />\n"
     "\t\t\t\t</mResponseZones>\n"
     "\t\t\t</mGameElements_1>\n"
     "\t\t</mGameElements>\n"
     "\t\t<mCells size=\"1\">\n"
     "\t\t\t<mCells_0>\n"
     "\t\t\t\t<mType v=\"2\" />\n"
     "\t\t\t\t<mPosition v0=\"3\" v1=\"4\" />\n"
     "\t\t\t\t<mTokenPrototype v=\"blue\" />\n"
     "\t\t\t</mCells_0>\n"
     "\t\t</mCells>\n"
     "\t\t<mLevelGoals size=\"1\">\n"
     "\t\t\t<mLevelGoals_0>\n"
     "\t\t\t\t<mName v=\"CollectPoints\" />\n"
     "\t\t\t\t<mParams size=\"4\">\n"
     "\t\t\t\t\t<mParams_0>\n"
     "\t\t\t\t\t\t<mName v=\"count\" />\n"
     "\t\t\t\t\t\t<mValue>\n"
     "\t\t\t\t\t\t\t<type v=\"0\" />\n"
     "\t\t\t\t\t\t\t<vint v=\"3000\" />\n"
     "\t\t\t\t\t\t</mValue>\n"
     "\t\t\t\t\t</mParams_0>\n"
     "\t\t\t\t\t<mParams_1>\n"
     "\t\t\t\t\t\t<mName v=\"time\" />\n"
     "\t\t\t\t\t\t<mValue>\n"
     "\t\t\t\t\t\t\t<type v=\"1\" />\n"
     "\t\t\t\t\t\t\t<vfloat v=\"90.5\" />\n"
     "\t\t\t\t\t\t</mValue>\n"
     "\t\t\t\t\t</mParams_1>\n"
     "\t\t\t\t\t<mParams_2>\n"
     "\t\t\t\t\t\t<mName v=\"token\" />\n"
     "\t\t\t\t\t\t<mValue>\n"
     "\t\t\t\t\t\t\t<type v=\"2\" />\n"
     "\t\t\t\t\t\t\t<vstr v=\"red\" />\n"
     "\t\t\t\t\t\t</mValue>\n"
     "\t\t\t\t\t</mParams_2>\n"
     "\t\t\t\t\t<mParams_3>\n"
     "\t\t\t\t\t\t<mName v=\"hidden\" />\n"
     "\t\t\t\t\t\t<mValue>\n"
     "\t\t\t\t\t\t\t<type v=\"3\" />\n"
     "\t\t\t\t\t\t\t<vbool v=\"true\" />\n"
     "\t\t\t\t\t\t</mValue>\n"
     "\t\t\t\t\t</mParams_3>\n"
     "\t\t\t\t</mParams>\n"
     "\t\t\t</mLevelGoals_0>\n"
     "\t\t</mLevelGoals>\n"
     "\t\t<mAdditionalGoalPoints v=\"500\" />\n"
     "\t\t<mAvailablePrototypesNum v=\"5\" />\n"
     "\t\t<mSpawnableTokensInfo size=\"1\">\n"
     "\t\t\t<mSpawnableTokensInfo_0>\n"
     "\t\t\t\t<mTokenPrototypeName v=\"bomb\" />\n"
     "\t\t\t\t<mMaximumCountOnField v=\"2\" />\n"
     "\t\t\t</mSpawnableTokensInfo_0>\n"
     "\t\t</mSpawnableTokensInfo>\n"
     "\t\t<mPrimaryToken v=\"crystal\" />\n"
     "\t\t<mPrimaryTokenSpawnChance v=\"0.125\" />\n"
     "\t</Record>\n"
     "</root>\n"},
    {"GameFieldProperties",
     [](bool varied, const char* readFrom) {
         // The viewport and the playable area are four-slot arrays written as single elements with
         // v0 to v3. That differs from mBoosterSlots, which is written as a sized list. Slots not
         // set here write 0.
         GameField::GameFieldProperties record;
         if (varied) {
             record.mCellSize = {105.0f, 96.5f};
             record.mGravityDirection = 2;
             record.mCameraDefaultCenter = {512.0f, 384.0f};
             record.mCameraDefaultRotation = 0.5f;
             record.mCameraDefaultScale = {1.0f, 1.25f};
             // Only slots 2 and 3 of the viewport are set and slots 0 and 1 stay 0, so a shift in
             // slot order would show in the text.
             record.mCameraViewport[2] = 1024.0f;
             record.mCameraViewport[3] = 768.0f;
             // Slots 0 and 3 of the playable area are set, with the middle two left at 0; the set
             // slots differ from the viewport's for the same reason.
             record.mPlayableArea[0] = -10.0f;
             record.mPlayableArea[3] = 700.25f;
             // 0.05f is not exact in binary, yet the text holds "0.05", so the writer prints a
             // shortened decimal. Reading "0.05" gives back the same float, which keeps the round
             // trip exact.
             record.mTokenDestroyTaskDelay = 0.05f;
         }
         return writtenAfter(record, readFrom);
     },
     "<?xml version=\"1.0\"?>\n"
     "<root>\n"
     "\t<Record>\n"
     "\t\t<mCellSize v0=\"105\" v1=\"96.5\" />\n"
     "\t\t<mGravityDirection v=\"2\" />\n"
     "\t\t<mCameraDefaultCenter v0=\"512\" v1=\"384\" />\n"
     "\t\t<mCameraDefaultRotation v=\"0.5\" />\n"
     "\t\t<mCameraDefaultScale v0=\"1\" v1=\"1.25\" />\n"
     "\t\t<mCameraViewport v0=\"0\" v1=\"0\" v2=\"1024\" v3=\"768\" />\n"
     "\t\t<mPlayableArea v0=\"-10\" v1=\"0\" v2=\"0\" v3=\"700.25\" />\n"
     "\t\t<mTokenDestroyTaskDelay v=\"0.05\" />\n"
     "\t</Record>\n"
     "</root>\n"},
    {"GameElementDef",
     [](bool varied, const char* readFrom) {
         // Three lists of four-int rectangles, each written as a sized list. mShapeAABBs appears
         // only in this record.
         GameElementDef record;
         if (varied) {
             record.mName = "totem";
             record.mType = "Totem";
             record.mSceneFileName = "totem_scene_xml";
             record.mShapeAABBs = {{0, 0, 1, 1}};
             record.mReserveZones = {{-1, -1, 2, 2}};
             record.mResponseZones = {{-2, 0, 3, 1}, {0, -2, 1, 3}};
             record.mPosition = {1.5f, 2.5f};
             record.mZOrder = 7;
             record.mScore = 120;
         }
         return writtenAfter(record, readFrom);
     },
     "<?xml version=\"1.0\"?>\n"
     "<root>\n"
     "\t<Record>\n"
     "\t\t<mName v=\"totem\" />\n"
     "\t\t<mType v=\"Totem\" />\n"
     "\t\t<mSceneFileName v=\"totem_scene_xml\" />\n"
     "\t\t<mShapeAABBs size=\"1\">\n"
     "\t\t\t<mShapeAABBs_0 v0=\"0\" v1=\"0\" v2=\"1\" v3=\"1\" />\n"
     "\t\t</mShapeAABBs>\n"
     "\t\t<mReserveZones size=\"1\">\n"
     "\t\t\t<mReserveZones_0 v0=\"-1\" v1=\"-1\" v2=\"2\" v3=\"2\" />\n"
     "\t\t</mReserveZones>\n"
     "\t\t<mResponseZones size=\"2\">\n"
     "\t\t\t<mResponseZones_0 v0=\"-2\" v1=\"0\" v2=\"3\" v3=\"1\" />\n"
     "\t\t\t<mResponseZones_1 v0=\"0\" v1=\"-2\" v2=\"1\" v3=\"3\" />\n"
     "\t\t</mResponseZones>\n"
     "\t\t<mPosition v0=\"1.5\" v1=\"2.5\" />\n"
     "\t\t<mZOrder v=\"7\" />\n"
     "\t\t<mScore v=\"120\" />\n"
     "\t</Record>\n"
     "</root>\n"},
    {"ElementDelayProperties",
     [](bool varied, const char* readFrom) {
         // A single float member.
         ElementDelayProperties record;
         if (varied) {
             record.mDelayBeforeDestroy = 0.75f;
         }
         return writtenAfter(record, readFrom);
     },
     "<?xml version=\"1.0\"?>\n"
     "<root>\n"
     "\t<Record>\n"
     "\t\t<mDelayBeforeDestroy v=\"0.75\" />\n"
     "\t</Record>\n"
     "</root>\n"},
    {"CellVisualDef",
     [](bool varied, const char* readFrom) {
         // A single string member inside the renderer's cell visual record.
         GameFieldRenderer::CellVisualDef record;
         if (varied) {
             record.mSceneFileName = "cell_ice_scene_xml";
         }
         return writtenAfter(record, readFrom);
     },
     "<?xml version=\"1.0\"?>\n"
     "<root>\n"
     "\t<Record>\n"
     "\t\t<mSceneFileName v=\"cell_ice_scene_xml\" />\n"
     "\t</Record>\n"
     "</root>\n"},
    {"DecorationNode",
     [](bool varied, const char* readFrom) {
         // The negative scale component and the non-zero angle check that signs and plain float
         // values pass through unchanged.
         DecorationNode record;
         if (varied) {
             record.mLayerID = 2;
             record.mPosition = {100.5f, -20.0f};
             record.mPrototypeIndex = 4;
             record.mAngle = 45.0f;
             record.mScale = {-1.0f, 2.0f};
         }
         return writtenAfter(record, readFrom);
     },
     "<?xml version=\"1.0\"?>\n"
     "<root>\n"
     "\t<Record>\n"
     "\t\t<mLayerID v=\"2\" />\n"
     "\t\t<mPosition v0=\"100.5\" v1=\"-20\" />\n"
     "\t\t<mPrototypeIndex v=\"4\" />\n"
     "\t\t<mAngle v=\"45\" />\n"
     "\t\t<mScale v0=\"-1\" v1=\"2\" />\n"
     "\t</Record>\n"
     "</root>\n"},
    {"DecorationDef",
     [](bool varied, const char* readFrom) {
         // Three string members; TileDef below uses the same names in the same order.
         DecorationsScene::DecorationDef record;
         if (varied) {
             record.mName = "tree";
             record.mFilename = "tree_scene_xml";
             record.mType = "Scene";
         }
         return writtenAfter(record, readFrom);
     },
     "<?xml version=\"1.0\"?>\n"
     "<root>\n"
     "\t<Record>\n"
     "\t\t<mName v=\"tree\" />\n"
     "\t\t<mFilename v=\"tree_scene_xml\" />\n"
     "\t\t<mType v=\"Scene\" />\n"
     "\t</Record>\n"
     "</root>\n"},
    {"TileNode",
     [](bool varied, const char* readFrom) {
         // An int pair cell between two int members.
         TileNode record;
         if (varied) {
             record.mLayerID = 1;
             record.mCell = {6, 7};
             record.mTilePrototypeIndex = 3;
             record.mAlign = 2;
         }
         return writtenAfter(record, readFrom);
     },
     "<?xml version=\"1.0\"?>\n"
     "<root>\n"
     "\t<Record>\n"
     "\t\t<mLayerID v=\"1\" />\n"
     "\t\t<mCell v0=\"6\" v1=\"7\" />\n"
     "\t\t<mTilePrototypeIndex v=\"3\" />\n"
     "\t\t<mAlign v=\"2\" />\n"
     "\t</Record>\n"
     "</root>\n"},
    {"TileDef",
     [](bool varied, const char* readFrom) {
         // Same member names and order as DecorationDef.
         TileScene::TileDef record;
         if (varied) {
             record.mName = "grass";
             record.mFilename = "tiles_png";
             record.mType = "Sprite";
         }
         return writtenAfter(record, readFrom);
     },
     "<?xml version=\"1.0\"?>\n"
     "<root>\n"
     "\t<Record>\n"
     "\t\t<mName v=\"grass\" />\n"
     "\t\t<mFilename v=\"tiles_png\" />\n"
     "\t\t<mType v=\"Sprite\" />\n"
     "\t</Record>\n"
     "</root>\n"},
    {"TilesGrid",
     [](bool varied, const char* readFrom) {
         // An int pair size followed by a float pair start position; -52.5 is exact in float.
         TileScene::TilesGrid record;
         if (varied) {
             record.mSize = {10, 12};
             record.mStartPosition = {-52.5f, 30.0f};
         }
         return writtenAfter(record, readFrom);
     },
     "<?xml version=\"1.0\"?>\n"
     "<root>\n"
     "\t<Record>\n"
     "\t\t<mSize v0=\"10\" v1=\"12\" />\n"
     "\t\t<mStartPosition v0=\"-52.5\" v1=\"30\" />\n"
     "\t</Record>\n"
     "</root>\n"},
    {"BackgroundScene",
     [](bool varied, const char* readFrom) {
         // Only the color is varied, but the output still carries the nested mTileScene and
         // mDecorationScene with empty lists. Its mTilesGrid zeros must match the TilesGrid
         // defaults, and the color comes last.
         BackgroundScene record(nullptr);
         if (varied) {
             record.mBackgroundColor = KX::Color(0x80FF0010u);
         }
         return writtenAfter(record, readFrom);
     },
     "<?xml version=\"1.0\"?>\n"
     "<root>\n"
     "\t<Record>\n"
     "\t\t<mTileScene>\n"
     "\t\t\t<mTilesDefList size=\"0\" />\n"
     "\t\t\t<mTilesGrid>\n"
     "\t\t\t\t<mSize v0=\"0\" v1=\"0\" />\n"
     "\t\t\t\t<mStartPosition v0=\"0\" v1=\"0\" />\n"
     "\t\t\t</mTilesGrid>\n"
     "\t\t\t<mNodesList size=\"0\" />\n"
     "\t\t</mTileScene>\n"
     "\t\t<mDecorationScene>\n"
     "\t\t\t<mDecorationDefList size=\"0\" />\n"
     "\t\t\t<mNodesList size=\"0\" />\n"
     "\t\t</mDecorationScene>\n"
     "\t\t<mBackgroundColor v0=\"1\" v1=\"0\" v2=\"0.0627451\" v3=\"0.501961\" />\n"
     "\t</Record>\n"
     "</root>\n"},
};

// EXPECT rather than ASSERT, so every case runs and reports even after an earlier one fails.
TEST(RecordFieldLists, EveryRecordWritesTheStoredTextAndReadsItBack) {
    for (const RecordCase& entry : kCases) {
        // Attaches the case name to every failure inside this loop iteration.
        SCOPED_TRACE(entry.name);
        // The varied record must write exactly the stored text: the same elements, in the same
        // order, with the same number formats.
        EXPECT_EQ(entry.write(true, nullptr), entry.stored);
        // A default record read from the stored text and written again must give the same text. If
        // the reader skipped any varied member, its default would be written and the strings would
        // differ.
        EXPECT_EQ(entry.write(false, entry.stored), entry.stored);
    }
}

// The booster slots are a fixed row stored as a list: a stored list shorter
// than the row leaves the slots it does not reach empty.
TEST(RecordFieldLists, ShortBoosterSlotListLeavesTheRestEmpty) {
    // No declaration, no whitespace, and self-closing tags without a space. Parsing doesn't need
    // the layout that toXml produces.
    const char* stored = "<root><Record><mBoosterSlots size=\"1\"><mBoosterSlots_0 v=\"5\"/></mBoosterSlots>"
                         "</Record></root>";
    SaveGameInputSerializer in;
    // ASSERT, because loading from a failed parse would make the checks below mean nothing.
    ASSERT_EQ(in.parse(stored, std::strlen(stored)), 0);
    ProfileGameplayParams record;
    // Slots 1 and 2 are preset to values that are neither 5 nor -1, so the checks can tell a reset
    // from an untouched slot.
    record.mBoosterSlots[1] = 3;
    record.mBoosterSlots[2] = 4;
    in.loadObject("Record", record);
    // Slot 0 takes the one stored entry.
    EXPECT_EQ(record.mBoosterSlots[0], 5);
    // Slots 1 and 2 come out as -1, not 3 and 4: loading the list resets each slot past the stored
    // size rather than keeping what the record held before.
    EXPECT_EQ(record.mBoosterSlots[1], -1);
    EXPECT_EQ(record.mBoosterSlots[2], -1);
}

} // namespace
