// The plan files' part of the program's start: the clipboard types, the plan-file layer and the
// table of old-version record converters.
//
// Not built yet: the calls are recorded (see base/standin_calls.h).
#pragma once

void RegisterClipTypes();
void InitPlanFileLayer(bool flag);
void InitOldConverters();
