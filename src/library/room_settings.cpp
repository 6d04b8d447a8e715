/*
 * Runs the room settings dialog and carries its result into placed rooms or into the room tool's
 * defaults. The dialog edits a working parameter list held in its state; on OK it fills the
 * caller's values and parameter handle, with a mask of changed fields and flags of changed
 * parameters. ChRoom_Elem starts from the prime room's values and uses mask and flags to change
 * only what the user touched in the selected rooms, while RoomToolSettingsDlg takes over the whole
 * parameter list. A room is changed by duplicating it, writing the copy and then removing the old
 * one, in that order.
 */
#include "library/room_settings.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/cursors.h"
#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "base/string_compare.h"
#include "database/edit_rights.h"
#include "database/elem_links.h"
#include "database/element_tables.h"
#include "database/memo_handles.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_utils.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "edit/split_at_point.h"
#include "geom/elem_extents.h"
#include "library/lib_par_list.h"
#include "library/lib_settings_apply.h"
#include "library/loaded_lib.h"
#include "library/par_lists.h"
#include "library/room_cat_dlg.h"
#include "library/room_stamp_part.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/events.h"
#include "settings/dialogs/settings_dlg_common.h"
#include "tools/poly_elem_edit.h"
#include "settings/default_settings.h"
#include "tools/room_tool.h"
#include "tools/tool_records.h"

namespace {

constexpr int16_t kRoomDlg = 1303;
constexpr int16_t kRoomLayerType = 40;
// Byte offset of the 16-bit category inside a Room record. It is read and written there with
// memcpy, so the offset must stay in step with the record's layout.
constexpr int32_t kRoomCategoryAt = 260;
constexpr int16_t kRowHeight = 17;

// Items of dialog 1303.
enum : int16_t {
  kRCats = 5, kRLayers = 7, kRId = 9, kRPen = 10, kRPenPop = 11, kROwnPens = 12, kROnePen = 13, kRParBase = 17,
  kRParList = 25, kRCount = 27, kRStamp = 34, kRNumber = 38, kRName = 39, kRLabelSize = 41, kRByCode = 42,
  kRByName = 43, kRBaseLevel = 51, kRHeight = 52, kRFloorThick = 53, kRCodeMark = 54, kRNameMark = 55,
};

// The room items and the stamp parameters they stand for.
struct RoomItem {
  int16_t item;
  const char* name;
  // Chooses between the parameter's string and its number, both when loading and when storing.
  bool text;
  double absent;  // shown when the stamp has no such parameter
};
// Loading and storing both walk this table, so a new row is enough to tie another dialog item to a
// stamp parameter.
constexpr RoomItem kRoomItems[] = {
    {kRNumber, "ROOM_NUMBER", true, 0.0},  {kRName, "ROOM_NAME", true, 0.0},
    {kRLabelSize, "ROOM_LSIZE", false, 3.0}, {kRBaseLevel, "ROOM_BASELEV", false, 0.0},
    {kRHeight, "ROOM_HEIGHT", false, 0.0},  {kRFloorThick, "ROOM_FL_THICK", false, 0.0},
};

// The room items from the working parameters.
void LoadRoomItems(tb::Handle pars) {
  for (const RoomItem& r : kRoomItems) {
    // The lookup takes two steps: name to position, then position to byte offset in the handle. A
    // failure in either leaves -1, and the item gets an empty text or the row's absent value, such
    // as 3 for ROOM_LSIZE.
    const int32_t pos = FindParPosition(pars, r.name);
    const int32_t at = pos >= 0 ? FindParRecord(pars, pos) : -1;
    if (r.text) SetDItemText(r.item, at >= 0 ? ParRecordString(*pars + at) : "");
    else SetDItemValue(r.item, false, at >= 0 ? ParRecordValue(*pars + at) : r.absent);
  }
}

// The room items into the working parameters (absent parameters are not added); the positions of
// the items the user changed are flagged.
void StoreRoomParItems(tb::Handle pars, ParChangeFlags* flags) {
  for (const RoomItem& r : kRoomItems) {
    const int32_t pos = FindParPosition(pars, r.name);
    // A stamp without this parameter stores nothing for the item, so what was typed there is
    // dropped.
    if (pos < 0) continue;
    if (r.text) {
      char text[256] = "";
      GetDItemText(r.item, text);
      ChangeParValue(pars, pos, 0.0, text);
    } else {
      ChangeParValue(pars, pos, GetDItemValue(r.item), nullptr);
    }
    // Values are stored whether or not the item was touched, but only a touched item is flagged,
    // so untouched ones do not spread to other selected rooms.
    if (IsDItemChanged(r.item)) FlagParPosition(flags, pos);
  }
}

// Another category chosen: its stamp part becomes the chosen part and its stamp parameters the
// working ones (the room's own when the category keeps none), while the room's name, number, the four
// values of the dialog's items and its area stay as they are.
void TakeCategory(LibSetDlgState* state, int16_t category, int32_t* chosen, ParChangeFlags* flags) {
  // Takes in an edit still open in the parameter list before that list is replaced.
  StoreParEdit(state, flags, false);
  double area = 0.0;
  const int32_t areaPos = FindParPosition(state->pars, "ROOM_AREA");
  const int32_t areaAt = areaPos >= 0 ? FindParRecord(state->pars, areaPos) : -1;
  // The area has no dialog item to hold it, so it is saved here, before BuildParList replaces the
  // working list, and put back at the end.
  if (areaAt >= 0) area = ParRecordValue(*state->pars + areaAt);
  tb::Handle catPars = NewHdl(0);
  if (catPars == nullptr) return;
  int32_t part = 0;
  ShowRoomCat(category, &part, nullptr, catPars, 0, 0, 0, kRStamp);
  // A category that keeps no parameters leaves catPars empty; the current working parameters then
  // go in, so the new list is built from the room's own values.
  if (GetHdlSize(catPars) == 0) CopyParsToElem(state, catPars);
  FreeLibPreviewCache(state);
  BuildParList(state, part, true, kLibKindRoomStamp, catPars);
  KillHdl(&catPars);
  *chosen = part;
  // The dialog items still show the room's own values, so storing them overwrites what the
  // category brought for the same parameters. This must follow BuildParList, because positions are
  // looked up in the new list.
  StoreRoomParItems(state->pars, flags);
  const int32_t at = FindParPosition(state->pars, "ROOM_AREA");
  // Restored only when both the old and the new list have the parameter; otherwise the new list
  // stays as built.
  if (at >= 0 && areaAt >= 0) ChangeParValue(state->pars, at, area, nullptr);
}

}  // namespace

// Tries positions 0, 1, 2 and so on until FindParRecord answers a negative offset, which marks the
// end of the list. With duplicate names the first one wins.
int32_t FindParPosition(tb::Handle pars, const char* name) {
  for (int32_t p = 0;; ++p) {
    const int32_t at = FindParRecord(pars, p);
    if (at < 0) return -1;
    if (EqualStrNoCase(ParRecordName(*pars + at), name)) return p;
  }
}

bool RoomSettingsDlg(RoomDlgValues* v, tb::Handle roomPars, SettingsMask* mask, ParChangeFlags* parFlags,
                     int32_t selCount, int32_t editCount) {
  // Both outputs are cleared first, so each return of false leaves them saying that nothing
  // changed.
  if (mask != nullptr) *mask = 0;
  if (parFlags != nullptr) std::memset(parFlags, 0, sizeof *parFlags);
  if (CountRoomCats() == 0) return false;
  auto* state = new (std::nothrow) LibSetDlgState();
  if (state == nullptr) return false;
  InitLibSetDlgState(state);
  state->roomMode = 2;
  tb::DialogPtr dlg = OpenDlg(kRoomDlg, kPlaceStored);
  if (dlg == nullptr) {
    CloseDlg();
    DoneLibSetDlgState(state);
    delete state;
    Beep(1);
    return false;
  }
  SetDItemNumText(dlg, kRCount, selCount, editCount);
  tb::Handle layers = nullptr;
  if (!OpenDlgLayerList(kRLayers, v->layer, 7, &layers)) {
    DoneLibSetDlgState(state);
    delete state;
    return false;
  }
  char id[kIdTextSize];
  CopyStoredText(v->id, sizeof v->id, id, sizeof id);
  SetDItemSmallFont(kRId);
  SetDItemText(kRId, id);
  SetDItemValue(v->penMode == 1 ? kROnePen : kROwnPens, false, 1);
  SetPenItems(kRPen, kRPenPop, v->pen);
  // Only the mark of the sort order in use stays visible.
  HideDItem(RoomCatsByCode() ? kRNameMark : kRCodeMark, true);
  RegisterRoomCatListDef();
  tb::ListHandle cats = nullptr;
  NewDItemList(kRCats, 0, kRoomCatListDef, kRowHeight, true, true, false, &cats);
  tb::Handle indexList = nullptr;
  int16_t row = -1;
  FillRoomCatList(cats, &indexList, v->category, &row);
  // Zero item numbers and nil outputs restrict this call to the stamp's name.
  ShowRoomCat(v->category, nullptr, nullptr, nullptr, 0, 0, 0, kRStamp);
  NewParList(state, ParListItems{kRParList, kRParBase, kRParBase, kRParBase, kRParBase});
  BuildParList(state, v->stampPart, true, 6, roomPars);
  // Must come after BuildParList, since the items are read from the working list it makes.
  LoadRoomItems(state->pars);
  // The choices are kept in locals until OK, so Cancel leaves the caller's values alone and OK can
  // still compare against the originals.
  int32_t chosen = v->stampPart;
  ParChangeFlags flags{};
  int16_t category = v->category;
  bool categoryChosen = false;
  EnableSettingsOK(kRLayers, layers, kRoomLayerType, selCount, editCount);
  ShowDlg();
  int16_t hit = 0;
  for (;;) {
    tb::ModalDialog(GetDlgFilter(), &hit);
    if (hit == 1 || hit == 2) break;
    switch (hit) {
      case kRCats: {
        tb::Cell c{0, 0};
        // A click on the row already selected must do nothing: taking the category again would
        // replace parameter edits with the category's values.
        if (!tb::LGetSelect(tb::kTrue, &c, cats) || c.v == row) break;
        row = c.v;
        category = RoomCatOfRow(indexList, row);
        categoryChosen = true;
        TakeCategory(state, category, &chosen, &flags);
        break;
      }
      case kRByCode:
      case kRByName: {
        const bool byCode = hit == kRByCode;
        if (byCode == RoomCatsByCode()) break;
        RoomCatsByCode() = byCode;
        HideDItem(kRCodeMark, !byCode);
        HideDItem(kRNameMark, byCode);
        // Sorting moves the categories to other rows, so the list and its index list are rebuilt
        // and row is updated for the same category. A stale row would make the next click's
        // comparison wrong.
        FillRoomCatList(cats, &indexList, category, &row);
        InvalDItem(kRCats);
        break;
      }
      case kRParList: {
        tb::Point where{};
        tb::SetPort(dlg);
        tb::GetMouse(&where);
        bool changed = false;
        ParListClick(state, &flags, where, &changed);
        break;
      }
      case kRParBase:
      case kRParBase + 1:
      case kRParBase + 2:
      case kRParBase + 3: StoreParEdit(state, &flags, false); break;
      default: break;
    }
    EnableSettingsOK(kRLayers, layers, kRoomLayerType, selCount, editCount);
  }
  const bool ok = hit == 1;
  if (ok) {
    // The open list edit goes in first and the room items second, so if both concern the same
    // parameter, the item's value stands.
    StoreParEdit(state, &flags, false);
    StoreRoomParItems(state->pars, &flags);
    CopyParsToElem(state, roomPars);
    SettingsMask m = 0;
    // The bits for category and stamp part compare with the values at opening, so they must be set
    // before those are overwritten below. Going from category 3 to 5 and back to 3 leaves bit 0x1
    // clear.
    if (categoryChosen && category != v->category) m |= 0x1;
    if (chosen != v->stampPart) m |= 0x2;
    v->stampPart = chosen;
    // Without a valid category the first one in the list's current order is given back.
    v->category = category > 0 ? category : RoomCatOfRow(indexList, 0);
    if (IsDItemChanged(kRPen) || IsDItemChanged(kRPenPop)) m |= 0x4;
    v->pen = GetPenPopup(kRPenPop);
    if (IsDItemChanged(kROwnPens) || IsDItemChanged(kROnePen)) m |= 0x8;
    v->penMode = GetDItemValue(kROnePen) != 0 ? 1 : 0;
    if (IsDItemChanged(kRLayers)) m |= 0x10;
    v->layer = ChosenDlgLayer(kRLayers, layers, v->layer);
    char text[256] = "";
    GetDItemText(kRId, text);
    if (IsDItemChanged(kRId)) m |= 0x20;
    StoreIdText(text, v->id);
    // The label size has no mask bit; its change is reported through the parameter flags alone.
    const int16_t roomItemBits[][2] = {{kRNumber, 0x40}, {kRName, 0x80}, {kRBaseLevel, 0x100},
                                       {kRHeight, 0x200}, {kRFloorThick, 0x400}};
    for (const auto& b : roomItemBits) {
      if (IsDItemChanged(b[0])) m |= static_cast<SettingsMask>(b[1]);
    }
    if (mask != nullptr) *mask = m;
    if (parFlags != nullptr) *parFlags = flags;
  }
  DoneLibSetDlgState(state);
  CloseSettingsDlg(&layers);
  KillHdl(&indexList);
  delete state;
  return ok;
}

namespace {

// Returns the record by value, so changes to the result reach the table only through PutRoomRec.
// The index must belong to an existing room.
Room ReadRoom(int32_t ind) {
  Room r;
  std::memcpy(&r, GetElemRec(kRoomType, ind), sizeof r);
  return r;
}

int16_t CategoryOf(const Room& r) {
  int16_t c = 0;
  std::memcpy(&c, reinterpret_cast<const char*>(&r) + kRoomCategoryAt, sizeof c);
  return c;
}

// Replaces a room by its changed copy: erased, copied, written, stored, the old one removed undoably.
bool ChangeRoom(int32_t ind, const RoomDlgValues* v, SettingsMask mask, const ParChangeFlags& flags,
                tb::Handle pars) {
  DrawElemAs(kRoomType, ind, true);
  // Cleared so that the test after duplicating speaks of this operation and not of drawing or an
  // earlier one.
  ClearMemFullFlag();
  const int32_t copy = DupRoomForEdit(ind);
  if (copy <= 0 || MemFullFlag() != 0) {
    // Raised for a failed index too, so callers that look at the flag see the failure.
    SetMemFullFlag();
    return false;
  }
  Room r = ReadRoom(copy);
  if (v != nullptr) {
    if ((mask & 0x1) != 0) std::memcpy(reinterpret_cast<char*>(&r) + kRoomCategoryAt, &v->category, sizeof v->category);
    if ((mask & 0x4) != 0) r.head.state = static_cast<int8_t>(v->pen);
    if ((mask & 0x8) != 0) r.byte112 = v->penMode;
    if ((mask & 0x10) != 0) r.head.layer = v->layer;
    if ((mask & 0x20) != 0) {
      // The whole field is cleared and at most its size less one is copied, so the text stays
      // terminated and no bytes of a longer old text remain.
      std::memset(r.idText, 0, sizeof r.idText);
      std::memcpy(r.idText, v->id, strnlen(v->id, sizeof r.idText - 1));
    }
    // Another stamp part: the room keeps its own name, number and values and takes the rest of
    // the dialog's parameters; otherwise only the parameters the user edited are taken.
    if ((mask & 0x2) != 0) {
      r.libInd = v->stampPart;
      MergeChangedPars(&r.addPar, KeptRoomParFlags(), pars);
    } else if (flags.any != 0) {
      MergeChangedPars(&r.addPar, flags, pars);
    }
  } else {
    // Without dialog values this is the pen and layer change, where 0 means leave as it is.
    const PenLayerChange& pl = SelPenLayerChange();
    if (pl.pen != 0) r.head.state = pl.pen;
    if (pl.layer != 0) r.head.layer = pl.layer;
  }
  // The copy must be stored before the next steps, which reach it by its index and would otherwise
  // work on the old values.
  PutRoomRec(copy, &r);
  if (r.libInd > 0) SyncElemPars(copy, r.libInd, kLibKindRoomStamp);
  UpdRoomExtent(copy, reinterpret_cast<Room*>(GetElemRec(kRoomType, copy)));
  RmveRoom(ind);
  LogElemChange(kRoomChange, copy);
  if (MemFullFlag() != 0) return false;
  // The new layer may be a hidden one; the room is then changed but not drawn.
  const ElemHead* head = GetElemRec(kRoomType, copy);
  if (head != nullptr && !IsToolLayerHidden(head->layer)) {
    DrawElemAs(kRoomType, copy, false);
    // Memory running short while drawing must not count as a failed change, since ChRoom_Elem
    // tests the flag at its end.
    ClearMemFullFlag();
  }
  return true;
}

// The room tool's defaults into a room: pen, pen use, layer, stamp part and category; of the
// tool's parameters the room takes record 2 and the records from 17 on, and keeps its own in the
// records 0, 1 and 3 to 16 (its name, number and the values the room dialog edits).
bool InjectRoom(int32_t ind) {
  DrawElemAs(kRoomType, ind, true);
  ClearMemFullFlag();
  const int32_t copy = DupRoomForEdit(ind);
  if (copy <= 0 || MemFullFlag() != 0) {
    SetMemFullFlag();
    return false;
  }
  Room r = ReadRoom(copy);
  const RoomSettings& t = RoomToolSettings();
  r.head.state = static_cast<int8_t>(t.pen);
  r.byte112 = t.penUse;
  r.head.layer = t.layer;
  r.libInd = t.stampPart;
  std::memcpy(reinterpret_cast<char*>(&r) + kRoomCategoryAt, &ToolDefaults().roomCategory, sizeof(int16_t));
  // The same merge as for a new stamp part in ChangeRoom: only flagged positions come from the
  // tool's list.
  MergeChangedPars(&r.addPar, KeptRoomParFlags(), RoomParList());
  PutRoomRec(copy, &r);
  UpdRoomExtent(copy, reinterpret_cast<Room*>(GetElemRec(kRoomType, copy)));
  RmveRoom(ind);
  LogElemChange(kRoomChange, copy);
  if (MemFullFlag() != 0) return false;
  DrawElemAs(kRoomType, copy, false);
  ClearMemFullFlag();
  return true;
}

}  // namespace

// A set flag marks a parameter that MergeChangedPars takes from the other list; the clear ones are
// those the room keeps.
ParChangeFlags KeptRoomParFlags() {
  ParChangeFlags f{};
  // Flag positions count A and B: record i of a room's own list is position i + 2.
  FlagParPosition(&f, 2 + 2);
  // Record 17 is position 19, so positions 5 to 18 stay clear for records 3 to 16. The bound keeps
  // the last flag inside kParFlagPositions.
  for (int32_t record = 17; record + 2 < kParFlagPositions; ++record) FlagParPosition(&f, record + 2);
  return f;
}

bool ChRoom_Elem(int32_t mode, int32_t editable, int32_t prime, const SettingsOverride* ovr, tb::Handle list) {
  (void)list;  // rooms are changed by the selection only
  const int32_t count = GetElemCount(kRoomType, nullptr, false);
  if (prime < 1 || prime > count) return false;
  if (mode == 0) {
    if (CheckElemEditRight(kRoomType, prime, 2, true) != 0) return false;
    SetElemSelFlag(kRoomType, prime, true);
    return InjectRoom(prime);
  }
  if (mode < 0) {
    if (CheckElemEditRight(kRoomType, prime, 2, false) != 0) return false;
    SetElemSelFlag(kRoomType, prime, true);
    return ChangeRoom(prime, nullptr, 0, ParChangeFlags{}, nullptr);
  }
  const Room primeRoom = ReadRoom(prime);
  RoomDlgValues v{};
  v.category = CategoryOf(primeRoom);
  v.stampPart = primeRoom.libInd;
  v.penMode = primeRoom.byte112;
  v.pen = primeRoom.head.state;
  v.layer = primeRoom.head.layer;
  std::memcpy(v.id, primeRoom.idText, sizeof v.id);
  v.id[sizeof v.id - 1] = 0;
  tb::Handle pars = nullptr;
  // The dialog edits this separate handle, which belongs to this function and is freed on each
  // path after it is made.
  CopyMemoToHandle(primeRoom.addPar, &pars);
  if (pars == nullptr) return false;
  SettingsMask mask = 0;
  ParChangeFlags flags{};
  // An override replaces the dialog, and the layer is the one value taken from it.
  if (ovr != nullptr) {
    if (ovr->setLayer) mask |= 0x10, v.layer = ovr->layer;
  } else if (!RoomSettingsDlg(&v, pars, &mask, &flags, mode, editable)) {
    KillHdl(&pars);
    return false;
  }
  LastSettingsMask() = mask;
  StartLongOper(120, false);
  const uint8_t kinds[] = {47, 18, 33};
  MarkElemsToChange(kRoomType, kinds, 3, count, nullptr);
  bool ok = true;
  // The limit is the count from before the loop, so a copy that lands above it is not changed a
  // second time. The first failure ends the loop; rooms already changed are not put back here.
  for (int32_t i = 1; i <= count && ok; ++i) {
    if (!IsElemSelFlagged(kRoomType, i)) continue;
    CheckLongOper();
    ok = ChangeRoom(i, &v, mask, flags, pars);
  }
  EndLongOper();
  KillHdl(&pars);
  return ok && MemFullFlag() == 0;
}

void RoomToolSettingsDlg() {
  // The tool's stamp follows its category before the dialog shows it.
  UpdateRoomStampPars(false);
  RoomSettings& set = RoomToolSettings();
  RoomDlgValues v{};
  v.category = ToolDefaults().roomCategory;
  v.stampPart = set.stampPart;
  v.penMode = set.penUse;
  v.pen = set.pen;
  v.layer = set.layer;
  CopyStoredText(set.idText, sizeof set.idText, v.id, sizeof v.id);
  // The dialog works on a copy: the tool changes only on OK.
  tb::Handle& list = RoomParList();
  const int32_t size = list != nullptr && *list != nullptr ? GetHdlSize(list) : 0;
  tb::Handle pars = NewHdl(size);
  if (pars == nullptr) return;
  if (size > 0) std::memcpy(*pars, *list, static_cast<size_t>(size));
  SettingsMask mask = 0;
  // No parameter flags are asked for, because the tool takes over the edited list as a whole.
  if (!RoomSettingsDlg(&v, pars, &mask, nullptr, 0, 0)) {
    KillHdl(&pars);
    return;
  }
  ToolDefaults().roomCategory = v.category;
  set.stampPart = v.stampPart;
  set.penUse = v.penMode;
  // The tool keeps its pen in one byte with 1 as the lowest value: 0 becomes 1 and 300 becomes
  // 255.
  set.pen = static_cast<uint8_t>(std::clamp<int16_t>(v.pen, 1, 255));
  set.layer = v.layer;
  // A longer ID text than the dialog shows stays unless the user typed another.
  if ((mask & 0x20) != 0) {
    std::memset(set.idText, 0, sizeof set.idText);
    std::memcpy(set.idText, v.id, strnlen(v.id, sizeof v.id - 1));
  }
  // list refers to the tool's own handle, so the old one is freed and the edited one takes its
  // place. From here the tool owns pars, and it must not be freed here.
  KillHdl(&list);
  list = pars;
  // The default room takes the name, number and values the dialog gave.
  GetRoomStampValues(list);
}
