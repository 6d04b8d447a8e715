// The primitive conversion's part of the program's start: its 128- and 416-byte records.
//
// Not built yet: the start is recorded (see base/standin_calls.h).
#pragma once

#include <cstdint>

int16_t InitPrimConversion();
