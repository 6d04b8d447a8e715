// Fills the element tools' table of polygon edit routines (tools/poly_edit_hooks.h) with the
// element editing's own.
#pragma once

void InstallPolyEditHooks();
