/*
 * Displays a text string in an interface font and ties the text's layout values to the node's
 * animation track. Preset mode decides who owns the layout values. With presets off, the text
 * area, character limit, spacing, alignment and clip corners are bound to the track and keyed per
 * frame. With presets on, they are unbound and a preset table from the font package sets them; if
 * that preset cannot be loaded, the node falls back to presets off. Each update copies the world
 * matrix into a draw matrix, which auto-scale may shrink, and render draws with that matrix.
 * Snapshots and state streams share the member order of fields().
 */
#include "scene/text_scene_node.h"

#include "animationeditor/scene_node_animation.h"
#include "binary_stream.h"
#include "config_manager.h"
#include "file_system.h"
#include "lua_script_2.h"
#include "render_system_dx8.h"
#include "scene/frame_data.h"
#include "scene/node_fields.h"
#include "scene/sprite_scene_node.h"
#include "string_helpers.h"
#include "ui/text_manager.h"
#include "ui/ui_font.h"
#include "ui/ui_font_manager.h"

#include <cstring>

namespace AE {

// setUsePreset(false) binds the layout parameters to the animation before anything else, and
// refreshText runs last because mText is only final once the initialiser list is done.
TextSceneNode::TextSceneNode(const std::string& fontName, const std::wstring& text) : mText(text) {
    setUsePreset(false);
    setFont(fontName);
    refreshText();
}

// setUsePreset runs before the members are copied because, with a preset, loadPreset overwrites
// alignment, spacing, wrap and colour; the copies that follow bring back the source's values.
// mPresetName is copied in the initialiser list so the preset can be found. The font is taken
// again by file name rather than by sharing the pointer, so it stays null if that name is not
// registered.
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

// The font is released only while the font manager still exists.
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

// mTextBound guards against binding twice. The names here must match unbindTextParameters,
// storeKey and setKey.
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
    // Each byte is widened through unsigned char, so bytes above 127 become code points 128 to 255
    // rather than negative values. For example, byte 0xE9 becomes L'\xE9'.
    mText.clear();
    for (unsigned char c : text) {
        mText.push_back(wchar_t(c));
    }
    refreshText();
}

// Must be called again after mText or mLocaleEnable changes. With localisation on, the narrowed
// text is the lookup key, and "!ERROR!" is shown when there is no text manager.
void TextSceneNode::refreshText() {
    if (!mLocaleEnable) {
        mDisplayText = mText;
        return;
    }
    KX::TextManager* texts = KX::TextManager::instance();
    mDisplayText = texts != nullptr ? texts->getText(KX::toNarrow(mText)) : std::wstring(L"!ERROR!");
}

// An empty name, or a font registered neither for the current language nor for "default", leaves
// both mFont and mFileName unchanged. The new font is fetched before the old one is released.
void TextSceneNode::setFont(const std::string& fontName) {
    KX::UIFontManager* fonts = KX::UIFontManager::instance();
    if (fonts == nullptr || fontName.empty()) {
        return;
    }
    KX::FileSystem* files = KX::FileSystem::checkInstance();
    bool known = files->isRegistered(KX::ConfigManager::checkInstance()->mCurrentLanguage, fontName);
    if (!known && !files->isRegistered("default", fontName)) {
        return;
    }
    KX::UIFont* font = fonts->getFont(fontName);
    fonts->releaseFont(mFont);
    mFont = font;
    mFileName = fontName;
}

// Returns false, leaving every member untouched, when there is no font manager, the preset script
// fails to load, or there is no table named mPresetName. The table is closed only on the success
// path.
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
    // The preset stores wordWrap as a number, and any non-zero value turns wrapping on.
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

// A failed preset recurses once with false. That call rebinds the parameters, so the node ends in
// non-preset mode with mUsePreset false.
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
    // An area of zero in both axes reports 64 by 64, so an unsized node still has extent.
    if (mTextArea.x == 0.0f && mTextArea.y == 0.0f) {
        return KX::Vector2<float>(64.0f, 64.0f);
    }
    return mTextArea;
}

void TextSceneNode::updateDerived(float dt) {
    ISceneNode::updateDerived(dt);
    mDrawMatrix = mWorldMatrix;
    // The layout area is reset from mTextArea on every update, so a shrink from an earlier frame
    // never builds up.
    mLayoutArea = mTextArea;
    // Auto-scale only applies to a single line: it needs a font, word wrap off, and a positive
    // area width.
    if (mFont == nullptr || mWordWrap || !mAutoScale || !(mTextArea.x > 0.0f)) {
        return;
    }
    size_t n = mDisplayText.size();
    // A negative mMaxChar means no limit. Otherwise only the first mMaxChar characters are
    // measured.
    if (mMaxChar >= 0 && size_t(mMaxChar) < n) {
        n = size_t(mMaxChar);
    }
    const wchar_t* begin = mDisplayText.c_str();
    float width = mFont->measureWidth(begin, begin + n, mXCoeff);
    // Both axes shrink by the same factor while the layout width grows by its inverse. For
    // example, an area width of 200 and a measured width of 250 give k = 0.8, a layout width of
    // 250, and a drawn width of 200.
    if (width > mTextArea.x) {
        float k = mTextArea.x / width;
        mDrawMatrix.m[0][0] *= k;
        mDrawMatrix.m[1][1] *= k;
        mLayoutArea.x *= 1.0f / k;
    }
}

void TextSceneNode::render() {
    // The check is on mText, not mDisplayText, so an empty source text draws nothing even when a
    // lookup would return text.
    if (mFont == nullptr || !mVisible || mText.empty()) {
        return;
    }
    applyCamera();
    mFont->colour = mWorldColor;
    // The mask is only ended when beginMaskedDrawing found a mask ancestor and returned true.
    bool masked = mStencil && beginMaskedDrawing(this);
    if (mDistortion) {
        KX::RenderSystem::checkInstance()->beginDistortionLayer();
    }
    float tx = mDrawMatrix.m[2][0];
    float ty = mDrawMatrix.m[2][1];
    // Only the draw matrix's translation moves the clip corners, so rotation, scale and auto-scale
    // do not affect the clip rectangle.
    KX::Rect clip(tx + mClipLT.x, ty + mClipLT.y, tx + mClipRB.x, ty + mClipRB.y);
    mFont->drawTextTransformed(mLayoutArea, mDrawMatrix, mDisplayText, mWordWrap, mHAlign, mVAlign, mXCoeff, mYCoeff,
                               mClipping, clip, mPixelPrec, mMaxChar);
    if (masked) {
        KX::RenderSystem::checkInstance()->endMask();
    }
    if (mDistortion) {
        KX::RenderSystem::checkInstance()->endDistortionLayer();
    }
}

// ---------------------------------------------------------------- keys

void TextSceneNode::storeKey(int frame) {
    // The base storeKey runs first, so the key exists before its index is looked up; a negative
    // index means the track refused the frame.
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
    // Text frame data supplies the values. Other frame data on a later key repeats the previous
    // key so the text does not jump. On the first key, the node's current values are used.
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

template <class Node, class Io> void TextSceneNode::fields(Node& node, Io& io) {
    using Data = TextSceneNodeData;
    // mUsePreset goes first so it is already read when the onRead hook below reapplies the preset.
    // The members with no snapshot pointer (mText, mPresetName, mStencil) travel in the stream
    // only.
    io.field(node.mUsePreset, &Data::mUsePreset);
    ISceneNode::fields(node, io);
    io.field(node.mText);
    io.field(node.mPresetName);
    // The preset goes on before the members stored after its name are read,
    // so that those keep their stored values over the preset's.
    io.onRead(node, [](TextSceneNode& text) { text.setUsePreset(text.mUsePreset); });
    io.field(node.mTextArea, &Data::mTextArea);
    io.field(node.mClipLT, &Data::mClipLT);
    io.field(node.mClipRB, &Data::mClipRB);
    io.field(node.mWordWrap, &Data::mWordWrap);
    io.field(node.mClipping, &Data::mClipping);
    io.field(node.mPixelPrec, &Data::mPixelPrec);
    io.field(node.mLocaleEnable, &Data::mLocaleEnable);
    io.field(node.mXCoeff, &Data::mXCoeff);
    io.field(node.mYCoeff, &Data::mYCoeff);
    io.field(node.mVAlign, &Data::mVAlign);
    io.field(node.mHAlign, &Data::mHAlign);
    io.field(node.mMaxChar, &Data::mMaxChar);
    io.field(node.mStencil);
    io.field(node.mDistortion, &Data::mDistortion);
    io.field(node.mAutoScale, &Data::mAutoScale);
}

// The snapshot holds the text and the preset name as zero-ended arrays with
// their sizes in bytes; the text goes out only, a snapshot never sets it.
void TextSceneNode::getNodeData(ISceneNodeData& data, bool fromMatrices) const {
    TextSceneNodeData* text = takeNodeData<TextSceneNodeData>(*this, data, fromMatrices);
    if (text == nullptr) {
        return;
    }
    // The previous arrays are freed so that reusing a snapshot does not leak. Each wchar_t is cut
    // to char16_t, and the byte count includes the terminator: "Hi" gives three units and 6 bytes.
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

// Here the preset goes on after every member, so that it wins over the
// snapshot's values.
void TextSceneNode::setNodeData(const ISceneNodeData& data) {
    const TextSceneNodeData* text = giveNodeData<TextSceneNodeData>(*this, data);
    if (text == nullptr) {
        return;
    }
    // A snapshot without a preset name keeps the current one.
    if (text->mPresetName != nullptr) {
        mPresetName = text->mPresetName;
    }
    setUsePreset(mUsePreset);
    // mLocaleEnable may have changed, so the display text is looked up again.
    refreshText();
}

// The caller owns the returned snapshot.
ISceneNodeData* TextSceneNode::createNodeData(bool fromMatrices) {
    TextSceneNodeData* data = new TextSceneNodeData();
    getNodeData(*data, fromMatrices);
    return data;
}

// ---------------------------------------------------------------- state stream

void TextSceneNode::writeState(KX::IBinaryStream& stream, bool fromMatrices) const {
    writeNodeState(*this, stream, fromMatrices);
}

bool TextSceneNode::readState(KX::IBinaryStream& stream) {
    // readNodeState reads the members in fields() order and runs the onRead hook that reapplies
    // the preset.
    NodeStateReader reader = readNodeState(*this, stream);
    // Without a preset the font is the one the record names, even none.
    KX::UIFontManager* fonts = KX::UIFontManager::instance();
    // Unlike setFont, this takes no registration check and no empty-name check. With a preset on,
    // the font is left as the preset set it.
    if (!mUsePreset && fonts != nullptr) {
        KX::UIFont* font = fonts->getFont(mFileName);
        fonts->releaseFont(mFont);
        mFont = font;
    }
    refreshText();
    // Members read before a failure stay applied, even when this returns false.
    return reader.ok();
}

} // namespace AE
