// An Ogg Theora video: opened by a video surface (headers, picture size,
// planes), then decoded frame by frame on a hand-stepped clock, each frame
// converted as the surface converts it for drawing.
#include "fuzz_support.h"

#include "kx_platform.h"
#include "sprite.h"
#include "sprite_manager.h"
#include "texture_manager.h"
#include "video_surface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KXFuzz::setUp();
    KXP::setTestClock(true);
    if (!KX::TextureManager::instance()) {
        // The planes' textures and sprites are asked for at open; without a device they
        // are never made, and the surface decodes all the same.
        new KX::TextureManager;
        new KX::SpriteManager<KX::Sprite>;
    }
    KXFuzz::writeContentFile("fuzz_ogv", "fuzz.ogv", data, size);
    KXFuzz::guarded([&] {
        KX::VideoSurface surface;
        if (surface.open("fuzz_ogv") != 0) {
            return;
        }
        for (int step = 0; step < 40 && surface.isOpen() && !surface.isEnded(); ++step) {
            // A whole second per step: every update is due a frame.
            KXP::advanceTestClock(1.0);
            surface.update();
            // Nothing uploads here; the frame is taken as drawn. A stream
            // that failed has closed the surface, and its planes went with it.
            if (KX::VideoSurfaceData* planes = surface.getData()) {
                for (KX::VideoPlane& plane : planes->planes) {
                    plane.newFrame = false;
                }
            }
        }
        surface.close();
    });
    return 0;
}
