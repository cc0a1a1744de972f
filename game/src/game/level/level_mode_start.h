// The steps every level mode's start shares.
#pragma once

namespace M3 {

class Match3GameBase;

// Gravity down, refill on, the integrator's timers on; with resetCamera the
// camera also loses its behaviour and goes back to its configured viewport
// and default centre.
void standardModeStart(Match3GameBase* game, bool resetCamera);
// The configured camera viewport (ignored by the field when degenerate).
void applyConfiguredViewport(Match3GameBase* game);

} // namespace M3
