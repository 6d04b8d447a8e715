/*
 * Gives the window code one place to reach the library part editor, the shared project, the
 * palettes' shown flags and the context refresh. Editor calls pass through a table of function
 * pointers, and each is checked first, so an empty table gives a null, false or default answer.
 * The rest forwards to other modules, counts the call, or keeps small state in file-level
 * variables. SetLibEditorWinHooks has to run before the editor answers mean anything, and
 * ResetWindowSeams puts back the shared project, the palette flags and the refresh counts.
 */
#include "windows/window_seams.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "attributes/attr_store.h"
#include "base/file_layer.h"
#include "base/screen_mapping.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "windows/info_box.h"
#include "windows/palette_dispatch.h"
#include "windows/snap_grid.h"
#include "windows/window_create.h"
#include "windows/window_menu.h"


namespace {

SharedProjectState gShared;

}  // namespace

// An empty title counts as no title, so the file name is used; with both null the base is an empty
// string, never null.
void MakeWinTitle(int16_t kind, int16_t number, const char* fileName, const char* title, char* out, int32_t room) {
  const char* base = title != nullptr && title[0] != '\0' ? title : fileName != nullptr ? fileName : "";
  MakeWinTitle(kind, number, base, out, room);
}

void RegisterWinMenu(tb::GrafPtr window, int16_t kind, int16_t suffix, tb::GrafPtr owner, const char* menuText) {
  RegisterWinInMenu(window, kind, suffix, 0, owner, menuText);
}

bool RotatePixMap(tb::GWorldPtr, double, tb::GWorldPtr* out) {
  if (out != nullptr) *out = nullptr;
  return false;
}


namespace {
LibEditorWinHooks gLibEditorHooks{};
}  // namespace

// Copies the whole table, so an entry left null in the new one drops the hook installed before.
void SetLibEditorWinHooks(const LibEditorWinHooks& hooks) { gLibEditorHooks = hooks; }
const LibEditorWinHooks& GetLibEditorWinHooks() { return gLibEditorHooks; }
tb::GrafPtr GetLibPartWin(tb::GrafPtr editor) {
  return gLibEditorHooks.symbolWin != nullptr ? gLibEditorHooks.symbolWin(editor) : nullptr;
}
bool IsLibEditorChanged(tb::GrafPtr editor) {
  return gLibEditorHooks.isSubWinChanged != nullptr && gLibEditorHooks.isSubWinChanged(editor);
}
void SetLibEditorChanged(tb::GrafPtr editor, bool changed) {
  if (gLibEditorHooks.setSubWinsChanged != nullptr) gLibEditorHooks.setSubWinsChanged(editor, changed);
}
// Without a hook all six words become 1, so the caller never reads an unset array.
void GetEditorWords(tb::GrafPtr editor, int16_t words[6]) {
  if (gLibEditorHooks.getWords != nullptr) {
    gLibEditorHooks.getWords(editor, words);
    return;
  }
  for (int i = 0; i < 6; ++i) words[i] = 1;
}
void SetEditorWords(tb::GrafPtr editor, const int16_t* words) {
  if (gLibEditorHooks.setWords != nullptr && words != nullptr) gLibEditorHooks.setWords(editor, words);
}

// The record is cleared before the hook is asked, so without a hook the caller gets false and
// zeros instead of old values.
bool GetOpeningRefInfo(tb::GrafPtr window, OpeningRefInfo* info) {
  if (info != nullptr) *info = OpeningRefInfo{};
  return info != nullptr && gLibEditorHooks.openingRef != nullptr && gLibEditorHooks.openingRef(window, info);
}
// A point is found again by its key, so removal needs the same point, snapKind and key as the
// registration.
void RegisterOpeningSnap(Coord point, int16_t snapKind, int16_t key, bool removing) {
  // The wall piece belongs to no element: its points go under index 0 with the opening's kind.
  const SnapKey snap{static_cast<uint8_t>(snapKind), 0, key};
  if (removing) RemoveSnapPoint(CoordToPt(point), snap, 0);
  else AddSnapPoint(CoordToPt(point), snap, 0);
}

SharedProjectState& SharedProject() { return gShared; }
void RefreshSharedPalette() {
  if (PaletteSeams& seams = PaletteSeamTable(); seams.sharedArea != nullptr) seams.sharedArea();
}


namespace {
// Kind 10 numbers 1-4 shown, then kind 14: the QuickViews palette is not open until asked for.
constexpr bool kShownAtStart[5] = {true, true, true, true, false};
bool gPaletteShown[5] = {true, true, true, true, false};
ContextRefreshCounts gRefresh;
int16_t gLastToolKind = 0;

// Maps a palette to its index in the flag arrays: kind 10 number 3 gives 2, kind 14 gives 4
// whatever its number, and everything else gives -1.
int PaletteSlot(int16_t kind, int16_t number) {
  if (kind == 14) return 4;
  if (kind == 10 && number >= 1 && number <= 4) return number - 1;
  return -1;
}
}  // namespace

bool GetPaletteShownFlag(int16_t kind, int16_t number) {
  const int i = PaletteSlot(kind, number);
  // A palette without a slot counts as shown, while setting its flag does nothing.
  return i < 0 || gPaletteShown[i];
}
void SetPaletteShownFlag(int16_t kind, int16_t number, bool shown) {
  const int i = PaletteSlot(kind, number);
  if (i >= 0) gPaletteShown[i] = shown;
}
void ResetPaletteShownFlags() {
  for (int i = 0; i < 5; ++i) gPaletteShown[i] = kShownAtStart[i];
}

const ContextRefreshCounts& GetContextRefreshCounts() { return gRefresh; }
void ResetContextRefreshCounts() {
  gRefresh = ContextRefreshCounts{};
  gLastToolKind = 0;
}
bool SetToolAvailabilityFor(int16_t kind) {
  // The tools of the library-part drawing windows differ from the plan's.
  const int16_t group = (kind == 21 || kind == 24) ? 2 : 1;
  // The first call after a reset returns false, as there is no earlier group to compare with.
  // Kinds 21, 24, 20 in turn give false, false, true, because 21 and 24 share group 2.
  const bool changed = gLastToolKind != 0 && gLastToolKind != group;
  gLastToolKind = group;
  return changed;
}
void RefreshToolBox() { ++gRefresh.toolBox; }
void RefreshInfoBox(bool full, int16_t kind, int16_t tool) {
  if (full) {
    ++gRefresh.infoBoxFull;
  } else {
    ++gRefresh.infoBoxButtons;
  }
  RefreshInfoBoxForWin(full, kind, tool);
}
void RefreshCoordBox() { ++gRefresh.coordBox; }
void RefreshMarqueeTool(bool) {}
void RefreshToolMenuItems() {}
void ForgetToolMenuTexts() {}
void SetImageViewFeedback(bool) {}
// The marquee of the window made current: the all-stories (thick) marquee when its view keeps kind 2.
// The input tools install what shows it.
namespace {
void (*gMarqueeKind2Proc)(bool) = nullptr;
}  // namespace
void SetMarqueeKind2Proc(void (*proc)(bool on)) { gMarqueeKind2Proc = proc; }
void SetMarqueeKind2(bool on) {
  if (gMarqueeKind2Proc != nullptr) gMarqueeKind2Proc(on);
}
void UseAltLayerSet(bool alt) {
  // The calls without an argument are separate overloads, so this does not call itself.
  if (alt) ::UseAltLayerSet();
  else ::UseMainLayerSet();
}
bool GetCurFileRef(int16_t docKind, int16_t* vRefNum, int32_t* dirId) {
  // The folder of a kind's current file is the kind's folder reference, which the file dialogs set
  // to the folder last used for the kind.
  int16_t vol = 0;
  int32_t dir = 0;
  if (docKind >= 1 && docKind <= kLastFixedDirRef) GetDirRefLoc(docKind, &vol, &dir);
  if (vRefNum != nullptr) *vRefNum = vol;
  if (dirId != nullptr) *dirId = dir;
  // Folder id 0 means no current file, even if a volume was found. Both outputs are written in
  // either case, with zeros for a kind outside 1 to kLastFixedDirRef.
  return dir != 0;
}

bool IsFileLocationValid(int16_t, int16_t vRefNum, int32_t dirId) {
  tb::CInfoPBRec pb{};
  pb.dirInfo.ioVRefNum = vRefNum;
  pb.dirInfo.ioDrDirID = dirId;
  // Index -1 asks for the folder given by ioDrDirID itself, so no name is needed and an error
  // means the folder can't be reached.
  pb.dirInfo.ioFDirIndex = -1;
  return tb::PBGetCatInfoSync(&pb) == tb::noErr;
}

// The handle is kept here for later calls, so callers must not dispose of it. If the allocation
// fails it stays null and the next call tries again.
tb::Handle PlanLocationRecord() {
  static tb::Handle rec = nullptr;
  if (rec == nullptr) rec = tb::NewHandleClear(kPlanLocationSize);
  return rec;
}

// Only the part from the last dot is compared, ignoring case, and at most one extension is cut. An
// unknown extension leaves the name untouched.
bool StripFileKindExt(char* name) {
  if (name == nullptr) return false;
  char* dot = std::strrchr(name, '.');
  if (dot == nullptr) return false;
  for (int16_t kind : {10, 11, 12, 13, 7, 8}) {
    char ext[32] = {};
    if (GetFileKindExt(kind, ext) && ext[0] != '\0' && strcasecmp(dot, ext) == 0) {
      *dot = '\0';
      return true;
    }
  }
  return false;
}

// The editor hooks, the marquee procedure and the plan location record stay as they are.
void ResetWindowSeams() {
  gShared = SharedProjectState{};
  ResetPaletteShownFlags();
  ResetContextRefreshCounts();
}
