// Fills the table of hooks through which the dimension, text and label tools reach the dimension
// layer (tools/dim_tool_hooks.h).
#pragma once

void InstallDimToolHooks();
