// The totem bar of the level screen: one icon per totem and, over the icon
// of the selected totem, a short video of it drawn with an alpha channel.
// Selecting plays the totem's intro and then its loop; firing plays its
// activation; a deselection or the end of the activation shrinks the video
// away while the icon fades back.
#pragma once

#include "game/powerups/totems_manager.h"
#include "game/shell/save_game_serializer.h"
#include "game/shell/state_helper.h"
#include "vector2.h"

#include <string>
#include <vector>

namespace AE {
class ISceneNode;
}

namespace KX {
class AlphaVideo;
class VideoSurface;
} // namespace KX

namespace M3 {

class Match3GameExtension;

struct IconFade {
    AE::ISceneNode* mNode = nullptr;
    float mFrom = 1.0f;
    float mTo = 0.0f;
    float mElapsed = 0.0f;
    float mDuration = 0.25f;
    float mDelay = 0.0f;
};

class TotemsPanel : public ITotemsManagerStateListener, public StateHelper {
public:
    enum Phase { Idle = 0, Intro = 1, Loop = 2, Activation = 3, Shrinking = 4, BackToIdle = 5 };
    enum VideoSet { IntroVideo = 0, LoopVideo = 1, ActivationVideo = 2, kVideoSets = 3 };
    static constexpr float kShrinkDuration = 0.125f;
    static constexpr float kFadeDuration = 0.25f;
    // The icon of a fired totem comes back after its activation video.
    static constexpr float kActivationFadeDelay = 2.0f;
    static constexpr float kVideoScale = 1.5f;

    struct Parameters : public ISaveGameRecord {
        virtual ~Parameters() = default;
        int save(SaveGameOutputSerializer& out) override;
        int load(SaveGameInputSerializer& in) override;
        // The stored members in stored order, for save() and load() alike.
        template <class Io> int fields(Io& io);

        KX::Vector2<float> mRedTotemSurfaceOffset;
        KX::Vector2<float> mGreenTotemSurfaceOffset;
        KX::Vector2<float> mBlueTotemSurfaceOffset;
        KX::Vector2<float> mPurpleTotemSurfaceOffset;
        KX::Vector2<float> mOrangeTotemSurfaceOffset;
        KX::Vector2<float> mYellowTotemSurfaceOffset;
        KX::Vector2<float> mWhiteTotemSurfaceOffset;
    };

    struct Video {
        KX::VideoSurface* mColour = nullptr;
        KX::VideoSurface* mAlpha = nullptr;
        KX::AlphaVideo* mPair = nullptr;
    };

    explicit TotemsPanel(Match3GameExtension* game);
    ~TotemsPanel() override;
    TotemsPanel(const TotemsPanel&) = delete;
    TotemsPanel& operator=(const TotemsPanel&) = delete;

    void update(float dt);
    void render();

    void onTotemSelected(int index) override;
    void onTotemDeselected(int index) override;
    void onTotemActivated(int index) override;
    void onTotemsReset() override;
    void onStateChanged(int32_t previous, int32_t next) override;

    // The resource name of video n (1 intro, 2 loop, 3 activation) of a
    // totem at an upgrade level (clamped to 0..4); empty for a bad index.
    static std::string videoName(int index, int level, int n, bool alpha);
    void loadTotemVideos(int index);
    void rewindVideos(int index);
    KX::Vector2<float> surfaceOffset(int index) const;

    const Video* getVideo(int index, int set) const;
    int getCurrentTotem() const { return mCurrentTotem; }
    AE::ISceneNode* getIcon(int index) const;
    const std::vector<IconFade>& getFades() const { return mFades; }
    bool isPreloaded() const { return mPreloaded; }
    const KX::Vector2<float>& getBarCentre() const { return mBarCentre; }
    AE::ISceneNode* getScene() const { return mScene; }

    Parameters mParameters;

private:
    void addFade(int index, float from, float to, float delay);
    void layoutVideos();
    void destroyVideo(Video& video);
    void destroyVideos(int index);
    bool videoEnded(int set) const;
    void drawVideo(int set);

    Match3GameExtension* mGame;
    TotemsManager* mManager = nullptr;
    AE::ISceneNode* mScene = nullptr;
    AE::ISceneNode* mIcons[TotemsManager::kSlots] = {};
    Video mVideos[kVideoSets][TotemsManager::kSlots];
    KX::Vector2<float> mBarCentre;
    int mCurrentTotem = 0;
    std::vector<IconFade> mFades;
    int mPreloadCounter = 0;
    bool mPreloaded = false;
    // Totems whose videos were opened: the preload skips totems the player
    // lacks (they can never be selected), and a totem gained during the level
    // opens its videos on its first selection.
};

} // namespace M3
