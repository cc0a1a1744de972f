#include "scene/scene_loader.h"

#include "animationeditor/scene_node_animation.h"
#include "config_manager.h"
#include "file.h"
#include "file_system.h"
#include "log_system.h"
#include "scene/frame_data.h"
#include "scene/marker.h"
#include "scene/movie_camera.h"
#include "scene/particle_scene_node.h"
#include "scene/scene_node.h"
#include "scene/sound_scene_node.h"
#include "scene/sprite_scene_node.h"
#include "scene/text_scene_node.h"

#include <pugixml.hpp>

#include <memory>
#include <vector>

namespace AE {

namespace {

float number(const pugi::xml_node& node, const char* name, float fallback = 0.0f) {
    return node.attribute(name).as_float(fallback);
}

int integer(const pugi::xml_node& node, const char* name, int fallback = 0) {
    return node.attribute(name).as_int(fallback);
}

bool flag(const pugi::xml_node& node, const char* name, bool fallback = false) {
    return node.attribute(name).as_bool(fallback);
}

bool has(const pugi::xml_node& node, const char* name) { return !node.attribute(name).empty(); }

KX::Color colour(const pugi::xml_node& node) {
    return KX::Color(number(node, "R"), number(node, "G"), number(node, "B"), number(node, "A"));
}

// The shear of an element: identity without "shear00", else each missing entry 0.
KX::Matrix3 shearOf(const pugi::xml_node& node) {
    KX::Matrix3 shear;
    if (has(node, "shear00")) {
        shear.m[0][0] = number(node, "shear00");
        shear.m[0][1] = number(node, "shear01");
        shear.m[1][0] = number(node, "shear10");
        shear.m[1][1] = number(node, "shear11");
    }
    return shear;
}

// The values every object type places the same way. The node has no parent
// yet, so its world position is its local position.
struct Placement {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float rotation = 0.0f;
    float scaleX = 0.0f;
    float scaleY = 0.0f;
    KX::Color color;
    KX::Vector2<float> pivot;
    bool visible = false;
    KX::Matrix3 shear;
    bool parallax = true;
};

void place(ISceneNode* node, const Placement& p) {
    node->setWorldPositionX(p.x);
    node->setWorldPositionY(p.y);
    node->mPosZ = p.z;
    node->setRotation(p.rotation);
    node->setScaleX(p.scaleX);
    node->setScaleY(p.scaleY);
    node->mColor = p.color;
    node->mWorldColor = p.color;
    node->mPivot = p.pivot;
    node->mVisible = p.visible;
    node->mShearMatrix = p.shear;
    node->mParallaxEnabled = p.parallax;
}

Placement commonPlacement(const pugi::xml_node& parameters) {
    Placement p;
    p.x = number(parameters, "X");
    p.y = number(parameters, "Y");
    p.z = number(parameters, "Z");
    p.pivot.x = number(parameters, "PivotPointX");
    p.visible = flag(parameters, "Enable");
    p.parallax = flag(parameters, "ParallaxEnabled", true);
    return p;
}

// The placement of plain, sprite and text objects.
Placement drawablePlacement(const pugi::xml_node& parameters) {
    Placement p = commonPlacement(parameters);
    p.rotation = number(parameters, "angle");
    p.scaleX = number(parameters, "scaleX");
    p.scaleY = number(parameters, "scaleY");
    p.color = colour(parameters);
    p.pivot.y = number(parameters, "PivotPointY");
    p.shear = shearOf(parameters);
    return p;
}

void readLoop(ISceneNode* node, const pugi::xml_node& frames) {
    node->mLooped = flag(frames, "loop");
    node->mAnimation->mLooped = node->mLooped;
}

// Calls visit (frame number, attributes element) for every "frame" element.
template <class Visit>
void forEachFrame(const pugi::xml_node& object, ISceneNode* node, Visit visit) {
    pugi::xml_node frames = object.child("frames");
    readLoop(node, frames);
    for (pugi::xml_node frame = frames.child("frame"); frame; frame = frame.next_sibling("frame")) {
        visit(integer(frame, "StartFrame"), frame.child("Attributes"));
    }
}

void readWholeFile(KX::File* file, std::vector<char>& buffer) {
    int size = file->size();
    buffer.assign(size > 0 ? size_t(size) + 1 : 1, 0);
    size_t filled = 0;
    while (filled + 1 < buffer.size()) {
        int got = file->read(buffer.data() + filled, int(buffer.size() - 1 - filled));
        if (got <= 0) {
            break;
        }
        filled += size_t(got);
    }
    buffer.resize(filled + 1);
    buffer[filled] = 0;
}

} // namespace

// ---------------------------------------------------------------- files

ISceneNode* loadScene(const std::string& name) {
    pugi::xml_document document;
    ISceneNode* root = nullptr;
    if (!loadSceneFile(root, name, document)) {
        return nullptr;
    }
    return root;
}

bool loadSceneFile(ISceneNode*& root, const std::string& name, pugi::xml_document& document) {
    root = nullptr;
    KX::FileSystem* files = KX::FileSystem::instance();
    KX::File* file = files != nullptr ? files->openFile("default", name) : nullptr;
    if (file == nullptr) {
        // Only names the file system knows are scenes; a name is never taken
        // as a path of its own.
        KX::writeLog("ERROR: Failed to open scene '%s'", name.c_str());
        return false;
    }
    std::vector<char> buffer;
    readWholeFile(file, buffer);
    delete file;
    pugi::xml_parse_result parsed = document.load_buffer_inplace(buffer.data(), buffer.size() - 1);
    if (!parsed) {
        KX::writeLog("ERROR: Failed to parse scene '%s': %s", name.c_str(), parsed.description());
        return false;
    }
    root = buildScene(name, document.child("Scene"));
    // The document points into the buffer, which goes now.
    document.reset();
    return true;
}

ISceneNode* buildScene(const std::string& name, const pugi::xml_node& scene) {
    ISceneNode* root = new ISceneNode();
    root->mName = name;
    root->mFileName = name;
    for (pugi::xml_node object = scene.child("Object"); object; object = object.next_sibling("Object")) {
        loadSceneObject(root, object);
    }
    loadMarkers(scene.child("markers"), root);
    root->update(0.0f);
    return root;
}

// ---------------------------------------------------------------- objects

void loadSceneObject(ISceneNode* parent, const pugi::xml_node& object) {
    std::string type = object.attribute("type").as_string();
    ISceneNode* node = nullptr;
    if (type == "Sprite") {
        node = loadSpriteNode(object);
    } else if (type == "ParticleFX") {
        node = loadParticleNode(object);
    } else if (type == "Sound") {
        node = loadSoundNode(object);
    } else if (type == "MovieCamera") {
        node = loadCameraNode(object);
    } else if (type == "Text") {
        node = loadTextNode(object);
    } else {
        node = loadPlainNode(object);
    }
    if (node == nullptr) {
        return;
    }
    parent->addChild(node, true);
    pugi::xml_node childs = object.child("Childs");
    // Children start at the first "Object" and run on over every later sibling.
    for (pugi::xml_node child = childs.child("Object"); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element) {
            loadSceneObject(node, child);
        }
    }
    loadMarkers(object.child("markers"), node);
}

void loadKeyAttributes(const pugi::xml_node& a, ISceneNode* node, int frame) {
    IFrameData data;
    data.mPosX = number(a, "X");
    data.mPosY = number(a, "Y");
    data.mPosXBezier = number(a, "bezierX");
    data.mPosYBezier = number(a, "bezierY");
    data.mPosXBezierCoeff = number(a, "bezierCoeffX");
    data.mPosYBezierCoeff = number(a, "bezierCoeffY");
    data.mPositionBezierEnabled = flag(a, "bezierPosEnabled");
    data.mPosZ = number(a, "Z");
    data.mPivotPoint = KX::Vector2<float>(number(a, "PivotPointX"), number(a, "PivotPointY"));
    data.mRotation = number(a, "angle");
    data.mRotationBezier = number(a, "bezierAngle");
    data.mRotationBezierCoeff = number(a, "bezierCoeffAngle");
    data.mRotationBezierEnabled = flag(a, "bezierAngleEnabled");
    data.mScaleX = number(a, "scaleX");
    data.mScaleY = number(a, "scaleY");
    data.mScaleXBezier = number(a, "bezierScaleX");
    data.mScaleYBezier = number(a, "bezierScaleY");
    data.mScaleXBezierCoeff = number(a, "bezierCoeffScaleX");
    data.mScaleYBezierCoeff = number(a, "bezierCoeffScaleY");
    data.mScaleBezierEnabled = flag(a, "bezierScaleEnabled");
    data.mColor = colour(a);
    data.mShear.m[0][0] = number(a, "shear00");
    data.mShear.m[0][1] = number(a, "shear01");
    data.mShear.m[1][0] = number(a, "shear10");
    data.mShear.m[1][1] = number(a, "shear11");
    node->setKey(frame, data);
}

ISceneNode* loadPlainNode(const pugi::xml_node& object) {
    ISceneNode* node = new ISceneNode();
    node->mName = object.attribute("name").as_string();
    place(node, drawablePlacement(object.child("Parameters")));
    forEachFrame(object, node, [node](int frame, const pugi::xml_node& a) {
        loadKeyAttributes(a, node, frame);
        node->writeKey(frame, number(a, "X"), number(a, "Y"), number(a, "Z"), number(a, "angle"), number(a, "scaleX"),
                       number(a, "scaleY"), colour(a), shearOf(a), number(a, "PivotPointX"),
                       number(a, "PivotPointY"));
    });
    return node;
}

ISceneNode* loadSpriteNode(const pugi::xml_node& object) {
    std::string fileName = object.attribute("filename").as_string();
    std::string tableName = object.attribute("tablename").as_string();
    SpriteSceneNode* node = new SpriteSceneNode();
    node->mName = object.attribute("name").as_string();
    bool created = false;
    if (tableName == "default") {
        // A texture nobody registered would be a fatal load: it is a failed sprite.
        KX::FileSystem* files = KX::FileSystem::instance();
        KX::ConfigManager* config = KX::ConfigManager::instance();
        bool known = files != nullptr && !fileName.empty() &&
                     (files->isRegistered("default", fileName) ||
                      (config != nullptr && files->isRegistered(config->mCurrentLanguage, fileName)));
        if (known && node->getSprite() != nullptr) {
            node->loadTexture(fileName);
            created = true;
        }
    } else {
        created = node->loadSprite(fileName, tableName);
        if (created) {
            node->loadFrameTable(FrameRange{0, 0, 1}, tableName);
        }
    }
    if (!created) {
        delete node;
        if (tableName == "default") {
            KX::writeLog("Failed to create sprite from %s", fileName.c_str());
        } else {
            KX::writeLog("Failed to create sprite from %s %s", fileName.c_str(), tableName.c_str());
        }
        return nullptr;
    }
    pugi::xml_node parameters = object.child("Parameters");
    bool keyedShear = has(parameters, "shear00");
    place(node, drawablePlacement(parameters));
    node->mBlendMode = integer(parameters, "BlendMode");
    node->mStencilMode = integer(parameters, "UseStencil");
    node->mDistortion = flag(parameters, "Distortion");
    node->mClipEnabled = flag(parameters, "clipEnabled");
    if (has(parameters, "clipEnabled")) {
        node->mClipRect = KX::Rect(number(parameters, "clipRectL"), number(parameters, "clipRectT"),
                                   number(parameters, "clipRectR"), number(parameters, "clipRectB"));
    }
    forEachFrame(object, node, [node, keyedShear](int frame, const pugi::xml_node& a) {
        loadKeyAttributes(a, node, frame);
        KX::Rect clip;
        if (has(a, "clipEnabled")) {
            clip = KX::Rect(number(a, "clipRectL"), number(a, "clipRectT"), number(a, "clipRectR"),
                            number(a, "clipRectB"));
        }
        node->setFrameKey(number(a, "X"), number(a, "Y"), number(a, "Z"), number(a, "angle"), number(a, "scaleX"),
                          number(a, "scaleY"), colour(a), integer(a, "BlendMode"), number(a, "PivotPointX"),
                          number(a, "PivotPointY"), integer(a, "frameIndex"), number(a, "texX"), number(a, "texY"),
                          keyedShear ? shearOf(a) : KX::Matrix3(), flag(a, "animFrameIndex"), flag(a, "clipEnabled"),
                          clip, frame);
    });
    return node;
}

ISceneNode* loadTextNode(const pugi::xml_node& object) {
    TextSceneNode* node = new TextSceneNode(object.attribute("filename").as_string(), std::wstring());
    node->mName = object.attribute("name").as_string();
    pugi::xml_node p = object.child("Parameters");
    bool keyedShear = has(p, "shear00");
    place(node, drawablePlacement(p));
    node->setText(p.attribute("Text").as_string());
    node->mWordWrap = flag(p, "WordWrap");
    node->mClipping = flag(p, "Clipping");
    node->mLocaleEnable = flag(p, "LocaleEnable");
    node->mPixelPrec = flag(p, "PixelPrec");
    node->mXCoeff = number(p, "XCoeff");
    node->mYCoeff = number(p, "YCoeff");
    node->mVAlign = int(p.attribute("VAlign").as_uint());
    node->mHAlign = int(p.attribute("HAlign").as_uint());
    node->setSize(KX::Vector2<float>(number(p, "TextAreaX"), number(p, "TextAreaY")));
    node->mClipLT = KX::Vector2<float>(number(p, "ClipRect0"), number(p, "ClipRect1"));
    node->mClipRB = KX::Vector2<float>(number(p, "ClipRect2"), number(p, "ClipRect3"));
    node->mMaxChar = integer(p, "MaxChar");
    node->mPresetName = p.attribute("Preset").as_string();
    node->setUsePreset(flag(p, "UsePreset"));
    node->mStencil = flag(p, "Stencil");
    node->mDistortion = flag(p, "Distortion");
    node->mAutoScale = flag(p, "AutoScale");
    node->refreshText();
    TextFrameData data;
    forEachFrame(object, node, [node, keyedShear, &data](int frame, const pugi::xml_node& a) {
        data.mPosX = number(a, "X");
        data.mPosY = number(a, "Y");
        data.mPosXBezier = number(a, "bezierX");
        data.mPosYBezier = number(a, "bezierY");
        data.mPosXBezierCoeff = number(a, "bezierCoeffX");
        data.mPosYBezierCoeff = number(a, "bezierCoeffY");
        data.mPositionBezierEnabled = flag(a, "bezierPosEnabled");
        data.mRotation = number(a, "angle");
        data.mRotationBezier = number(a, "bezierAngle");
        data.mRotationBezierCoeff = number(a, "bezierCoeffAngle");
        data.mRotationBezierEnabled = flag(a, "bezierAngleEnabled");
        data.mScaleX = number(a, "scaleX");
        data.mScaleY = number(a, "scaleY");
        data.mScaleXBezier = number(a, "bezierScaleX");
        data.mScaleYBezier = number(a, "bezierScaleY");
        data.mScaleXBezierCoeff = number(a, "bezierCoeffScaleX");
        data.mScaleYBezierCoeff = number(a, "bezierCoeffScaleY");
        data.mScaleBezierEnabled = flag(a, "bezierScaleEnabled");
        data.mColor = colour(a);
        data.mPivotPoint = KX::Vector2<float>(number(a, "PivotPointX"), number(a, "PivotPointY"));
        data.mPosZ = number(a, "Z");
        data.mXCoeff = number(a, "XCoeff");
        data.mYCoeff = number(a, "YCoeff");
        data.mVAlign = int(a.attribute("VAlign").as_uint());
        data.mHAlign = int(a.attribute("HAlign").as_uint());
        data.mMaxChar = integer(a, "MaxChar");
        data.mTextArea = KX::Vector2<float>(number(a, "TextAreaX"), number(a, "TextAreaY"));
        data.mClipLT = KX::Vector2<float>(number(a, "ClipRect0"), number(a, "ClipRect1"));
        data.mClipRB = KX::Vector2<float>(number(a, "ClipRect2"), number(a, "ClipRect3"));
        if (keyedShear) {
            data.mShear = shearOf(a);
        }
        node->setKey(frame, data);
    });
    return node;
}

ISceneNode* loadParticleNode(const pugi::xml_node& object) {
    ParticleSceneNode* node = new ParticleSceneNode();
    node->mName = object.attribute("name").as_string();
    node->loadEffect(object.attribute("filename").as_string());
    pugi::xml_node p = object.child("Parameters");
    Placement placement = commonPlacement(p);
    placement.pivot = KX::Vector2<float>(0.0f, 0.0f);
    placement.scaleX = node->mScaleX;
    placement.scaleY = node->mScaleY;
    placement.color = KX::Color(0xFFFFFFFFu);
    if (has(p, "color")) {
        uint32_t low = uint32_t(integer(p, "color")) & 0xFFu;
        placement.color = KX::Color(low | low << 8 | low << 16 | low << 24);
    }
    place(node, placement);
    node->mEmitCoef = number(p, "emitCoef");
    node->mStencil = flag(p, "Stencil");
    node->mDistortion = flag(p, "Distortion");
    forEachFrame(object, node, [node](int frame, const pugi::xml_node& a) {
        loadKeyAttributes(a, node, frame);
        node->setFrameKey(number(a, "X"), number(a, "Y"), number(a, "Z"), number(a, "emitCoef"),
                          number(a, "PivotPointX"), number(a, "PivotPointY"), integer(a, "play"), frame);
    });
    return node;
}

ISceneNode* loadCameraNode(const pugi::xml_node& object) {
    MovieCamera* node = new MovieCamera();
    node->mName = object.attribute("name").as_string();
    pugi::xml_node p = object.child("Parameters");
    Placement placement = commonPlacement(p);
    placement.pivot.y = number(p, "PivotPoint.y");
    placement.rotation = number(p, "angle");
    placement.scaleX = number(p, "scaleX");
    placement.scaleY = number(p, "scaleY");
    placement.color = node->mColor;
    placement.parallax = has(p, "ParallaxEnabled") ? flag(p, "ParallaxEnabled") : flag(p, "parallaxEnable");
    place(node, placement);
    node->mParallaxCoeff = number(p, "parallaxCoef");
    forEachFrame(object, node, [node](int frame, const pugi::xml_node& a) {
        loadKeyAttributes(a, node, frame);
        node->writeKey(frame, number(a, "angle"), number(a, "X"), number(a, "Y"), number(a, "scaleX"),
                       number(a, "scaleY"));
    });
    // Activation frames name key frames, so they come after the keys.
    pugi::xml_node activation = object.child("Activationframes");
    for (pugi::xml_node a = activation.child("Attribute"); a; a = a.next_sibling("Attribute")) {
        node->addActivationFrame(integer(a, "startFrame"));
    }
    return node;
}

ISceneNode* loadSoundNode(const pugi::xml_node& object) {
    SoundSceneNode* node = new SoundSceneNode();
    node->mName = object.attribute("name").as_string();
    pugi::xml_node p = object.child("Parameters");
    Placement placement = commonPlacement(p);
    placement.pivot.y = number(p, "PivotPoint.y");
    placement.rotation = number(p, "Angle");
    placement.scaleX = node->mScaleX;
    placement.scaleY = node->mScaleY;
    placement.color = colour(p);
    place(node, placement);
    node->mVolume = number(p, "Volume");
    node->mPlaying = flag(p, "Playing");
    node->mFading = flag(p, "fading");
    node->mPriority = integer(p, "priority");
    node->setSound(object.attribute("filename").as_string(), integer(p, "SoundGroup"));
    forEachFrame(object, node, [node](int frame, const pugi::xml_node& a) {
        loadKeyAttributes(a, node, frame);
        node->mColor = colour(a);
        node->mWorldColor = node->mParent != nullptr ? node->mParent->mWorldColor * node->mColor : node->mColor;
        node->writeKey(frame, integer(a, "playSound"), number(a, "Volume"));
    });
    return node;
}

// ---------------------------------------------------------------- markers

void loadMarkers(const pugi::xml_node& markers, ISceneNode* node) {
    for (pugi::xml_node marker = markers.first_child(); marker; marker = marker.next_sibling()) {
        if (marker.type() == pugi::node_element) {
            loadMarker(marker, node);
        }
    }
}

void loadMarker(const pugi::xml_node& element, ISceneNode* node) {
    Marker* marker = new Marker(element.attribute("name").as_string());
    marker->mState = Marker::Stopped;
    for (pugi::xml_node entry = element.child("playList").first_child(); entry; entry = entry.next_sibling()) {
        if (entry.type() != pugi::node_element) {
            continue;
        }
        ISceneNode* target = nullptr;
        if (has(entry, "path")) {
            target = node->findByPath(entry.attribute("path").as_string());
        } else {
            target = node->findChild(entry.attribute("name").as_string());
        }
        if (target != nullptr) {
            marker->addItem(target, integer(entry, "from"), integer(entry, "to"), flag(entry, "recursive"),
                            flag(entry, "looped"));
        }
    }
    node->addMarker(marker);
}

} // namespace AE
