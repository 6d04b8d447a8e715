/*
 * Decides whether elements on a layer can be edited and whether a tool may place something there.
 * The answers combine the layer's own flag word with the shared-project rules, which depend on the
 * share mode and on the window in front. The owner lookups lead from a note or label to the layer
 * of the element it belongs to, and the lock and hidden tests turn a layer and an element type
 * into yes or no. CheckToolLayer also talks to the user: it repeats check, dialog and new settings
 * until the layer is accepted or the user gives up.
 */
#include "base/layer_checks.h"

#include <cstddef>
#include <cstring>

#include "attributes/attr_store.h"
#include "base/core_hooks.h"
#include "base/layer_states.h"
#include "base/memory_blocks.h"
#include "base/story_lookups.h"
#include "base/string_lists.h"
#include "base/tools_typesets.h"
#include "database/change_notify.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/stories.h"
#include "geom/wall_geometry.h"
#include "database/plan_db.h"
#include "database/window_services.h"

// These records are read through casts and raw byte offsets, so a field that moved must stop the
// build instead of giving a wrong owner.
static_assert(offsetof(Note, owner) == 116 && offsetof(Note, ownerKind) == 147);
static_assert(offsetof(Label, owner) == 116 && offsetof(Label, ownerKind) == 147);
static_assert(offsetof(WinDim, openingKind) == 176);
static_assert(offsetof(ElemHead, ownerId) == 22);

namespace {

constexpr int16_t kSymbolWinKind = 21;
constexpr int16_t kShareTexts = 553;
constexpr int16_t kCamSetUnownedItem = 16;
constexpr int16_t kCamSetOwnerItem = 17;

constexpr int16_t kDlgLayerMissing = 1234;
constexpr int16_t kDlgLayerLocked = 1235;
constexpr int16_t kDlgLayerHidden = 1236;
constexpr int16_t kDlgLayerHiddenInSymbol = 1237;
constexpr int16_t kDlgLayerRestricted = 1246;

// The flag word of a live layer; false when the layer record is missing.
bool ReadLayerFlags(int16_t layer, int16_t* flags) {
  const char* rec = GetAttrRec(kAttrLayer, layer);
  // flags stays untouched in this case, so the callers set it to 0 beforehand.
  if (rec == nullptr) return false;
  std::memcpy(flags, rec + offsetof(AttrRecHeader, flags), 2);
  return true;
}

// All three conditions must hold: member mode, no override, and no symbol window in front.
// Otherwise GetLayerElemMode looks at the layer's own lock alone.
bool ShareRulesApply() {
  const CoreHooks& hooks = GetCoreHooks();
  return hooks.shareMode() == kShareModeMember && hooks.memberOverride() == 0 && FrontWinKind() != kSymbolWinKind;
}

int16_t LayerOf(ElemHead* rec) { return rec->layer; }

// An opening is judged by the layer of the wall that holds it.
int16_t WallLayerOfOpening(int32_t opening, bool isWindow) {
  const int32_t wall = isWindow ? GetWindWall(opening) : GetDoorWall(opening);
  return LayerOf(GetWallRec(wall));
}

// Tools whose placement counts the shared-project restriction bit in any window.
bool RestrictionCountsFor(int16_t tool) {
  switch (tool) {
    case 3: case 4: case 7: case 8: case 9: case 10: case 11: case 410:
      return true;
    default:
      return false;
  }
}

// The part kind of a user tool's default (int16 at 14 of its 16-byte entry); 0 when the table does
// not hold the entry.
int16_t UserToolPartKind(int16_t tool) {
  tb::Handle table = UserTools();
  if (table == nullptr || *table == nullptr || tool < 0) return 0;
  constexpr int32_t kEntry = 16;
  constexpr int32_t kPartKindOffset = 14;
  // The whole entry must lie inside the table: tool 27 needs 28 * 16 = 448 bytes, and its kind is
  // read at 27 * 16 + 14 = 446.
  if ((static_cast<int32_t>(tool) + 1) * kEntry > GetHdlSize(table)) return 0;
  int16_t kind;
  std::memcpy(&kind, *table + tool * kEntry + kPartKindOffset, 2);
  return kind;
}

int16_t LibDefaultLayer(int16_t id) { return GetCoreHooks().libDefaultLayer(id); }

// The layer a tool places on after its settings dialog ran.
int16_t ToolLayerAnew(int16_t tool, int16_t layer) {
  // The fixed tool numbers are tested before the user-tool range, so 406 and 410 keep their
  // meaning however many user tools there are.
  if (tool == 3 || tool == 4 || (tool >= 9 && tool <= 25) || tool == 410) return GetCoreHooks().toolDefaultLayer(tool);
  if (tool == 7) return LibDefaultLayer(3);
  if (tool == 8) return LibDefaultLayer(4);
  if (tool == 26 || tool == 406) return 1;
  if (tool >= 27 && tool <= UserToolCount()) return LibDefaultLayer(UserToolPartKind(tool));
  return layer;  // tools 5 and 6 and any other keep the layer
}

// The owner member of the floor plan's camera set; false when the index lies outside its table.
bool PlanCamSetOwner(int16_t camSet, int16_t* owner) {
  const int32_t count = GetElemCount(kCamSetType, nullptr, true);
  if (camSet < 1 || camSet > count) return false;
  const int16_t dbKind = DbWinKind();
  // With the plan's database current the normal lookup serves; otherwise the record is read from
  // the plan's own table below.
  if (dbKind == kFloorPlanWinKind || dbKind == 0) {
    *owner = GetCamSetRec(camSet)->ownerId;
    return true;
  }
  tb::Handle h = PlanDbHdls()[kCamSetSlot];
  // Camera sets count from 1, so set 3 starts at twice the record size.
  const int32_t at = (camSet - 1) * static_cast<int32_t>(kCamSetRecSize);
  if (h == nullptr || *h == nullptr || at + kCamSetRecSize > GetHdlSize(h)) return false;
  std::memcpy(owner, *h + at + offsetof(ElemHead, ownerId), 2);
  return true;
}

// A camera may be placed only into the current member's own camera set.
bool CheckCamSetOwner() {
  int16_t owner = 0;
  // An index outside the table is refused without an alert.
  if (!PlanCamSetOwner(PlanStoryInfo().curCamSet, &owner)) return false;
  if (owner == GetCoreHooks().curMemberId()) return true;
  // Only a positive owner has a member name to put into the message.
  if (owner > 0) {
    char name[256];
    char text[256];
    char message[256];
    GetCoreHooks().getMemberName(owner, name);
    GetIndStr(text, kShareTexts, kCamSetOwnerItem);
    SubstParamText(text, name, nullptr, nullptr, nullptr, message);
    GetCoreHooks().noteAlertIndPlain(0, 0, message);
  } else {
    GetCoreHooks().noteAlertIndPlain(kShareTexts, kCamSetUnownedItem, nullptr);
  }
  return false;
}

// Shows and unlocks the layer (in a symbol window: switches it on in the window's mask), then
// redraws the current window and the control box's layer item.
void FixToolLayer(int16_t layer) {
  if (FrontWinKind() == kSymbolWinKind) {
    GetCoreHooks().setCurWinLayerMask(layer, false, true);
  } else if (char* rec = GetAttrRec(kAttrLayer, layer)) {
    int16_t flags;
    std::memcpy(&flags, rec + offsetof(AttrRecHeader, flags), 2);
    // Both flags are cleared at once, so a layer that was hidden as well as locked needs no second
    // round.
    SetLayerRecFlags(rec, static_cast<int16_t>(flags & ~(kLayerHidden | kLayerLocked)));
    if (IsLayerInCurCombo(layer)) {
      SetCurLayerComb(0);
      RebuildLayerComboMenu();
    }
  }
  GetCoreHooks().redrawCurWin();
  GetCoreHooks().drawCtlBoxItem();
}

}  // namespace

// A missing layer answers 0, just like a layer with no flag set; ReadLayerFlags tells the two
// apart.
int16_t GetLayerFlags(int16_t layer) {
  const char* rec = GetAttrRec(kAttrLayer, layer);
  if (rec == nullptr) return 0;
  int16_t flags;
  std::memcpy(&flags, rec + offsetof(AttrRecHeader, flags), sizeof flags);
  return flags;
}

// Kind 0 takes two steps, from the dimension element to the dimension that carries the layer, and
// kind 4 goes from the opening to its wall. An unknown kind gives 0.
int16_t GetNoteOwnerLayer(int32_t noteInd) {
  const Note* note = reinterpret_cast<const Note*>(GetNoteRec(noteInd));
  const int32_t owner = note->owner;
  switch (note->ownerKind) {
    case 0: {
      const DimElem* elem = reinterpret_cast<const DimElem*>(GetDimElemRec(owner));
      return LayerOf(GetDimRec(elem->dim));
    }
    case 1: return LayerOf(GetLevDimRec(owner));
    case 2: return LayerOf(GetElDimRec(owner));
    case 3: return LayerOf(GetHatchRec(owner));
    case 4: {
      const WinDim* dim = reinterpret_cast<const WinDim*>(GetWinDimRec(owner));
      return WallLayerOfOpening(dim->opening, dim->openingKind != 0);
    }
    case 5: return LayerOf(GetAngDimRec(owner));
    case 6: return LayerOf(GetRadDimRec(owner));
    default: return 0;
  }
}

// Kind 9 uses the label's own layer. An unknown kind falls back to layer 1, whereas
// GetNoteOwnerLayer gives 0.
int16_t GetLabelOwnerLayer(int32_t labelInd) {
  ElemHead* head = GetLabelRec(labelInd);
  const Label* label = reinterpret_cast<const Label*>(head);
  const int32_t owner = label->owner;
  switch (label->ownerKind) {
    case 9: return head->layer;
    case kWallType: return LayerOf(GetWallRec(owner));
    case kWindType: return WallLayerOfOpening(owner, true);
    case kDoorType: return WallLayerOfOpening(owner, false);
    case kSymbType: return LayerOf(GetSymbRec(owner));
    case kLightType: return LayerOf(GetLightRec(owner));
    case kCeilType: return LayerOf(GetCeilRec(owner));
    case kOldRoofType: return LayerOf(GetOldRoofRec(owner));
    case kNewRoofType: return LayerOf(GetNewRoofRec(owner));
    case kHatchType: return LayerOf(GetHatchRec(owner));
    case kVirtSyType: return LayerOf(GetVirtSyRec(owner));
    case kColuType: return LayerOf(GetColuRec(owner));
    case kWall2Type: return LayerOf(GetWall2Rec(owner));
    default: return 1;
  }
}

// 0 means editable. A lock gives 2 and the sharing rules add 2 or 4, so a locked and restricted
// layer gives 6 for type 10. A result of 4 can arise in two ways, restricted alone or 2 + 2, so
// the callers here test only against 0.
int16_t GetLayerElemMode(int16_t layerFlags, int16_t typeCode) {
  int16_t mode = (layerFlags & kLayerLocked) != 0 ? 2 : 0;
  if (!ShareRulesApply()) return mode;
  if (typeCode < kFirstElemType || typeCode > kLastElemType) return static_cast<int16_t>(mode + 2);
  const bool restricted = (layerFlags & kLayerShareRestricted) != 0;
  switch (typeCode) {
    // Construction elements, labels, level dimensions, section markers and rooms: the restriction
    // bit alone decides.
    case 10: case 11: case 12: case 13: case 14: case 15: case 16: case 17:
    case 19: case 22: case 24: case 40: case 42: case 45:
      return static_cast<int16_t>(mode + (restricted ? 4 : 0));
    // Drafting elements: in the floor plan by the restriction bit; in other windows by whose view
    // is in front.
    case 18: case 20: case 21: case 23: case 27: case 28: case 30: case 31: case 32: case 33:
    case 34: case 35: case 39: case 41: {
      const bool foreign = FrontWinKind() == kFloorPlanWinKind ? restricted : GetCoreHooks().viewOwner() != 0;
      return static_cast<int16_t>(mode + (foreign ? 4 : 0));
    }
    // Cameras and camera sets follow the camera-set ownership instead.
    case 25: case 26:
      // The lock collected in mode is dropped here as well.
      return 0;
    // Opening dimensions, arrows, virtual symbols, gables, groups and nodes are never edited
    // directly in a shared project.
    default:
      return static_cast<int16_t>(mode + 2);
  }
}

bool IsLayerLockedFor(int16_t layer, int16_t typeCode) {
  // Layer 1 is answered before its flags are read, so neither a lock nor the sharing rules apply
  // to it. Any other layer whose record is missing counts as locked.
  if (layer == 1) return false;
  int16_t flags = 0;
  if (!ReadLayerFlags(layer, &flags)) return true;
  return GetLayerElemMode(flags, typeCode) != 0;
}

bool IsLayerHiddenFor(int16_t layer, int16_t typeCode) {
  int16_t flags = 0;
  // A missing layer counts as hidden, and layer 1 has no exemption here.
  if (!ReadLayerFlags(layer, &flags) || (flags & kLayerHidden) != 0) return true;
  return GetLayerElemMode(flags, typeCode) != 0;
}

bool GetLayerMode(int16_t layer) {
  int16_t flags = 0;
  // Looks at the layer's own flags only; the sharing rules play no part.
  return ReadLayerFlags(layer, &flags) && (flags & (kLayerHidden | kLayerLocked)) == 0;
}

bool CheckToolLayer(int16_t layer, int16_t tool) {
  // Each pass checks everything again, because the settings dialog may have led to another layer.
  for (;;) {
    const uint8_t mode = GetCoreHooks().shareMode();
    // Tool 26 is decided by the owner of the camera set alone, without the layer tests. Tool 25
    // skips the story test but still goes through the layer tests. Any other nonzero share mode
    // refuses every tool.
    if (mode == kShareModeMember) {
      if (tool == 26) return CheckCamSetOwner();
      if (tool != 25 && !CheckCurStoryEditable()) return false;
    } else if (mode != 0) {
      return false;
    }
    const int16_t front = FrontWinKind();
    const bool restrictionCounts = RestrictionCountsFor(tool) || front == kFloorPlanWinKind;
    int16_t flags = 0;
    int16_t dialog = 0;
    // The first problem found is the one shown, in the order missing, restricted, locked, hidden.
    // Layer 1 is exempt from the lock test only.
    if (!ReadLayerFlags(layer, &flags)) {
      dialog = kDlgLayerMissing;
    } else if ((flags & kLayerShareRestricted) != 0 && restrictionCounts) {
      dialog = kDlgLayerRestricted;
    } else if ((flags & kLayerLocked) != 0 && layer != 1) {
      dialog = kDlgLayerLocked;
    } else if ((flags & kLayerHidden) != 0) {
      dialog = front == kSymbolWinKind ? kDlgLayerHiddenInSymbol : kDlgLayerHidden;
    } else {
      return true;
    }
    // A missing or restricted layer cannot be put right from here: its dialog gets an empty name,
    // and item 3 then counts as a refusal.
    const bool canFix = dialog == kDlgLayerLocked || dialog == kDlgLayerHidden || dialog == kDlgLayerHiddenInSymbol;
    char name[32] = "";
    if (canFix) GetAttrName(kAttrLayer, layer, name);
    const int16_t item = GetCoreHooks().layerProblemDialog(name, dialog);
    if (item == 1) {
      GetCoreHooks().toolSettings(tool);
      layer = ToolLayerAnew(tool, layer);
      continue;
    }
    if (item == 3 && canFix) {
      FixToolLayer(layer);
      return true;
    }
    return false;
  }
}
