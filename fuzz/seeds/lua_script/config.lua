-- Start-up configuration: the target platforms and the language.
config = {
    platforms = {
        {
            name = "pc",
            -- Content folders whose file lists make up the name index, in order.
            directories = { "common" },
            resolution = { 1024, 768 },
            -- 0: keep the whole virtual screen visible, bars where the window's aspect differs.
            fullscreenFitType = 0,
            fullscreenMinimalAspect = 1.33,
        },
    },
    currentPlatform = "pc",
    currentLanguage = "en",
    defaultLanguage = "en",
}
