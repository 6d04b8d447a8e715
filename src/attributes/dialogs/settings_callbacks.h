// The settings-dialog library's callbacks that the dialog layer serves: the next preview slot, the
// text of a pen width, the material list of the material pop-ups, and setting a dialog item's value
// only when it changed. The start-up hands them to the library (shell/settings_handover).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/toolbox/types.h"

// One material as the library lists it (214 bytes, handed over as they are).
struct MatEntry {
  int16_t index;        // 0 no material, -1 the placeholder of an empty list
  int16_t fill;         // the material's fill, 0 when it is the empty fill
  int16_t fillPen;      // the fill's colour pen, only with a fill
  uint8_t clientBit;    // in a member's copy of a shared project: 1 when the member may change it
  uint8_t zero7;
  char name[32];
  uint8_t zero40[32];
  uint8_t texture[64];  // the material record from its texture name on, when it has a texture
  uint8_t fillHead[64]; // the fill record after its length field (name, head, pattern, hatch)
  uint16_t surfaceRGB[3];
  // The fill's whole pattern: it ends the entry (a zero word said to lie at 212 would overlap its
  // last two bytes, so the pattern is kept whole).
  uint8_t bitPattern[8];
};
static_assert(sizeof(MatEntry) == 214 && offsetof(MatEntry, name) == 8 && offsetof(MatEntry, texture) == 72 &&
              offsetof(MatEntry, fillHead) == 136 && offsetof(MatEntry, surfaceRGB) == 200 &&
              offsetof(MatEntry, bitPattern) == 206);

// The material control record the library hands to Mat1CallBack (it holds a pointer and a handle,
// so it is an in-memory record of this program's layout).
struct MatCtrlRec {
  int16_t action;    // 1 count, 2 build the list, 3 one material, 4 the text for no material
  int16_t material;  // action 3
  int16_t count;     // out: the materials (1) or the entries of the list (2)
  uint8_t withNone;  // action 2: material 0 listed first
  uint8_t flag;      // cleared by action 1
  void* entry;       // action 3: the MatEntry to fill; action 4: a text buffer of 256 bytes
  tb::Handle list;   // action 2: resized to hold the entries
};

constexpr int16_t kMatMissing = 1907;

// The address of the current preview slot, then the slot after it (up to slot 2).
void NextPreviewSlot(int16_t** slot);
// The pen's width in millimetres and in points ("%5.2f unit / %5.2f unit"); empty for no pen.
void PenWidthText(char* buffer, int16_t pen);
// 1 when the action succeeded.
int32_t Mat1CallBack(MatCtrlRec* rec);
// 0, or kMatMissing (with index 0) when the material does not exist.
int16_t GetMatEntry(int16_t index, int16_t emptyFill, MatEntry* entry);
void BuildMatList(MatCtrlRec* rec);
// The live material indexes sorted by name (byte by byte, equal names in index order), in a new
// handle of count + 1 entries.
void GetSortedMatIndexes(tb::Handle* indexes, int16_t* count);
// The current dialog's item takes the value (without its procedure) only when it differs.
void SetItemValueIfNew(int16_t item, int16_t value);
