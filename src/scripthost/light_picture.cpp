/*
 * Puts lights and picture rectangles into the 3D model and plugs these handlers into the callback
 * slots of a script run. A light goes straight to the model's light list and leaves the builder
 * state alone. A picture goes through the body builder: the open body is flushed, one rectangle is
 * made, its polygon gets the texture, and the body is flushed again.
 */
#include "scripthost/light_picture.h"

#include <cmath>

#include "M/store/body_build.h"
#include "M/store/model_lights.h"
#include "M/store/model_textures.h"
#include "base/fail_code.h"
#include "scripthost/basic_bodies.h"
#include "scripthost/body_builder.h"

namespace {

constexpr int16_t kPictureBodyType = 10000;
constexpr uint16_t kPictureShading = 0x0040;
// Picture flag bit that names no texture property.
constexpr int16_t kPictureNotTextureFlag = 0x1000;

bool Moves(const Transf* tr) { return tr != nullptr && (tr->status & kTransfIdentity) == 0; }

// Maps 0..1 onto 0..65535 and cuts the fraction, so 0.5 gives 32767. The negated test also sends
// NaN to 0 before it can reach the cast.
uint16_t ColourWord(double c) {
  if (!(c > 0)) return 0;
  if (c >= 1) return 65535;
  return static_cast<uint16_t>(c * 65535);
}

int16_t Flush(BodyBuildState* st) {
  st->forceFlush = 1;
  st->nextSolid = 0;
  return FlushBody3D(st, 0) < 0 ? kFail : 0;
}

}  // namespace

int16_t MakeLight(int16_t, int16_t, int16_t, double red, double green, double blue, int16_t flags, double radius,
                  double angle1, double angle2, double v8, double v9, double v10, double v11, const Transf* tr,
                  BodyBuildState*) {
  double pos[3] = {0, 0, 0};
  double dir[3] = {1, 0, 0};
  if (Moves(tr)) {
    TransfCoord3D(tr, &pos[0], &pos[1], &pos[2]);
    TransfVect3D(tr, &dir[0], &dir[1], &dir[2]);
  }
  const double len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
  if (len > 1e-12 && std::isfinite(len)) {
    for (double& d : dir) d /= len;
  } else {
    // A collapsed or non-finite axis cannot be normalised, so the light then points along z.
    dir[0] = dir[1] = 0, dir[2] = 1;
  }
  const uint16_t colour[3] = {ColourWord(red), ColourWord(green), ColourWord(blue)};
  const float numbers[7] = {static_cast<float>(radius), static_cast<float>(angle1), static_cast<float>(angle2),
                            static_cast<float>(v8),     static_cast<float>(v9),     static_cast<float>(v10),
                            static_cast<float>(v11)};
  m3d::AddModelLight(pos, dir, colour, static_cast<uint16_t>(flags), numbers, m3d::GetBodyElemKey());
  return 0;
}

int16_t MakePicture3D(int16_t mode, int16_t pen, int16_t material, const QZLSource* source, int16_t,
                      double width, double height, int16_t mask, const Transf* tr, BodyBuildState* st) {
  // Tested before the flush, so such a call leaves the open body as it was.
  if (source == nullptr || st->modelKind == 0) return 0;
  // The picture starts a body of its own.
  if (Flush(st) != 0) return kFail;
  // Must be read after the flush and before MakeRect, which sets the body type itself.
  const bool fresh = st->bodyType == kBodyTypeUnset;
  if (MakeRect(mode, pen, material, 0, width, height, 0, 0, 0, tr, st) != 0) return kFail;
  // The rectangle's polygon is the last one added; its number is taken before the closing flush.
  const int32_t pgon = st->pgonLast;
  const int32_t texture = m3d::FindOrAddRtxt(static_cast<int16_t>(mask & ~kPictureNotTextureFlag), source, width,
                                             height);
  if (texture > 0 && pgon > 0) m3d::SetPgonTexture(pgon, texture);
  // MakeRect typed the body as a plain rectangle: this one is a picture.
  st->bodyType = fresh ? kPictureBodyType : kBodyTypeMixed;
  st->status |= kPictureShading;
  st->hasOpen = 1;
  // ... and is closed at once.
  return Flush(st);
}

int16_t PutPipg(const QZLSource* picture, int16_t mask, double width, double height, BodyBuildState* st) {
  if (st->modelKind == 0) return 0;
  const int32_t texture = m3d::FindOrAddRtxt(mask, picture, width, height);
  // The result must fit int16_t, so a number above 32767 fails instead of wrapping.
  if (texture < 0 || texture > 32767) return kFail;
  return static_cast<int16_t>(texture);
}

void FillLightPictureSlots(HostCallbacks* slots) {
  slots->MakeLight = MakeLight;
  slots->MakePicture = MakePicture3D;
  slots->PutPipg = PutPipg;
}
