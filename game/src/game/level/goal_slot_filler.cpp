/*
 * Turns a level goal into what a goal slot shows. describe sorts the goal by its dynamic type into
 * a kind, an icon name and required and current counts; fillSlot then shows the slot's background,
 * count text and the matching icon child. resetSlots hides the content of every slot first, and
 * showTarget fills a slot with a caption icon and a text value.
 */
#include "game/level/goal_slot_filler.h"

#include "game/core/level_goal.h"
#include "game/core/level_stats.h"
#include "game/widgets/scene_text.h"
#include "scene/scene_node.h"
#include "scene/text_scene_node.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace M3 {

namespace {

bool isBottle(const std::string& name) {
    static const char* const kBottles[] = {"token_bottle_blue",   "token_bottle_green", "token_bottle_orange",
                                           "token_bottle_red",    "token_bottle_yellow", "token_bottle_purple",
                                           "token_bottle_white"};
    for (const char* bottle : kBottles) {
        if (name == bottle) {
            return true;
        }
    }
    return false;
}

} // namespace

bool GoalSlotFiller::describe(const ILevelGoal* goal, GoalView& view) {
    if (!goal) {
        return false;
    }
    const char* type = goal->getTypeName();
    // Any counting goal gives its target and counter; the firefly branch replaces them.
    const auto* counting = dynamic_cast<const CountingLevelGoal*>(goal);
    if (counting) {
        view.required = counting->mTarget;
        view.current = counting->mCounter;
    }
    if (const auto* tokens = dynamic_cast<const LevelGoalDestroyTokens*>(goal)) {
        view.kind = 1;
        view.icon = tokens->mTokenName;
    } else if (const auto* byType = dynamic_cast<const LevelGoalDestroyGameElementsByType*>(goal)) {
        view.kind = 2;
        view.icon = byType->mGameElementType;
    } else if (const auto* byName = dynamic_cast<const LevelGoalDestroyGameElementsByName*>(goal)) {
        view.kind = 3;
        view.icon = byName->mGameElementName;
    } else if (const auto* fireflies = dynamic_cast<const LevelGoalDestroyFireFly*>(goal)) {
        view.kind = 4;
        view.icon = type;
        view.required = fireflies->mTarget;
        // The count comes through the pointer the firefly mode wires up; an unwired goal shows 0.
        view.current = fireflies->mDestroyedCount ? *fireflies->mDestroyedCount : 0;
    } else if (const auto* components = dynamic_cast<const LevelGoalDestroyTokenComponents*>(goal)) {
        view.kind = 5;
        // Only the first component name decides whether the bottle icon is shown.
        view.icon = isBottle(components->mTokenComponentNames[0]) ? "Bottle" : type;
    } else if (std::strcmp(type, "LevelGoalGatherCrystals") == 0 && counting) {
        view.kind = 6;
        view.icon = type;
    } else {
        // A goal of any other type is not shown, and the slot stays hidden.
        return false;
    }
    return true;
}

void GoalSlotFiller::resetSlots(AE::ISceneNode* goals) const {
    if (!goals) {
        return;
    }
    for (AE::ISceneNode* slot : goals->getChildren()) {
        for (AE::ISceneNode* child : slot->getChildren()) {
            setSubtreeVisible(child, false);
        }
    }
}

std::string GoalSlotFiller::countText(const GoalView& view, int shown) {
    char line[64];
    // The shown count is capped: 7 of 5 reads 5/5.
    std::snprintf(line, sizeof(line), "%i/%i", std::min(shown, view.required), view.required);
    return line;
}

bool GoalSlotFiller::fillSlot(AE::ISceneNode* slot, const ILevelGoal* goal) const {
    GoalView view;
    if (!describe(goal, view)) {
        return false;
    }
    // The background shows even for a goal without an icon, which gets no count text.
    setNodeVisible(childOf(slot, "fon"), true);
    if (view.icon.empty()) {
        return true;
    }
    AE::ISceneNode* text = childOf(slot, "text");
    setNodeVisible(text, true);
    setSceneText(text, countText(view, view.current));
    showIcon(slot, view.icon);
    return true;
}

void GoalSlotFiller::showIcon(AE::ISceneNode* slot, const std::string& iconName) {
    if (AE::ISceneNode* icon = childOf(slot, "icon")) {
        icon->setVisible(true);
        for (AE::ISceneNode* child : icon->getChildren()) {
            // Only the child named like the icon stays visible; with no match, every child is
            // hidden.
            child->setVisible(child->mName == iconName);
        }
    }
}

void GoalSlotFiller::showTarget(AE::ISceneNode* slot, const std::string& captionName, const std::string& target) {
    setNodeVisible(childOf(slot, "fon"), true);
    showIcon(slot, captionName);
    // The caption stands where a picture would; the target goes on the wide line under it.
    AE::ISceneNode* value = childOf(slot, "value");
    setNodeVisible(value, true);
    setSceneText(value, target);
}

} // namespace M3
