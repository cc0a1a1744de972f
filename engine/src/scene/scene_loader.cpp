/*
 * Reads an animated scene from its XML file and builds a node tree from it. loadSceneFile reads
 * the whole file through the file system and parses it in place with pugixml, then hands it to
 * buildScene. buildScene makes a plain root named after the file and passes each "Object" element
 * to loadSceneObject. loadSceneObject picks a reader by the element's "type" attribute, attaches
 * the new node, recurses into its "Childs" and then reads its "markers". Each reader places its
 * node from the "Parameters" element and writes a key for each "frame" element. Attribute names
 * are checked against one table at compile time and sorted into slots once per element, and sprite
 * scripts are shared through a per-thread load context that buildScene installs.
 */
#include "scene/scene_loader.h"

#include "animationeditor/scene_node_animation.h"
#include "file.h"
#include "file_system.h"
#include "log_system.h"
#include "lua_script_2.h"
#include "scene/frame_data.h"
#include "scene/marker.h"
#include "scene/movie_camera.h"
#include "scene/particle_scene_node.h"
#include "scene/scene_node.h"
#include "scene/sound_scene_node.h"
#include "scene/sprite_scene_node.h"
#include "scene/text_scene_node.h"

#include <pugixml.hpp>

#include <map>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace AE {

namespace {

// Every attribute name the readers know. An element's attributes are sorted
// into these slots once, so that each lookup is an index rather than a scan
// of the element's attributes.
constexpr std::string_view kAttributeNames[] = {
    "A",
    "Angle",
    "AutoScale",
    "B",
    "BlendMode",
    "ClipRect0",
    "ClipRect1",
    "ClipRect2",
    "ClipRect3",
    "Clipping",
    "Distortion",
    "Enable",
    "G",
    "HAlign",
    "LocaleEnable",
    "MaxChar",
    "ParallaxEnabled",
    "PivotPoint.y",
    "PivotPointX",
    "PivotPointY",
    "PixelPrec",
    "Playing",
    "Preset",
    "R",
    "SoundGroup",
    "StartFrame",
    "Stencil",
    "Text",
    "TextAreaX",
    "TextAreaY",
    "UsePreset",
    "UseStencil",
    "VAlign",
    "Volume",
    "WordWrap",
    "X",
    "XCoeff",
    "Y",
    "YCoeff",
    "Z",
    "angle",
    "animFrameIndex",
    "bezierAngle",
    "bezierAngleEnabled",
    "bezierCoeffAngle",
    "bezierCoeffScaleX",
    "bezierCoeffScaleY",
    "bezierCoeffX",
    "bezierCoeffY",
    "bezierPosEnabled",
    "bezierScaleEnabled",
    "bezierScaleX",
    "bezierScaleY",
    "bezierX",
    "bezierY",
    "clipEnabled",
    "clipRectB",
    "clipRectL",
    "clipRectR",
    "clipRectT",
    "color",
    "emitCoef",
    "fading",
    "from",
    "looped",
    "parallaxCoef",
    "parallaxEnable",
    "path",
    "play",
    "playSound",
    "priority",
    "recursive",
    "scaleX",
    "scaleY",
    "shear00",
    "shear01",
    "shear10",
    "shear11",
    "startFrame",
    "texX",
    "frameIndex",
    "texY",
    "to",
    "name",
};
// With the 84 names above this is 84, which is also the index of the slot that answers for any
// unlisted name.
constexpr int kAttributeCount = int(std::size(kAttributeNames));

// Not constexpr: reaching it while a name is checked stops the build.
int unknownAttributeName() { return kAttributeCount; }

// The linear scan costs nothing at run time because a consteval function only runs during
// compilation. For example, "X" resolves to slot 35. Order in the table does not matter, since
// this and runtimeAttributeSlot both match names exactly, and the match is case sensitive, so
// "Angle" and "angle" are separate slots.
consteval int attributeSlot(std::string_view name) {
    for (int i = 0; i < kAttributeCount; ++i) {
        if (kAttributeNames[i] == name) {
            return i;
        }
    }
    return unknownAttributeName();
}

// The map is built on the first call; a function-local static is initialised once even when
// several threads call it. Its string_view keys point at the literals in kAttributeNames, which
// live for the whole program. An unknown name yields kAttributeCount.
int runtimeAttributeSlot(const char* name) {
    static const std::unordered_map<std::string_view, int> slots = [] {
        std::unordered_map<std::string_view, int> map;
        for (int i = 0; i < kAttributeCount; ++i) {
            map.emplace(kAttributeNames[i], i);
        }
        return map;
    }();
    auto found = slots.find(name);
    return found == slots.end() ? kAttributeCount : found->second;
}

// An attribute name checked against the list at compile time.
struct Name {
    // The index into kAttributeNames, fixed when the Name is built.
    int slot;
    // The constructor is consteval and implicit, so a literal passed where a Name is expected, as
    // in number(a, "X"), is looked up during compilation and never at run time.
    consteval Name(const char* text) : slot(attributeSlot(text)) {}
};

// Wraps one element's attributes so that readers can ask for many names without rescanning the
// element each time.
class Attributes {
public:
    // A null element, such as a missing "Parameters" child, has no attributes, so every slot stays
    // empty and each reader gets its fallback. Names outside the table are dropped. When a name
    // appears twice, only its first occurrence is kept, because the slot is already filled.
    explicit Attributes(const pugi::xml_node& element) {
        for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
            int slot = runtimeAttributeSlot(a.name());
            if (slot < kAttributeCount && !mSlots[slot]) {
                mSlots[slot] = a;
            }
        }
    }
    // An empty xml_attribute comes back for absent names, and pugixml's as_* conversions return
    // their default for it.
    pugi::xml_attribute operator[](Name name) const { return mSlots[name.slot]; }

private:
    // The last slot stays empty: it answers for names that are not listed.
    pugi::xml_attribute mSlots[kAttributeCount + 1];
};

// Each of these helpers returns its fallback when the attribute is absent.
float number(const Attributes& a, Name name, float fallback = 0.0f) { return a[name].as_float(fallback); }

int integer(const Attributes& a, Name name, int fallback = 0) { return a[name].as_int(fallback); }

bool flag(const Attributes& a, Name name, bool fallback = false) { return a[name].as_bool(fallback); }

// True whenever the attribute is present, even if its value is empty or reads as false.
bool has(const Attributes& a, Name name) { return !a[name].empty(); }

// Each channel is read separately, so a channel missing from the element reads as 0.
KX::Color colour(const Attributes& a) {
    return KX::Color(number(a, "R"), number(a, "G"), number(a, "B"), number(a, "A"));
}

// Declared ahead because it is defined after loadKeyAttributes, in a later block of the same
// unnamed namespace.
void loadKeys(const Attributes& a, ISceneNode* node, int frame);

// The shear of an element: identity without "shear00", else each missing entry 0.
KX::Matrix3 shearOf(const Attributes& a) {
    KX::Matrix3 shear;
    // Only "shear00" decides whether the other entries are read at all. Once it is present,
    // "shear01", "shear10" and "shear11" fall back to 0, not to their identity values.
    if (has(a, "shear00")) {
        shear.m[0][0] = number(a, "shear00");
        shear.m[0][1] = number(a, "shear01");
        shear.m[1][0] = number(a, "shear10");
        shear.m[1][1] = number(a, "shear11");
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
    // Rotation and scale stay 0 unless a reader fills them in. commonPlacement leaves them open,
    // so each reader takes them from attributes or from the node's own defaults.
    float scaleX = 0.0f;
    float scaleY = 0.0f;
    KX::Color color;
    KX::Vector2<float> pivot;
    // Without an "Enable" attribute the node is hidden.
    bool visible = false;
    KX::Matrix3 shear;
    bool parallax = true;
};

// The X and Y setters go through the world matrix, and Y reads the X value just written, so X must
// come first. Rotation and scale recompose the transforms at once. The fields assigned directly,
// namely depth, pivot and shear, are picked up by the next updateTransforms through isDirty, such
// as buildScene's update(0).
void place(ISceneNode* node, const Placement& p) {
    node->setWorldPositionX(p.x);
    node->setWorldPositionY(p.y);
    node->mPosZ = p.z;
    node->setRotation(p.rotation);
    node->setScaleX(p.scaleX);
    node->setScaleY(p.scaleY);
    node->mColor = p.color;
    node->mPivot = p.pivot;
    node->mVisible = p.visible;
    node->mShearMatrix = p.shear;
    node->mParallaxEnabled = p.parallax;
}

// Only pivot.x is read here. Readers read pivot.y themselves, from "PivotPointY" or "PivotPoint.y"
// depending on the object type. Parallax defaults to on when its attribute is absent.
Placement commonPlacement(const Attributes& parameters) {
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
Placement drawablePlacement(const Attributes& parameters) {
    // Drawable objects use lower-case "angle", "scaleX" and "scaleY", and take their colour and
    // shear from the same element.
    Placement p = commonPlacement(parameters);
    p.rotation = number(parameters, "angle");
    p.scaleX = number(parameters, "scaleX");
    p.scaleY = number(parameters, "scaleY");
    p.color = colour(parameters);
    p.pivot.y = number(parameters, "PivotPointY");
    p.shear = shearOf(parameters);
    return p;
}

// A missing "frames" element or "loop" attribute reads as false. The value is copied to both the
// node and its track so the two agree.
void readLoop(ISceneNode* node, const pugi::xml_node& frames) {
    node->mLooped = frames.attribute("loop").as_bool();
    node->mAnimation->mLooped = node->mLooped;
}

// Calls visit (frame number, attributes element) for every "frame" element.
template <class Visit>
void forEachFrame(const pugi::xml_node& object, ISceneNode* node, Visit visit) {
    pugi::xml_node frames = object.child("frames");
    // This runs even when there is no "frames" element, so every node's loop flag is set at load.
    readLoop(node, frames);
    for (pugi::xml_node frame = frames.child("frame"); frame; frame = frame.next_sibling("frame")) {
        // A frame without "StartFrame" is keyed at frame 0. A frame without an "Attributes" child
        // still produces a key, made entirely of fallbacks.
        visit(frame.attribute("StartFrame").as_int(), Attributes(frame.child("Attributes")));
    }
}

// False, with the file named in the log, when the file stops short: half a
// scene is no scene.
bool readWholeFile(KX::File* file, const std::string& name, std::vector<char>& buffer) {
    // The buffer holds size + 1 bytes so the last byte can stay 0 after the content.
    int size = file->size();
    buffer.assign(size > 0 ? size_t(size) + 1 : 1, 0);
    size_t filled = 0;
    // Each read asks only for the room left before the terminator, so it can never run past size.
    // A read that returns 0 or less ends the loop early.
    while (filled + 1 < buffer.size()) {
        int got = file->read(buffer.data() + filled, int(buffer.size() - 1 - filled));
        if (got <= 0) {
            break;
        }
        filled += size_t(got);
    }
    // For example, with a size of 100 and reads of 60 and then 0, filled is 60, the buffer shrinks
    // to 61 bytes, the log says "60 of 100" and the result is false. A size of 0 or less leaves a
    // one-byte buffer and returns true with no content.
    buffer.resize(filled + 1);
    buffer[filled] = 0;
    if (size > 0 && filled < size_t(size)) {
        KX::writeLog("ERROR: Failed to read scene '%s': %zu of %i bytes", name.c_str(), filled, size);
        return false;
    }
    return true;
}

// The sprite scripts one scene load has run, kept for the rest of that load:
// a scene names a handful of scripts for many sprites. Loads on different
// threads have contexts of their own.
struct LoadContext {
    // A script that failed to load is stored as null, so later sprites that name it get null
    // without another load attempt.
    std::map<std::string, std::unique_ptr<KX::LuaScript>> scripts;
};

// Null outside buildScene. buildScene saves and restores the previous value, so a nested build
// gets its own cache and the outer one resumes afterwards.
thread_local LoadContext* tLoad = nullptr;

// The script run once for this load, or null outside a load or when it does
// not run (the node then tries itself and reports the failure).
KX::LuaScript* loadedScript(const std::string& name) {
    if (tLoad == nullptr) {
        return nullptr;
    }
    auto found = tLoad->scripts.find(name);
    if (found == tLoad->scripts.end()) {
        // The script is loaded from the "default" source.
        std::unique_ptr<KX::LuaScript> script(new KX::LuaScript);
        if (!script->load(name.c_str(), "default")) {
            script.reset();
        }
        found = tLoad->scripts.emplace(name, std::move(script)).first;
    }
    return found->second.get();
}

} // namespace

// ---------------------------------------------------------------- files

ISceneNode* loadScene(const std::string& name) {
    // The document is only needed while the tree is built, and loadSceneFile empties it again
    // before returning.
    pugi::xml_document document;
    ISceneNode* root = nullptr;
    if (!loadSceneFile(root, name, document)) {
        return nullptr;
    }
    return root;
}

bool loadSceneFile(ISceneNode*& root, const std::string& name, pugi::xml_document& document) {
    // Root is cleared first so that every false return leaves it null.
    root = nullptr;
    // A scene is content: a name the file system does not know is no scene,
    // never a path to try in the current folder.
    KX::File* file = KX::FileSystem::checkInstance()->openFile("default", name);
    if (file == nullptr) {
        return false;
    }
    std::vector<char> buffer;
    // The file is freed before the result is checked, so both paths release it.
    const bool whole = readWholeFile(file, name, buffer);
    delete file;
    if (!whole) {
        return false;
    }
    // The length excludes the terminating 0 byte. In-place parsing makes the document point into
    // the buffer, which is why it must be reset before the buffer goes.
    pugi::xml_parse_result parsed = document.load_buffer_inplace(buffer.data(), buffer.size() - 1);
    if (!parsed) {
        // The scene is gone from the screen; the log says which file is
        // damaged and where, once.
        KX::writeLog("ERROR: Failed to parse scene '%s': %s at byte %lld", name.c_str(), parsed.description(),
                     static_cast<long long>(parsed.offset));
        return false;
    }
    // A document without a "Scene" element gives a null node. buildScene then returns a root with
    // no children, and the call still succeeds.
    root = buildScene(name, document.child("Scene"));
    // The document points into the buffer, which goes now.
    document.reset();
    // The caller's document comes back empty; only root carries the result.
    return true;
}

ISceneNode* buildScene(const std::string& name, const pugi::xml_node& scene) {
    // The context and every script it cached are destroyed when this function returns.
    LoadContext context;
    LoadContext* outer = tLoad;
    tLoad = &context;
    // The root is always a plain node, and both its name and its file name are the scene name.
    ISceneNode* root = new ISceneNode();
    root->mName = name;
    root->mFileName = name;
    for (pugi::xml_node object = scene.child("Object"); object; object = object.next_sibling("Object")) {
        loadSceneObject(root, object);
    }
    loadMarkers(scene.child("markers"), root);
    // A zero-time update composes every transform, applies each track at time 0, runs markers and
    // picks a camera, so the tree is consistent before anyone draws it.
    root->update(0.0f);
    tLoad = outer;
    return root;
}

// ---------------------------------------------------------------- objects

void loadSceneObject(ISceneNode* parent, const pugi::xml_node& object) {
    // A missing or unknown type gives a plain node.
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
    // Of these readers, only the sprite reader can return null. Its children and markers are then
    // skipped along with it.
    if (node == nullptr) {
        return;
    }
    // The node is attached with keepLocal set. It had no parent when placed, so the position it
    // was given is kept as its local position.
    parent->addChild(node, true);
    pugi::xml_node childs = object.child("Childs");
    // Children start at the first "Object" and run on over every later sibling.
    for (pugi::xml_node child = childs.child("Object"); child; child = child.next_sibling()) {
        // Text and comment nodes between elements are skipped.
        if (child.type() == pugi::node_element) {
            loadSceneObject(node, child);
        }
    }
    // Markers are read after the children because their play lists look up nodes by name or path
    // in the subtree just built.
    loadMarkers(object.child("markers"), node);
}

// The public entry point for writing base keys from a raw "Attributes" element.
void loadKeyAttributes(const pugi::xml_node& attributes, ISceneNode* node, int frame) {
    loadKeys(Attributes(attributes), node, frame);
}

namespace {

void loadKeys(const Attributes& a, ISceneNode* node, int frame) {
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
    // Missing shear entries become 0 in this key, with no identity fallback. Plain nodes later
    // overwrite the key's shear with shearOf, and sprite and particle nodes pass their own shear
    // to their key writers.
    data.mShear.m[0][0] = number(a, "shear00");
    data.mShear.m[0][1] = number(a, "shear01");
    data.mShear.m[1][0] = number(a, "shear10");
    data.mShear.m[1][1] = number(a, "shear11");
    // Every reader follows with its node's own key operation, which writes
    // all of that node's own parameters: the base key is all that is left.
    node->ISceneNode::setKey(frame, data);
}

} // namespace

ISceneNode* loadPlainNode(const pugi::xml_node& object) {
    ISceneNode* node = new ISceneNode();
    node->mName = object.attribute("name").as_string();
    place(node, drawablePlacement(Attributes(object.child("Parameters"))));
    forEachFrame(object, node, [node](int frame, const Attributes& a) {
        loadKeys(a, node, frame);
        // writeKey rewrites the same values, and the shear from shearOf, into the key just made,
        // while keeping the bezier settings that loadKeys stored.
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
    // A table named "default" means the sprite is made from the texture file alone, with no
    // script.
    if (tableName == "default") {
        // The sprite comes from the texture alone; a texture that cannot be
        // loaded is fatal in the sprite itself.
        if (node->getSprite() != nullptr) {
            node->loadTexture(fileName);
            created = true;
        }
    } else {
        // The script may be null, either because it failed to load or because no load is in
        // progress.
        KX::LuaScript* script = loadedScript(fileName);
        created = node->loadSprite(fileName, tableName, script);
        if (created) {
            node->loadFrameTable(FrameRange{0, 0, 1}, tableName, script);
        }
    }
    // A failed sprite is deleted before it is attached anywhere. The log names the file and, for
    // scripted sprites, the table as well.
    if (!created) {
        delete node;
        if (tableName == "default") {
            KX::writeLog("Failed to create sprite from %s", fileName.c_str());
        } else {
            KX::writeLog("Failed to create sprite from %s %s", fileName.c_str(), tableName.c_str());
        }
        return nullptr;
    }
    Attributes parameters(object.child("Parameters"));
    // Keys get their shear from the frame only when "Parameters" had "shear00". Otherwise every
    // key gets a default-constructed matrix.
    bool keyedShear = has(parameters, "shear00");
    place(node, drawablePlacement(parameters));
    node->mBlendMode = integer(parameters, "BlendMode");
    node->mStencilMode = integer(parameters, "UseStencil");
    node->mDistortion = flag(parameters, "Distortion");
    node->mClipEnabled = flag(parameters, "clipEnabled");
    // The clip rectangle is read whenever "clipEnabled" is present, even when its value is false.
    if (has(parameters, "clipEnabled")) {
        node->mClipRect = KX::Rect(number(parameters, "clipRectL"), number(parameters, "clipRectT"),
                                   number(parameters, "clipRectR"), number(parameters, "clipRectB"));
    }
    forEachFrame(object, node, [node, keyedShear](int frame, const Attributes& a) {
        loadKeys(a, node, frame);
        // A frame without "clipEnabled" passes a default-constructed rectangle.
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
    Attributes p(object.child("Parameters"));
    bool keyedShear = has(p, "shear00");
    place(node, drawablePlacement(p));
    // A missing "Text" attribute reads as an empty string.
    node->setText(p["Text"].as_string());
    node->mWordWrap = flag(p, "WordWrap");
    node->mClipping = flag(p, "Clipping");
    node->mLocaleEnable = flag(p, "LocaleEnable");
    node->mPixelPrec = flag(p, "PixelPrec");
    node->mXCoeff = number(p, "XCoeff");
    node->mYCoeff = number(p, "YCoeff");
    // The alignment is read as unsigned, so a missing value is 0.
    node->mVAlign = int(p["VAlign"].as_uint());
    node->mHAlign = int(p["HAlign"].as_uint());
    node->setSize(KX::Vector2<float>(number(p, "TextAreaX"), number(p, "TextAreaY")));
    node->mClipLT = KX::Vector2<float>(number(p, "ClipRect0"), number(p, "ClipRect1"));
    node->mClipRB = KX::Vector2<float>(number(p, "ClipRect2"), number(p, "ClipRect3"));
    node->mMaxChar = integer(p, "MaxChar");
    node->mPresetName = p["Preset"].as_string();
    node->setUsePreset(flag(p, "UsePreset"));
    node->mStencil = flag(p, "Stencil");
    node->mDistortion = flag(p, "Distortion");
    node->mAutoScale = flag(p, "AutoScale");
    // This runs after every text parameter has been set, so the layout uses them all.
    node->refreshText();
    // The frame data lives outside the lambda, so any field a frame does not write keeps the
    // previous frame's value. When keyedShear is false, mShear is never written, and every key
    // gets the initial shear of this object.
    TextFrameData data;
    forEachFrame(object, node, [node, keyedShear, &data](int frame, const Attributes& a) {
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
        data.mVAlign = int(a["VAlign"].as_uint());
        data.mHAlign = int(a["HAlign"].as_uint());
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
    // The effect is loaded before the placement is built, and the scale below is taken from the
    // node's own fields.
    node->loadEffect(object.attribute("filename").as_string());
    Attributes p(object.child("Parameters"));
    Placement placement = commonPlacement(p);
    placement.pivot = KX::Vector2<float>(0.0f, 0.0f);
    placement.scaleX = node->mScaleX;
    placement.scaleY = node->mScaleY;
    // Without a "color" attribute the colour is all bits set.
    placement.color = KX::Color(0xFFFFFFFFu);
    if (has(p, "color")) {
        // Only the low byte is kept, and it is copied into all four bytes. For example, "300"
        // gives 300 & 0xFF = 0x2C, so the colour becomes 0x2C2C2C2C.
        uint32_t low = uint32_t(integer(p, "color")) & 0xFFu;
        placement.color = KX::Color(low | low << 8 | low << 16 | low << 24);
    }
    place(node, placement);
    node->mEmitCoef = number(p, "emitCoef");
    node->mStencil = flag(p, "Stencil");
    node->mDistortion = flag(p, "Distortion");
    forEachFrame(object, node, [node](int frame, const Attributes& a) {
        loadKeys(a, node, frame);
        node->setFrameKey(number(a, "X"), number(a, "Y"), number(a, "Z"), number(a, "emitCoef"),
                          number(a, "PivotPointX"), number(a, "PivotPointY"), integer(a, "play"), frame);
    });
    return node;
}

ISceneNode* loadCameraNode(const pugi::xml_node& object) {
    MovieCamera* node = new MovieCamera();
    node->mName = object.attribute("name").as_string();
    Attributes p(object.child("Parameters"));
    Placement placement = commonPlacement(p);
    // Cameras read the pivot's y from "PivotPoint.y", not from "PivotPointY".
    placement.pivot.y = number(p, "PivotPoint.y");
    placement.rotation = number(p, "angle");
    placement.scaleX = number(p, "scaleX");
    placement.scaleY = number(p, "scaleY");
    // The node keeps its own colour, and the colour attributes are ignored.
    placement.color = node->mColor;
    // "ParallaxEnabled" wins when present. Otherwise "parallaxEnable" is used, and with neither
    // attribute parallax is off, unlike commonPlacement's default of on.
    placement.parallax = has(p, "ParallaxEnabled") ? flag(p, "ParallaxEnabled") : flag(p, "parallaxEnable");
    place(node, placement);
    node->mParallaxCoef = number(p, "parallaxCoef");
    forEachFrame(object, node, [node](int frame, const Attributes& a) {
        loadKeys(a, node, frame);
        node->writeKey(frame, number(a, "angle"), number(a, "X"), number(a, "Y"), number(a, "scaleX"),
                       number(a, "scaleY"));
    });
    // Activation frames name key frames, so they come after the keys.
    pugi::xml_node activation = object.child("Activationframes");
    for (pugi::xml_node a = activation.child("Attribute"); a; a = a.next_sibling("Attribute")) {
        // A missing "startFrame" adds activation frame 0.
        node->addActivationFrame(a.attribute("startFrame").as_int());
    }
    return node;
}

ISceneNode* loadSoundNode(const pugi::xml_node& object) {
    SoundSceneNode* node = new SoundSceneNode();
    node->mName = object.attribute("name").as_string();
    Attributes p(object.child("Parameters"));
    Placement placement = commonPlacement(p);
    placement.pivot.y = number(p, "PivotPoint.y");
    // Sound objects use the capitalised "Angle" attribute for rotation.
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
    forEachFrame(object, node, [node](int frame, const Attributes& a) {
        loadKeys(a, node, frame);
        // The node's colour follows each frame in turn, so after loading it holds the last frame's
        // colour. The node is not attached yet, so mParent is null and the world colour equals the
        // colour.
        node->mColor = colour(a);
        node->mWorldColor = node->mParent != nullptr ? node->mParent->mWorldColor * node->mColor : node->mColor;
        node->writeKey(frame, integer(a, "playSound"), number(a, "Volume"));
    });
    return node;
}

// ---------------------------------------------------------------- markers

void loadMarkers(const pugi::xml_node& markers, ISceneNode* node) {
    // Every element child counts as a marker, whatever its name. A missing "markers" element has
    // no children, so nothing is added.
    for (pugi::xml_node marker = markers.first_child(); marker; marker = marker.next_sibling()) {
        if (marker.type() == pugi::node_element) {
            loadMarker(marker, node);
        }
    }
}

void loadMarker(const pugi::xml_node& element, ISceneNode* node) {
    Marker* marker = new Marker(element.attribute("name").as_string());
    marker->mState = Marker::Stopped;
    // Play-list entries are read from the "playList" child; a marker without one keeps no items.
    for (pugi::xml_node entry = element.child("playList").first_child(); entry; entry = entry.next_sibling()) {
        if (entry.type() != pugi::node_element) {
            continue;
        }
        Attributes a(entry);
        ISceneNode* target = nullptr;
        // "path" takes precedence over "name". A path is matched from the node itself, so its
        // first component must match the node's own name. A name is searched breadth-first through
        // the node and everything below it.
        if (has(a, "path")) {
            target = node->findByPath(a["path"].as_string());
        } else {
            target = node->findChild(a["name"].as_string());
        }
        // An entry whose node cannot be found is dropped without a log line.
        if (target != nullptr) {
            marker->addItem(target, integer(a, "from"), integer(a, "to"), flag(a, "recursive"), flag(a, "looped"));
        }
    }
    // The marker is attached even when none of its entries resolved; the node owns it from now on.
    node->addMarker(marker);
}

} // namespace AE
