// The default records of the library-part tools: one record per part kind that a tool places (the
// four built-in kinds door, window, object and lamp, and one for each part kind an add-on
// registers). A record holds the tool's default part, that part's parameter records without A and
// B, and the tool's 120-byte settings block in the layout of the element settings.
//
// The settings blocks of the built-in object and lamp records are the object and lamp tools' own
// settings records (ToolDefaults().obj), so that the tools, their dialogs and the plan file read
// one copy; every other record keeps its block here. Doors and windows use the OpeningSettings
// layout, objects, lamps and add-on kinds of those bases the SymbSettings layout.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"
#include "settings/default_settings.h"
#include "settings/lib_settings_records.h"

constexpr int32_t kLibDefaultSettingsSize = 120;

// The ids of the built-in records (equal to their base kinds).
constexpr int16_t kLibDefaultDoor = 1;
constexpr int16_t kLibDefaultWindow = 2;
constexpr int16_t kLibDefaultObject = 3;
constexpr int16_t kLibDefaultLamp = 4;

struct LibDefaultRec {
  tb::Handle parameters;  // the default part's parameter records without A and B (owned)
  int32_t defaultPart;    // index in the loaded part list; 0 none
  int32_t spare;
  uint32_t creator;       // 'CVMX' for the program's own tools
  int16_t id;
  int16_t baseKind;       // 1 door, 2 window, 3 object, 4 lamp
  int16_t tool;
  int16_t fileKind;
  alignas(8) uint8_t settings[kLibDefaultSettingsSize];
  OpeningMarkerSettings marker;  // the dimension marker new doors and windows of the record take
};

// Disposes every record and makes the four built-in ones anew (empty parameters, no part, zeroed
// settings; the object and lamp blocks are the tools' own records and are left as they are).
void InitLibDefaultRecs();
// Disposes every record's parameters and the table.
void DisposeLibDefaultRecs();
int32_t CountLibDefaults();
// The id of the record at position 0 .. count - 1; 0 outside.
int16_t LibDefaultIdAt(int32_t position);

// True when the id exists. handleOut: the record's own parameter handle (not a copy); settingsOut
// receives the 120 bytes. For an unknown id: nil, 0 and zero bytes. Any output may be null.
bool GetLibDefault(int16_t id, tb::Handle* handleOut, int32_t* partIndexOut, void* settingsOut);
// Stores each given value (a null argument leaves that field); the parameters are copied into the
// record's own handle. False for an unknown id or when the copy cannot be had (nothing changed).
bool SetLibDefault(int16_t id, tb::Handle parameters, const int32_t* partIndex, const void* settings);
// The dimension marker settings of a door or window record (zero bytes and false for an unknown
// id); the set form stores them as given (false for an unknown id).
bool GetLibDefaultMarker(int16_t id, OpeningMarkerSettings* out);
bool SetLibDefaultMarker(int16_t id, const OpeningMarkerSettings& marker);
// Stores size bytes of parameter records (size 0 empties the list).
bool SetLibDefaultPars(int16_t id, const void* records, int32_t size);
// An add-on registers a part kind: fileType 'DSYM', 'WSYM', 'GSYM' or 'LSYM' gives the base kind 1,
// 2, 3 or 4. False for another file type, an id already present or no memory.
bool AddLibDefault(uint32_t creator, uint32_t fileType, int16_t id, int16_t tool, int16_t fileKind);
// Every add-on record takes a copy of the settings of the built-in record of its base kind.
void InheritLibDefaultSettings();

bool FindLibDefaultByTool(int16_t tool, uint32_t* creatorOut, int16_t* idOut, int16_t* baseKindOut,
                          int16_t* fileKindOut);
// For an unknown id: false, the id itself as base kind, zero for the rest.
bool GetLibDefaultInfo(int16_t id, uint32_t* creatorOut, int16_t* toolOut, int16_t* baseKindOut,
                       int16_t* fileKindOut);
bool FindLibDefaultByFileKind(int16_t fileKind, int16_t* idOut, uint32_t* creatorOut, int16_t* toolOut,
                              int16_t* baseKindOut);
// For a part file's kind code ('DSYM' 1, 'WSYM' 2, 'GSYM' 3, 'LSYM' 4) and owner creator: the base
// kind, with the last record of that base kind and creator giving id, tool and creator (zeros when
// none). Other kind codes give 0.
int16_t FindLibDefaultForOwner(uint32_t kindCode, uint32_t ownerCreator, int16_t* idOut, int16_t* toolOut,
                               uint32_t* creatorOut);

// A door's or window's settings block read from a file, checked before the record takes it: its id
// text is terminated in place, and false is returned when it cannot be a default (a negative width
// or height, a value that is not finite, a layer outside 0 .. 8191).
bool CheckOpeningDefault(OpeningSettings* s);

// The settings block of a record of base kind 3 or 4 (objects, lamps and the add-on kinds of those
// bases), where the tool that places the record's parts reads and keeps them; null for an unknown id
// or a door or window record.
SymbSettings* LibDefaultSymbSettings(int16_t id);

// The element id text that new elements of the record take (16 bytes inside the settings block);
// null for an unknown id.
char* LibDefaultIdText(int16_t id);
// The layer of new elements of the record's kind; 1 for an unknown id.
int16_t LibDefaultLayer(int16_t id);
void SetLibDefaultLayer(int16_t id, int16_t layer);
// The elevation of every object and lamp record.
void SetObjLibDefaultElev(double value);
// For the record of id (or every record, with all) of base kind 3 or 4: angle 0, sizes 1.0, the
// anchor and the mirror flag cleared; without all only the first match.
void ResetObjLibDefaults(int16_t id, bool all);
