// The add-on manager as the renderer's movie runs see it, through a table filled at start-up.
#pragma once

#include <cstdint>

// The add-on manager as the object movie, the panorama scene and the animation output reach it (the
// add-ons are built above the renderer): the kind lists and flags of the installed add-ons, a kind's
// name, the loading and freeing of a movie add-on for a run, and the writing of a whole animation
// into a file by the file add-on of its kind. Filled at start-up; without them no add-on is offered.
struct MovieAddOnAccess {
  const int16_t* (*kindList)(int16_t list, int16_t* count) = nullptr;
  bool (*hasFlag)(int16_t kind, int32_t mask) = nullptr;
  int32_t (*flags)(int16_t kind) = nullptr;
  bool (*kindName)(int16_t kind, char* name) = nullptr;
  int16_t (*begin)(int16_t kind, bool* directionFlag) = nullptr;
  void (*end)() = nullptr;
  int16_t (*writeAnim)(int16_t kind, int16_t fileRef) = nullptr;
};
void SetMovieAddOnAccess(const MovieAddOnAccess& access);
const MovieAddOnAccess& GetMovieAddOnAccess();
// The same through the table: nothing (nil, false, 0, -1111) while an entry is not filled.
const int16_t* MovieAddOnKinds(int16_t list, int16_t* count);
bool MovieAddOnHasFlag(int16_t kind, int32_t mask);
int32_t MovieAddOnFlags(int16_t kind);
bool MovieAddOnName(int16_t kind, char* name);
int16_t LoadMovieAddOn(int16_t kind, bool* directionFlag);
void FreeMovieAddOn();
// The file add-on of the kind writes the animation along the current path into the file.
int16_t WriteAnimFileByAddOn(int16_t kind, int16_t fileRef);
