// Level files with game elements, for the level modes that read their
// layout from elements (paths, rooms, doors).
#pragma once

#include <string>
#include <vector>

namespace ElementLevel {

// Corners of one box, written as v0 to v3 in this order.
struct Box {
    int x0, y0, x1, y1;
};

// Writes a list of boxes with a size attribute and children named name_0, name_1, and so on. An
// empty list gives size="0" with no children.
inline std::string boxes(const std::string& name, const std::vector<Box>& list) {
    std::string xml = "<" + name + " size=\"" + std::to_string(list.size()) + "\">";
    for (size_t i = 0; i < list.size(); ++i) {
        const Box& b = list[i];
        xml += "<" + name + "_" + std::to_string(i) + " v0=\"" + std::to_string(b.x0) + "\" v1=\"" +
               std::to_string(b.y0) + "\" v2=\"" + std::to_string(b.x1) + "\" v3=\"" + std::to_string(b.y1) +
               "\"/>";
    }
    return xml + "</" + name + ">";
}

// Each definition has one zero box as its shape and one as its response zone unless a test gives
// other lists.
struct Def {
    std::string name;
    std::string type;
    std::vector<Box> shape = {{0, 0, 0, 0}};
    std::vector<Box> response = {{0, 0, 0, 0}};
};

// Each entry's scene file is its name plus "_xml", with no reserve zones, position (0, 0), z order
// 0 and score 5.
inline std::string elementsXml(const std::vector<Def>& defs) {
    std::string xml = "<root><GameElements size=\"" + std::to_string(defs.size()) + "\">";
    for (size_t i = 0; i < defs.size(); ++i) {
        const Def& d = defs[i];
        const std::string tag = "GameElements_" + std::to_string(i);
        xml += "<" + tag + "><mName v=\"" + d.name + "\"/><mType v=\"" + d.type + "\"/><mSceneFileName v=\"" +
               d.name + "_xml\"/>" + boxes("mShapeAABBs", d.shape) + "<mReserveZones size=\"0\"/>" +
               boxes("mResponseZones", d.response) +
               "<mPosition v0=\"0\" v1=\"0\"/><mZOrder v=\"0\"/><mScore v=\"5\"/></" + tag + ">";
    }
    return xml + "</GameElements></root>";
}

// An element to place by definition name at a cell, not a world position.
struct Placed {
    std::string name;
    int cellX, cellY;
};

// A level of the type with elements placed at cell corners (cells of 105)
// and the goals as ready-made goal bodies.
inline std::string levelXml(const std::string& type, int width, int height, const std::vector<Placed>& elements,
                            const std::vector<std::string>& goals) {
    // The level has an empty background file name, a camera at (0, 0), and empty cells filled with
    // random tokens.
    std::string xml = "<root><LevelInfo><mLevelType v=\"" + type +
                      "\"/><mInitialCameraPosition v0=\"0\" v1=\"0\"/><mBackgroundSceneFilename v=\"\"/>"
                      "<mFieldSizeInCells v0=\"" +
                      std::to_string(width) + "\" v1=\"" + std::to_string(height) +
                      "\"/><mFillEmptyCellsWithRandomTokens v=\"true\"/>";
    xml += "<mGameElements size=\"" + std::to_string(elements.size()) + "\">";
    for (size_t i = 0; i < elements.size(); ++i) {
        const std::string tag = "mGameElements_" + std::to_string(i);
        // Cell coordinates are scaled by 105 into the position. For example, cell (2, 3) is
        // written as v0="210" v1="315".
        xml += "<" + tag + "><mName v=\"" + elements[i].name + "\"/><mPosition v0=\"" +
               std::to_string(elements[i].cellX * 105) + "\" v1=\"" + std::to_string(elements[i].cellY * 105) +
               "\"/><mUnique v=\"false\"/></" + tag + ">";
    }
    xml += "</mGameElements><mLevelGoals size=\"" + std::to_string(goals.size()) + "\">";
    for (size_t i = 0; i < goals.size(); ++i) {
        const std::string tag = "mLevelGoals_" + std::to_string(i);
        // Goal bodies are inserted verbatim, each wrapped in mLevelGoals_i.
        xml += "<" + tag + ">" + goals[i] + "</" + tag + ">";
    }
    return xml + "</mLevelGoals></LevelInfo></root>";
}

} // namespace ElementLevel
