// The small services add-ons receive around the model's cut facts (M/elem_cut_info.h, which this
// header brings): an element's id text and the model option bits.
#pragma once

#include <cstdint>

#include "M/elem_cut_info.h"

// ---- Model option bits ----

// Bits 0-1 of the model option word the 3D build reads (bit 0: a wall's 3D edges take its first
// material; bit 1: wall bodies are marked).
int16_t GetModelOptionBits();

// ---- Id texts ----

// Item category of string list 10101 as the format of an element's id text: categories 2, 3, 4 and 7
// format a and b, 11 takes the item as it stands, the others a and the element index. The text is
// cut to 31 characters (text has room for 32 bytes). The format's conversions are checked: only %d,
// %ld and %% are taken (any other makes the text the format's plain words).
void FormatElemIdText(int32_t elemInd, int16_t category, int32_t a, int32_t b, char* text);
