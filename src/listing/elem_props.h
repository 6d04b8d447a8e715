// The listed properties of an element: its key file entry (the criteria file the user chose for its
// kind) or, without a file, what the kind's property library part says of it (its properties script
// run with the element's own values as parameters); and, for placed library parts (doors, windows,
// objects, lamps, rooms), the part's own properties text and script.
//
// Kind codes are the undo change codes: 3 wall, 4 column, 5 window, 6 door, 7 object, 8 lamp, 9 slab,
// 10 old roof, 11 new roof, 20 fill.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"
#include "windows/crit_text.h"

constexpr int16_t kListWallCode = 3;
constexpr int16_t kListColuCode = 4;
constexpr int16_t kListWindCode = 5;
constexpr int16_t kListDoorCode = 6;
constexpr int16_t kListSymbCode = 7;
constexpr int16_t kListLightCode = 8;
constexpr int16_t kListCeilCode = 9;
constexpr int16_t kListOldRoofCode = 10;
constexpr int16_t kListNewRoofCode = 11;
constexpr int16_t kListHatchCode = 20;

// The key file slot of a kind code (walls 0, fills 1, slabs 2, roofs 3, columns 4), -1 for others.
int16_t ListKindSlot(int16_t kindCode);

// For the plan dump (BeginPropRun first): the element's properties into item; text is the caller's
// cache of the kind's key file text (nil at first).
void GetElemProps(int16_t kindCode, const void* elem, int32_t elemKey, int32_t key1, int32_t key2, tb::Handle* text,
                  ListItem* item);
// For the listing: the key file item (A) and the property part's item (B); the key file texts are
// kept in the run.
void GetListElemProps(int32_t valueIndex, const void* elem, int16_t kindCode, bool scriptFlag, int32_t key1,
                      int32_t key2, ListItem* keyItem, ListItem* partItem);
// The kind's key file read whole into *text (nil when there is none or it cannot be read); without a
// chosen file the property part runs into partItem instead.
void LoadKeyFile(int16_t kindCode, const void* elem, int32_t valueIndex, bool scriptFlag, tb::Handle* text,
                 ListItem* partItem);
// Runs the kind's property library part for the element into item (empty when there is none).
void RunPropLibPart(int16_t kindCode, const void* elem, int32_t valueIndex, bool scriptFlag, ListItem* item);
// The element's values into the property script's parameter list (by the parameters' names).
void SetPropScriptPars(int16_t kindCode, const void* elem, int32_t valueIndex, tb::Handle params);
// The fixed parameter records of a properties part kind (8 wall ... 12 fill), without the list's
// header: what a property script is run with when its part has no list of its own. Nil on failure.
tb::Handle PropParRecords(int16_t partKind);
// The key lookup with its fallbacks (key1, key2), (0, key2), (key1, 0), (0, 0) in a key file text;
// true when a block was read into item.
bool FindKeyFileItem(tb::Handle text, int32_t key1, int32_t key2, ListItem* item);

// A placed library part's properties: its properties text into textItem and its properties script's
// output for the instance (elem: the placed element's record, its kind code and index; nil: no
// script run) into scriptItem. True when either item holds descriptors or components.
struct LibPropSource {
  const void* elem;
  int16_t kindCode;
  int32_t elemInd;
  int16_t roomCategory;
};
bool ReadLibPartProps(int32_t libInd, const LibPropSource* source, ListItem* textItem, ListItem* scriptItem,
                      bool scriptFlag);
void GetLibPartProps(int32_t libInd, const LibPropSource* source, bool scriptFlag, ListItem* textItem,
                     ListItem* scriptItem);
