#include "app/GameWatch.h"

namespace app {

void GameWatch::AfterFrame(Game&, double) {}

}  // namespace app
