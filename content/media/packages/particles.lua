-- The demo particle effects, their sprites and the comet's path, in the package "default".
name = "default"
filelist = {
    { name = "particles_lua", filename = "/particles/particles.lua" },
    { name = "trail_path_lua", filename = "/particles/trail_path.lua" },
    { name = "sparkles_fx", filename = "/particles/sparkles_fx.xml" },
    { name = "burst_fx", filename = "/particles/burst_fx.xml" },
    { name = "trail_fx", filename = "/particles/trail_fx.xml" },
    { name = "fountain_fx", filename = "/particles/fountain_fx.xml" },
    { name = "super_mode_effect_fx", filename = "/particles/super_mode_effect_fx.xml" },
    { name = "super_double_mode_effect_fx", filename = "/particles/super_double_mode_effect_fx.xml" },
}
