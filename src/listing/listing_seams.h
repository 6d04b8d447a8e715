// What the listing runs call of parts that are not built yet. Each notes its call
// (base/standin_calls.h) with its story, or its list mode for the listers of placed parts:
// - the room listing's entries of the menus and the event loop;
// - the per-kind listers of the element listing other than the walls', fills', slabs' and roofs'
//   (columns, doors, windows, objects, lamps). They list nothing, so they leave the anything-listed flag
//   as it was.
#pragma once

#include <cstdint>

void DoListing2();
void UpdListing2();

void ListColumns(int16_t story, const char* id, bool* listed);
void ListDoors(int16_t story, const char* id, bool* listed, int16_t mode);
void ListWindows(int16_t story, const char* id, bool* listed, int16_t mode);
void ListObjects(int16_t story, const char* id, bool* listed, int16_t mode);
void ListLamps(int16_t story, const char* id, bool* listed, int16_t mode);
