// The settings-dialog library: its version check and the numbered callback slots through which it
// asks the program for attributes, formats and selections.
//
// The version check answers 1 (it fits) unless a test set another answer, and the procedures
// registered for the slots are kept, with the order in which they came. Of the library's dialog
// controls, the material pop-up is built (mat_popup.h); it asks the program through slot 14.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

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

// The material control record the library hands to the program's material callback (slot 14; it
// holds a pointer and a handle, so it is an in-memory record of this program's layout).
struct MatCtrlRec {
  int16_t action;    // 1 count, 2 build the list, 3 one material, 4 the text for no material
  int16_t material;  // action 3
  int16_t count;     // out: the materials (1) or the entries of the list (2)
  uint8_t withNone;  // action 2: material 0 listed first
  uint8_t flag;      // cleared by action 1
  void* entry;       // action 3: the MatEntry to fill; action 4: a text buffer of 256 bytes
  tb::Handle list;   // action 2: resized to hold the entries
};

namespace emu {

// Nonzero when the library fits the program of that version (5, 1, 4, 0).
int16_t DCVersionCheck(int16_t major, int16_t minor, int16_t release, int16_t build);
void SetDCVersionCheckAnswer(int16_t answer);

// A procedure of the program for a slot (1 to 16); each slot's arguments are those of the routine
// that serves it, so the library calls it through the slot's own type.
using ZuntProc = void (*)();
constexpr int16_t kZuntSlotCount = 16;
constexpr int16_t kZuntMatSlot = 14;  // int32_t (*)(void* MatCtrlRec): 1 when the action succeeded
// Registers the procedure for the slot; a slot outside 1 to 16 is ignored.
void SetZuntCallback(int16_t slot, ZuntProc proc);
// The procedure registered for a slot (nil when none).
ZuntProc GetZuntCallback(int16_t slot);
// The slots in the order they were registered (tests).
const std::vector<int16_t>& ZuntRegistrationOrder();
void ClearZuntCallbacks();

}  // namespace emu
