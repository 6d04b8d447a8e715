// Settings applied from the info box without a dialog: a value changed there (attribute, layer, top
// or bottom) goes to the selected elements of the current kind through an override record, in one
// undo step named 500 plus the kind's code, or, with nothing selected, into the tool's defaults
// (elevations there are relative to the current story). For dimensions, labels and texts the bottom
// value is the text size.
#pragma once

#include <cstdint>

#include "settings/default_settings.h"
#include "settings/dialogs/apply/sel_settings.h"
#include "windows/control_box.h"

// The entry: to the selection when the last used selection position holds an entry, else to the
// tool's defaults. False when the value is refused (the info box beeps).
bool InfoBoxSettings(int16_t kind, int16_t tool, int16_t attr, bool setAttr, int16_t layer, bool setLayer, double top,
                     bool setTop, double bottom, bool setBottom);
// The values a kind takes from the info box (by the flags set); nothing applicable, nothing
// selected of the kind or nothing editable: no undo step.
void InfoBoxToSel(int16_t kind, int16_t tool, int16_t attr, bool setAttr, int16_t layer, bool setLayer, double top,
                  bool setTop, double bottom, bool setBottom);
// Every value into the tool's defaults of the kind; false (nothing written) for kinds whose values a
// section window cannot set, and for kinds without defaults the box can set.
bool InfoBoxToDefaults(int16_t kind, int16_t tool, int16_t attr, int16_t layer, double top, double bottom);

// Whether an override record of these flags changes anything of the kind.
bool InfoBoxKindTakes(int16_t kind, const SettingsOverride& ovr);

// The old roof tool's stack fitted to a new top: the base elevation from bottom (relative to the
// story level storyLevel), the depth and the levels cut down to the top, and what is left below the
// top given to the first empty level, else to the last.
void FitOldRoofStack(OldRoofSettings* s, double storyLevel, double top, double bottom);

// The info box's change handed to InfoBoxSettings (the walls of the second kind shown by their two
// thicknesses take them); installed as the info box's apply procedure at start-up.
bool ApplyCtlBoxChange(const CtlBoxChange& change);
