// The pictures' and movies' part of the program's start: binding the JPEG library and setting up the
// movie writers.
//
// Not built yet: the JPEG library counts as missing and the movie writers' set-up as failed (no
// movie support); the calls are recorded (see base/standin_calls.h).
#pragma once

#include <cstdint>

void LoadJPEGLib();
void UnloadJPEGLib();
bool HasJPEGLib();
void SelectMovieWriter(int16_t n);
// Gives the selected writer its defaults; a negative result means it cannot be used.
int16_t SetMovieWriterDefaults(bool quickTimePresent);
void EndMovieWriter(bool quickTimePresent);
