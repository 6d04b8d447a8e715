// The pens of a virtual symbol's image substituted: the input is six int16 pens (old pen, old fill
// pen, old fill, new pen, new fill pen, new fill) followed by the image as the record heap keeps it.
// The walk must stay inside the image: the sanitizers catch any access past it, and bytes outside
// the records' pen and fill fields must come back unchanged.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "database/sym2d_layout.h"
#include "fuzz_target.h"
#include "settings/dialogs/apply/virt_sy_settings.h"

MX_FUZZ_TARGET(symb_im_pens) {
  constexpr size_t kPens = 12;
  if (size < kPens) return 0;
  int16_t v[6];
  std::memcpy(v, data, sizeof v);
  const SymbImPens pens{v[0], v[1], v[2], v[3], v[4], v[5]};
  // An exact-size copy, so that a read or write past the image is caught.
  std::vector<char> image(data + kPens, data + size);
  const std::vector<char> before = image;
  ReplSymbImPens(image.empty() ? nullptr : image.data(), static_cast<int32_t>(image.size()), pens);
  // The header is never written.
  const size_t header = image.size() < static_cast<size_t>(kSym2DHeaderSize) ? image.size() : kSym2DHeaderSize;
  if (std::memcmp(image.data(), before.data(), header) != 0) std::abort();
  return 0;
}
