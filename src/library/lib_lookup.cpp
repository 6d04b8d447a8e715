/*
 * Answers a script's or editor's questions about library files by name. A name is tried first
 * against the loaded parts, then against the other library files; FindScriptSource looks before
 * both for text held in an open window. During a run the opened marks on parts and files make a
 * second lookup of the same file fail, and names found nowhere gather in gNotFound;
 * ResetLibFileMarks clears both and belongs before a new run. An open window can also be written
 * out as a temporary file, which DeleteTempLibFile removes after use.
 */
#include "library/lib_lookup.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/memory_blocks.h"
#include "base/string_compare.h"
#include "dialogs/alerts.h"
#include "library/editor/lib_sect_writers.h"
#include "library/lib_files.h"
#include "library/loaded_lib.h"
#include "library/script_globals.h"
#include "base/file_layer.h"
#include "windows/doc_titles.h"
#include "windows/text_win_cmds.h"
#include "windows/window_list.h"

namespace {

constexpr int16_t kNameClashAlert = 766;
// Buffers of kNameMax + 1 bytes hold such a name with either its terminating zero or its length
// byte.
constexpr size_t kNameMax = 31;
constexpr WinKind kWinKindScriptText = 44;  // a QZL text window
constexpr WinKind kWinKindEditor = 50;      // the library part editor
constexpr int16_t kScriptTextFileKind = 28;

// Empty until SetLibLookupHooks is called, so a hook is tested for null before it is used.
LibLookupHooks gHooks{};
// The names a script asked for in this run that the library lacks, each once.
std::vector<std::string> gNotFound;

// Cuts at the last dot only: "a.b.c" gives "a.b". A name whose only dot comes first, like ".abc",
// stays whole rather than becoming empty.
std::string WithoutExt(const char* fileName) {
  const std::string s = fileName;
  const size_t dot = s.rfind('.');
  return dot == std::string::npos || dot == 0 ? s : s.substr(0, dot);
}

// The part (any kind, not missing) of that file name; a name without extension also finds the part
// whose file is that name with its extension.
int32_t PartOfFileName(const char* fileName) {
  // The whole name has priority. A name with a dot ends here, found or not, so "Chair.x" never
  // matches a part file "Chair.y", while "Chair" goes on to the loop and matches the first part in
  // list order.
  const int32_t exact = FindLibPartByFileName(fileName, false);
  if (exact > 0 || std::strchr(fileName, '.') != nullptr) return exact;
  const int32_t count = CountLoadedLibParts();
  LoadedLibPartInfo p{};
  for (int32_t i = 1; i <= count; ++i) {
    if (!GetLoadedLibPart(i, &p) || (p.flags & kLibPartMissing) != 0 || p.fileName[0] == '\0') continue;
    if (EqualStrNoCase(WithoutExt(p.fileName).c_str(), fileName)) return i;
  }
  return 0;
}

// The other library file of that file name, or of that title (its name without extension): its
// index + 1.
int32_t OtherFileOfName(const char* fileName, int16_t* volume, int32_t* folderId) {
  // Must come before the copy below, which would cut a longer name to 31 characters and could then
  // find a different file.
  if (std::strlen(fileName) > kNameMax) return 0;
  char name[kNameMax + 1];
  std::snprintf(name, sizeof name, "%s", fileName);
  const int32_t found = FindLibFile(name, nullptr, volume, folderId);
  if (found > 0) return found;
  return FindLibFile(name, fileName, volume, folderId);
}

// out needs room for 32 bytes; a longer name is cut without notice.
void CopyCName(char* out, const char* name) {
  if (out != nullptr) std::snprintf(out, kNameMax + 1, "%.31s", name);
}

}  // namespace

void SetLibLookupHooks(const LibLookupHooks& hooks) { gHooks = hooks; }

// Starts a new run: files opened in the last one can be found again and missing names are reported
// again. Only the opened bit of a part's flags is cleared, the others are kept.
void ResetLibFileMarks() {
  gNotFound.clear();
  ClearLibFileMarks();
  const int32_t count = CountLoadedLibParts();
  LoadedLibPartInfo p{};
  for (int32_t i = 1; i <= count; ++i) {
    if (GetLoadedLibPart(i, &p) && (p.flags & kLibPartOpened) != 0) {
      SetLoadedLibPartFlags(i, static_cast<uint16_t>(p.flags & ~kLibPartOpened));
    }
  }
}

// Searches in the same order as FindLibFileForScript, so the mark lands on the very entry that the
// next lookup tests.
void MarkLibFileOpened(const char* fileName) {
  if (fileName == nullptr || fileName[0] == '\0') return;
  const int32_t part = PartOfFileName(fileName);
  LoadedLibPartInfo p{};
  if (part > 0 && GetLoadedLibPart(part, &p)) {
    SetLoadedLibPartFlags(part, static_cast<uint16_t>(p.flags | kLibPartOpened));
    return;
  }
  MarkLibFileAt(OtherFileOfName(fileName, nullptr, nullptr));
}

// False has three meanings: an empty name, a file already marked opened, or a name found nowhere.
// *notFoundOut is set only for the last, and only the first time in a run: asking twice for a
// missing "A" gives true, then false. The place stays 0, 0 whenever the result is false.
bool FindLibFileForScript(const char* fileName, int16_t* volumeOut, int32_t* folderIdOut, bool* notFoundOut) {
  if (notFoundOut != nullptr) *notFoundOut = false;
  if (volumeOut != nullptr) *volumeOut = 0;
  if (folderIdOut != nullptr) *folderIdOut = 0;
  if (fileName == nullptr || fileName[0] == '\0') return false;
  const int32_t part = PartOfFileName(fileName);
  LoadedLibPartInfo p{};
  if (part > 0 && GetLoadedLibPart(part, &p)) {
    // An opened part ends the search; another library file of the same name is not tried in its
    // stead.
    if ((p.flags & kLibPartOpened) != 0) return false;
    if (volumeOut != nullptr) *volumeOut = p.vRefNum;
    if (folderIdOut != nullptr) *folderIdOut = p.dirID;
    return true;
  }
  int16_t volume = 0;
  int32_t folderId = 0;
  const int32_t other = OtherFileOfName(fileName, &volume, &folderId);
  if (other > 0) {
    bool opened = false;
    GetLibFileAt(other, nullptr, nullptr, nullptr, &opened);
    if (opened) return false;
    if (volumeOut != nullptr) *volumeOut = volume;
    if (folderIdOut != nullptr) *folderIdOut = folderId;
    return true;
  }
  // The answer is true for a name noted earlier, hence the negation below.
  const bool known = AddNotFoundName(fileName);
  if (notFoundOut != nullptr) *notFoundOut = !known;
  return false;
}

// Unlike FindLibFileForScript, this ignores the opened marks and notes no missing name.
// fileNameOut needs 64 bytes.
bool LibFileNameForScript(const char* name, char* fileNameOut) {
  if (fileNameOut != nullptr) fileNameOut[0] = '\0';
  if (name == nullptr || name[0] == '\0') return false;
  const int32_t part = PartOfFileName(name);
  LoadedLibPartInfo p{};
  if (part > 0 && GetLoadedLibPart(part, &p)) {
    if (fileNameOut != nullptr) std::snprintf(fileNameOut, 64, "%s", p.fileName);
    return true;
  }
  const int32_t other = OtherFileOfName(name, nullptr, nullptr);
  char fileName[kNameMax + 1] = {};
  if (other == 0 || !GetLibFileAt(other, fileName, nullptr, nullptr, nullptr)) return false;
  if (fileNameOut != nullptr) std::snprintf(fileNameOut, 64, "%s", fileName);
  return true;
}

// True when the name was in the list already, false when it has just been added; null adds
// nothing.
bool AddNotFoundName(const char* name) {
  if (name == nullptr) return false;
  for (const std::string& n : gNotFound) {
    if (EqualStrNoCase(n.c_str(), name)) return true;
  }
  gNotFound.emplace_back(name);
  return false;
}

void DisposeNotFoundNames() { gNotFound.clear(); }
int32_t CountNotFoundNames() { return static_cast<int32_t>(gNotFound.size()); }

bool FindOpenScriptText(const char* fileName, int16_t scriptKind, tb::Handle* textOut, uint32_t* typeOut,
                        double* globalsOut) {
  if (textOut != nullptr) *textOut = nullptr;
  if (typeOut != nullptr) *typeOut = 0;
  // The globals are copied before the search, so the caller has them even when the result is
  // false. globalsOut needs room for kScriptGlobalBytes.
  if (globalsOut != nullptr) std::memcpy(globalsOut, ScriptGlobals(), kScriptGlobalBytes);
  if (fileName == nullptr || gHooks.openScriptText == nullptr) return false;
  tb::Handle text = nullptr;
  uint32_t type = 0;
  if (!gHooks.openScriptText(fileName, scriptKind, &text, &type)) return false;
  // The text handle passes to the caller; when the caller wants none, it is disposed here so that
  // it does not leak.
  if (textOut != nullptr) *textOut = text;
  else DisposeHdl(text);
  if (typeOut != nullptr) *typeOut = type;
  return true;
}

// An open window's text wins over the file on disk, whatever the opened marks say. It comes with
// volume and folder 0, the form of place that TempPartFromOpenWin accepts.
bool FindScriptSource(const char* fileName, int16_t* volumeOut, int32_t* folderIdOut, tb::Handle* textOut,
                      uint32_t* typeOut, bool* notFoundOut, int16_t scriptKind) {
  if (notFoundOut != nullptr) *notFoundOut = false;
  if (FindOpenScriptText(fileName, scriptKind, textOut, typeOut, nullptr)) {
    if (volumeOut != nullptr) *volumeOut = 0;
    if (folderIdOut != nullptr) *folderIdOut = 0;
    return true;
  }
  return FindLibFileForScript(fileName, volumeOut, folderIdOut, notFoundOut);
}

// The result is an index into the loaded part list, counted from 1, or 0 with all outputs cleared.
// fileNameOut needs 32 bytes.
int32_t FindObjectPartByName(const char* title, int16_t* volumeOut, int32_t* folderIdOut, char* fileNameOut) {
  if (volumeOut != nullptr) *volumeOut = 0;
  if (folderIdOut != nullptr) *folderIdOut = 0;
  CopyCName(fileNameOut, "");
  const int32_t index = FindLibPartByName(title, kLibKindObject, true);
  LoadedLibPartInfo p{};
  if (index < 1 || !GetLoadedLibPart(index, &p)) return 0;
  if (volumeOut != nullptr) *volumeOut = p.vRefNum;
  if (folderIdOut != nullptr) *folderIdOut = p.dirID;
  CopyCName(fileNameOut, p.fileName);
  return index;
}

// A title, when given, decides the part search alone; fileName then serves only the search of the
// other files. *indexOut counts from 1 in the part list or, when *isFileOut is true, in the list
// of other files, so the two outputs must be read together.
bool FindLibPartOrFile(const char* fileName, const char* title, int32_t* indexOut, bool* isFileOut) {
  if (indexOut != nullptr) *indexOut = 0;
  if (isFileOut != nullptr) *isFileOut = false;
  int32_t part = 0;
  if (title != nullptr) part = FindLibPartByName(title, 0, false);
  else if (fileName != nullptr) part = FindLibPartByFileName(fileName, false);
  if (part > 0) {
    if (indexOut != nullptr) *indexOut = part;
    return true;
  }
  char name[kNameMax + 1] = {};
  if (fileName != nullptr) CopyCName(name, fileName);
  // name may have been cut to 31 characters above, so an overlong name is refused before it can
  // match another file.
  if ((title != nullptr && std::strlen(title) > kNameMax) || (fileName != nullptr && std::strlen(fileName) > kNameMax)) {
    return false;
  }
  const int32_t other = FindLibFile(name, title, nullptr, nullptr);
  if (other == 0) return false;
  if (indexOut != nullptr) *indexOut = other;
  if (isFileOut != nullptr) *isFileOut = true;
  return true;
}

// Not a truth value: 0 means a picture, 1 another type, and any other value is the error that kept
// the type from being read. Callers compare with 0.
int16_t IsPictureFile(int16_t volume, int32_t folderId, const unsigned char* name) {
  if (name == nullptr) return tb::paramErr;
  tb::FInfo info{};
  const tb::OSErr err = tb::HGetFInfo(volume, folderId, name, &info);
  if (err != tb::noErr) return err;
  return IsPictureFileType(info.fdType) ? 0 : 1;
}

bool IsPictureFileType(tb::OSType type) {
  static constexpr tb::OSType kPictureTypes[] = {tb::FourCC("BMP "), tb::FourCC("PICT"), tb::FourCC("GIFF"),
                                                 tb::FourCC("TIFF"), tb::FourCC("JPEG")};
  for (const tb::OSType t : kPictureTypes) {
    if (type == t) return true;
  }
  return false;
}

// Steps through the pictures: pass a negative number first, then the last result, until -1 comes
// back. Results count from 0 but the file list from 1, so after = 4 looks next at i = 5, which is
// entry 6. The type is read from disk at each step, and a file that cannot be read is skipped.
int32_t NextLibPictureFile(char* nameOut, int32_t after, bool byFileName, int16_t* volumeOut, int32_t* folderIdOut) {
  const int32_t count = CountLibFiles();
  for (int32_t i = after < 0 ? 0 : after + 1; i < count; ++i) {
    char fileName[kNameMax + 1] = {};
    int16_t volume = 0;
    int32_t folderId = 0;
    if (!GetLibFileAt(i + 1, fileName, &volume, &folderId, nullptr)) continue;
    unsigned char name[kNameMax + 1] = {};
    name[0] = static_cast<unsigned char>(std::strlen(fileName));
    std::memcpy(name + 1, fileName, name[0]);
    if (IsPictureFile(volume, folderId, name) != 0) continue;
    if (nameOut != nullptr) {
      if (byFileName) CopyCName(nameOut, fileName);
      else GetLibFileTitle(i + 1, nameOut);
    }
    if (volumeOut != nullptr) *volumeOut = volume;
    if (folderIdOut != nullptr) *folderIdOut = folderId;
    return i;
  }
  return -1;
}

// True means the caller may go on. The first part with this search kind and file name decides: in
// the same folder it is the same file and no question is asked; elsewhere the alert is shown, and
// only answer 1 gives false.
bool CheckLibPartNameClash(int16_t searchKind, int16_t volume, int32_t folderId, const char* fileName) {
  if (fileName == nullptr || fileName[0] == '\0') return true;
  // Parts are compared by volume and folder, so a working directory reference has to be turned
  // into that pair first.
  ResolveWDRef(&volume, &folderId);
  const int32_t count = CountLoadedLibParts();
  LoadedLibPartInfo p{};
  for (int32_t i = 1; i <= count; ++i) {
    if (!GetLoadedLibPart(i, &p) || p.searchKind != searchKind || !EqualStrNoCase(p.fileName, fileName)) continue;
    if (p.vRefNum == volume && p.dirID == folderId) return true;
    return DoAlertText(kNameClashAlert, kNoteAlertKind, p.title, p.fileName, nullptr, true) != 1;
  }
  return true;
}

// A folder other than 0 means the place is already complete. If the working directory cannot be
// read, both values stay as they were.
void ResolveWDRef(int16_t* volume, int32_t* folderId) {
  if (volume == nullptr || folderId == nullptr || *folderId != 0) return;
  tb::WDPBRec pb{};
  pb.ioVRefNum = *volume;
  if (tb::PBGetWDInfoSync(&pb) != tb::noErr) return;
  *volume = pb.ioWDVRefNum;
  *folderId = pb.ioWDDirID;
}

tb::WindowPtr OpenWinOfPartName(const char* name) {
  if (name == nullptr || name[0] == '\0') return nullptr;
  // Only a name without a dot may match a window's file name with its extension left off, the same
  // rule as in PartOfFileName.
  const bool plain = std::strchr(name, '.') == nullptr;
  const int32_t count = CountWinList();
  for (int32_t i = 0; i < count; ++i) {
    tb::WindowPtr window = GetWinListWindow(i);
    const WinKind kind = GetWinKind(window);
    if (kind != kWinKindEditor && kind != kWinKindScriptText) continue;
    char fileName[kNameMax + 1] = {};
    GetWinFileName(window, fileName, nullptr);
    if (fileName[0] == '\0') continue;
    if (EqualStrNoCase(fileName, name) || (plain && EqualStrNoCase(WithoutExt(fileName).c_str(), name))) return window;
  }
  return nullptr;
}

// Takes only a spec with a name but no place (volume and folder 0). On success spec points at the
// temporary file; on every failure it is unchanged, because the work is done in a local copy.
bool TempPartFromOpenWin(tb::FSSpec* spec) {
  if (spec == nullptr || spec->vRefNum != 0 || spec->parID != 0 || spec->name[0] == 0 || spec->name[0] > kNameMax) {
    return false;
  }
  const std::string wanted(reinterpret_cast<const char*>(spec->name + 1), spec->name[0]);
  tb::WindowPtr window = OpenWinOfPartName(wanted.c_str());
  if (window != nullptr) {
    const WinKind kind = GetWinKind(window);
    // The part editor's window writes its part into the temporary folder itself.
    if (kind == kWinKindEditor) {
      tb::FSSpec made{};
      if (!EditorTempPart(window, &made)) return false;
      *spec = made;
      return true;
    }
    tb::FSSpec made{};
    if (tb::FindFolder(0, tb::kTemporaryFolderType, true, &made.vRefNum, &made.parID) != tb::noErr) return false;
    std::memcpy(made.name, spec->name, static_cast<size_t>(spec->name[0]) + 1);
    int32_t creator = 0, type = 0;
    // The saved file needs the type and creator of a script text, so without them nothing is
    // written.
    if (!GetFileKindInfo(kScriptTextFileKind, nullptr, nullptr, &creator, &type, nullptr)) return false;
    if (SaveTextWinFile(window, &made, type, creator, nullptr) != tb::noErr) return false;
    *spec = made;
    return true;
  }
  return false;
}

// 0 also covers a null spec and one that already has a place, where there is nothing to make. Any
// failure to write the file is reported as fnfErr too.
int16_t MakeTempPartOfWin(tb::FSSpec* spec) {
  if (spec == nullptr || spec->vRefNum != 0 || spec->parID != 0) return 0;
  return TempPartFromOpenWin(spec) ? 0 : tb::fnfErr;
}

// Deletes whatever file spec names, so it belongs only after a call that put a temporary file
// there. Clearing the place makes a second call do nothing, and the kept name lets the spec be
// used for MakeTempPartOfWin again.
void DeleteTempLibFile(tb::FSSpec* spec) {
  if (spec == nullptr || (spec->vRefNum == 0 && spec->parID == 0)) return;
  tb::FSpDelete(spec);
  spec->vRefNum = 0;
  spec->parID = 0;
}

// Gives a length-prefixed name, empty when no plan window is open. nameOut needs 64 bytes: the
// length and up to 63 characters, with no terminating zero.
void CopyDocName(unsigned char* nameOut) {
  if (nameOut == nullptr) return;
  nameOut[0] = 0;
  tb::WindowPtr plan = FindWin(kWinKindPlan);
  if (plan == nullptr) return;
  char fileName[64] = {};
  GetWinFileName(plan, fileName, nullptr);
  const size_t n = strnlen(fileName, 63);
  nameOut[0] = static_cast<unsigned char>(n);
  std::memcpy(nameOut + 1, fileName, n);
}
