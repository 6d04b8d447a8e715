/*
 * Ties the floor plan's cut plane records to their section windows, menu entries and temporary
 * database files. The link is the number in winId, which names the file and, less a base, the
 * section model; menu entries go by unique id instead. Table work copies a record out, changes the
 * copy and puts it back. File work switches to the section window's context and then returns, so
 * EnterWindow and LeaveWindow must stay paired.
 */
#include "windows/cut_plane_windows.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "database/change_notify.h"
#include "database/db_temp_files.h"
#include "database/element_tables.h"
#include "database/groups.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/undo_log.h"
#include "platform/toolbox/files.h"
#include "windows/elem_windows.h"
#include "windows/section_windows.h"
#include "windows/window_list.h"
#include "windows/window_menu.h"
#include "windows/window_records.h"
#include "shell/editor_hooks.h"

namespace {

// Subtracted from a section number to get its model number: 15000 gives model 5.
constexpr int16_t kSectionModelBase = 14995;

bool gSectWinCheck = false;

// The floor plan's tables are the ones to read: the live ones are stored into the saved copies
// first when the floor plan is the front window.
int32_t PlanCutPlaneCount() {
  // Both tests are needed: the live tables belong to the floor plan only while its database is the
  // current one, and storing another window's tables here would be wrong.
  if (FrontWinKind() == kFloorPlanWinKind && DbWinKind() == kFloorPlanWinKind) StoreDbGlobals();
  return GetElemCount(kCutPlaneType, nullptr, true);
}

// Indexes run from 1. The result is a copy, so it stays usable after later table calls, but a
// change to it counts only once PutPlanCutPlaneRec writes it back.
CutPlane ReadPlanCutPlane(int32_t ind) {
  CutPlane c;
  std::memcpy(&c, GetPlanCutPlaneRec(ind, false), sizeof c);
  return c;
}

// With byAbs, a number and its negated form match, so 15001 finds an entry listed as -15001 for a
// deleted cut plane.
bool Listed(const std::vector<int16_t>& numbers, int16_t n, bool byAbs) {
  for (int16_t v : numbers) {
    if (byAbs ? std::abs(v) == std::abs(n) : v == n) return true;
  }
  return false;
}

// Forgets the section of a cut plane that is gone: its number (and, unless onlyNumber, the value
// kept with it) cleared, its temporary file deleted and its model released.
void DropSection(int32_t ind, CutPlane c, bool onlyNumber, int16_t nameKind) {
  // Kept aside because the file and the model are still found by this number after the record has
  // lost it.
  int16_t number = c.winId;
  c.winId = 0;
  if (!onlyNumber) c.SectFlags = 0;
  PutPlanCutPlaneRec(ind, &c, false);
  DeleteDbTempFile(number, nameKind);
  GetEditorHooks().disposeSectionModel(static_cast<int16_t>(number - kSectionModelBase));
}

// Makes window's context current; returns the window that was in use (to go back to).
WinRef EnterWindow(WinRef window) {
  // The window in use may hold live data that its saved copy lacks, so it is stored before the
  // other context is loaded over it.
  WinRef cur = DbWinRef();
  if (cur != window) {
    if (cur != nullptr) StoreWinContext(cur);
    LoadWinContext(window, false);
  }
  return cur;
}

// back is what EnterWindow returned. When it is null or window itself there is nothing to go back
// to, and window stays current.
void LeaveWindow(WinRef window, WinRef back) {
  if (back != window && back != nullptr) {
    StoreWinContext(window);
    LoadWinContext(back, false);
  }
}

}  // namespace

// A cut plane's present number counts as used too, so calling this for a plane that has one gives
// it a different number.
void NewSectionNumber(int32_t cutPlaneInd, int16_t* number) {
  int32_t n = PlanCutPlaneCount();
  // With n cut planes at most n of these n + 1 places can be taken, so the search below finds a
  // free one. Numbers past the range cannot affect the result and are skipped, as is a winId of 0.
  std::vector<bool> used(static_cast<size_t>(n) + 1, false);
  for (int32_t i = 1; i <= n; ++i) {
    int32_t v = ReadPlanCutPlane(i).winId - kFirstSectionKey;
    if (v >= 0 && v <= n) used[static_cast<size_t>(v)] = true;
  }
  int32_t k = 0;
  while (k <= n && used[static_cast<size_t>(k)]) ++k;
  // With three cut planes carrying 15000, 15002 and 0, places 0 and 2 are used, k stops at 1 and
  // the number is 15001.
  int16_t found = static_cast<int16_t>(kFirstSectionKey + k);
  if (number != nullptr) *number = found;
  if (cutPlaneInd >= 1 && cutPlaneInd <= n) {
    CutPlane c = ReadPlanCutPlane(cutPlaneInd);
    c.winId = found;
    PutPlanCutPlaneRec(cutPlaneInd, &c, false);
  }
}

// Works in passes: live cut planes are gathered first, so that the later passes can tell whether a
// dead record's number is still in use by a live one. Only then are sections dropped.
int16_t CollectCutPlanes(tb::Handle* numbers, tb::Handle* unIds, bool liveOnly, int16_t nameKind) {
  if (numbers != nullptr) *numbers = nullptr;
  if (unIds != nullptr) *unIds = nullptr;
  int32_t n = PlanCutPlaneCount();
  std::vector<int16_t> nums;
  std::vector<int32_t> ids;
  for (int32_t i = 1; i <= n; ++i) {
    CutPlane c = ReadPlanCutPlane(i);
    if (c.head.state >= 1 && c.winId >= 1) {
      nums.push_back(c.winId);
      ids.push_back(c.head.unId);
    }
  }
  for (int32_t i = 1; i <= n; ++i) {
    CutPlane c = ReadPlanCutPlane(i);
    if (c.winId < 1) continue;
    if (!liveOnly) {
      // The match ignores the sign, so a deleted cut plane that shares a live one's number is left
      // out, and two deleted ones sharing a number give one entry.
      if (c.head.state < 0 && !Listed(nums, c.winId, true)) {
        nums.push_back(static_cast<int16_t>(-c.winId));
        ids.push_back(c.head.unId);
      }
    } else if (c.head.state < 1 && !Listed(nums, c.winId, false)) {
      // In this mode deleted records (state below 0) lose their number as well as gone ones, but
      // keep SectFlags.
      DropSection(i, c, true, nameKind);
    }
  }
  if (!liveOnly) {
    for (int32_t i = 1; i <= n; ++i) {
      CutPlane c = ReadPlanCutPlane(i);
      // A gone record whose number is still listed keeps it, since dropping it would delete a
      // temporary file that the listed cut plane uses.
      if (c.head.state == 0 && c.winId >= 1 && !Listed(nums, c.winId, true)) DropSection(i, c, false, nameKind);
    }
  }
  int32_t count = static_cast<int32_t>(nums.size());
  // Runs before the early return, so it is also called with a count of 0 and when the caller wants
  // no handles.
  RemoveOrphanSectionViews(ids.data(), count);
  if (count == 0 || numbers == nullptr || unIds == nullptr) return 0;
  tb::Handle hn = nullptr, hi = nullptr;
  int16_t err = NewHandleClearErr(&hn, (count + 1) * 2);
  if (err == 0) err = NewHandleClearErr(&hi, (count + 1) * 4);
  if (err != 0) {
    // Either both handles are handed out or neither: the outputs were set to null at the start and
    // are filled only after both allocations succeed.
    KillHandle(&hn);
    KillHandle(&hi);
    return err;
  }
  std::memcpy(*hn, nums.data(), static_cast<size_t>(count) * 2);
  std::memcpy(*hi, ids.data(), static_cast<size_t>(count) * 4);
  *numbers = hn;
  *unIds = hi;
  return 0;
}

int16_t ReadSectionDb(WinRef window, int16_t number) {
  if (window == nullptr) return tb::fnfErr;
  WinRef back = EnterWindow(window);
  int16_t err = ReadDbTempFile(number, 1);
  // Must come before LeaveWindow, while the tables just read are still the current ones.
  if (AnyGroupHasInfo()) SetSomeGroupHasInfo(true);
  LeaveWindow(window, back);
  SetWinChanged(window, false);
  return err;
}

void WriteSectionDbOfCutPlane(int32_t unId, WinRef window) {
  if (window == nullptr || unId == 0) return;
  int32_t n = PlanCutPlaneCount();
  for (int32_t i = 1; i <= n; ++i) {
    CutPlane c = ReadPlanCutPlane(i);
    // Deleted cut planes (state below 0) match too; only records with state 0 are passed over. The
    // first match ends the search, and without one nothing is written.
    if (c.head.state != 0 && c.head.unId == unId) {
      WriteSectionDb(window, c.winId, false);
      return;
    }
  }
}

void WriteSectionDb(WinRef window, int16_t number, bool refreshParts) {
  if (window == nullptr) return;
  WinRef back = EnterWindow(window);
  if (refreshParts) {
    GetEditorHooks().refreshPlacedLibParts();
    // The refresh works on the live context, so it is stored again to bring the window's saved
    // copy up to date before the file is written.
    StoreWinContext(window);
  }
  WriteSectDbTempFile(number, 1);
  LeaveWindow(window, back);
  SetWinChanged(window, false);
}

void WriteOpenSectWindows() {
  // The windows are collected first, so the window list is not being walked while WriteSectionDb
  // switches contexts.
  std::vector<tb::WindowPtr> open;
  for (int32_t i = 0; i < CountWinList(); ++i) {
    tb::WindowPtr w = GetWinListWindow(i);
    if (GetWinKind(w) == kSectionWinKind && GetWinSectionId(w) >= kFirstSectionKey) open.push_back(w);
  }
  for (tb::WindowPtr w : open) WriteSectionDb(w, GetWinSectionId(w), false);
}

std::vector<StaleSectWin> FindStaleSectWins(int16_t member) {
  std::vector<StaleSectWin> stale;
  const int32_t n = PlanCutPlaneCount();
  for (int32_t i = 0; i < CountWinList(); ++i) {
    tb::WindowPtr w = GetWinListWindow(i);
    if (GetWinKind(w) != kSectionWinKind) continue;
    const int16_t id = GetWinSectionId(w);
    if (id < kFirstSectionKey) continue;
    const WinRec* rec = GetWinRec(w);
    const int32_t ref = rec != nullptr ? rec->ref : 0;
    // The window's marker by its unique id (a window opened without one: the marker of its number).
    bool found = false;
    CutPlane marker{};
    for (int32_t k = 1; k <= n && !found; ++k) {
      const CutPlane c = ReadPlanCutPlane(k);
      if (c.head.state <= 0) continue;
      // A window with a reference is matched by unique id alone, so a marker that was renumbered
      // is still found and its new number can be compared below.
      if (ref != 0 ? c.head.unId == ref : c.winId == id) {
        marker = c;
        found = true;
      }
    }
    if (!found) {
      // With member 0 no marker counts as held, so each open section window is listed. Otherwise a
      // window showing 15001 whose marker now carries 15003 is listed with that marker's id,
      // whoever holds it.
      stale.push_back(StaleSectWin{w, 0});
    } else if (marker.winId != id || marker.head.ownerId != member || member == 0) {
      stale.push_back(StaleSectWin{w, marker.head.unId});
    }
  }
  return stale;
}

void RelinkSectMarkers() {
  const int32_t n = PlanCutPlaneCount();
  const tb::WindowPtr plan = FindWin(kWinKindPlan);
  std::vector<int16_t> taken;
  for (int32_t i = 1; i <= n; ++i) {
    CutPlane c = ReadPlanCutPlane(i);
    if (c.head.state < 1 || c.winId < 1) continue;
    if (Listed(taken, c.winId, false)) {
      // The window and its database stay the first marker's.
      int16_t number = 0;
      // NewSectionNumber also stores the number in record i. It is one that no record carries, so
      // a later marker cannot clash with it. The renumbered marker is not passed to FindElemWin,
      // which is kept for the number's first holder.
      NewSectionNumber(i, &number);
      taken.push_back(number);
      continue;
    }
    taken.push_back(c.winId);
    FindElemWin(&c, plan);
  }
}

void SetSectWinCheckFlag(bool on) { gSectWinCheck = on; }
bool SectWinCheckFlag() { return gSectWinCheck; }

void CheckSectWindows() {
  if (!gSectWinCheck) return;
  // Lowered before the work starts, so a request raised while the markers are being relinked is
  // kept for the next pass.
  gSectWinCheck = false;
  RelinkSectMarkers();
}

// ---- The section entries of the Window menu ----

namespace {

constexpr int16_t kSectEntryKind = 22;
constexpr uint16_t kSectFrozenBit = 0x0001;

// The entry's name: the marker's text, ended within its 32 bytes.
void MarkerTitle(const CutPlane& marker, char* out, size_t room) {
  size_t n = 0;
  // The text may fill its field with no closing zero, so the field's size ends the loop as well.
  // One byte of room is kept for the zero; 33 bytes hold a full 32-byte text.
  while (n < sizeof marker.text && n + 1 < room && marker.text[n] != 0) {
    out[n] = marker.text[n];
    ++n;
  }
  out[n] = 0;
}

}  // namespace

void RegisterSectionWin(const CutPlane& marker, tb::WindowPtr plan) {
  if (plan == nullptr || marker.head.unId == 0) return;
  char title[33];
  MarkerTitle(marker, title, sizeof title);
  // The suffix depends only on the lowest bit of SectFlags: -1 when it is set, -2 when it is
  // clear.
  const int16_t suffix = (marker.SectFlags & kSectFrozenBit) != 0 ? -1 : -2;
  tb::WindowPtr open = FindWinByRef(kSectEntryKind, marker.head.unId, plan);
  RegisterWinInMenu(open, kSectEntryKind, suffix, marker.head.unId, plan, title);
}

void RegisterAllSectionWins() {
  tb::WindowPtr plan = FindWin(kFloorPlanWinKind);
  if (plan == nullptr) return;
  // The plan's live tables while it is current, else its saved ones (nothing is stored first: this
  // runs at every pass of the event loop).
  const int32_t n = GetElemCount(kCutPlaneType, nullptr, true);
  for (int32_t i = 1; i <= n; ++i) {
    CutPlane c = ReadPlanCutPlane(i);
    if (c.head.state < 1) continue;
    if (c.head.unId == 0) {
      // RegisterSectionWin ignores markers with id 0, so the id is given and stored first; storing
      // it keeps the next pass from handing out another. If no id can be had, the marker is left
      // for a later pass.
      c.head.unId = GetNewUnId();
      if (c.head.unId == 0) continue;
      PutPlanCutPlaneRec(i, &c, false);
    }
    RegisterSectionWin(c, plan);
  }
}

void SyncSectionWins() {
  // Entries of markers that are gone stay until their windows go: choosing one beeps (the marker is
  // looked up when the section is opened).
  RegisterAllSectionWins();
}
