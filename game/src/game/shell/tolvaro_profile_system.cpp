#include "game/shell/tolvaro_profile_system.h"

#include "game/shell/achivments_system.h"

#include "game/shell/save_file_codec.h"
#include "game/shell/save_game_input_serializer.h"
#include "game/shell/save_game_output_serializer.h"
#include "game/shell/tutorial_hooks.h"
#include "game/shell/window_mode.h"

#include "application.h"
#include "file_system.h"
#include "log_system.h"
#include "sound_system/sound_manager.h"

#include "kx_files.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <system_error>
#include <vector>


namespace M3 {

namespace {

const char* const kListFile = "profiles_list.dat";
const char* const kListNode = "profileListSerializer";
const char* const kProfilesKey = "TolvaroProfileSystem_mProfilesList";
const char* const kAchivmentsKey = "AchivmentsSystem_mAchivmentsList";

// The id in "profile<id>_<kind>.dat", or -1 for any other name.
int32_t profileIdOfFile(const std::string& name) {
    if (name.rfind("profile", 0) != 0 || name.size() < 12 || name.compare(name.size() - 4, 4, ".dat") != 0) {
        return -1;
    }
    const char* digits = name.c_str() + 7;
    char* end = nullptr;
    const long id = std::strtol(digits, &end, 10);
    if (end == digits || *end != '_' || id < 0 || id > INT32_MAX - 1) {
        return -1;
    }
    return int32_t(id);
}

} // namespace

int TolvaroProfileSystem::ProfileListSerializer::save(SaveGameOutputSerializer& out) {
    out.saveList(kProfilesKey, mSystem.mProfilesList);
    out.saveInt("TolvaroProfileSystem_mCurrentProfileID", mSystem.mCurrentProfileID);
    return out.saveInt("TolvaroProfileSystem_mLastCreatedProfileId", mSystem.mLastCreatedProfileId);
}

int TolvaroProfileSystem::ProfileListSerializer::load(SaveGameInputSerializer& in) {
    // Each item is read into the record of its index.
    mProfiles = mSystem.mProfilesList;
    mListRead = in.loadList(kProfilesKey, mProfiles) == 0;
    in.loadInt("TolvaroProfileSystem_mCurrentProfileID", mCurrentProfileID);
    return in.loadInt("TolvaroProfileSystem_mLastCreatedProfileId", mLastCreatedProfileId);
}

int TolvaroProfileSystem::ProfileSettingsSerializer::save(SaveGameOutputSerializer& out) {
    return out.saveObject("TolvaroProfileSystem_mCurrentSettings", mSettings);
}

int TolvaroProfileSystem::ProfileSettingsSerializer::load(SaveGameInputSerializer& in) {
    return in.loadObject("TolvaroProfileSystem_mCurrentSettings", mSettings);
}

// The achievements live in their own system, which may not exist: then an
// empty list is written, and nothing is read.
int TolvaroProfileSystem::ProfileAchivmentsSerializer::save(SaveGameOutputSerializer& out) {
    AchivmentsSystem* achivments = AchivmentsSystem::instance();
    if (!achivments) {
        return out.saveList(kAchivmentsKey, std::vector<int32_t>());
    }
    achivments->mProgressMode = true;
    const int result = achivments->saveList(out, kAchivmentsKey);
    achivments->mProgressMode = false;
    return result;
}

int TolvaroProfileSystem::ProfileAchivmentsSerializer::load(SaveGameInputSerializer& in) {
    AchivmentsSystem* achivments = AchivmentsSystem::instance();
    if (!achivments) {
        return 0;
    }
    achivments->mProgressMode = true;
    const int result = achivments->loadList(in, kAchivmentsKey);
    achivments->mProgressMode = false;
    return result;
}

TolvaroProfileSystem::TolvaroProfileSystem() {
    // What a writer killed mid-save left behind; the files it was replacing are whole.
    std::string folder;
    KX::FileSystem::checkInstance()->getUserDataFolder(folder);
    KXP::removeTemporaryFiles(folder);
    bool listRead = loadProfilesList();
    // Files a list read whole does not name stay where they are; their ids
    // stay taken.
    if ((!listRead || mListRestored) && recoverUnlistedProfiles()) {
        // The list lost its latest generation, or both: the profiles whose
        // files are whole come back, and the list naming them is written.
        listRead = true;
        addNotice("SAVE_LIST_RECOVERED_INFO_TEXT");
        saveProfilesList();
    }
    if (listRead) {
        loadProfileData(mCurrentProfileID);
        applySettings();
        return;
    }
    if (mProfilesList.empty()) {
        createDefaultProfile();
    }
}

TolvaroProfileSystem::~TolvaroProfileSystem() = default;

void TolvaroProfileSystem::createDefaultProfile() {
    createProfile(L"Player", true);
    applySettings();
}

void TolvaroProfileSystem::createProfile(const std::wstring& name, bool isDefault) {
    int32_t replacedId = -1;
    if (!isDefault) {
        saveProfileData(mCurrentProfileID);
        if (mProfilesList.size() == 1 && mProfilesList.front().mDefault) {
            replacedId = mProfilesList.front().mID;
            mProfilesList.clear();
        }
    }
    Profile profile;
    profile.mName = name;
    profile.mDefault = isDefault;
    profile.mID = nextFreeId();
    if (profile.mID > mLastCreatedProfileId) {
        mLastCreatedProfileId = profile.mID;
    }
    mProfilesList.push_back(profile);

    if (isDefault) {
        mCurrentProfileID = profile.mID;
        mCurrentSettings = ProfileSettings();
    } else {
        selectProfile(profile.mID);
        saveProfileData(mCurrentProfileID);
    }
    // Replaced files go after the list: before it, a cut-short save left the old list's current profile without its files.
    if (replacedId >= 0) {
        mDeletedProfileIds.push_back(replacedId);
    }
    saveProfilesList();
}

void TolvaroProfileSystem::deleteProfile(int32_t id) {
    for (size_t i = 0; i < mProfilesList.size(); ++i) {
        if (mProfilesList[i].mID != id) {
            continue;
        }
        mProfilesList.erase(mProfilesList.begin() + std::ptrdiff_t(i));
        if (id == mCurrentProfileID && !mProfilesList.empty()) {
            mCurrentProfileID = mProfilesList.front().mID;
            loadProfileData(mCurrentProfileID);
            applySettings();
        }
        // The list without it goes to disk first: a game ended before the
        // next save found the profile back without its files. Its files go
        // only once that list is written, so the list on disk never names a
        // profile whose files are gone; an end in between leaves them unnamed
        // with their id taken.
        mDeletedProfileIds.push_back(id);
        saveProfilesList();
        return;
    }
    deleteProfileFiles(id);
}

void TolvaroProfileSystem::selectProfile(int32_t id) {
    for (const Profile& profile : mProfilesList) {
        if (profile.mID == id) {
            mCurrentProfileID = id;
            loadProfileData(id);
            applySettings();
            return;
        }
    }
}

Profile* TolvaroProfileSystem::getCurrentProfile() {
    for (Profile& profile : mProfilesList) {
        if (profile.mID == mCurrentProfileID) {
            return &profile;
        }
    }
    return nullptr;
}

bool TolvaroProfileSystem::loadProfileData(int32_t id) {
    const bool settings = loadSettings(id);
    const bool achivments = loadAchivments(id);
    const bool tutorials = loadTutorials(id);
    return settings && achivments && tutorials;
}

void TolvaroProfileSystem::saveProfileData(int32_t id) {
    saveAchivments(id);
    saveSettings(id);
    saveTutorials(id);
}

std::string TolvaroProfileSystem::profileFileName(int32_t id, const char* kind) {
    char name[64];
    std::snprintf(name, sizeof(name), "profile%i_%s.dat", int(id), kind);
    return name;
}

namespace {

// The damaged copies of a save file, oldest first: "<name>.broken" is number
// 0 and "<name>.broken<n>" number n, each one numbered past all before it.
std::vector<std::pair<long, std::string>> brokenCopies(const std::string& path) {
    std::vector<std::pair<long, std::string>> copies;
    const std::filesystem::path file(path);
    const std::string prefix = file.filename().string() + ".broken";
    std::error_code error;
    for (std::filesystem::directory_iterator it(file.parent_path(), error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0 || name.size() > prefix.size() + 9 ||
            name.find_first_not_of("0123456789", prefix.size()) != std::string::npos) {
            continue;
        }
        const long number = name.size() == prefix.size() ? 0 : std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        copies.emplace_back(number, it->path().string());
    }
    std::sort(copies.begin(), copies.end());
    return copies;
}

} // namespace

bool TolvaroProfileSystem::keepBrokenFile(const char* fileName) {
    const std::string path = SaveFileCodec::fullPath(fileName);
    std::vector<std::pair<long, std::string>> copies = brokenCopies(path);
    const long number = copies.empty() ? 0 : copies.back().first + 1;
    const std::string aside = number == 0 ? path + ".broken" : path + ".broken" + std::to_string(number);
    if (number <= 999999999 && KXP::renameFile(path, aside) == 0) {
        KX::writeLog("ERROR: The save file %s is damaged and was kept as %s", path.c_str(), aside.c_str());
        // They must not pile up without end: the oldest beyond the newest
        // few go.
        copies.emplace_back(number, aside);
        for (size_t i = 0; i + kKeptBrokenCopies < copies.size(); ++i) {
            if (KXP::removeFile(copies[i].second) == 0) {
                KX::writeLog("The damaged copy %s was removed: the newest %i are kept", copies[i].second.c_str(),
                             kKeptBrokenCopies);
            }
        }
        return true;
    }
    KX::writeLog("ERROR: The save file %s is damaged and could not be kept aside", path.c_str());
    return false;
}

std::vector<int32_t> TolvaroProfileSystem::unlistedProfileIds() const {
    std::set<int32_t> listed;
    for (const Profile& profile : mProfilesList) {
        listed.insert(profile.mID);
    }
    std::set<int32_t> found;
    std::string folder;
    KX::FileSystem::checkInstance()->getUserDataFolder(folder);
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const int32_t id = profileIdOfFile(it->path().filename().string());
        if (id >= 0 && !listed.count(id)) {
            found.insert(id);
        }
    }
    return std::vector<int32_t>(found.begin(), found.end());
}

bool TolvaroProfileSystem::recoverUnlistedProfiles() {
    int recovered = 0;
    for (int32_t id : unlistedProfileIds()) {
        // Whole: each of the three files, or its backup, passes every check.
        bool whole = true;
        for (const char* kind : {"settings", "achivments", "tutorials"}) {
            const std::string name = profileFileName(id, kind);
            SaveGameInputSerializer in;
            whole = whole && (in.loadFile(name.c_str(), kSaveVersion) == 0 ||
                              in.loadFile((name + ".bak").c_str(), kSaveVersion) == 0);
        }
        if (!whole) {
            continue;
        }
        // The name lived in the list alone: the player gets one that no
        // profile has.
        std::wstring name;
        for (int n = 1; name.empty(); ++n) {
            name = L"Player " + std::to_wstring(n);
            for (const Profile& profile : mProfilesList) {
                if (profile.mName == name) {
                    name.clear();
                }
            }
        }
        Profile profile;
        profile.mName = name;
        profile.mDefault = false;
        profile.mID = id;
        mProfilesList.push_back(profile);
        if (id > mLastCreatedProfileId) {
            mLastCreatedProfileId = id;
        }
        KX::writeLog("ERROR: Profile %i was found again from its files, which no list named", int(id));
        ++recovered;
    }
    if (recovered > 0 && !getCurrentProfile()) {
        mCurrentProfileID = mProfilesList.front().mID;
    }
    return recovered > 0;
}

int TolvaroProfileSystem::loadSaveFile(SaveGameInputSerializer& in, const std::string& name, const char* restoredKey,
                                       const std::function<bool(SaveGameInputSerializer&)>& accept) {
    mListRestored = false;
    const int result = in.loadFile(name.c_str(), kSaveVersion);
    if (result == 0 && (!accept || accept(in))) {
        mProtectedFiles.erase(name);
        return 0;
    }
    mListRestored = true;
    const bool damaged = result != 2;
    if (damaged && !keepBrokenFile(name.c_str())) {
        mProtectedFiles.insert(name);
    }
    const std::string backup = name + ".bak";
    if (!KXP::fileExists(SaveFileCodec::fullPath(backup.c_str()))) {
        if (damaged) {
            addNotice("SAVE_DAMAGED_INFO_TEXT");
        }
        return damaged ? 1 : 2;
    }
    if (in.loadFile(backup.c_str(), kSaveVersion) == 0 && (!accept || accept(in))) {
        KX::writeLog("ERROR: The save file %s was restored from %s", name.c_str(), backup.c_str());
        addNotice(restoredKey);
        return 0;
    }
    // Both generations are bad: the player starts this record afresh and the
    // damaged files stay on disk for them.
    addNotice("SAVE_DAMAGED_INFO_TEXT");
    return 1;
}

bool TolvaroProfileSystem::writeSaveFile(SaveGameOutputSerializer& out, const std::string& name) {
    // A file we could not read may hold progress; try again to move it aside.
    if (mProtectedFiles.count(name) && keepBrokenFile(name.c_str())) {
        mProtectedFiles.erase(name);
    }
    // What the player is told was not saved: the file's path, or its name
    // alone when there is no folder of the player's own to save in.
    std::string path = SaveFileCodec::fullPath(name.c_str());
    if (path.empty()) {
        path = name;
    }
    if (!mProtectedFiles.count(name) && out.saveFile(name.c_str(), kSaveVersion) == 0) {
        mUnsavedFiles.erase(std::remove(mUnsavedFiles.begin(), mUnsavedFiles.end(), path), mUnsavedFiles.end());
        if (mUnsavedChanges && !mRewriting) {
            // Earlier saves were lost: what the player has now goes to disk
            // whole, and a later failure is news again.
            mUnsavedChanges = false;
            mRewriting = true;
            saveAll();
            mRewriting = false;
            if (!mUnsavedChanges) {
                mSaveFailureTold = false;
                mUnsavedFiles.clear();
            }
        }
        return true;
    }
    mUnsavedChanges = true;
    if (std::find(mUnsavedFiles.begin(), mUnsavedFiles.end(), path) == mUnsavedFiles.end()) {
        mUnsavedFiles.push_back(path);
    }
    if (!mSaveFailureTold) {
        mSaveFailureTold = true;
        addNotice("SAVE_FAILED_INFO_TEXT");
    }
    return false;
}

void TolvaroProfileSystem::addNotice(const char* key) {
    for (const std::string& waiting : mNotices) {
        if (waiting == key) {
            return;
        }
    }
    mNotices.push_back(key);
}

std::string TolvaroProfileSystem::takeNotice() {
    if (mNotices.empty()) {
        return std::string();
    }
    std::string key = mNotices.front();
    mNotices.erase(mNotices.begin());
    return key;
}

bool TolvaroProfileSystem::loadSettings(int32_t id) {
    SaveGameInputSerializer in;
    if (loadSaveFile(in, profileFileName(id, "settings"), "SAVE_RESTORED_SETTINGS_INFO_TEXT") != 0) {
        mCurrentSettings = ProfileSettings();
        return false;
    }
    ProfileSettingsSerializer serializer(mCurrentSettings);
    in.loadObject(kListNode, serializer);
    return true;
}

void TolvaroProfileSystem::saveSettings(int32_t id) {
    SaveGameOutputSerializer out;
    ProfileSettingsSerializer serializer(mCurrentSettings);
    out.saveObject(kListNode, serializer);
    writeSaveFile(out, profileFileName(id, "settings"));
}

bool TolvaroProfileSystem::loadAchivments(int32_t id) {
    // Fresh from the configuration: after another profile's shorter file, entries came back undefined and unlocked.
    if (AchivmentsSystem* achivments = AchivmentsSystem::instance()) {
        achivments->reset();
    }
    SaveGameInputSerializer in;
    if (loadSaveFile(in, profileFileName(id, "achivments"), "SAVE_RESTORED_ACHIEVEMENTS_INFO_TEXT") != 0) {
        return false;
    }
    ProfileAchivmentsSerializer serializer;
    in.loadObject(kListNode, serializer);
    return true;
}

void TolvaroProfileSystem::saveAchivments(int32_t id) {
    SaveGameOutputSerializer out;
    ProfileAchivmentsSerializer serializer;
    out.saveObject(kListNode, serializer);
    writeSaveFile(out, profileFileName(id, "achivments"));
}

bool TolvaroProfileSystem::loadTutorials(int32_t id) {
    SaveGameInputSerializer in;
    const int result = loadSaveFile(in, profileFileName(id, "tutorials"), "SAVE_RESTORED_TUTORIALS_INFO_TEXT");
    // After a failed read the tutorial sees an empty document and starts
    // the profile with every lesson unseen.
    if (TutorialHooks* tutorial = TutorialHooks::current()) {
        tutorial->loadState(in);
    }
    return result == 0;
}

void TolvaroProfileSystem::saveTutorials(int32_t id) {
    SaveGameOutputSerializer out;
    if (TutorialHooks* tutorial = TutorialHooks::current()) {
        tutorial->saveState(out);
    }
    writeSaveFile(out, profileFileName(id, "tutorials"));
}

bool TolvaroProfileSystem::loadProfilesList() {
    SaveGameInputSerializer in;
    ProfileListSerializer serializer(*this);
    // A list that parsed but holds no readable profile list is as broken as
    // one that failed its checks.
    auto accept = [&](SaveGameInputSerializer& file) {
        serializer.mCurrentProfileID = mCurrentProfileID;
        serializer.mLastCreatedProfileId = mLastCreatedProfileId;
        file.loadObject(kListNode, serializer);
        return serializer.mListRead;
    };
    if (loadSaveFile(in, kListFile, "SAVE_RESTORED_PROFILES_INFO_TEXT", accept) != 0) {
        reserveUsedIds();
        return false;
    }
    mProfilesList.swap(serializer.mProfiles);
    mCurrentProfileID = serializer.mCurrentProfileID;
    mLastCreatedProfileId = serializer.mLastCreatedProfileId;
    reserveUsedIds();
    return true;
}

bool TolvaroProfileSystem::saveProfilesList() {
    SaveGameOutputSerializer out;
    ProfileListSerializer serializer(*this);
    out.saveObject(kListNode, serializer);
    if (!writeSaveFile(out, kListFile)) {
        return false;
    }
    if (mDeletedProfileIds.empty()) {
        return true;
    }
    // The backup beside the list still names the deleted profiles: it takes
    // this generation too before their files go, or a list restored from it
    // would bring one back without its files.
    if (!writeSaveFile(out, kListFile)) {
        return false;
    }
    // Neither list on disk names them any more. A save within the write (the
    // rewrite after earlier failures) may have taken them already.
    std::vector<int32_t> deleted;
    deleted.swap(mDeletedProfileIds);
    for (int32_t id : deleted) {
        deleteProfileFiles(id);
    }
    return true;
}

void TolvaroProfileSystem::saveAll() {
    saveProfilesList();
    saveProfileData(mCurrentProfileID);
}

void TolvaroProfileSystem::reserveUsedIds() {
    if (mLastCreatedProfileId < -1) {
        mLastCreatedProfileId = -1;
    }
    for (const Profile& profile : mProfilesList) {
        if (profile.mID > mLastCreatedProfileId) {
            mLastCreatedProfileId = profile.mID;
        }
    }
    // Files of profiles that no readable list names any more still hold a
    // player's progress: a new profile must not take their id.
    std::string folder;
    KX::FileSystem::checkInstance()->getUserDataFolder(folder);
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const int32_t id = profileIdOfFile(it->path().filename().string());
        if (id > mLastCreatedProfileId) {
            mLastCreatedProfileId = id;
        }
    }
    // Two records with one id would share their files.
    std::set<int32_t> seen;
    for (Profile& profile : mProfilesList) {
        if (profile.mID < 0 || !seen.insert(profile.mID).second) {
            profile.mID = nextFreeId();
            if (profile.mID > mLastCreatedProfileId) {
                mLastCreatedProfileId = profile.mID;
            }
            seen.insert(profile.mID);
        }
    }
}

int32_t TolvaroProfileSystem::nextFreeId() const {
    if (mLastCreatedProfileId < INT32_MAX) {
        return mLastCreatedProfileId + 1;
    }
    // A list that claims the last possible id: take the lowest id that
    // neither a profile nor any data file uses.
    for (int32_t id = 0; id < INT32_MAX; ++id) {
        bool used = false;
        for (const Profile& profile : mProfilesList) {
            used = used || profile.mID == id;
        }
        for (const char* kind : {"achivments", "tutorials", "settings"}) {
            used = used || std::filesystem::exists(SaveFileCodec::fullPath(profileFileName(id, kind).c_str()));
        }
        if (!used) {
            return id;
        }
    }
    return INT32_MAX;
}

void TolvaroProfileSystem::applySettings() {
    requestFullscreen(mCurrentSettings.mFullscreen);
    if (Application* application = Application::current()) {
        application->mCustomCursor = mCurrentSettings.mSystemCursor ? 0 : 1;
    }
    if (KX::SoundManager* sound = KX::SoundManager::instance()) {
        sound->setMusicVolume(mCurrentSettings.mMusicVolume);
        sound->setSoundVolume(mCurrentSettings.mSoundVolume);
    }
}

void TolvaroProfileSystem::deleteProfileFiles(int32_t id) {
    for (const char* kind : {"achivments", "tutorials", "settings"}) {
        const std::string path = SaveFileCodec::fullPath(profileFileName(id, kind).c_str());
        // The backup first: a deletion cut short never leaves a lone backup to be restored.
        KXP::removeFile(SaveFileCodec::backupPath(path));
        KXP::removeFile(path);
    }
}

} // namespace M3
