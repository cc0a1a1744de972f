// The patch list: content files of the per-user folder that stand in for
// packaged files of the same resource name in package "default".
#pragma once

#include "game/shell/save_game_serializer.h"

#include <string>
#include <vector>

namespace M3 {

class RemotePatchSystem;

// "music.ogg" -> "music_ogg": the last "." becomes "_"; a name without one is
// kept as it is.
std::string toResourceName(const std::string& fileName);

// False for names that would reach outside the per-user folder: empty names,
// absolute paths, drive letters and any ".." component.
bool isSafePatchFileName(const std::string& fileName);

struct PatchInfo : ISaveGameRecord {
    struct PatchFileInfo : ISaveGameRecord {
        std::string mFileName;

        virtual ~PatchFileInfo() = default;
        int save(SaveGameOutputSerializer& out) override;
        int load(SaveGameInputSerializer& in) override;
        // The stored members in stored order, for save() and load() alike.
        template <class Io> int fields(Io& io);
    };

    std::vector<PatchFileInfo> mPatchFilesInfo;

    virtual ~PatchInfo() = default;
    int save(SaveGameOutputSerializer& out) override;
    int load(SaveGameInputSerializer& in) override;
    // The stored members in stored order, for save() and load() alike.
    template <class Io> int fields(Io& io);

    // Rebuilds the file index, enters every listed file that is safe and
    // present over the packaged entry of its resource name, then saves the
    // list through the patch system.
    void apply(RemotePatchSystem& system);
};

} // namespace M3
