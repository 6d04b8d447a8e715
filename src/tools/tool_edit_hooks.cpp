/*
 * Holds the one table of edit hooks, handed out by reference to be filled or called.
 */
#include "tools/tool_edit_hooks.h"

namespace {
ToolEditHooks gEdits;
}  // namespace

ToolEditHooks& ToolEdits() { return gEdits; }
