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
// blanks; last item 1 again. A heading's format item that does not take exactly one number gives the
// name of the kind instead.
std::string BuildMissingReport(const char* planName);
// Nothing when the list is empty. quiet with the library copy in use: only the missing-with-copy flag
// is set. Otherwise caution alert 837, then the report (planName nil: the plan window's file name, its
// title while it has none, when there is a plan window) becomes the contents of the missing-items window (kind 41), the current port
// kept; the list is emptied.
void ShowMissingReport(bool quiet, const char* planName = nullptr);

// The checks after a plan was opened, made new or merged: textures, room stamps, background picture
// (the list emptied first with clearFirst); without show the list is emptied again (missing entries
// the room-stamp check added to the loaded part list stay), with it the report is shown.
void CheckMissingItems(bool clearFirst, bool show);
// Each material's texture (index 1 to the highest) that the loaded library does not hold as a picture
// file (its file name, or its title without the extension, without case) is reported as kind 1001.
void CheckMaterialTextures();
// The file of a texture picture in the library folders: the first picture file (of a type that
// IsPictureFile takes) whose name, with or without its extension, equals name without regard to case. fileName (256 bytes) gets its name as on disk,
// length-prefixed. False when no library folder holds one.
bool FindTextureFile(const char* name, int16_t* vRefNum, int32_t* dirID, unsigned char* fileName);
// Each room category's stamp part name is looked up as a room stamp, reported when missing.
void CheckZoneStamps();
// The 3D environment's background picture, reported as kind 1002 by its file name when the environment
// shows a picture and no file of that name is in the folder the settings keep for it (where the
// rendering reads it).
void CheckBackgroundPicture();

// Set instead of the report when it is asked to be quiet and the library copy is in use; the shared
// project reads and clears it.
void SetMissingWithCopy(bool value);
bool IsMissingWithCopy();
