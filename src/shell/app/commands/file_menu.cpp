// The File menu (129), the Save special menu (150) and the recent files (4099): the file dialogs choose
// a file kind and a name, and the kind decides which reader or writer runs. Writers share the safe
// save: the file is written under a temporary name and put in place only when complete; a failure
// deletes the temporary file and, unless the writer was cancelled (-2222), reports the error.
#include "shell/app/commands/file_menu.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "addons/addon_manager.h"
#include "addons/drawing_import_driver.h"
#include "addons/exchange_calls.h"
#include "addons/linked_views.h"
#include "addons/pq_capture.h"
#include "base/number_texts.h"
#include "base/file_layer.h"
#include "base/platform_helpers.h"
#include "base/standin_calls.h"
#include "base/startup_services.h"
#include "base/temp_names.h"
#include "dialogs/error_alerts.h"
#include "dialogs/files/file_dialogs.h"
#include "dialogs/files/file_dlg_helpers.h"
#include "dimensions/area_calc_win.h"
#include "database/selection.h"
#include "library/editor/ed_debug.h"
#include "library/editor/lib_part_open.h"
#include "library/lib_load.h"
#include "library/lib_lookup.h"
#include "library/lib_part_file.h"
#include "primitives/model_part_save.h"
#include "library/editor/ed_save.h"
#include "library/lib_reload.h"
#include "library/window_pictures.h"
#include "M/model_lib_part.h"
#include "M/model_qzl.h"
#include "M/store/model_file.h"
#include "listing/element_listing.h"
#include "listing/list_output.h"
#include "listing/room_listing.h"
#include "database/plan_db.h"
#include "output/digitizer.h"
#include "shell/app/commands/special_menu.h"
#include "shell/menu_state.h"
#include "output/plot_dialogs.h"
#include "output/plotter_setup_dialog.h"
#include "windows/extent_services.h"
#include "output/print_jobs.h"
#include "plandraw/draw_procs.h"
#include "plandraw/plot_passes.h"
#include "planfile/plan_edit_seams.h"
#include "planfile/plan_merge.h"
#include "planfile/plan_new.h"
#include "planfile/plan_open.h"
#include "planfile/plan_save.h"
#include "platform/toolbox/misc.h"
#include "primitives/plan_dump.h"
#include "primitives/primitive_services.h"
#include "primitives/qzl3d_writer.h"
#include "platform/toolbox/files.h"
#include "platform/win32/file_dialogs.h"
#include "shared/share_services.h"
#include "tools/loop_tools.h"
#include "windows/doc_titles.h"
#include "windows/message_windows.h"
#include "windows/save_contents.h"
#include "windows/text_win_cmds.h"
#include "windows/window_activate.h"
#include "windows/window_close.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"

namespace {

constexpr int16_t kNotWritable = -1;  // a kind without a writer: nothing is written
// The model of a 3D window as a library part (its files are of type 'GSYW', read as objects).
constexpr int16_t kPartFromWindowKind = 41;

tb::WindowPtr Front() { return reinterpret_cast<tb::WindowPtr>(CurWin()); }

// The writer of a save-as kind other than the plan formats; a kind whose writer this program does not
// have yet is an error, so that no empty file takes the place of the chosen one.
int16_t WriteKind(int16_t kind, int16_t ref) {
  (void)ref;
  switch (kind) {
    case 21: return SaveClipFile(ref);
    case 28: {
      // The plan as a QZL 3D script; the header names the plan's document.
      char fileName[64] = "", title[64] = "";
      if (tb::WindowPtr plan = FindWin(20); plan != nullptr) GetWinFileName(plan, fileName, title);
      return WriteQZLFromSel(0, 0, fileName[0] != '\0' ? fileName : title, ref);
    }
    case 32: return WritePQDrawing(ref);
    case 48: case 50: case 52: case 53: case 54: case 55: case 63:
      SetPictExportSettings(PictSaveDepth(), PictSaveFlag() ? 1 : 0);
      return SaveWindowPicture(ref, PictKindLetter(kind));
    // Exchange drawings: the add-on of the kind writes them into the file opened for it.
    case 60: case 61: {
      constexpr int16_t kWritePermission = 2;
      const int16_t err = OpenFileRef(ref, kWritePermission);
      return err != 0 ? err : CallAddOnByType(kind, ref, kExchSave);
    }
    default: return kNotWritable;
  }
}

// Plot: the plot dialog for the front plan or section window (the drawing's extent at the plan's
// drawing scale) or the 3D window, then the plot at the dialog's scale.
void PlotFrontWindow(int16_t kind) {
  const bool plan = kind == 20 || kind == 22;
  if (!plan && kind != 27 && kind != 28) return;
  double width = 0.0, height = 0.0;
  if (plan) {
    Box extent{};
    GetDrawingExtent(false, &extent);
    width = std::max(0.0, (extent.xMax - extent.xMin) * 1000.0);
    height = std::max(0.0, (extent.yMax - extent.yMin) * 1000.0);
  }
  const int32_t denom = CurDrawScale().denom;
  const auto scale = static_cast<int16_t>(std::clamp<int32_t>(denom, 1, 32767));
  // Imperial working units offer the imperial scales.
  const bool imperial = GetWorkingUnits().lengthUnit > 4;
  if (PlotDialog(scale, imperial, width, height, nullptr, nullptr, false) != 1) return;
  if (plan) {
    PlotPlanWindow(0);
  } else {
    Plot3DWindow();
  }
}

}  // namespace

void OpenFileByKind(bool flag, int16_t fileRef, int16_t kind) {
  char cname[32] = "";
  GetFileRefName(fileRef, cname);
  unsigned char pname[32];
  const size_t n = std::min<size_t>(std::strlen(cname), 31);
  pname[0] = static_cast<unsigned char>(n);
  std::memcpy(pname + 1, cname, n);
  DoOpenPlan(flag, pname, kind > 0 && kind <= kLastFixedDirRef ? kind : kDefaultDirRef);
  UpdRecentFilesMenu(fileRef, true);
}

// A picture file shown in a picture window named after the file; an error is reported (709/3).
void OpenPictFile(int16_t ref, int16_t kind) {
  tb::Handle picture = nullptr;
  int16_t err = ReadPictFile(ref, PictKindLetter(kind), &picture);
  char cname[32] = "";
  GetFileRefName(ref, cname);
  if (err == 0) {
    const tb::Rect frame = (**reinterpret_cast<tb::PicHandle>(picture)).picFrame;
    // The window takes the picture (or disposes of it when it cannot be opened).
    err = ShowPictInWindow(reinterpret_cast<tb::PicHandle>(picture), cname, &frame);
  }
  if (err != 0) ErrorAlertFile(709, 3, err, cname);
}

void OpenDocumentCmd(bool flag) {
  int16_t ref = 0, kind = 0;
  if (!GetOpenDocDlg(&ref, &kind)) return;
  switch (kind) {
    case 7: case 8: case 9: case 20: case 11: case 13: case 15: OpenFileByKind(flag, ref, kind); break;
    // Plans saved for the previous version open like plans.
    case 66: case 67: OpenFileByKind(flag, ref, kind); break;
    case 58: break;
    case 48: case 50: case 52: case 53: case 54: case 55: case 63: OpenPictFile(ref, kind); break;
    // A drawing of another program, read by the add-on of its kind into a new plan.
    case 60: case 61: {
      int16_t err = 0;
      ImportDrawingToNewPlan(ref, kind, &err);
      if (err == 0) UpdRecentFilesMenu(ref, true);
      break;
    }
    case 22: case 23: case 24: case 25: case 26: case 27: case 28:
    case 70: case 71: case 72: case 73: case 74: {
      // Library parts and QZL texts: the dialog left the folder in the kind's folder reference.
      char cname[32] = "";
      GetFileRefName(ref, cname);
      OpenLibPartCmd(cname, kind, true);
      break;
    }
    default: {
      // A drawing of a kind an exchange add-on of its own reads, into a new plan as DXF is.
      const int16_t entry = FindAddOnByCode(kind);
      if (kind != 60 && entry != 0 && GetAddOnType(entry) == 2) {
        int16_t err = 0;
        ImportDrawingToNewPlan(ref, kind, &err);
        if (err == 0) UpdRecentFilesMenu(ref, true);
        break;
      }
      RecordStandInCall("OpenOtherKindFile", kind);
      break;
    }
  }
  FreeFileRef(&ref);
}

void MergeCmd() {
  int16_t ref = 0, kind = 0;
  if (!GetMergeDocDlg(&ref, &kind)) return;
  switch (kind) {
    case 7: case 8: case 9: case 10: case 11: case 13: case 15: case 20: {
      if (CurWinKind() != 20) {
        tb::SysBeep(1);
        break;
      }
      char cname[32] = "";
      GetFileRefName(ref, cname);
      unsigned char pname[32];
      const size_t n = std::min<size_t>(std::strlen(cname), 31);
      pname[0] = static_cast<unsigned char>(n);
      std::memcpy(pname + 1, cname, n);
      DoMergePlan(pname, kind > 0 && kind <= kLastFixedDirRef ? kind : kDefaultDirRef);
      break;
    }
    // A clipboard file or a picture file comes in through the clipboard and is pasted.
    case 21:
      if (LoadClipFile(ref)) PasteToPlan();
      break;
    case 48: case 50: case 52: case 53: case 54: case 55: case 63:
      if (CopyPictFileToClip(ref, PictKindLetter(kind))) PasteToPlan();
      break;
    default:
      // Library parts and the other kinds are not merged.
      WriteDebugMsg("not mergeable type");
      tb::SysBeep(1);
      break;
  }
  FreeFileRef(&ref);
}

// The file-kind table names kind 11 the archive plan (a plan with the library files it needs); the
// plan writer knows an archive by its own kinds, 8 (13 for a member's copy of a shared project).
constexpr int16_t kArchivePlanKind = 11;

int16_t ArchiveWriterKind() { return ShareMode() == 'C' ? 13 : 8; }

// Writes the plan as an archive; the file then carries the archive kind's type and creator, by which
// the Open dialog knows it.
bool SaveArchivePlanIn(tb::WindowPtr window, int16_t volume, int32_t folderId, const unsigned char* name) {
  if (!SavePlanFileIn(window, volume, folderId, name, ArchiveWriterKind(), false)) return false;
  tb::FInfo info{};
  int32_t type = 0, creator = 0;
  if (GetFileKindInfo(kArchivePlanKind, nullptr, nullptr, &creator, &type, nullptr) &&
      tb::HGetFInfo(volume, folderId, name, &info) == tb::noErr) {
    info.fdType = static_cast<tb::OSType>(type);
    info.fdCreator = static_cast<tb::OSType>(creator);
    tb::HSetFInfo(volume, folderId, name, &info);
  }
  return true;
}

// A Pagemonde drawing of the front plan or section window through the safe save; a successful save
// links the view to the file.
void SavePQDrawingAs(const unsigned char* name) {
  constexpr int16_t kDrawingKind = 32;
  if (SafeSaveKind(kDrawingKind, name, [](int16_t, int16_t ref) { return WritePQDrawing(ref); }) != 0) return;
  int16_t vol = 0;
  int32_t dir = 0;
  GetDirRefLoc(kDrawingKind, &vol, &dir);
  std::string path;
  if (tb::DirIDToHostPath(vol, dir, name, &path) == tb::noErr) AddLinkedView(path.c_str());
}

void SaveAsPlanWin() {
  tb::WindowPtr window = Front();
  if (GetWinKind(window) == 22) window = GetLinkedWin(window);
  if (window == nullptr || GetWinKind(window) != 20) window = FindWin(20);
  if (window == nullptr) return;
  int16_t kind = 0;
  unsigned char name[64] = {};
  if (!PutWinAsDlg(window, &kind, name, &PQAllLayers())) return;
  if (kind == 32) {
    SavePQDrawingAs(name);
    return;
  }
  if (kind == 7 || kind == kArchivePlanKind || kind == 66) {
    int16_t vol = 0;
    int32_t dir = 0;
    GetDirRefLoc(kind, &vol, &dir);
    const bool saved = kind == kArchivePlanKind ? SaveArchivePlanIn(window, vol, dir, name)
                                                : SavePlanFileIn(window, vol, dir, name, kind, false);
    if (saved) AddRecentFile(kind, name);
    return;
  }
  SafeSaveKind(kind, name, WriteKind);
}

// The 3D window's Save As: the kinds of the 3D Save dialog (its picture formats, the plan of lines
// (20), the layout drawing (32), the library part kinds, the file add-ons' model formats, the model
// file (58), QZL script text (28) and the part made of the window (41)). A picture is the window's
// own save; every other kind is written through the safe save by the add-on command of the kind.
void SaveAs3DWin() {
  tb::WindowPtr front = Front();
  const int16_t winKind = GetWinKind(front);
  char fileName[32] = "", title[32] = "";
  if (front != nullptr) GetWinFileName(front, fileName, title);
  // The window's title proposes its document part (before " : ").
  std::string proposal = title;
  if (const size_t sep = proposal.find(" : "); sep != std::string::npos) proposal.resize(sep);
  unsigned char name[64] = {};
  name[0] = static_cast<unsigned char>(std::min<size_t>(proposal.size(), 31));
  std::memcpy(name + 1, proposal.data(), name[0]);
  int16_t chosen = 0;
  if (!Put3DFileDlg(&chosen, name, winKind == 28)) return;
  if (PictKindLetter(chosen) != 0) {
    if (Save3DWinImage(front, name, chosen)) ClearWinChanged(front);
    return;
  }
  const int8_t flag = winKind == 28 ? 1 : 0;
  const int16_t err =
      SafeSaveKind(chosen, name, [flag](int16_t kind, int16_t ref) { return DoAddOnMenuCmd(kind, ref, 1, flag); });
  // Messages the writer showed are brought forward.
  BeepIfWin43();
  if (err != 0 || chosen != kPartFromWindowKind) return;
  // The part from the window is an object of the library: entered there (read from its file when
  // first drawn), it becomes the object tool's default.
  constexpr int16_t kObjectKind = 22;
  int16_t vol = 0;
  int32_t dir = 0;
  GetDirRefLoc(kPartFromWindowKind, &vol, &dir);
  tb::FSSpec saved{};
  if (tb::FSMakeFSSpec(vol, dir, name, &saved) != tb::noErr) return;
  RegisterSavedPart(saved, kObjectKind, FileKindToLibKind(kObjectKind));
}

// The calculation windows' Save: the area calculation window (23) chooses its format in the
// calculation Save dialog; its RTF document (36) is written by the window's own writer, the
// calculation table (19) is the window's database as a plan-format file, and the Pagemonde
// drawing (32) goes through the safe save.
// A listing window's (37, 38) text is saved as plain (34) or tab-separated text (37); the element
// listing's and the room listing's spreadsheet exports (35) list anew into the file.
void SaveCalcWin() {
  tb::WindowPtr front = Front();
  const int16_t kind = GetWinKind(front);
  if (kind != 23 && kind != 37 && kind != 38) {
    RecordStandInCall("SaveCalcWin", kind);
    return;
  }
  constexpr int16_t kRtfKind = 36;
  constexpr int16_t kCalcTableKind = 19;
  unsigned char name[64] = {};
  int16_t chosen = 0;
  if (!PutCalcListDlg(front, &chosen, name)) return;
  if (kind != 23) {
    if (chosen == 34 || chosen == 37) {
      int16_t vol = 0;
      int32_t dirID = 0;
      GetDirRefLoc(chosen, &vol, &dirID);
      SaveListTextAs(front, vol, dirID, name, chosen);
    } else if (kind == 37) {
      int16_t vol = 0;
      int32_t dirID = 0;
      GetDirRefLoc(chosen, &vol, &dirID);
      ExportListingText(name, vol, dirID);
    } else {
      int16_t vol = 0;
      int32_t dirID = 0;
      GetDirRefLoc(chosen, &vol, &dirID);
      ExportRoomListText(name, vol, dirID);
    }
    return;
  }
  if (chosen == kRtfKind) {
    char cname[32];
    PStrToCName31(cname, name);
    SaveAreaCalcRTF(cname, kRtfKind);
    return;
  }
  if (chosen == kCalcTableKind) {
    // The window's own database (its lines, arcs and texts) as a plan-format file of the kind; the
    // writer replaces the file only when the whole plan was written and reports its own errors.
    RunInListContext(front, [](void* pname) { SaveListPlanData(static_cast<const unsigned char*>(pname), kCalcTableKind); },
                     name);
    return;
  }
  SafeSaveKind(chosen, name, WriteKind);
}

void DoFileMenu(int16_t item) {
  tb::WindowPtr front = Front();
  const int16_t kind = GetWinKind(front);
  switch (item) {
    case 1: NewPlanDoc(true); break;
    case 2: OpenDocumentCmd(false); break;
    case 3: if (kind == 20 || kind == 22) MergeCmd(); break;
    case 4: if (front != nullptr) CloseWin(front); break;
    case 6: {
      if (kind == 23 || kind == 37 || kind == 38) {
        SaveCalcWin();
        break;
      }
      tb::WindowPtr window = kind == 22 ? GetLinkedWin(front) : front;
      if (window != nullptr) SaveWinContents(window, false, 0, 0, 0);
      break;
    }
    case 7:
      if (kind == 20 || kind == 22) SaveAsPlanWin();
      else if (kind == 27 || kind == 28) SaveAs3DWin();
      else if (kind == 23 || kind == 37 || kind == 38) SaveCalcWin();
      else if (front != nullptr) SaveWinContents(front, true, 0, 0, 0);
      break;
    // Open Library Part: with a word selected in a text window, or a caret inside one, the part (or
    // library text) of that name, its window brought forward; else the parts of the selected
    // elements, else the Open dialog.
    case 10: {
      char word[32];
      if (GetTextWinSelWord(word, sizeof word)) {
        if (tb::WindowPtr w = OpenLibPartByName(word, nullptr)) {
          if (w != GetCurDocWin()) ActivateWin(w, true);
          break;
        }
      }
      OpenLibPartCmd(nullptr, 22, false);
      break;
    }
    // Reload Libraries: the user composes the library folder list, which is then loaded.
    case 12: ReloadLibrary(nullptr, true, true); break;
    // The digitizer: its setup, and switching it on or off (the item's text follows the switch).
    case 14: DigitizerSetupDialog(); break;
    case 15:
      ToggleDigitizer();
      SetDigitizerItemText();
      break;
    case 17: PlotterSetupDialog(0); break;
    case 18: PlotFrontWindow(kind); break;
    case 20: DoPageSetup(); break;
    case 21: if (front != nullptr) DoPrint(front); break;
    default: RecordStandInCall("DoFileMenu", item); break;
  }
}

namespace {

// The plan window's file name as a length-prefixed proposal (at most 31 characters).
void PlanNameProposal(tb::WindowPtr plan, unsigned char* name) {
  char fileName[32] = "", title[32] = "";
  GetWinFileName(plan, fileName, title);
  const size_t n = std::min<size_t>(std::strlen(fileName), 31);
  name[0] = static_cast<unsigned char>(n);
  std::memcpy(name + 1, fileName, n);
}

// Save special item 1: a copy of the plan in the plan kinds' Save dialog; it joins the recent files
// only when it was written.
void SavePlanCopyCmd(tb::WindowPtr plan) {
  unsigned char name[64];
  PlanNameProposal(plan, name);
  int16_t kind = 0;
  if (!PutPlanFileDlg(name, &kind)) return;
  int16_t vol = 0;
  int32_t dir = 0;
  GetDirRefLoc(kind, &vol, &dir);
  if (SavePlanFileIn(plan, vol, dir, name, kind, false)) AddRecentFile(kind, name);
}

// Save special item 3: the selection (or, with nothing selected and no marquee, the whole plan) as an
// object library part with its model, through the safe save; a part of that name in another
// library folder is asked about first. The saved part is entered in the library and becomes the
// object tool's default.
void SaveSelAsLibPartCmd(tb::WindowPtr plan) {
  unsigned char name[64];
  PlanNameProposal(plan, name);
  uint8_t option = SelListCount() == 0 && !IsMarqueeDrawn() ? 0 : 1;
  int16_t kind = 0;
  if (!PutLibPartDlg(name, &kind, &option)) return;
  constexpr uint32_t kFlags = kModelPartObject | kModelPartSections;
  const int16_t fileKind = ModelPartFileKind(kind, kFlags);
  int16_t vol = 0;
  int32_t dir = 0;
  GetDirRefLoc(fileKind, &vol, &dir);
  char cname[32];
  PStrToCName31(cname, name);
  if (!CheckLibPartNameClash(FileKindToLibKind(fileKind), vol, dir, cname)) return;
  const bool selectedOnly = option != 0;
  if (SafeSaveKind(fileKind, name, [selectedOnly](int16_t k, int16_t ref) {
        return SaveModelAsLibPart(ref, k, kFlags, selectedOnly);
      }) != 0) {
    return;
  }
  tb::FSSpec saved{};
  if (tb::FSMakeFSSpec(vol, dir, name, &saved) != tb::noErr) return;
  RegisterSavedPart(saved, fileKind, FileKindToLibKind(fileKind));
}

}  // namespace

void SavePlanDumpCmd() {
  tb::WindowPtr plan = Front();
  if (GetWinKind(plan) == 22) {
    plan = GetLinkedWin(plan);
    if (plan != nullptr) ActivateWin(plan, false);
  }
  if (plan == nullptr || GetWinKind(plan) != 20) {
    w32::MessageBeep(0);
    return;
  }
  unsigned char name[64];
  PlanNameProposal(plan, name);
  int16_t kind = 0;
  if (!PutPlanDumpDlg(name, &kind, DumpOpts())) return;
  char cname[32];
  PStrToCName31(cname, name);
  SafeSaveKind(kind, name, [&cname](int16_t, int16_t ref) { return WritePlanDump(cname, ref); });
}

void DoSaveSpecialMenu(int16_t item) {
  tb::WindowPtr front = Front();
  const int16_t kind = GetWinKind(front);
  switch (item) {
    case 1:
      if (kind == 20) SavePlanCopyCmd(front);
      else w32::MessageBeep(0);
      break;
    case 2: LinkedViewsDlg(); break;
    case 3:
      if (kind == 20) SaveSelAsLibPartCmd(front);
      else w32::MessageBeep(0);
      break;
    case 4:
      if (kind == 20 || kind == 22) SavePlanDumpCmd();
      else w32::MessageBeep(0);
      break;
    default: break;
  }
}

void DoRecentFileItem(int16_t item) {
  int16_t kind = 0, ref = 0;
  if (!GetRecentFile(item, &kind, &ref)) return;
  switch (kind) {
    case 7: case 8: case 9: case 11: case 13: case 15: case 20: OpenFileByKind(false, ref, kind); break;
    case 22: case 23: case 24: case 25: case 26: case 27: case 28:
    case 70: case 71: case 72: case 73: case 74: {
      int16_t volume = 0;
      int32_t folderId = 0;
      unsigned char pname[64] = {};
      char cname[64] = "";
      if (GetFileRefLoc(ref, &volume, &folderId, pname) == 0) {
        SetDirRefLoc(kind, volume, folderId);
        std::memcpy(cname, pname + 1, std::min<size_t>(pname[0], 63));
        OpenLibPartCmd(cname, kind, true);
      }
      UpdRecentFilesMenu(ref, false);
      break;
    }
    default: break;
  }
  FreeFileRef(&ref);
}
