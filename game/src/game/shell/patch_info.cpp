#include "game/shell/patch_info.h"

#include "game/shell/remote_patch_system.h"
#include "game/shell/save_game_input_serializer.h"
#include "game/shell/save_game_output_serializer.h"

#include "file_system.h"
#include "log_system.h"

#include <filesystem>

namespace M3 {

std::string toResourceName(const std::string& fileName) {
    std::string name = fileName;
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) {
        name[dot] = '_';
    }
    return name;
}

bool isSafePatchFileName(const std::string& fileName) {
    if (fileName.empty() || fileName[0] == '/' || fileName[0] == '\\') {
        return false;
    }
    // "C:..." is absolute on Windows, where the list may have been written.
    if (fileName.size() >= 2 && fileName[1] == ':') {
        return false;
    }
    size_t start = 0;
    while (start <= fileName.size()) {
        size_t end = fileName.find_first_of("/\\", start);
        if (end == std::string::npos) {
            end = fileName.size();
        }
        if (fileName.compare(start, end - start, "..") == 0 && end - start == 2) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

template <class Io> int PatchInfo::PatchFileInfo::fields(Io& io) {
    return io.field("mFileName", mFileName);
}

int PatchInfo::PatchFileInfo::save(SaveGameOutputSerializer& out) { return fields(out); }

int PatchInfo::PatchFileInfo::load(SaveGameInputSerializer& in) { return fields(in); }

template <class Io> int PatchInfo::fields(Io& io) {
    return io.field("mPatchFilesInfo", mPatchFilesInfo);
}

int PatchInfo::save(SaveGameOutputSerializer& out) { return fields(out); }

int PatchInfo::load(SaveGameInputSerializer& in) { return fields(in); }

void PatchInfo::apply(RemotePatchSystem& system) {
    KX::FileSystem* fs = KX::FileSystem::checkInstance();
    // Entries of an earlier apply must not outlive a list that dropped them.
    fs->loadFilesLocationInfo();
    std::string folder;
    fs->getUserDataFolder(folder);
    for (const PatchFileInfo& info : mPatchFilesInfo) {
        // The list is plain data in a user-writable folder: it must not point
        // the game at files elsewhere on the machine.
        if (folder.empty() || !isSafePatchFileName(info.mFileName)) {
            KX::writeLog("WARNING: Patch file name '%s' refused", info.mFileName.c_str());
            continue;
        }
        const std::string path = folder + info.mFileName;
        std::error_code error;
        // A missing patch would hide the packaged file that still works.
        if (!std::filesystem::is_regular_file(path, error)) {
            KX::writeLog("WARNING: Patch file %s is missing; the packaged file stays", path.c_str());
            continue;
        }
        fs->registerFullPath("default", toResourceName(info.mFileName), path);
    }
    system.save();
}

} // namespace M3
