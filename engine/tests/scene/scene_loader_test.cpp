// Scene files read into node trees: structure, defaults, every object type,
// markers, and the files that must not load.
#include "animationeditor/scene_node_animation.h"
#include "engine_fixture.h"
#include "file.h"
#include "file_system.h"
#include "ogg_vorbis_encoder.h"
#include "particles/particle_fx.h"
#include "scene/marker.h"
#include "scene/movie_camera.h"
#include "scene/particle_scene_node.h"
#include "scene/scene_loader.h"
#include "scene/scene_node.h"
#include "scene/sound_scene_node.h"
#include "scene/sprite_scene_node.h"
#include "scene/text_scene_node.h"
#include "sound_system/sound_manager.h"
#include "sprite.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using AE::ISceneNode;

// Scene read by the first test. It nests two children, one under a non-Object element name, in a
// group that has a hex frame number, a note element among its frames, shear in only the second
// key, and a local marker. Beside the group sits an Object with no Parameters. The scene-level
// marker mixes a path entry, a name matching no node, an entry without frames, and a second entry
// for node a.
const char* const kNested = R"(<?xml version="1.0"?>
<Scene>
  <Object type="Whatever" name="group">
    <Parameters X="10" Y="20" Z="3" angle="0" scaleX="1" scaleY="2" R="1" G="0.5" B="0" A="1" Enable="1"
                PivotPointX="4" PivotPointY="5"/>
    <frames loop="1">
      <frame StartFrame="0"><Attributes X="10" Y="20" scaleX="1" scaleY="2" R="1" G="1" B="1" A="1"
                                         PivotPointX="4" PivotPointY="5"/></frame>
      <frame StartFrame="0x18"><Attributes X="30" Y="20" scaleX="1" scaleY="2" R="1" G="1" B="1" A="1"
                                           shear00="1" shear10="0.5" shear11="1"/></frame>
      <note StartFrame="48"/>
    </frames>
    <Childs>
      <Object name="a"><Parameters X="1" Y="2" scaleX="1" scaleY="1" R="1" G="1" B="1" A="1" Enable="yes"/></Object>
      <Thing name="b"><Parameters Enable="1"/></Thing>
    </Childs>
    <markers>
      <marker name="local"><playList><entry name="a" from="0" to="24"/></playList></marker>
    </markers>
  </Object>
  <Object name="bare"/>
  <markers>
    <marker name="byPath">
      <playList>
        <entry path="/group/a" from="2" to="5" looped="1" recursive="1"/>
        <entry name="nothing" from="1" to="2"/>
        <entry name="bare"/>
        <entry name="a" from="7" to="9"/>
      </playList>
    </marker>
  </markers>
</Scene>
)";

// Fixture that starts a 160 by 120 engine and registers the content the scenes name: a solid 4 by
// 4 PNG, a Lua sprite table with two animation cells, a one-character font, an encoded tone and an
// empty particle effect. Tests then add their own scene text under a name and load it by that
// name.
class SceneLoaderTest : public KXTest::EngineFixture {
protected:
    void SetUp() override {
        startEngine(160, 120);
        // A skipped or failed start returns here, before any content is added.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        addSolidPng("white_png", 4, 4, 0xFFFFFFFF);
        // The table's two cells are 2 by 2 rects side by side, at x 0 to 2 and x 2 to 4. The
        // sprite test relies on both the count of two and the second cell's position.
        addFile("sprites_lua", "Cells = { Image0 = \"white_png\", SrcRect0 = { 0, 0, 2, 2 },\n"
                               "  Animation = { Frames = { { SrcRect0 = { 0, 0, 2, 2 } }, { SrcRect0 = { 2, 0, 4, 2 } } } } }\n");
        addFile("font_fnt", "Image = \"white_png\"\nCharList = { { 97, 0, 0, 4, 4 } }\n");
        // Real Ogg Vorbis data, so a Sound object has audio to load.
        std::string beep = KXTest::encodeOggVorbis(KXTest::makeTone(4410, 1, 44100, 440.0f), 1, 44100);
        addFile("beep_sound", beep);
        addFile("dot_fx", "<root><ParticleFX/></root>");
    }

    // Registers the text under the name, then loads that same name. The returned pointer owns the
    // tree and is null when the load fails.
    std::unique_ptr<ISceneNode> load(const std::string& name, const std::string& text) {
        addFile(name, text);
        return std::unique_ptr<ISceneNode>(AE::loadScene(name));
    }
};

TEST_F(SceneLoaderTest, NestedObjectsKeysAndMarkers) {
    std::unique_ptr<ISceneNode> root = load("nested_xml", kNested);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->mName, "nested_xml");
    EXPECT_EQ(root->mFileName, "nested_xml");
    ASSERT_EQ(root->mChildren.size(), 2u);
    ISceneNode* group = root->mChildren[0];
    EXPECT_EQ(group->getType(), 0) << "an unknown type is a plain node";
    EXPECT_EQ(group->mName, "group");
    // Childs holds an Object and a Thing, and both become children in document order.
    ASSERT_EQ(group->mChildren.size(), 2u) << "every element after the first Object in Childs is an object";
    EXPECT_EQ(group->mChildren[1]->mName, "b");
    EXPECT_TRUE(group->mLooped);
    // The note element adds no key, and StartFrame "0x18" reads as 24.
    EXPECT_EQ(group->getKeyFrames(), (std::vector<int32_t>{0, 24})) << "only frame elements, hex frame numbers";
    EXPECT_EQ(group->mPivot, KX::Vector2<float>(4.0f, 5.0f));
    // The first key was applied by the load's update.
    EXPECT_FLOAT_EQ(group->mPosX, 10.0f);
    // Parameters set G to 0.5 and B to 0, but key 0 has every channel at 1. That key was applied
    // last, so the colour is white.
    EXPECT_EQ(group->mColor, KX::Color(0xFFFFFFFFu));
    AE::SceneNodeAnimation& track = *group->mAnimation;
    // Only the second key names shear values. The first key gets the identity defaults shear00 =
    // shear11 = 1, and the second key's unnamed shear01 is 0.
    EXPECT_FLOAT_EQ(track.getFloatKey("shear00", 0), 1.0f) << "no shear in a key: identity";
    EXPECT_FLOAT_EQ(track.getFloatKey("shear11", 0), 1.0f);
    EXPECT_FLOAT_EQ(track.getFloatKey("shear10", 1), 0.5f);
    EXPECT_FLOAT_EQ(track.getFloatKey("shear01", 1), 0.0f);
    ISceneNode* a = group->mChildren[0];
    EXPECT_TRUE(a->mVisible);
    // Worked through: a's origin is (1, 2) in the group. Scaling about the pivot gives x = 4 + (1
    // − 4)·1 = 1 and y = 5 + (2 − 5)·2 = −1, and the group's position adds (10, 20), giving (11,
    // 19).
    EXPECT_EQ(a->mWorldMatrix.transformPoint(KX::Vector2<float>(0, 0)), KX::Vector2<float>(11.0f, 19.0f))
        << "values are local to the parent: (1, 2) scaled by (1, 2) about its pivot (4, 5), moved by (10, 20)";

    ISceneNode* bare = root->mChildren[1];
    // Without Parameters the defaults are zeros, not identity: hidden, scale 0 and colour 0.
    EXPECT_FALSE(bare->mVisible) << "missing values take their defaults";
    EXPECT_FLOAT_EQ(bare->mScaleX, 0.0f);
    EXPECT_EQ(bare->mColor, KX::Color(0u));
    EXPECT_EQ(bare->mWorldPosition, KX::Vector2<float>(0.0f, 0.0f));

    AE::Marker* local = group->findMarker("local");
    ASSERT_NE(local, nullptr);
    ASSERT_EQ(local->mItems.size(), 1u);
    // A marker inside an object resolves entry names among that object's children.
    EXPECT_EQ(local->mItems[0]->mNode, a);
    AE::Marker* byPath = root->findMarker("byPath");
    ASSERT_NE(byPath, nullptr);
    // Of the four entries, "nothing" matches no node and the second entry for a is dropped. So a
    // keeps the first entry, with frames 2 to 5.
    ASSERT_EQ(byPath->mItems.size(), 2u) << "unknown nodes are dropped, a node gets one entry";
    EXPECT_EQ(byPath->mItems[0]->mNode, a);
    EXPECT_EQ(byPath->mItems[0]->mFrom, 2);
    EXPECT_EQ(byPath->mItems[0]->mTo, 5);
    EXPECT_TRUE(byPath->mItems[0]->mLooped);
    EXPECT_TRUE(byPath->mItems[0]->mRecursive);
    EXPECT_EQ(byPath->mItems[1]->mNode, bare);
    EXPECT_EQ(byPath->mItems[1]->mFrom, 0) << "no from and to: frame 0 to frame 0";
    EXPECT_EQ(byPath->mItems[1]->mTo, 0);
    // A loaded marker starts stopped.
    EXPECT_EQ(byPath->mState, AE::Marker::Stopped);

    // A second load is a tree of its own.
    std::unique_ptr<ISceneNode> again(AE::loadScene("nested_xml"));
    ASSERT_NE(again, nullptr);
    // Changing the second tree must leave the first tree's node at 10, so two loads of one file
    // share no nodes.
    again->mChildren[0]->mPosX = 99.0f;
    EXPECT_FLOAT_EQ(group->mPosX, 10.0f);
}

TEST_F(SceneLoaderTest, FilesThatDoNotLoadGiveNoSceneAndADamagedOneIsNamedOnce) {
    const std::string whole = "<Scene><Object name='x'/><Object name='y'/></Scene>";
    // Three inputs the parser must refuse: the first half of a valid document, bytes that are not
    // XML, and an element left open.
    const struct {
        const char* name;
        std::string bytes;
    } damaged[] = {
        {"cut_xml", whole.substr(0, whole.size() / 2)},
        {"garbage_xml", std::string("\x01\x7f<<GLN\xff\xfe", 10)},
        {"unclosed_xml", "<Scene><Object name='x'>"},
    };
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.name);
        addFile(d.name, d.bytes);
        // The log is cleared for each case so that only this load's lines are counted.
        log->clear();
        EXPECT_EQ(AE::loadScene(d.name), nullptr);
        std::vector<std::string> lines = log->lines();
        ASSERT_EQ(lines.size(), 1u) << "one line for one damaged file";
        // Only the start of the line is fixed, with the scene's name in quotes. The parser's own
        // detail after it is not checked.
        EXPECT_EQ(lines[0].find("ERROR: Failed to parse scene '" + std::string(d.name) + "': "), 0u) << lines[0];
    }

    // A file that stops short is named with what was read of it (the
    // pieces come three bytes at a time, up to the damage).
    auto* pieces = new KXTest::PieceReader;
    pieces->add("/short.xml", whole, 10);
    KX::FileSystem::checkInstance()->addReader(pieces);
    // The name is mapped to a path that only the piece reader serves, so the load goes through
    // that reader.
    KX::FileSystem::checkInstance()->registerFile("default", "short_xml", "/short.xml");
    log->clear();
    EXPECT_EQ(AE::loadScene("short_xml"), nullptr);
    // A read that stops short gets its own message, distinct from a parse failure, giving the
    // bytes read and the file's full size.
    EXPECT_EQ(log->lines(), (std::vector<std::string>{"ERROR: Failed to read scene 'short_xml': 12 of " +
                                                      std::to_string(whole.size()) + " bytes"}));

    log->clear();
    // A name registered nowhere gives null and leaves that name out of the log.
    EXPECT_EQ(AE::loadScene("no_such_scene_xml"), nullptr);
    EXPECT_FALSE(log->contains("no_such_scene_xml")) << "a name in no package is the caller's to report";
    addFile("empty_xml", "<Other/>");
    std::unique_ptr<ISceneNode> empty(AE::loadScene("empty_xml"));
    ASSERT_NE(empty, nullptr) << "a document without a Scene is an empty scene";
    EXPECT_TRUE(empty->mChildren.empty());
}

// The folder made current holds a scene under the bare name and under the registered relative
// path. Neither may be read while the content itself has no such file.
TEST_F(SceneLoaderTest, AScenePlantedInTheCurrentFolderIsNeverRead) {
    // Another account's open folder, with files under the names of scenes and
    // of a content path that the content lacks.
    KXTest::TempDir open;
    const std::string planted = "<Scene><Object name='planted'/></Scene>";
    open.write("token_red_xml", planted);
    std::filesystem::create_directories(open.file("scenes"));
    open.write("scenes/token_red.xml", planted);
    // The index maps the name to a relative path that exists only inside the current folder.
    KX::FileSystem::checkInstance()->registerFile("default", "token_red_xml", "scenes/token_red.xml");
    // The planted folder stays current from here to the end of the test.
    KXTest::CurrentFolderScope inside(open.path());

    EXPECT_EQ(AE::loadScene("token_red_xml"), nullptr) << "the index names no file of the content";
    // A name spelled as a path from the current folder is refused too.
    EXPECT_EQ(AE::loadScene("./token_red_xml"), nullptr);
    // The file system itself opens nothing for the name, not only the scene loader.
    EXPECT_EQ(std::unique_ptr<KX::File>(KX::FileSystem::checkInstance()->openFile("default", "token_red_xml")),
              nullptr);

    // The same name in the content is read from there.
    addFile("token_red_xml", "<Scene><Object name='ours'/></Scene>");
    // Once the content has a file under the same name, that file is loaded, as the child named
    // "ours" shows.
    std::unique_ptr<ISceneNode> ours(AE::loadScene("token_red_xml"));
    ASSERT_NE(ours, nullptr);
    ASSERT_EQ(ours->mChildren.size(), 1u);
    EXPECT_EQ(ours->mChildren[0]->mName, "ours");
}

TEST_F(SceneLoaderTest, SpritesFromTexturesAndTablesAndFailedSprites) {
    // Three sprites: one from a texture alone, one from the two-cell Lua table whose key sets
    // frame, clip and texture offset, and one naming a table that does not exist, with a child.
    std::unique_ptr<ISceneNode> root = load("sprites_xml", R"(<Scene>
  <Object type="Sprite" name="plain" filename="white_png" tablename="default">
    <Parameters X="5" scaleX="1" scaleY="1" R="1" G="1" B="1" A="1" Enable="1" BlendMode="2" UseStencil="1"
                clipRectL="3" Distortion="1"/>
  </Object>
  <Object type="Sprite" name="cells" filename="sprites_lua" tablename="Cells">
    <Parameters scaleX="1" scaleY="1" Enable="1"/>
    <frames><frame StartFrame="0"><Attributes scaleX="1" scaleY="1" A="1" frameIndex="1" texX="2" BlendMode="1"
        clipEnabled="0" clipRectL="1" clipRectT="2" clipRectR="3" clipRectB="4"/></frame></frames>
  </Object>
  <Object type="Sprite" name="gone" filename="sprites_lua" tablename="NoTable">
    <Childs><Object name="lost"/></Childs>
  </Object>
</Scene>)");
    ASSERT_NE(root, nullptr);
    // The sprite without a table is dropped along with its child "lost".
    ASSERT_EQ(root->mChildren.size(), 2u) << "failed sprites are skipped with their subtrees";
    EXPECT_TRUE(log->contains("Failed to create sprite from sprites_lua NoTable"));
    EXPECT_EQ(root->findChild("lost"), nullptr);

    auto* plain = static_cast<AE::SpriteSceneNode*>(root->mChildren[0]);
    ASSERT_EQ(plain->getType(), 1);
    EXPECT_EQ(plain->mFileName, "white_png");
    EXPECT_EQ(plain->mBlendMode, 2);
    // UseStencil lands in mStencilMode.
    EXPECT_EQ(plain->mStencilMode, 1);
    EXPECT_TRUE(plain->mDistortion);
    EXPECT_FALSE(plain->mClipEnabled);
    // The clipRectL of 3 in Parameters is ignored, since Parameters has no clipEnabled.
    EXPECT_FLOAT_EQ(plain->mClipRect.left, 0.0f) << "clip values need clipEnabled";

    auto* cells = static_cast<AE::SpriteSceneNode*>(root->mChildren[1]);
    EXPECT_EQ(cells->mTableName, "Cells");
    EXPECT_EQ(cells->getFrameCount(), 2u);
    // The key's rect is stored even though that key sets clipEnabled to 0.
    EXPECT_EQ(cells->mClipRect, KX::Rect(1, 2, 3, 4));
    EXPECT_EQ(cells->mFrameIndex, 1);
    EXPECT_EQ(cells->mBlendMode, 1);
    // Cell 1 spans x 2 to 4. A texX of 2 moves it to x 4 to 6, with y unchanged.
    EXPECT_EQ(cells->mDrawRect, KX::Rect(4, 0, 6, 2)) << "frame 1 moved by texX";
}

// A sprite made from a texture alone stops the program, naming the texture,
// when the content lacks it, like any sprite asking for a missing texture.
TEST_F(SceneLoaderTest, AMissingTextureOfATextureSpriteIsFatal) {
    // The threadsafe style runs the death test in a freshly started copy of the test program
    // rather than a plain fork of this process, whose engine is already running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    addFile("lost_texture_xml", R"(<Scene>
  <Object type="Sprite" name="gone" filename="missing_png" tablename="default"/>
</Scene>)");
    // The message must contain the missing texture's name.
    KXTEST_EXPECT_FATAL(AE::loadScene("lost_texture_xml"), "missing_png");
}

TEST_F(SceneLoaderTest, TextParticleSoundAndCameraObjects) {
    // Six objects: text with its layout fields, two particle effects, two sounds, and a camera
    // with two keys and three activation entries.
    std::unique_ptr<ISceneNode> root = load("kinds_xml", R"(<Scene>
  <Object type="Text" name="text" filename="font_fnt">
    <Parameters scaleX="1" scaleY="1" A="1" Enable="1" Text="aa" WordWrap="1" HAlign="2" VAlign="1"
                TextAreaX="40" TextAreaY="10" ClipRect0="1" ClipRect3="4" MaxChar="3" AutoScale="true" Stencil="1"/>
    <frames><frame StartFrame="0"><Attributes scaleX="1" scaleY="1" A="1" TextAreaX="40" TextAreaY="10" HAlign="2" MaxChar="3" XCoeff="0.5"
        ClipRect0="1" ClipRect3="4"/></frame></frames>
  </Object>
  <Object type="ParticleFX" name="fx" filename="dot_fx">
    <Parameters X="7" PivotPointX="9" emitCoef="2" color="0x180" Enable="1"/>
    <frames><frame StartFrame="0"><Attributes X="7" A="1" emitCoef="2" play="1" scaleX="5"/></frame></frames>
  </Object>
  <Object type="ParticleFX" name="bare" filename="dot_fx"><Parameters color="0x180" PivotPointX="9"/></Object>
  <Object type="Sound" name="beep" filename="beep_sound">
    <Parameters R="1" G="1" B="1" A="1" Enable="1" Volume="0.5" SoundGroup="2" priority="3" fading="1" Playing="1" PivotPoint.y="6"/>
    <frames><frame StartFrame="0"><Attributes R="1" G="1" B="1" A="0.5" playSound="1" Volume="0.25"/></frame></frames>
  </Object>
  <Object type="Sound" name="quiet" filename="beep_sound"><Parameters PivotPoint.y="6" Angle="15"/></Object>
  <Object type="MovieCamera" name="camera">
    <Parameters X="100" Y="-50" angle="30" scaleX="2" scaleY="2" Enable="1" parallaxCoef="0.5"/>
    <frames>
      <frame StartFrame="0"><Attributes X="100" Y="-50" angle="30" scaleX="2" scaleY="2"/></frame>
      <frame StartFrame="48"><Attributes X="0" Y="0" angle="0" scaleX="1" scaleY="1"/></frame>
    </frames>
    <Activationframes><Attribute startFrame="48"/><Attribute startFrame="5"/><Attribute/></Activationframes>
  </Object>
</Scene>)");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->mChildren.size(), 6u);

    auto* text = static_cast<AE::TextSceneNode*>(root->findChild("text"));
    ASSERT_EQ(text->getType(), 4);
    EXPECT_EQ(text->mDisplayText, L"aa");
    EXPECT_TRUE(text->mWordWrap);
    EXPECT_EQ(text->mHAlign, 2);
    EXPECT_EQ(text->mTextArea, KX::Vector2<float>(40.0f, 10.0f));
    // ClipRect0 and ClipRect3 are the only indices given. Index 0 fills the left of mClipLT and
    // index 3 the bottom of mClipRB; the other coordinates stay 0.
    EXPECT_EQ(text->mClipLT, KX::Vector2<float>(1.0f, 0.0f));
    EXPECT_EQ(text->mClipRB, KX::Vector2<float>(0.0f, 4.0f));
    EXPECT_EQ(text->mMaxChar, 3);
    EXPECT_FLOAT_EQ(text->mXCoeff, 0.5f) << "from the key";
    EXPECT_TRUE(text->mAutoScale);
    EXPECT_TRUE(text->mStencil);
    EXPECT_NE(text->getFont(), nullptr);

    auto* fx = static_cast<AE::ParticleSceneNode*>(root->findChild("fx"));
    ASSERT_EQ(fx->getType(), 2);
    EXPECT_NE(fx->getEffect(), nullptr);
    auto* bare = static_cast<AE::ParticleSceneNode*>(root->findChild("bare"));
    // The PivotPointX of 9 is dropped for this kind.
    EXPECT_EQ(bare->mPivot, KX::Vector2<float>(0.0f, 0.0f)) << "particles have no pivot";
    // 0x180 has the low byte 0x80, which fills all four channels.
    EXPECT_EQ(bare->mColor, KX::Color(0x80808080u)) << "the low byte of color in every channel";
    EXPECT_FLOAT_EQ(fx->mEmitCoef, 2.0f);
    // The key's scaleX of 5 is not taken; the key holds 1.
    EXPECT_FLOAT_EQ(fx->mAnimation->getFloatKey("scaleX", 0), 1.0f);

    auto* beep = static_cast<AE::SoundSceneNode*>(root->findChild("beep"));
    ASSERT_EQ(beep->getType(), 3);
    EXPECT_EQ(beep->mGroup, 2);
    EXPECT_EQ(beep->mPriority, 3);
    EXPECT_TRUE(beep->mFading);
    EXPECT_TRUE(beep->mPlaying);
    AE::ISceneNode* quiet = root->findChild("quiet");
    // The dotted PivotPoint.y and the capitalised Angle are read for sounds.
    EXPECT_FLOAT_EQ(quiet->mPivot.y, 6.0f);
    EXPECT_FLOAT_EQ(quiet->mRotation, 15.0f);
    // playSound and Volume in the key are stored under the keys "play" and "volume".
    EXPECT_EQ(beep->mAnimation->getIntKey("play", 0), 1);
    EXPECT_FLOAT_EQ(beep->mAnimation->getFloatKey("volume", 0), 0.25f);
    // An alpha of 0.5 in the key becomes 127, not 128.
    EXPECT_EQ(beep->mColor.a(), 127) << "the key's colour is the node's";
    // The sound's id is checked only when the sound manager is enabled.
    if (KX::SoundManager::checkInstance()->isEnabled()) {
        EXPECT_GT(beep->mID, 0);
    }

    auto* camera = static_cast<AE::MovieCamera*>(root->findChild("camera"));
    ASSERT_EQ(camera->getType(), 5);
    EXPECT_FALSE(camera->mParallaxEnabled) << "a camera's parallax is off unless the file says";
    EXPECT_FLOAT_EQ(camera->mParallaxCoef, 0.5f);
    // Keys sit at 0 and 48. startFrame 5 matches no key and is dropped, and the entry with no
    // startFrame counts as 0, giving {0, 48} in order.
    EXPECT_EQ(camera->mActivationFrames, (std::vector<int>{0, 48})) << "frames without a key are ignored";
    KX::CameraState state = camera->getCameraState();
    // Frame 0's position (100, −50) comes out negated, while scale and angle are as keyed.
    EXPECT_EQ(state.position, KX::Vector2<float>(-100.0f, 50.0f));
    EXPECT_EQ(state.scale, KX::Vector2<float>(2.0f, 2.0f));
    EXPECT_FLOAT_EQ(state.angle, 30.0f);
}

TEST_F(SceneLoaderTest, NegativeKeyFramesAreRefusedForEveryKind) {
    // Each entry after the first closes the type attribute's quote itself, so it can add the
    // filename and table attributes its kind needs.
    const char* kinds[] = {"Group", "Sprite\" filename=\"white_png\" tablename=\"default", "Text\" filename=\"font_fnt",
                           "ParticleFX\" filename=\"dot_fx", "Sound\" filename=\"beep_sound", "MovieCamera"};
    std::string text = "<Scene>";
    for (const char* kind : kinds) {
        // Every object gets a key at −3 and a key at 2.
        text += std::string("<Object type=\"") + kind + "\"><Parameters Enable=\"1\"/><frames>"
                "<frame StartFrame=\"-3\"><Attributes X=\"1\"/></frame>"
                "<frame StartFrame=\"2\"><Attributes X=\"2\"/></frame></frames></Object>";
    }
    std::unique_ptr<ISceneNode> root = load("negative_xml", text + "</Scene>");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->mChildren.size(), 6u);
    for (ISceneNode* node : root->mChildren) {
        // The type is printed so that a failure names the kind.
        EXPECT_EQ(node->getKeyFrames(), (std::vector<int32_t>{2})) << node->getType();
    }
}

} // namespace
