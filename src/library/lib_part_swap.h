// Byte-order conversion of the older formats of a library part's 2D symbol data ("2DDR" of versions
// 5, 7, 9, 11 and 12) and parameter data ("PARD" of versions 5, 7, 9, 11, 12 and 13), as archive plans
// written on the Macintosh still hold them.
//
// Each routine converts in place towards a target byte-order word: to the program's own word the data
// are in the other order now, so a count or length is swapped first and then read; to the other
// order it is read first and swapped after. Texts are translated between the Macintosh and Windows
// character sets in the same direction. Counts, lengths and offsets come from the data: conversion
// stops at the end of the data and never touches a byte outside it.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

int16_t Swap2DDRv5to9(char* data, int32_t size, int16_t version, int16_t targetWord);
int16_t Swap2DDRv11(char* data, int32_t size, int16_t targetWord);
int16_t SwapPARDv5to9(char* data, int32_t size, int16_t targetWord);
int16_t SwapPARDv11(char* data, int32_t size, int16_t targetWord);
int16_t SwapPARDv12(char* data, int32_t size, int16_t targetWord);

// The conversion of the plan files' archive code: old "2DDR" (tag) or "PARD" data of a header
// version, the 2D data's own version byte deciding for versions 11 and 12. 0, or -1 for data that
// cannot be converted.
int16_t ConvertOldLibSect(uint32_t tag, char* data, int32_t size, int16_t headerVersion, int16_t targetWord);

// The "PARD" data of a library part file of a header version, converted in place towards the
// target byte-order word: version 14 and above (the current parameter list, library/par_lists.h)
// here, the older versions by ConvertOldLibSect. The current list is converted on a copy: it must
// hold its header, its records' minimum size for its count and its record area; each record must
// lie inside that area; otherwise -1 and the handle is as it was. A description or value-text block
// that does not lie inside the data is cleared from the header. 0 or -1.
int16_t ConvertParamSect(tb::Handle pard, int16_t headerVersion, int16_t targetWord);
// The "3DBN" data (a block of versioned records) converted by the record heap's block swappers:
// towards the own order by SwapSectRecIn, else by SwapSectRecOut. Their result, -1 for nil data.
int16_t Convert3DBinary(tb::Handle data, int16_t targetWord);
