// Keeps animated scenes fitted to the part of the virtual screen that the
// window shows: each registered node is anchored to the visible area's edges
// (or left where it was) and, on request, scaled with it, once for landscape
// and once for portrait screens, and placed anew when the screen turns.
#pragma once

#include "engine_notification_dispatcher.h"
#include "vector2.h"

#include <cstdint>
#include <vector>

namespace AE {
class ISceneNode;
}

namespace M3 {

struct ScreenView;

class SceneAligment : public KX::NotificationListenerInterface {
public:
    enum HorizontalAnchor { KeepX = 0, LeftEdge = 1, RightEdge = 2, CurrentX = 3 };
    enum VerticalAnchor { KeepY = 0, TopEdge = 1, BottomEdge = 2, Top = 3 };

    struct AlignedNode {
        AE::ISceneNode* mNode = nullptr;
        int32_t mHorizontal = 0;
        int32_t mVertical = 0;
        KX::Vector2<float> mRegisteredPosition;
        uint8_t mScaleWithScreen = 0;
        KX::Vector2<float> mScaleFactor = KX::Vector2<float>(1.0f, 1.0f);
        KX::Vector2<float> mOffset;
        uint8_t mPlacedByAnchor = 1;
        uint8_t mUnusedFlag = 0;
        uint8_t mFitToVisible = 0;
    };

    SceneAligment();
    ~SceneAligment() override;
    SceneAligment(const SceneAligment&) = delete;
    SceneAligment& operator=(const SceneAligment&) = delete;

    void notify(const KX::EngineEvent* event) override;

    void addNode(int horizontal, int vertical, AE::ISceneNode* node, bool scaleWithScreen, bool unusedFlag,
                 bool fitToVisible, float offsetX, float offsetY);
    void removeNode(AE::ISceneNode* node);
    void alignLandscape(AlignedNode& record);
    void alignPortrait(AlignedNode& record);
    void checkOrientation();

    // The same placements for a given screen.
    static void alignLandscape(AlignedNode& record, const ScreenView& view);
    static void alignPortrait(AlignedNode& record, const ScreenView& view);
    static void checkOrientation(SceneAligment& aligment, const ScreenView& view);
    // The extent of a node and the sprites below it; a node's scale is
    // divided by scaleDivisor (the factor the screen scaled it by).
    static KX::Vector2<float> measureNode(AE::ISceneNode* node, float scaleDivisor);

    uint8_t mLandscape = 1;
    std::vector<AlignedNode> mNodes;
    KX::Vector2<int32_t> mClientSize;
    KX::Vector2<int32_t> mRenderTargetSize;
    KX::Vector2<float> mExtraOffset;

private:
    static void align(AlignedNode& record, const ScreenView& view, bool landscape);
};

} // namespace M3
