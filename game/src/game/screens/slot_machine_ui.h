// The slot machine window on the map: one chip per spin, three reels that
// stop one after another on the symbols the draw dealt, and the payout of
// crystals, chips and masks, or the jackpot once three masks are collected.
#pragma once

#include "rect.h"
#include "scene/marker.h"

#include <memory>
#include <vector>

namespace AE {
class ISceneNode;
}

namespace KX {
class UIWidget;
}

namespace M3 {

struct AppInputEvent;
struct ProfileGameplayParams;
class SlotMachineDraw;

class SlotMachineUI : public AE::MarkerListener {
public:
    static constexpr int kRewardMarkers = 3;
    static constexpr float kMaxReelTime = 3.0f;

    struct SlotValue {
        int value = 0;
        int frame = 0;
    };

    // The map interface that owns the machine opens it and feeds it every frame.
    SlotMachineUI();
    ~SlotMachineUI() override;
    SlotMachineUI(const SlotMachineUI&) = delete;
    SlotMachineUI& operator=(const SlotMachineUI&) = delete;

    void show();
    void update(float dt);
    // 1 when the event started a spin.
    int onInput(const AppInputEvent& event);
    void spin();
    void btnCloseClick();
    void onMarkerFinished(AE::Marker* marker) override;

    // Reads "slot_machine_config_xml" into mSlotValues; the text form is for
    // the tests and for a file already in memory.
    void readConfig();
    void readConfig(const char* text, size_t size);

    KX::UIWidget* mWindow = nullptr;
    KX::Rect mDrumBox;
    KX::Rect mLeverBox;
    AE::ISceneNode* mScene = nullptr;
    AE::Marker* mPlayMarker = nullptr;
    float mPlayDuration = 0.0f;
    AE::ISceneNode* mFinalSlots[3] = {};
    AE::ISceneNode* mSlotsNode = nullptr;
    AE::ISceneNode* mReels[3] = {};
    float mReelTimers[3] = {};
    AE::ISceneNode* mBountyText = nullptr;
    int mWindowWinnings = 0;
    AE::ISceneNode* mTokensText = nullptr;
    AE::ISceneNode* mMaskNodes[3] = {};
    AE::ISceneNode* mHandle = nullptr;
    float mSpinTimer = 0.0f;
    bool mSpinning = false;
    AE::Marker* mJackpotRollMarker = nullptr;
    AE::Marker* mJackpotMarker = nullptr;
    bool mJackpotPlaying = false;
    float mJackpotTimer = 0.0f;
    AE::Marker* mRewardMarkers[kRewardMarkers] = {};
    SlotMachineDraw* mDraw = nullptr;
    std::vector<SlotValue> mSlotValues;
    int mSpinSound = 0;
    bool mNoTokensShown = false;
    bool mReelStopped[3] = {};

private:
    void build();
    void stopReels();
    void showResult(int reel);
    // Shows the awards of a payout: the reward marker for their number, the
    // ribbon and the amount of each.
    void presentPayout(int crystals, int masks, int tokens);
    void refreshTexts();
    void refreshTokensText();
    void refreshMasks();
    void playMarker(const char* name);
    bool rewardRunning() const;
};

} // namespace M3
