#include "shell/app/view3d_settings.h"

#include <cstdint>

#include "M/store/env_record.h"
#include "M/store/view3d_access.h"
#include "shell/app/commands/menu_3d.h"
#include "shell/menu_bar.h"
#include "shell/menu_state.h"

namespace {

// View option bits only the Special menu turns: the seam lines (item 12) and the two shared bits
// (item 17).
constexpr uint16_t kSpecialViewBits = kViewGenStep | kViewShared;
// Display flag bits of items 18, 19 and 13 (the hidden edges of hidden-line views).
constexpr uint16_t kSpecialDispBits = 0x0800 | 0x1000 | 0x2000;
// The renderer's background bit of item 22.
constexpr int16_t kSpecialBkgBit = 0x0002;
constexpr int16_t kCutTheModelItem = 6;

// The Special menu as the menu bar holds it (nil when start-up left it out).
tb::MenuHandle SpecialMenuInBar() { return GetSlotMenu(MenuSlotOf(kSpecialMenuId)); }

}  // namespace

void Init3DViewSettings() {
  ClampEnvCounts();
  if (SpecialMenuInBar() == nullptr) {
    // Each written back only when it changes.
    const uint16_t view = GetView3DFlags();
    if ((view & kSpecialViewBits) != 0) SetView3DFlags(static_cast<uint16_t>(view & ~kSpecialViewBits));
    const uint16_t disp = GetEnvDispFlags();
    if ((disp & kSpecialDispBits) != 0) SetEnvDispFlags(static_cast<uint16_t>(disp & ~kSpecialDispBits));
    uint8_t aux = 0;
    GetRenderAuxFlag(&aux);
    if (aux != 0) SetRenderAuxFlag(0);
    int16_t bkg = 0;
    GetRenderBkgFlags(&bkg);
    if ((bkg & kSpecialBkgBit) != 0) SetRenderBkgFlags(static_cast<int16_t>(bkg & ~kSpecialBkgBit));
    if (GetViewOpt10()) SetViewOpt10(false);
    if (GetViewOpt08()) SetViewOpt08(false);
    if (GetViewOpt02()) SetViewOpt02(false);
  }
  Mark3DViewSettings();
}

void Mark3DViewSettings() {
  const uint16_t view = GetView3DFlags();
  if (SpecialMenuInBar() != nullptr) {
    const uint16_t disp = GetEnvDispFlags();
    uint8_t aux = 0;
    GetRenderAuxFlag(&aux);
    int16_t bkg = 0;
    GetRenderBkgFlags(&bkg);
    MarkMenuItem(kSpecialMenuId, 12, (view & kViewGenStep) != 0);
    MarkMenuItem(kSpecialMenuId, 17, (view & kViewShared) != 0);
    MarkMenuItem(kSpecialMenuId, 18, (disp & 0x0800) != 0);
    MarkMenuItem(kSpecialMenuId, 19, (disp & 0x1000) != 0);
    MarkMenuItem(kSpecialMenuId, 13, (disp & 0x2000) != 0);
    MarkMenuItem(kSpecialMenuId, 14, GetViewOpt10());
    MarkMenuItem(kSpecialMenuId, 15, GetViewOpt08());
    MarkMenuItem(kSpecialMenuId, 16, GetViewOpt02());
    MarkMenuItem(kSpecialMenuId, 20, aux != 0);
    MarkMenuItem(kSpecialMenuId, 22, (bkg & kSpecialBkgBit) != 0);
  }
  MarkMenuItem(k3DMenuId, kCutTheModelItem, (view & kViewCutModel) != 0);
}
