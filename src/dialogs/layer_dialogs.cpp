/*
 * Logs the requests for a layer list and fills layer pop-up menus from the names of the attribute
 * store.
 */
#include "dialogs/layer_dialogs.h"

#include <cstring>

#include "attributes/attr_menus.h"
#include "attributes/attr_store.h"
#include "base/memory_blocks.h"

namespace {

std::vector<LayerListCall> gListLog;

}  // namespace

void NewLayerListInDlg(tb::GrafPtr dialog, int16_t item, int16_t listKind, int16_t selLayer, void** list,
                       int32_t reserved) {
  if (list != nullptr) *list = nullptr;
  gListLog.push_back({dialog, item, listKind, selLayer, reserved});
}

void SetupLayerPopup(tb::MenuHandle menu, int16_t layer, int16_t* item) {
  // Set before the early returns, so the caller reads 0 after these as well.
  if (item != nullptr) *item = 0;
  if (menu == nullptr) return;
  while (tb::CountMItems(menu) > 0) tb::DeleteMenuItem(menu, tb::CountMItems(menu));
  int16_t count = 0;
  tb::Handle ids = nullptr;
  if (AppendAttrNamesToMenu(kAttrLayer, menu, 1, nullptr, &count, &ids) != 0) return;
  for (int16_t i = 0; i < count; ++i) {
    int16_t ind;
    // The handle holds packed 16-bit attribute numbers, one for each appended item. As the menu
    // was emptied first, entry i belongs to menu item i + 1.
    std::memcpy(&ind, *ids + i * sizeof(int16_t), sizeof ind);
    if (ind == layer) {
      tb::CheckItem(menu, static_cast<int16_t>(i + 1), 1);
      if (item != nullptr) *item = static_cast<int16_t>(i + 1);
    }
  }
  DisposeHdl(ids);
}

const std::vector<LayerListCall>& GetLayerListLog() { return gListLog; }

void ResetLayerDialogs() {
  gListLog.clear();
}
