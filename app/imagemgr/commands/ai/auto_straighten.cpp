#include "app/imagemgr/commands/ai/auto_straighten.h"

namespace imagemgr::ai {

double suggest_angle(const QImage&) { return 0.0; }

}  // namespace imagemgr::ai
