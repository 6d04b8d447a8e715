// The library parts' answers to a running script's requests about its surroundings: the dimension
// unit formats of the plan's dimension standard, the current story, and the room category of the
// room being evaluated (library/part_eval.h) and the rooms around it (library/zone_relations.h).
// They reach the script engine as host service slots, which the run drivers ask for every run
// (FillLibHostServices, installed by the program at start-up).
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"
#include "script/host_env.h"

// The unit record of dimension kind 0..7 of the plan's standard (linear, angular length, radial,
// level, elevation, opening size, sill height, area): its unit, second digit count, decimals and the
// two flag bytes; kind 8 the angle record (unit and decimals; second digits 0, flag1 1, flag2 0).
// Other kinds answer zeros. 0.
int16_t GetDimUnitFormat(int16_t dimKind, int16_t* unit, int16_t* secondDigits, int16_t* decimals, uint8_t* flag1,
                         uint8_t* flag2);

// The current story's index and name (256 bytes). 0.
int16_t GetScriptStoryName(int16_t* index, char* name);

// Fills the host slots served here into a run's slots; the others are left as they are.
void FillLibHostServices(HostCallbacks* slots, int16_t scriptKind);
// Installs FillLibHostServices as the run drivers' host-services hook (scripthost/run_drivers.h).
void InstallLibRequestAnswers();

// ---- Answers outside a run ----

// The answer to request number req (its position in the request-name list: 8 "ID_OF_MAIN", 9
// "ZONE_CATEGORY", 10..18 the dimension formats, 20..22 the names of a material, fill or line type by
// index, 24 "STORY", 26 "ZONE_RELATIONS", 27 "HOME_STORY") for the instance being evaluated
// (library/part_eval.h), with at most n values, laid out as a run records it: the numbers (8-byte
// doubles) first, then the texts, each with its terminator. *block gets a new handle (nil when
// nothing is answered), numBytes and textBytes the two parts' sizes. Requests answered from
// elsewhere answer nothing. 0; -1111 for a nil argument or out pointer.
int16_t AnswerRequest(int32_t req, const char* argument, int32_t n, int32_t unId, int16_t kind, tb::Handle* block,
                      int32_t* numBytes, int32_t* textBytes);
// The home story (index and name, 256 bytes) of the placed instance of the kind (1 door, 2 window, 4
// lamp, others objects and rooms) with the unique id; -1 when there is none.
int16_t FindInstanceStory(int32_t unId, int16_t kind, int16_t* index, char* name);

// The width and depth of the plan's drawing extent (the whole plan on the current story).
void GetDrawingSize(double* width, double* depth);

// ---- Value lists ----
//
// VALUES of a part's user-interface and parameter scripts fill a table of value lists, one entry per
// parameter name: the run's table (each run starts it empty) and the master scripts' table (list
// kind 2, filled while the library's master scripts run after a scan). Entries are 48 bytes: the name
// (31 characters), the first and last byte of the values' texts in the text block, the count and the
// kind (1 numbers written with "%g", 2 texts); every text ends with a zero.
struct ValueListEntry {
  char name[32];
  int32_t textStart;
  int32_t textEnd;
  int32_t count;
  int32_t kind;
};
static_assert(sizeof(ValueListEntry) == 48);

// Empties the run's table (no blocks until the next AddValueList).
void ResetValueLists();
// Starts the master scripts' table anew, empty (480 and 320 bytes).
void ResetMasterValueLists();
// The master scripts' table without blocks, as at start-up: it takes no list until started anew.
void ClearMasterValueLists();
// Adds a list: count numbers, or count texts found at offsets in strings (each terminated inside
// stringBytes). List kind 2 writes into the master scripts' table (nothing while it has no blocks),
// others into the run's table. 0; -1111 when memory is short; -1 for texts that are not whole.
int16_t AddValueList(int16_t listKind, const char* name, int32_t count, const int32_t* offsets, const double* numbers,
                     const char* strings, int32_t stringBytes);
// The run's list of the parameter (case ignored): the count, a new handle with the entry (its text
// offsets from 0) and one with its texts. 0 with both handles nil when no list has the name (the
// table is left as it is); -1111 when memory is short.
int32_t GetValueList(const char* name, tb::Handle* entryOut, tb::Handle* textsOut);
// The master scripts' first list of exactly that name (case counts), as GetValueList gives it.
int32_t GetMasterValueList(const char* name, tb::Handle* entryOut, tb::Handle* textsOut);
// The entries of the run's (master false) or the master scripts' table.
int32_t CountValueLists(bool master);
