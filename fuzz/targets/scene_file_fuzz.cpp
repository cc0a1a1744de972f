// A scene file: built into a node tree by the scene loader (plain, sprite,
// text, particle, sound and camera nodes, keyframes, children, markers),
// then played for a few frames and deleted.
#include "fuzz_support.h"

#include "particles/particle_system.h"
#include "scene/scene_loader.h"
#include "scene/scene_node.h"
#include "sprite.h"
#include "sprite_manager.h"
#include "texture_manager.h"
#include "xml_cached_files_manager.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KXFuzz::setUp();
    if (!KX::SpriteManager<KX::Sprite>::instance()) {
        // The services the node kinds ask for; the sprites, fonts, effects and
        // sounds a mutated file names are not there, which the nodes survive.
        new KX::TextureManager;
        new KX::XmlCachedFilesManager;
        new KX::SpriteManager<KX::Sprite>;
        new KX::ParticleSystem;
    }
    KXFuzz::writeContentFile("fuzz_scene_xml", "fuzz_scene.xml", data, size);
    KXFuzz::guarded([&] {
        std::unique_ptr<AE::ISceneNode> root(AE::loadScene("fuzz_scene_xml"));
        if (!root) {
            return;
        }
        root->play(true);
        for (int frame = 0; frame < 30; ++frame) {
            root->update(1.0f / 10.0f);
        }
    });
    return 0;
}
