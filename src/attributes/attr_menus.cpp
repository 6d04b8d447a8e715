#include "attributes/attr_menus.h"

#include <cstring>
#include <vector>

#include "attributes/attr_store.h"
#include "base/memory_blocks.h"

int16_t AppendAttrNamesToMenu(int16_t kind, tb::MenuHandle menu, int16_t mode, const void* reserved,
                              int16_t* count, tb::Handle* ids) {
  (void)mode;
  (void)reserved;
  if (count != nullptr) *count = 0;
  if (ids != nullptr) *ids = nullptr;
  if (menu == nullptr) return -1111;
  int16_t max = 0;
  const int16_t err = GetAttrMaxInd(kind, &max);
  if (err != 0) return err;
  std::vector<int16_t> live;
  for (int32_t i = 1; i <= max; ++i) {
    if (GetAttrRec(kind, i) != nullptr) live.push_back(i);
  }
  // The id list is made before the menu changes, so that a shortage leaves the menu as it was.
  tb::Handle list = NewHdl(static_cast<int32_t>(live.size() * sizeof(int16_t)));
  if (list == nullptr) return tb::memFullErr;
  if (!live.empty()) std::memcpy(*list, live.data(), live.size() * sizeof(int16_t));
  static const unsigned char kPlaceholder[] = {1, ' '};
  for (int16_t ind : live) {
    char name[32];
    GetAttrName(kind, ind, name);
    unsigned char text[33];
    const size_t len = std::strlen(name);
    text[0] = static_cast<unsigned char>(len);
    std::memcpy(text + 1, name, len);
    tb::AppendMenu(menu, kPlaceholder);
    tb::SetMenuItemText(menu, tb::CountMItems(menu), text);
  }
  if (count != nullptr) *count = static_cast<int16_t>(live.size());
  if (ids != nullptr) {
    *ids = list;
  } else {
    DisposeHdl(list);
  }
  return 0;
}
