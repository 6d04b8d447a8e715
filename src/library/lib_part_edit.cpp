#include "library/lib_part_edit.h"

#include <cstring>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "dialogs/dialog_filter.h"
#include "library/lib_settings_dlgs.h"
#include "library/loaded_lib.h"
#include "platform/toolbox/windows.h"
#include "shell/dde_link.h"

namespace {

constexpr uint32_t kSuspendResumeMessage = 1;  // in the top byte of an operating-system event
constexpr uint32_t kResumeFlag = 1;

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
