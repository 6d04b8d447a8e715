#include "addons/model_reading.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "M/store/model_arrays.h"
#include "platform/toolbox/memory.h"
#include "library/out2d_collector.h"
#include "script/body_build_state.h"
#include "geom/transformations.h"
#include "script/cmd_calls.h"
#include "scripthost/basic_bodies.h"
#include "scripthost/bent_prism.h"
#include "scripthost/body_builder.h"
#include "scripthost/cone_body.h"
#include "scripthost/host_attrs.h"
#include "scripthost/light_picture.h"
#include "scripthost/model_builder.h"
#include "scripthost/prim_items.h"
#include "scripthost/prism_body.h"
#include "scripthost/pyramid_body.h"
#include "scripthost/ruled_body.h"
#include "scripthost/revolve_body.h"
#include "scripthost/qzl_text_writer.h"
#include "scripthost/sphere_body.h"

namespace model_reading {
namespace {

constexpr int16_t kReadRefused = -1111;
constexpr int16_t kReadPen = 1;
constexpr int16_t kReadLineType = 1;
constexpr int16_t kReadLayer = 1;
// A polygon's size is bounded like the script host's polygons.
constexpr int32_t kReadMaxPgonEdges = 65535;
// An edge's polygon reference that the body's finish looks up (-1 would mean no polygon).
constexpr int32_t kFindPgon = -2;

struct ReadBuild {
  BodyBuildState state{};
  bool open = false;      // the building of the read is open
  bool text = false;      // the read writes QZL 3D text instead of building bodies
  bool textFailed = false;  // an item was refused or the writer failed: the text is not kept
  bool inBody = false;    // a body is open between BeginApiBody and EndApiBody or its finish
  bool hasItems = false;  // the open body has an item
  int32_t bodies = 0;     // bodies stored
  int32_t textMaterials = 0;  // materials the text defines (items name them by negative numbers)
};
ReadBuild gReadBuild;
// The QZL 3D text of the last read in the text form, until it is taken.
tb::Handle gReadText = nullptr;

int32_t ReadItemCount(int32_t first, int32_t last) { return first == 0 ? 0 : last - first + 1; }

bool ReadFinite(double x, double y, double z) { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

// An item is taken only inside an open body.
bool ReadTaking() { return gReadBuild.open && gReadBuild.inBody; }

// A refused item spoils the body: the builder drops it when it is finished. Text already written
// cannot be taken back, so in the text form the whole text is dropped.
int16_t ReadRefuse() {
  gReadBuild.state.status |= kBodyAddFailed;
  if (gReadBuild.text) gReadBuild.textFailed = true;
  return kReadRefused;
}

// The result of a text writer: a failed writer spoils the text.
int16_t TextResult(int16_t err) {
  if (err != 0) gReadBuild.textFailed = true;
  return err == 0 ? 0 : kReadRefused;
}

// A new body: its counters empty, solid.
void StartReadBody() {
  if (gReadBuild.text) ResetQZLBody(&gReadBuild.state);
  else ResetBody3D(&gReadBuild.state);
  gReadBuild.state.modelKind = 2;
}

// Stores the open body (in the text form its BODY line). A body without items stores nothing and
// counts as none.
int16_t FinishReadBody() {
  BodyBuildState* st = &gReadBuild.state;
  if (gReadBuild.text) {
    const bool any = gReadBuild.hasItems || st->vertFirst != 0;
    // Solids write no VERT line, but the add-on's body ends here all the same: its BODY line keeps
    // the next body apart.
    if (any && st->vertFirst == 0) st->vertFirst = 1;
    const int16_t err = TextResult(PutQZLBody(st));
    gReadBuild.inBody = false;
    gReadBuild.hasItems = false;
    if (err == 0 && any) ++gReadBuild.bodies;
    return err;
  }
  const int32_t before = GetBodyNum();
  st->forceFlush = 1;
  const int16_t err = FlushBody3D(st, 0);
  st->forceFlush = 0;
  gReadBuild.inBody = false;
  gReadBuild.hasItems = false;
  if (err < 0) return kReadRefused;
  if (GetBodyNum() > before) ++gReadBuild.bodies;
  return 0;
}

int16_t ReadBeginBody(void*) {
  if (!gReadBuild.open) return kReadRefused;
  // A body left open is finished before the next one starts.
  if (gReadBuild.inBody && FinishReadBody() != 0) return kReadRefused;
  StartReadBody();
  if (!gReadBuild.text) SetMakePolygons(2);
  gReadBuild.inBody = true;
  return 0;
}

int16_t ReadEndBody(void*, int32_t) {
  if (!ReadTaking()) return kReadRefused;
  return FinishReadBody();
}

int16_t ReadVert(void*, double x, double y, double z) {
  if (!ReadTaking()) return kReadRefused;
  if (!ReadFinite(x, y, z)) return ReadRefuse();
  const BodyBuildState& st = gReadBuild.state;
  if (ReadItemCount(st.vertFirst, st.vertLast) >= kMaxModelItems) return ReadRefuse();
  gReadBuild.hasItems = true;
  if (gReadBuild.text) return TextResult(QZLTextVert(nullptr, x, y, z, &gReadBuild.state));
  return PutVert(nullptr, x, y, z, &gReadBuild.state) == 0 ? 0 : kReadRefused;
}

int16_t ReadVect(void*, double x, double y, double z) {
  if (!ReadTaking()) return kReadRefused;
  const double len = std::sqrt(x * x + y * y + z * z);
  if (!ReadFinite(x, y, z) || !std::isfinite(len) || len < 1e-12) return ReadRefuse();
  if (gReadBuild.text) return TextResult(QZLTextVect(nullptr, x / len, y / len, z / len, &gReadBuild.state));
  return PutVect(nullptr, &gReadBuild.state, x / len, y / len, z / len) == 0 ? 0 : kReadRefused;
}

int16_t ReadEdge(void*, int32_t from, int32_t to, int16_t status) {
  if (!ReadTaking()) return kReadRefused;
  const int32_t verts = ReadItemCount(gReadBuild.state.vertFirst, gReadBuild.state.vertLast);
  if (from < 1 || from > verts || to < 1 || to > verts || from == to) return ReadRefuse();
  // The edge's polygons are found when the body is finished.
  const int16_t kept = static_cast<int16_t>(status & 0x7F);
  if (gReadBuild.text) {
    return TextResult(QZLTextEdge(kReadPen, from - 1, to - 1, kFindPgon, kFindPgon, kept, &gReadBuild.state));
  }
  return PutEdge(kReadPen, from - 1, to - 1, kFindPgon, kFindPgon, kept, &gReadBuild.state) == 0 ? 0 : kReadRefused;
}

// An item's material as the builders take it: 0 the default material, a positive index a material
// of the model, in the text form a negative number one the text defines; kBadMaterial for any other.
constexpr int16_t kBadMaterial = INT16_MIN;
int16_t ReadMaterial(int16_t material) {
  if (material >= 0) return material;
  return gReadBuild.text && -static_cast<int32_t>(material) <= gReadBuild.textMaterials ? material : kBadMaterial;
}

int16_t ReadPgon(void*, int32_t n, const int32_t* edges, int32_t vect, int16_t material) {
  if (!ReadTaking()) return kReadRefused;
  const BodyBuildState& st = gReadBuild.state;
  const int32_t nEdges = ReadItemCount(st.edgeFirst, st.edgeLast);
  const int32_t nVects = ReadItemCount(st.vectFirst, st.vectLast);
  if (n < 3 || n > kReadMaxPgonEdges || edges == nullptr) return ReadRefuse();
  if (vect < -nVects || vect > nVects) return ReadRefuse();
  // Signed edges of the body; a 0 only between two contours.
  for (int32_t i = 0; i < n; ++i) {
    const int32_t e = edges[i];
    if (e == 0 ? (i == 0 || i == n - 1 || edges[i - 1] == 0) : (e < -nEdges || e > nEdges)) return ReadRefuse();
  }
  const int16_t mat = ReadMaterial(material);
  if (mat == kBadMaterial) return ReadRefuse();
  // A polygon of four or more edges is classified (concave, holes) by the builder.
  const int16_t status = n < 4 ? int16_t{0} : int16_t{-1};
  if (gReadBuild.text) return TextResult(QZLTextPgon(kReadPen, mat, n, edges, vect, status, &gReadBuild.state));
  return PutPgon(kReadPen, mat, 0, n, edges, vect, status, 0, &gReadBuild.state) == 0 ? 0 : kReadRefused;
}

// ---- Solids and lines, placed by the add-on's matrix ----

// The segments of a whole turn of the round solids.
constexpr int16_t kReadSegments = 36;
// The command mode the generators are called with, as in 3D script runs.
constexpr int16_t kReadCmdMode = 1;
// Sizes of a read solid are bounded so that no item reaches the builder with a size it cannot hold.
constexpr double kReadMaxSize = 1e7;

bool ReadSize(double v, bool signedOk) {
  return std::isfinite(v) && std::fabs(v) <= kReadMaxSize && (signedOk ? std::fabs(v) > 0.0 : v > 0.0);
}

// The placement: 12 numbers row by row (nil: none); a matrix that is not finite or flattens space is
// refused.
bool ReadPlacement(const double* m, Transf* tr) {
  InitTransf(tr);
  if (m == nullptr) return true;
  for (int i = 0; i < 12; ++i) {
    if (!std::isfinite(m[i]) || std::fabs(m[i]) > kReadMaxSize) return false;
  }
  tr->m11 = m[0], tr->m12 = m[1], tr->m13 = m[2], tr->tx = m[3];
  tr->m21 = m[4], tr->m22 = m[5], tr->m23 = m[6], tr->ty = m[7];
  tr->m31 = m[8], tr->m32 = m[9], tr->m33 = m[10], tr->tz = m[11];
  const double det = m[0] * (m[5] * m[10] - m[6] * m[9]) - m[1] * (m[4] * m[10] - m[6] * m[8]) +
                     m[2] * (m[4] * m[9] - m[5] * m[8]);
  if (!(std::fabs(det) > 1e-12)) return false;
  CalcTransfStatus3D(tr);
  return true;
}


// A list of n numbers the add-on passes, each finite and within the size bound.
bool ReadNumbers(const double* v, int32_t n) {
  if (v == nullptr) return false;
  for (int32_t i = 0; i < n; ++i) {
    if (!std::isfinite(v[i]) || std::fabs(v[i]) > kReadMaxSize) return false;
  }
  return true;
}

// A solid or line: checked, then built or written.
template <typename Build, typename Write>
int16_t ReadSolid(int16_t material, bool sound, const double* placement, Build build, Write write) {
  if (!ReadTaking()) return kReadRefused;
  Transf tr{};
  if (material == kBadMaterial || !sound || !ReadPlacement(placement, &tr)) return ReadRefuse();
  gReadBuild.hasItems = true;
  if (gReadBuild.text) return TextResult(write(&tr));
  if (build(&tr) != 0) return ReadRefuse();
  return 0;
}

int16_t ReadBodyLine(void*, const double* a, const double* b, const double* placement) {
  const bool sound = a != nullptr && b != nullptr && ReadFinite(a[0], a[1], a[2]) && ReadFinite(b[0], b[1], b[2]);
  BodyBuildState* st = &gReadBuild.state;
  return ReadSolid(
      0, sound, placement,
      [&](const Transf* tr) {
        return MakeLin(kReadCmdMode, kReadPen, kReadLineType, a[0], a[1], a[2], b[0], b[1], b[2], tr, st);
      },
      [&](const Transf* tr) { return QZLTextLine(kReadPen, Coord3D{a[0], a[1], a[2]}, Coord3D{b[0], b[1], b[2]}, tr); });
}

int16_t ReadBlock(void*, double a, double b, double c, int16_t material, const double* placement) {
  BodyBuildState* st = &gReadBuild.state;
  const int16_t mat = ReadMaterial(material);
  return ReadSolid(
      mat, ReadSize(a, false) && ReadSize(b, false) && ReadSize(c, false), placement,
      [&](const Transf* tr) { return MakeBlock(kReadCmdMode, kReadPen, mat, a, b, c, tr, st); },
      [&](const Transf* tr) { return QZLTextBlock(kReadPen, mat, a, b, c, tr, st); });
}

int16_t ReadCylinder(void*, double h, double r, int16_t material, const double* placement) {
  BodyBuildState* st = &gReadBuild.state;
  const int16_t mat = ReadMaterial(material);
  return ReadSolid(
      mat, ReadSize(h, true) && ReadSize(r, false), placement,
      [&](const Transf* tr) { return MakeCylind(kReadCmdMode, kReadPen, mat, h, r, kReadSegments, tr, st); },
      [&](const Transf* tr) { return QZLTextCylinder(kReadPen, mat, h, r, kReadSegments, tr, st); });
}

int16_t ReadSphere(void*, double r, int16_t material, const double* placement) {
  BodyBuildState* st = &gReadBuild.state;
  const int16_t mat = ReadMaterial(material);
  return ReadSolid(
      mat, ReadSize(r, false), placement,
      [&](const Transf* tr) { return MakeSphere(kReadCmdMode, kReadPen, mat, r, kReadSegments, tr, st); },
      [&](const Transf* tr) { return QZLTextSphere(kReadPen, mat, r, kReadSegments, tr, st); });
}

int16_t ReadCone(void*, double h, double r, int16_t material, const double* placement) {
  BodyBuildState* st = &gReadBuild.state;
  const int16_t mat = ReadMaterial(material);
  return ReadSolid(
      mat, ReadSize(h, true) && ReadSize(r, false), placement,
      [&](const Transf* tr) { return MakeCone(kReadCmdMode, kReadPen, mat, h, r, kReadSegments, tr, st); },
      [&](const Transf* tr) { return QZLTextCone(kReadPen, mat, h, r, kReadSegments, tr, st); });
}

// A material defined by the add-on: as bodies are built a material of the model (found by its name
// or by equal values, else made), in the text form a DEFINE MATERIAL of the text (or the model's
// material of that name). Names are cut to 31 characters; coefficients are percentages.
int16_t ReadDefineMaterial(void*, const char* name, int16_t kind, const uint16_t* surface, const double* coefficients,
                           const uint16_t* specular, int16_t* material) {
  if (!gReadBuild.open) return kReadRefused;
  if (surface == nullptr || coefficients == nullptr || specular == nullptr || material == nullptr) return ReadRefuse();
  for (int k = 0; k < 5; ++k) {
    if (!std::isfinite(coefficients[k]) || coefficients[k] < 0 || coefficients[k] > 100) return ReadRefuse();
  }
  char copy[32] = {};
  if (name != nullptr) std::memcpy(copy, name, strnlen(name, sizeof copy - 1));
  if (gReadBuild.text) {
    const int32_t m = QZLTextMaterial(copy, kind, surface, coefficients, specular);
    if (m == 0 || m < -INT16_MAX || m > INT16_MAX) return TextResult(kReadRefused);
    if (m < 0) gReadBuild.textMaterials = std::max(gReadBuild.textMaterials, -m);
    *material = static_cast<int16_t>(m);
    return 0;
  }
  const tb::RGBColor colour{surface[0], surface[1], surface[2]}, second{specular[0], specular[1], specular[2]};
  const int16_t m = FindOrMakeMaterial(copy, kind, &colour, &second, static_cast<float>(coefficients[0]),
                                       static_cast<float>(coefficients[1]), static_cast<float>(coefficients[2]),
                                       static_cast<float>(coefficients[3]), static_cast<float>(coefficients[4]));
  if (m <= 0) return ReadRefuse();
  *material = m;
  return 0;
}

// A prism on n points with thickness h, or the plane of its outline without one.
constexpr double kReadMinThickness = 0.000001;
constexpr int16_t kReadPointStatus = 15;  // every edge of the outline visible

// The generators take writable lists: the add-on's outline is copied, every edge visible. False when
// memory is short.
bool CopyOutline(int32_t n, const double* x, const double* y, std::vector<double>* xs, std::vector<double>* ys,
                 std::vector<int16_t>* status) {
  try {
    xs->assign(x, x + n);
    ys->assign(y, y + n);
    status->assign(static_cast<size_t>(n), kReadPointStatus);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

int16_t ReadPrism(void*, int32_t n, const double* x, const double* y, double h, int16_t material,
                  const double* placement) {
  const bool sound = n >= 3 && n <= kReadMaxPgonEdges && ReadNumbers(x, n) && ReadNumbers(y, n) &&
                     std::isfinite(h) && h >= 0 && h <= kReadMaxSize;
  BodyBuildState* st = &gReadBuild.state;
  const int16_t mat = ReadMaterial(material);
  const bool thick = h > kReadMinThickness;
  return ReadSolid(
      mat, sound, placement,
      [&](const Transf* tr) -> int16_t {
        std::vector<double> xs, ys;
        std::vector<int16_t> status;
        if (!CopyOutline(n, x, y, &xs, &ys, &status)) return kReadRefused;
        const int16_t kind = thick ? int16_t{kPrismPlain + 6} : int16_t{kPrismPlane + 5};
        return MakePrism(kind, kReadCmdMode, kReadPen, mat, mat, mat, 1, 0, 0, 0, n, xs.data(), ys.data(), nullptr,
                         nullptr, status.data(), nullptr, 63, thick ? h : 0.0, 0.0, 0.0, thick ? h : 0.0, 0.0, tr, st);
      },
      [&](const Transf* tr) {
        const int16_t materials[3] = {mat, mat, mat};
        return QZLTextPrism(kReadPen, materials, n, x, y, nullptr, nullptr, thick ? h : 0.0, tr, st);
      });
}

int16_t ReadCircle(void*, double r, int16_t material, const double* placement) {
  BodyBuildState* st = &gReadBuild.state;
  const int16_t mat = ReadMaterial(material);
  return ReadSolid(
      mat, ReadSize(r, false), placement,
      [&](const Transf* tr) {
        return MakeCircle3D(kReadCmdMode, kReadPen, mat, kReadLineType, 0, r, kReadSegments, tr, st);
      },
      [&](const Transf* tr) { return QZLTextCircle(kReadPen, mat, r, kReadSegments, tr, st); });
}

int16_t ReadBodyArc(void*, double r, double start, double end, int16_t material, const double* placement) {
  BodyBuildState* st = &gReadBuild.state;
  const int16_t mat = ReadMaterial(material);
  const double angles[2] = {start, end};
  return ReadSolid(
      mat, ReadSize(r, false) && ReadNumbers(angles, 2), placement,
      [&](const Transf* tr) {
        return MakeArc(kReadCmdMode, kReadPen, mat, kReadLineType, 0, 0.0, 0.0, r, start, end, kReadSegments, tr, st);
      },
      [&](const Transf* tr) { return QZLTextArc(kReadPen, mat, 0.0, 0.0, r, start, end, kReadSegments, tr, st); });
}

// The ellipsoid, the bent prism, the arms and the elbow have no QZL 3D text form: they are refused in
// the text form (their slots are null there; this guards an add-on that kept a slot from before).
int16_t ReadNoText(const Transf*) { return kReadRefused; }

int16_t ReadEllipsoid(void*, double h, double r, int16_t material, const double* placement) {
  BodyBuildState* st = &gReadBuild.state;
  const int16_t mat = ReadMaterial(material);
  return ReadSolid(
      mat, ReadSize(h, false) && ReadSize(r, false), placement,
      [&](const Transf* tr) { return MakeEllips(kReadCmdMode, kReadPen, mat, h, r, kReadSegments, tr, st); },
      ReadNoText);
}

// A revolved body closed by disks at its profile's ends and caps at its start and end angles.
constexpr int16_t kReadRevolveMask = 0x01 | 0x02 | 0x04 | 0x08;
constexpr double kReadFullTurn = 6.283185307179586;

int16_t ReadRevolve(void*, int32_t n, const double* x, const double* r, double angle, int16_t material,
                    const double* placement) {
  bool sound = n >= 2 && n <= kReadMaxPgonEdges && ReadNumbers(x, n) && ReadNumbers(r, n) && std::isfinite(angle) &&
               angle > 0 && angle <= kReadFullTurn + 1e-9;
  for (int32_t i = 0; sound && i < n; ++i) sound = r[i] >= 0;
  BodyBuildState* st = &gReadBuild.state;
  const int16_t mat = ReadMaterial(material);
  return ReadSolid(
      mat, sound, placement,
      [&](const Transf* tr) -> int16_t {
        std::vector<double> xs, rs;
        try {
          xs.assign(x, x + n);
          rs.assign(r, r + n);
        } catch (const std::bad_alloc&) {
          return kReadRefused;
        }
        return MakeRevolve(kReadCmdMode, kReadPen, mat, n, xs.data(), rs.data(), nullptr, angle, kReadRevolveMask,
                           kReadSegments, tr, st);
      },
      [&](const Transf* tr) {
        return QZLTextRevolve(kReadPen, mat, n, x, r, nullptr, angle, kReadRevolveMask, kReadSegments, tr, st);
      });
}

// A light source at the placed origin shining along the placed x axis: colour components 0..1, the
// flag word, and radius, the inner and outer cone angles (radians, 0 to 80 degrees, the inner not
// above the outer), the angle falloff, the two distances and the distance falloff, as LIGHT takes them.
constexpr double kReadMaxConeAngle = 80.0 / 57.29577951308232;

int16_t ReadLight(void*, const double* rgb, int16_t flags, const double* values, const double* placement) {
  bool sound = rgb != nullptr && values != nullptr && ReadNumbers(values, 7);
  for (int k = 0; sound && k < 3; ++k) sound = rgb[k] >= 0 && rgb[k] <= 1;
  sound = sound && values[1] >= 0 && values[1] <= values[2] && values[2] <= kReadMaxConeAngle + 1e-12;
  BodyBuildState* st = &gReadBuild.state;
  return ReadSolid(
      0, sound, placement,
      [&](const Transf* tr) {
        return MakeLight(kReadCmdMode, kReadPen, 0, rgb[0], rgb[1], rgb[2], flags, values[0], values[1], values[2],
                         values[3], values[4], values[5], values[6], tr, st);
      },
      [&](const Transf* tr) { return QZLTextLight(kReadPen, rgb, flags, values, tr, st); });
}

// A prism's outline bent around a cylinder of the given radius whose axis is the line x = 0,
// z = -radius, thickness h away from the axis (negative: towards it).
int16_t ReadBentPrism(void*, int32_t n, const double* x, const double* y, double h, double radius, int16_t material,
                      const double* placement) {
  const bool sound = n >= 3 && n <= kReadMaxPgonEdges && ReadNumbers(x, n) && ReadNumbers(y, n) && ReadSize(h, true) &&
                     ReadSize(radius, false) && radius - (h < 0 ? -h : 0.0) >= 0.00001;
  BodyBuildState* st = &gReadBuild.state;
  const int16_t mat = ReadMaterial(material);
  return ReadSolid(
      mat, sound, placement,
      [&](const Transf* tr) -> int16_t {
        std::vector<double> xs, ys;
        std::vector<int16_t> status;
        if (!CopyOutline(n, x, y, &xs, &ys, &status)) return kReadRefused;
        return MakeBPrism(kBentPrism, kReadCmdMode, kReadPen, mat, mat, mat, n, xs.data(), ys.data(), status.data(), h,
                          radius, kReadSegments, tr, st);
      },
      ReadNoText);
}

// An arm on a cylinder (kind 0: the cylinder's radius, the arm's radius, its length, height, offset
// and tilt in radians, as ARMC takes them) or on a half ellipsoid (kind 1: the length, the
// ellipsoid's radius, the arm's radius, the ellipsoid's height and the offset, as ARME takes them).
constexpr double kReadDeg = 57.29577951308232;

int16_t ReadArm(void*, int16_t kind, const double* values, int16_t material, const double* placement) {
  bool sound = (kind == 0 || kind == 1) && ReadNumbers(values, kind == 0 ? 6 : 5);
  if (sound && kind == 0) {
    const double v[6] = {values[0], values[1], values[2], values[3], values[4], values[5] * kReadDeg};
    sound = ArmcArgsSound(v);
  } else if (sound) {
    sound = ArmeArgsSound(values);
  }
  BodyBuildState* st = &gReadBuild.state;
  const int16_t mat = ReadMaterial(material);
  return ReadSolid(
      mat, sound, placement,
      [&](const Transf* tr) {
        const double* v = values;
        return kind == 0 ? MakeFrustum(kReadCmdMode, kReadPen, mat, v[2], v[1], v[0], v[3], v[4], v[5], kFrustumArmC,
                                       kReadSegments, tr, st)
                         : MakeFrustum(kReadCmdMode, kReadPen, mat, v[0], v[2], v[3], v[1], v[4], 0.0, kFrustumArmE,
                                       kReadSegments, tr, st);
      },
      ReadNoText);
}

// A tube of radius r2 from the origin along z bending by angle (radians) towards x around the axis
// r1 away, as ELBOW makes it.
int16_t ReadElbow(void*, double r1, double angle, double r2, int16_t material, const double* placement) {
  const double numbers[3] = {r1, angle, r2};
  const bool sound = ReadNumbers(numbers, 3) && ReadSize(r2, false) && ElbowArgsSound(r1, r2);
  BodyBuildState* st = &gReadBuild.state;
  const int16_t mat = ReadMaterial(material);
  return ReadSolid(
      mat, sound, placement,
      [&](const Transf* tr) {
        return MakeElbow(kReadCmdMode, kReadPen, mat, r1, angle, r2, kReadSegments, kReadSegments, tr, st);
      },
      ReadNoText);
}

// A pyramid on an outline in the x-y plane, closed by its base and the side from the last point back
// to the first, every edge of the base visible.
constexpr int16_t kReadPyramidMask = 0x01 | 0x04 | 0x10;

int16_t ReadPyramid(void*, int32_t n, const double* x, const double* y, double apexX, double apexY, double h,
                    int16_t material, const double* placement) {
  const double apex[2] = {apexX, apexY};
  const bool sound = n >= 3 && n <= kReadMaxPgonEdges && ReadNumbers(x, n) && ReadNumbers(y, n) &&
                     ReadNumbers(apex, 2) && ReadSize(h, false);
  BodyBuildState* st = &gReadBuild.state;
  const int16_t mat = ReadMaterial(material);
  return ReadSolid(
      mat, sound, placement,
      [&](const Transf* tr) -> int16_t {
        std::vector<double> xs, ys;
        std::vector<int16_t> status;
        if (!CopyOutline(n, x, y, &xs, &ys, &status)) return kReadRefused;
        std::fill(status.begin(), status.end(), int16_t{0});
        return MakePyramid(kReadCmdMode, kReadPen, mat, n, xs.data(), ys.data(), status.data(), apexX, apexY, h,
                           kReadPyramidMask, tr, st);
      },
      ReadNoText);
}

// A ruled surface from an outline in the x-y plane to a space curve of as many points, point i to
// point i, closed by both end faces and the side between the last and the first pair, the edges of
// both curves visible.
constexpr int16_t kReadRuledMask = 0x01 | 0x02 | 0x04 | 0x10 | 0x20;

int16_t ReadRuled(void*, int32_t n, const double* u, const double* v, const double* x, const double* y,
                  const double* z, int16_t material, const double* placement) {
  const bool sound = n >= 2 && n <= kReadMaxPgonEdges && ReadNumbers(u, n) && ReadNumbers(v, n) &&
                     ReadNumbers(x, n) && ReadNumbers(y, n) && ReadNumbers(z, n);
  BodyBuildState* st = &gReadBuild.state;
  const int16_t mat = ReadMaterial(material);
  return ReadSolid(
      mat, sound, placement,
      [&](const Transf* tr) -> int16_t {
        std::vector<double> us, vs, xs, ys, zs;
        std::vector<int16_t> status;
        try {
          us.assign(u, u + n);
          vs.assign(v, v + n);
          xs.assign(x, x + n);
          ys.assign(y, y + n);
          zs.assign(z, z + n);
          status.assign(static_cast<size_t>(n), int16_t{0});
        } catch (const std::bad_alloc&) {
          return kReadRefused;
        }
        return MakeRuled(kReadCmdMode, kReadPen, mat, n, us.data(), vs.data(), status.data(), xs.data(), ys.data(),
                         zs.data(), 0, kReadRuledMask, tr, st);
      },
      ReadNoText);
}

// One triangle of the body being read, every edge visible.
int16_t ReadTriangle(void*, const double* a, const double* b, const double* c, int16_t material,
                     const double* placement) {
  const bool sound = a != nullptr && b != nullptr && c != nullptr && ReadNumbers(a, 3) && ReadNumbers(b, 3) &&
                     ReadNumbers(c, 3);
  BodyBuildState* st = &gReadBuild.state;
  const int16_t mat = ReadMaterial(material);
  return ReadSolid(
      mat, sound, placement,
      [&](const Transf* tr) {
        const Coord3D p[3] = {{a[0], a[1], a[2]}, {b[0], b[1], b[2]}, {c[0], c[1], c[2]}};
        return MakeTriFace(kReadCmdMode, kReadPen, mat, p, 0, tr, st);
      },
      ReadNoText);
}

int16_t ReadFinishBody(void*) {
  if (!ReadTaking()) return kReadRefused;
  const int16_t err = FinishReadBody();
  // The slot ends the body but leaves the add-on's body open: the next items make a new body.
  gReadBuild.inBody = true;
  StartReadBody();
  return err;
}

template <typename F>
MXHostProc ReadSlot(F f) {
  return reinterpret_cast<MXHostProc>(f);
}

}  // namespace
}  // namespace model_reading

void FillReadingBuilders(AddOnModelTable* t) {
  using namespace model_reading;
  if (t == nullptr) return;
  t->BeginApiBody = ReadBeginBody;
  t->EndApiBody = ReadEndBody;
  t->bodyCommands[MX_BODY_CMD_VERT] = ReadSlot(static_cast<MXBodyPointProc>(ReadVert));
  t->bodyCommands[MX_BODY_CMD_VECT] = ReadSlot(static_cast<MXBodyPointProc>(ReadVect));
  t->bodyCommands[MX_BODY_CMD_EDGE] = ReadSlot(static_cast<MXBodyEdgeProc>(ReadEdge));
  t->bodyCommands[MX_BODY_CMD_PGON] = ReadSlot(static_cast<MXBodyPgonProc>(ReadPgon));
  t->bodyCommands[MX_BODY_CMD_FINISH] = ReadSlot(static_cast<MXBodyFinishProc>(ReadFinishBody));
  t->bodyCommands[MX_BODY_CMD_LINE] = ReadSlot(static_cast<MXBodyLineProc>(ReadBodyLine));
  t->bodyCommands[MX_BODY_CMD_BLOCK] = ReadSlot(static_cast<MXBodyBlockProc>(ReadBlock));
  t->bodyCommands[MX_BODY_CMD_CYLINDER] = ReadSlot(static_cast<MXBodyRoundProc>(ReadCylinder));
  t->bodyCommands[MX_BODY_CMD_SPHERE] = ReadSlot(static_cast<MXBodySphereProc>(ReadSphere));
  t->bodyCommands[MX_BODY_CMD_CONE] = ReadSlot(static_cast<MXBodyRoundProc>(ReadCone));
  t->bodyCommands[MX_BODY_CMD_MATERIAL] = ReadSlot(static_cast<MXBodyMaterialProc>(ReadDefineMaterial));
  t->bodyCommands[MX_BODY_CMD_PRISM] = ReadSlot(static_cast<MXBodyPrismProc>(ReadPrism));
  t->bodyCommands[MX_BODY_CMD_CIRCLE] = ReadSlot(static_cast<MXBodySphereProc>(ReadCircle));
  t->bodyCommands[MX_BODY_CMD_ARC] = ReadSlot(static_cast<MXBodyArcProc>(ReadBodyArc));
  t->bodyCommands[MX_BODY_CMD_ELLIPSOID] = ReadSlot(static_cast<MXBodyRoundProc>(ReadEllipsoid));
  t->bodyCommands[MX_BODY_CMD_REVOLVE] = ReadSlot(static_cast<MXBodyRevolveProc>(ReadRevolve));
  t->bodyCommands[MX_BODY_CMD_LIGHT] = ReadSlot(static_cast<MXBodyLightProc>(ReadLight));
  t->bodyCommands[MX_BODY_CMD_BENT_PRISM] = ReadSlot(static_cast<MXBodyBentPrismProc>(ReadBentPrism));
  t->bodyCommands[MX_BODY_CMD_ARM] = ReadSlot(static_cast<MXBodyArmProc>(ReadArm));
  t->bodyCommands[MX_BODY_CMD_ELBOW] = ReadSlot(static_cast<MXBodyElbowProc>(ReadElbow));
  t->bodyCommands[MX_BODY_CMD_PYRAMID] = ReadSlot(static_cast<MXBodyPyramidProc>(ReadPyramid));
  t->bodyCommands[MX_BODY_CMD_RULED] = ReadSlot(static_cast<MXBodyRuledProc>(ReadRuled));
  t->bodyCommands[MX_BODY_CMD_TRIANGLE] = ReadSlot(static_cast<MXBodyTriangleProc>(ReadTriangle));
}

void SetReadingForm(AddOnModelTable* t, bool text) {
  if (t == nullptr) return;
  FillReadingBuilders(t);
  if (!text) return;
  t->bodyCommands[MX_BODY_CMD_ELLIPSOID] = nullptr;
  t->bodyCommands[MX_BODY_CMD_BENT_PRISM] = nullptr;
  t->bodyCommands[MX_BODY_CMD_ARM] = nullptr;
  t->bodyCommands[MX_BODY_CMD_ELBOW] = nullptr;
  t->bodyCommands[MX_BODY_CMD_PYRAMID] = nullptr;
  t->bodyCommands[MX_BODY_CMD_RULED] = nullptr;
  t->bodyCommands[MX_BODY_CMD_TRIANGLE] = nullptr;
}

int16_t OpenReadBuild() {
  using namespace model_reading;
  if (gReadBuild.open) return kReadRefused;
  gReadBuild.state = BodyBuildState{};
  gReadBuild.bodies = 0;
  gReadBuild.inBody = gReadBuild.hasItems = false;
  gReadBuild.text = false;
  gReadBuild.textMaterials = 0;
  // A text an earlier read left is not this read's.
  if (gReadText != nullptr) {
    tb::DisposeHandle(gReadText);
    gReadText = nullptr;
  }
  if (BeginBody3D(&gReadBuild.state) != 0) {
    EndBody3D(&gReadBuild.state);
    return kReadRefused;
  }
  gReadBuild.state.modelKind = 2;
  SetMakePolygons(2);
  gReadBuild.open = true;
  return 0;
}

int16_t CloseReadBuild() {
  using namespace model_reading;
  if (!gReadBuild.open) return kReadRefused;
  int16_t err = 0;
  if (gReadBuild.inBody && gReadBuild.hasItems) err = FinishReadBody();
  gReadBuild.inBody = false;
  EndBody3D(&gReadBuild.state);
  gReadBuild.open = false;
  return err;
}

int16_t OpenReadText() {
  using namespace model_reading;
  if (gReadBuild.open) return kReadRefused;
  if (gReadText != nullptr) {
    tb::DisposeHandle(gReadText);
    gReadText = nullptr;
  }
  if (BeginQZLText() != 0) {
    EndQZLText();
    return kReadRefused;
  }
  gReadBuild.state = BodyBuildState{};
  gReadBuild.bodies = 0;
  gReadBuild.inBody = gReadBuild.hasItems = false;
  gReadBuild.text = true;
  gReadBuild.textFailed = false;
  gReadBuild.textMaterials = 0;
  StartReadBody();
  gReadBuild.open = true;
  return 0;
}

int16_t CloseReadText() {
  using namespace model_reading;
  if (!gReadBuild.open || !gReadBuild.text) return kReadRefused;
  if (gReadBuild.inBody && gReadBuild.hasItems) FinishReadBody();
  tb::Handle text = TakeQZLText();
  const bool failed = gReadBuild.textFailed || QZLTextFailed();
  EndQZLText();
  gReadBuild.open = gReadBuild.inBody = gReadBuild.text = false;
  if (failed || gReadBuild.bodies == 0) {
    if (text != nullptr) tb::DisposeHandle(text);
    gReadBuild.bodies = 0;
    return kReadRefused;
  }
  gReadText = text;
  return 0;
}

tb::Handle TakeReadText() {
  tb::Handle text = model_reading::gReadText;
  model_reading::gReadText = nullptr;
  return text;
}

int32_t ReadBodiesMade() { return model_reading::gReadBuild.bodies; }

int16_t DrawReadSymbolBox(bool modelBox) {
  using namespace model_reading;
  double x0 = 0, x1 = 1, y0 = 0, y1 = 1;
  if (modelBox) {
    // The union of the bodies' boxes.
    const int32_t n = GetBodyNum();
    if (n < 1) return kReadRefused;
    for (int32_t i = 1; i <= n; ++i) {
      ModelBody* b = nullptr;
      GetBody(&b, i);
      if (i == 1 || b->box[0] < x0) x0 = b->box[0];
      if (i == 1 || b->box[1] < y0) y0 = b->box[1];
      if (i == 1 || b->box[3] > x1) x1 = b->box[3];
      if (i == 1 || b->box[4] > y1) y1 = b->box[4];
    }
    if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1) || x0 > x1 || y0 > y1) {
      return kReadRefused;
    }
  }
  const double xs[5] = {x0, x1, x1, x0, x0};
  const double ys[5] = {y0, y0, y1, y1, y0};
  for (int i = 0; i < 4; ++i) {
    const int16_t err = Out2DLine(kReadPen, kReadLineType, kReadLayer, xs[i], ys[i], xs[i + 1], ys[i + 1]);
    if (err != 0) return err;
  }
  return 0;
}
