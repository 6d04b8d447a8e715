// The factory settings of the tools and modules, from the program's parameter resources.
//
// Not built yet: the modules keep their built-in defaults; the call is recorded (see
// base/standin_calls.h).
#pragma once

#include <cstdint>

void LoadDefaultParamRes(int16_t kindSet);
