// Alerts: a dialog made from an 'ALRT' (its rectangle, item list and four stages) that runs the modal
// loop until an item is hit. The same alert shown again goes one stage further, up to the fourth.
#include <algorithm>

#include "platform/toolbox/dialog_internal.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/resources.h"

namespace tb {
namespace {

int16_t gLastAlert = 0;
int16_t gStage = 0;  // 1 .. 4 for the alert shown last; 0 before any

uint16_t Be16(const unsigned char* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

void TellNotDrawn(int16_t id, char kind) {
  if (dlg::Hook() != nullptr && dlg::Hook()->ended != nullptr) dlg::Hook()->ended(nullptr, id, kind, -1);
}

// 'ALRT': bounds (4 words), item list id, stages (a nibble each, stage 1 lowest: bit 3 default item
// 2, bit 2 drawn, bits 0-1 the beeps).
int16_t RunAlert(int16_t alertID, ModalFilterUPP filterProc, char kind) {
  Handle h = GetResource(FourCC("ALRT"), alertID);
  if (h == nullptr || *h == nullptr) {
    if (ResError() == noErr) SetResError(resNotFound);
    return -1;
  }
  const auto* d = reinterpret_cast<const unsigned char*>(*h);
  if (GetHandleSize(h) < 12) {
    SetResError(mapReadErr);
    return -1;
  }
  const Rect bounds{static_cast<int16_t>(Be16(d)), static_cast<int16_t>(Be16(d + 2)), static_cast<int16_t>(Be16(d + 4)),
                    static_cast<int16_t>(Be16(d + 6))};
  const int16_t itemsID = static_cast<int16_t>(Be16(d + 8));
  const uint16_t stages = Be16(d + 10);
  if (alertID != gLastAlert) gStage = 0;
  gLastAlert = alertID;
  gStage = static_cast<int16_t>(std::min<int16_t>(static_cast<int16_t>(gStage + 1), 4));
  const int nibble = (stages >> ((gStage - 1) * 4)) & 0xF;
  for (int i = 0; i < (nibble & 3); ++i) SysBeep(30);
  if ((nibble & 4) == 0) {
    TellNotDrawn(alertID, kind);
    return -1;
  }
  Handle items = GetResource(FourCC("DITL"), itemsID);
  if (items == nullptr || *items == nullptr) {
    if (ResError() == noErr) SetResError(resNotFound);
    TellNotDrawn(alertID, kind);
    return -1;
  }
  DialogPtr dialog = NewDialog(nullptr, &bounds, nullptr, kTrue, dBoxProc, kFrontmost, kFalse, 0, items);
  if (dialog == nullptr) {
    TellNotDrawn(alertID, kind);
    return -1;
  }
  DialogPeek p = dlg::Peek(dialog);
  p->resID = alertID;
  p->alertKind = static_cast<uint8_t>(kind);
  p->aDefItem = (nibble & 8) != 0 ? 2 : 1;
  for (int16_t i = 1; i <= 2; ++i) {
    const dlg::Item* it = dlg::ItemOf(dialog, i);
    if (it != nullptr && dlg::BaseType(*it) == ctrlItem + btnCtrl) SetControlDefault(dlg::ControlOf(*it), i == p->aDefItem);
  }
  int16_t hit = 0;
  while (hit == 0 && IsDialog(dialog)) ModalDialog(filterProc, &hit);
  if (IsDialog(dialog)) {
    p->lastHit = hit;
    DisposeDialog(dialog);
  }
  return hit;
}

}  // namespace

int16_t Alert(int16_t alertID, ModalFilterUPP filterProc) { return RunAlert(alertID, filterProc, 'A'); }
int16_t StopAlert(int16_t alertID, ModalFilterUPP filterProc) { return RunAlert(alertID, filterProc, 'S'); }
int16_t NoteAlert(int16_t alertID, ModalFilterUPP filterProc) { return RunAlert(alertID, filterProc, 'N'); }
int16_t CautionAlert(int16_t alertID, ModalFilterUPP filterProc) { return RunAlert(alertID, filterProc, 'C'); }

int16_t GetAlertStage() { return gStage > 0 ? static_cast<int16_t>(gStage - 1) : 0; }

void ResetAlertStage() {
  gStage = 0;
  gLastAlert = 0;
}

}  // namespace tb
