/*
 * Counts the placed elements that use a library part, makes renamed copies of part files, and
 * drives the editing of a part in its partner program. An edit first decides between the part
 * itself and a copy; a copy is written, titled, loaded and given to the selected elements before
 * its path goes over the link. The functions pass the choice along through *chosenPart, which is
 * replaced only once the new part is loaded. Changed files are read back either directly after the
 * link call or when the dialog filter sees the program resume.
 */
#include "library/lib_part_edit.h"

#include <cstring>
#include <string>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "base/memory_blocks.h"
#include "dialogs/alerts.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "database/record_store.h"
#include "library/eval_cache.h"
#include "library/lib_part_data.h"
#include "library/lib_part_file.h"
#include "library/lib_settings_apply.h"
#include "library/lib_settings_dlgs.h"
#include "library/loaded_lib.h"
#include "platform/toolbox/windows.h"
#include "platform/toolbox/files.h"
#include "shell/dde_link.h"

namespace {

constexpr uint32_t kSuspendResumeMessage = 1;  // in the top byte of an operating-system event
constexpr uint32_t kResumeFlag = 1;
constexpr int16_t kCopyNameDlg = 1103;
constexpr int16_t kCopyNameItem = 5;
constexpr int16_t kNameTakenAlert = 827;
// Longest name or title in bytes without the closing zero; the buffers are one byte larger.
constexpr size_t kCopyNameMax = 31;

// Other kinds give an empty type. Callers keep to 1 to 4: CountPartUses checks the range, and
// SwitchSelectedUsers is reached only for a part with a nonzero count.
ElemTypeCode KindElemType(int16_t kind) {
  switch (kind) {
    case 1: return kDoorType;
    case 2: return kWindType;
    case 3: return kSymbType;
    case 4: return kLightType;
    default: return ElemTypeCode{};
  }
}

}  // namespace

int32_t CountPartUses(int32_t partIndex) {
  LoadedLibPartInfo info{};
  // An index of 0 or less, a part that is not loaded and a kind outside 1 to 4 all count as
  // unused, so CopyLibPartForEdit lets them through without asking.
  if (partIndex <= 0 || !GetLoadedLibPart(partIndex, &info) || info.kind < 1 || info.kind > 4) return 0;
  const ElemTypeCode type = KindElemType(info.kind);
  const int32_t count = GetElemCount(type, nullptr, false);
  int32_t uses = 0;
  for (int32_t i = 1; i <= count; ++i) {
    const ElemHead* head = GetElemRec(type, i);
    if (head == nullptr || head->state <= 0) continue;
    int32_t part = 0;
    // Doors and windows share the Wind record, objects and lamps the Symb record; the library
    // index must be read through the matching layout.
    if (info.kind <= 2) {
      Wind w;
      std::memcpy(&w, head, sizeof w);
      part = w.libInd;
    } else {
      Symb s;
      std::memcpy(&s, head, sizeof s);
      part = s.libInd;
    }
    if (part == partIndex) ++uses;
  }
  return uses;
}

void PartCopyTitle(const char* name, char* title) {
  const size_t length = name != nullptr ? strnlen(name, kCopyNameMax) : 0;
  size_t keep = length;
  // Searching from the end removes only the last extension: "Oak.v2.gsm" gives "Oak.v2". For
  // ".gsm" nothing would be left, so keep returns to the full length and the title is ".gsm".
  for (size_t i = length; i > 0; --i) {
    if (name[i - 1] == '.') {
      keep = i - 1;
      break;
    }
  }
  if (keep == 0) keep = length;
  std::memset(title, 0, kCopyNameMax + 1);
  if (keep > 0) std::memcpy(title, name, keep);
}

bool IsPartCopyNameFree(int16_t volume, int32_t folderId, const char* oldName, const char* name) {
  // The scan stops at 32 bytes, so a result of 32 means too long. That case returns before strchr
  // and strcmp, which need a terminated string.
  const size_t length = name != nullptr ? strnlen(name, kCopyNameMax + 1) : 0;
  if (length == 0 || length > kCopyNameMax || std::strchr(name, '/') != nullptr) return false;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  if (oldName != nullptr && std::strcmp(name, oldName) == 0) return false;
  // The File Manager finds a name also in another case: such a file is taken too.
  unsigned char pName[64] = {};
  pName[0] = static_cast<unsigned char>(length);
  std::memcpy(pName + 1, name, length);
  tb::CInfoPBRec pb{};
  pb.hFileInfo.ioNamePtr = pName;
  pb.hFileInfo.ioVRefNum = volume;
  pb.hFileInfo.ioDirID = folderId;
  // Only "file not found" proves the name free; success or any other error, such as an unreadable
  // folder, counts as taken.
  if (tb::PBGetCatInfoSync(&pb) != tb::fnfErr) return false;
  if (FindLibPartByFileName(name, true) != 0) return false;
  // The library finds a part by its title: a copy titled as a loaded part would be taken for it.
  char title[kCopyNameMax + 1] = {};
  PartCopyTitle(name, title);
  // Names that differ only in extension collide here: with a loaded part titled "Oak", both
  // "Oak.a" and "Oak.b" are refused.
  return FindLibPartByName(title, 0, true) == 0;
}

namespace {

constexpr int16_t kEditOrCopyAlert = 1102;
constexpr int16_t kCopyFailedAlert = 1105;
constexpr int16_t kEditItself = 1;
constexpr int16_t kEditCopy = 2;
constexpr int16_t kSetLibPart = 1238;    // the element's library-part index

// Copies the part's file under newName in its folder and titles the copy; the copy's index in the
// library, or 0 with no copy left behind.
int32_t MakePartCopy(const LoadedLibPartInfo& info, const char* newName) {
  unsigned char oldP[64] = {}, newP[64] = {};
  // Cut to 63 so that the length byte and the name fit the 64-byte Pascal string.
  const size_t oldLength = strnlen(info.fileName, 63), newLength = std::strlen(newName);
  oldP[0] = static_cast<unsigned char>(oldLength);
  std::memcpy(oldP + 1, info.fileName, oldLength);
  newP[0] = static_cast<unsigned char>(newLength);
  std::memcpy(newP + 1, newName, newLength);
  tb::FSSpec from{}, to{};
  if (tb::FSMakeFSSpec(info.vRefNum, info.dirID, oldP, &from) != tb::noErr) return 0;
  // For a new file the File Manager reports fnfErr yet still fills in the spec. Success would mean
  // that the file exists, and it must not be overwritten.
  if (tb::FSMakeFSSpec(info.vRefNum, info.dirID, newP, &to) != tb::fnfErr) return 0;
  if (CopyFileForks(&from, &to, true) != 0) {
    tb::FSpDelete(&to);
    return 0;
  }
  // A byte copy still carries the old part's title, under which the library would take it for the
  // old part: the copy gets its own before it is entered.
  char title[kCopyNameMax + 1] = {};
  PartCopyTitle(newName, title);
  int32_t copy = 0;
  if (SetLibPartTitle(info.vRefNum, info.dirID, newP, title) == 0) {
    copy = LoadLibPartFile(info.vRefNum, info.dirID, newName, title, info.searchKind);
  }
  LoadedLibPartInfo loaded{};
  // A positive index is not proof enough: the entry must carry the new file name in the same
  // folder, otherwise the elements would be switched to a different part.
  if (copy > 0 && (!GetLoadedLibPart(copy, &loaded) || std::strcmp(loaded.fileName, newName) != 0 ||
                   loaded.vRefNum != info.vRefNum || loaded.dirID != info.dirID)) {
    copy = 0;  // another part answered for the copy
  }
  if (copy <= 0) tb::FSpDelete(&to);
  return copy > 0 ? copy : 0;
}

// The selected elements of the part's kind that use the old part take the copy.
void SwitchSelectedUsers(int16_t kind, int32_t oldPart, int32_t newPart) {
  const ElemTypeCode type = KindElemType(kind);
  const int32_t count = GetElemCount(type, nullptr, false);
  tb::Handle flags = nullptr;
  if (CountLibPartUsers(kind, oldPart, false, false, count, &flags) <= 0 || flags == nullptr) return;
  // Flags are indexed by element number from 1, byte 0 being skipped; the size test keeps the loop
  // inside the block if it is shorter than the element count.
  for (int32_t i = 1; i <= count && i < GetHdlSize(flags); ++i) {
    if ((*flags)[i] == 0) continue;
    if (kind <= 2) {
      SetWindDoorField(i, kSetLibPart, &newPart, kind);
    } else {
      SetSymbKindField(i, kSetLibPart, &newPart, kind);
    }
    // What was evaluated for the old part is not the copy's.
    FreeElemBinData(kind, i, 0);
  }
  DisposeHdl(flags);
}

}  // namespace

bool CopyLibPartForEdit(int32_t* chosenPart) {
  if (chosenPart == nullptr) return false;
  const int32_t part = *chosenPart;
  if (CountPartUses(part) == 0) return true;
  LoadedLibPartInfo info{};
  if (!GetLoadedLibPart(part, &info)) return false;
  const int16_t answer = DoAlertText(kEditOrCopyAlert, kCautionAlertKind, info.fileName, "", "", true);
  if (answer == kEditItself) return true;
  // Any answer other than Edit or Copy counts as Cancel.
  if (answer != kEditCopy) return false;
  char newName[kCopyNameMax + 1] = {};
  if (!AskPartCopyName(info.vRefNum, info.dirID, info.fileName, newName)) return false;
  const int32_t copy = MakePartCopy(info, newName);
  if (copy == 0) {
    DoAlertText(kCopyFailedAlert, kCautionAlertKind, newName, "", "", true);
    return false;
  }
  // Runs only after the copy is loaded, so a failure above leaves every element on the old part.
  SwitchSelectedUsers(info.kind, part, copy);
  *chosenPart = copy;
  return true;
}

bool AskPartCopyName(int16_t volume, int32_t folderId, const char* oldName, char* newName) {
  tb::DialogPtr dlg = OpenDlg(kCopyNameDlg, kPlaceStored);
  if (dlg == nullptr) {
    CloseDlg();
    return false;
  }
  char text[256] = {};
  std::strncpy(text, oldName != nullptr ? oldName : "", kCopyNameMax);
  SetDItemText(kCopyNameItem, text);
  // Selects the whole text, so that typing replaces the old name.
  tb::SelectDialogItemText(dlg, kCopyNameItem, 0, 32767);
  ShowDlg();
  bool ok = false;
  for (;;) {
    int16_t hit = 0;
    tb::ModalDialog(GetDlgFilter(), &hit);
    if (hit == 2) break;
    if (hit != 1) continue;
    GetDItemText(kCopyNameItem, text);
    // The name is cut before it is checked, and the user sees the name that is checked.
    text[kCopyNameMax] = 0;
    SetDItemText(kCopyNameItem, text);
    if (IsPartCopyNameFree(volume, folderId, oldName, text)) {
      // Copies all 32 bytes; the zero set at index 31 guarantees termination. On Cancel newName
      // stays untouched.
      std::memcpy(newName, text, kCopyNameMax + 1);
      ok = true;
      break;
    }
    DoAlertText(kNameTakenAlert, kStopAlertKind, text, "", "", true);
  }
  CloseDlg();
  return ok;
}

bool EditLibPartWithPartner(bool newPart, int16_t kind, int16_t volume, int32_t folderId, int32_t* chosenPart) {
  constexpr int16_t kLibDlgTexts = 1102;
  constexpr size_t kLinkPathMax = 255;  // the link's path field holds 256 bytes with its zero
  if (chosenPart == nullptr) return false;
  // Kept to tell the caller, if a later step fails, whether the copy step already moved the
  // choice. With part 12 copied as 40 and the link failing, the result is true, because the copy
  // and its switched elements remain.
  const int32_t before = *chosenPart;
  std::string path;
  tb::OSErr err = tb::noErr;
  if (newPart) {
    // Without a file name the path is that of the folder itself, where the new part is to be made.
    err = tb::DirIDToHostPath(volume, folderId, nullptr, &path);
  } else {
    if (!CopyLibPartForEdit(chosenPart)) return false;
    LoadedLibPartInfo info{};
    unsigned char name[64] = {};
    if (!GetLoadedLibPart(*chosenPart, &info)) return *chosenPart != before;
    name[0] = static_cast<unsigned char>(strnlen(info.fileName, 63));
    std::memcpy(name + 1, info.fileName, name[0]);
    err = tb::DirIDToHostPath(info.vRefNum, info.dirID, name, &path);
  }
  // A path the link cannot carry whole is not sent cut: a cut path would name another file.
  int16_t result = err != tb::noErr || path.empty() || path.size() > kLinkPathMax ? -1 : 0;
  if (result == 0) result = newPart ? SendLinkNewDoc(kind, path.c_str(), true) : SendLinkOpenDoc(kind, path.c_str(), true);
  if (result != 0) {
    LinkFileKind rec{};
    MakeLinkFileKind(kind, &rec);
    // One byte longer than the record's field, so the name is terminated even when it fills the
    // field.
    char kindName[sizeof rec.kindName + 1] = {};
    std::memcpy(kindName, rec.kindName, sizeof rec.kindName);
    // -108 is the Memory Manager's out-of-memory error; every other failure, an unusable path
    // included, gets the general text.
    NoteAlertSubst(kLibDlgTexts, result == -108 ? 6 : 7, kindName, true);
    return *chosenPart != before;
  }
  const int32_t back = ReloadChangedParts(kind);
  if (back > 0) *chosenPart = back;
  return true;
}

tb::Boolean LibDlgFilter(tb::DialogPtr dialog, tb::EventRecord* event, int16_t* itemHit) {
  // The top byte tells a suspend or resume event from other system events, and bit 0 tells resume
  // from suspend: 0x01000001 passes, 0x01000000 does not. Returning true ends the ModalDialog call
  // with the reload item as its hit.
  if (event != nullptr && event->what == tb::osEvt && (event->message >> 24) == kSuspendResumeMessage &&
      (event->message & kResumeFlag) != 0 && CountLinkChanges() > 0) {
    if (itemHit != nullptr) *itemHit = kReloadLinkedItem;
    return tb::kTrue;
  }
  return DispatchDlgFilter(dialog, event, itemHit);
}

void ReloadLinkedParts(tb::DialogPtr dialog, int16_t popupItem, int16_t kind, int32_t currentPart, int32_t* chosenPart,
                       bool* changed, LibSetDlgState* state) {
  const int32_t back = ReloadChangedParts(kind);
  if (back > 0) *chosenPart = back;
  // Compared after the choice is updated. With current part 12, nothing new coming back leaves 12
  // chosen and sets the flag; if 40 comes back, the flag keeps the caller's value.
  if (*chosenPart == currentPart) *changed = true;
  ShowLibPartName(kind, *chosenPart, popupItem);
  // A flag the caller had already set frees the cache as well.
  if (*changed && state != nullptr) FreeLibPreviewCache(state);
  if (dialog != nullptr) {
    // InvalRect works on the current port, so the dialog must be made current first.
    tb::SetPort(dialog);
    tb::InvalRect(&dialog->portRect);
  }
}
