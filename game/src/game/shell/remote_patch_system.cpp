/*
 * Reads patch_info.dat through the save-file reader and applies the list it holds. Applying writes
 * the list back through save().
 */
#include "game/shell/remote_patch_system.h"

#include "game/shell/save_game_input_serializer.h"
#include "game/shell/save_game_output_serializer.h"

namespace M3 {

namespace {
const char* const kFileName = "patch_info.dat";
const int kVersion = 0;
} // namespace

void RemotePatchSystem::create() {
    if (instance()) {
        return;
    }
    (new RemotePatchSystem)->load();
}

int RemotePatchSystem::load() {
    SaveGameInputSerializer in;
    // A missing or unreadable list leaves mPatchInfo empty and nothing applied.
    if (in.loadFile(kFileName, kVersion) != 0) {
        return 1;
    }
    in.loadObject("PatchInfo", mPatchInfo);
    mPatchInfo.apply(*this);
    return 0;
}

void RemotePatchSystem::save() {
    SaveGameOutputSerializer out;
    out.saveObject("PatchInfo", mPatchInfo);
    out.saveFile(kFileName, kVersion);
}

} // namespace M3
