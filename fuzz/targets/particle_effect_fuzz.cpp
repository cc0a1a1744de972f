// A particle effect file: read into an effect the way the particle system
// reads one, prepared, copied, and run for a few frames so that every value
// the file gave is used.
#include "fuzz_support.h"

#include "particles/particle_fx.h"
#include "particles/particle_system.h"
#include "sprite.h"
#include "sprite_manager.h"
#include "xml_cached_files_manager.h"
#include "xml_iarchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KXFuzz::setUp();
    if (!KX::ParticleSystem::instance()) {
        // Emitters look their sprites up through the cache and the sprite
        // manager; the names a mutated file gives find nothing there.
        new KX::XmlCachedFilesManager;
        new KX::SpriteManager<KX::Sprite>;
        new KX::ParticleSystem;
    }
    KX::ParticleSystem* system = KX::ParticleSystem::checkInstance();
    system->setUpdateActiveEffects(false);
    // Released copies are deleted, never pooled: each input is a new file.
    system->setPoolLimit(0);
    KXFuzz::guarded([&] {
        KX::ParticleFX* loaded = nullptr;
        {
            KX::XmlIArchive archive(reinterpret_cast<const char*>(data), size);
            archive.load(KX::nvp<KX::ParticleFX*>("ParticleFX", &loaded));
        }
        if (!loaded) {
            return;
        }
        loaded->onLoaded();
        KX::ParticleFX* running = system->cloneParticleFX(loaded);
        for (int frame = 0; frame < 20; ++frame) {
            running->update(0.05f);
        }
        system->releaseParticleFX(running);
        delete loaded;
    });
    return 0;
}
