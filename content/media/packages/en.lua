-- English texts and other files that follow the language; asked for through
-- the package "localization" while the current language is "en".
name = "en"
filelist = {
    { name = "strings_xml", filename = "/text/en/strings.xml" },
    { name = "strings0_xml", filename = "/text/en/strings0.xml" },
    { name = "font_settings_xml", filename = "/text/en/font_settings.xml" },
}
