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

int16_t Swap2DDRv5to9(char* data, int32_t size, int16_t version, int16_t targetWord);
int16_t Swap2DDRv11(char* data, int32_t size, int16_t targetWord);
int16_t SwapPARDv5to9(char* data, int32_t size, int16_t targetWord);
int16_t SwapPARDv11(char* data, int32_t size, int16_t targetWord);
int16_t SwapPARDv12(char* data, int32_t size, int16_t targetWord);

// The conversion of the plan files' archive code: old "2DDR" (tag) or "PARD" data of a header
// version, the 2D data's own version byte deciding for versions 11 and 12. 0, or -1 for data that
// cannot be converted.
int16_t ConvertOldLibSect(uint32_t tag, char* data, int32_t size, int16_t headerVersion, int16_t targetWord);
