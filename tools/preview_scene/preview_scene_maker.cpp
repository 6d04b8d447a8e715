// Writes the materials dialog's preview scene file: a sphere resting just above a floor, seen from
// above at a slant under the sun, as a packed scene with texture coordinates (kind 5) of 130 x 120
// pixels, the size of the dialog's preview.
//
// Each pixel's ray meets the sphere (slot 0, the edited material) and the floor behind it (slot 1,
// the scene's material), front to back; the floor fills the whole picture. A surface turned from
// the sun, or a floor point whose way to the sun the sphere blocks, is marked as in shadow.
//
//     preview_scene_maker OUT
#include <cmath>
#include <cstdio>
#include <vector>

#include "render/preview_scene.h"

namespace {

constexpr int kWidth = 130, kHeight = 120;
constexpr double kCentre[3] = {0.0, 0.0, 1.1};
constexpr double kRadius = 1.0;
constexpr double kEye[3] = {0.0, -5.2, 3.0};
constexpr double kTarget[3] = {0.0, 0.0, 0.9};
constexpr double kHalfHeightAngle = 0.34;  // radians, top to centre of the picture
constexpr double kFloorTile = 0.5;         // texture repeat of the floor

double Dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
void Normalize(double v[3]) {
  const double l = std::sqrt(Dot(v, v));
  for (int k = 0; k < 3; ++k) v[k] /= l;
}

// The nearest positive distance along the unit ray from o to the sphere, or -1.
double HitSphere(const double o[3], const double d[3]) {
  double oc[3];
  for (int k = 0; k < 3; ++k) oc[k] = o[k] - kCentre[k];
  const double b = Dot(oc, d), c = Dot(oc, oc) - kRadius * kRadius;
  const double disc = b * b - c;
  if (disc < 0) return -1;
  const double t = -b - std::sqrt(disc);
  return t > 1e-6 ? t : -1;
}

PreviewSample Surface(int16_t slot, double t, const double n[3], const double d[3], const double sun[3], bool blocked,
                      float u, float v) {
  PreviewSample s;
  s.slot = slot;
  const double nl = Dot(n, sun);
  s.shadow = static_cast<int16_t>(nl <= 0 || blocked ? 1 : 0);
  double r[3], view[3];
  for (int k = 0; k < 3; ++k) {
    r[k] = 2 * nl * n[k] - sun[k];
    view[k] = -d[k];
  }
  s.distance = static_cast<float>(t);
  s.diffuseCos = static_cast<float>(nl > 0 ? nl : 0);
  const double rv = Dot(r, view);
  s.specularCos = static_cast<float>(nl > 0 && rv > 0 ? rv : 0);
  s.viewCos = static_cast<float>(Dot(n, view));
  s.u = u;
  s.v = v;
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: preview_scene_maker OUT\n");
    return 2;
  }
  double sun[3] = {-0.55, -0.65, 0.85};
  Normalize(sun);
  double fwd[3], right[3], up[3];
  for (int k = 0; k < 3; ++k) fwd[k] = kTarget[k] - kEye[k];
  Normalize(fwd);
  const double worldUp[3] = {0, 0, 1};
  right[0] = fwd[1] * worldUp[2] - fwd[2] * worldUp[1];
  right[1] = fwd[2] * worldUp[0] - fwd[0] * worldUp[2];
  right[2] = fwd[0] * worldUp[1] - fwd[1] * worldUp[0];
  Normalize(right);
  up[0] = right[1] * fwd[2] - right[2] * fwd[1];
  up[1] = right[2] * fwd[0] - right[0] * fwd[2];
  up[2] = right[0] * fwd[1] - right[1] * fwd[0];
  const double scale = std::tan(kHalfHeightAngle) / (kHeight / 2.0);
  std::vector<std::vector<PreviewSample>> pixels(static_cast<size_t>(kWidth) * kHeight);
  for (int row = 0; row < kHeight; ++row) {
    for (int column = 0; column < kWidth; ++column) {
      const double x = (column + 0.5 - kWidth / 2.0) * scale, y = (kHeight / 2.0 - row - 0.5) * scale;
      double d[3];
      for (int k = 0; k < 3; ++k) d[k] = fwd[k] + x * right[k] + y * up[k];
      Normalize(d);
      auto& list = pixels[static_cast<size_t>(row) * kWidth + static_cast<size_t>(column)];
      const double ts = HitSphere(kEye, d);
      if (ts > 0) {
        double p[3], n[3];
        for (int k = 0; k < 3; ++k) {
          p[k] = kEye[k] + ts * d[k];
          n[k] = (p[k] - kCentre[k]) / kRadius;
        }
        const float u = static_cast<float>(0.5 + std::atan2(n[1], n[0]) / (2 * M_PI));
        const float v = static_cast<float>(0.5 + std::asin(n[2]) / M_PI);
        list.push_back(Surface(0, ts, n, d, sun, false, u, v));
      }
      if (d[2] < -1e-9) {
        const double tf = -kEye[2] / d[2];
        double p[3];
        for (int k = 0; k < 3; ++k) p[k] = kEye[k] + tf * d[k];
        const double n[3] = {0, 0, 1};
        const bool blocked = HitSphere(p, sun) > 0;
        const float u = static_cast<float>(std::fmod(std::fabs(p[0]) / kFloorTile, 1.0));
        const float v = static_cast<float>(std::fmod(std::fabs(p[1]) / kFloorTile, 1.0));
        list.push_back(Surface(1, tf, n, d, sun, blocked, u, v));
      }
    }
  }
  const std::vector<uint8_t> bytes = WritePreviewScene(kPreviewPackedTex, kWidth, kHeight, pixels);
  std::FILE* f = std::fopen(argv[1], "wb");
  if (f == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (std::fclose(f) != 0 || !ok) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
