// Reads animated scenes from their XML files: a plain root named after the
// file, with the file's objects below it (plain, sprite, text, particle,
// sound and camera nodes), each with its keyframes, children and markers.
#pragma once

#include <string>

namespace pugi {
class xml_document;
class xml_node;
} // namespace pugi

namespace AE {

class ISceneNode;

// A new tree the caller owns, or null when the file system does not know the
// name or the file does not parse.
ISceneNode* loadScene(const std::string& name);
// Reads the file into the document and builds the tree under root (created
// here); true on success.
bool loadSceneFile(ISceneNode*& root, const std::string& name, pugi::xml_document& document);
// The same for a document already parsed.
ISceneNode* buildScene(const std::string& name, const pugi::xml_node& scene);

void loadSceneObject(ISceneNode* parent, const pugi::xml_node& object);
void loadKeyAttributes(const pugi::xml_node& attributes, ISceneNode* node, int frame);

ISceneNode* loadPlainNode(const pugi::xml_node& object);
ISceneNode* loadSpriteNode(const pugi::xml_node& object);
ISceneNode* loadTextNode(const pugi::xml_node& object);
ISceneNode* loadParticleNode(const pugi::xml_node& object);
ISceneNode* loadCameraNode(const pugi::xml_node& object);
ISceneNode* loadSoundNode(const pugi::xml_node& object);

void loadMarkers(const pugi::xml_node& markers, ISceneNode* node);
void loadMarker(const pugi::xml_node& marker, ISceneNode* node);

} // namespace AE
