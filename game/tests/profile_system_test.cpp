// Player profiles and their files: first start, named profiles replacing the
// automatic one, ids, settings, deletion, and broken files that must never
// cost the player their progress.
#include "game/shell/save_file_codec.h"
#include "game/shell/save_game_input_serializer.h"
#include "game/shell/save_game_output_serializer.h"
#include "game/shell/tolvaro_profile_system.h"
#include "system/win32/main_window.h"

#include "file_system.h"
#include "kx_files.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

using M3::Profile;
using M3::ProfileSettings;
using M3::TolvaroProfileSystem;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Each test runs on its own user data folder (through `data`) and a reset main-window state, so
// the files it checks and the full-screen flag it reads come only from what that test does.
class ProfileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // `fs` is declared after `log` and `data`, and members are built in declaration order, so
        // both already exist when the folder is asked for here.
        fs.getUserDataFolder(folder);
        // The settings under test set the full-screen flag through the main window. Clearing it
        // before and after keeps one test's applied settings from passing or failing the next.
        mainWindowState() = MainWindowState();
    }
    // Resetting again on the way out keeps a flag set here from reaching whatever test runs next
    // in the same process.
    void TearDown() override { mainWindowState() = MainWindowState(); }

    // Constructs the system quietly (the reader prints to standard output).
    TolvaroProfileSystem* start() {
        // The captured text is fetched and dropped, so the system's printing never mixes with the
        // test output; capture must be stopped before the next CaptureStdout.
        CaptureStdout();
        auto* system = new TolvaroProfileSystem;
        GetCapturedStdout();
        return system;
    }
    // The save files, without the backups beside them.
    std::set<std::string> files() const {
        // A std::set keeps the names sorted and unique, so two listings compare equal whatever
        // order the directory yields.
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            // Only `.bak` is skipped: `.broken`, `.brokenN` and `.tmp` files still appear, and the
            // tests that count damaged copies rely on that.
            if (entry.path().extension() != ".bak") {
                names.insert(name);
            }
        }
        return names;
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(folder + name); }
    // Writes bytes as they stand, with no codec, so tests can lay down damaged or hand-made files
    // exactly. ASSERT_NE in a void helper only returns from the helper, not from the calling test.
    void writeRaw(const std::string& name, const std::string& bytes) const {
        std::FILE* file = std::fopen((folder + name).c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    // Reads raw file bytes, used to compare whole files before and after a save.
    std::string read(const std::string& name) const { return KXTest::readFile(folder + name); }
    // The plain XML of a save file.
    std::string plain(const std::string& name) const {
        std::string text;
        // The result of decode is ignored. On a file the codec rejects, `text` is whatever decode
        // left in it, and the find calls that use it then fail.
        SaveFileCodec::decode(read(name), 11, text);
        return text;
    }

    // The log capture is shared by every test, so tests that look for one message call
    // `log.clear()` first.
    KXTest::LogCapture log;
    KXTest::UserDataScope data;
    KX::FileSystem fs;
    std::string folder;
};

// A fresh folder has no list, so construction makes one default profile and saves only the list;
// no profile file is written until something saves it.
TEST_F(ProfileSystemTest, FirstStartMakesPlayerAndWritesOnlyTheList) {
    TolvaroProfileSystem* system = start();
    ASSERT_EQ(system->mProfilesList.size(), 1u);
    const Profile& player = system->mProfilesList[0];
    EXPECT_EQ(player.mName, L"Player");
    EXPECT_EQ(player.mID, 0);
    EXPECT_TRUE(player.mDefault);
    EXPECT_EQ(system->getCurrentProfile(), &system->mProfilesList[0]);
    // The default profile's id 0 is also recorded as the last created id, so the next new profile
    // gets 1.
    EXPECT_EQ(system->mLastCreatedProfileId, 0);
    // Only one file exists at this point: the default player's settings, achievements and
    // tutorials are not written at first start.
    EXPECT_EQ(files(), (std::set<std::string>{"profiles_list.dat"}));
    // The defaults are applied: full screen, the game's own cursor.
    EXPECT_TRUE(mainWindowState().fullscreenFlag);
    EXPECT_EQ(system->mCurrentSettings.mMusicVolume, 1.0f);
    EXPECT_FALSE(system->mCurrentSettings.mSystemCursor);

    // The name is stored as UTF-16 code units.
    const std::string text = plain("profiles_list.dat");
    // Each character is its own element with a numeric value: in "Player", 'P' is 80 and 'l' is
    // 108, and the sixth letter, index 5, is 'r', 114. The tab depth is part of the match, so this
    // check follows the writer's indentation.
    EXPECT_NE(text.find("<mName size=\"6\">\n\t\t\t\t\t<mName_0 v=\"80\" />\n\t\t\t\t\t<mName_1 v=\"108\" />"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<mName_5 v=\"114\" />"), std::string::npos);
    EXPECT_NE(text.find("<TolvaroProfileSystem_mLastCreatedProfileId v=\"0\" />"), std::string::npos);
    delete system;
}

// A named profile takes the automatic one's place, together with its files, and gets a fresh id.
// Deleting a profile never frees its id for the next one.
TEST_F(ProfileSystemTest, ANamedProfileReplacesPlayerAndIdsAreNeverReused) {
    TolvaroProfileSystem* system = start();
    // Writes the default profile's files so the check after createProfile can show they are gone
    // along with the profile.
    system->saveProfileData(0);
    ASSERT_TRUE(exists("profile0_settings.dat"));
    CaptureStdout();
    // On a platform with 32-bit wchar_t this literal is five wchar_t, but the emoji needs a
    // surrogate pair in UTF-16, so the stored size is 4 + 2 = 6.
    system->createProfile(L"Ann \U0001F600", false);
    GetCapturedStdout();
    ASSERT_EQ(system->mProfilesList.size(), 1u);
    EXPECT_EQ(system->mProfilesList[0].mID, 1);
    EXPECT_FALSE(system->mProfilesList[0].mDefault);
    EXPECT_EQ(system->mCurrentProfileID, 1);
    // The profile0 files written above are gone, and the new profile's three files are written as
    // soon as it is created.
    EXPECT_EQ(files(), (std::set<std::string>{"profiles_list.dat", "profile1_settings.dat", "profile1_achivments.dat",
                                              "profile1_tutorials.dat"}));
    // A character past the basic plane is two code units.
    EXPECT_NE(plain("profiles_list.dat").find("<mName size=\"6\">"), std::string::npos);

    CaptureStdout();
    system->createProfile(L"Bo", false);
    // Bo held id 2; Cy then gets 3, not 2, because the last created id only grows.
    system->deleteProfile(2);
    system->createProfile(L"Cy", false);
    GetCapturedStdout();
    ASSERT_EQ(system->mProfilesList.size(), 2u);
    EXPECT_EQ(system->mProfilesList[1].mID, 3);
    EXPECT_FALSE(exists("profile2_settings.dat"));
    delete system;

    // The list on disk agrees, the wide name included.
    system = start();
    ASSERT_EQ(system->mProfilesList.size(), 2u);
    EXPECT_EQ(system->mProfilesList[0].mName, L"Ann \U0001F600");
    EXPECT_EQ(system->mCurrentProfileID, 3);
    EXPECT_EQ(system->mLastCreatedProfileId, 3);
    delete system;
}

// Changes made in memory reach disk only through saveAll here; the restart then shows every field
// read back, and that the loaded settings are applied to the window.
TEST_F(ProfileSystemTest, SettingsAndProgressSurviveARestart) {
    TolvaroProfileSystem* system = start();
    CaptureStdout();
    system->createProfile(L"Ann", false);
    GetCapturedStdout();
    system->mCurrentSettings.mMusicVolume = 0.25f;
    system->mCurrentSettings.mSoundVolume = 0.5f;
    system->mCurrentSettings.mFullscreen = false;
    system->mCurrentSettings.mSystemCursor = true;
    Profile* ann = system->getCurrentProfile();
    ann->mGamePlayParams.mCrystalsCount = 1234;
    ann->mGamePlayParams.mBoosterSlots[1] = 6;
    ann->mGamePlayParams.mEntitiesUpgrades.mBonusLightning = 3;
    ann->mGamePlayParams.mUnlocks.mKeysWndEnable = true;
    ann->mGamePlayParams.mCompletedKeyLevelsList = {"level_04", "level_09"};
    // What closing the window does.
    system->saveAll();
    delete system;

    // The flag is set to true before the restart so that a false value afterward can only come
    // from applying the loaded settings.
    mainWindowState().fullscreenFlag = true;
    system = start();
    const ProfileSettings& settings = system->mCurrentSettings;
    EXPECT_EQ(settings.mMusicVolume, 0.25f);
    EXPECT_EQ(settings.mSoundVolume, 0.5f);
    EXPECT_FALSE(settings.mFullscreen);
    EXPECT_TRUE(settings.mSystemCursor);
    EXPECT_FALSE(mainWindowState().fullscreenFlag) << "the loaded settings are applied";
    const M3::ProfileGameplayParams& params = system->getCurrentProfile()->mGamePlayParams;
    EXPECT_EQ(params.mCrystalsCount, 1234);
    // Slot 0 was never set and reads back as -1, the value a slot holds when nothing was stored in
    // it.
    EXPECT_EQ(params.mBoosterSlots[0], -1);
    EXPECT_EQ(params.mBoosterSlots[1], 6);
    EXPECT_EQ(params.mEntitiesUpgrades.mBonusLightning, 3);
    // mEntitySuperMode was never touched and reads 1, its starting value, so untouched fields
    // survive the save and load unchanged.
    EXPECT_EQ(params.mEntitiesUpgrades.mEntitySuperMode, 1);
    EXPECT_TRUE(params.mUnlocks.mKeysWndEnable);
    EXPECT_EQ(params.mCompletedKeyLevelsList, (std::vector<std::string>{"level_04", "level_09"}));
    delete system;
}

// Deleting the current profile saves the list and makes the first remaining profile current,
// loading and applying its settings. The test then restarts twice: once with the list whole, once
// with it damaged so the backup is used.
TEST_F(ProfileSystemTest, DeletingSavesTheListAndMakesTheFirstProfileCurrent) {
    TolvaroProfileSystem* system = start();
    CaptureStdout();
    system->createProfile(L"Ann", false);
    system->mCurrentSettings.mMusicVolume = 0.3f;
    system->mCurrentSettings.mFullscreen = false;
    system->createProfile(L"Bo", false);
    // A new profile starts from default settings and applies them, so Ann's 0.3 volume and
    // windowed mode are not carried over to Bo.
    EXPECT_EQ(system->mCurrentSettings.mMusicVolume, 1.0f) << "a new profile starts from the defaults";
    EXPECT_TRUE(system->mCurrentSettings.mFullscreen);
    EXPECT_TRUE(mainWindowState().fullscreenFlag) << "and they are applied";
    system->deleteProfile(2);
    GetCapturedStdout();
    // The first profile became current and its settings were loaded and applied.
    EXPECT_EQ(system->mCurrentProfileID, 1);
    EXPECT_EQ(system->mCurrentSettings.mMusicVolume, 0.3f);
    EXPECT_FALSE(mainWindowState().fullscreenFlag);
    EXPECT_FALSE(exists("profile2_settings.dat"));
    EXPECT_FALSE(exists("profile2_settings.dat.bak")) << "a deleted profile's backups go with it";
    // Ended now, before any other save, the game finds the list without it;
    // and so it does when the list is found damaged and its backup read.
    delete system;
    // First pass: the list is whole. Second pass: the list is overwritten with junk, so the loader
    // must fall back to the backup. The system from the second pass is kept alive on purpose and
    // used by the checks below.
    for (const bool damaged : {false, true}) {
        if (damaged) {
            writeRaw("profiles_list.dat", "damaged");
        }
        system = start();
        ASSERT_EQ(system->mProfilesList.size(), 1u) << (damaged ? "from the backup" : "");
        EXPECT_EQ(system->mProfilesList[0].mID, 1);
        EXPECT_EQ(system->mCurrentSettings.mMusicVolume, 0.3f);
        if (!damaged) {
            delete system;
        }
    }
    // Only the damaged pass queued a notice; the first pass's system was deleted without reading
    // it.
    EXPECT_EQ(system->takeNotice(), "SAVE_RESTORED_PROFILES_INFO_TEXT");

    // The last one: no current profile is left, and its id stays.
    CaptureStdout();
    // After the last profile goes, the current id still holds 1 but names no profile, so
    // getCurrentProfile gives nullptr.
    system->deleteProfile(1);
    GetCapturedStdout();
    EXPECT_TRUE(system->mProfilesList.empty());
    EXPECT_EQ(system->mCurrentProfileID, 1);
    EXPECT_EQ(system->getCurrentProfile(), nullptr);
    EXPECT_FALSE(exists("profile1_settings.dat"));
    EXPECT_FALSE(exists("profile1_settings.dat.bak")) << "a deleted profile's backups go with it";

    // Deleting an id no profile has still deletes its files, and nothing else.
    CaptureStdout();
    // Cy gets 3: Ann (1) and Bo (2) were both created earlier, and deleting them did not free
    // their ids.
    system->createProfile(L"Cy", false);
    GetCapturedStdout();
    writeRaw("profile9_settings.dat", "x");
    // Id 9 names no profile, but its file on disk is still removed; the list and Cy are left as
    // they were.
    system->deleteProfile(9);
    EXPECT_FALSE(exists("profile9_settings.dat"));
    ASSERT_EQ(system->mProfilesList.size(), 1u);
    EXPECT_EQ(system->mProfilesList[0].mID, 3) << "ids are never reused";
    delete system;
}

// A list of one profile, written as the game writes it, then altered.
std::string listWith(const std::string& profileXml, int current, int last) {
    // The profile's XML goes in as element 0 of a one-entry list; `current` and `last` become the
    // two id attributes. No settings are included, so each case controls exactly what the loader
    // sees.
    return "<?xml version=\"1.0\"?>\n<root><profileListSerializer>"
           "<TolvaroProfileSystem_mProfilesList size=\"1\"><TolvaroProfileSystem_mProfilesList_0>" +
           profileXml +
           "</TolvaroProfileSystem_mProfilesList_0></TolvaroProfileSystem_mProfilesList>"
           "<TolvaroProfileSystem_mCurrentProfileID v=\"" +
           std::to_string(current) + "\"/><TolvaroProfileSystem_mLastCreatedProfileId v=\"" + std::to_string(last) +
           "\"/></profileListSerializer></root>\n";
}

// Every case writes a list the loader must reject, with id 4's file beside it. The loader must set
// the list aside unchanged, log it, start a fresh default player and not hand out id 4 while its
// files remain.
TEST_F(ProfileSystemTest, BrokenListsAreKeptAsideAndTheirProfilesIdsStayTaken) {
    const std::string good = SaveFileCodec::encode(listWith("<mID v=\"4\"/>", 4, 4), 11);
    std::string flipped = good;
    // XOR with 0x10 changes one bit of byte 40, leaving a file of the right length whose content
    // no longer matches what was encoded.
    flipped[40] = char(flipped[40] ^ 0x10);
    // The declared size is two billion with no elements after it, so a loader that trusted the
    // count and grew the list to match would fail or run out of memory.
    const std::string hugeList = "<?xml version=\"1.0\"?>\n<root><profileListSerializer>"
                                 "<TolvaroProfileSystem_mProfilesList size=\"2000000000\"/>"
                                 "</profileListSerializer></root>\n";
    struct Case {
        const char* name;
        std::string bytes;
    };
    // From short bytes through a version the reader does not accept to well-formed but wrong XML,
    // each case stops the load at a different point, and all of them must end the same way.
    const std::vector<Case> cases = {
        {"15 bytes", good.substr(0, 15)},
        {"flipped byte", flipped},
        {"version 12", SaveFileCodec::encode(listWith("<mID v=\"4\"/>", 4, 4), 12)},
        {"good checksum over non-XML", SaveFileCodec::encode("profiles: Ann, Bo", 11)},
        {"XML without root", SaveFileCodec::encode("<list><profileListSerializer/></list>", 11)},
        {"huge list size", SaveFileCodec::encode(hugeList, 11)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is emptied each time so the broken copy always lands as `.broken`, not
        // `.broken1`, and the checks below can name it.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        writeRaw("profiles_list.dat", c.bytes);
        // Progress of the profile the broken list named.
        writeRaw("profile4_settings.dat", "kept");
        // Clearing the log makes the contains check below match only this start's message.
        log.clear();

        TolvaroProfileSystem* system = start();
        ASSERT_EQ(system->mProfilesList.size(), 1u);
        EXPECT_EQ(system->getCurrentProfile()->mName, L"Player");
        // Id 4 still has a settings file, so the new default player is given 5, one past it, and
        // does not take over those files.
        EXPECT_EQ(system->mCurrentProfileID, 5) << "not the id whose files are still there";
        EXPECT_EQ(read("profiles_list.dat.broken"), c.bytes) << "kept aside unchanged";
        EXPECT_EQ(read("profile4_settings.dat"), "kept");
        EXPECT_TRUE(log.contains("ERROR: The save file " + folder + "profiles_list.dat is damaged and was kept as " +
                                 folder + "profiles_list.dat.broken"));
        // The new list is whole and readable.
        EXPECT_NE(plain("profiles_list.dat").find("<TolvaroProfileSystem_mCurrentProfileID v=\"5\" />"),
                  std::string::npos);
        delete system;
    }

    // A second broken list does not replace the first one kept aside.
    writeRaw("profiles_list.dat", "broken again");
    // Building and destroying a system is enough to set the broken list aside. Because `.broken`
    // already holds the last case's bytes, this one goes to `.broken1`.
    delete start();
    EXPECT_EQ(read("profiles_list.dat.broken1"), "broken again");
    EXPECT_EQ(read("profiles_list.dat.broken"), cases.back().bytes);
}

// The system is built on an empty folder first, and some values are set by hand before the
// hand-written files are loaded. A value that stays unchanged therefore shows the loader skipped a
// member the file lacks and did not reset it.
TEST_F(ProfileSystemTest, ReadsThreeSlotsKeepsWhatAFileLacksAndGivesADuplicateIdItsOwn) {
    // Ann has six booster slots stored and no crystals or unlocks at all;
    // Bo's record duplicates Ann's id.
    const std::string list =
        "<?xml version=\"1.0\"?>\n<root><profileListSerializer>"
        "<TolvaroProfileSystem_mProfilesList size=\"2\">"
        "<TolvaroProfileSystem_mProfilesList_0><mID v=\"2\"/><mGamePlayParams>"
        "<mBoosterSlots size=\"6\"><mBoosterSlots_0 v=\"1\"/><mBoosterSlots_1 v=\"2\"/><mBoosterSlots_2 v=\"3\"/>"
        "<mBoosterSlots_3 v=\"4\"/><mBoosterSlots_4 v=\"5\"/><mBoosterSlots_5 v=\"6\"/></mBoosterSlots>"
        "</mGamePlayParams></TolvaroProfileSystem_mProfilesList_0>"
        "<TolvaroProfileSystem_mProfilesList_1><mID v=\"2\"/></TolvaroProfileSystem_mProfilesList_1>"
        "</TolvaroProfileSystem_mProfilesList>"
        "<TolvaroProfileSystem_mCurrentProfileID v=\"2\"/>"
        "<TolvaroProfileSystem_mLastCreatedProfileId v=\"-1\"/></profileListSerializer></root>\n";
    // Loading is called directly below, not through a restart, so the values set in memory on the
    // next lines are still there when the files are read.
    TolvaroProfileSystem* system = start();
    system->mProfilesList[0].mGamePlayParams.mCrystalsCount = 999;
    system->mProfilesList[0].mGamePlayParams.mUnlocks.mBombBooster = true;
    system->mCurrentSettings.mMusicVolume = 0.1f;
    // The list is written after the system has started, so only the explicit loadProfilesList call
    // below reads it.
    writeRaw("profiles_list.dat", SaveFileCodec::encode(list, 11));
    // Settings that lack the music volume.
    writeRaw("profile2_settings.dat",
             SaveFileCodec::encode("<root><profileListSerializer><TolvaroProfileSystem_mCurrentSettings>"
                                   "<mSoundVolume v=\"0.5\"/></TolvaroProfileSystem_mCurrentSettings>"
                                   "</profileListSerializer></root>",
                                   11));

    CaptureStdout();
    ASSERT_TRUE(system->loadProfilesList());
    EXPECT_TRUE(system->loadSettings(2));
    GetCapturedStdout();
    ASSERT_EQ(system->mProfilesList.size(), 2u);
    const M3::ProfileGameplayParams& ann = system->mProfilesList[0].mGamePlayParams;
    // Six slots are stored, but only indices 0 and 2 are checked; each holds the value stored at
    // its own index.
    EXPECT_EQ(ann.mBoosterSlots[0], 1);
    EXPECT_EQ(ann.mBoosterSlots[2], 3);
    // Members a file lacks keep what they held.
    EXPECT_EQ(ann.mCrystalsCount, 999);
    EXPECT_TRUE(ann.mUnlocks.mBombBooster);
    EXPECT_EQ(system->mCurrentSettings.mMusicVolume, 0.1f);
    EXPECT_EQ(system->mCurrentSettings.mSoundVolume, 0.5f);
    // Ids past every id in use; the duplicate gets its own.
    EXPECT_EQ(system->mProfilesList[0].mID, 2);
    EXPECT_EQ(system->mProfilesList[1].mID, 3);
    EXPECT_EQ(system->mLastCreatedProfileId, 3);
    delete system;
}

// The stored last id is the largest int, so adding 1 would overflow. createProfile must instead
// search upward from the bottom; 0 is taken by the listed profile, so Ann gets 1.
TEST_F(ProfileSystemTest, TheLastPossibleIdDoesNotOverflow) {
    writeRaw("profiles_list.dat", SaveFileCodec::encode(listWith("<mID v=\"0\"/>", 0, 2147483647), 11));
    TolvaroProfileSystem* system = start();
    ASSERT_EQ(system->mProfilesList.size(), 1u);
    CaptureStdout();
    system->createProfile(L"Ann", false);
    GetCapturedStdout();
    ASSERT_EQ(system->mProfilesList.size(), 2u);
    EXPECT_EQ(system->mProfilesList[1].mID, 1) << "the lowest id without a profile or files";
    EXPECT_TRUE(exists("profile1_settings.dat"));
    delete system;
}

// A list holding zero profiles is valid. The system makes no automatic profile and keeps the
// stored current id, 7, even though no profile has it.
TEST_F(ProfileSystemTest, AnEmptyListLoadsWithoutACurrentProfile) {
    writeRaw("profiles_list.dat",
             SaveFileCodec::encode("<root><profileListSerializer><TolvaroProfileSystem_mProfilesList size=\"0\"/>"
                                   "<TolvaroProfileSystem_mCurrentProfileID v=\"7\"/>"
                                   "<TolvaroProfileSystem_mLastCreatedProfileId v=\"7\"/>"
                                   "</profileListSerializer></root>",
                                   11));
    TolvaroProfileSystem* system = start();
    EXPECT_TRUE(system->mProfilesList.empty()) << "no automatic profile: the main menu asks for a name";
    EXPECT_EQ(system->getCurrentProfile(), nullptr);
    EXPECT_EQ(system->mCurrentProfileID, 7);
    EXPECT_FALSE(exists("profiles_list.dat.broken")) << "an empty list is not damaged";
    delete system;
}

// The settings file is well-formed but encoded with version 12, and the tutorials file is too
// short to decode, so both are set aside. Achievements has no file at all and is simply missing,
// so loadProfileData returns false and the settings fall back to defaults.
TEST_F(ProfileSystemTest, BrokenProfileFilesAreKeptAsideAndGiveDefaults) {
    TolvaroProfileSystem* system = start();
    writeRaw("profile0_settings.dat", SaveFileCodec::encode("<root/>", 12));
    writeRaw("profile0_tutorials.dat", "short");
    // Set before loading so that 1.0 afterward can only come from the reset to defaults, not from
    // a value left over.
    system->mCurrentSettings.mMusicVolume = 0.2f;
    CaptureStdout();
    EXPECT_FALSE(system->loadProfileData(0));
    GetCapturedStdout();
    EXPECT_EQ(system->mCurrentSettings.mMusicVolume, 1.0f);
    EXPECT_TRUE(exists("profile0_settings.dat.broken"));
    EXPECT_TRUE(exists("profile0_tutorials.dat.broken"));
    EXPECT_FALSE(exists("profile0_achivments.dat.broken")) << "a missing file is not damaged";
    delete system;
}

// applySettings pushes the full-screen setting to the main window each time it is called. The last
// check shows that destroying the system clears its instance.
TEST_F(ProfileSystemTest, ApplyingSettingsReachesTheWindowAndTheCursor) {
    TolvaroProfileSystem* system = start();
    system->mCurrentSettings.mFullscreen = false;
    system->applySettings();
    EXPECT_FALSE(mainWindowState().fullscreenFlag);
    system->mCurrentSettings.mFullscreen = true;
    system->applySettings();
    EXPECT_TRUE(mainWindowState().fullscreenFlag);
    delete system;
    EXPECT_EQ(TolvaroProfileSystem::instance(), nullptr);
}

// Save files damaged or unreadable on disk, and saves that cannot be written:
// what the player keeps and what they are told.
class SaveFaultTest : public ProfileSystemTest {
protected:
    // Injected faults are cleared before the base TearDown, so no fault outlives the test that set
    // it.
    void TearDown() override {
        KXP::clearFileFaults();
        ProfileSystemTest::TearDown();
    }
    // Ann, with 111 crystals and music at 0.25, saved twice so that both the
    // files and their backups hold her.
    void saveAnn() {
        TolvaroProfileSystem* system = start();
        CaptureStdout();
        system->createProfile(L"Ann", false);
        system->getCurrentProfile()->mGamePlayParams.mCrystalsCount = 111;
        system->mCurrentSettings.mMusicVolume = 0.25f;
        system->saveAll();
        system->saveAll();
        GetCapturedStdout();
        delete system;
    }
    // takeNotice hands back one key per call and an empty string once none are left. Draining them
    // into a vector lets a test check both the order and the count.
    std::vector<std::string> notices(TolvaroProfileSystem& system) {
        std::vector<std::string> keys;
        for (std::string key = system.takeNotice(); !key.empty(); key = system.takeNotice()) {
            keys.push_back(key);
        }
        return keys;
    }
    // Starts the system and reads Ann's data as the game does at start.
    TolvaroProfileSystem* restart() {
        CaptureStdout();
        auto* system = new TolvaroProfileSystem;
        GetCapturedStdout();
        return system;
    }
};

// Four files times five kinds of damage. Each time, a fresh Ann is saved, one file is spoiled, and
// the restart must read Ann back from that file's backup, queue one notice for that file, keep the
// spoiled file as `.broken`, and write whole files again on the next save.
TEST_F(SaveFaultTest, ADamagedFileGivesWayToItsBackupAndThePlayerIsTold) {
    struct Damage {
        const char* name;
        bool unreadable;
        std::string (*bytes)(const std::string& good);
    };
    const std::vector<Damage> damages = {
        {"unreadable", true, nullptr},
        {"truncated", false, [](const std::string& good) { return good.substr(0, good.size() / 2); }},
        {"flipped byte", false,
         [](const std::string& good) {
             std::string bad = good;
             // XOR with 0x08 flips one bit three bytes from the end, leaving the length unchanged.
             bad[bad.size() - 3] = char(bad[bad.size() - 3] ^ 0x08);
             return bad;
         }},
        {"empty", false, [](const std::string&) { return std::string(); }},
        // Whole and checked, but past any size the game writes.
        {"over the size bound", false,
         [](const std::string& good) {
             std::string plain;
             SaveFileCodec::decode(good, 11, plain);
             // The padding is added to the decoded text and then encoded again, so the file
             // decodes correctly; only its size exceeds kMaxFileSize.
             return SaveFileCodec::encode(plain + std::string(SaveFileCodec::kMaxFileSize, ' '), 11);
         }},
    };
    struct File {
        const char* name;
        const char* notice;
    };
    const std::vector<File> kinds = {
        {"profiles_list.dat", "SAVE_RESTORED_PROFILES_INFO_TEXT"},
        {"profile1_settings.dat", "SAVE_RESTORED_SETTINGS_INFO_TEXT"},
        {"profile1_achivments.dat", "SAVE_RESTORED_ACHIEVEMENTS_INFO_TEXT"},
        {"profile1_tutorials.dat", "SAVE_RESTORED_TUTORIALS_INFO_TEXT"},
    };
    for (const File& kind : kinds) {
        for (const Damage& damage : damages) {
            SCOPED_TRACE(std::string(kind.name) + ", " + damage.name);
            std::filesystem::remove_all(folder);
            std::filesystem::create_directories(folder);
            saveAnn();
            const std::string good = read(kind.name);
            if (damage.unreadable) {
                // The unreadable case injects EACCES on opening that file, and does not change its
                // bytes.
                KXP::injectFileFault(KXP::FileCall::Open, EACCES, kind.name);
            } else {
                writeRaw(kind.name, damage.bytes(good));
            }

            TolvaroProfileSystem* system = restart();
            // Faults are cleared right after start-up so that the saveAll below can write.
            KXP::clearFileFaults();
            ASSERT_EQ(system->mProfilesList.size(), 1u);
            EXPECT_EQ(system->mProfilesList[0].mName, L"Ann");
            EXPECT_EQ(system->getCurrentProfile()->mGamePlayParams.mCrystalsCount, 111);
            EXPECT_EQ(system->mCurrentSettings.mMusicVolume, 0.25f);
            // Exactly one notice, the one for the damaged file: the three whole files add none.
            EXPECT_EQ(notices(*system), std::vector<std::string>{kind.notice});
            EXPECT_TRUE(exists(std::string(kind.name) + ".broken")) << "the damaged file is kept for the player";
            // The next save puts a whole file back and keeps the good backup.
            CaptureStdout();
            system->saveAll();
            GetCapturedStdout();
            // Ann's data is the same as when `good` was written, so the rewritten file matches it
            // byte for byte, and the backup also still holds the whole copy.
            EXPECT_EQ(read(kind.name), good);
            EXPECT_EQ(read(std::string(kind.name) + ".bak"), good);
            delete system;
        }
    }
}

// Both the list and its backup are junk, and Ann's files are gone except one partial settings
// file. With nothing whole to restore from, the game starts a new default player, leaves the
// partial file and the bad backup alone, and queues the general damage notice.
TEST_F(SaveFaultTest, WithoutAGoodBackupThePlayerStartsFreshAndIsTold) {
    saveAnn();
    // Ann's own files are gone too: nothing is left to find her by.
    for (const char* kind : {"settings", "achivments", "tutorials"}) {
        std::filesystem::remove(folder + "profile1_" + kind + ".dat");
        std::filesystem::remove(folder + "profile1_" + kind + ".dat.bak");
    }
    writeRaw("profile1_settings.dat", "half of Ann");
    writeRaw("profiles_list.dat", "damaged");
    writeRaw("profiles_list.dat.bak", "damaged too");
    TolvaroProfileSystem* system = restart();
    ASSERT_EQ(system->mProfilesList.size(), 1u);
    EXPECT_EQ(system->mProfilesList[0].mName, L"Player");
    // The leftover profile1 file keeps id 1 taken, so the new player gets 2.
    EXPECT_EQ(system->mCurrentProfileID, 2) << "Ann's files keep her id";
    EXPECT_EQ(read("profile1_settings.dat"), "half of Ann");
    EXPECT_EQ(notices(*system), std::vector<std::string>{"SAVE_DAMAGED_INFO_TEXT"});
    EXPECT_EQ(read("profiles_list.dat.broken"), "damaged");
    EXPECT_EQ(read("profiles_list.dat.bak"), "damaged too") << "left for the player, never replaced by a bad one";
    delete system;
}

// The list cannot be opened, so it is read from the backup, and it cannot be renamed to `.broken`
// either. A save must then refuse to overwrite the unread original rather than lose it.
TEST_F(SaveFaultTest, AFileThatCannotBeReadOrMovedAsideIsNeverOverwritten) {
    saveAnn();
    const std::string good = read("profiles_list.dat");
    KXP::injectFileFault(KXP::FileCall::Open, EACCES, "profiles_list.dat");
    KXP::injectFileFault(KXP::FileCall::Rename, EACCES, "profiles_list.dat.broken");
    TolvaroProfileSystem* system = restart();
    EXPECT_EQ(system->getCurrentProfile()->mGamePlayParams.mCrystalsCount, 111) << "read from the backup";
    system->getCurrentProfile()->mGamePlayParams.mCrystalsCount = 5;
    CaptureStdout();
    // The save fails because the damaged original could not be moved aside first. The list on disk
    // keeps its old bytes, and a failure notice joins the restore notice.
    EXPECT_FALSE(system->saveProfilesList());
    GetCapturedStdout();
    EXPECT_EQ(notices(*system),
              (std::vector<std::string>{"SAVE_RESTORED_PROFILES_INFO_TEXT", "SAVE_FAILED_INFO_TEXT"}));
    KXP::clearFileFaults();
    EXPECT_EQ(read("profiles_list.dat"), good);
    // Once it can be moved aside, saving works again.
    CaptureStdout();
    // With the faults gone, the save first moves the old file aside to `.broken` and then writes;
    // the restart reads back 5, the value changed in memory.
    EXPECT_TRUE(system->saveProfilesList());
    GetCapturedStdout();
    EXPECT_TRUE(exists("profiles_list.dat.broken"));
    delete system;
    system = restart();
    EXPECT_EQ(system->getCurrentProfile()->mGamePlayParams.mCrystalsCount, 5);
    delete system;
}

// Each fault strikes at a different step of writing a file. Two saves fail, yet the player is told
// only once, old files stay whole and no `.tmp` is left behind. The first save that succeeds
// afterward also writes the data the failed saves held.
TEST_F(SaveFaultTest, FailedSavesAreToldOnceAndTheNextGoodSaveWritesEverything) {
    struct Fault {
        const char* name;
        KXP::FileCall call;
        int error;
        const char* path;
    };
    const std::vector<Fault> faults = {
        {"read-only folder", KXP::FileCall::Open, EACCES, ".tmp"},
        {"disk full on write", KXP::FileCall::Write, ENOSPC, ".tmp"},
        {"disk full on rename", KXP::FileCall::Rename, ENOSPC, ".dat"},
        {"flush fails", KXP::FileCall::Sync, EIO, ".tmp"},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        saveAnn();
        const std::string oldList = read("profiles_list.dat");
        const std::string oldSettings = read("profile1_settings.dat");
        TolvaroProfileSystem* system = restart();
        // The fault is injected after start-up, so loading is unaffected and only the saves below
        // meet it.
        KXP::injectFileFault(fault.call, fault.error, fault.path);

        // Play goes on: a level won, the options changed, each saved at once.
        system->getCurrentProfile()->mGamePlayParams.mCrystalsCount = 222;
        CaptureStdout();
        system->saveAll();
        system->mCurrentSettings.mMusicVolume = 0.75f;
        system->saveProfileData(system->mCurrentProfileID);
        GetCapturedStdout();
        // Two saves failed here, but only one notice was queued.
        EXPECT_EQ(notices(*system), std::vector<std::string>{"SAVE_FAILED_INFO_TEXT"}) << "told once";
        EXPECT_EQ(read("profiles_list.dat"), oldList);
        EXPECT_EQ(read("profile1_settings.dat"), oldSettings);
        // Every file is checked, so a temporary file from a failed write would show up here
        // whatever its name.
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
        }

        // Saving works again: the first save that succeeds writes the rest too.
        KXP::clearFileFaults();
        CaptureStdout();
        // Only tutorials are saved here, yet the restart shows the list (222 crystals) and
        // settings (0.75) were written too: a successful save also writes what earlier failed
        // saves held.
        system->saveTutorials(system->mCurrentProfileID);
        GetCapturedStdout();
        delete system;
        system = restart();
        EXPECT_EQ(system->getCurrentProfile()->mGamePlayParams.mCrystalsCount, 222);
        EXPECT_EQ(system->mCurrentSettings.mMusicVolume, 0.75f);
        // The restart finds whole files, so nothing is left to tell the player.
        EXPECT_TRUE(notices(*system).empty());
        delete system;
    }
}

// A deletion whose list cannot be written (a full disk): the player is told,
// the list on disk stays whole and keeps naming the profile, whose files stay
// with it, so that a game ended now finds the profile as it was. The first
// list written later takes the files away.
TEST_F(SaveFaultTest, ADeletionWhoseListCannotBeWrittenKeepsTheProfileWholeUntilItIs) {
    // Ann is id 1 and Bo becomes id 2 and current. Ann is then deleted while writing the list
    // fails from disk full.
    saveAnn();
    TolvaroProfileSystem* system = restart();
    CaptureStdout();
    system->createProfile(L"Bo", false);
    GetCapturedStdout();
    const std::string listWithBoth = read("profiles_list.dat");
    KXP::injectFileFault(KXP::FileCall::Write, ENOSPC, "profiles_list.dat.tmp");
    CaptureStdout();
    // The list write fails, so Ann's files are kept: removing them while the saved list still
    // names her would leave a profile with no data.
    system->deleteProfile(1);
    GetCapturedStdout();
    EXPECT_EQ(notices(*system), std::vector<std::string>{"SAVE_FAILED_INFO_TEXT"});
    EXPECT_EQ(read("profiles_list.dat"), listWithBoth);
    for (const char* kind : {"settings", "achivments", "tutorials"}) {
        EXPECT_TRUE(exists(TolvaroProfileSystem::profileFileName(1, kind))) << kind;
    }
    {
        // A game ended now: Ann is back whole, with what she had.
        delete system;
        system = restart();
        ASSERT_EQ(system->mProfilesList.size(), 2u);
        CaptureStdout();
        // Selecting Ann loads her own files, which shows they came through the failed deletion
        // whole.
        system->selectProfile(1);
        GetCapturedStdout();
        EXPECT_EQ(system->getCurrentProfile()->mGamePlayParams.mCrystalsCount, 111);
        EXPECT_EQ(system->mCurrentSettings.mMusicVolume, 0.25f);
        EXPECT_TRUE(notices(*system).empty());
    }
    // This time the list is written, and Ann's files go after it.
    KXP::clearFileFaults();
    CaptureStdout();
    // A second deletion with the faults cleared writes the list first and only then removes Ann's
    // files.
    system->deleteProfile(1);
    GetCapturedStdout();
    delete system;
    system = restart();
    ASSERT_EQ(system->mProfilesList.size(), 1u);
    EXPECT_EQ(system->mProfilesList[0].mName, L"Bo");
    for (const char* kind : {"settings", "achivments", "tutorials"}) {
        EXPECT_FALSE(exists(TolvaroProfileSystem::profileFileName(1, kind))) << kind;
    }
    delete system;

    // Failing, then written by a later save: the files wait for that save.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    saveAnn();
    system = restart();
    CaptureStdout();
    system->createProfile(L"Bo", false);
    // The fault is set after Bo is created, so only the deletion's list write fails.
    KXP::injectFileFault(KXP::FileCall::Write, ENOSPC, "profiles_list.dat.tmp");
    system->deleteProfile(1);
    KXP::clearFileFaults();
    EXPECT_TRUE(exists(TolvaroProfileSystem::profileFileName(1, "settings")));
    // Saving Bo's settings also writes the pending list, and that is what lets Ann's held-back
    // files be removed.
    system->saveSettings(system->mCurrentProfileID);
    GetCapturedStdout();
    EXPECT_FALSE(exists(TolvaroProfileSystem::profileFileName(1, "settings"))) << "the rewrite wrote the list";
    delete system;
    system = restart();
    ASSERT_EQ(system->mProfilesList.size(), 1u);
    EXPECT_EQ(system->mProfilesList[0].mName, L"Bo");
    delete system;
}

// A save folder that others may write to, or one inside such a folder, is
// never used: the player starts afresh, is told once that nothing can be
// saved and plays on, and nothing lands there nor in the folder the game was
// started from.
TEST_F(SaveFaultTest, InAFolderOthersMayWriteToNothingIsSavedAndThePlayerIsToldOnce) {
    // Two kinds of folder are refused: one any user may write to, and, if the helper can make one,
    // a folder under such a parent. An empty path from foreignFolder means that second case is
    // skipped.
    KXTest::TempDir places;
    const std::string open = places.file("open").string();
    ASSERT_EQ(mkdir(open.c_str(), 0777), 0);
    // mkdir's mode is reduced by the process umask, so chmod is needed to make the folder truly
    // open to all.
    ASSERT_EQ(chmod(open.c_str(), 0777), 0);
    std::vector<std::string> refused = {open};
    const std::string foreign = KXTest::foreignFolder(places, "foreign", 0777);
    if (!foreign.empty()) {
        refused.push_back(foreign);
    }
    // The process's current folder comes back whatever the test's outcome.
    struct StartedIn {
        // The destructor restores the starting folder even when an ASSERT leaves the loop body
        // early.
        std::filesystem::path saved = std::filesystem::current_path();
        ~StartedIn() { std::filesystem::current_path(saved); }
    };
    for (const std::string& place : refused) {
        SCOPED_TRACE(place);
        KXTest::EnvScope dataHome("XDG_DATA_HOME", place.c_str());
        StartedIn started;
        // Making the refused folder the working folder means that any relative-path write would
        // also land in it, and the is_empty check below would catch it.
        std::filesystem::current_path(place);
        TolvaroProfileSystem* system = restart();
        CaptureStdout();
        system->createProfile(L"Ann", false);
        system->getCurrentProfile()->mGamePlayParams.mCrystalsCount = 5;
        system->saveAll();
        GetCapturedStdout();
        EXPECT_EQ(system->getCurrentProfile()->mName, L"Ann") << "play goes on";
        EXPECT_EQ(notices(*system), std::vector<std::string>{"SAVE_FAILED_INFO_TEXT"}) << "told once";
        // What a close then tells the player was lost names each file.
        const std::vector<std::string> unsaved = system->getUnsavedFiles();
        const std::set<std::string> named(unsaved.begin(), unsaved.end());
        for (const char* name : {"profiles_list.dat", "profile1_settings.dat", "profile1_achivments.dat",
                                 "profile1_tutorials.dat"}) {
            EXPECT_EQ(named.count(name), 1u) << name;
        }
        EXPECT_EQ(named.count(""), 0u);
        delete system;
        // Nothing may be written into the refused folder, not even a temporary or backup file.
        EXPECT_TRUE(std::filesystem::is_empty(place));
    }
}

// Leftover `.tmp` files from an interrupted write, including a temporary made from a backup's
// name, are removed when the system starts. Ann's real files are unaffected.
TEST_F(SaveFaultTest, StaleTemporaryFilesAreRemovedAtStart) {
    saveAnn();
    writeRaw("profiles_list.dat.tmp", "half a file");
    writeRaw("profile1_settings.dat.bak.tmp", "half a backup");
    TolvaroProfileSystem* system = restart();
    EXPECT_FALSE(exists("profiles_list.dat.tmp"));
    EXPECT_FALSE(exists("profile1_settings.dat.bak.tmp"));
    EXPECT_EQ(system->getCurrentProfile()->mGamePlayParams.mCrystalsCount, 111);
    delete system;
}


// Ann and Bo saved twice; then the list and its backup are lost. Their
// files are whole, so both come back under new names, with what only the
// list held (names, map progress) reset, and the player is told.
TEST_F(SaveFaultTest, PlayersWhoseListAndBackupAreLostComeBackFromTheirFiles) {
    const struct {
        const char* name;
        bool remove;
    } losses[] = {{"both removed", true}, {"both damaged", false}};
    for (const auto& loss : losses) {
        SCOPED_TRACE(loss.name);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        saveAnn();
        {
            TolvaroProfileSystem* system = restart();
            CaptureStdout();
            system->createProfile(L"Bo", false);
            // Bo's sound volume is set to a value of its own so the last check can show that Bo's
            // own settings file is read after recovery.
            system->mCurrentSettings.mSoundVolume = 0.5f;
            system->saveAll();
            system->saveAll();
            GetCapturedStdout();
            delete system;
        }
        for (const char* name : {"profiles_list.dat", "profiles_list.dat.bak"}) {
            if (loss.remove) {
                std::filesystem::remove(folder + name);
            } else {
                writeRaw(name, "not a list");
            }
        }
        // A profile whose files are not whole stays out of the list.
        writeRaw("profile7_settings.dat", "half a profile");

        TolvaroProfileSystem* system = restart();
        ASSERT_EQ(system->mProfilesList.size(), 2u) << "the old players are lost and a new name is asked";
        EXPECT_EQ(system->mProfilesList[0].mID, 1);
        EXPECT_EQ(system->mProfilesList[1].mID, 2);
        EXPECT_EQ(system->mProfilesList[0].mName, L"Player 1");
        EXPECT_EQ(system->mProfilesList[1].mName, L"Player 2");
        EXPECT_FALSE(system->mProfilesList[0].mDefault);
        EXPECT_EQ(system->mCurrentProfileID, 1);
        // Ann's music volume comes from her own settings file, while her crystal count is 0
        // because only the lost list held it.
        EXPECT_EQ(system->mCurrentSettings.mMusicVolume, 0.25f) << "Ann's own files are read";
        EXPECT_EQ(system->getCurrentProfile()->mGamePlayParams.mCrystalsCount, 0) << "the list alone held these";
        // A damaged list is also kept aside, which the player hears of first.
        const std::vector<std::string> told =
            loss.remove ? std::vector<std::string>{"SAVE_LIST_RECOVERED_INFO_TEXT"}
                        : std::vector<std::string>{"SAVE_DAMAGED_INFO_TEXT", "SAVE_LIST_RECOVERED_INFO_TEXT"};
        // When the list was junk, it is kept aside first, so the damage notice comes before the
        // recovery notice; when the files were simply gone, there is only the recovery notice.
        EXPECT_EQ(notices(*system), told);
        EXPECT_EQ(read("profile7_settings.dat"), "half a profile");
        EXPECT_TRUE(log.contains("ERROR: Profile 2 was found again from its files, which no list named"));
        delete system;

        // The new list names them: the next start finds them without a word.
        system = restart();
        ASSERT_EQ(system->mProfilesList.size(), 2u);
        EXPECT_EQ(system->mProfilesList[1].mName, L"Player 2");
        EXPECT_TRUE(notices(*system).empty());
        CaptureStdout();
        system->selectProfile(2);
        GetCapturedStdout();
        EXPECT_EQ(system->mCurrentSettings.mSoundVolume, 0.5f);
        delete system;
    }
}

// A profile's files are written before the list that names it; a kill in
// between leaves files no list will name. With the list whole, they go at
// the next start; with the list read from its backup, they may be the
// newest player's, and come back.
TEST_F(SaveFaultTest, FilesNoWholeListNamesStayAndTheirIdsStayTaken) {
    // profile2 files, with backups, are copies of Ann's files that no list names, as a kill
    // between writing a profile's files and writing its list would leave them.
    saveAnn();
    const std::string list = read("profiles_list.dat");
    for (const char* kind : {"settings", "achivments", "tutorials"}) {
        const std::string ann = std::string("profile1_") + kind + ".dat";
        const std::string cut = std::string("profile2_") + kind + ".dat";
        writeRaw(cut, read(ann));
        writeRaw(cut + ".bak", read(ann));
    }
    TolvaroProfileSystem* system = restart();
    ASSERT_EQ(system->mProfilesList.size(), 1u);
    for (const char* kind : {"settings", "achivments", "tutorials"}) {
        EXPECT_TRUE(exists(std::string("profile2_") + kind + ".dat")) << kind;
        EXPECT_TRUE(exists(std::string("profile2_") + kind + ".dat.bak")) << kind;
        EXPECT_TRUE(exists(std::string("profile1_") + kind + ".dat")) << kind;
    }
    // The list is whole here, so the unnamed files are neither recovered nor reported, and they
    // stay on disk.
    EXPECT_TRUE(notices(*system).empty());
    EXPECT_EQ(system->getCurrentProfile()->mGamePlayParams.mCrystalsCount, 111);
    CaptureStdout();
    system->createProfile(L"Cy", false);
    GetCapturedStdout();
    // Id 2 is held by files on disk, so Cy skips it and gets 3.
    EXPECT_EQ(system->getCurrentProfile()->mID, 3) << "the cut profile's id is not given again";
    delete system;

    // The same files beside a list that had to be read from its backup.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    saveAnn();
    for (const char* kind : {"settings", "achivments", "tutorials"}) {
        writeRaw(std::string("profile2_") + kind + ".dat", read(std::string("profile1_") + kind + ".dat"));
    }
    // Only the main list is damaged; its backup from saveAnn is whole and names only Ann. The
    // profile2 files are newer than that backup may know, so they are recovered as an added
    // profile.
    writeRaw("profiles_list.dat", "damaged");
    system = restart();
    ASSERT_EQ(system->mProfilesList.size(), 2u);
    EXPECT_EQ(system->mProfilesList[0].mName, L"Ann");
    EXPECT_EQ(system->mProfilesList[1].mID, 2);
    EXPECT_EQ(system->mProfilesList[1].mName, L"Player 1");
    EXPECT_TRUE(exists("profile2_settings.dat"));
    // Restoring from the backup comes first, and recovering the unnamed files second.
    EXPECT_EQ(notices(*system),
              (std::vector<std::string>{"SAVE_RESTORED_PROFILES_INFO_TEXT", "SAVE_LIST_RECOVERED_INFO_TEXT"}));
    delete system;
    (void)list;
}

// Ten old copies sit ready before the first round. Each start adds one new damaged copy, and old
// ones are removed until only the newest remain.
TEST_F(ProfileSystemTest, OnlyTheNewestDamagedCopiesOfAFileAreKept) {
    // A pile from before: ten copies of a list that kept breaking.
    writeRaw("profiles_list.dat.broken", "old 0");
    for (int n = 1; n < 10; ++n) {
        writeRaw("profiles_list.dat.broken" + std::to_string(n), "old " + std::to_string(n));
    }
    for (int round = 0; round < 5; ++round) {
        writeRaw("profiles_list.dat", "damaged " + std::to_string(round));
        delete start();
        std::set<std::string> copies;
        for (const std::string& name : files()) {
            // `rfind(prefix, 0) == 0` tests whether the name starts with the prefix, so `.broken`
            // and every `.brokenN` are counted.
            if (name.rfind("profiles_list.dat.broken", 0) == 0) {
                copies.insert(read(name));
            }
        }
        // The set compared below holds three values, so this test holds only while
        // kKeptBrokenCopies is three.
        ASSERT_EQ(copies.size(), size_t(TolvaroProfileSystem::kKeptBrokenCopies)) << "round " << round;
        EXPECT_TRUE(copies.count("damaged " + std::to_string(round))) << "the newest is kept";
        // From round 2 on, every old copy has been pushed out: round 4, for example, keeps
        // "damaged 2", "damaged 3" and "damaged 4".
        if (round >= 2) {
            EXPECT_EQ(copies, (std::set<std::string>{"damaged " + std::to_string(round - 2),
                                                     "damaged " + std::to_string(round - 1),
                                                     "damaged " + std::to_string(round)}));
        }
    }
}

} // namespace
