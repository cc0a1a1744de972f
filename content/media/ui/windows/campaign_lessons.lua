-- The windows of the campaign's lessons: one text each and one OK button
-- that ends the lesson ("btnClick" is bound while the window is built).
local function shown(target)
    return { { id = "onIdle", propertyChanges = { { target = target, property = "transparency", value = 1 } } } }
end

local function lesson(id, scene)
    return {
        id = id, class = "UISceneNode", states = shown(id), scene = scene, initialState = "onHide",
        childs = {
            { id = "btn_ok", class = "UIButton", states = shown("btn_ok"), position = { 452, 470 }, customClientRect = { 0, 0, 120, 60 } },
        },
        events = {
            { element = "btn_ok", slot = "clicked", command = "btnClick" },
        },
    }
end

LessonBoosters = lesson("LessonBoosters", "lesson_boosters_scene_xml")
LessonPickBooster = lesson("LessonPickBooster", "lesson_pick_booster_scene_xml")
LessonPlay = lesson("LessonPlay", "lesson_play_scene_xml")
LessonPickBoosterAgain = lesson("LessonPickBoosterAgain", "lesson_pick_booster_again_scene_xml")
LessonPlayAgain = lesson("LessonPlayAgain", "lesson_play_again_scene_xml")
LessonKeys = lesson("LessonKeys", "lesson_keys_scene_xml")
LessonBonus = lesson("LessonBonus", "lesson_bonus_scene_xml")
LessonShop = lesson("LessonShop", "lesson_shop_scene_xml")
LessonSlots = lesson("LessonSlots", "lesson_slots_scene_xml")
LessonTotem = lesson("LessonTotem", "lesson_totem_scene_xml")
LessonBonusLevel = lesson("LessonBonusLevel", "lesson_bonus_level_scene_xml")
LessonExploration = lesson("LessonExploration", "lesson_mode_exploration_scene_xml")
LessonEndless = lesson("LessonEndless", "lesson_mode_endless_scene_xml")
LessonStack = lesson("LessonStack", "lesson_mode_stack_scene_xml")
LessonFirefly = lesson("LessonFirefly", "lesson_mode_firefly_scene_xml")
LessonStackAlt = lesson("LessonStackAlt", "lesson_mode_stack_alt_scene_xml")
LessonBottle = lesson("LessonBottle", "lesson_mode_bottle_scene_xml")
LessonLines = lesson("LessonLines", "lesson_mode_lines_scene_xml")
LessonMining = lesson("LessonMining", "lesson_mode_mining_scene_xml")
LessonQueue = lesson("LessonQueue", "lesson_mode_queue_scene_xml")
LessonPath = lesson("LessonPath", "lesson_mode_path_scene_xml")
LessonRooms = lesson("LessonRooms", "lesson_mode_rooms_scene_xml")
