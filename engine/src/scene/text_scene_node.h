// The scene node that shows a line or block of text in an interface font:
// a text area with alignment and spacing, word wrap, a character limit, a
// clip rectangle, optional lookup of the text as a localisation key, optional
// shrinking of one-line text to its area, optional styling from a named font
// preset, and the stencil and distortion roles of the sprite node.
#pragma once

#include "matrix3.h"
#include "scene/scene_node.h"

#include <string>

namespace KX {
class UIFont;
}

namespace AE {

class TextSceneNodeData : public ISceneNodeData {
public:
    TextSceneNodeData() = default;
    TextSceneNodeData(const TextSceneNodeData&) = delete;
    TextSceneNodeData& operator=(const TextSceneNodeData&) = delete;
    ~TextSceneNodeData() override {
        delete[] mText;
        delete[] mPresetName;
    }
    int getTypeId() const override { return 175; }

    KX::Vector2<float> mTextArea;
    KX::Vector2<float> mClipLT;
    KX::Vector2<float> mClipRB;
    bool mWordWrap = false;
    bool mClipping = false;
    bool mPixelPrec = true;
    bool mLocaleEnable = false;
    float mXCoeff = 0.0f;
    float mYCoeff = 0.0f;
    int mVAlign = 0;
    int mHAlign = 0;
    int mMaxChar = -1;
    int mTextBytes = 0;
    int mPresetNameBytes = 0;
    bool mUsePreset = false;
    bool mDistortion = false;
    bool mAutoScale = false;
    char16_t* mText = nullptr;
    char* mPresetName = nullptr;
};

class TextSceneNode : public ISceneNode {
public:
    TextSceneNode(const std::string& fontName, const std::wstring& text);
    ~TextSceneNode() override;

    int getType() const override { return 4; }
    void updateDerived(float dt) override;
    KX::Vector2<float> getSize() const override;
    void setSize(const KX::Vector2<float>& size) override { mTextArea = size; }
    void storeKey(int frame) override;
    void setKey(int frame, const IFrameData& data) override;
    ISceneNode* clone(ISceneNode* newParent) const override;
    IFrameData* createFrameData(int frame, bool inWorld) override;
    void setNodeData(const ISceneNodeData& data) override;
    ISceneNodeData* createNodeData(bool fromMatrices) override;
    void getNodeData(ISceneNodeData& data, bool fromMatrices) const override;
    void writeState(KX::IBinaryStream& stream, bool fromMatrices) const override;
    bool readState(KX::IBinaryStream& stream) override;
    // The stored members in stream order (see scene/node_fields.h).
    template <class Node, class Io> static void fields(Node& node, Io& io);
    void render() override;

    // One character per byte: digits, ASCII names and localisation keys.
    void setText(const std::string& text);
    void refreshText();
    void setFont(const std::string& fontName);
    void setUsePreset(bool on);
    KX::UIFont* getFont() const { return mFont; }

    std::wstring mText;
    std::wstring mDisplayText;
    KX::Vector2<float> mTextArea;
    KX::Vector2<float> mLayoutArea;
    KX::UIFont* mFont = nullptr;
    std::string mPresetName;
    bool mWordWrap = false;
    bool mClipping = false;
    float mXCoeff = 0.0f;
    float mYCoeff = 0.0f;
    int mVAlign = 0;
    int mHAlign = 0;
    KX::Vector2<float> mClipLT;
    KX::Vector2<float> mClipRB;
    bool mPixelPrec = true;
    int mMaxChar = -1;
    bool mLocaleEnable = false;
    bool mUsePreset = false;
    bool mStencil = false;
    bool mDistortion = false;
    bool mAutoScale = false;
    KX::Matrix3 mDrawMatrix;

protected:
    TextSceneNode(const TextSceneNode& source);

private:
    void bindTextParameters();
    void unbindTextParameters();
    bool loadPreset();

    bool mTextBound = false;
};

} // namespace AE
