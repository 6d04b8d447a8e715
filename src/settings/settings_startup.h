// The element settings' part of the program's start: the attribute defaults of the tools.
//
// The tools' settings are not built yet: the call is recorded (see base/standin_calls.h).
#pragma once

void ResetToolAttrDefaults();
