// Exchange add-ons of sub-kind 0 (type 2): an add-on that reads a file of its own kind into a new
// plan through the host's exchange table (ExchAddOnTable of the published header). The host draws
// what the add-on hands it through the drawing import (library/drawing_import.h): lines, circles,
// arcs, hotspots and texts on the plan (or in the block being defined), blocks written as library
// parts into the folder the user chooses, placed blocks as objects of those parts.
//
// Everything the add-on hands back is checked: non-finite numbers draw nothing, names are cut to 31
// characters, point-list indices and parameter texts are checked against their counts and sizes,
// stored data is limited to 16 MB.
#pragma once

#include <cstdint>

#include "murvidax_addon.h"

// Runs a loaded exchange add-on for the call (its document an open file reference): the tables are
// exchanged, AddOnOpen is given the document's path, AddOnReadOptions the call, then the new plan is
// opened (ImportDrawingToNewPlan's OpenImportPlan) and AddOnRead draws into it. AddOnClose ends every
// run that was opened; the first error is the result. -1111 for an add-on without the four entries
// or a run outside the drawing import.
int16_t RunExchAddOn(ExchAddOnCall* call);

// The table as it is handed to the add-on (for the tests of its slots).
void FillExchAddOnTable(ExchAddOnTable* table);
