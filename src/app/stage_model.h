// What the stage's renderers read and write of the application model, over AppModel: the stacks with
// the performance state applied, the pictures, the card previews and the frame of the moment.
#pragma once

#include <memory>

#include "stage/stage_renderer.h"

namespace tessaron {

class AppModel;

// The model outlives what this returns. Main thread.
std::unique_ptr<StageRenderer::Model> makeStageModel(AppModel& model);

}  // namespace tessaron
