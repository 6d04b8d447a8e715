// Parameter lists of library parts: records one after another in a handle, each a 32-bit length (a
// multiple of 8, at least 24), a 16-bit type (12 the string type), the value as a double at byte 8, the
// name from byte 16 (zero-terminated, compared without case) and, for the string type, the value text
// after the name. A reader stops at the first record whose length is not above 0 or runs past the list.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

constexpr int16_t kParString = 12;
constexpr int32_t kParNameOffset = 16;

// Appends a record (a new list when *list is nil). 0 or -1111.
int16_t AppendParRecord(tb::Handle* list, int32_t* length, const char* name, int16_t type, double value,
                        const char* text);
// Byte offset of the record at position index (from 0), or of the record named name; -1 when none.
int32_t FindParRecord(const char* list, int32_t length, int32_t index);
int32_t FindParByName(const char* list, int32_t length, const char* name);
// Whether the list (a handle of length bytes, or nil) has a parameter of that name, without regard
// to case.
bool HasParName(tb::Handle list, int32_t length, const char* name);
// The record at offset: type, value, name and text (each out may be nil; texts hold 256 bytes).
bool ReadParRecord(const char* list, int32_t length, int32_t offset, int16_t* type, double* value, char* name,
                   char* text);
// Sets a parameter (by index when index >= 0, else by name) to a number or a text. A string parameter
// takes only a text and a numeric one only a number. 0; -1 no such parameter; -2 neither index nor
// name; -3 the value's type does not fit; -1111 no memory. The record is resized for a new text.
int16_t SetParValue(tb::Handle list, int32_t* length, int32_t index, const char* name, double number, bool isText,
                    const char* text);

// Number of parameter records in a list of size bytes: records are 32-bit length-prefixed, and the
// count stops at a length below 1 or one that runs past the end. When list is given its block is
// read instead of data.
int32_t CountPars(const void* data, tb::Handle list, int32_t size);
