/*
 * Lets the user edit a dump filter in a modal dialog and converts between its fields and the
 * dialog's items. The fields are loaded before the dialog is shown and read back only after OK,
 * while the dialog is still open; any other exit leaves the filter as it was. Masks travel as text
 * and pass through the hexadecimal parser, so that text and number change together or not at all.
 */
#include "M/dump_filter_dlg.h"

#include <cctype>
#include <cstdint>
#include <cstring>

#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "dialogs/modal_loop.h"

namespace {

enum : int16_t {
  kBodyRangeBox = 3,
  kFirstBody = 4,
  kLastBody = 6,
  kTypeRangeBox = 7,
  kFirstType = 8,
  kLastType = 10,
  kBodyStatusBox = 11,
  kBodyMask = 12,
  kBodyAllBits = 13,
  kBodyNoBits = 14,
  kBodyMaterialBox = 15,
  kBodyMaterial = 16,
  kPgonRangeBox = 17,
  kFirstPgon = 18,
  kLastPgon = 20,
  kPgonStatusBox = 21,
  kPgonMask = 22,
  kPgonAllBits = 23,
  kPgonNoBits = 24,
  kPgonMaterialBox = 25,
  kPgonMaterial = 26,
};

constexpr size_t kMaskDigits = 8;

bool On(int16_t item) { return GetDItemValue(item) != 0; }

// Clamps instead of wrapping: 40000 typed becomes 32767, not a negative number.
int16_t Short(int16_t item) {
  const int32_t v = GetDItemLong(item);
  return static_cast<int16_t>(v < INT16_MIN ? INT16_MIN : v > INT16_MAX ? INT16_MAX : v);
}

// The mask's text and value from the field, or both kept.
void TakeMask(int16_t item, char* text, size_t size, int32_t* mask) {
  char typed[256] = {};
  GetDItemText(item, typed);
  int32_t value = 0;
  // Leaves before either output is written, so the stored text keeps matching the stored mask.
  if (!ParseStatusMask(typed, &value)) return;
  *mask = value;
  // The copy is cut to the field's room, with one byte kept for the closing zero.
  const size_t n = strnlen(typed, size - 1);
  std::memcpy(text, typed, n);
  text[n] = 0;
}

}  // namespace

// The mask is written only on success, so a caller's old value survives a bad text.
bool ParseStatusMask(const char* text, int32_t* mask) {
  if (text == nullptr) return false;
  while (*text == ' ') ++text;
  uint32_t value = 0;
  size_t digits = 0;
  for (; std::isxdigit(static_cast<unsigned char>(*text)); ++text, ++digits) {
    // A ninth digit fails even when the leading ones are zeros, so the shift below never loses
    // bits.
    if (digits == kMaskDigits) return false;
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(*text)));
    // "1f" gives 1, then 1 * 16 + 15 = 31. The sum is unsigned so that eight digits such as
    // ffffffff fit; the final cast makes that -1.
    value = value << 4 | static_cast<uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10);
  }
  while (*text == ' ') ++text;
  if (digits == 0 || *text != 0) return false;
  *mask = static_cast<int32_t>(value);
  return true;
}

bool DumpFilterDialog(DumpFilter* filter) {
  if (filter == nullptr) return false;
  if (OpenDlg(kDumpFilterDlg, kPlaceCentred) == nullptr) {
    CloseDlg();
    return false;
  }
  const DumpFilter& f = *filter;
  // Both buttons of a bits pair are set from the NoBits field alone, so exactly one of them starts
  // switched on, whatever the AllBits field holds.
  const struct {
    int16_t item;
    double value;
  } values[] = {
      {kBodyRangeBox, double(f.bodyRangeOn != 0)}, {kFirstBody, double(f.firstBody)},
      {kLastBody, double(f.lastBody)},             {kTypeRangeBox, double(f.typeRangeOn != 0)},
      {kFirstType, double(f.firstType)},           {kLastType, double(f.lastType)},
      {kBodyStatusBox, double(f.bodyStatusOn != 0)}, {kBodyAllBits, double(f.bodyNoBits == 0)},
      {kBodyNoBits, double(f.bodyNoBits != 0)},    {kBodyMaterialBox, double(f.bodyMaterialOn != 0)},
      {kBodyMaterial, double(f.bodyMaterial)},     {kPgonRangeBox, double(f.pgonRangeOn != 0)},
      {kFirstPgon, double(f.firstPgon)},           {kLastPgon, double(f.lastPgon)},
      {kPgonStatusBox, double(f.pgonStatusOn != 0)}, {kPgonAllBits, double(f.pgonNoBits == 0)},
      {kPgonNoBits, double(f.pgonNoBits != 0)},    {kPgonMaterialBox, double(f.pgonMaterialOn != 0)},
      {kPgonMaterial, double(f.pgonMaterial)},
  };
  for (const auto& v : values) SetDItemValue(v.item, false, v.value);
  SetDItemText(kBodyMask, f.bodyMaskText);
  SetDItemText(kPgonMask, f.pgonMaskText);
  ClearPendingItems();
  ShowDlg();
  const int16_t hit = RunOptionsModal([](int16_t) {}, [](int16_t) {});
  // Item 1 confirms. The values must be fetched before CloseDlg below.
  if (hit == 1) {
    DumpFilter& out = *filter;
    out.bodyRangeOn = On(kBodyRangeBox);
    out.firstBody = GetDItemLong(kFirstBody);
    out.lastBody = GetDItemLong(kLastBody);
    out.typeRangeOn = On(kTypeRangeBox);
    out.firstType = Short(kFirstType);
    out.lastType = Short(kLastType);
    out.bodyStatusOn = On(kBodyStatusBox);
    // A refused mask text does not undo the confirmation: the check box and the other fields are
    // still taken, with the earlier mask in force.
    TakeMask(kBodyMask, out.bodyMaskText, sizeof out.bodyMaskText, &out.bodyMask);
    out.bodyAllBits = On(kBodyAllBits);
    out.bodyNoBits = On(kBodyNoBits);
    out.bodyMaterialOn = On(kBodyMaterialBox);
    out.bodyMaterial = Short(kBodyMaterial);
    out.pgonRangeOn = On(kPgonRangeBox);
    out.firstPgon = GetDItemLong(kFirstPgon);
    out.lastPgon = GetDItemLong(kLastPgon);
    out.pgonStatusOn = On(kPgonStatusBox);
    TakeMask(kPgonMask, out.pgonMaskText, sizeof out.pgonMaskText, &out.pgonMask);
    out.pgonAllBits = On(kPgonAllBits);
    out.pgonNoBits = On(kPgonNoBits);
    out.pgonMaterialOn = On(kPgonMaterialBox);
    out.pgonMaterial = Short(kPgonMaterial);
  }
  ClearPendingItems();
  CloseDlg();
  return hit == 1;
}
