// Texts from the string resources: items of 'STR#' lists, items of resource lists of C strings
// ('STRf', 'MSTR') and the texts of operating-system error codes.
//
// A missing item never leaves the buffer empty: it receives a fallback text naming the resource
// ("STR#-801/99" and a line feed), so that a missing text shows in the user interface, and the call
// answers false. Buffers hold at least 256 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/toolbox/types.h"

constexpr int16_t kOSErrTextList = 801;

// Item of the 'STR#' list as a C string; the fallback text and false when the list is missing or the
// item empty.
bool GetIndStr(char* buf, int16_t listId, int16_t item);
// Item n (from 1; 0 counts as 1) of a resource list of consecutive C strings of the given type; the
// buffer is emptied first. Missing resource or too few items: the fallback text and false. An item
// longer than the buffer is cut at 255 bytes.
bool GetResListText(char* buf, tb::OSType type, int16_t id, int16_t item);
bool GetStrfText(char* buf, int16_t id, int16_t item);
bool GetMstrText(char* buf, int16_t id, int16_t item);
// The text of a known OS error code from list 801; unknown codes and missing texts give an empty
// buffer and false.
bool GetOSErrText(int16_t err, char* buf);
// The item of list 801 that holds the text of an error code, 0 for codes without a text.
int16_t OSErrTextItem(int16_t err);

// The length of a text cut to at most limit bytes without splitting a double-byte character.
size_t CutAtCharBoundary(const char* text, size_t length, size_t limit);
// Appends text (nil appends nothing) to the C string in out, which holds 256 bytes: the result is cut
// at 255 bytes without splitting a double-byte character.
void AppendTextCut(char* out, const char* text);
// Copies text replacing ^0 to ^3 by the parameters (nil counts as empty); any other caret is copied.
// The result is cut at 255 bytes (out holds 256).
void SubstParamText(const char* text, const char* p0, const char* p1, const char* p2, const char* p3, char* out);
