-- The three layers of a lightning bolt: one strip image, bright along its
-- middle, stretched over every segment of the bolt.
bonus_lightning_layer0 = { Image0 = "bonus_bolt_png", Size = { 16, 16 } }
bonus_lightning_layer1 = { Image0 = "bonus_bolt_png", Size = { 16, 16 } }
bonus_lightning_layer2 = { Image0 = "bonus_bolt_png", Size = { 16, 16 } }
