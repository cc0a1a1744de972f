// Small scenes and layouts for the windows' tests, written as the content
// files are: groups placed at a point, text nodes with a text area, and a
// scene window whose "onIdle" state shows it at once.
#pragma once

#include "scene/scene_node.h"
#include "scene/text_scene_node.h"

#include <string>

namespace WindowXml {

// A group with one key frame at (x, y), so that its markers keep it there.
inline std::string group(const std::string& name, float x = 0.0f, float y = 0.0f, const std::string& children = "") {
    const std::string xs = std::to_string(x);
    const std::string ys = std::to_string(y);
    return "<Object type=\"Group\" name=\"" + name + "\"><Parameters X=\"" + xs + "\" Y=\"" + ys +
           "\" scaleX=\"1\" scaleY=\"1\" Enable=\"1\"/><frames loop=\"0\"><frame StartFrame=\"0\"><Attributes X=\"" +
           xs + "\" Y=\"" + ys + "\" scaleX=\"1\" scaleY=\"1\"/></frame></frames>" +
           (children.empty() ? "" : "<Childs>" + children + "</Childs>") + "</Object>";
}

// An empty text node; its size is its text area.
inline std::string text(const std::string& name, int areaWidth = 100, int areaHeight = 20) {
    return "<Object type=\"Text\" name=\"" + name +
           "\" filename=\"no_font\"><Parameters X=\"0\" Y=\"0\" Z=\"0\" angle=\"0\" scaleX=\"1\" scaleY=\"1\" R=\"1\" "
           "G=\"1\" B=\"1\" A=\"1\" Enable=\"1\" Text=\"\" LocaleEnable=\"0\" TextAreaX=\"" +
           std::to_string(areaWidth) + "\" TextAreaY=\"" + std::to_string(areaHeight) +
           "\" HAlign=\"1\" VAlign=\"1\" PixelPrec=\"1\" MaxChar=\"-1\"/></Object>";
}

// A layout script of one scene window, with a widget component when named.
inline std::string window(const std::string& table, const std::string& scene, const std::string& component = "") {
    return table + " = { id = '" + table + "', class = 'UISceneNode', scene = '" + scene +
           "', initialState = 'onHide', states = { { id = 'onIdle', propertyChanges = { { target = '" + table +
           "', property = 'transparency', value = 1 } } } }" +
           (component.empty() ? "" : ", components = { { class = '" + component + "' } }") + " }\n";
}

inline std::string nodeText(AE::ISceneNode* node) {
    auto* label = dynamic_cast<AE::TextSceneNode*>(node);
    return label ? std::string(label->mText.begin(), label->mText.end()) : "<no text node>";
}

} // namespace WindowXml
