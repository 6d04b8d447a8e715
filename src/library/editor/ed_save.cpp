#include "library/editor/ed_save.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/draw_modes.h"
#include "base/file_layer.h"
#include "base/screen_mapping.h"
#include "base/string_compare.h"
#include "base/temp_names.h"
#include "database/sym2d_layout.h"
#include "dialogs/alerts.h"
#include "dialogs/error_alerts.h"
#include "dialogs/files/file_dialogs.h"
#include "geom/transformations.h"
#include "library/editor/ed_cell_edit.h"
#include "library/editor/ed_dialog.h"
#include "library/editor/ed_runs.h"
#include "library/editor/ed_sym_views.h"
#include "library/editor/ed_texts.h"
#include "library/editor/lib_sect_writers.h"
#include "library/lib_copy.h"
#include "library/lib_load.h"
#include "library/lib_lookup.h"
#include "library/lib_preview.h"
#include "library/loaded_lib.h"
#include "library/par_lists.h"
#include "library/room_stamp_part.h"
#include "plandraw/symbol_data.h"
#include "plandraw/symbol_draw.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/quickdraw.h"
#include "settings/lib_default_recs.h"
#include "shell/editor_hooks.h"
#include "windows/doc_titles.h"
#include "windows/put_files.h"
#include "windows/save_contents.h"
#include "windows/text_win_doc.h"
#include "windows/view_contexts.h"
#include "windows/window_images.h"
#include "windows/window_list.h"
#include "windows/window_records.h"

namespace ed_save {
namespace {

constexpr int16_t kAlertScript2DError = 763;
constexpr int16_t kAlertScript3DError = 764;
constexpr int16_t kAlertPropError = 765;
constexpr int16_t kAlertUIError = 767;
constexpr int16_t kAlertVLError = 768;
constexpr int16_t kAlertReplaceBinary = 809;
constexpr int16_t kAlertConvertBinary = 810;
constexpr int16_t kSaveErrorList = 708;
constexpr int16_t kTextNotDone = 5;
constexpr int16_t kTextMemory = 7;
constexpr int16_t kTextWrite = 10;
constexpr int16_t kPlanWinKind = 20;

EdBatchSettings gBatch{};
EdPartSavedProc gPartSaved = nullptr;

LibEditRec* Rec() {
  LibEditHdl h = CurEdRec();
  return h != nullptr ? *h : nullptr;
}

bool NoSolid(int16_t kind) { return kind == 6 || (kind >= 8 && kind <= 12); }

std::string PName(const unsigned char* p) {
  return p != nullptr ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : std::string();
}

// The tags that the save's own writers produce (sub-index 0 or 1 of the old file are replaced).
bool IsWrittenTag(uint32_t tag) {
  switch (tag) {
    case kSect2DDR: case kSect2DSC: case kSect3DBN: case kSect3DSC: case kSectCTXT: case kSectGIFF:
    case kSectHEAD: case kSectPARD: case kSectPRSC: case kSectUISC: case kSectVLSC:
      return true;
    default:
      return false;
  }
}

// A section of the old file copied under the same tag and sub-index: a headed one's data (its head
// checked against the old directory first) under a new head; any other tag's bytes as its directory
// entry frames them, byte for byte.
int16_t CopyOldSect(int16_t srcRef, int16_t refNum, LibPartFileHeader* header, tb::Handle directory,
                    const LibSectDirEntry& old) {
  LibSectDirEntry entry{};
  int32_t copied = 0;
  if (!IsLibSectHeaded(old.tag)) {
    if (tb::GetFPos(refNum, &entry.offset) != tb::noErr) return tb::ioErr;
    const int16_t err = CopyLibSect(srcRef, nullptr, old.tag, old.subIndex, refNum, &copied, true);
    if (err != 0 || copied <= 0) return err;
    entry.tag = old.tag;
    entry.subIndex = old.subIndex;
    entry.flags = old.flags;
    entry.length = copied;
    return AddLibSectDir(entry, header, directory) ? 0 : -1;
  }
  int16_t err = BeginLibSect(refNum, &entry.offset, &entry.length);
  if (err != 0) return err;
  entry.tag = old.tag;
  entry.subIndex = old.subIndex;
  entry.flags = old.flags;
  err = CopyLibSect(srcRef, nullptr, old.tag, old.subIndex, refNum, &copied, true);
  if (err != 0) copied = 0;
  const int16_t end = EndLibSect(refNum, &entry, copied, header, directory, -1);
  return err != 0 ? err : end;
}

// Takes a text window's pending edits into its text (the value list and comment windows).
void TakeTextEdits(int16_t slot) {
  LibEditRec* r = Rec();
  if (r == nullptr) return;
  tb::WindowPtr w = r->subWins[slot];
  if (w != nullptr && GetWinListIndex(w) >= 0 && IsTextWin(w)) StoreTextWinSlice(w);
}

int16_t WriteOwnText(int16_t refNum, LibPartFileHeader* header, tb::Handle directory, uint32_t tag, int16_t slot,
                     tb::Handle LibEditRec::*text, uint8_t flags) {
  TakeTextEdits(slot);
  LibEditRec* r = Rec();
  if (r == nullptr) return -1;
  tb::Handle h = r->*text;
  LibSectDirEntry old{};
  const bool hadOld = r->sectDir != nullptr && FindLibSect(tag, 0, r->sectDir, &old) && old.length > 0;
  // An emptied text is not written; without a text only the old file's section is kept.
  if (h != nullptr && tb::GetHandleSize(h) <= 0) return 0;
  if (h == nullptr && !hadOld) return 0;
  LibSectDirEntry entry{};
  int16_t err = BeginLibSect(refNum, &entry.offset, &entry.length);
  if (err != 0) return err;
  entry.tag = tag;
  entry.flags = flags;
  int32_t len = 0;
  if (h != nullptr) {
    err = WriteTextHdlAsDos(refNum, h, &len);
  } else {
    err = CopyLibSect(0, &r->partFile, tag, 0, refNum, &len, true);
  }
  if (err != 0) len = 0;
  const int16_t end = EndLibSect(refNum, &entry, len, header, directory, -1);
  return err != 0 ? err : end;
}

// The note of a saved script that fails its check (skipped in a batch run).
void NoteFailedCheck(int16_t alert) {
  if (!gBatch.active) NoteAlertId(alert);
}

// The checks of the saved file's scripts, each while its section is in the new directory and every
// earlier check passed.
bool CheckSavedScripts(tb::WindowPtr window, const tb::FSSpec& saved, tb::Handle directory) {
  struct Check {
    uint32_t tag;
    int16_t which;
    int16_t alert;
  };
  const Check checks[] = {{kSect3DSC, 3, kAlertScript3DError}, {kSect2DSC, 2, kAlertScript2DError},
                          {kSectPRSC, 1, kAlertPropError},     {kSectUISC, 4, kAlertUIError},
                          {kSectVLSC, 5, kAlertVLError}};
  for (const Check& c : checks) {
    LibSectDirEntry e{};
    if (!FindLibSect(c.tag, 0, directory, &e)) continue;
    if (!CheckPartScripts(window, &saved, false, c.which, true, false)) {
      NoteFailedCheck(c.alert);
      return false;
    }
  }
  return true;
}

void RedrawPlanWins() {
  for (int32_t i = 0; i < CountWinList(); ++i) {
    tb::WindowPtr w = GetWinListWindow(i);
    if (GetWinKind(w) == kPlanWinKind) SetWinRebuild(w, 1);
  }
}

// The file name without what follows its last dot (the window's title).
std::string TitleOf(const std::string& fileName) {
  const size_t dot = fileName.find_last_of('.');
  return dot != std::string::npos && dot > 0 ? fileName.substr(0, dot) : fileName;
}

}  // namespace
}  // namespace ed_save

// The library takes the saved part: loaded again where it was entered (its placed elements bound
// anew), else entered; the tool defaults of an object, door, window or lamp take its parameters; a
// room stamp part becomes the room tool's. While the library copy is in use the file goes to its
// other side too (a part saved in the copy back to its library folder, one saved in a library folder
// into the copy), so that the next load from either finds the saved part. True when the placed
// elements must be drawn again.
bool RegisterSavedPart(const tb::FSSpec& saved, int16_t fileKind, int16_t defaultsKind) {
  int16_t partKind = 0;
  bool isNew = false;
  const int32_t index = ReloadLibPart(saved, &partKind, &isNew);
  if (index <= 0) return false;
  CarrySavedFile(saved);
  if (fileKind >= 22 && fileKind <= 25) {
    // The tools' defaults hold the part's own parameters, as the elements they place keep them: its
    // sizes A and B are left out.
    tb::Handle records = nullptr;
    GetLibPartParList(index, nullptr, false, &records, nullptr, nullptr, false);
    if (records != nullptr) {
      SetLibDefault(defaultsKind, records, &index, nullptr);
      tb::DisposeHandle(records);
    }
    if (fileKind == 22 || fileKind == 25) ResetObjLibDefaults(defaultsKind, false);
    return true;
  }
  if (fileKind == 26) {
    TakeRoomStampPart(index);
    return true;
  }
  return false;
}


EdBatchSettings& EdBatch() { return ed_save::gBatch; }

void PreviewStartTransf(int16_t partKind, Transf* start) {
  // Doors and windows are modelled with their height along y, as they lie in their wall's plane;
  // their preview stands them up as the wall does (a quarter turn about x).
  if (partKind == 1 || partKind == 2) MakeRotXTransf(start, 1.5707963267948966);
  else InitTransf(start);
}

namespace ed_save {
namespace {

// The picture of a view window drawn into the preview's square; with option 8 of a batch run it
// becomes the picture window's image (which the picture section writes) and nil is returned.
tb::Handle PreviewOfView(tb::WindowPtr view) {
  if (view == nullptr || GetEditorHooks().winPicture == nullptr) return nullptr;
  tb::PicHandle shot = GetEditorHooks().winPicture(view);
  if (shot == nullptr) return nullptr;
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::SetPort(view);
  const tb::Rect frame{0, 0, kEdPreviewSize, kEdPreviewSize};
  tb::PicHandle preview = tb::OpenPicture(&frame);
  if (preview != nullptr) {
    tb::DrawPicture(shot, &frame);
    tb::ClosePicture();
  }
  tb::SetPort(saved);
  tb::KillPicture(shot);
  if (preview != nullptr && gBatch.active && (gBatch.options & kEdBatchKeepPicture) != 0) {
    if (tb::WindowPtr pictureWin = Rec()->subWins[kEdSubPicture]) {
      SaveWinImage(pictureWin, preview);
      return nullptr;
    }
  }
  return reinterpret_cast<tb::Handle>(preview);
}

}  // namespace
}  // namespace ed_save

tb::Handle MakePreviewPict(tb::WindowPtr editor, bool forObjects, bool forDoorsWindows) {
  LibEditRec* r = ed_save::Rec();
  if (editor == nullptr || r == nullptr) return nullptr;
  const int16_t kind = r->partKind;
  const bool want = (forObjects && (kind == 3 || kind == 4)) || (forDoorsWindows && (kind == 1 || kind == 2));
  if (!want) return nullptr;
  // The part's 3D view shows its model fitted; its picture, drawn into the preview's square. Alerts
  // are off for the run (nor does the 3D window start the report window afresh).
  const bool wereOff = MessagesOff() != 0;
  SetMessagesOff(true);
  Transf start{};
  PreviewStartTransf(kind, &start);
  tb::WindowPtr view = RunPart3D(editor, -1, true, &start);
  SetMessagesOff(wereOff);
  SetCurrEditor(editor, false);
  return ed_save::PreviewOfView(view);
}

namespace ed_save {
namespace {

// A 2D drawing (symbol data) as a picture of the preview's square: the drawing's box with a margin
// fitted into it, its proportions kept, drawn in an offscreen world so that the screen shows none
// of it. Nil for a drawing without a header or when no picture could be made.
tb::PicHandle DrawingToPict(tb::Handle drawing, int16_t partKind) {
  SymbolHeader header{};
  if (drawing == nullptr || !GetSymbolHeader(drawing, &header)) return nullptr;
  if (!(header.box.xMin <= header.box.xMax && header.box.yMin <= header.box.yMax)) return nullptr;
  Transf tr{};
  const Coord origin{0.0, 0.0};
  BuildSymbolTransf(&origin, &tr, 0.0, 1.0, 1.0);
  const Box box = PreviewBox(header.box, tr, true);
  const tb::Rect frame{0, 0, kEdPreviewSize, kEdPreviewSize};
  tb::Rect view = frame;
  tb::InsetRect(&view, 4, 4);
  tb::GWorldPtr world = nullptr;
  if (tb::NewGWorld(&world, 32, &frame, nullptr, nullptr, 0) != 0 || world == nullptr) return nullptr;
  tb::CGrafPtr savePort = nullptr;
  tb::GDHandle saveDev = nullptr;
  tb::GetGWorld(&savePort, &saveDev);
  tb::SetGWorld(world, nullptr);
  const ScreenMappingRec savedMapping = ScreenMapping();
  const uint8_t savedTarget = gDrawTarget(), savedRecording = gRecording();
  double scaleH = 1.0, scaleV = 1.0, originX = 0.0, originY = 0.0;
  PreviewMapping(box, view, &scaleH, &scaleV, &originX, &originY);
  SetScreenMapping(scaleH, scaleV, originX, originY);
  gDrawTarget() = kTargetScreen;
  gRecording() = 0;
  // The drawers leave out what lies outside the drawing rectangle: it is the preview's square.
  const tb::Rect savedDrawRect = gDrawRect();
  gDrawRect() = frame;
  // Arcs and lines are cut to the model rectangle shown: one that holds the whole square.
  const Box savedShown = ShownRect();
  const double side = std::max(box.xMax - box.xMin, box.yMax - box.yMin);
  ShownRect() = Box{box.xMin - side, box.yMin - side, box.xMax + side, box.yMax + side};
  tb::PicHandle picture = tb::OpenPicture(&frame);
  if (picture != nullptr) {
    tb::EraseRect(&frame);
    tb::GrafPtr port = nullptr;
    tb::GetPort(&port);
    // Drawn as into a picture: the offscreen port's visible region does not cut the records.
    const uint8_t savedToPicture = gDrawToPicture();
    gDrawToPicture() = 1;
    DrwSymbolRecs(port, drawing, &tr, SnapRef{0, 0, 0, 0}, 1, 1, true, false, partKind, 0);
    gDrawToPicture() = savedToPicture;
    tb::ClosePicture();
  }
  ShownRect() = savedShown;
  gDrawRect() = savedDrawRect;
  gRecording() = savedRecording;
  gDrawTarget() = savedTarget;
  ScreenMapping() = savedMapping;
  tb::SetGWorld(savePort, saveDev);
  tb::DisposeGWorld(world);
  return picture;
}

}  // namespace
}  // namespace ed_save

tb::Handle MakePreview2DPict(tb::WindowPtr editor, int16_t* runResultOut) {
  if (runResultOut != nullptr) *runResultOut = 0;
  LibEditRec* r = ed_save::Rec();
  if (editor == nullptr || r == nullptr || r->partKind == 7) return nullptr;
  const int16_t kind = r->partKind;
  // The 2D script's drawing, run quietly (its view is not shown).
  int16_t ran = 0;
  tb::Handle drawing = RunPart2D(editor, -1, true, true, &ran);
  SetCurrEditor(editor, false);
  if (runResultOut != nullptr) *runResultOut = ran;
  if (drawing == nullptr) return nullptr;
  tb::PicHandle preview = ed_save::DrawingToPict(drawing, kind);
  tb::DisposeHandle(drawing);
  if (preview != nullptr && ed_save::gBatch.active && (ed_save::gBatch.options & kEdBatchKeepPicture) != 0) {
    if (tb::WindowPtr pictureWin = ed_save::Rec()->subWins[kEdSubPicture]) {
      SaveWinImage(pictureWin, preview);
      return nullptr;
    }
  }
  return reinterpret_cast<tb::Handle>(preview);
}

bool ChooseBatchListFile() {
  using namespace ed_save;
  EndBatchListFile(false);
  if (gBatch.listMode == 1 || gBatch.scriptList) {
    const char* offer = gBatch.scriptList ? "ScriptList" : "ParList";
    unsigned char name[64] = {};
    name[0] = static_cast<unsigned char>(std::strlen(offer));
    std::memcpy(name + 1, offer, name[0]);
    if (!PutFileDlg(kEdBatchListKind, name, 0)) return false;
    int16_t vol = 0;
    int32_t dir = 0;
    GetDirRefLoc(kEdBatchListKind, &vol, &dir);
    int32_t creator = 0, type = 0;
    GetFileKindInfo(kEdBatchListKind, nullptr, nullptr, &creator, &type, nullptr);
    int16_t ref = 0;
    if (!MyHOpenPutFile(vol, dir, name, creator, type, &ref)) return false;
    gBatch.listRef = ref;
    return true;
  }
  if (gBatch.listMode != 2) return false;
  const int16_t kinds[] = {kEdBatchListKind};
  int16_t kind = 0, fileRef = 0;
  if (!GetFileDlg(1, kinds, 0, &kind, &fileRef)) return false;
  tb::FSSpec spec{};
  FileRefToSpec(fileRef, &spec);
  FreeFileRef(&fileRef);
  int16_t ref = 0;
  int16_t err = tb::HOpenDF(spec.vRefNum, spec.parID, spec.name, tb::fsRdPerm, &ref);
  int32_t size = 0;
  if (err == 0) err = tb::GetEOF(ref, &size);
  // The list is read whole: a file larger than any list of the library's parts is refused.
  if (err == 0 && (size < 0 || size > kEdListFileMax)) err = tb::ioErr;
  std::vector<char> bytes(static_cast<size_t>(err == 0 ? size : 0));
  if (err == 0 && size > 0) {
    int32_t n = size;
    err = tb::FSRead(ref, &n, bytes.data());
    if (err == 0 && n != size) err = tb::eofErr;
  }
  if (ref != 0) tb::FSClose(ref);
  tb::Handle text = err == 0 ? MakeListText(bytes.data(), size) : nullptr;
  if (err == 0 && text == nullptr) err = tb::memFullErr;
  if (err != 0) {
    ErrorAlertFile(kSaveErrorList, kTextNotDone, err, PName(spec.name).c_str());
    return false;
  }
  gBatch.listText = text;
  return true;
}

int16_t EndBatchListFile(bool keep) {
  using namespace ed_save;
  int16_t err = 0;
  if (gBatch.listRef != 0) err = ClosePutFile(gBatch.listRef, keep);
  gBatch.listRef = 0;
  if (gBatch.listText != nullptr) tb::DisposeHandle(gBatch.listText);
  gBatch.listText = nullptr;
  return err;
}

int16_t Write2DDRSect(int16_t refNum, LibPartFileHeader* header, tb::Handle directory) {
  LibEditRec* r = ed_save::Rec();
  if (r == nullptr || r->symbolData == nullptr || tb::GetHandleSize(r->symbolData) <= 0) return 0;
  LibSectDirEntry entry{};
  int16_t err = BeginLibSect(refNum, &entry.offset, &entry.length);
  if (err != 0) return err;
  entry.tag = kSect2DDR;
  int32_t n = tb::GetHandleSize(r->symbolData);
  const int8_t state = tb::HGetState(r->symbolData);
  tb::HLock(r->symbolData);
  const int32_t want = n;
  err = tb::FSWrite(refNum, &n, *r->symbolData);
  tb::HSetState(ed_save::Rec()->symbolData, state);
  if (err == 0 && n != want) err = tb::ioErr;
  const int16_t end = EndLibSect(refNum, &entry, err == 0 ? n : 0, header, directory, kLibFileVersion);
  return err != 0 ? err : end;
}

int16_t WriteVLSCSect(int16_t refNum, LibPartFileHeader* header, tb::Handle directory) {
  LibEditRec* r = ed_save::Rec();
  if (r == nullptr) return -1;
  return ed_save::WriteOwnText(refNum, header, directory, kSectVLSC, kEdSubVLScript, &LibEditRec::scriptVL,
                               r->scriptFlags[kEdFlagVL]);
}

int16_t WriteCTXTSect(int16_t refNum, LibPartFileHeader* header, tb::Handle directory) {
  return ed_save::WriteOwnText(refNum, header, directory, kSectCTXT, kEdSubComment, &LibEditRec::comment, 0);
}

int16_t WriteGIFFSect(int16_t refNum, LibPartFileHeader* header, tb::Handle directory, tb::Handle picture) {
  LibEditRec* r = ed_save::Rec();
  if (r == nullptr) return -1;
  tb::Handle image = r->subWins[kEdSubPicture] != nullptr ? GetWinImage(r->subWins[kEdSubPicture]) : nullptr;
  if (image == nullptr) image = picture;
  if (image == nullptr) {
    // Nothing new to show: the old preview stays as it was.
    LibSectDirEntry old{};
    if (r->sectDir == nullptr || !FindLibSect(kSectGIFF, 0, r->sectDir, &old) || old.length <= 0) return 0;
    int16_t src = 0;
    if (tb::HOpenDF(r->partFile.vRefNum, r->partFile.parID, r->partFile.name, tb::fsRdPerm, &src) != tb::noErr) return 0;
    const int16_t err = ed_save::CopyOldSect(src, refNum, header, directory, old);
    tb::FSClose(src);
    return err;
  }
  int32_t size = 0;
  tb::Handle gif = nullptr;
  int16_t err = EncodeGIFPict(image, &size, &gif, 8, 0);
  if (err != 0) {
    if (gif != nullptr) tb::DisposeHandle(gif);
    return err;
  }
  LibSectDirEntry entry{};
  err = BeginLibSect(refNum, &entry.offset, &entry.length);
  if (err == 0) {
    entry.tag = kSectGIFF;
    int32_t n = gif != nullptr ? size : 0;
    if (n > 0) {
      tb::HLock(gif);
      err = tb::FSWrite(refNum, &n, *gif);
      if (err == 0 && n != size) err = tb::ioErr;
    }
    const int16_t end = EndLibSect(refNum, &entry, err == 0 ? n : 0, header, directory, -1);
    if (err == 0) err = end;
  }
  if (gif != nullptr) tb::DisposeHandle(gif);
  return err;
}

int16_t CopyOtherSects(int16_t refNum, LibPartFileHeader* header, tb::Handle directory) {
  LibEditRec* r = ed_save::Rec();
  if (r == nullptr || r->sectDir == nullptr) return 0;
  const int32_t n = tb::GetHandleSize(r->sectDir) / kLibDirEntrySize;
  std::vector<LibSectDirEntry> old(static_cast<size_t>(std::max<int32_t>(n, 0)));
  if (n > 0) std::memcpy(old.data(), *r->sectDir, static_cast<size_t>(n) * kLibDirEntrySize);
  LibSectDirEntry probe{};
  const bool wroteGIFF = FindLibSect(kSectGIFF, 255, directory, &probe);
  std::vector<LibSectDirEntry> copy;
  for (const LibSectDirEntry& e : old) {
    if (e.tag == 0 || e.length <= 0) continue;
    if (ed_save::IsWrittenTag(e.tag) && e.subIndex <= 1) continue;
    // An old picture gives way to a new preview only.
    if (e.tag == kSectPICT && e.subIndex <= 1 && wroteGIFF) continue;
    LibSectDirEntry have{};
    if (FindLibSect(e.tag, e.subIndex, directory, &have)) continue;
    copy.push_back(e);
  }
  if (copy.empty()) return 0;
  int16_t src = 0;
  const tb::FSSpec spec = ed_save::Rec()->partFile;
  int16_t err = tb::HOpenDF(spec.vRefNum, spec.parID, spec.name, tb::fsRdPerm, &src);
  if (err != tb::noErr) return err;
  for (const LibSectDirEntry& e : copy) {
    err = ed_save::CopyOldSect(src, refNum, header, directory, e);
    if (err != 0) break;
  }
  tb::FSClose(src);
  return err;
}

void MarkEmptySymbol() {
  LibEditRec* r = ed_save::Rec();
  if (r == nullptr) return;
  // The symbol holds no element when its header counts none (or there is no whole header).
  int64_t elements = 0;
  if (r->symbolData != nullptr && tb::GetHandleSize(r->symbolData) >= static_cast<int32_t>(sizeof(Sym2DHeader))) {
    Sym2DHeader head{};
    std::memcpy(&head, *r->symbolData, sizeof head);
    for (int32_t c : head.counts) elements += std::max<int32_t>(c, 0);
  }
  if (elements > 0) return;
  r->parHeader[3] = 1;
}

bool AbortEdSave(int16_t err, int16_t textIndex, tb::Handle oldText, bool paramsAdded, tb::Handle picture) {
  LibEditRec* r = ed_save::Rec();
  if (r != nullptr && (oldText != nullptr || paramsAdded)) {
    if (oldText != nullptr) {
      if (r->script3D != nullptr) tb::DisposeHandle(r->script3D);
      ed_save::Rec()->script3D = oldText;
    }
  }
  if (picture != nullptr) tb::DisposeHandle(picture);
  SaveAsBinary3D() = false;
  if (!ed_save::gBatch.active) StopAlertInd(ed_save::kSaveErrorList, textIndex, nullptr, err, true);
  return false;
}

bool SaveEdPart(tb::WindowPtr window, const unsigned char* name) {
  using namespace ed_save;
  if (window == nullptr || name == nullptr || name[0] == 0 || name[0] > 31) return SaveAsBinary3D() = false;
  const std::string fileName = PName(name);
  if (!IsSafeTempName(fileName.c_str())) return SaveAsBinary3D() = false;
  LibEditHdl rec = GetEditorRec(window);
  if (rec == nullptr) return SaveAsBinary3D() = false;
  int16_t vol = 0;
  int32_t dir = 0;
  GetDirRefLoc((*rec)->folderKind, &vol, &dir);
  // 1. A loaded part of that kind and file name in another folder: the note asks.
  if (!CheckLibPartNameClash((*rec)->defaultsKind, vol, dir, fileName.c_str())) return SaveAsBinary3D() = false;
  // 2. The editor current, its list settled.
  if (!SetCurrEditor(window, false)) return SaveAsBinary3D() = false;
  EndEdCellEdit();
  SelectParRow(-1, false);
  FixDupParNames();
  GetNominalTexts();
  LibEditRec* r = Rec();
  const int16_t partKind = r->partKind;
  // 3. Rooms and property-script parts have no 3D body to convert.
  if (NoSolid(partKind)) SaveAsBinary3D() = false;
  if (SaveAsBinary3D() && (r->runFlags & 0x1001cu) != 0 && CautionAlertId(kAlertConvertBinary) != 1) {
    return SaveAsBinary3D() = false;
  }
  // 5 (planned first, since the 2D run of step 4 gives the preview from the 2D drawing). A batch
  // run makes a preview only when option 8 is set or the part has no picture of its own (every part
  // has a picture window, so the rule taken as "no preview with a picture window" would leave the
  // preview options nothing to do). Option 4 takes the 2D script's drawing (not for macros); else
  // options 1 and 2 ask for a 3D preview of their kinds.
  bool want3DPreview = false, want2DPreview = false;
  tb::WindowPtr pictureWin = r->subWins[kEdSubPicture];
  const bool hasPicture = pictureWin != nullptr && GetWinImage(pictureWin) != nullptr;
  if (pictureWin != nullptr) RestoreWinImageState(GetWinImage(pictureWin));
  if (gBatch.active && ((gBatch.options & kEdBatchKeepPicture) != 0 || !hasPicture)) {
    want2DPreview = (gBatch.options & kEdBatchPreview2D) != 0 && partKind != 7;
    want3DPreview = !want2DPreview && (gBatch.options & (kEdBatchObjects | kEdBatchOpenings)) != 0;
  }
  // 4. The 2D script is run (shown in the 2D view for a preview of its drawing); an error asks (a
  // batch run goes on).
  int16_t runResult = 0;
  tb::Handle preview = nullptr;
  if (want2DPreview) {
    preview = MakePreview2DPict(window, &runResult);
  } else {
    tb::Handle drawing = RunPart2D(window, -1, true, true, &runResult);
    if (drawing != nullptr) tb::DisposeHandle(drawing);
  }
  SetCurrEditor(window, false);
  r = *rec;
  if (runResult != 0 && !gBatch.active && CautionAlertId(kAlertScript2DError) == 2) {
    if (preview != nullptr) tb::DisposeHandle(preview);
    return SaveAsBinary3D() = false;
  }
  // 6. The record stays put while the save writes from it.
  const int8_t lockState = tb::HGetState(reinterpret_cast<tb::Handle>(rec));
  tb::HLock(reinterpret_cast<tb::Handle>(rec));
  r = *rec;
  if (r->symbolData == nullptr) {
    r->symbolData = tb::NewHandle(0);
    if (r->symbolData == nullptr) {
      tb::HSetState(reinterpret_cast<tb::Handle>(rec), lockState);
      return AbortEdSave(kLibPartNoMemory, kTextMemory, nullptr, false, preview);
    }
  }
  // The symbol is what the symbol window shows now (it took the loaded symbol's elements).
  if (const int16_t collected = Collect2DSymbol(r->symbolData); collected != 0) {
    tb::HSetState(reinterpret_cast<tb::Handle>(rec), lockState);
    return AbortEdSave(collected, kTextMemory, nullptr, false, preview);
  }
  // 7. The planned 3D preview; a symbol without elements marks the part.
  if (want3DPreview) {
    preview = MakePreviewPict(window, (gBatch.options & kEdBatchObjects) != 0, (gBatch.options & kEdBatchOpenings) != 0);
    SetCurrEditor(window, false);
    r = *rec;
  }
  if (EdOptByte(r) == 0) MarkEmptySymbol();
  // 8. The temporary name in the target folder; replacing the source of a binary part asks first.
  tb::FSSpec temp{};
  temp.vRefNum = vol;
  temp.parID = dir;
  GetTempSaveName(temp.name);
  if (SaveAsBinary3D() && r->subWins[kEdSub3DView] != nullptr && r->partFile.vRefNum == vol &&
      r->partFile.parID == dir && EqualStrNoCase(PName(r->partFile.name).c_str(), fileName.c_str()) &&
      CautionAlertId(kAlertReplaceBinary) != 2) {
    if (preview != nullptr) tb::DisposeHandle(preview);
    tb::HSetState(reinterpret_cast<tb::Handle>(rec), lockState);
    return SaveAsBinary3D() = false;
  }
  // 9. The temporary file; a failure stops without an alert.
  int16_t ref = 0;
  if (ReplaceFile(&temp, &ref, static_cast<int32_t>(r->fileType), static_cast<int32_t>(r->creator)) != 0) {
    if (ref != 0) tb::FSClose(ref);
    tb::FSpDelete(&temp);
    if (preview != nullptr) tb::DisposeHandle(preview);
    tb::HSetState(reinterpret_cast<tb::Handle>(rec), lockState);
    return SaveAsBinary3D() = false;
  }
  // 10. Header and directory (room for every old section), then the sections in their order.
  LibPartFileHeader header{};
  tb::Handle newDir = nullptr;
  const int32_t oldCount = r->sectDir != nullptr ? tb::GetHandleSize(r->sectDir) / kLibDirEntrySize : 0;
  int16_t err = InitEditedPartHeader(&header, &newDir, TitleOf(fileName).c_str(), oldCount, rec);
  if (err == 0) err = tb::SetEOF(ref, 0);
  if (err == 0) {
    std::vector<uint8_t> zeros(static_cast<size_t>(kLibHeaderSize + tb::GetHandleSize(newDir)), 0);
    int32_t n = static_cast<int32_t>(zeros.size());
    err = tb::SetFPos(ref, tb::fsFromStart, 0);
    if (err == 0) err = tb::FSWrite(ref, &n, zeros.data());
  }
  tb::Handle oldText = nullptr;
  bool paramsAdded = false;
  const bool fromModel = SaveAsBinary3D() && (*rec)->subWins[kEdSub3DView] != nullptr;
  if (err == 0) err = Write2DDRSect(ref, &header, newDir);
  if (err == 0) err = Write3DSCSect(ref, &header, newDir, &oldText, &paramsAdded);
  if (err == 0) err = Write2DSCSect(ref, &header, newDir);
  if (err == 0) err = WritePRSCSect(ref, &header, newDir);
  if (err == 0) err = WriteUISCSect(ref, &header, newDir);
  if (err == 0) err = WriteVLSCSect(ref, &header, newDir);
  if (err == 0) err = WriteCTXTSect(ref, &header, newDir);
  if (err == 0) err = WritePARDSect(ref, &header, newDir);
  if (err == 0) err = WriteGIFFSect(ref, &header, newDir, preview);
  if (err == 0) err = Write3DBNSect(ref, &header, newDir, fromModel);
  if (err == 0) err = CopyOtherSects(ref, &header, newDir);
  if (err == 0) err = WriteLibPartDir(ref, &header, newDir);
  if (preview != nullptr) tb::DisposeHandle(preview);
  // 11, 12. The first error deletes the temporary file; else it replaces the target.
  if (err == 0) err = FinishReplaceFile(&temp, ref, name);
  else tb::FSClose(ref);
  if (err != 0) {
    tb::FSpDelete(&temp);
    if (newDir != nullptr) tb::DisposeHandle(newDir);
    tb::HSetState(reinterpret_cast<tb::Handle>(rec), lockState);
    return AbortEdSave(err, kTextWrite, oldText, paramsAdded, nullptr);
  }
  // 13. An older temporary part file of this editor goes.
  DeleteTempPartFile(rec);
  // 14. The record follows the new file.
  r = *rec;
  tb::FSSpec saved{};
  saved.vRefNum = vol;
  saved.parID = dir;
  std::memcpy(saved.name, name, static_cast<size_t>(name[0]) + 1);
  r->originKind = r->partFileKind;
  r->partFile = saved;
  if (r->sectDir != nullptr) tb::DisposeHandle(r->sectDir);
  r->sectDir = newDir;
  r->fileHeader = header;
  const int16_t docKind = GetWinDocKind(window);
  SetDirRefLoc(r->folderKind, vol, dir);
  if (docKind > 0 && docKind <= kLastFixedDirRef) SetDirRefLoc(docKind, vol, dir);
  SetWinDocTitle(window, fileName.c_str(), TitleOf(fileName).c_str());
  UpdWinDocSpec(window, false);
  UpdDocTitles(window);
  // 15. A 3D text replaced by the binary form is shown; the old one is not needed any more.
  const bool replaced3D = oldText != nullptr;
  if (oldText != nullptr) tb::DisposeHandle(oldText);
  if (tb::WindowPtr w3 = (*rec)->subWins[kEdSub3DScript]; (paramsAdded || replaced3D) && w3 != nullptr) {
    NewTextWinTE(w3, 46);
  }
  // 16, 17. The saved scripts checked from the new file; when they pass, the library takes it.
  const int16_t fileKind = (*rec)->partFileKind;
  const int16_t defaultsKind = (*rec)->defaultsKind;
  bool changed = false;
  if (CheckSavedScripts(window, saved, (*rec)->sectDir)) changed = RegisterSavedPart(saved, fileKind, defaultsKind);
  SetCurrEditor(window, false);
  // 18. The placed parts drawn anew.
  tb::HSetState(reinterpret_cast<tb::Handle>(rec), lockState);
  // The placed parts drawn anew; the 3D model's bodies of the part are stale as a whole, so the
  // element change log stops and the next model build is a full one.
  if (changed) {
    RedrawPlanWins();
    if (gPartSaved != nullptr) gPartSaved();
  }
  ClearWinChanged(window);
  SetEdSubWinsChanged(window, false);
  SaveAsBinary3D() = false;
  return true;
}

int CompareLibPartNames(int32_t a, int32_t b) {
  if (a == b) return 0;
  LoadedLibPartInfo pa{}, pb{};
  GetLoadedLibPart(a, &pa);
  GetLoadedLibPart(b, &pb);
  return CompareStrNoCase(pa.fileName, pb.fileName);
}

tb::WindowPtr SaveTargetEditor(tb::WindowPtr window) {
  if (window == nullptr) return nullptr;
  const int16_t kind = GetWinKind(window);
  if (kind == kEditorWinKind) return window;
  tb::WindowPtr owner = GetLinkedWin(window);
  if (owner != nullptr && GetWinKind(owner) == kEditorWinKind) return owner;
  return nullptr;
}

bool SaveEditorWin(tb::WindowPtr window, bool saveAs) {
  tb::WindowPtr editor = SaveTargetEditor(window);
  LibEditHdl rec = GetEditorRec(editor);
  if (rec == nullptr) return false;
  char fileName[32] = "", title[32] = "";
  GetWinFileName(editor, fileName, title);
  unsigned char pname[64] = {};
  const tb::FSSpec source = (*rec)->partFile;
  // The part's own file, unless it is a temporary one or Save As asks for a name.
  const bool known = !saveAs && source.name[0] != 0 && (*rec)->originKind == (*rec)->partFileKind &&
                     !IsTempFolderPlace(source.vRefNum, source.parID);
  if (known) {
    std::memcpy(pname, source.name, static_cast<size_t>(source.name[0]) + 1);
    SetDirRefLoc((*rec)->folderKind, source.vRefNum, source.parID);
  } else {
    const char* proposal = fileName[0] != '\0' ? fileName : title;
    const size_t n = std::min<size_t>(std::strlen(proposal), 31);
    pname[0] = static_cast<unsigned char>(n);
    std::memcpy(pname + 1, proposal, n);
    const int16_t docKind = GetWinDocKind(editor);
    bool offer = false, binary = false;
    SaveAsBinary3D() = false;
    if (!CanStore3DBinary(editor, &offer)) return false;
    if (!PutPartEditorDlg(editor, docKind, offer, pname, &binary)) return false;
    SaveAsBinary3D() = binary;
    int16_t vol = 0;
    int32_t dir = 0;
    GetDirRefLoc(docKind > 0 && docKind <= kLastFixedDirRef ? docKind : kDefaultDirRef, &vol, &dir);
    SetDirRefLoc((*rec)->folderKind, vol, dir);
  }
  return SaveEdPart(editor, pname);
}

void InstallEdSave() { SetLibPartSaveProcs(SaveTargetEditor, SaveEditorWin); }

void SetEdPartSavedProc(EdPartSavedProc proc) { ed_save::gPartSaved = proc; }
