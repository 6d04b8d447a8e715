#include "planfile/plan_save.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "attributes/attr_blocks_io.h"
#include "attributes/attr_store.h"
#include "base/byte_order.h"
#include "dialogs/error_alerts.h"
#include "base/file_layer.h"
#include "base/string_lists.h"
#include "database/compaction.h"
#include "database/db_check.h"
#include "database/db_temp_files.h"
#include "database/element_tables.h"
#include "database/plan_db.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/stories.h"
#include "database/undo_log.h"
#include "dialogs/alerts.h"
#include "planfile/archive_write.h"
#include "planfile/plan_format.h"
#include "planfile/plan_preview.h"
#include "planfile/preview_sections.h"
#include "planfile/plan_services.h"
#include "planfile/portable_picts.h"
#include "planfile/prev_layout.h"
#include "planfile/project_receive.h"
#include "database/plan_stream.h"
#include "windows/plan_text.h"
#include "planfile/sect_win_files.h"
#include "planfile/settings_sects.h"
#include "planfile/view_sections.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/fonts.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "platform/emulation/paths.h"
#include "settings/plan_settings.h"
#include "shared/share_services.h"
#include "windows/cut_plane_windows.h"
#include "windows/doc_titles.h"
#include "windows/window_frames.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/view_contexts.h"
#include "windows/window_seams.h"
#include "database/window_services.h"

namespace {

constexpr int16_t kSaveErrList = 709;
// The question before a save for the previous version that leaves records out.
constexpr int16_t kPrevLossList = 557;
constexpr int16_t kPrevLossItem = 2;
constexpr int16_t kPlanWinKind = 20;
constexpr tb::OSType kTempCode = tb::FourCC("?!?!");

bool gCheckDbBeforeSave = false;
int16_t gLastSaveError = 0;

int16_t Write(const void* data, int32_t n) { return StreamWrite(PlanRefNum(), &n, data); }

int16_t WriteHandleBody(tb::Handle h) {
  const int32_t n = h != nullptr ? tb::GetHandleSize(h) : 0;
  if (n == 0) return 0;
  const int8_t state = tb::HGetState(h);
  tb::HLock(h);
  const int16_t err = Write(*h, n);
  tb::HSetState(h, state);
  return err;
}

int16_t WriteMark(int16_t id) { return PutSectHead(id, 0); }

// Fonts used by the texts of the database in use, the three default fonts first.
std::vector<int16_t> UsedFonts() {
  std::vector<int16_t> fonts;
  auto add = [&](int16_t f) {
    if (f <= 0) return;
    for (int16_t g : fonts) {
      if (g == f) return;
    }
    fonts.push_back(f);
  };
  for (int16_t f : PlanSettings().fonts) add(f);
  struct TextTable {
    ElemTypeCode type;
    size_t fontOffset;
  };
  const TextTable tables[] = {{kNoteType, offsetof(Note, font)},
                              {kWordType, offsetof(Word, font)},
                              {kLabelType, offsetof(Label, font)},
                              {kCutPlaneType, offsetof(CutPlane, font)}};
  for (const TextTable& t : tables) {
    const int32_t n = GetElemCount(t.type, nullptr, false);
    for (int32_t i = 1; i <= n; ++i) {
      const ElemHead* rec = GetElemRec(t.type, i);
      if (rec != nullptr && rec->state > 0) add(GetShortAt(reinterpret_cast<const char*>(rec) + t.fontOffset));
    }
  }
  return fonts;
}

void PStrToC(const unsigned char* p, char* out, size_t room) {
  const size_t n = p != nullptr ? (p[0] < room - 1 ? p[0] : room - 1) : 0;
  if (n > 0) std::memcpy(out, p + 1, n);
  out[n] = '\0';
}

int16_t CreateTempFile(int16_t volume, int32_t folderId, unsigned char* tempName, int16_t* ref) {
  GetTempSaveName(tempName);
  tb::HDelete(volume, folderId, tempName);
  tb::OSErr err = tb::HCreate(volume, folderId, tempName, kTempCode, kTempCode);
  if (err == tb::noErr) err = tb::HOpenDF(volume, folderId, tempName, tb::fsRdWrPerm, ref);
  return err;
}

}  // namespace

bool IsArchiveKind(int16_t kind) { return kind == 8 || kind == 12 || kind == 13 || kind == 67; }
bool IsPrevVersionKind(int16_t kind) { return kind == 66 || kind == 67; }

bool ConfirmPrevVersionLosses() {
  int32_t wall2s = 0, groups = 0;
  if (CountRecsWithoutPrevLayout(&wall2s, &groups) == 0) return true;
  // The previous version has no records for these: the user decides whether to save without them.
  char format[256] = "", text[256] = "", walls[16], groupsText[16];
  if (!GetIndStr(format, kPrevLossList, kPrevLossItem) || format[0] == '\0') {
    // Without the national text the question is still asked: the records are never dropped unasked.
    std::snprintf(format, sizeof format, "^0 / ^1: ?");
  }
  std::snprintf(walls, sizeof walls, "%d", static_cast<int>(wall2s));
  std::snprintf(groupsText, sizeof groupsText, "%d", static_cast<int>(groups));
  SubstParamText(format, walls, groupsText, nullptr, nullptr, text);
  return DoAlertText(kQuestionAlertId, kCautionAlertKind, text, nullptr, nullptr, true) == 1;
}

void SetCheckDbBeforeSave(bool on) { gCheckDbBeforeSave = on; }
bool CheckDbBeforeSaveOn() { return gCheckDbBeforeSave; }
int16_t LastSaveError() { return gLastSaveError; }

int16_t WriteAttrSects() {
  for (AttrKind kind = 1; kind <= 10; ++kind) {
    const bool memoryOnly = kind == 4 || kind == 7 || kind == 8 || kind == 9;
    if (memoryOnly && MemWriting()) continue;
    if (GetAttrBlockHdl(kind) == nullptr) continue;
    const int16_t err = WriteAttrSection(PlanRefNum(), 128, kind, AttrSectionId(kind));
    if (err != 0) return err;
  }
  return 0;
}

int16_t WriteStoryList() {
  tb::Handle entries = CurStoryInfo().entries;
  const int32_t n = entries != nullptr ? tb::GetHandleSize(entries) : 0;
  int16_t err = PutSectHead(kSectStoryList, n);
  if (err == 0) err = WriteHandleBody(entries);
  return err;
}

int16_t WriteElemTables(bool stripShare) {
  const PlanTableSect* tables = PlanTableSects();
  for (int i = 0; i < kPlanTableSects; ++i) {
    const ElemTableInfo* info = GetElemTableInfo(tables[i].typeCode);
    const int32_t count = ElemCounts()[info->countWord];
    const int16_t err =
        WriteElemTable(tables[i].sectId, ElemHdls()[info->slot], tables[i].recSize, count, stripShare);
    if (err != 0) return err;
  }
  return 0;
}

int16_t WriteRecordHeap() {
  tb::Handle heap = MemoHeapHdl();
  tb::Handle index = MemoIndexHdl();
  const int32_t h = heap != nullptr ? tb::GetHandleSize(heap) : 0;
  const int32_t x = index != nullptr ? tb::GetHandleSize(index) : 0;
  const int32_t count = MemoIndCount();
  const int32_t hint = FreeSlotHints()[kMemoCountWord];
  int16_t err = PutSectHead(kSectRecordHeap, 16 + h + x);
  if (err == 0) err = Write(&count, 4);
  if (err == 0) err = Write(&hint, 4);
  if (err == 0) err = Write(&h, 4);
  if (err == 0) err = WriteHandleBody(heap);
  if (err == 0) err = Write(&x, 4);
  if (err == 0) err = WriteHandleBody(index);
  return err;
}

int16_t WriteElemCounts() {
  int16_t err = PutSectHead(kSectCounts, kCountsSize);
  if (err == 0) err = Write(ElemCounts(), kCountsSize);
  return err;
}

int16_t WriteSectWinRecord() {
  uint8_t rec[kSectWinRecSize] = {};
  const DbContextValues& v = CurDbContextValues();
  std::memcpy(rec, &v.rect, 8);
  PutLongAt(rec + 8, CurDrawScale().denom);
  PutShortAt(rec + 12, v.value1);
  PutLongAt(rec + 16, v.value3);
  PutLongAt(rec + 20, v.value2);
  PutLongAt(rec + 24, GetSectIdCounter());
  int16_t err = PutSectHead(kSectSectWinRecord, kSectWinRecSize);
  if (err == 0) err = Write(rec, kSectWinRecSize);
  return err;
}

int16_t WriteFontTableSect() {
  const std::vector<int16_t> fonts = UsedFonts();
  const int32_t n = static_cast<int32_t>(fonts.size());
  std::string names;
  for (int16_t f : fonts) {
    tb::Str255 name{};
    tb::GetFontName(f, name);
    names.append(reinterpret_cast<const char*>(name + 1), name[0]);
    names.push_back('\0');
  }
  const std::string faces = names;  // the face names: the same names on this platform
  const int32_t a = static_cast<int32_t>(names.size());
  const int32_t b = static_cast<int32_t>(faces.size());
  int16_t err = PutSectHead(kSectFontTable, 12 + 3 * n + a + b);
  if (err == 0) err = Write(&n, 4);
  if (err == 0) err = Write(&a, 4);
  if (err == 0) err = Write(&b, 4);
  if (err == 0 && n > 0) err = Write(fonts.data(), 2 * n);
  const std::vector<uint8_t> charSets(fonts.size(), 0);
  if (err == 0 && n > 0) err = Write(charSets.data(), n);
  if (err == 0 && a > 0) err = Write(names.data(), a);
  if (err == 0 && b > 0) err = Write(faces.data(), b);
  return err;
}

int16_t WritePlanTextSect() {
  tb::Handle text = GetPlanText();
  if (text == nullptr) return 0;
  int16_t err = PutSectHead(kSectPlanText, tb::GetHandleSize(text));
  if (err == 0) err = WriteHandleBody(text);
  return err;
}

namespace {

constexpr int32_t kShareSectPathSize = 300;

// The shared-project section (520) of a project plan or a member copy: the record with its path
// layout (folder and volume 0), the project plan's full path, the member data and the member list.
// 0, or the code; a project plan whose path does not fit the record is refused.
int16_t WriteShareInfoSect() {
  const ProjectShareHooks& hooks = GetProjectShareHooks();
  ShareInfoRec rec{};
  tb::Handle data = nullptr, list = nullptr;
  int16_t volume = 0;
  int32_t folder = 0;
  unsigned char name[64] = {};
  if (hooks.shareSection == nullptr || hooks.projectPlanFile == nullptr || !hooks.projectPlanFile(&volume, &folder, name) ||
      !hooks.shareSection(&rec, &data, &list)) {
    return tb::paramErr;
  }
  int16_t err = 0;
  std::string host;
  // The project plan may not exist yet (a new project): its folder's path and its name.
  if (tb::DirIDToHostPath(volume, folder, nullptr, &host) != tb::noErr) err = tb::fnfErr;
  if (err == 0) host += (host.empty() || host.back() != '/' ? "/" : "") + std::string(reinterpret_cast<const char*>(name) + 1, name[0]);
  const std::string path = err == 0 ? emu::HostPathToWin(host) : std::string();
  if (err == 0 && path.size() >= static_cast<size_t>(kShareSectPathSize)) err = tb::bdNamErr;
  const int32_t dataSize = data != nullptr ? tb::GetHandleSize(data) : 0;
  const int32_t listSize = list != nullptr ? tb::GetHandleSize(list) : 0;
  rec.volume = 0;
  rec.folderId = 0;
  rec.memberListSize = listSize;
  char pathBytes[kShareSectPathSize] = {};
  if (err == 0) std::memcpy(pathBytes, path.data(), path.size());
  if (err == 0) err = PutSectHead(kSectShareInfo, static_cast<int32_t>(sizeof rec) + kShareSectPathSize + dataSize + listSize);
  if (err == 0) err = Write(&rec, sizeof rec);
  if (err == 0) err = Write(pathBytes, kShareSectPathSize);
  if (err == 0 && dataSize > 0) err = WriteHandleBody(data);
  if (err == 0 && listSize > 0) err = WriteHandleBody(list);
  if (data != nullptr) tb::DisposeHandle(data);
  if (list != nullptr) tb::DisposeHandle(list);
  return err;
}

}  // namespace

int16_t WritePlanFileSections(const unsigned char* fileName, int16_t fileKind, char shareKind,
                              PlanFileHeader* header, tb::GrafPtr window) {
  const bool prev = IsPrevVersionKind(fileKind);
  const bool archive = IsArchiveKind(fileKind);
  const StoryInfo& stories = CurStoryInfo();
  PlanHeaderArgs args{};
  args.fileKind = fileKind;
  args.fileType = IsArchiveKind(fileKind) ? kFileTypeArchive : kFileTypePlan;
  args.sourceKind = 0;
  args.fileName = fileName;
  char title[32] = {};
  PStrToC(fileName, title, sizeof title);
  args.docTitle = title;
  args.shareKind = shareKind;
  args.bottomStory = stories.first;
  args.topStory = stories.last;
  args.currentStory = stories.current;
  PlanFileHeader h{};
  int16_t err = WritePlanHeader(args, &h);
  if (err == 0) err = WriteAttrSects();
  // The font table and the window image are found through the header: remember where they start.
  int32_t pos = 0;
  if (err == 0) err = StreamGetPos(PlanRefNum(), &pos);
  if (err == 0) {
    h.fontTablePos = pos;
    err = RewritePlanHeader(h);
  }
  if (err == 0) err = WriteFontTableSect();
  // The window image: the picture the Open dialogs show for the plan.
  tb::Handle image = err == 0 && window != nullptr ? MakePlanFilePreview(window, stories.current) : nullptr;
  if (image != nullptr && tb::GetHandleSize(image) > 0) {
    err = StreamGetPos(PlanRefNum(), &pos);
    if (err == 0) {
      h.winImagePos = pos;
      err = RewritePlanHeader(h);
    }
    if (err == 0) err = PutSectHead(kSectWinImage, tb::GetHandleSize(image));
    if (err == 0) err = WriteHandleBody(image);
  }
  if (image != nullptr) tb::DisposeHandle(image);
  if (err == 0) err = WriteSettingSects(false);
  if (err == 0 && archive) {
    // The library parts the plan uses; without the used-part tables a plan placing any counts one
    // missing.
    if (PartTablesReady()) {
      CollectSectWinParts();
      CollectArchiveParts(true);
    } else if (GetElemCount(kWindType, nullptr, false) > 0 || GetElemCount(kDoorType, nullptr, false) > 0 ||
               GetElemCount(kSymbType, nullptr, false) > 0 || GetElemCount(kLightType, nullptr, false) > 0) {
      ReportMissingPart(nullptr);
    }
  }
  if (err == 0) err = WriteMark(kSectSeparator);
  if (err == 0) err = WriteStoryList();
  // A copy for another kind than the document's own loses the shared-project marks of its records.
  const bool stripShare = shareKind != 0 && (fileKind < 10 || fileKind > 13);
  // The previous version keeps its element tables in its own record layouts.
  if (err == 0) err = prev ? WritePrevElemTables() : WriteElemTables(stripShare);
  if (err == 0) err = WriteRecordHeap();
  // The pictures as the other platform can read them, when the plan asks for them.
  if (err == 0 && !prev) err = WritePortablePicts();
  if (err == 0) err = WriteLibPartList(kSectLibPartListCopy);
  tb::WindowPtr planWin = window != nullptr ? window : FindWin(kPlanWinKind);
  if (err == 0) err = WriteQuickViewsSect(planWin);
  if (err == 0 && fileKind != 10 && fileKind != 12) err = WriteQuickPreviewsSect(planWin);
  if (err == 0) err = WriteViewSetsSect();
  if (err == 0 && fileKind != 10 && fileKind != 12) err = WritePlanTextSect();
  if (err == 0) err = WriteLinkedViewsSect();
  // The library files the archive carries.
  if (err == 0 && archive) err = WriteArchiveFiles(PartTablesReady());
  if (err == 0) {
    // The section windows, each from its temporary file.
    tb::Handle ids = PrepSectWindows();
    int32_t missing = 0;
    err = WriteSectWinBlocks(ids, stripShare, &missing, prev);
    if (ids != nullptr) tb::DisposeHandle(ids);
    if (err == 0 && missing > 0 && StopAlertNum(693, missing) == 2) err = 3;
  }
  // A project plan or a member copy names its project and sign-in in the shared-project section,
  // which both copies of the header point to.
  if (err == 0 && (h.shareKind == 'P' || h.shareKind == 'C')) {
    err = StreamGetPos(PlanRefNum(), &pos);
    if (err == 0) {
      h.shareInfoPos = pos;
      err = RewritePlanHeader(h);
    }
    if (err == 0) err = WriteShareInfoSect();
  }
  if (err == 0) {
    err = PutSectHead(kSectHeaderCopy, kPlanHeaderSize);
    if (err == 0) err = Write(&h, kPlanHeaderSize);
  }
  if (err == 0) err = WriteElemCounts();
  if (err == 0) err = WriteMark(kSectEnd);
  if (header != nullptr) *header = h;
  return err;
}

namespace {

// Item of the alert texts: a save whose new file could not take the plan's name.
constexpr int16_t kAlertTextList = 708;
constexpr int16_t kBothKeptItem = 29;

// Tells the user where the two files of a save that stopped halfway are.
void TellBothFilesKept(const unsigned char* targetName, const unsigned char* tempName,
                       const unsigned char* backupName, int16_t err) {
  char form[256] = {};
  GetIndStr(form, kAlertTextList, kBothKeptItem);
  char names[3][64] = {};
  PStrToC(targetName, names[0], sizeof names[0]);
  PStrToC(tempName, names[1], sizeof names[1]);
  PStrToC(backupName, names[2], sizeof names[2]);
  std::string text;
  for (const char* c = form; *c != 0; ++c) {
    if (c[0] == '^' && c[1] >= '0' && c[1] <= '2') {
      text += names[c[1] - '0'];
      ++c;
    } else {
      text += *c;
    }
  }
  char errText[256] = {};
  if (GetErrorText(errText, err) && errText[0] != 0) text += std::string("\n") + errText;
  StopAlertText(text.c_str());
}

// A name beside targetName (length-prefixed) that no file of the folder has: the name cut to leave
// room and "~1" ... "~99" after it; dupFNErr when all are taken.
tb::OSErr FreeSiblingName(int16_t volume, int32_t folderId, const unsigned char* targetName, unsigned char* out) {
  const size_t keep = std::min<size_t>(targetName[0], 28);
  for (int n = 1; n <= 99; ++n) {
    const std::string tail = "~" + std::to_string(n);
    out[0] = static_cast<unsigned char>(keep + tail.size());
    std::memcpy(out + 1, targetName + 1, keep);
    std::memcpy(out + 1 + keep, tail.data(), tail.size());
    tb::FInfo info{};
    if (tb::HGetFInfo(volume, folderId, out, &info) == tb::fnfErr) return tb::noErr;
  }
  return tb::dupFNErr;
}

}  // namespace

int16_t SafeReplaceFile(int16_t volume, int32_t folderId, int16_t tempRefNum, const unsigned char* targetName,
                        const unsigned char* tempName, tb::OSType type, tb::OSType creator, int16_t fileKind,
                        bool* tempKept) {
  if (tempKept != nullptr) *tempKept = false;
  tb::OSErr err = tb::FSClose(tempRefNum);
  if (err != tb::noErr) return err;
  // The new contents and their name are on the disk before they take the old file's place, so that a
  // crash right after the replace cannot leave the plan's name on an empty or partial file.
  err = tb::HSyncFile(volume, folderId, tempName);
  if (err == tb::noErr) err = tb::HSyncFolder(volume, folderId);
  if (err != tb::noErr) return err;
  auto setTypes = [&](const unsigned char* name) {
    tb::FInfo info{};
    if (tb::HGetFInfo(volume, folderId, name, &info) != tb::noErr) return;
    info.fdType = type;
    info.fdCreator = creator;
    tb::HSetFInfo(volume, folderId, name, &info);
  };
  tb::FInfo oldInfo{};
  if (tb::HGetFInfo(volume, folderId, targetName, &oldInfo) != tb::noErr) {
    // No file of that name yet.
    setTypes(tempName);
    err = tb::HRename(volume, folderId, tempName, targetName);
    if (err == tb::noErr) tb::HSyncFolder(volume, folderId);
    return err;
  }
  setTypes(tempName);
  uint8_t s459[240] = {};
  GetSettingSect(459, s459);
  const bool keepPrevious = s459[12] != 0;
  const bool planKind = fileKind == 7 || fileKind == 8 || fileKind == 68 || fileKind == 69 || fileKind == 11 ||
                        fileKind == 13 || fileKind == 66 || fileKind == 67;
  const bool alias = (oldInfo.fdFlags & tb::kIsAlias) != 0;
  unsigned char backup[256] = {};
  bool haveBackup = false;
  if (keepPrevious && planKind && !alias) {
    std::memcpy(backup, targetName, static_cast<size_t>(targetName[0]) + 1);
    haveBackup = ReplaceKindExt(backup, nullptr, -1, fileKind == 11 || fileKind == 13 ? 15 : 9);
    if (haveBackup) tb::HDelete(volume, folderId, backup);
  }
  if (!alias && oldInfo.fdType == type && oldInfo.fdCreator == creator) {
    uint32_t created = 0, modified = 0, c2 = 0, m2 = 0;
    if (GetFileDates(volume, folderId, targetName, &created, &modified) == 0 &&
        GetFileDates(volume, folderId, tempName, &c2, &m2) == 0) {
      SetFileDates(volume, folderId, tempName, created, m2);
    }
  }
  if (haveBackup) {
    // The previous file stays beside the new one under the backup name. When it was renamed but the
    // new file cannot take the plan's name, both files stay where they are and the user is told:
    // neither the previous contents nor the new ones are lost.
    err = tb::HRename(volume, folderId, targetName, backup);
    if (err != tb::noErr) return err;  // nothing changed
    err = tb::HRename(volume, folderId, tempName, targetName);
    if (err != tb::noErr) {
      if (tempKept != nullptr) *tempKept = true;
      tb::HSyncFolder(volume, folderId);
      TellBothFilesKept(targetName, tempName, backup, err);
      return err;
    }
  } else {
    // The contents change places in one step, so that a failure leaves the old file whole; the
    // temporary name then holds the old contents, which go.
    tb::FSSpec tempSpec{}, targetSpec{};
    err = tb::FSMakeFSSpec(volume, folderId, tempName, &tempSpec);
    if (err == tb::noErr) err = tb::FSMakeFSSpec(volume, folderId, targetName, &targetSpec);
    if (err == tb::noErr) err = tb::FSpExchangeFiles(&tempSpec, &targetSpec);
    if (err == tb::noErr) {
      tb::HDelete(volume, folderId, tempName);
      setTypes(targetName);
    } else {
      // A file system that cannot exchange contents (network and FAT volumes refuse it, and some
      // refuse a rename onto a taken name too): the old file steps aside under a free name, the new
      // one takes the plan's name, and only then does the old one go. When the new file cannot take
      // the name, the old one gets it back; when that fails too, both stay and the user is told.
      unsigned char aside[256] = {};
      err = FreeSiblingName(volume, folderId, targetName, aside);
      if (err == tb::noErr) err = tb::HRename(volume, folderId, targetName, aside);
      if (err != tb::noErr) return err;  // nothing changed
      err = tb::HRename(volume, folderId, tempName, targetName);
      if (err == tb::noErr) {
        tb::HDelete(volume, folderId, aside);
      } else if (tb::HRename(volume, folderId, aside, targetName) != tb::noErr) {
        if (tempKept != nullptr) *tempKept = true;
        tb::HSyncFolder(volume, folderId);
        TellBothFilesKept(targetName, tempName, aside, err);
        return err;
      }
    }
  }
  if (err != tb::noErr) return err;
  tb::HSyncFolder(volume, folderId);
  tb::FlushVol(nullptr, volume);
  return 0;
}

int16_t CheckDbBeforeSave() {
  if (!gCheckDbBeforeSave) return 2;
  // The whole database is checked: pending input does not cut this check short.
  TimeStampOff();
  const int32_t bad = CheckElemCheckSums(nullptr, false);
  TimeStampOn();
  if (bad <= 0) return 2;
  // The records were repaired; the user decides whether to save them. The program is never ended
  // here: ending it would lose the plan that is being saved.
  const int16_t item = StopAlertNum(1310, bad);
  return item == 1 || item == 3 ? 3 : 2;
}

namespace {

// Writes the plan with the floor plan's database current.
bool SavePlanFileInPlanContext(tb::WindowPtr window, int16_t volume, int32_t folderId,
                               const unsigned char* fileName, int16_t fileKind) {
  ResetUndoLog();  // saving discards every undo step
  const char docShare = static_cast<char>(ShareMode());

  // A shared project file is never overwritten by a plain plan.
  int16_t ref = 0;
  if (tb::HOpenDF(volume, folderId, fileName, tb::fsRdPerm, &ref) == tb::noErr) {
    PlanFileHeader old{};
    const bool read = ReadPlanFileHeader(ref, &old) == 0;
    tb::FSClose(ref);
    SetSwapOnRead(false);
    if (read && old.shareKind == 'P' && fileKind != 10) {
      StopAlertInd(557, 1, nullptr, false);
      return false;
    }
  }

  unsigned char tempName[256] = {};
  int16_t tempRef = 0;
  if (CreateTempFile(volume, folderId, tempName, &tempRef) != tb::noErr) return false;
  bool tempKept = false;
  const PlanStreamState saved = SavePlanStream();
  ResetPlanStream();
  SetPlanRefNum(tempRef);
  CompactPlanDb(false);
  int16_t err = 0;
  if (CheckDbBeforeSave() == 3) err = 3;
  if (err == 0 && IsPrevVersionKind(fileKind) && !ConfirmPrevVersionLosses()) err = 3;
  PlanFileHeader header{};
  const bool archive = IsArchiveKind(fileKind);
  bool tables = false;
  if (archive) {
    tables = AllocUsedPartFlags();
    ClearMissingPartCount();
  }
  // A member's copy saved as a plain plan or archive leaves its own marks out of the file.
  const ProjectShareHooks& share = GetProjectShareHooks();
  const bool copySave = docShare == 'C' && !(fileKind >= 10 && fileKind <= 13);
  if (err == 0 && copySave && share.beforeCopySave != nullptr) share.beforeCopySave();
  if (err == 0) {
    err = WritePlanFileSections(fileName, fileKind, fileKind >= 10 && fileKind <= 13 ? docShare : 0, &header,
                                reinterpret_cast<tb::GrafPtr>(window));
  }
  if (copySave && share.afterCopySave != nullptr) share.afterCopySave();
  FreeUsedPartFlags(tables, false, nullptr);
  // Library files that were not found are left out: the user decides whether to keep the archive.
  if (err == 0 && archive && MissingPartCount() > 0 && !StopAlert696()) err = 3;
  if (err == 0) {
    tb::OSType type = 0, creator = 0;
    int32_t t = 0, c = 0;
    if (GetFileKindInfo(fileKind, nullptr, nullptr, &c, &t, nullptr)) {
      type = static_cast<tb::OSType>(t);
      creator = static_cast<tb::OSType>(c);
    }
    if (fileKind != 10) UnmarkInUse();
    err = SafeReplaceFile(volume, folderId, tempRef, fileName, tempName, type, creator, fileKind, &tempKept);
    tempRef = 0;
  }
  RestorePlanStream(saved);
  if (err != 0) {
    if (tempRef != 0) tb::FSClose(tempRef);
    // A new file kept beside the backup holds the only copy of the saved plan: it stays, and the user
    // was told where.
    if (!tempKept) tb::HDelete(volume, folderId, tempName);
    if (err != 3) {
      gLastSaveError = err;
      if (!tempKept) {
        char cname[64] = "";
        PStrToC(fileName, cname, sizeof cname);
        ErrorAlertFile(kSaveErrList, 5, err, cname);
      }
    }
    return false;
  }
  if (fileKind != 10) {
    // Saved under the document's own kind (and its shared-project kind), the window takes the new
    // name and the plan counts as unchanged; a copy of another kind leaves both as they were.
    const bool ownKind = fileKind == GetWinDocKind(window) && !IsArchiveKind(fileKind);
    const char docShareKind = fileKind >= 10 && fileKind <= 13 ? docShare : 0;
    if (ownKind && header.shareKind == docShareKind) {
      char cname[32];
      PStrToC(fileName, cname, sizeof cname);
      SetWinDocTitle(window, cname, cname);
      UpdWinDocSpec(window, false);
      UpdDocTitles(window);
    }
    MarkFileInUse(volume, folderId, fileName);
    SetPlanWinTitle(CurStoryInfo().current);
    if (ownKind) {
      ResetWinModCounts();
      SetDocChanged(window, false);
      ClearWinChanged(window);
    }
  }
  return true;
}

}  // namespace

bool SavePlanFileIn(tb::WindowPtr window, int16_t volume, int32_t folderId, const unsigned char* fileName,
                    int16_t fileKind, bool noRedraw) {
  (void)noRedraw;
  gLastSaveError = 0;
  if (window == nullptr) window = FindWin(kPlanWinKind);
  if (window == nullptr || GetWinKind(window) != kPlanWinKind || fileName == nullptr || fileName[0] == 0 ||
      fileName[0] > 31) {
    tb::SysBeep(1);
    return false;
  }
  // A save chosen while a section window is in front (or from a command working in one) writes the
  // floor plan's database, not the section's, and the section windows as they are on the screen:
  // their databases go to their files first, and the plan's context is current for the save.
  WriteOpenSectWindows();
  if (EnterPlanWinContext() != 0) {
    tb::SysBeep(1);
    return false;
  }
  const bool saved = SavePlanFileInPlanContext(window, volume, folderId, fileName, fileKind);
  LeavePlanWinContext();
  return saved;
}

bool SaveListPlanDataIn(int16_t volume, int32_t folderId, const unsigned char* fileName, int16_t fileKind) {
  gLastSaveError = 0;
  if (fileName == nullptr || fileName[0] == 0 || fileName[0] > 31) return false;
  unsigned char tempName[256] = {};
  int16_t tempRef = 0;
  if (CreateTempFile(volume, folderId, tempName, &tempRef) != tb::noErr) return false;
  bool tempKept = false;
  const PlanStreamState saved = SavePlanStream();
  ResetPlanStream();
  SetPlanRefNum(tempRef);
  const StoryInfo& stories = CurStoryInfo();
  PlanHeaderArgs args{};
  args.fileKind = 7;
  args.fileType = kFileTypeListData;
  args.sourceKind = 4;
  args.fileName = fileName;
  args.bottomStory = stories.first;
  args.topStory = stories.last;
  args.currentStory = stories.current;
  int16_t err = WritePlanHeader(args, nullptr);
  if (err == 0) err = WriteAttrSects();
  if (err == 0) err = WriteFontTableSect();
  if (err == 0) err = WriteSettingSects(false);
  if (err == 0) err = WriteMark(kSectSeparator);
  if (err == 0) err = WriteStoryList();
  if (err == 0) err = WriteElemTables(ShareMode() != 0);
  if (err == 0) err = WriteRecordHeap();
  if (err == 0) err = WriteMark(kSectEnd);
  if (err == 0) {
    int32_t t = 0, c = 0;
    GetFileKindInfo(fileKind, nullptr, nullptr, &c, &t, nullptr);
    err = SafeReplaceFile(volume, folderId, tempRef, fileName, tempName, static_cast<tb::OSType>(t),
                          static_cast<tb::OSType>(c), fileKind, &tempKept);
    tempRef = 0;
  }
  RestorePlanStream(saved);
  if (err != 0) {
    if (tempRef != 0) tb::FSClose(tempRef);
    if (!tempKept) tb::HDelete(volume, folderId, tempName);
    gLastSaveError = err;
    if (!tempKept) {
      char cname[64] = "";
      PStrToC(fileName, cname, sizeof cname);
      ErrorAlertFile(kSaveErrList, 5, err, cname);
    }
    return false;
  }
  return true;
}

bool SaveListPlanData(const unsigned char* fileName, int16_t fileKind) {
  int16_t volume = 0;
  int32_t folderId = 0;
  // The folder of the kind: a list window has no document folder of its own.
  if (!GetCurFileRef(fileKind, &volume, &folderId)) {
    tb::SysBeep(1);
    return false;
  }
  return SaveListPlanDataIn(volume, folderId, fileName, fileKind);
}

bool SavePlanFile(tb::WindowPtr window, const unsigned char* fileName, int16_t fileKind, bool noRedraw) {
  if (window == nullptr) window = FindWin(kPlanWinKind);
  int16_t volume = 0;
  int32_t folderId = 0;
  unsigned char name[256] = {};
  // The folder last used for the kind, else the folder of the window's own document.
  if (GetCurFileRef(fileKind, &volume, &folderId)) return SavePlanFileIn(window, volume, folderId, fileName, fileKind, noRedraw);
  if (window == nullptr || !GetWinDocSpec(window, &volume, &folderId, name)) {
    tb::SysBeep(1);
    return false;
  }
  return SavePlanFileIn(window, volume, folderId, fileName, fileKind, noRedraw);
}

int16_t WriteDbTempFile(int16_t id, bool sectionWindow) { return WriteDbTempFileOfSet(id, sectionWindow, 0); }

int16_t WriteDbTempFileOfSet(int16_t id, bool sectionWindow, int16_t nameKind) {
  if (DbWinKind() != (sectionWindow ? kSectionWinKind : kFloorPlanWinKind)) return 0;
  unsigned char name[64] = {};
  if (sectionWindow) GetStoryTempName(name, id, nameKind);
  else GetGlobalTempName(name);
  const PlanStreamState saved = SavePlanStream();
  ResetPlanStream();
  int16_t ref = 0;
  int16_t err = OpenDbTempFile(name, true, &ref);
  char planFile[256] = {}, planTitle[256] = {};
  unsigned char planName[256] = {};
  if (err == 0) {
    SetPlanRefNum(ref);
    PlanHeaderArgs args{};
    const StoryInfo& stories = CurStoryInfo();
    if (sectionWindow) {
      args.fileKind = 7;
      args.fileType = kFileTypeSectTemp;
      args.sourceKind = 2;
      args.bottomStory = args.topStory = args.currentStory = id;
    } else {
      const char share = static_cast<char>(ShareMode());
      args.fileKind = share == 'P' ? 10 : share == 'C' ? 11 : 7;
      args.fileType = kFileTypeGlobalTemp;
      // The plan the data belong to, so that a recovery open finds its names and its folder again.
      tb::WindowPtr plan = FindWin(kPlanWinKind);
      if (plan != nullptr) {
        GetWinFileName(plan, planFile, planTitle);
        args.docTitle = planTitle;
        if (!GetWinDocSpec(plan, &args.planVolume, &args.planDirId, planName)) {
          args.planVolume = 0;
          args.planDirId = 0;
          const size_t n = std::strlen(planFile) < 31 ? std::strlen(planFile) : 31;
          planName[0] = static_cast<unsigned char>(n);
          std::memcpy(planName + 1, planFile, n);
        }
        args.planName = planName;
      }
      args.shareKind = share;
      args.bottomStory = stories.first;
      args.topStory = stories.last;
      args.currentStory = stories.current;
    }
    err = WritePlanHeader(args, nullptr);
    if (sectionWindow) {
      if (err == 0) err = WriteSectWinRecord();
      if (err == 0) err = WriteSettingSects(true);
    } else {
      if (err == 0) err = WriteAttrSects();
      if (err == 0) err = WriteSettingSects(false);
      if (err == 0) err = WriteStoryList();
    }
    if (err == 0) err = WriteElemTables(false);
    if (err == 0) err = WriteRecordHeap();
    if (err == 0 && !sectionWindow) err = WritePlanTextSect();
    if (err == 0) err = WriteMark(kSectEnd);
    int32_t end = 0;
    if (err == 0 && tb::GetFPos(ref, &end) == tb::noErr) tb::SetEOF(ref, end);
    const tb::OSErr closeErr = tb::FSClose(ref);
    if (err == 0) err = closeErr;
  }
  RestorePlanStream(saved);
  if (err != 0) ErrorAlert(kSaveErrList, sectionWindow ? 1 : 4, err);
  return err;
}
