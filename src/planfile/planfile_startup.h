// The plan files' part of the program's start: the clipboard types (planfile/clip_formats.h), the
// plan-file layer and the table of old-version record converters.
//
// The old-version converters are not built yet: their call is recorded (see base/standin_calls.h).
#pragma once

#include "planfile/clip_formats.h"
// The plan stream in file mode, the in-use record with this user's name, and the reader and writer
// of the databases' temporary files handed to the database layer.
void InitPlanFileLayer(bool flag);
void InitOldConverters();
