// The topology check of a stored body whose items came from a script (or whose status the flush
// computed): reports the first fault as a text of list 2006 and repairs harmless things on the way
// (vector lengths, the body's flag bit 0x0002).
#pragma once

#include <cstdint>

// Fetches item n of string list listId into buf (256 bytes); false when there is none.
using BuildTextProc = bool (*)(char* buf, int16_t listId, int16_t n);

constexpr int16_t kBodyCheckList = 2006;
constexpr int32_t kBodyCheckTextSize = 256;

// 0 passes (text may hold a warning), 99 passes without the checks that need work arrays, -1111 fails
// with the message in text (empty without a fetch procedure).
int16_t CheckBody(int32_t body, BuildTextProc fetch, char* text);
