#include "library/lib_part_edit.h"

#include <cstring>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "dialogs/alerts.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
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
constexpr size_t kCopyNameMax = 31;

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
  if (partIndex <= 0 || !GetLoadedLibPart(partIndex, &info) || info.kind < 1 || info.kind > 4) return 0;
  const ElemTypeCode type = KindElemType(info.kind);
  const int32_t count = GetElemCount(type, nullptr, false);
  int32_t uses = 0;
  for (int32_t i = 1; i <= count; ++i) {
    const ElemHead* head = GetElemRec(type, i);
    if (head == nullptr || head->state <= 0) continue;
    int32_t part = 0;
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

bool IsPartCopyNameFree(int16_t volume, int32_t folderId, const char* oldName, const char* name) {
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
  if (tb::PBGetCatInfoSync(&pb) != tb::fnfErr) return false;
  return FindLibPartByFileName(name, true) == 0;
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
      std::memcpy(newName, text, kCopyNameMax + 1);
      ok = true;
      break;
    }
    DoAlertText(kNameTakenAlert, kStopAlertKind, text, "", "", true);
  }
  CloseDlg();
  return ok;
}

tb::Boolean LibDlgFilter(tb::DialogPtr dialog, tb::EventRecord* event, int16_t* itemHit) {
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
  if (*chosenPart == currentPart) *changed = true;
  ShowLibPartName(kind, *chosenPart, popupItem);
  if (*changed && state != nullptr) FreeLibPreviewCache(state);
  if (dialog != nullptr) {
    tb::SetPort(dialog);
    tb::InvalRect(&dialog->portRect);
  }
}
