// The byte of the snapping code that says a reference point was resolved: element reference points
// set it after each resolved item; the snapping code reads and clears it.
#pragma once

#include <cstdint>

uint8_t& SnapRefResolved();
