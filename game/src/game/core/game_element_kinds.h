// Registers the board's element kinds with the element factory by type name.
#pragma once

namespace M3 {

// Idempotent: a name registered before keeps its first factory.
void registerGameElementKinds();

} // namespace M3
