/*
 * Translates between the editor's own control ids and the item numbers of its dialog, which depend
 * on the kind of part being edited, and draws small text in a box. The part kind selects a layout;
 * a dialog number is then a position in the shared list followed by that layout's own list. Both
 * directions read the same tables, so they stay inverse to each other. The short forms take the
 * kind from the current editor record, and the rectangle lookup builds on them.
 */
#include "library/editor/ed_items.h"

#include <cstring>
#include <string>

#include "library/editor/lib_edit_rec.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/fonts.h"
#include "platform/toolbox/text.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/textedit.h"

namespace ed_items {
namespace {

// Items 1 to 15 of every layout.
constexpr int16_t kCommonItems[] = {112, 146, 109, 107, 108, 166, 167, 168, 169, 101, 106, 140, 141, 143, 113};
constexpr int16_t kCommonCount = static_cast<int16_t>(sizeof kCommonItems / sizeof kCommonItems[0]);

// The layouts' own items, from dialog item 16 on.
// The row controls (type pop-up, attribute pop-ups, boolean check box, the objects' value-list
// pop-up) come last in each layout.
constexpr int16_t kDoorItems[] = {102, 103, 105, 120, 121, 122, 123, 127, 128, 129, 130, 131, 132, 133, 134,
                                  135, 136, 137, 160, 161, 162, 163, 164, 165, 147, 148, 149, 150, 151, 152};
constexpr int16_t kObjectItems[] = {102, 103, 104, 105, 110, 111, 147, 148, 149, 150, 151, 152, 154};
constexpr int16_t kLampItems[] = {102, 103, 104, 105, 110, 111, 114, 115, 116, 147, 148, 149, 150, 151, 152};
constexpr int16_t kRoomItems[] = {102, 104, 110, 111, 147, 148, 149, 150, 151, 152};
constexpr int16_t kPropItems[] = {147, 148, 149, 150, 151, 152};

struct Layout {
  const int16_t* items;
  int16_t count;
};
// Indexed by the result of EdLayoutOf, so the order here must match its return values 0 to 4.
constexpr Layout kLayouts[] = {
    {kDoorItems, static_cast<int16_t>(sizeof kDoorItems / sizeof kDoorItems[0])},
    {kObjectItems, static_cast<int16_t>(sizeof kObjectItems / sizeof kObjectItems[0])},
    {kLampItems, static_cast<int16_t>(sizeof kLampItems / sizeof kLampItems[0])},
    {kRoomItems, static_cast<int16_t>(sizeof kRoomItems / sizeof kRoomItems[0])},
    {kPropItems, static_cast<int16_t>(sizeof kPropItems / sizeof kPropItems[0])},
};

// Kind 0 belongs to no layout, so without a current record the lookups give 0.
int16_t CurPartKind() {
  LibEditHdl h = CurEdRec();
  return h != nullptr ? (*h)->partKind : 0;
}

}  // namespace
}  // namespace ed_items

int16_t EdLayoutOf(int16_t partKind) {
  switch (partKind) {
    case 1: case 2: return 0;
    case 3: case 7: return 1;
    case 4: return 2;
    case 6: return 3;
    case 8: case 9: case 10: case 11: case 12: return 4;
    default: return -1;
  }
}

// For example, id 104 in a room (kind 6) is at index 1 of the room list, giving 15 + 1 + 1 = 17;
// in a lamp (kind 4) it is at index 2, giving 18. 0 means the kind has no such control.
int16_t EdItemToDItemOf(int16_t partKind, int16_t id) {
  using namespace ed_items;
  const int16_t layout = EdLayoutOf(partKind);
  if (layout < 0) return 0;
  for (int16_t i = 0; i < kCommonCount; ++i) {
    if (kCommonItems[i] == id) return static_cast<int16_t>(i + 1);
  }
  const Layout& l = kLayouts[layout];
  for (int16_t i = 0; i < l.count; ++i) {
    if (l.items[i] == id) return static_cast<int16_t>(kCommonCount + i + 1);
  }
  return 0;
}

int16_t DItemToEdItemOf(int16_t partKind, int16_t item) {
  using namespace ed_items;
  const int16_t layout = EdLayoutOf(partKind);
  if (layout < 0 || item < 1) return 0;
  if (item <= kCommonCount) return kCommonItems[item - 1];
  const Layout& l = kLayouts[layout];
  // Undoes the sum above: item 17 gives index 1. It cannot be negative, as items up to
  // kCommonCount have already returned.
  const int16_t at = static_cast<int16_t>(item - kCommonCount - 1);
  return at < l.count ? l.items[at] : 0;
}

int16_t EdItemToDItem(int16_t id) { return EdItemToDItemOf(ed_items::CurPartKind(), id); }
int16_t DItemToEdItem(int16_t item) { return DItemToEdItemOf(ed_items::CurPartKind(), item); }

// The rectangle is cleared first, so a missing control or window leaves it all zero.
void GetEdItemRect(int16_t id, tb::Rect* rect) {
  *rect = tb::Rect{};
  const int16_t item = EdItemToDItem(id);
  tb::WindowPtr w = CurEdWin();
  if (item == 0 || w == nullptr) return;
  tb::GetDialogItem(w, item, nullptr, nullptr, rect);
}

// Failure is -1 because 0 is a valid slot; the inverse below can use 0 for failure.
int16_t EdNominalSlotOf(int16_t id) {
  switch (id) {
    case kEdNominal0: return 0;
    case kEdNominal1: return 1;
    case kEdNominal2: return 2;
    case kEdNominal3: return 3;
    case kEdNominal4: return 4;
    default: return -1;
  }
}

int16_t EdNominalIdOf(int16_t slot) {
  constexpr int16_t kIds[kEdNominalTexts] = {kEdNominal0, kEdNominal1, kEdNominal2, kEdNominal3, kEdNominal4};
  return slot >= 0 && slot < kEdNominalTexts ? kIds[slot] : 0;
}

// Draws with fixed font settings, black on white, and puts the port's font, size, face and colours
// back at the end.
void DrawTextInBox(const char* text, const tb::Rect& rect, int16_t just, bool noErase, bool widen, bool ellipsis) {
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  if (port == nullptr || text == nullptr) return;
  const int16_t font = port->txFont, size = port->txSize;
  const tb::Style face = port->txFace;
  tb::RGBColor fore{}, back{};
  tb::GetForeColor(&fore);
  tb::GetBackColor(&back);
  tb::TextFont(1);
  tb::TextSize(9);
  tb::TextFace(0);
  const tb::RGBColor black{0, 0, 0}, white{0xFFFF, 0xFFFF, 0xFFFF};
  tb::RGBForeColor(&black);
  tb::RGBBackColor(&white);
  tb::Rect box = rect;
  std::string shown = text;
  const int16_t room = static_cast<int16_t>(box.right - box.left - 2);
  auto width = [](const std::string& s) { return tb::TextWidth(s.data(), 0, static_cast<int16_t>(s.size())); };
  if (widen && width(shown) > room) {
    // Rounds up so both sides grow equally: text 61 wide with room for 50 adds 6 left and 6 right.
    const int16_t grow = static_cast<int16_t>((width(shown) - room + 1) / 2);
    box.left = static_cast<int16_t>(box.left - grow);
    box.right = static_cast<int16_t>(box.right + grow);
  }
  if (ellipsis) {
    if (box.right - box.left < 3) shown.clear();
    else if (width(shown) > room) {
      // The mark's own width counts while characters are dropped from the end; if none fit, the
      // mark stands alone.
      const std::string dots(1, static_cast<char>(133));
      while (!shown.empty() && width(shown + dots) > room) shown.pop_back();
      shown += dots;
    }
  }
  if (!noErase) {
    // Erases two pixels beyond the box on each side, after any widening and while the background
    // is still white.
    tb::Rect erase = box;
    tb::InsetRect(&erase, -2, -2);
    tb::EraseRect(&erase);
  }
  tb::TETextBox(shown.data(), static_cast<int32_t>(shown.size()), &box, just);
  tb::TextFont(font);
  tb::TextSize(size);
  tb::TextFace(face);
  tb::RGBForeColor(&fore);
  tb::RGBBackColor(&back);
}
