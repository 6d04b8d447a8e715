// The movies' part of the program's start: setting up the movie writers. (The JPEG library is bound
// by render/jpeg_files.h.)
//
// Not built yet: the movie writers' set-up counts as failed (no movie support); the calls are
// recorded (see base/standin_calls.h).
#pragma once

#include <cstdint>

void SelectMovieWriter(int16_t n);
// Gives the selected writer its defaults; a negative result means it cannot be used.
int16_t SetMovieWriterDefaults(bool quickTimePresent);
void EndMovieWriter(bool quickTimePresent);
