#include "shell/app/commands/special_menu.h"

#include <cstdio>
#include <cstring>

#include "attributes/dialogs/defaults_dump.h"
#include "base/cursors.h"
#include "base/file_layer.h"
#include "base/memory_blocks.h"
#include "base/standin_calls.h"
#include "base/string_lists.h"
#include "dialogs/error_alerts.h"
#include "dialogs/files/folder_dialogs.h"
#include "dialogs/settings/value_dialogs.h"
#include "M/model_check.h"
#include "M/model_dumps.h"
#include "M/store/env_record.h"
#include "M/store/view3d_access.h"
#include "library/lib_part_data.h"
#include "library/lib_symbols.h"
#include "library/loaded_lib.h"
#include "M/prop_parts.h"
#include "library/script_sources.h"
#include "shell/app/commands/lib_batch_run.h"
#include "shell/app/commands/lib_catalogue.h"
#include "shell/app/commands/menu_3d.h"
#include "shell/app/commands/model_export.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/menus.h"
#include "shell/menu_bar.h"
#include "shell/menu_state.h"
#include "views3d/view3d_dialogs.h"
#include "views3d/view3d_state.h"
#include "addons/elem_change_log.h"
#include "windows/window_records.h"
#include "windows/text_win_cmds.h"

namespace {

// The file kinds of the properties parts, walls to fills.
constexpr int16_t kWallPropsKind = 70;
constexpr int16_t kFillPropsKind = 74;

// The watch cursor for the length of a batch run.
class WatchCursor {
 public:
  WatchCursor() { PushCursor(kWatchCursorKind); }
  ~WatchCursor() { PopCursor(); }
  WatchCursor(const WatchCursor&) = delete;
  WatchCursor& operator=(const WatchCursor&) = delete;
};

void PutLine(const std::string& line) { PutReportWinLine(line.c_str()); }

// Parts of these kinds have scripts to search: doors, windows, objects, lamps, room stamps,
// macros and the properties parts.
bool HasScripts(int16_t kind) { return (kind >= kLibKindDoor && kind <= kLibKindLamp) || (kind >= kLibKindRoomStamp && kind <= kLibKindMaxProps); }

bool PartHasWord(const LoadedLibPartInfo& part, const char* word) {
  if (part.fileName[0] == '\0') return false;
  unsigned char pname[256];
  const size_t n = strnlen(part.fileName, sizeof part.fileName);
  if (n > 255) return false;
  pname[0] = static_cast<unsigned char>(n);
  std::memcpy(pname + 1, part.fileName, n);
  tb::FSSpec spec{};
  if (tb::FSMakeFSSpec(part.vRefNum, part.dirID, pname, &spec) != tb::noErr) return false;
  return SourceHasWord(&spec, word);
}

// Walks the library list for a batch run over the parts with scripts: a user break is tested before
// each of them and ends the walk with the break line (false); the parts kept out of batch runs and
// those without a name are passed over. visit gets the index, the entry and its name.
template <typename Visit>
bool WalkBatchParts(Visit&& visit) {
  const int32_t count = CountLoadedLibParts();
  for (int32_t i = 1; i <= count; ++i) {
    LoadedLibPartInfo part{};
    if (!GetLoadedLibPart(i, &part) || !HasScripts(part.kind)) continue;
    if (CheckUserBreak()) {
      PutLine(LibBatchLine(kSpecialBreakLine, nullptr, nullptr));
      return false;
    }
    if ((part.flags & kLibPartNoBatch) != 0 || part.title[0] == '\0') continue;
    visit(i, part, std::string(part.title, strnlen(part.title, sizeof part.title)));
  }
  return true;
}

// A part's scripts run once for the part itself (no placed element, its own parameters): false when
// its data cannot be loaded or its 2D script stops with an error. A part without a 2D script has
// nothing to run. The 3D, properties and interface scripts wait for their engines.
bool PartScriptsRun(int32_t index, int16_t kind) {
  if (LoadLibPartData(index) != 0) return false;
  if (LibPartScript2D(index) == nullptr) return true;
  tb::Handle drawn = RunLibPart2D(index, kind, 0, nullptr);
  if (drawn == nullptr) return false;
  DisposeHdl(drawn);
  return true;
}

}  // namespace

std::string LibBatchLine(int16_t item, const char* p0, const char* p1) {
  char format[256];
  GetIndStr(format, kLibBatchTexts, item);
  char out[256];
  SubstParamText(format, p0, p1, nullptr, nullptr, out);
  return out;
}

void FindInLibPartsCmd() {
  char word[32];
  if (!GetTextWinSelWord(word, sizeof word)) return;
  tb::HiliteMenu(0);
  WatchCursor watch;
  PutLine(LibBatchLine(kSpecialFindHeader, word, nullptr));
  const bool whole = WalkBatchParts([&](int32_t, const LoadedLibPartInfo& part, const std::string& title) {
    if (PartHasWord(part, word)) PutLine(title);
  });
  if (!whole) return;
  PutLine(LibBatchLine(kSpecialFindBetween, nullptr, nullptr));
  // The second list, the loose part files of file kind 28, is not kept by the library yet: there is
  // nothing to search between the two lines.
  PutLine(LibBatchLine(kSpecialFindFooter, word, nullptr));
}

void CheckLibPartsCmd() {
  tb::HiliteMenu(0);
  WatchCursor watch;
  PutLine(LibBatchLine(kSpecialCheckHeader, nullptr, nullptr));
  int32_t reported = 0;
  WalkBatchParts([&](int32_t index, const LoadedLibPartInfo& part, const std::string& title) {
    const bool ran = PartScriptsRun(index, part.kind);
    char number[16];
    std::snprintf(number, sizeof number, "%3d", static_cast<int>(++reported));
    PutLine(LibBatchLine(ran ? kSpecialCheckOk : kSpecialCheckError, number, title.c_str()));
  });
  // The second list, the loose part files of file kind 28, is not kept by the library yet.
}

void WriteKindPartsCmd() {
  char name[32] = "";
  if (!ChooseKindFolder(kWallPropsKind, name)) return;
  int16_t folder = 0;
  if (OpenSubDirRef(kWallPropsKind, name, &folder) != 0 && CreateSubDirRef(kWallPropsKind, name, &folder) != 0) {
    Beep(1);
    return;
  }
  for (int16_t kind = kWallPropsKind; kind <= kFillPropsKind; ++kind) {
    int16_t target = kind;
    CopyDirRef(folder, &target);
  }
  MakeDefaultPropParts();
  FreeDirRef(folder);
}

void SeamSwitchCmd() {
  const uint16_t flags = static_cast<uint16_t>(GetView3DFlags() ^ kViewGenStep);
  SetView3DFlags(flags);
  MarkMenuItem(kSpecialMenuId, 12, (flags & kViewGenStep) != 0);
  View3DWin().view3DPending = 1;
  Show3DWin(true);
}

// Item 13: the hidden stretches of edges shown in hidden-line views or not (display flag 0x2000).
void ToggleHiddenEdgesCmd() {
  constexpr uint16_t kShowHiddenEdges = 0x2000;
  const uint16_t flags = static_cast<uint16_t>(GetEnvDispFlags() ^ kShowHiddenEdges);
  SetEnvDispFlags(flags);
  MarkMenuItem(kSpecialMenuId, 13, (flags & kShowHiddenEdges) != 0);
  View3DWin().view3DPending = 1;
  Show3DWin(true);
}

// The switches are view flags 0x10 (item 14), 0x08 (15) and 0x02 (16). The first two are drawn at
// the 3D window's next update, the frame with the window's next drawing.
void FlipViewSwitchCmd(int16_t item) {
  bool on = false;
  switch (item) {
    case 14:
      on = !GetViewOpt10();
      SetViewOpt10(on);
      break;
    case 15:
      on = !GetViewOpt08();
      SetViewOpt08(on);
      break;
    default:
      on = !GetViewOpt02();
      SetViewOpt02(on);
      break;
  }
  MarkMenuItem(kSpecialMenuId, item, on);
  if (item != 16) View3DWin().view3DPending = 1;
}

// Item 20: the renderer keeps the whole picture in memory (no image file while rendering) or not.
void ToggleRenderAuxCmd() {
  uint8_t aux = 0;
  GetRenderAuxFlag(&aux);
  aux = aux != 0 ? 0 : 1;
  SetRenderAuxFlag(aux);
  MarkMenuItem(kSpecialMenuId, 20, aux != 0);
}

// Item 22: bit 0x2 of the rendering's background flags.
void ToggleRenderBkgBitCmd() {
  int16_t flags = 0;
  GetRenderBkgFlags(&flags);
  flags = static_cast<int16_t>(flags ^ 0x2);
  SetRenderBkgFlags(flags);
  MarkMenuItem(kSpecialMenuId, 22, (flags & 0x2) != 0);
}

// Item 7: the two display counts of the 3D environment and the switches of display flags 0x400 and
// 0x200.
void DisplayCountsCmd() {
  constexpr uint16_t kFlag400 = 0x400, kFlag200 = 0x200;
  int16_t count1 = 0, count2 = 0;
  GetEnvCounts(&count1, &count2);
  const uint16_t flags = GetEnvDispFlags();
  uint8_t on400 = (flags & kFlag400) != 0 ? 1 : 0, on200 = (flags & kFlag200) != 0 ? 1 : 0;
  if (!DisplayCountsDlg(&count1, &count2, &on400, &on200)) return;
  SetEnvCounts(count1, count2);
  uint16_t next = static_cast<uint16_t>(flags & ~(kFlag400 | kFlag200));
  if (on400 != 0) next |= kFlag400;
  if (on200 != 0) next |= kFlag200;
  SetEnvDispFlags(next);
  View3DWin().model3DStale = 1;
  View3DWin().view3DPending = 1;
  Show3DWin(true);
}

// Item 10: the model build's two options; the model is built afresh, the change log stopped.
void BuildOptionsCmd() {
  if (!BuildOptionsDlg(&View3DWin().buildOptions)) return;
  View3DWin().model3DStale = 1;
  View3DWin().view3DPending = 1;
  CountModification();
  StopChangeLog();
  Show3DWin(true);
}

void DoSpecialMenu(int16_t item) {
  switch (item) {
    case 1: ReportModelMemoryCmd(); break;
    case 2: CheckModel3DCmd(); break;
    case 3: DumpModel3DCmd(); break;
    case 4: DumpModelListsCmd(); break;
    case 6: ExportModelCmd(); break;
    case 7: DisplayCountsCmd(); break;
    case 10: BuildOptionsCmd(); break;
    case 9: CutAlongSectionMarkers(); break;
    case 12: SeamSwitchCmd(); break;
    case 13: ToggleHiddenEdgesCmd(); break;
    case 14:
    case 15:
    case 16: FlipViewSwitchCmd(item); break;
    case 20: ToggleRenderAuxCmd(); break;
    case 22: ToggleRenderBkgBitCmd(); break;
    case 24: PlaceAllLibObjects(); break;
    case 25: PlaceAllLibOpenings(); break;
    case 26: ResaveLibPartsCmd(); break;
    case 27: CheckLibPartsCmd(); break;
    case 28: FindInLibPartsCmd(); break;
    case 30: BeepCommand(); break;
    case 31: WriteDefaultsDump(); break;
    case 32: DoUndoHistoryDlg(); break;
    case 5:
    case 8:
    case 11:
    case 21:
    case 23:
    case 29:
    case 33: break;
    case 34: WriteKindPartsCmd(); break;
    default: RecordStandInCall("DoSpecialMenu", item); break;
  }
}
