/*
 * Records each call of the two entry points by name and does nothing further.
 */
#include "dimensions/area_calc_seams.h"

#include "base/standin_calls.h"

void DoAreaCalc() { RecordStandInCall("DoAreaCalc"); }
void ShowAreaCalcWin() { RecordStandInCall("ShowAreaCalcWin"); }
