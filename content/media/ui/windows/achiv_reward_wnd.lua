-- The short popup after a reward was taken; not modal, so the list stays usable.
AchivRewardWnd = {
    id = "AchivRewardWnd", class = "UISceneNode", scene = "achiv_reward_wnd_scene_xml", initialState = "onHide", modal = 0,
    states = { { id = "onIdle", propertyChanges = { { target = "AchivRewardWnd", property = "transparency", value = 1 } } } },
}
