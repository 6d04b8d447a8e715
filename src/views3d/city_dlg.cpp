/*
 * Runs the modal dialog that picks, adds, changes and deletes cities with their coordinates and
 * time zone. All its state is in gCity: a working copy of the caller's state, the record shown
 * last, and the list with the city index of each row. Changes go to the attribute store at once,
 * so CityDlg saves the city block before opening and restores it on Cancel. After each change that
 * can reorder the rows the list is refilled, and the selected row is then looked up or adjusted
 * again. In a shared project CityEditState decides what the member may alter.
 */
#include "views3d/city_dlg.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "attributes/attr_layouts.h"
#include "attributes/attr_menus.h"
#include "attributes/attr_store.h"
#include "base/number_texts.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "platform/emulation/ui_settings.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/lists.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "base/core_hooks.h"

namespace {

constexpr int16_t kCityDlgId = 1208;
constexpr int16_t kCityListDef = 5;
constexpr uint16_t kCityMadeHere = 0x80;
constexpr size_t kCityNameMax = 31;

enum : int16_t {
  kCityOK = 1,
  kCityCancel = 2,
  kCityName = 12,
  kCityLatDeg = 13,
  kCityLatMin = 14,
  kCityLonDeg = 15,
  kCityLonMin = 16,
  kCityZoneHours = 17,
  kCityZoneMinutes = 18,
  kCityStore = 19,
  kCityDelete = 20,
  kCityList = 21,
  kCityLatSide = 23,
  kCityLonSide = 24,
};

struct CityDlgState {
  // Copied back to the caller only on OK; its city is 0 when none is selected.
  SunPosState work{};
  // All three in minutes, degrees or hours times 60; latitude and longitude carry their side as
  // the sign.
  int16_t latitude = 0, longitude = 0, zone = 0;
  CityRec rec{};  // the city shown last (zeroed until one is)
  tb::ListHandle list = nullptr;
  tb::Handle inds = nullptr;  // the city index of each row
  int16_t rows = 0;
  // -1 when no row is selected.
  int16_t selRow = -1;
};
CityDlgState gCity;
CityRightsHooks gRights;

// The three helpers treat a missing hook as mode 0 and as no special rights, so the dialog also
// works before any hooks are set.
uint8_t CityShareMode() { return GetCoreHooks().shareMode != nullptr ? GetCoreHooks().shareMode() : 0; }
bool FullAccess() { return gRights.fullAccess != nullptr && gRights.fullAccess(); }
bool IsLeader() { return gRights.isLeader != nullptr && gRights.isLeader(); }

// The record handed to the attribute store as the pointer block of its own size it takes.
int16_t PutCityRec(bool add) {
  // The length is set before the copy so that the block handed over states its own size.
  gCity.rec.head.length = sizeof(CityRec);
  tb::Ptr block = tb::NewPtr(sizeof(CityRec));
  if (block == nullptr) return tb::memFullErr;
  std::memcpy(block, &gCity.rec, sizeof(CityRec));
  const int16_t err = add ? AddAttr(kAttrCity, block) : ModifyAttr(kAttrCity, block);
  tb::DisposePtr(block);
  return err;
}

// 0 means no city, also for a row outside the list, so callers can store the answer straight into
// work.city.
int16_t CityOfRow(int16_t row) {
  if (gCity.inds == nullptr || row < 0 || row >= gCity.rows) return 0;
  int16_t ind = 0;
  std::memcpy(&ind, *gCity.inds + row * static_cast<int32_t>(sizeof ind), sizeof ind);
  return ind;
}

int16_t RowOfCity(int16_t city) {
  for (int16_t r = 0; r < gCity.rows; ++r) {
    if (CityOfRow(r) == city) return r;
  }
  return -1;
}

void DisposeCityInds() {
  if (gCity.inds != nullptr) tb::DisposeHandle(gCity.inds);
  gCity.inds = nullptr;
}

bool FillCityList() {
  // The old index table goes first, because filling the list replaces the handle that leads to it.
  DisposeCityInds();
  tb::Rect r{};
  GetDItemRect(GetCurrDlgWin(), kCityList, &r);
  int16_t count = 0;
  tb::Handle inds = nullptr;
  const int16_t err = FillAttrList(kAttrCity, gCity.list, 1, nullptr, true, static_cast<int16_t>(r.right - r.left),
                                   &count, &inds);
  // Kept even when filling failed, so that DisposeCityInds can free it; rows = 0 then keeps
  // CityOfRow from reading it.
  gCity.inds = inds;
  gCity.rows = err == 0 ? count : 0;
  return err == 0;
}

// Limited while still 32 bits wide, so an oversized entry ends at the 16-bit limit instead of
// wrapping to another sign.
int16_t Clamp16(double v) { return static_cast<int16_t>(std::clamp<int32_t>(RoundL(v), INT16_MIN, INT16_MAX)); }

void ShowCityFields() {
  // Values beyond 90 degrees, 180 degrees or 12 hours are shown as 0. The lower bounds of
  // longitude and zone are one minute short because -180 degrees is the same meridian as 180, and
  // the zone follows the same pattern.
  if (gCity.latitude < -5400 || gCity.latitude > 5400) gCity.latitude = 0;
  if (gCity.longitude < -10799 || gCity.longitude > 10800) gCity.longitude = 0;
  if (gCity.zone < -719 || gCity.zone > 720) gCity.zone = 0;
  const int32_t lat = std::abs(static_cast<int32_t>(gCity.latitude));
  const int32_t lon = std::abs(static_cast<int32_t>(gCity.longitude));
  // The sign goes into the side item and the fields show the absolute value: -2015 becomes side 2,
  // 33 degrees and 35 minutes. Zero is shown as side 2 as well, which reads back as 0.
  SetDItemValue(kCityLatSide, false, gCity.latitude > 0 ? 1 : 2);
  SetDItemValue(kCityLatDeg, false, lat / 60);
  SetDItemValue(kCityLatMin, false, lat % 60);
  SetDItemValue(kCityLonSide, false, gCity.longitude > 0 ? 1 : 2);
  SetDItemValue(kCityLonDeg, false, lon / 60);
  SetDItemValue(kCityLonMin, false, lon % 60);
  // The zone has no side item, so both parts keep the sign: -210 is shown as -3 and -30, and
  // ReadCityFields adds them up to -210 again.
  SetDItemValue(kCityZoneHours, false, gCity.zone / 60);
  SetDItemValue(kCityZoneMinutes, false, gCity.zone % 60);
}

void ReadCityFields() {
  const int16_t lat = Clamp16(GetDItemValue(kCityLatDeg) * 60.0 + GetDItemValue(kCityLatMin));
  const int16_t lon = Clamp16(GetDItemValue(kCityLonDeg) * 60.0 + GetDItemValue(kCityLonMin));
  gCity.latitude = GetDItemLong(kCityLatSide) == 2 ? static_cast<int16_t>(-lat) : lat;
  gCity.longitude = GetDItemLong(kCityLonSide) == 2 ? static_cast<int16_t>(-lon) : lon;
  gCity.zone = Clamp16(GetDItemValue(kCityZoneHours) * 60.0 + GetDItemValue(kCityZoneMinutes));
}

// Selects the row and loads the city in work.city, so callers must set that first; the row alone
// does not choose the city. With no city the name is emptied and the fields keep the coordinates
// held in gCity.
bool ShowCity(int16_t row) {
  if (gCity.work.city >= 1) {
    if (row >= 0) {
      tb::LSetSelect(tb::kTrue, tb::Cell{static_cast<int16_t>(row), 0}, gCity.list);
      SetDItemValue(kCityList, false, row);
      tb::LAutoScroll(gCity.list);
    }
    tb::Ptr copy = nullptr;
    if (GetAttr(kAttrCity, gCity.work.city, &copy) != 0 || copy == nullptr) return false;
    std::memcpy(&gCity.rec, copy, sizeof gCity.rec);
    // GetAttr hands out a block that belongs to the caller; the record is copied into gCity and
    // the block freed.
    tb::DisposePtr(copy);
    gCity.latitude = gCity.rec.latitude;
    gCity.longitude = gCity.rec.longitude;
    gCity.zone = gCity.rec.zone;
    // One byte longer than the record's name and zeroed, so a name that fills its field is still
    // terminated.
    char name[sizeof gCity.rec.head.name + 1] = {};
    std::memcpy(name, gCity.rec.head.name, sizeof gCity.rec.head.name);
    SetDItemText(kCityName, name);
    tb::SelectDialogItemText(GetCurrDlgWin(), kCityName, 0, 32767);
  } else {
    SetDItemText(kCityName, "");
  }
  ShowCityFields();
  return true;
}

// The shown record's coordinates from the fields; written when the member may change the city.
bool StoreCityFields(int16_t city) {
  ReadCityFields();
  gCity.rec.head.index = city;
  gCity.rec.latitude = gCity.latitude;
  gCity.rec.longitude = gCity.longitude;
  gCity.rec.zone = gCity.zone;
  // A city the member may not change counts as done, not as a failure, so moving to another row or
  // pressing OK goes on. The name typed in the field is not taken here; only Store uses it.
  if (CityEditState(gCity.rec.head.flags) >= 2) return true;
  return PutCityRec(false) == 0;
}

// Store: a new city under the typed name, or the city of that name (found without regard to case)
// changed to the typed spelling and coordinates.
bool StoreCity() {
  char typed[256] = {};
  GetDItemText(kCityName, typed);
  char name[32] = {};
  std::memcpy(name, typed, std::min(std::strlen(typed), kCityNameMax));
  ReadCityFields();
  gCity.rec.head.length = sizeof(CityRec);
  std::memset(gCity.rec.head.name, 0, sizeof gCity.rec.head.name);
  std::memcpy(gCity.rec.head.name, name, std::strlen(name));
  gCity.rec.latitude = gCity.latitude;
  gCity.rec.longitude = gCity.longitude;
  gCity.rec.zone = gCity.zone;
  int16_t found = 0;
  if (FindAttrByName(kAttrCity, name, &found) != 0 || found < 1) {
    gCity.rec.head.flags = 0;
    // The mark makes CityEditState answer 0 for this city from now on, so the member who added it
    // can still change or delete it.
    if (CityShareMode() == 'C' && !FullAccess()) gCity.rec.head.flags |= kCityMadeHere;
    gCity.rec.head.index = 0;
    if (PutCityRec(true) != 0) return false;
    int16_t added = 0;
    // The store gives the new city its index, so it is found again by name.
    if (FindAttrByName(kAttrCity, name, &added) != 0 || added < 1) return false;
    gCity.work.city = added;
    if (!FillCityList()) return false;
    gCity.selRow = RowOfCity(added);
    return ShowCity(gCity.selRow);
  }
  gCity.rec.head.index = found;
  // The shown record may belong to another city than the one named, so the flags that decide the
  // rights are read from the city found.
  const char* stored = GetAttrRec(kAttrCity, found);
  uint16_t flags = 0;
  if (stored != nullptr) std::memcpy(&flags, stored + offsetof(AttrRecHeader, flags), sizeof flags);
  gCity.rec.head.flags = flags;
  if (CityEditState(flags) < 2 && PutCityRec(false) != 0) return false;
  gCity.work.city = found;
  // The spelling may have moved the city in the sorted list.
  if (!FillCityList()) return false;
  gCity.selRow = RowOfCity(found);
  if (gCity.selRow >= 0) {
    tb::LSetSelect(tb::kTrue, tb::Cell{gCity.selRow, 0}, gCity.list);
    SetDItemValue(kCityList, false, gCity.selRow);
  }
  return true;
}

bool DeleteCity() {
  if (DeleteAttr(kAttrCity, gCity.work.city) != 0) return false;
  if (!FillCityList()) return false;
  // The row number stays, so the city after the deleted one moves into it. When the last of 3 rows
  // goes, row 2 becomes row 1; when the only one goes, it becomes -1 and no city is selected.
  if (gCity.selRow >= gCity.rows) gCity.selRow = static_cast<int16_t>(gCity.rows - 1);
  gCity.work.city = gCity.selRow >= 0 ? CityOfRow(gCity.selRow) : 0;
  return ShowCity(gCity.selRow);
}

bool PickCityRow() {
  const int16_t row = static_cast<int16_t>(GetDItemLong(kCityList));
  if (row < 0 || row >= gCity.rows || row == gCity.selRow) return true;
  // The fields still belong to the city being left, so they are stored before work.city changes.
  if (gCity.work.city >= 1 && !StoreCityFields(gCity.work.city)) return false;
  gCity.selRow = row;
  gCity.work.city = CityOfRow(row);
  return ShowCity(row);
}

// Applies the member's rights on top of DimAfterItem, which must run before it: this one only ever
// dims Delete, while DimAfterItem also enables it.
void DimCityItems() {
  if (CityShareMode() == 'V') GrayDItem(kCityOK, true);
  int16_t e = gCity.work.city >= 1 ? CityEditState(gCity.rec.head.flags) : 0;
  if (e == 2) {
    char typed[256] = {};
    GetDItemText(kCityName, typed);
    // A name that differs from the shown city's may become a new city, so the coordinate fields
    // open up for it; Delete stays dimmed.
    if (std::strncmp(typed, gCity.rec.head.name, sizeof gCity.rec.head.name) != 0) e = 1;
  }
  if (e > 0) GrayDItem(kCityDelete, true);
  for (int16_t i : {kCityLatDeg, kCityLatMin, kCityLonDeg, kCityLonMin, kCityZoneHours, kCityZoneMinutes, kCityLatSide,
                    kCityLonSide}) {
    GrayDItem(i, e == 2);
  }
}

void DimAfterItem() {
  char typed[256] = {};
  GetDItemText(kCityName, typed);
  GrayDItem(kCityStore, typed[0] == '\0');
  GrayDItem(kCityDelete, gCity.selRow < 0);
}

}  // namespace

void SetCityRightsHooks(const CityRightsHooks& hooks) { gRights = hooks; }

// 0: the city may be changed and deleted. 1: changed but not deleted. 2: neither. Anything but 2
// lets the record be written, and only shared mode 'C' can give more than 0.
int16_t CityEditState(uint16_t flags) {
  if (CityShareMode() != 'C' || FullAccess() || (flags & kCityMadeHere) != 0) return 0;
  return IsLeader() ? 1 : 2;
}

bool CityDlg(SunPosState* state) {
  if (state == nullptr) return false;
  gCity = CityDlgState{};
  gCity.work = *state;
  // Done before anything is opened, so a failure here leaves nothing to undo.
  if (SaveAttrBlock(kAttrCity) != 0) return false;
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::DialogPtr dialog = OpenDlg(kCityDlgId, kPlaceStored);
  // The way out for every failure after the block was saved. It also fits before the list exists,
  // as DisposeCityInds accepts a nil handle, and it leaves the caller's state unchanged.
  auto giveUp = [&] {
    DisposeCityInds();
    CloseDlg();
    DropSavedAttrBlock();
    tb::SetPort(saved);
    return false;
  };
  if (dialog == nullptr) return giveUp();
  tb::SetPort(dialog);
  NewDItemList(kCityList, 0, kCityListDef, emu::ListSize_16, true, true, false, &gCity.list);
  if (gCity.list == nullptr || !FillCityList()) return giveUp();
  gCity.selRow = RowOfCity(gCity.work.city);
  // A city that is no longer in the list is dropped, so the dialog starts without a selection.
  if (gCity.selRow < 0) gCity.work.city = 0;
  if (!ShowCity(gCity.selRow)) return giveUp();
  DimAfterItem();
  ShowDlg();
  int16_t item = 0;
  do {
    DimCityItems();
    tb::ModalDialog(GetDlgFilter(), &item);
    bool ok = true;
    switch (item) {
      case kCityStore: ok = StoreCity(); break;
      case kCityDelete: ok = DeleteCity(); break;
      case kCityList: ok = PickCityRow(); break;
      default: break;
    }
    if (!ok) return giveUp();
    DimAfterItem();
  } while (item != kCityOK && item != kCityCancel);
  if (item == kCityOK) {
    // Coordinates typed without pressing Store are kept for the selected city too; this has to
    // happen while the dialog's items can still be read.
    if (gCity.work.city >= 1 && !StoreCityFields(gCity.work.city)) return giveUp();
    *state = gCity.work;
    DropSavedAttrBlock();
  } else {
    RestoreAttrBlock();
  }
  DisposeCityInds();
  CloseDlg();
  tb::SetPort(saved);
  return item == kCityOK;
}
