/*
 * Keeps one global routine table that starts out with do-nothing entries, so callers need no null
 * test before a call.
 */
#include "tools/dim_tool_hooks.h"

namespace {

void NoText(int32_t) {}
bool NoAngle(AngDim*, const Coord*) { return false; }
void NoAngText(Note*, double) {}
void NoArc(AngDim*, const Note*) {}
void NoPlace(const AngDim*, Note*) {}
void NoRadText(int32_t, const char*) {}
void NoLabelGeom(Label*) {}
bool NoDialog(char*, int32_t, tb::Point) { return false; }
bool NoAngGeom(const AngDim*, AngDim*, bool) { return false; }

// Matched by position to the members of DimToolHooks; a member added at its end without an entry
// here would be null.
constexpr DimToolHooks kDefaults{NoText, NoText, NoText, NoAngle, NoAngText, NoArc, NoPlace, NoRadText, NoText,
                                 NoLabelGeom, NoDialog, NoAngGeom, NoText};
DimToolHooks gHooks = kDefaults;

}  // namespace

DimToolHooks& DimToolRoutines() { return gHooks; }
void ResetDimToolHooks() { gHooks = kDefaults; }
