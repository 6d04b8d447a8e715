// Parameter lists of older library part files, rebuilt in the current form (library/par_lists.h).
//
// Three older forms name each parameter by one letter, A and B holding the two nominal sizes:
//
//   files below version 10: int16 count at 0 (A and B not counted), flag bytes at 2, B and A as
//     floats at 8 and 12, records of 38 bytes from 24 (letter, type, a 32-byte length-prefixed
//     description from 2, the value as a float at 34);
//   files of versions 10-11: the same head with flag bytes at 2 and 3, records of 44 bytes from 32
//     (letter, type, a 32-byte zero-terminated description from 4, a float at 36);
//   files of versions 12-13: int16 count at 0 (A and B counted), flag bytes at 2, 3 and 26, an int32 at
//     28, records of 48 bytes from 64 (letter, type, a zero-terminated description from 4, a double
//     at 40).
//
// Files below version 5 have no parameter section at all: their parameters come from the "PARS"
// statement near the top of their 3D script.
//
// The old data come from other people's files: the count and the record area are checked against
// the data's size before anything is allocated for the new list.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

// Rebuilds params (PARD data of a part of the kind) in the current form: fileVersion below 12 from the
// first two forms, 12 or 13 from the third; for 14 and above only a list whose version byte reads 13
// is mended in place. 0; -1 for old data whose count or records do not fit the data (the list is left
// as it was); the memory error (-108 when none is known) when the new list cannot be had, the old one
// kept.
int16_t ConvertParList(tb::Handle params, int16_t kind, int16_t fileVersion);

// The parameter list of a file below version 5 from its 3D script section (at offset, length bytes, of
// the open file fileRef). box: the old 2D data's bounding box (x1, y1, x2, y2), zeros when the file has
// none. params is replaced by the new list. A room (kind 6) gives -1 and error item 9; a script that
// cannot be read or a list that cannot be built error item 7.
struct OldScriptParRequest {
  int32_t offset;
  int32_t length;
  int16_t kind;
  double box[4];
  int16_t* errorItemOut;
};
int16_t ParListFromOld3DScript(int16_t fileRef, tb::Handle params, const OldScriptParRequest& request);

// The same from the script text in memory: a new list in *paramsOut. 0, or -1 when it cannot be built.
int16_t ParListFromOld3DText(const char* text, int32_t length, int16_t kind, const double box[4],
                             tb::Handle* paramsOut);
