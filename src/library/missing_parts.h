// The list of missing library items that opening a plan or loading the library found, and the report
// that lists them for the user.
//
// Each item: a kind (a library part kind; 1001 a material's texture picture, 1002 the 3D background
// picture), a reference count (how many further times the same item was reported) and a name of at
// most 31 characters. Items of one kind are kept in name order (compared without regard to case);
// a new kind goes at the end.
#pragma once

#include <cstdint>
#include <string>

constexpr int16_t kMissingTexture = 1001;
constexpr int16_t kMissingBackground = 1002;

// Adds an item; empty names and "Noimage" are ignored, longer names cut to 31 characters. An item of
// the same kind and name (without case) has its count raised instead.
void AddMissingItem(int16_t kind, const char* name);
int32_t CountMissingItems();
// Item index (0 .. count - 1): false for an index outside. name holds 32 bytes.
bool GetMissingItem(int32_t index, int16_t* kind, int16_t* refCount, char* name);
void ClearMissingItems();

// The names the plan-file code uses.
void ClearMissingParts();
int32_t CountMissingParts();

// The report text, lines ended by a carriage return: the date and time, item 1 of string list 421,
// the plan's file name (planName, nil or empty: none), the current library folders, item 2, then
// for every kind that has items (doors, windows, objects, lamps, room stamps, textures, the
// background picture, the properties kinds) a heading with the count and the names indented by five
// blanks; last item 1 again.
std::string BuildMissingReport(const char* planName);
// Nothing when the list is empty; otherwise caution alert 837, then the report is put out line by
// line to the report window, and the list is emptied.
void ReportMissingParts(const char* planName);
