// Until the analyst is in the build, no engine is registered.
#include "engine.h"

namespace vlm {
void RegisterEngineBuilders(EngineBuilderList&) {}
}  // namespace vlm
