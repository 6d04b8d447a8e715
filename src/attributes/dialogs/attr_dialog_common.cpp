/*
 * Keeps the small shared state of the attribute dialogs: the changed bytes, the member's right,
 * and four colour slots with a palette copy. The lock queries read share mode and override from
 * the core hooks on each call, so a change there takes effect at once. Setting or drawing a colour
 * slot does nothing until the slots are allocated. A dialog ends by popping as many saved blocks
 * as it pushed.
 */
#include "attributes/dialogs/attr_dialog_common.h"

#include <cstring>

#include "attributes/attr_layouts.h"
#include "base/core_hooks.h"
#include "base/platform_helpers.h"
#include "dialogs/alerts.h"
#include "dialogs/dialog_bracket.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/resources.h"
#include "platform/toolbox/windows.h"
#include "settings/default_settings.h"

namespace {

constexpr int16_t kFillNamesList = 1000;
constexpr int16_t kEmptyFillNameItem = 2;
constexpr int32_t kEmptyFillSize = 80;
constexpr uint16_t kNewFillFlags = 6;
constexpr int16_t kMessagesList = 857;
constexpr int16_t kBlocksLostItem = 1;

// Indexed by the kind itself, 1 to 8, so byte 0 stays unused.
uint8_t gKindChanged[9] = {};
// Takes writes for kinds out of range. ClearAttrKindChanged leaves it alone, so a value read back
// from it means nothing.
uint8_t gScratch = 0;
bool gMemberAttrRight = false;
DlgColorSlotsRec* gSlots = nullptr;
tb::RGBColor gPalette[4] = {};

void DrawSlot(tb::DialogPtr dialog, int16_t item, int slot) {
  if (dialog == nullptr || gSlots == nullptr || tb::FrontWindow() != dialog) return;
  DrawColorSwatch(dialog, item, gSlots->slot[slot]);
}

}  // namespace

uint8_t& AttrKindChanged(AttrKind kind) {
  if (kind < 1 || kind > 8) return gScratch;
  return gKindChanged[kind];
}

void ClearAttrKindChanged() { std::memset(gKindChanged, 0, sizeof gKindChanged); }

void SetMemberAttrRight(bool on) { gMemberAttrRight = on; }
bool MemberAttrRight() { return gMemberAttrRight; }

bool AttrViewOnlyCopy() { return GetCoreHooks().shareMode() == 'V'; }

bool AttrSettingsLocked() {
  const CoreHooks& hooks = GetCoreHooks();
  return hooks.shareMode() == kShareModeMember && hooks.memberOverride() == 0 && !gMemberAttrRight;
}

// Reads just the header, through a copy, so rec needs no alignment. For a restricted member, a
// record without the client bit gives 1 with the right and 2 without it.
int16_t GetAttrEditRight(const void* rec) {
  if (rec == nullptr) return 0;
  AttrRecHeader head;
  std::memcpy(&head, rec, sizeof head);
  const CoreHooks& hooks = GetCoreHooks();
  if (hooks.shareMode() != kShareModeMember || hooks.memberOverride() != 0 || (head.flags & kAttrClientFlag) != 0) {
    return 0;
  }
  return gMemberAttrRight ? 1 : 2;
}

// The port is switched to the dialog and put back at the end. Black is set again before the frame
// so that the swatch colour does not carry over into it.
void DrawColorSwatch(tb::DialogPtr dialog, int16_t item, const tb::RGBColor& colour) {
  if (dialog == nullptr) return;
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::SetPort(dialog);
  tb::Rect r{};
  GetDItemRect(dialog, item, &r);
  tb::ForeColor(tb::blackColor);
  tb::EraseRect(&r);
  tb::RGBForeColor(&colour);
  tb::PaintRect(&r);
  tb::ForeColor(tb::blackColor);
  DrawSunkenFrame(&r, false);
  tb::SetPort(saved);
}

// A repeated call keeps the existing slots and their colours.
bool AllocDlgColorSlots() {
  if (gSlots != nullptr) return true;
  gSlots = reinterpret_cast<DlgColorSlotsRec*>(tb::NewPtrClear(sizeof(DlgColorSlotsRec)));
  return gSlots != nullptr;
}

// The palette is cleared with the slots, so a later allocation starts from black in both.
void DisposeDlgColorSlots() {
  if (gSlots != nullptr) tb::DisposePtr(reinterpret_cast<tb::Ptr>(gSlots));
  gSlots = nullptr;
  std::memset(gPalette, 0, sizeof gPalette);
}

DlgColorSlotsRec* DlgColorSlots() { return gSlots; }

void SetDlgColorSlot(int16_t slot, const tb::RGBColor& colour) {
  if (gSlots == nullptr || slot < 0 || slot > 3) return;
  gSlots->slot[slot] = colour;
  gPalette[slot] = colour;
}

tb::RGBColor DlgPaletteEntry(int16_t slot) { return slot >= 0 && slot <= 3 ? gPalette[slot] : tb::RGBColor{}; }

void DrawColorSlot1(tb::DialogPtr dialog, int16_t item) { DrawSlot(dialog, item, 0); }
void DrawColorSlot2(tb::DialogPtr dialog, int16_t item) { DrawSlot(dialog, item, 1); }
void DrawColorSlot3(tb::DialogPtr dialog, int16_t item) { DrawSlot(dialog, item, 2); }
void DrawColorSlot4(tb::DialogPtr dialog, int16_t item) { DrawSlot(dialog, item, 3); }

// Returns the first match in index order and adds a fill only when the search finds none.
int16_t GetEmptyFillInd() {
  int16_t max = 0;
  if (GetAttrMaxInd(kAttrFill, &max) == 0) {
    // The test i > 0 ends the loop should max be 32767, where the increment would wrap to a
    // negative index.
    for (int16_t i = 1; i <= max && i > 0; ++i) {
      const char* rec = GetAttrRec(kAttrFill, i);
      if (rec == nullptr) continue;
      AttrRecHeader head;
      std::memcpy(&head, rec, sizeof head);
      // A record too short to hold the fill's fixed part is no fill to choose.
      if (head.length < static_cast<int32_t>(sizeof(FillRec))) continue;
      FillRec fill;
      std::memcpy(&fill, rec, sizeof fill);
      bool empty = fill.hLineNumb == 0;
      for (uint8_t b : fill.bitPattern) empty = empty && b == 0;
      if (empty) return i;
    }
  }
  char name[256] = {};
  tb::getindstring(name, kFillNamesList, kEmptyFillNameItem);
  if (name[0] == '\0') std::strcpy(name, "Empty Fill");
  // The whole FillRec is copied into this block, so kEmptyFillSize must not be less than its size.
  tb::Ptr rec = tb::NewPtrClear(kEmptyFillSize);
  if (rec == nullptr) return 1;
  FillRec fill{};
  fill.head.length = kEmptyFillSize;
  std::memcpy(fill.head.name, name, strnlen(name, sizeof fill.head.name - 1));
  fill.head.flags = kNewFillFlags;
  fill.hSpac = 1.0;
  std::memcpy(rec, &fill, sizeof fill);
  const int16_t err = AddAttrUniqueName(kAttrFill, rec);
  int16_t index = 1;
  // The new index is taken from the record's own header, so it must be read before the block is
  // disposed.
  if (err == 0) std::memcpy(&index, rec + offsetof(AttrRecHeader, index), sizeof index);
  tb::DisposePtr(rec);
  return err == 0 ? index : 1;
}

void GetLibToolAttrs(int16_t toolKind, int16_t* pen, int16_t* material, int16_t* layer) {
  if (pen != nullptr) *pen = 1;
  if (material != nullptr) *material = 1;
  if (layer != nullptr) *layer = 1;
  // Objects and lamps keep their 120-byte settings block with the tool defaults; doors and windows
  // keep theirs with the library parts, which give no pen yet.
  if (toolKind != 3 && toolKind != 4) return;
  // Kind 3 reads obj[0] and kind 4 reads obj[1].
  const SymbSettings& s = ToolDefaults().obj[toolKind - 3];
  if (pen != nullptr) *pen = s.pen;
  if (material != nullptr) *material = s.material;
  if (layer != nullptr) *layer = s.layer;
}

// Copies must equal the number of blocks pushed. The loop goes on after a failed pop, and one
// alert covers all failures.
bool EndAttrDlgBlocks(bool ok, int16_t copies) {
  bool allDone = true;
  for (int16_t i = 0; i < copies; ++i) {
    const int16_t err = ok ? DropSavedAttrBlock() : RestoreAttrBlock();
    if (err != 0) allDone = false;
  }
  if (!allDone) StopAlertIndPlain(kMessagesList, kBlocksLostItem, nullptr);
  return allDone;
}
