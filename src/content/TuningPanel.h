// The tuning panel as an editor would author it: a row per tuning value, a close control, and the
// control that the desktop's tuning key presses (`TuningButton`).
#pragma once

namespace Tolm {

class Engine;
class GUIDebug;

GUIDebug* BuildTuningPanel(Engine& engine);

}  // namespace Tolm
