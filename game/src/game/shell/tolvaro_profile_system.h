// The player's named profiles: which one is current, the current profile's
// settings, and the save files of the per-user folder that keep them
// ("profiles_list.dat" and, per profile id, "profile%i_settings.dat",
// "profile%i_achivments.dat", "profile%i_tutorials.dat").
//
// The player's progress is what this game keeps, so a file that fails its
// checks is never overwritten: it is renamed aside (".broken", ".broken1", ...,
// the newest few kept) and the log says so, and the previous good generation
// kept beside every file ("<name>.bak") is read in its place; profile ids
// never reuse the files of a profile that still has them on disk. Profile
// files that a whole list does not name were left by a profile's creation or
// deletion cut short; they stay, their ids taken. When the list itself is
// lost, the profiles whose files are whole come back into a new one. A save
// path that holds anything but a regular file (a FIFO, a device) is damaged. What the player
// must hear of (a restored file, saves that fail) waits as a text key for the
// screens to show.
#pragma once

#include "game/shell/profile.h"
#include "game/shell/profile_settings.h"

#include "singleton.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace M3 {

class TolvaroProfileSystem : public KX::Singleton<TolvaroProfileSystem> {
public:
    static constexpr int32_t kSaveVersion = 11;

    // Writes or reads the profile list and the two ids.
    class ProfileListSerializer : public ISaveGameRecord {
    public:
        explicit ProfileListSerializer(TolvaroProfileSystem& system) : mSystem(system) {}
        virtual ~ProfileListSerializer() = default;
        int save(SaveGameOutputSerializer& out) override;
        int load(SaveGameInputSerializer& in) override;

        // What load read; the system takes it only when the whole list was read.
        std::vector<Profile> mProfiles;
        int32_t mCurrentProfileID = 0;
        int32_t mLastCreatedProfileId = -1;
        bool mListRead = false;

    private:
        TolvaroProfileSystem& mSystem;
    };

    class ProfileSettingsSerializer : public ISaveGameRecord {
    public:
        explicit ProfileSettingsSerializer(ProfileSettings& settings) : mSettings(settings) {}
        virtual ~ProfileSettingsSerializer() = default;
        int save(SaveGameOutputSerializer& out) override;
        int load(SaveGameInputSerializer& in) override;

    private:
        ProfileSettings& mSettings;
    };

    // The achievement progress list of the achievement system (empty without
    // one), read and written with its progress flag set.
    class ProfileAchivmentsSerializer : public ISaveGameRecord {
    public:
        virtual ~ProfileAchivmentsSerializer() = default;
        int save(SaveGameOutputSerializer& out) override;
        int load(SaveGameInputSerializer& in) override;
    };

    // Loads the list and the current profile, or makes the first profile.
    TolvaroProfileSystem();
    // Writes nothing.
    ~TolvaroProfileSystem() override;

    // Adds a profile and saves the list; a named profile becomes current and
    // its files are written, and it replaces a lone automatic "Player".
    void createProfile(const std::wstring& name, bool isDefault);
    // Removes the profile, saves the list and then removes its files; while
    // the list cannot be written, the files stay until a list is. Deleting
    // the current profile makes the first one current; after the last one
    // there is no current profile. An id no profile has only loses its files.
    void deleteProfile(int32_t id);
    // Makes a profile current, loads its data and applies its settings; an
    // unknown id does nothing.
    void selectProfile(int32_t id);
    // The profile whose id is current, or null. Valid until the next create,
    // delete or list load.
    Profile* getCurrentProfile();

    bool loadProfileData(int32_t id);
    void saveProfileData(int32_t id);
    bool loadSettings(int32_t id);
    void saveSettings(int32_t id);
    bool loadAchivments(int32_t id);
    void saveAchivments(int32_t id);
    bool loadTutorials(int32_t id);
    void saveTutorials(int32_t id);
    bool loadProfilesList();
    // False when the file could not be written (the old one stays). Once it
    // is written, the files of the profiles deleted since the last list go.
    bool saveProfilesList();
    // What the window's closing saves: the list and the current profile's files.
    void saveAll();

    // The text key of the oldest notice the player has not seen yet, removed
    // from the queue; empty when there is none.
    std::string takeNotice();
    // True while the last save of some file failed: what the player changed
    // since is not on disk.
    bool hasUnsavedChanges() const { return mUnsavedChanges; }
    // The save files whose last write failed, by full path, in the order
    // they first failed: what is lost if the game ends now.
    const std::vector<std::string>& getUnsavedFiles() const { return mUnsavedFiles; }

    // Hands the current settings to the window, the cursor and the sound.
    void applySettings();
    // Deletes the three data files of the id; missing files are no error.
    void deleteProfileFiles(int32_t id);

    // "profile%i_<kind>.dat".
    static std::string profileFileName(int32_t id, const char* kind);
    // Renames a save file that failed its checks to "<name>.broken", or
    // "<name>.broken<n>" numbered past the copies already there, logs it and
    // removes the oldest copies beyond the newest few. False when it could
    // not be moved.
    static bool keepBrokenFile(const char* fileName);
    // How many damaged copies of one file stay on disk, the newest.
    static constexpr int kKeptBrokenCopies = 3;

    std::vector<Profile> mProfilesList;
    ProfileSettings mCurrentSettings;
    int32_t mCurrentProfileID = 0;
    int32_t mLastCreatedProfileId = -1;

private:
    // Raises mLastCreatedProfileId past every id in the list and every id
    // that has data files on disk, and gives duplicate ids fresh ones.
    void reserveUsedIds();
    // The id the next profile gets: past the last one made, or, once no
    // larger id exists, the lowest one nothing uses.
    int32_t nextFreeId() const;
    // Adds the automatic "Player" profile as current and applies the defaults.
    void createDefaultProfile();
    // Reads a save file into in, and accept (when given) takes its contents:
    // a file that is damaged, unreadable or refused by accept is kept aside
    // and its backup read instead, and the player is told with restoredKey.
    // 0 when either was read, 2 when neither exists, 1 when nothing good is left.
    int loadSaveFile(SaveGameInputSerializer& in, const std::string& name, const char* restoredKey,
                     const std::function<bool(SaveGameInputSerializer&)>& accept = nullptr);
    // Writes a save file unless it stands in for one that could not be read
    // or moved aside; the first failure of a session is told to the player,
    // and the first success after a failure writes everything again.
    bool writeSaveFile(SaveGameOutputSerializer& out, const std::string& name);
    void addNotice(const char* key);
    // The ids that have data files on disk but no profile in the list.
    std::vector<int32_t> unlistedProfileIds() const;
    // Adds a profile for every unlisted id whose three files are whole;
    // true when any came back.
    bool recoverUnlistedProfiles();

    std::vector<std::string> mNotices;
    // Files found unreadable that could not be moved aside: never overwritten.
    std::set<std::string> mProtectedFiles;
    // The last file read was not the file itself (its backup, or nothing).
    bool mListRestored = false;
    bool mSaveFailureTold = false;
    bool mUnsavedChanges = false;
    std::vector<std::string> mUnsavedFiles;
    bool mRewriting = false;
    // Profiles removed from the list whose files wait for a list without
    // them to be on disk.
    std::vector<int32_t> mDeletedProfileIds;
};

} // namespace M3
