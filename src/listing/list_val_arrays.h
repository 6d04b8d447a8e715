// The life cycle of the running listing's arrays (the eight value arrays, the component summary and
// the element ID list), the switches that make a listing cover every kind and column, and two text
// services of the grouping: an element's label text and the blank-text test.
#pragma once

#include <cstdint>

// Every array of the current run allocated empty (a failed allocation leaves that array none).
void NewListValArrays();
// Every array handle and key file text forgotten (none), the ID list's bytes 0, the key files pending.
void ForgetListValArrays();
// Frees every array, the ID list and the key file texts, then forgets them.
void DisposeListValArrays();
// Between stories: the value arrays cleared (capacities kept), every component summary entry's story
// key kStorySumKey and its story quantities 0 (names and totals stay), the ID list emptied.
void EmptyListValArrays();
// Items 12 to 19 of the listing settings (every element kind) switched on.
void SetAllListKinds();
// Every kind, items 3 to 6 and every column and criterion (20 to 53).
void SetAllListItems();
// The text of a live label of at most 25 characters (blank: empty) into text (26 bytes or more) and
// its automatic-text byte; empty and 255 for no live label.
char* GetLabelTextOf(int32_t labelInd, uint8_t* autoByte, char* text);
// True for no text, an empty one, or one of characters at or below 32 taken as signed bytes.
bool IsBlankText(const char* text);
