/*
 * Records each movie-writer call with its argument and does nothing more; SetMovieWriterDefaults
 * returns -1 whether QuickTime is present or not.
 */
#include "render/render_startup.h"

#include "base/standin_calls.h"

void SelectMovieWriter(int16_t n) { RecordStandInCall("SelectMovieWriter", n); }

int16_t SetMovieWriterDefaults(bool quickTimePresent) {
  RecordStandInCall("SetMovieWriterDefaults", quickTimePresent ? 1 : 0);
  return -1;
}

void EndMovieWriter(bool quickTimePresent) { RecordStandInCall("EndMovieWriter", quickTimePresent ? 1 : 0); }
