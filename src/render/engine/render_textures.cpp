#include "render/engine/render_textures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "M/store/body_build.h"
#include "M/store/env_record.h"
#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "M/store/model_textures.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/pictures.h"
#include "plandraw/pixmap32.h"
#include "render/picture_files.h"
#include "render/render_output.h"
#include "views3d/tex_coords.h"
#include "windows/image_worlds.h"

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

namespace {

constexpr int16_t kTexFail = -1111;
constexpr int32_t kMaxTexSide = 32767;
constexpr int32_t kTexRecordBytes = 60;

// The pixels of a texture's picture at its pixel size, 4 bytes a pixel (mask, red, green, blue): the
// mask is the picture's alpha where its file has one (255 opaque), else 0; nil when it cannot be read
// or drawn.
tb::Handle ReadTexturePixels(const m3d::RtxtRec& rec) {
  const int32_t w = rec.pixelWidth, h = rec.pixelHeight;
  if (w < 1 || h < 1 || w > kMaxTexSide || h > kMaxTexSide) return nullptr;
  const int64_t bytes = int64_t{4} * w * h;
  if (bytes > kMaxPictPixelBytes) return nullptr;
  tb::PicHandle picture = nullptr;
  if (ReadPictureSpec(&rec.picture, &picture) != 0 || picture == nullptr) return nullptr;
  tb::GWorldPtr world = DrawPictIntoWorld(picture, w, h);
  // Drawing keeps no alpha: it is taken from the picture itself, on the same pixels.
  std::vector<uint8_t> alpha;
  if (world != nullptr) PictAlphaPlane(picture, w, h, &alpha);
  tb::KillPicture(picture);
  if (world == nullptr) return nullptr;
  tb::Handle pixels = tb::NewHandle(static_cast<int32_t>(bytes));
  if (pixels != nullptr) {
    tb::PixMapHandle pm = tb::GetGWorldPixMap(world);
    const auto* base = reinterpret_cast<const uint8_t*>(tb::GetPixBaseAddr(pm));
    const int32_t stride = (**pm).rowBytes & tb::kRowBytesMask;
    auto* out = reinterpret_cast<uint8_t*>(*pixels);
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        const uint8_t* p = base + static_cast<size_t>(y) * stride + 4 * static_cast<size_t>(x);
        uint8_t* q = out + (static_cast<size_t>(y) * w + x) * 4;
        q[0] = alpha.empty() ? uint8_t{0} : alpha[static_cast<size_t>(y) * w + x];
        q[1] = p[1];
        q[2] = p[2];
        q[3] = p[3];
      }
    }
  }
  tb::DisposeGWorld(world);
  return pixels;
}

bool HasPicture(const tb::FSSpec& spec) { return spec.name[0] > 0; }

double Dot3(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace

namespace {

// Inches a pixel at 72 dpi, in metres: the background texture's size in model units.
constexpr double kMetresPerPoint = 0.0254 / 72;

// Texture 1 refilled from the render settings: the picture size and the background picture's file
// with the settings choosing a picture, else the default 80 x 80 pixels, 1 x 1 and no file; not read,
// its pixel mask used as the cover. False (-1111 for the caller) when the list has no entry 1, the
// picture's sides lie outside 1..32767 or its pixels over the picture cap, or its file is not found.
bool ResetBackgroundTexture(bool* withPicture) {
  const RenderSettings& r = CurEnv3D()->render;
  *withPicture = false;
  if (m3d::GetRTXTNum() < 1 && m3d::AddDefaultRtxt() != 0) return false;
  const int16_t flags = static_cast<int16_t>(m3d::kRtxtNotRead | m3d::kRtxtMasked);
  if (r.bkgPict <= 0) {
    return m3d::ResetRtxt(1, 80, 1.0f, 1.0f, 80, nullptr, flags) == 1;
  }
  const int32_t w = r.picWidth, h = r.picHeight;
  if (w < 1 || h < 1 || w > kMaxTexSide || h > kMaxTexSide || int64_t{4} * w * h > kMaxPictPixelBytes) return false;
  const EnvFileRef& f = r.bkgPictRef;
  if (f.name[0] == 0) return m3d::ResetRtxt(1, r.picWidth, 1.0f, 1.0f, r.picHeight, nullptr, flags) == 1;
  tb::FSSpec spec{};
  if (f.name[0] > 31 || tb::FSMakeFSSpec(f.volume, f.folderId, f.name, &spec) != tb::noErr) return false;
  *withPicture = true;
  return m3d::ResetRtxt(1, r.picWidth, static_cast<float>(w * kMetresPerPoint), static_cast<float>(h * kMetresPerPoint),
                        r.picHeight, &spec, flags) == 1;
}

// The background picture drawn over the ground colour, fitted into its placement rectangle (the
// whole picture when that is empty), a picture with an alpha channel laid over the ground colour by
// it, in a picture-sized buffer of 4 bytes a pixel (cover, red, green, blue). Every cover is 0: the
// background picture lies behind the model everywhere (its alpha says how much of it covers the
// background colour, not the model). Nil when it cannot be drawn.
tb::Handle DrawBackgroundPixels(int32_t w, int32_t h) {
  const RenderSettings& r = CurEnv3D()->render;
  const tb::Rect rect{0, 0, static_cast<int16_t>(h), static_cast<int16_t>(w)};
  tb::PixMapHandle image = NewLockedGWorld(&rect, 32, nullptr);
  if (image == nullptr) return nullptr;
  if (r.picResolution > 0) SetPixMapRes(image, r.picResolution);
  const tb::RGBColor ground{r.groundColour[0], r.groundColour[1], r.groundColour[2]};
  FillPixMap32(image, h, &ground);
  tb::CGrafPtr port = nullptr;
  tb::GDHandle device = nullptr;
  tb::GetGWorld(&port, &device);
  SetScratchWorld();
  tb::Rect place{r.bkgPictRect[0], r.bkgPictRect[1], r.bkgPictRect[2], r.bkgPictRect[3]};
  if (place.bottom <= place.top || place.right <= place.left) place = rect;
  const bool drawn = DrawBackgroundPicture(&place, image) == 0;
  tb::SetGWorld(port, device);
  tb::Handle pixels = drawn ? tb::NewHandle(static_cast<int32_t>(int64_t{4} * w * h)) : nullptr;
  if (pixels != nullptr) {
    ClearPixMapAlpha(image);
    const auto* base = reinterpret_cast<const uint8_t*>((*image)->baseAddr);
    const int32_t stride = (**image).rowBytes & tb::kRowBytesMask;
    for (int32_t y = 0; y < h; ++y) {
      std::memcpy(*pixels + int64_t{y} * w * 4, base + int64_t{y} * stride, static_cast<size_t>(w) * 4);
    }
  }
  UnlockAndDisposeScratch(image);
  return pixels;
}

// Texture 1 loaded as the background picture: the bytes of its pixels, 0 without a picture, or -1111
// (texture 1 then holds no pixels and stays marked not read).
int64_t LoadBackgroundTexture() {
  bool withPicture = false;
  if (!ResetBackgroundTexture(&withPicture)) {
    if (m3d::GetRtxtRec(1) != nullptr) {
      m3d::DisposeRtxtPixels(1);
      m3d::GetRtxtRec(1)->status |= m3d::kRtxtNotRead;
    }
    return kTexFail;
  }
  if (!withPicture) return 0;
  const int32_t w = CurEnv3D()->render.picWidth, h = CurEnv3D()->render.picHeight;
  tb::Handle pixels = DrawBackgroundPixels(w, h);
  m3d::RtxtRec* rec = m3d::GetRtxtRec(1);
  if (pixels == nullptr || rec == nullptr) {
    if (pixels != nullptr) tb::DisposeHandle(pixels);
    return kTexFail;
  }
  rec->pixels = pixels;
  rec->status = static_cast<int16_t>(rec->status & ~(m3d::kRtxtNotRead | m3d::kRtxtNoPixels));
  return int64_t{4} * w * h;
}

}  // namespace

int32_t BkgTexelAt(int32_t texture, int32_t column, int32_t row, float colour[3]) {
  const int16_t cover = m3d::GetTexPixel(texture, column, row, colour);
  return cover < 0 ? 0 : cover;
}

int32_t BkgSampleTexel(int32_t sampleColumn, int32_t sampleRow, int32_t oversample, float colour[3]) {
  const int32_t o = std::max(oversample, 1);
  if (sampleColumn < 0 || sampleRow < 0) {
    colour[0] = colour[1] = colour[2] = 0;
    return 0;
  }
  return BkgTexelAt(1, sampleColumn / o, sampleRow / o, colour);
}

int64_t LoadRenderTextures(bool fromFirst, bool background) {
  if (background) return LoadBackgroundTexture();
  const int32_t count = m3d::GetRTXTNum();
  int64_t total = 0;
  for (int32_t i = fromFirst ? 1 : 2; i <= count; ++i) {
    m3d::RtxtRec* rec = m3d::GetRtxtRec(i);
    if (rec == nullptr || rec->pixels != nullptr || (rec->status & m3d::kRtxtNotRead) == 0) continue;
    if (!HasPicture(rec->picture)) continue;
    rec->bitsPerPixel = 32;
    const m3d::RtxtRec copy = *rec;
    tb::Handle pixels = ReadTexturePixels(copy);
    rec = m3d::GetRtxtRec(i);
    if (pixels == nullptr || rec == nullptr) {
      if (pixels != nullptr) tb::DisposeHandle(pixels);
      // What was loaded before goes again: a run has all its textures or none.
      for (int32_t k = fromFirst ? 1 : 2; k < i; ++k) {
        m3d::RtxtRec* r = m3d::GetRtxtRec(k);
        if (r == nullptr || r->pixels == nullptr) continue;
        m3d::DisposeRtxtPixels(k);
        if ((r = m3d::GetRtxtRec(k)) != nullptr) r->status |= m3d::kRtxtNotRead;
      }
      return kTexFail;
    }
    rec->pixels = pixels;
    rec->status = static_cast<int16_t>(rec->status & ~(m3d::kRtxtNotRead | m3d::kRtxtNoPixels));
    total += int64_t{4} * rec->pixelWidth * rec->pixelHeight;
  }
  return total;
}

void ReleaseTextures() {
  const int32_t count = m3d::GetRTXTNum();
  for (int32_t i = 1; i <= count; ++i) {
    m3d::RtxtRec* rec = m3d::GetRtxtRec(i);
    if (rec == nullptr || rec->pixels == nullptr) continue;
    m3d::DisposeRtxtPixels(i);
    if ((rec = m3d::GetRtxtRec(i)) != nullptr) rec->status |= m3d::kRtxtNotRead;
  }
}

int64_t TextureMemory() {
  const int32_t count = m3d::GetRTXTNum();
  int64_t bytes = int64_t{kTexRecordBytes} * std::max(count, 0);
  for (int32_t i = 1; i <= count; ++i) {
    const m3d::RtxtRec* rec = m3d::GetRtxtRec(i);
    if (rec != nullptr && rec->pixels != nullptr) bytes += int64_t{4} * rec->pixelWidth * rec->pixelHeight;
  }
  return bytes;
}

bool BuildPolyTexFrame(int32_t body, int32_t pgon, PolyTexFrame* frame) {
  *frame = PolyTexFrame{};
  ModelPgon* pp = nullptr;
  if (pgon < 1 || pgon > GetCurPgonNum()) return false;
  frame->texture = GetCurPgon(&pp, pgon)->irtxt;
  if (frame->texture <= 0) return false;
  int16_t wrap = 0, mapping = 0;
  int32_t refs[4] = {};
  ModelBody* bp = nullptr;
  if (body < 1 || body > GetCurBodyNum()) return true;
  const ModelBody b = *GetCurBody(&bp, body);
  if (m3d::GetBodyCoor(body, &wrap, &mapping, refs) != 0 || (mapping >> 8) != 1) return true;
  const int32_t verts = b.vertLast - b.vertFirst + 1;
  for (int k = 0; k < 3; ++k) {
    if (refs[k] < 0 || refs[k] >= verts) return true;
  }
  double q[3][3];
  for (int k = 0; k < 3; ++k) {
    ModelVert* vp = nullptr;
    const ModelVert v = *GetCurVert(&vp, b.vertFirst + refs[k]);
    q[k][0] = v.x, q[k][1] = v.y, q[k][2] = v.z;
  }
  for (int k = 0; k < 3; ++k) frame->origin[k] = q[0][k];
  for (int a = 1; a <= 2; ++a) {
    double d[3] = {q[a][0] - q[0][0], q[a][1] - q[0][1], q[a][2] - q[0][2]};
    const double len2 = Dot3(d, d);
    const double scale = len2 < 1e-10 ? 1 : 1 / std::sqrt(len2);
    for (int k = 0; k < 3; ++k) (a == 1 ? frame->u : frame->v)[k] = d[k] * scale;
  }
  return true;
}

int32_t PolyTexelAt(const PolyTexFrame& frame, const double p[3], ShadeRec* record) {
  const m3d::RtxtRec* rec = m3d::GetRtxtRec(frame.texture);
  if (rec == nullptr || rec->pixels == nullptr || !(rec->width > 0) || !(rec->height > 0)) return -1;
  const double d[3] = {p[0] - frame.origin[0], p[1] - frame.origin[1], p[2] - frame.origin[2]};
  bool odd = false;
  const double u = TileRemainder(Dot3(d, frame.u), rec->width, &odd) / rec->width;
  const double v = TileRemainder(Dot3(d, frame.v), rec->height, &odd) / rec->height;
  uint8_t alpha = 0;
  float colour[3];
  if (!TexelNearest(reinterpret_cast<const uint8_t*>(*rec->pixels), rec->pixelWidth, rec->pixelHeight, u, v, &alpha,
                    colour)) {
    return -1;
  }
  const int32_t cover = (rec->status & (m3d::kRtxtMasked | m3d::kRtxtAlpha)) != 0 ? 255 - alpha : 0;
  if (cover >= 255) return cover;
  for (int k = 0; k < 3; ++k) record->surface[k] = record->ambient[k] = colour[k];
  return cover;
}

namespace {

void Cross3(const double a[3], const double b[3], double out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

bool Normalise3(double v[3]) {
  const double l = std::sqrt(Dot3(v, v));
  if (!(l > 1e-12) || !std::isfinite(l)) return false;
  for (int k = 0; k < 3; ++k) v[k] /= l;
  return true;
}

// The way the texture's u grows at p on the polygon's plane (normal n), unit, in model space: u
// measured a millimetre away along two directions of the plane. False where it cannot be had.
bool TexUAxis(int32_t body, const Coord3D& normal, const double p[3], double u0, double axis[3]) {
  const double n[3] = {normal.x, normal.y, normal.z};
  const double helper[3] = {std::fabs(n[2]) < 0.9 ? 0.0 : 1.0, 0.0, std::fabs(n[2]) < 0.9 ? 1.0 : 0.0};
  double e1[3], e2[3];
  Cross3(helper, n, e1);
  if (!Normalise3(e1)) return false;
  Cross3(n, e1, e2);
  constexpr double kStep = 0.001;
  double du[2] = {};
  for (int i = 0; i < 2; ++i) {
    const double* e = i == 0 ? e1 : e2;
    const Coord3D q{p[0] + kStep * e[0], p[1] + kStep * e[1], p[2] + kStep * e[2]};
    double u = 0, v = 0;
    if (!GetPolyTexCoords(body, normal, &q, &u, &v, nullptr, nullptr, 1)) return false;
    du[i] = u - u0;
  }
  for (int k = 0; k < 3; ++k) axis[k] = du[0] * e1[k] + du[1] * e2[k];
  return Normalise3(axis);
}

// Bump mapping: the shading normal n tilted by the mask gradient d0..d8 (rows top to bottom) along
// the texture's axes at the point: B = A x N, T = N x B, turned by the texture angle and reversed
// for mirrored tiles; N += (gy / 256) T' + (gx / 256) B', normalised. n is kept when the result
// is not finite.
void BumpNormal(const uint8_t d[9], const double a[3], const ShadeRec& record, const TexPoint& t, double n[3]) {
  const double gx = static_cast<double>(d[0]) + d[3] + d[6] - d[2] - d[5] - d[8];
  const double gy = static_cast<double>(d[6]) + d[7] + d[8] - d[0] - d[1] - d[2];
  double b[3], tt[3];
  Cross3(a, n, b);
  if (!Normalise3(b)) return;
  Cross3(n, b, tt);
  if (!Normalise3(tt)) return;
  const double c = record.texCos, s = record.texSin;
  double out[3];
  for (int k = 0; k < 3; ++k) {
    double bk = c * b[k] - s * tt[k], tk = c * tt[k] + s * b[k];
    if (t.mirrorX) bk = -bk;
    if (t.mirrorY) tk = -tk;
    out[k] = n[k] + gy / 256 * tk + gx / 256 * bk;
  }
  if (!Normalise3(out)) return;
  for (int k = 0; k < 3; ++k) n[k] = out[k];
}

}  // namespace

int32_t TexelAt(int32_t texture, int32_t body, const double p[3], const double* p2, const double n[3],
                ShadeRec* record, double* bumped) {
  const m3d::RtxtRec* rec = m3d::GetRtxtRec(texture);
  if (rec == nullptr || rec->pixels == nullptr) return 0;
  const Coord3D normal{n[0], n[1], n[2]}, point{p[0], p[1], p[2]};
  double u = 0, v = 0;
  if (!GetPolyTexCoords(body, normal, &point, &u, &v, nullptr, nullptr, 1)) return 0;
  const uint16_t flags = static_cast<uint16_t>(rec->status);
  TexPoint t;
  if (!TexCoords(body, flags, u, v, *record, rec->width, rec->height, true, &t)) return 0;
  // The footprint: how far apart the two points lie on the texture, in its widths and heights.
  double footprint = 0;
  if (p2 != nullptr) {
    const Coord3D second{p2[0], p2[1], p2[2]};
    double u2 = 0, v2 = 0;
    if (GetPolyTexCoords(body, normal, &second, &u2, &v2, nullptr, nullptr, 1)) {
      const double du = (u2 - u) / rec->width, dv = (v2 - v) / rec->height;
      footprint = std::sqrt(du * du + dv * dv);
      if (!std::isfinite(footprint)) footprint = 0;
    }
  }
  // Bump mapping needs the alpha, a mask neighbourhood (a texture of at least 3 x 3) and the axis.
  uint8_t d[9];
  double axis[3];
  if (bumped != nullptr && (flags & kTexAlpha) != 0 && (flags & kTexBump) != 0 &&
      m3d::GetTexMask3x3(texture, d, t.u, t.v) && TexUAxis(body, normal, p, u, axis)) {
    BumpNormal(d, axis, *record, t, bumped);
  }
  float colour[3];
  // The sampler answers the texel's alpha (255 less its stored mask) for a masked texture.
  const int16_t alpha = footprint > 0.00001 ? m3d::AverageTexColor(texture, colour, t.u, t.v, footprint)
                                            : m3d::SampleTexColor(texture, colour, t.u, t.v);
  return ApplyTexel(flags, alpha, record, colour, colour);
}
