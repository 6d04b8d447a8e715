/*
 * Keeps one tool state record, shared and changed in place through LoopTools.
 */
#include "shell/loop_tool_state.h"

namespace {

LoopToolState gTools;

}  // namespace

LoopToolState& LoopTools() { return gTools; }
