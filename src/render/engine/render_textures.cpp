#include "render/engine/render_textures.h"

#include <algorithm>
#include <cmath>

namespace {

// The remainder of x on tiles of size side (0 <= r < side), and whether the tile is odd.
double TileRemainder(double x, double side, bool* odd) {
  const double n = std::trunc(x / side);
  double r = x - n * side;
  const bool negative = r < 0;
  if (negative) r += side;
  // The tile of a negative remainder is the one before n.
  const int64_t tile = static_cast<int64_t>(std::fmod(std::fabs(n), 2.0));
  *odd = negative ? tile == 0 : tile == 1;
  return r;
}

}  // namespace

bool TexCoords(int32_t bodyIndex, uint16_t flags, double u, double v, const ShadeRec& record, double w, double h,
               bool wrap, TexPoint* out) {
  if (!(w > 0) || !(h > 0) || !std::isfinite(u) || !std::isfinite(v)) return false;
  if ((flags & kTexBodyOffset) != 0) {
    const double sign = bodyIndex % 2 == 0 ? -1.0 : 1.0;
    u += sign * bodyIndex * w * 0.381966;
    v += sign * bodyIndex * h * 0.618034;
  }
  const double c = record.texCos, s = record.texSin;
  const double ru = c * u - s * v, rv = c * v + s * u;
  *out = TexPoint{};
  double ur = ru, vr = rv;
  if (wrap) {
    bool oddU = false, oddV = false;
    ur = TileRemainder(ru, w, &oddU);
    vr = TileRemainder(rv, h, &oddV);
    if ((flags & kTexMirrorX) != 0 && oddU) {
      ur = w - ur;
      out->mirrorX = true;
    }
    if ((flags & kTexMirrorY) != 0 && oddV) {
      vr = h - vr;
      out->mirrorY = true;
    }
  }
  out->u = ur / w;
  out->v = vr / h;
  return true;
}

bool TexelNearest(const uint8_t* pixels, int32_t pw, int32_t ph, double u, double v, uint8_t* alpha,
                  float colour[3]) {
  if (pixels == nullptr || pw < 1 || ph < 1 || !std::isfinite(u) || !std::isfinite(v)) return false;
  const int32_t col = static_cast<int32_t>(std::clamp(std::trunc(u * pw), 0.0, double(pw - 1)));
  const int32_t fromBottom = static_cast<int32_t>(std::clamp(std::trunc(v * ph), 0.0, double(ph - 1)));
  const uint8_t* p = pixels + (int64_t{ph - 1 - fromBottom} * pw + col) * 4;
  *alpha = p[0];
  for (int i = 0; i < 3; ++i) colour[i] = p[1 + i] / 255.0f;
  return true;
}

int16_t ApplyTexel(uint16_t flags, int32_t alpha, ShadeRec* record, const float texel[3], const float texelAmbient[3]) {
  auto replace = [&] {
    for (int i = 0; i < 3; ++i) {
      record->surface[i] = texel[i];
      record->ambient[i] = texelAmbient[i];
    }
  };
  if ((flags & kTexAlpha) == 0) {
    replace();
    return 0;
  }
  if (alpha < 1 || alpha > 255) {
    replace();
    if ((flags & kTexAlphaKs) != 0) record->ks = 1.0f;
    if ((flags & kTexAlphaKd) != 0) record->kd = 1.0f;
  } else {
    const float a = static_cast<float>(alpha), d = 255.0f - a;
    for (int i = 0; i < 3; ++i) {
      record->surface[i] = (flags & kTexAlphaSurface) != 0 ? (a * record->surface[i] + d * texel[i]) / 255.0f : texel[i];
      record->ambient[i] =
          (flags & kTexAlphaAmbient) != 0 ? (a * record->ambient[i] + d * texelAmbient[i]) / 255.0f : texelAmbient[i];
    }
    if ((flags & kTexAlphaKs) != 0) record->ks = (d + a * record->ks) / 255.0f;
    if ((flags & kTexAlphaKd) != 0) record->kd = (d + a * record->kd) / 255.0f;
  }
  return (flags & kTexAlphaTransparent) != 0 ? static_cast<int16_t>(alpha) : int16_t{0};
}
