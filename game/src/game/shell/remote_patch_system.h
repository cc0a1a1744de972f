// Reads the patch list "patch_info.dat" of the per-user folder once at start
// and enters its files into the file system.
#pragma once

#include "game/shell/patch_info.h"

#include "singleton.h"

namespace M3 {

class RemotePatchSystem : public KX::Singleton<RemotePatchSystem> {
public:
    RemotePatchSystem() = default;
    ~RemotePatchSystem() override = default;

    // Creates the instance and applies the list, once.
    static void create();

    // 0 when the list was read (and applied), 1 otherwise.
    int load();
    void save();

    PatchInfo mPatchInfo;
};

} // namespace M3
