#include "scene/text_scene_node.h"

#include "animationeditor/scene_node_animation.h"
#include "binary_stream.h"
#include "config_manager.h"
#include "file_system.h"
#include "lua_script_2.h"
#include "render_system_dx8.h"
#include "scene/frame_data.h"
#include "scene/sprite_scene_node.h"
#include "string_helpers.h"
#include "ui/text_manager.h"
#include "ui/ui_font.h"
#include "ui/ui_font_manager.h"

#include <cstring>

namespace AE {

TextSceneNode::TextSceneNode(const std::string& fontName, const std::wstring& text) : mText(text) {
    setUsePreset(false);
    setFont(fontName);
    refreshText();
}

TextSceneNode::TextSceneNode(const TextSceneNode& source) : ISceneNode(source), mPresetName(source.mPresetName) {
    setUsePreset(source.mUsePreset);
    mText = source.mText;
    mTextArea = source.mTextArea;
    setFont(source.mFileName);
    mWordWrap = source.mWordWrap;
    mClipping = source.mClipping;
    mXCoeff = source.mXCoeff;
    mYCoeff = source.mYCoeff;
    mHAlign = source.mHAlign;
    mVAlign = source.mVAlign;
    mClipLT = source.mClipLT;
    mClipRB = source.mClipRB;
    mPixelPrec = source.mPixelPrec;
    mMaxChar = source.mMaxChar;
    mLocaleEnable = source.mLocaleEnable;
    mStencil = source.mStencil;
    mDistortion = source.mDistortion;
    mAutoScale = source.mAutoScale;
    refreshText();
}

TextSceneNode::~TextSceneNode() {
    if (KX::UIFontManager* fonts = KX::UIFontManager::instance()) {
        fonts->releaseFont(mFont);
    }
    mFont = nullptr;
}

ISceneNode* TextSceneNode::clone(ISceneNode* newParent) const {
    TextSceneNode* copy = new TextSceneNode(*this);
    cloneSubtree(copy, newParent);
    return copy;
}

void TextSceneNode::bindTextParameters() {
    if (mTextBound) {
        return;
    }
    mAnimation->bindParameter("textArea", &mTextArea);
    mAnimation->bindParameter("maxChar", &mMaxChar, true);
    mAnimation->bindParameter("xcoeff", &mXCoeff);
    mAnimation->bindParameter("ycoeff", &mYCoeff);
    mAnimation->bindParameter("halign", &mHAlign, false);
    mAnimation->bindParameter("valign", &mVAlign, false);
    mAnimation->bindParameter("clipLT", &mClipLT);
    mAnimation->bindParameter("clipRB", &mClipRB);
    mTextBound = true;
}

void TextSceneNode::unbindTextParameters() {
    if (!mTextBound) {
        return;
    }
    mAnimation->unbindParameter("textArea", &mTextArea);
    mAnimation->unbindParameter("maxChar", &mMaxChar);
    mAnimation->unbindParameter("xcoeff", &mXCoeff);
    mAnimation->unbindParameter("ycoeff", &mYCoeff);
    mAnimation->unbindParameter("halign", &mHAlign);
    mAnimation->unbindParameter("valign", &mVAlign);
    mAnimation->unbindParameter("clipLT", &mClipLT);
    mAnimation->unbindParameter("clipRB", &mClipRB);
    mTextBound = false;
}

// ---------------------------------------------------------------- text, font, preset

void TextSceneNode::setText(const std::string& text) {
    mText.clear();
    for (unsigned char c : text) {
        mText.push_back(wchar_t(c));
    }
    refreshText();
}

void TextSceneNode::refreshText() {
    if (!mLocaleEnable) {
        mDisplayText = mText;
        return;
    }
    KX::TextManager* texts = KX::TextManager::instance();
    mDisplayText = texts != nullptr ? texts->getText(KX::toNarrow(mText)) : std::wstring(L"!ERROR!");
}

void TextSceneNode::setFont(const std::string& fontName) {
    KX::FileSystem* files = KX::FileSystem::instance();
    KX::UIFontManager* fonts = KX::UIFontManager::instance();
    if (files == nullptr || fonts == nullptr || fontName.empty()) {
        return;
    }
    KX::ConfigManager* config = KX::ConfigManager::instance();
    bool known = config != nullptr && files->isRegistered(config->mCurrentLanguage, fontName);
    if (!known && !files->isRegistered("default", fontName)) {
        return;
    }
    KX::UIFont* font = fonts->getFont(fontName);
    fonts->releaseFont(mFont);
    mFont = font;
    mFileName = fontName;
}

bool TextSceneNode::loadPreset() {
    KX::UIFontManager* fonts = KX::UIFontManager::instance();
    if (fonts == nullptr) {
        return false;
    }
    KX::LuaScript script;
    if (!script.load("font_presets_lua", fonts->getFontPackage().c_str())) {
        return false;
    }
    if (!script.openTable(mPresetName.c_str())) {
        return false;
    }
    // Only the fields a preset names replace the node's values.
    script.getInt("halign", &mHAlign);
    script.getInt("valign", &mVAlign);
    script.getFloat("xcoeff", &mXCoeff);
    script.getFloat("ycoeff", &mYCoeff);
    float wordWrap = 0.0f;
    if (script.getFloat("wordWrap", &wordWrap)) {
        mWordWrap = wordWrap != 0.0f;
    }
    KX::Color color;
    if (script.getColor("color", &color)) {
        mColor = color;
    }
    std::string font;
    if (script.getString("font", &font)) {
        setFont(font);
    }
    script.closeTable();
    return true;
}

void TextSceneNode::setUsePreset(bool on) {
    mUsePreset = on;
    if (!on) {
        bindTextParameters();
        return;
    }
    unbindTextParameters();
    if (!loadPreset()) {
        setUsePreset(false);
    }
}

// ---------------------------------------------------------------- update and drawing

KX::Vector2<float> TextSceneNode::getSize() const {
    if (mTextArea.x == 0.0f && mTextArea.y == 0.0f) {
        return KX::Vector2<float>(64.0f, 64.0f);
    }
    return mTextArea;
}

void TextSceneNode::updateDerived(float dt) {
    ISceneNode::updateDerived(dt);
    mDrawMatrix = mWorldMatrix;
    mLayoutArea = mTextArea;
    if (mFont == nullptr || mWordWrap || !mAutoScale || !(mTextArea.x > 0.0f)) {
        return;
    }
    size_t n = mDisplayText.size();
    if (mMaxChar >= 0 && size_t(mMaxChar) < n) {
        n = size_t(mMaxChar);
    }
    const wchar_t* begin = mDisplayText.c_str();
    float width = mFont->measureWidth(begin, begin + n, mXCoeff);
    if (width > mTextArea.x) {
        float k = mTextArea.x / width;
        mDrawMatrix.m[0][0] *= k;
        mDrawMatrix.m[1][1] *= k;
        mLayoutArea.x *= 1.0f / k;
    }
}

void TextSceneNode::render() {
    if (mFont == nullptr || !mVisible || mText.empty()) {
        return;
    }
    applyCamera();
    mFont->colour = mWorldColor;
    KX::RenderSystem* rs = KX::RenderSystem::instance();
    bool masked = mStencil && beginMaskedDrawing(this);
    if (mDistortion && rs != nullptr) {
        rs->beginDistortionLayer();
    }
    float tx = mDrawMatrix.m[2][0];
    float ty = mDrawMatrix.m[2][1];
    KX::Rect clip(tx + mClipLT.x, ty + mClipLT.y, tx + mClipRB.x, ty + mClipRB.y);
    mFont->drawTextTransformed(mLayoutArea, mDrawMatrix, mDisplayText, mWordWrap, mHAlign, mVAlign, mXCoeff, mYCoeff,
                               mClipping, clip, mPixelPrec, mMaxChar);
    if (masked && rs != nullptr) {
        rs->endMask();
    }
    if (mDistortion && rs != nullptr) {
        rs->endDistortionLayer();
    }
}

// ---------------------------------------------------------------- keys

void TextSceneNode::storeKey(int frame) {
    ISceneNode::storeKey(frame);
    SceneNodeAnimation& track = *mAnimation;
    int index = track.keyIndexOfFrame(frame);
    if (index < 0) {
        return; // a frame the track refused
    }
    unsigned i = unsigned(index);
    track.getVector2Key("textArea", i) = mTextArea;
    track.getIntKey("maxChar", i) = mMaxChar;
    track.getFloatKey("xcoeff", i) = mXCoeff;
    track.getFloatKey("ycoeff", i) = mYCoeff;
    track.getIntKey("halign", i) = mHAlign;
    track.getIntKey("valign", i) = mVAlign;
    track.getVector2Key("clipLT", i) = mClipLT;
    track.getVector2Key("clipRB", i) = mClipRB;
}

void TextSceneNode::setKey(int frame, const IFrameData& data) {
    ISceneNode::setKey(frame, data);
    SceneNodeAnimation& track = *mAnimation;
    int index = track.keyIndexOfFrame(frame);
    if (index < 0) {
        return; // a frame the track refused
    }
    unsigned i = unsigned(index);
    if (const TextFrameData* text = dynamic_cast<const TextFrameData*>(&data)) {
        track.getVector2Key("textArea", i) = text->mTextArea;
        track.getIntKey("maxChar", i) = text->mMaxChar;
        track.getFloatKey("xcoeff", i) = text->mXCoeff;
        track.getFloatKey("ycoeff", i) = text->mYCoeff;
        track.getIntKey("halign", i) = text->mHAlign;
        track.getIntKey("valign", i) = text->mVAlign;
        track.getVector2Key("clipLT", i) = text->mClipLT;
        track.getVector2Key("clipRB", i) = text->mClipRB;
    } else if (i > 0) {
        track.getVector2Key("textArea", i) = track.getVector2Key("textArea", i - 1);
        track.getIntKey("maxChar", i) = track.getIntKey("maxChar", i - 1);
        track.getFloatKey("xcoeff", i) = track.getFloatKey("xcoeff", i - 1);
        track.getFloatKey("ycoeff", i) = track.getFloatKey("ycoeff", i - 1);
        track.getIntKey("halign", i) = track.getIntKey("halign", i - 1);
        track.getIntKey("valign", i) = track.getIntKey("valign", i - 1);
        track.getVector2Key("clipLT", i) = track.getVector2Key("clipLT", i - 1);
        track.getVector2Key("clipRB", i) = track.getVector2Key("clipRB", i - 1);
    } else {
        track.getVector2Key("textArea", i) = mTextArea;
        track.getIntKey("maxChar", i) = mMaxChar;
        track.getFloatKey("xcoeff", i) = mXCoeff;
        track.getFloatKey("ycoeff", i) = mYCoeff;
        track.getIntKey("halign", i) = mHAlign;
        track.getIntKey("valign", i) = mVAlign;
        track.getVector2Key("clipLT", i) = mClipLT;
        track.getVector2Key("clipRB", i) = mClipRB;
    }
}

IFrameData* TextSceneNode::createFrameData(int frame, bool inWorld) { return new TextFrameData(this, frame, inWorld); }

// ---------------------------------------------------------------- snapshots

void TextSceneNode::getNodeData(ISceneNodeData& data, bool fromMatrices) const {
    ISceneNode::getNodeData(data, fromMatrices);
    TextSceneNodeData* text = dynamic_cast<TextSceneNodeData*>(&data);
    if (text == nullptr) {
        return;
    }
    text->mTextArea = mTextArea;
    text->mClipLT = mClipLT;
    text->mClipRB = mClipRB;
    text->mWordWrap = mWordWrap;
    text->mClipping = mClipping;
    text->mPixelPrec = mPixelPrec;
    text->mLocaleEnable = mLocaleEnable;
    text->mXCoeff = mXCoeff;
    text->mYCoeff = mYCoeff;
    text->mVAlign = mVAlign;
    text->mHAlign = mHAlign;
    text->mMaxChar = mMaxChar;
    text->mUsePreset = mUsePreset;
    text->mDistortion = mDistortion;
    text->mAutoScale = mAutoScale;
    delete[] text->mText;
    text->mText = new char16_t[mText.size() + 1];
    for (size_t k = 0; k < mText.size(); ++k) {
        text->mText[k] = char16_t(mText[k]);
    }
    text->mText[mText.size()] = 0;
    text->mTextBytes = int((mText.size() + 1) * 2);
    delete[] text->mPresetName;
    text->mPresetName = new char[mPresetName.size() + 1];
    std::memcpy(text->mPresetName, mPresetName.c_str(), mPresetName.size() + 1);
    text->mPresetNameBytes = int(mPresetName.size() + 1);
}

void TextSceneNode::setNodeData(const ISceneNodeData& data) {
    ISceneNode::setNodeData(data);
    const TextSceneNodeData* text = dynamic_cast<const TextSceneNodeData*>(&data);
    if (text == nullptr) {
        return;
    }
    mTextArea = text->mTextArea;
    mClipLT = text->mClipLT;
    mClipRB = text->mClipRB;
    mWordWrap = text->mWordWrap;
    mClipping = text->mClipping;
    mPixelPrec = text->mPixelPrec;
    mLocaleEnable = text->mLocaleEnable;
    mXCoeff = text->mXCoeff;
    mYCoeff = text->mYCoeff;
    mVAlign = text->mVAlign;
    mHAlign = text->mHAlign;
    mMaxChar = text->mMaxChar;
    mDistortion = text->mDistortion;
    mAutoScale = text->mAutoScale;
    if (text->mPresetName != nullptr) {
        mPresetName = text->mPresetName;
    }
    setUsePreset(text->mUsePreset);
    refreshText();
}

ISceneNodeData* TextSceneNode::createNodeData(bool fromMatrices) {
    TextSceneNodeData* data = new TextSceneNodeData();
    getNodeData(*data, fromMatrices);
    return data;
}

// ---------------------------------------------------------------- state stream

namespace {

void writeFlag(KX::IBinaryStream& stream, bool value) { KX::writeRaw(stream, uint8_t(value ? 1 : 0)); }

bool readFlag(KX::IBinaryStream& stream, bool& value) {
    uint8_t byte = 0;
    bool ok = KX::readRaw(stream, byte);
    value = byte != 0;
    return ok;
}

void writeVector(KX::IBinaryStream& stream, const KX::Vector2<float>& v) {
    KX::writeRaw(stream, v.x);
    KX::writeRaw(stream, v.y);
}

bool readVector(KX::IBinaryStream& stream, KX::Vector2<float>& v) {
    return KX::readRaw(stream, v.x) && KX::readRaw(stream, v.y);
}

} // namespace

void TextSceneNode::writeState(KX::IBinaryStream& stream, bool fromMatrices) const {
    writeFlag(stream, mUsePreset);
    ISceneNode::writeState(stream, fromMatrices);
    KX::writeWString(stream, mText);
    KX::writeCString(stream, mPresetName);
    writeVector(stream, mTextArea);
    writeVector(stream, mClipLT);
    writeVector(stream, mClipRB);
    writeFlag(stream, mWordWrap);
    writeFlag(stream, mClipping);
    writeFlag(stream, mPixelPrec);
    writeFlag(stream, mLocaleEnable);
    KX::writeRaw(stream, mXCoeff);
    KX::writeRaw(stream, mYCoeff);
    KX::writeRaw(stream, int32_t(mVAlign));
    KX::writeRaw(stream, int32_t(mHAlign));
    KX::writeRaw(stream, int32_t(mMaxChar));
    writeFlag(stream, mStencil);
    writeFlag(stream, mDistortion);
    writeFlag(stream, mAutoScale);
}

bool TextSceneNode::readState(KX::IBinaryStream& stream) {
    bool usePreset = false;
    bool ok = readFlag(stream, usePreset);
    ok = ok && ISceneNode::readState(stream);
    ok = ok && KX::readWString(stream, mText);
    ok = ok && KX::readCString(stream, mPresetName);
    if (!ok) {
        return false;
    }
    setUsePreset(usePreset);
    ok = readVector(stream, mTextArea);
    ok = ok && readVector(stream, mClipLT);
    ok = ok && readVector(stream, mClipRB);
    ok = ok && readFlag(stream, mWordWrap);
    ok = ok && readFlag(stream, mClipping);
    ok = ok && readFlag(stream, mPixelPrec);
    ok = ok && readFlag(stream, mLocaleEnable);
    ok = ok && KX::readRaw(stream, mXCoeff);
    ok = ok && KX::readRaw(stream, mYCoeff);
    ok = ok && KX::readRaw(stream, mVAlign);
    ok = ok && KX::readRaw(stream, mHAlign);
    ok = ok && KX::readRaw(stream, mMaxChar);
    ok = ok && readFlag(stream, mStencil);
    ok = ok && readFlag(stream, mDistortion);
    ok = ok && readFlag(stream, mAutoScale);
    if (!mUsePreset) {
        std::string fontName = mFileName;
        setFont(fontName);
    }
    refreshText();
    return ok;
}

} // namespace AE
