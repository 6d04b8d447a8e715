/*
 * Builds an element's id text by running an item of a string list through snprintf, once its
 * conversions are known to match the two long values passed, and gives out the two low model
 * option bits.
 */
#include "addons/elem_cut_services.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/string_lists.h"
#include "database/record_layouts.h"
#include "database/shell_services.h"
#include "primitives/model_build_driver.h"

namespace {

constexpr int16_t kIdTextList = 10101;
constexpr size_t kIdTextMax = 31;

}  // namespace

int16_t GetModelOptionBits() { return static_cast<int16_t>(ModelOptionBits() & 0x3); }

void FormatElemIdText(int32_t elemInd, int16_t category, int32_t a, int32_t b, char* text) {
  // Emptied first, so a missing list item leaves an empty string.
  text[0] = 0;
  char format[256] = {};
  if (!GetIndStr(format, kIdTextList, category)) return;
  // Only integer conversions are formatted: a format with any other is taken as plain words.
  int conversions = 0;
  bool plain = false;
  for (const char* p = format; *p != 0; ++p) {
    if (*p != '%') continue;
    if (p[1] == '%') {
      ++p;
    } else if (p[1] == 'd' || (p[1] == 'l' && p[2] == 'd')) {
      ++conversions;
    } else {
      plain = true;
    }
  }
  char out[512] = {};
  const bool twoValues = category == 2 || category == 3 || category == 4 || category == 7;
  // A third conversion would read a value that was not passed, so such a format is copied
  // literally.
  if (category == 11 || plain || conversions > 2) {
    std::snprintf(out, sizeof out, "%s", format);
  } else {
    // The values as long, whichever of %d and %ld the item uses.
    std::string f;
    for (const char* p = format; *p != 0; ++p) {
      if (*p == '%' && p[1] == 'd') {
        f += "%ld";
        ++p;
      } else {
        f += *p;
      }
    }
    // With a 5 and b 7, "%d/%d" gives 5/7 in category 2; in category 1 with element index 12 it
    // gives 5/12.
    const long first = a, second = twoValues ? b : elemInd;
    std::snprintf(out, sizeof out, f.c_str(), first, second);
  }
  const size_t n = std::min(std::strlen(out), kIdTextMax);
  std::memcpy(text, out, n);
  text[n] = 0;
}
