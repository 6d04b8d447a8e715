// Drawing-conversion add-ons: exchange add-ons whose type flags carry MX_EXCH_CONVERTS (the published
// header, murvidax_exchange.h). Such an add-on is offered by commands of the add-on menu; the first
// converts the drawing the user chooses into the current plan. The command runs the host's drawing
// conversion (scripthost/exchange.h), which calls the add-on's four conversion entries, found when the
// add-on is loaded for the command.
#pragma once

#include <cstdint>

#include "platform/toolbox/files.h"

struct ExchConvFuncs;

// Runs command 1 of the conversion add-on of the entry: the Open dialog of the add-on's kind, then
// the conversion of the chosen file into the current plan. 0 (also when the user cancels), -1111 for
// an entry that is no conversion add-on or another command, else the failure, which the add-on log
// tells in a stop alert.
int16_t RunConversionCommand(int16_t entry, int16_t command);

// The conversion of the drawing spec names by a loaded add-on's entries into the current plan:
// drafting elements of the current story, made in one undo step. -2802 when an entry is missing.
int16_t ConvertIntoPlan(const ExchConvFuncs& funcs, const tb::FSSpec& spec);
