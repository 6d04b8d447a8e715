// Drawing-conversion add-ons: exchange add-ons whose type flags carry MX_EXCH_CONVERTS (the published
// header, murvidax_exchange.h). Such an add-on is offered by two commands of the add-on menu: the
// first converts the drawing the user chooses into the current plan, the second makes library parts
// of its blocks. Each command runs the host's drawing
// conversion (scripthost/exchange.h), which calls the add-on's four conversion entries, found when the
// add-on is loaded for the command.
#pragma once

#include <cstdint>

#include "platform/toolbox/files.h"

struct ExchConvFuncs;

// Runs command 1 or 2 of the conversion add-on of the entry: the Open dialog of the add-on's kind,
// then the conversion of the chosen file. 0 (also when the user cancels), -1111 for
// an entry that is no conversion add-on or another command, else the failure, which the add-on log
// tells in a stop alert.
int16_t RunConversionCommand(int16_t entry, int16_t command);

// The conversion of the drawing spec names by a loaded add-on's entries into the current plan:
// drafting elements of the current story, made in one undo step. -2802 when an entry is missing.
int16_t ConvertIntoPlan(const ExchConvFuncs& funcs, const tb::FSSpec& spec);

// The conversion into library parts: the user chooses the library folder that receives the parts
// (the drawing import's folder dialog; the parts go into its numbered subfolders and the library is
// loaded again with it); placed blocks become objects of those parts, the rest of the drawing
// drafting elements as above. -2222 when the folder dialog is cancelled.
int16_t ConvertIntoParts(const ExchConvFuncs& funcs, const tb::FSSpec& spec);
