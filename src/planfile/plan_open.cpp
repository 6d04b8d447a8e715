#include "planfile/plan_open.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/cursors.h"
#include "base/date_texts.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/stories.h"
#include "shell/editor_hooks.h"
#include "shell/menu_state.h"
#include "shell/story_menu_items.h"
#include "base/standin_calls.h"
#include "database/compaction.h"
#include "database/plan_read_state.h"
#include "base/string_lists.h"
#include "dialogs/error_alerts.h"
#include "base/file_layer.h"
#include "plandraw/window_redraw.h"
#include "database/selection.h"
#include "dialogs/alerts.h"
#include "library/missing_parts.h"
#include "planfile/archive_lib_hooks.h"
#include "planfile/archive_extract.h"
#include "planfile/archive_names.h"
#include "library/room_stamp_part.h"
#include "planfile/doc_file_titles.h"
#include "planfile/doc_settings.h"
#include "planfile/linked_view_sects.h"
#include "planfile/plan_format.h"
#include "planfile/preview_sections.h"
#include "planfile/view_sections.h"
#include "windows/quick_views_palette.h"
#include "planfile/plan_lib_step.h"
#include "planfile/plan_new.h"
#include "planfile/plan_read.h"
#include "planfile/plan_services.h"
#include "planfile/share_header.h"
#include "planfile/project_receive.h"
#include "base/handle_utils.h"
#include "database/plan_stream.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "planfile/plan_sections.h"
#include "windows/doc_titles.h"
#include "windows/progress_win.h"
#include "windows/stored_views.h"
#include "windows/window_records.h"

namespace {

AfterPlanOpenProc gAfterPlanOpen = nullptr;

// The opened plan's stories numbered with fresh keys from the bottom up; the linked views of
// stories are told the keys the stories had first. Nothing else of the plan names a story by its
// key (elements, reservations and stored views hold story numbers, section windows keys of their
// own from 15000 on).
void RekeyPlanStories() {
  std::vector<int16_t> oldKeys;
  if (!RenumberStoryKeys(&PlanStoryInfo(), &oldKeys)) return;
  GetLinkedViewSectHooks().rekeyStories(oldKeys.data(), static_cast<int32_t>(oldKeys.size()));
}

// Item of the alert texts: an archive's file made beside a different library file of its name.
constexpr int16_t kAlertTextList = 708;
constexpr int16_t kArchiveRenameItem = 31;

// The library files of the user that an archive's files of the same name did not replace: one report
// message each, naming both files.
void ReportArchiveRenames() {
  for (const ArchiveRename& r : ArchiveRenames()) {
    char form[256] = {};
    GetIndStr(form, kAlertTextList, kArchiveRenameItem);
    std::string text;
    for (const char* c = form; *c != 0; ++c) {
      if (c[0] == '^' && (c[1] == '0' || c[1] == '1')) {
        text += c[1] == '0' ? r.kept : r.made;
        ++c;
      } else {
        text += *c;
      }
    }
    ReportMessage(text.c_str());
  }
}

constexpr int16_t kReadErrList = 709;
constexpr int16_t kHeaderErrItem = 6;
constexpr int16_t kNewerVersionList = 710;
constexpr int16_t kNewerVersionItem = 3;
// The texts ('STR ') of the versions not opened.
constexpr int16_t kOldVersionText = 900;
constexpr int16_t kRefusedVersionText = 839;
constexpr int16_t kRecoveryVersionText = 1013;
constexpr int16_t kBackupFileKind = 9;
constexpr uint16_t kStationeryFlag = 0x0800;
constexpr int16_t kArchivePartsMissingAlert = 833;
constexpr int16_t kPlanFolderRef = 7;
constexpr int16_t kOpeningText = 9;  // progress text "Opening"
constexpr int32_t kProgressDelayTicks = 200;
constexpr int16_t kMemberFolderRef = 11;

bool SameNoCase(const std::string& a, const char* b) {
  if (b == nullptr || a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// What the shared-project section of a plan file holds (read only when its header has a shared
// kind): the record, the member data and the member list, and the result of reading them.
struct ShareSect {
  ShareInfoRec info{};
  tb::Handle memberData = nullptr;
  tb::Handle memberList = nullptr;
  int16_t err = 0;
};

// Reads the header of the file with the library folder list (into *folderList, which stays nil
// when the file has none), the library information block and, for a plan of a shared project, its
// shared-project section; 0 or the code of the open or the read of the header.
int16_t ReadHeaderOf(int16_t volume, int32_t folderId, const unsigned char* name, PlanFileHeader* header,
                     tb::Handle* folderList, uint8_t* libInfo, ShareSect* share) {
  int16_t ref = 0;
  int16_t err = tb::HOpenDF(volume, folderId, name, tb::fsRdPerm, &ref);
  if (err != tb::noErr) return err;
  const PlanStreamState stream = SavePlanStream();
  ResetPlanStream();
  SetPlanRefNum(ref);
  err = ReadPlanFileHeader(ref, nullptr, nullptr, header, folderList, libInfo, false);
  if (err == 0 && share != nullptr && header->shareKind != 0) {
    share->err = ReadShareInfoSect(ref, *header, &share->info, &share->memberData, &share->memberList);
  }
  RestorePlanStream(stream);
  tb::FSClose(ref);
  return err;
}

// The library step before reading: archive plans let the user choose what to do with their parts,
// other plans load the library folders they were saved with. False when the user cancelled.
bool RunLibraryStep(bool viaDocEvent, const unsigned char* name, const PlanFileHeader& header, tb::Handle folderList,
                    const uint8_t* libInfo, int16_t volume, int32_t folderId, bool* extract) {
  *extract = false;
  if (header.version < kFirstBlockVersion || header.fileType == kFileTypePictData ||
      header.fileType == kFileTypeListData) {
    return true;
  }
  if (header.fileType == kFileTypeArchive) {
    return ChooseArchiveLibs(name, folderList, viaDocEvent, extract);
  }
  return ReconcileLibFolders(name, folderList, libInfo, viaDocEvent, false, volume, folderId);
}

}  // namespace

void FormatVersionText(int32_t version, const char* prefix, const char* suffix, char* out, size_t room) {
  if (out == nullptr || room == 0) return;
  if (version < 0) {
    std::snprintf(out, room, "%s%d%s", prefix != nullptr ? prefix : "", static_cast<int>(version),
                  suffix != nullptr ? suffix : "");
    return;
  }
  char minor[4];
  std::snprintf(minor, sizeof minor, "%03d", static_cast<int>(version % 1000));
  for (int cut = 0; cut < 2 && minor[std::strlen(minor) - 1] == '0'; ++cut) minor[std::strlen(minor) - 1] = '\0';
  std::snprintf(out, room, "%s%d.%s%s", prefix != nullptr ? prefix : "", static_cast<int>(version / 1000), minor,
                suffix != nullptr ? suffix : "");
}

int16_t CheckPlanVersion(int16_t headerErr, const PlanFileHeader& header, bool recovery, const char* fileName) {
  if (headerErr != 0) {
    ErrorAlertFile(kReadErrList, kHeaderErrItem, headerErr, fileName);
    return 5;
  }
  const int32_t v = header.version;
  char text[64];
  FormatVersionText(v, " (", ")", text, sizeof text);
  if (v > kPlanFileVersion) {
    NoteAlertInd(kNewerVersionList, kNewerVersionItem, text, false);
    return 4;
  }
  if (v < 0 || (v >= 1001 && v <= 4099) || (v >= 4101 && v <= 4179)) {
    NoteAlertStrText(kOldVersionText, 0, text, false);
    return 3;
  }
  if (v >= 4501 && v <= 4899) {
    StopAlertInd(0, kRefusedVersionText, nullptr, false);
    return 2;
  }
  if (recovery && v != kPlanFileVersion) {
    NoteAlertStrText(kRecoveryVersionText, 0, text, false);
    return 2;
  }
  return 0;
}

namespace {

// The extension (with its dot) of name, or when name has none of title, when it is ext or the
// extension of fileKind, ignoring case; empty otherwise.
std::string KindExtOf(const unsigned char* name, const char* title, const char* ext, int16_t fileKind) {
  const std::string n = name != nullptr ? std::string(reinterpret_cast<const char*>(name + 1), name[0]) : "";
  const std::string t = title != nullptr ? title : "";
  const std::string& from = n.find('.') != std::string::npos ? n : t;
  const size_t dot = from.rfind('.');
  if (dot == std::string::npos) return "";
  const std::string have = from.substr(dot);
  char kindExt[64] = {};
  const bool kindMatch = GetFileKindExt(fileKind, kindExt) && kindExt[0] != '\0' && SameNoCase(have, kindExt);
  if (!kindMatch && !(ext != nullptr && ext[0] != '\0' && SameNoCase(have, ext))) return "";
  return have;
}

}  // namespace

bool StripKindExt(const unsigned char* name, char* title, const char* ext, int16_t fileKind) {
  if (title == nullptr) return false;
  const std::string have = KindExtOf(name, title, ext, fileKind);
  const std::string t = title;
  const size_t titleDot = t.rfind('.');
  if (have.empty() || titleDot == std::string::npos || !SameNoCase(t.substr(titleDot), have.c_str())) return false;
  title[titleDot] = '\0';
  return true;
}

bool StripKindsExt(const unsigned char* name, char* title, const char* ext, int16_t kind1, int16_t kind2,
                   int16_t kind3, int16_t kind4, int16_t kind5, int16_t kind6) {
  const int16_t kinds[] = {kind1, kind2, kind3, kind4, kind5, kind6};
  bool tried = false;
  for (int16_t kind : kinds) {
    if (kind == 0) continue;
    tried = true;
    if (StripKindExt(name, title, ext, kind)) return true;
  }
  return !tried && StripKindExt(name, title, ext, 0);
}

bool StripPlanFileExt(const unsigned char* name, char* title) {
  return StripKindsExt(name, title, ".Archiv", 8, 12, 13);
}

void AbandonOpen(tb::Handle folderList, tb::Handle savedLibFolders) {
  // The open plan was never touched (the reader parks it and puts it back): only what the refused
  // open took is given back.
  if (folderList != nullptr) tb::DisposeHandle(folderList);
  if (savedLibFolders != nullptr) tb::DisposeHandle(savedLibFolders);
  SetPlanRecoveryOpen(false);
  CheckDarkBackColor();
  PopCursor();
}

void GetFileDateTexts(int16_t volume, int32_t folderId, const unsigned char* name, char* created, char* modified) {
  uint32_t dates[2] = {};
  const bool known = name != nullptr && GetFileDates(volume, folderId, name, &dates[0], &dates[1]) == 0 &&
                     dates[0] != 0 && dates[1] != 0;
  char* out[2] = {created, modified};
  for (int i = 0; i < 2; ++i) {
    if (out[i] == nullptr) continue;
    if (!known) {
      std::snprintf(out[i], kFileDateTextSize, "%s", " ? ");
      continue;
    }
    char date[256] = {};
    char time[256] = {};
    GetDateTimeStr(dates[i], 1, date, time);
    std::snprintf(out[i], kFileDateTextSize, "%s %s", time, date);
  }
}

int16_t OpenPlanFile(bool viaDocEvent, const unsigned char* name, int16_t dirRef) {
  if (name == nullptr || name[0] == 0) return kPlanOpenRefused;
  PushCursor(kWatchCursorKind);
  int16_t volume = 0;
  int32_t folderId = 0;
  GetDirRefLoc(dirRef, &volume, &folderId);

  // The header and its version first: a refused file changes nothing.
  PlanFileHeader header{};
  tb::Handle folderList = nullptr;
  uint8_t libInfo[kLibInfoSize] = {};
  ShareSect share;
  const int16_t headerErr = ReadHeaderOf(volume, folderId, name, &header, &folderList, libInfo, &share);
  const bool recovery = PlanRecoveryOpen();
  // Alerts about the file name it (not the safety copy a recovery reads).
  char fileText[64] = "";
  if (!recovery) std::snprintf(fileText, sizeof fileText, "%.*s", static_cast<int>(name[0]), reinterpret_cast<const char*>(name + 1));
  ReadErrorFileName readName(fileText);
  if (CheckPlanVersion(headerErr, header, recovery, fileText) != 0) {
    KillHandle(&share.memberData);
    KillHandle(&share.memberList);
    AbandonOpen(folderList, nullptr);
    return kPlanOpenRefused;
  }
  // The shared project the plan belongs to, its member confirmed; a member's copy of a member the
  // project does not list, or one not confirmed, is not opened.
  if (CheckCohortixHeader(header, share.err, share.info, share.memberData, share.memberList,
                          header.byteOrder != kByteOrderWindows) != 0) {
    AbandonOpen(folderList, nullptr);
    return kPlanOpenRefused;
  }
  tb::WindowPtr plan = BringPlanWin();
  if (plan == nullptr) {
    AbandonOpen(folderList, nullptr);
    return kPlanOpenRefused;
  }
  // What the progress window shows of the file: its name, version and dates.
  char created[kFileDateTextSize] = {};
  char modified[kFileDateTextSize] = {};
  GetFileDateTexts(volume, folderId, name, created, modified);
  char versionText[64] = {};
  FormatVersionText(header.version, " (", ")", versionText, sizeof versionText);

  // A plan of a shared project loads the member's own library folders besides its own.
  if (header.shareKind != 0) {
    const ProjectShareHooks& hooks = GetProjectShareHooks();
    if (hooks.keepPlanSettings != nullptr) hooks.keepPlanSettings(folderList);
    if (hooks.mergeMemberSettings != nullptr) hooks.mergeMemberSettings(libInfo, &folderList);
  }
  // The library the plan needs.
  bool extract = false;
  const bool libraryReady =
      RunLibraryStep(viaDocEvent, name, header, folderList, libInfo, volume, folderId, &extract);
  if (!libraryReady) {
    AbandonOpen(folderList, nullptr);
    return kPlanOpenRefused;
  }
  if (folderList != nullptr) tb::DisposeHandle(folderList);
  // What is missing is counted for this plan alone (not for the plan it replaces, whose elements a
  // new library load bound again).
  ClearMissingParts();
  ResetArchiveNameMap();
  ClearArchiveRenames();
  uint8_t partsMissing = 0;
  // The progress of the read moves with each section; its window shows only for a read that lasts.
  int32_t fileSize = 0;
  tb::CInfoPBRec pb{};
  unsigned char lookup[256] = {};
  std::memcpy(lookup, name, static_cast<size_t>(name[0]) + 1);
  pb.hFileInfo.ioNamePtr = lookup;
  pb.hFileInfo.ioVRefNum = volume;
  pb.hFileInfo.ioDirID = folderId;
  if (tb::PBGetCatInfoSync(&pb) == tb::noErr) fileSize = pb.hFileInfo.ioFlLgLen;
  // The title names the file with its version and its two dates; the phase says what is done.
  char shown[2 * kFileDateTextSize + 320] = {};
  std::snprintf(shown, sizeof shown, "%.*s%s  %s  %s", static_cast<int>(name[0]), reinterpret_cast<const char*>(name + 1),
                versionText, created, modified);
  SetProgressTitle(shown);
  const int32_t steps = fileSize > 0 ? fileSize : 1;
  StartProgressSteps(0, 1, steps, kProgressDelayTicks);
  SetProgressPhase(kOpeningText, 1, steps);
  const int16_t err = ReadPlanFile(volume, folderId, name, &header, extract, &partsMissing);
  StopProgress();
  if (err == kPlanVersionNotRead) {
    // A version the gate lets through whose sections only the older readers take.
    char text[64];
    FormatVersionText(header.version, " (", ")", text, sizeof text);
    NoteAlertStrText(kOldVersionText, 0, text, false);
    PopCursor();
    return kPlanOpenRefused;
  }
  if (err != 0) {
    // The reader reported what went wrong in the sections and put the open plan back.
    PopCursor();
    return kPlanReadFailed;
  }

  // The plan read is the document now: the previous one's selection and in-use mark go, and so do
  // the evaluated part data; the slots its elements were saved with name nothing in this run.
  if (GetArchiveLibHooks().resetEvaluatedData != nullptr) GetArchiveLibHooks().resetEvaluatedData();
  ClearSelList();
  UnmarkInUse();
  if (dirRef > 0) SetDirRefLoc(dirRef, volume, folderId);
  const std::string fileName(reinterpret_cast<const char*>(name + 1), name[0]);
  tb::FInfo info{};
  const bool stationery = tb::HGetFInfo(volume, folderId, name, &info) == tb::noErr &&
                          (info.fdFlags & kStationeryFlag) != 0;
  // The stories of a recovered plan keep their numbers; otherwise the stored views get indexes.
  if (!recovery) StoryNumsToIndexes();
  // And its stories keep their keys; otherwise they get fresh keys 1, 2, 3 ... from the bottom story
  // up, and the linked views of stories follow their stories to the new keys.
  if (!recovery) RekeyPlanStories();
  // The QuickViews palette's stored views and previews are the plan's own now.
  ApplyPlanQuickViews(plan);
  ApplyPlanPreviews(plan);
  RefreshQuickViewsPalette();
  if (recovery) {
    // The plan a run that did not end was editing: it keeps that plan's names and folder, and it
    // counts as changed, since nothing of it has been saved.
    CompactPlanDb(false);
    BindPlanLibParts(0, nullptr);
    WriteRecoveryReport();
    char docTitle[sizeof header.docTitle + 1] = {};
    char docName[sizeof header.docName + 1] = {};
    std::memcpy(docTitle, header.docTitle, sizeof header.docTitle);
    std::memcpy(docName, header.docName, sizeof header.docName);
    SetWinDocTitle(plan, docName, docTitle[0] != '\0' ? docTitle : docName);
    if (docName[0] != '\0' && header.planDirId != 0) {
      SetDirRefLoc(header.shareKind == 'C' ? kMemberFolderRef : kPlanFolderRef, header.planVolume, header.planDirId);
      UpdWinDocSpec(plan, false);
    } else {
      UpdWinDocSpec(plan, true);
    }
    SetDocChanged(plan, true);
  } else if (extract) {
    // The archive's parts are in the library folder now: the library is loaded again and the
    // elements bound to them. The window keeps no file: a save asks where the plan goes.
    if (partsMissing != 0) CautionAlertId(kArchivePartsMissingAlert);
    ReportArchiveRenames();
    GetArchiveLibHooks().reloadLibrary();
    char title[256] = {};
    std::memcpy(title, name + 1, name[0]);
    StripPlanFileExt(name, title);
    UpdWinDocSpec(plan, true);
    SetWinDocTitle(plan, title, title);
    SetDocChanged(plan, false);
  } else if (stationery) {
    // A stationery pad opens as a new, changed plan that keeps no file.
    UpdWinDocSpec(plan, true);
    SetWinDocTitle(plan, nullptr, nullptr);
    SetDocChanged(plan, true);
  } else {
    if (header.shareKind == 'C') SetWinDocKind(plan, 11);
    unsigned char made[256] = {};
    GetDocTitle(7, volume, folderId, name, made);
    char title[256] = {};
    std::memcpy(title, made + 1, made[0]);
    // A backup opens as a plan of its own name: its window keeps no file, so a save asks for one.
    StripKindExt(name, title, nullptr, kBackupFileKind);
    const bool backup = !KindExtOf(name, nullptr, nullptr, kBackupFileKind).empty();
    SetWinDocTitle(plan, fileName.c_str(), title);
    char otherUser[64] = {};
    if (!backup && header.shareKind != 'P' && !IsInUseByOther(volume, folderId, name, otherUser)) {
      UpdWinDocSpec(plan, false);
      MarkFileInUse(volume, folderId, name);
    } else {
      UpdWinDocSpec(plan, true);
    }
    SetDocChanged(plan, false);
  }
  UpdDocTitles(plan);
  // What the plan needs and the library or the disk lacks (the parts its elements place, found while
  // they were bound, and its textures, room stamps and background picture) is listed for the user.
  if (GetArchiveLibHooks().checkMissingItems != nullptr) GetArchiveLibHooks().checkMissingItems(false, true);
  CheckRoomStampPart();
  ApplyDocSettings(plan);
  // The window's display lists hold what the previous plan drew: the plan read is drawn anew, its
  // placed parts by the library now loaded.
  SetWinRebuild(plan, 1);
  UpdPlanWindow();
  // A member's copy: checked against the project (the member is told when it no longer matches).
  if (header.shareKind == 'C' && share.err == 0 && GetProjectShareHooks().checkMemberCopy != nullptr) {
    GetProjectShareHooks().checkMemberCopy();
  }
  // The later subsystems' step: the rendering shows its last picture of this run again.
  if (gAfterPlanOpen != nullptr) gAfterPlanOpen();
  PopCursor();
  return kPlanOpened;
}

void SetAfterPlanOpenProc(AfterPlanOpenProc proc) { gAfterPlanOpen = proc; }

void WriteRecoveryReport() { RecordStandInCall("WriteRecoveryReport"); }

void DoOpenPlan(bool viaDocEvent, const unsigned char* name, int16_t dirRef) {
  TrimStoryMenu();
  OpenPlanFile(viaDocEvent, name, dirRef);
  // The menus follow the plan now open (or the one kept after a refused open).
  UpdMenuMarks();
  const EditorHooks& hooks = GetEditorHooks();
  hooks.init3DViewSettings();
  const int16_t set = PlanStoryInfo().curCamSet;
  int16_t setKind = 0;
  if (set >= 1 && set <= GetElemCount(kCamSetType, nullptr, false)) {
    if (const ElemHead* rec = GetCamSetRec(set); rec != nullptr) setKind = reinterpret_cast<const CamSet*>(rec)->kind;
  }
  hooks.navPaletteMenuText(setKind);
  BuildStoryMenu();
}
