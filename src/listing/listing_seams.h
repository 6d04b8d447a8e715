// What the listing runs call of parts that are not built yet. Each notes its call
// (base/standin_calls.h):
// - the room listing's entries of the menus and the event loop;
// - the element listing's listers of placed parts (doors, windows, objects, lamps): in their own
//   list mode with the story (as "ListDoors" ...), in another kind's mode with that mode (as
//   "ListDoorsInMode" ...). They list nothing, so they leave the anything-listed flag as it was.
#pragma once

#include <cstdint>

void DoListing2();
void UpdListing2();

void ListDoors(int16_t story, const char* id, bool* listed, int16_t mode);
void ListWindows(int16_t story, const char* id, bool* listed, int16_t mode);
void ListObjects(int16_t story, const char* id, bool* listed, int16_t mode);
void ListLamps(int16_t story, const char* id, bool* listed, int16_t mode);
