// The label tool (tool 18): a free label (a Label attached to no element) in the floor plan or a
// section window. From the clicked anchor the user gives the leader's bend point, then the text's
// position along the settings' leader angle, and types the text in the label text dialog; the label
// is made by the automatic labels' maker with no owner and given the leader's geometry.
#pragma once

#include "geom/geom_types.h"

// The leader angle of a label from its bend point to its text position; 0 when the two coincide.
double LabelLeaderAngle(Coord bend, Coord textPos);

// The label tool's routine: the click is the leader's anchor.
void InputLabel(Coord click);

// Hands the label tool's routine to the tool dispatcher.
void InstallLabelTool();
