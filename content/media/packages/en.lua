-- English texts and other files that follow the language; asked for through
-- the package "localization" while the current language is "en".
name = "en"
filelist = {
}
