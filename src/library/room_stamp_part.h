// The room tool's room stamp: the library part that labels its rooms, and the parameter list (the
// stamp's values: name, number, quantities) that every new room takes as its additional parameters.
//
// The tool's room category names the stamp part. When the library holds no part of that name and
// the name is the program's own stamp, the program enters its built-in stamp part: a part made by
// the program (no file), whose drawing is read from the program's resources (STR# 3400) and shows,
// for each room, the values of the parameters it names. A category that names a part the library
// lacks gets a missing entry: its rooms are drawn with the default stamp of missing parts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geom/geom_types.h"
#include "platform/toolbox/types.h"

// Validates again the room tool's category attribute and its room-stamp part, and makes sure the
// tool has a parameter list to give its rooms (the default room-stamp parameters with the tool's
// defaults written in when it has none).
void CheckRoomStampPart();
// The same, and the tool's default values written again into its parameter list.
void UpdRoomToolPart();
// Writes the room tool's default values into a room-stamp parameter list: an empty ROOM_NAME gets
// the default room name and ROOM_NUMBER the tool's room number. Parameters the list lacks are not
// added.
void SetRoomStampParams(tb::Handle list);
// The room tool's default room (settings/default_settings.h: its name, values and the settings'
// room number) and a stamp's parameter list. Put writes ROOM_NAME and ROOM_NUMBER (an empty name or
// number: the program's default ones), ROOM_BASELEV, ROOM_HEIGHT, ROOM_FL_THICK and ROOM_LSIZE into
// the list; parameters it lacks are not added, a record of the other type is left, an empty list is
// left. Get reads the values the list has back into the default room (texts cut to their fields).
void PutRoomStampValues(tb::Handle list);
void GetRoomStampValues(tb::Handle list);
// The room-stamp part that a room category names: a present part of that title, else the program's
// built-in stamp when the name is its name, else the title's missing entry (entered when the library
// has none, not reported). 0 for a category below 1, one that does not exist, and an empty name.
int32_t GetRoomCategoryStamp(int16_t category);
// Brings the room tool's stamp in line with its category: a category that no longer exists gives
// way to the first live one (0 when none); when the part the category names (the built-in stamp for
// a category without a stamp name) differs from the tool's part, or with force, the tool takes that
// part and its parameter list is read anew from it (without A and B; the default room-stamp list when
// the part gives none) and filled with the default room's values (PutRoomStampValues).
void UpdateRoomStampPars(bool force);
// The room tool takes the part as its stamp: its parameter list read anew from the part (without A
// and B; the default room-stamp list when the part gives none) and filled with the default room's
// values. Memory short: the tool keeps the list it had.
void TakeRoomStampPart(int32_t part);

// A new parameter list of the default room-stamp parameters (names, types and values of a room
// stamp; texts empty), null when memory fails.
tb::Handle NewDefRoomStampParams();

// The built-in stamp's drawing as read from its resource text: its box and its items, each a
// hotspot, a line, or a text that shows the value of a parameter of the room.
struct RoomStampItem {
  enum Kind : uint8_t { kHotspot, kLine, kText } kind = kHotspot;
  Coord a{};
  Coord b{};
  double size = 0.0;   // texts: paper millimetres
  std::string param;   // texts: the parameter shown
};
struct RoomStampDrawing {
  std::string partName;
  Box box{};
  std::vector<RoomStampItem> items;
};
// Reads the drawing from its lines: the first the part's name, then "box X1 Y1 X2 Y2",
// "hotspot X Y", "line X1 Y1 X2 Y2", "text X Y SIZE NAME" (model metres, paper millimetres, a
// parameter name). False, with *error saying which line and why, on a line that does not read: an
// unknown word, a missing or extra value, a number that is not finite or lies beyond 1000, a text
// size outside 0.5 to 50, a parameter name that is empty, too long or holds other than letters,
// digits and '_', no box, or more than 64 items.
bool ParseRoomStampDrawing(const std::vector<std::string>& lines, RoomStampDrawing* out, std::string* error);
// The symbol data the drawing gives for one room's parameter list (null list: no texts): its
// hotspots and lines, and for each text the parameter's value (a text as it is, a number with two
// decimals; a missing or empty value draws nothing). Null when memory fails.
tb::Handle MakeRoomStampSymbol(const RoomStampDrawing& drawing, tb::Handle params);

// The index of the program's built-in stamp part in the loaded library, entered (with its drawing)
// when it is not there; 0 when its resource is missing or does not read.
int32_t BuiltInRoomStampPart();
// The room-stamp part a stored title names when it is the program's built-in stamp: the built-in
// part (entered as BuiltInRoomStampPart does) when the title is its name and the library has no
// present part of that name; 0 otherwise (a part of the library, or a missing one, is the caller's).
int32_t BuiltInStampOfTitle(const char* title);
