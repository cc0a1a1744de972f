-- Sprite and animation description scripts, entered into the package "default".
name = "default"
filelist = {
    { name = "token_cycle_lua", filename = "/sprites/token_cycle.lua" },
    { name = "bonus_lightning_sprites", filename = "/sprites/bonus_lightning.lua" },
    { name = "slot_machine_sprites", filename = "/sprites/slot_machine.lua" },
}
