// The 3D model interface of file add-ons: the order the host pushes the model in (an add-on that
// records every call), the options word's normalisation, the item callbacks' numbering and their
// refusals outside the current body, and the STL add-on the program comes with writing a unit cube
// that reads back as 12 triangles closing a volume of 1 (and, where admesh is installed, that the
// independent checker finds closed and consistently turned) and reading that file back as one closed
// body, or as QZL text that the engine runs into that body; reading through the table's body
// builders, which refuse items outside the body.
#include "addons/model_interface.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "M/store/attr_bridge.h"
#include "M/store/body_build.h"
#include "M/store/body_ops.h"
#include "M/store/model_arrays.h"
#include "M/store/model_lights.h"
#include "M/store/model_lists.h"
#include "M/store/model_store.h"
#include "M/store/model_materials.h"
#include "M/store/model_textures.h"
#include "addons/addon_log_file.h"
#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "addons/addon_manager.h"
#include "addons/addon_services.h"
#include "addons/model_reading.h"
#include "addons/path_services.h"
#include "M/store/env_record.h"
#include "M/store/model_access.h"
#include "M/store/model_lights.h"
#include "M/store/model_textures.h"
#include "render/render_addon.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/stories.h"
#include "geom/elem_record_fields.h"
#include "geom/elem_ref_points.h"
#include "geom/view_projections.h"
#include "views3d/cam_path.h"
#include "murvidax_addon.h"
#include "base/core_hooks.h"
#include "base/user_break.h"
#include "base/file_layer.h"
#include "database/sym2d_layout.h"
#include "library/out2d_collector.h"
#include "library/sym2d_data.h"
#include "M/store/body_measure.h"
#include "M/store/env_record.h"
#include "M/store/model_access.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "script/engine.h"
#include "script/host_env.h"
#include "scripthost/run_drivers.h"
#include "stl_mesh.h"
#include "support/database_fixture.h"
#include "support/fresh_home.h"
#include "support/test_output.h"

namespace model_interface_test {

namespace {

using namespace m3d;

// A unit cube (its faces turning outwards) as body 1 of the current model; smooth: a body with curved
// surfaces whose every face is smoothed.
void StoreCube(bool smooth = false) {
  BodyCtx ctx{};
  InitBodyCtx(&ctx);
  ctx.buildMode = 2;
  if (smooth) ctx.status |= 0x0002;
  for (int i = 0; i < 8; i++) AddPrimVert(&ctx, i & 1, (i >> 1) & 1, (i >> 2) & 1);
  const int32_t ev[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3}, {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  for (auto& e : ev) AddPrimEdge(1, e[0], e[1], -2, -2, 0, &ctx);
  const double n[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
  for (auto& v : n) AddPrimVect(&ctx, v[0], v[1], v[2]);
  int32_t faces[6][4] = {{5, 2, -6, -1}, {3, 8, -4, -7}, {1, 10, -3, -9}, {11, 4, -12, -2}, {9, 7, -11, -5}, {6, 12, -8, -10}};
  for (int f = 0; f < 6; f++) AddPrimPgon(1, 0, 0, f + 1, 4, faces[f], smooth ? 0x0002 : 0, &ctx);
  ASSERT_TRUE(LinkEdgePgons(&ctx));
  ASSERT_EQ(OrientBodyPgons(&ctx), 0);
  ASSERT_GT(StoreBody(&ctx, nullptr), 0);
}

// An L-shaped prism 1 high over (0, 0) (2, 0) (2, 1) (1, 1) (1, 2) (0, 2) as body 1: its bottom and top
// are concave (status bit 4), the six sides flat quadrangles.
void StoreLPrism() {
  const double xs[6] = {0, 2, 2, 1, 1, 0}, ys[6] = {0, 0, 1, 1, 2, 2};
  BodyCtx ctx{};
  InitBodyCtx(&ctx);
  ctx.buildMode = 2;
  for (int z = 0; z < 2; ++z) {
    for (int i = 0; i < 6; ++i) AddPrimVert(&ctx, xs[i], ys[i], z);
  }
  // Edges 1-6 the bottom ring, 7-12 the top ring, 13-18 the uprights.
  for (int i = 0; i < 6; ++i) AddPrimEdge(1, i, (i + 1) % 6, -2, -2, 0, &ctx);
  for (int i = 0; i < 6; ++i) AddPrimEdge(1, 6 + i, 6 + (i + 1) % 6, -2, -2, 0, &ctx);
  for (int i = 0; i < 6; ++i) AddPrimEdge(1, i, 6 + i, -2, -2, 0, &ctx);
  AddPrimVect(&ctx, 0, 0, -1);
  AddPrimVect(&ctx, 0, 0, 1);
  const int32_t bottom[6] = {-6, -5, -4, -3, -2, -1}, top[6] = {7, 8, 9, 10, 11, 12};
  AddPrimPgon(1, 0, 0, 1, 6, bottom, 0x10, &ctx);
  AddPrimPgon(1, 0, 0, 2, 6, top, 0x10, &ctx);
  for (int i = 0; i < 6; ++i) {
    const int j = (i + 1) % 6;
    const double dx = xs[j] - xs[i], dy = ys[j] - ys[i], len = std::hypot(dx, dy);
    AddPrimVect(&ctx, dy / len, -dx / len, 0);
    const int32_t side[4] = {i + 1, 13 + j, -(7 + i), -(13 + i)};
    AddPrimPgon(1, 0, 0, 3 + i, 4, side, 0, &ctx);
  }
  ASSERT_TRUE(LinkEdgePgons(&ctx));
  ASSERT_EQ(OrientBodyPgons(&ctx), 0);
  ASSERT_GT(StoreBody(&ctx, nullptr), 0);
}

// ---- An add-on that records its calls ----

std::vector<std::string> gCalls;
int32_t gAnswerOptions = 0;
int16_t gBodyResult = 0;
const AddOnModelTable* gTable = nullptr;
int32_t gPedgsSeen = 0;
int32_t gAuxNormals = 0, gAuxOutwards = 0;
// The call during which the user breaks the write ("box" or "body"; empty: none).
std::string gBreakDuring;
// The cut contours the add-on was given, polygon by polygon: the summed plan area of the pieces, -1
// for a polygon given none; and whether every piece named vertices it was given.
std::vector<double> gCutAreas;
bool gCutVertsKnown = true;
int32_t gFewestPieces = INT32_MAX;
std::vector<ApiVert> gGroupVerts;

// The plan area of the pieces of a cut-contour list (negated count, then per piece its negated length
// and vertex numbers from 1), their vertices read by `vert`; the list's length in *used.
template <typename Vert>
double CutPiecesArea(const int32_t* list, size_t* used, Vert vert) {
  double sum = 0;
  size_t at = 0;
  const int32_t pieces = -list[at++];
  if (pieces > 0) gFewestPieces = std::min(gFewestPieces, pieces);
  for (int32_t k = 0; k < pieces; ++k) {
    const int32_t n = -list[at++];
    double twice = 0;
    for (int32_t i = 0; i < n; ++i) {
      ApiVert a{}, b{};
      if (!vert(list[at + i], &a) || !vert(list[at + (i + 1) % n], &b)) gCutVertsKnown = false;
      twice += a.x * b.y - b.x * a.y;
    }
    if (n < 3) gCutVertsKnown = false;
    sum += std::fabs(twice) / 2;
    at += static_cast<size_t>(n);
  }
  *used = at;
  return sum;
}

void Note(const std::string& s) { gCalls.push_back(s); }
int16_t ROpen(const char*, const char*, int16_t mode) { Note("open " + std::to_string(mode)); return 0; }
int16_t ROptions(const FileAddOnCall*, int32_t* o, int16_t* item, const void*) {
  Note("options");
  *o = gAnswerOptions;
  *item = 1;
  return 0;
}
int16_t RBeginWrite() { Note("begin write"); return 0; }
std::vector<ApiView> gViews;
int16_t RViews(int32_t n, const ApiView* views, int16_t c, int16_t r) {
  Note("views " + std::to_string(n) + " " + std::to_string(c) + "x" + std::to_string(r));
  gViews.assign(views, views + std::max(n, 0));
  return 0;
}
int16_t RLights(const ApiLight*, int32_t n) { Note("lights " + std::to_string(n)); return 0; }
std::vector<ApiMaterial> gMaterials;
int16_t RMaterials(const ApiMaterial* m, int32_t n) {
  Note("materials " + std::to_string(n));
  gMaterials.assign(m, m + std::max(n, 0));
  return 0;
}
int16_t RPens(const uint16_t (*)[3], int32_t n) { Note("pens " + std::to_string(n)); return 0; }
int16_t RBox(const float b[6]) {
  if (gBreakDuring == "box") SetInterrupted();
  char t[96];
  std::snprintf(t, sizeof t, "box %g %g %g %g %g %g", b[0], b[1], b[2], b[3], b[4], b[5]);
  Note(t);
  return 0;
}
int16_t RBeginBodies(int32_t layers, const char (*)[32], int32_t categories, const char (*)[32]) {
  Note("bodies " + std::to_string(layers) + " " + std::to_string(categories));
  return 0;
}
int16_t RBody(const ApiBody* b, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t number, const char*) {
 if (gBreakDuring == "body") SetInterrupted();
  Note("body " + std::to_string(number) + ": " + std::to_string(b->pgons) + " " + std::to_string(b->pedgs) + " " +
       std::to_string(b->edges) + " " + std::to_string(b->verts) + " " + std::to_string(b->vects));
  // Every polygon edge of the body, through the table, as the add-on's own indices.
  gPedgsSeen = 0;
  for (int32_t i = 1; i <= b->pedgs; ++i) {
    int32_t e = 0;
    if (gTable->GetApiPedg(&e, i) == 0) ++gPedgsSeen;
  }
  // Each vertex's normal in the auxiliary array, as far as it answers: how many and how many point
  // away from the cube's centre along its diagonal.
  gAuxNormals = gAuxOutwards = 0;
  for (int32_t n = 1; n <= b->verts; ++n) {
    ApiVect normal{};
    ApiVert at{};
    if (gTable->GetApiAuxItem(&normal, n) != 0 || gTable->GetApiVert(&at, n) != 0) continue;
    ++gAuxNormals;
    const double k = 1 / std::sqrt(3.0);
    const double dx = (at.x - 0.5) * 2 * k, dy = (at.y - 0.5) * 2 * k, dz = (at.z - 0.5) * 2 * k;
    if (std::fabs(normal.x - dx) < 1e-9 && std::fabs(normal.y - dy) < 1e-9 && std::fabs(normal.z - dz) < 1e-9) {
      ++gAuxOutwards;
    }
  }
  // Each polygon's cut contours, as GetApiPgon hands them.
  for (int32_t i = 1; i <= b->pgons; ++i) {
    ApiPgon pg{};
    if (gTable->GetApiPgon(&pg, i) != 0) return 1;
    size_t used = 0;
    gCutAreas.push_back(pg.cutContour == nullptr ? -1.0 : CutPiecesArea(pg.cutContour, &used, [b](int32_t v, ApiVert* out) {
      return v >= 1 && v <= b->verts && gTable->GetApiVert(out, v) == 0;
    }));
  }
  return gBodyResult;
}
int16_t RBeginGroup(const char* name, int16_t kind) {
  Note("group " + std::string(name) + " " + std::to_string(kind));
  return 0;
}
int16_t RGroupVerts(int32_t n, const ApiVert* verts, const ApiVect* normals) {
  std::string s = "verts " + std::to_string(n);
  if (normals != nullptr) {
    char t[64];
    std::snprintf(t, sizeof t, " normal1 %.3f %.3f %.3f", normals[0].x, normals[0].y, normals[0].z);
    s += t;
  }
  gGroupVerts.assign(verts, verts + std::max(n, 0));
  Note(s);
  return 0;
}
int16_t RGroupVects(const ApiVect*, int32_t n) {
  Note("vects " + std::to_string(n));
  return 0;
}
int16_t RGroupPgon(int16_t status, int32_t, int32_t vect, int32_t body, int32_t contours, const int32_t* list) {
  std::string s = "pgon " + std::to_string(status) + " v" + std::to_string(vect) + " b" + std::to_string(body) + " c" +
                  std::to_string(contours) + ":";
  int32_t at = 0;
  for (int32_t k = 0; k <= contours; ++k) {
    const int32_t n = -list[at];
    for (int32_t i = 0; i <= n; ++i) s += " " + std::to_string(list[at + i]);
    at += n + 1;
  }
  // With the cut contours asked for, every polygon's list goes on with them.
  if ((gAnswerOptions & (MX_OPT_CUT4 | MX_OPT_CUT5)) != 0) {
    size_t used = 0;
    const double area = CutPiecesArea(list + at, &used, [](int32_t v, ApiVert* out) {
      if (v < 1 || static_cast<size_t>(v) > gGroupVerts.size()) return false;
      *out = gGroupVerts[static_cast<size_t>(v - 1)];
      return true;
    });
    gCutAreas.push_back(list[at] == 0 ? -1.0 : area);
  }
  Note(s);
  return 0;
}
int16_t REndGroup() { Note("end group"); return 0; }
int16_t REndPass() { Note("end pass"); return 0; }
int16_t REndWrite() { Note("end write"); return 0; }
int16_t RClose(int16_t result) { Note("close " + std::to_string(result)); return 0; }
// Reading: what the add-on sends through the host's body builders.
enum class ReadMode {
  kCube,           // a closed box from (1, 2, 0) to (3, 3, 1)
  kNoItems,        // a body opened and ended with nothing in it
  kBadVertex,      // a vertex that is not a number
  kEdgeOutside,    // an edge to vertex 9 of 8
  kPgonOutside,    // a polygon naming edge 13 of 12
  kTwoEdgePgon,    // a polygon of two edges
  kLeadingZero,    // a polygon whose edge list starts with a contour break
  kOutsideBody,    // items before any body is opened
  kSolids,         // a placed block, cylinder, sphere and cone, a body each, and a line
  kFlatBlock,      // a block without height
  kFlatPlacement,  // a block placed by a matrix that flattens it
  kBadRadius,      // a sphere whose radius is not a number
  kShapes,         // prisms, planes, circles, arcs, blocks of a defined material, a revolved body and
                   // where served an ellipsoid, a body each
  kShortPrism,     // a prism of two points
  kHugePrism,      // a prism of more points than a polygon may have
  kBadProfile,     // a revolved profile with a negative distance
  kBadArc,         // an arc whose end angle is not a number
  kBadMaterial,    // a block of a material nobody defined
  kBadDefinition,  // a material whose diffuse coefficient is above 100 percent
  kBadLight,       // a light whose outer cone is 90 degrees wide
  kBent,           // a bent prism, an arm on a cylinder, one on a half ellipsoid and an elbow, a body each
  kBadElbow,       // an elbow whose tube is wider than its bend
  kBadArmKind,     // an arm of a kind there is none of
  kBadBentRadius,  // a prism bent towards its axis by more than the radius
  kMore,           // a pyramid, a ruled surface and two triangles, a body each
  kFlatPyramid,    // a pyramid without height
  kShortRuled,     // a ruled surface of one pair of points
  kBadTriangle,    // a triangle whose corner is not a number
};
ReadMode gReadMode = ReadMode::kCube;

// The unit cube's edges (1-based vertex pairs of corners bit 0 x, bit 1 y, bit 2 z) and its faces'
// signed edges, turning outwards.
const int32_t kCubeEdges[12][2] = {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {1, 3}, {2, 4},
                                   {5, 7}, {6, 8}, {1, 5}, {2, 6}, {3, 7}, {4, 8}};
const int32_t kCubeFaces[6][4] = {{5, 2, -6, -1}, {3, 8, -4, -7},  {1, 10, -3, -9},
                                  {11, 4, -12, -2}, {9, 7, -11, -5}, {6, 12, -8, -10}};

int16_t SendBody() {
  const auto vert = reinterpret_cast<MXBodyPointProc>(gTable->bodyCommands[MX_BODY_CMD_VERT]);
  const auto edge = reinterpret_cast<MXBodyEdgeProc>(gTable->bodyCommands[MX_BODY_CMD_EDGE]);
  const auto pgon = reinterpret_cast<MXBodyPgonProc>(gTable->bodyCommands[MX_BODY_CMD_PGON]);
  if (vert == nullptr || edge == nullptr || pgon == nullptr || gTable->BeginApiBody == nullptr) return 1;
  uint8_t state[256] = {};
  if (gReadMode == ReadMode::kOutsideBody) return vert(state, 0, 0, 0);
  int16_t err = gTable->BeginApiBody(state);
  if (err != 0) return err;
  if (gReadMode != ReadMode::kNoItems) {
    for (int i = 0; i < 8 && err == 0; ++i) {
      const double x = gReadMode == ReadMode::kBadVertex && i == 5 ? std::nan("") : 1.0 + 2.0 * (i & 1);
      err = vert(state, x, 2.0 + ((i >> 1) & 1), (i >> 2) & 1);
    }
    for (int i = 0; i < 12 && err == 0; ++i) {
      const int32_t to = gReadMode == ReadMode::kEdgeOutside && i == 3 ? 9 : kCubeEdges[i][1];
      err = edge(state, kCubeEdges[i][0], to, 0);
    }
    for (int f = 0; f < 6 && err == 0; ++f) {
      int32_t e[4] = {kCubeFaces[f][0], kCubeFaces[f][1], kCubeFaces[f][2], kCubeFaces[f][3]};
      int32_t n = 4;
      if (gReadMode == ReadMode::kPgonOutside && f == 2) e[1] = 13;
      if (gReadMode == ReadMode::kTwoEdgePgon && f == 2) n = 2;
      if (gReadMode == ReadMode::kLeadingZero && f == 2) e[0] = 0;
      err = pgon(state, n, e, 0, 0);
    }
  }
  const int16_t ended = gTable->EndApiBody(state, 0);
  return err != 0 ? err : ended;
}

// Sends what `send` sends as one body of the add-on's: opened, sent, ended; the first error.
template <typename Send>
int16_t InBody(uint8_t* state, Send send) {
  int16_t err = gTable->BeginApiBody(state);
  if (err == 0) err = send();
  const int16_t ended = gTable->EndApiBody(state, 0);
  return err != 0 ? err : ended;
}

// The solids of kSolids, each as a body of its own: a 2 x 1 x 1 block moved to (1, 2, 0), a
// cylinder (h 1, r 0.5) turned to lie along x, a sphere (r 1) and a cone (h 2, r 1); then a line.
int16_t SendSolids() {
  const auto block = reinterpret_cast<MXBodyBlockProc>(gTable->bodyCommands[MX_BODY_CMD_BLOCK]);
  const auto cylinder = reinterpret_cast<MXBodyRoundProc>(gTable->bodyCommands[MX_BODY_CMD_CYLINDER]);
  const auto sphere = reinterpret_cast<MXBodySphereProc>(gTable->bodyCommands[MX_BODY_CMD_SPHERE]);
  const auto cone = reinterpret_cast<MXBodyRoundProc>(gTable->bodyCommands[MX_BODY_CMD_CONE]);
  const auto line = reinterpret_cast<MXBodyLineProc>(gTable->bodyCommands[MX_BODY_CMD_LINE]);
  if (block == nullptr || cylinder == nullptr || sphere == nullptr || cone == nullptr || line == nullptr) return 1;
  uint8_t state[256] = {};
  const double moved[12] = {1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 0};
  const double flat[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0};
  const double alongX[12] = {0, 0, 1, 5, 0, 1, 0, 0, -1, 0, 0, 0};
  switch (gReadMode) {
    case ReadMode::kFlatBlock: return InBody(state, [&] { return block(state, 2, 1, 0, 0, nullptr); });
    case ReadMode::kFlatPlacement: return InBody(state, [&] { return block(state, 2, 1, 1, 0, flat); });
    case ReadMode::kBadRadius: return InBody(state, [&] { return sphere(state, std::nan(""), 0, nullptr); });
    default: break;
  }
  int16_t err = InBody(state, [&] { return block(state, 2, 1, 1, 0, moved); });
  if (err == 0) err = InBody(state, [&] { return cylinder(state, 1, 0.5, 0, alongX); });
  if (err == 0) err = InBody(state, [&] { return sphere(state, 1, 0, nullptr); });
  if (err == 0) err = InBody(state, [&] { return cone(state, 2, 1, 0, nullptr); });
  const double a[3] = {0, 0, 0}, b[3] = {0, 0, 3};
  if (err == 0) err = InBody(state, [&] { return line(state, a, b, nullptr); });
  return err;
}

// The shapes of kShapes, each as a body of its own: (1) a 2 x 1 prism 0.5 thick moved to (10, 0, 0) of
// the material "Read brick" that the material command defines, (2) the same outline as a plane, (3) a
// circle of radius 1, (4) a quarter arc of radius 2, (5) a block of the defined material, (6) a block of
// the plan's material 2, (7) a block of the default material, (8) a revolved profile from (2, 1) to
// (0, 1), a whole turn, with a reddish light at (3, 4, 5), and when bodies are built (9) an ellipsoid 1
// high over radius 1.
constexpr char kReadMaterialName[] = "Read brick";
int16_t SendShapes() {
  const auto material = reinterpret_cast<MXBodyMaterialProc>(gTable->bodyCommands[MX_BODY_CMD_MATERIAL]);
  const auto prism = reinterpret_cast<MXBodyPrismProc>(gTable->bodyCommands[MX_BODY_CMD_PRISM]);
  const auto circle = reinterpret_cast<MXBodySphereProc>(gTable->bodyCommands[MX_BODY_CMD_CIRCLE]);
  const auto arc = reinterpret_cast<MXBodyArcProc>(gTable->bodyCommands[MX_BODY_CMD_ARC]);
  const auto block = reinterpret_cast<MXBodyBlockProc>(gTable->bodyCommands[MX_BODY_CMD_BLOCK]);
  const auto ellipsoid = reinterpret_cast<MXBodyRoundProc>(gTable->bodyCommands[MX_BODY_CMD_ELLIPSOID]);
  const auto revolve = reinterpret_cast<MXBodyRevolveProc>(gTable->bodyCommands[MX_BODY_CMD_REVOLVE]);
  const auto light = reinterpret_cast<MXBodyLightProc>(gTable->bodyCommands[MX_BODY_CMD_LIGHT]);
  if (light == nullptr || material == nullptr || prism == nullptr || circle == nullptr || arc == nullptr || block == nullptr) return 1;
  // Without a QZL text form the ellipsoid is served only as bodies.
  const bool bodies = (gAnswerOptions & MX_OPT_CURVED_PART) != 0;
  if (bodies != (ellipsoid != nullptr) || revolve == nullptr) return 2;
  uint8_t state[256] = {};
  const double xs[4] = {0, 2, 2, 0}, ys[4] = {0, 0, 1, 1};
  const double moved[12] = {1, 0, 0, 10, 0, 1, 0, 0, 0, 0, 1, 0};
  const double quarter = std::acos(0.0);
  const double rgb[3] = {1, 0.5, 0}, lightAt[12] = {1, 0, 0, 3, 0, 1, 0, 4, 0, 0, 1, 5};
  const double lightValues[7] = {0.5, quarter / 3, gReadMode == ReadMode::kBadLight ? quarter : quarter / 2, 1, 10, 20, 2};
  switch (gReadMode) {
    case ReadMode::kShortPrism: return InBody(state, [&] { return prism(state, 2, xs, ys, 1, 0, nullptr); });
    case ReadMode::kHugePrism: return InBody(state, [&] { return prism(state, 1 << 20, xs, ys, 1, 0, nullptr); });
    case ReadMode::kBadArc: return InBody(state, [&] { return arc(state, 1, 0, std::nan(""), 0, nullptr); });
    case ReadMode::kBadMaterial: return InBody(state, [&] { return block(state, 1, 1, 1, -3, nullptr); });
    case ReadMode::kBadLight: return InBody(state, [&] { return light(state, rgb, 1, lightValues, nullptr); });
    case ReadMode::kBadProfile: {
      const double px[2] = {0, 2}, pr[2] = {1, -1};
      return InBody(state, [&] { return revolve(state, 2, px, pr, 4 * quarter, 0, nullptr); });
    }
    default: break;
  }
  const uint16_t red[3] = {65535, 0, 0}, white[3] = {65535, 65535, 65535};
  const double coefficients[5] = {50, gReadMode == ReadMode::kBadDefinition ? 160.0 : 60.0, 70, 0, 20};
  int16_t defined = 0;
  int16_t err = material(state, kReadMaterialName, 2, red, coefficients, white, &defined);
  if (err == 0 && defined == 0) err = 4;
  if (err == 0) err = InBody(state, [&] { return prism(state, 4, xs, ys, 0.5, defined, moved); });
  if (err == 0) err = InBody(state, [&] { return prism(state, 4, xs, ys, 0, 0, nullptr); });
  if (err == 0) err = InBody(state, [&] { return circle(state, 1, 0, nullptr); });
  if (err == 0) err = InBody(state, [&] { return arc(state, 2, 0, quarter, 0, nullptr); });
  if (err == 0) err = InBody(state, [&] { return block(state, 1, 1, 1, defined, nullptr); });
  if (err == 0) err = InBody(state, [&] { return block(state, 1, 1, 1, 2, nullptr); });
  if (err == 0) err = InBody(state, [&] { return block(state, 1, 1, 1, 0, nullptr); });
  const double px[2] = {2, 0}, pr[2] = {1, 1};
  if (err == 0) {
    err = InBody(state, [&] {
      const int16_t turned = revolve(state, 2, px, pr, 4 * quarter, 0, nullptr);
      return turned != 0 ? turned : light(state, rgb, 1, lightValues, lightAt);
    });
  }
  if (!bodies) return err;
  if (err == 0) err = InBody(state, [&] { return ellipsoid(state, 1, 1, 0, nullptr); });
  return err;
}

// The bodies-only shapes of kBent, each as a body of its own: (1) a 2 x 1 outline 0.5 thick bent around
// a radius of 3, (2) an arm (radius 0.2, length 1.5, height 0.5) standing out of a cylinder of radius 1,
// (3) an arm on a half ellipsoid of radius 1 and height 1, (4) an elbow of radius 0.5 bending a
// quarter turn around an axis 2 away.
int16_t SendBent() {
  const auto bent = reinterpret_cast<MXBodyBentPrismProc>(gTable->bodyCommands[MX_BODY_CMD_BENT_PRISM]);
  const auto arm = reinterpret_cast<MXBodyArmProc>(gTable->bodyCommands[MX_BODY_CMD_ARM]);
  const auto elbow = reinterpret_cast<MXBodyElbowProc>(gTable->bodyCommands[MX_BODY_CMD_ELBOW]);
  // None of them has a QZL text form.
  const bool bodies = (gAnswerOptions & MX_OPT_CURVED_PART) != 0;
  if (bodies != (bent != nullptr) || bodies != (arm != nullptr) || bodies != (elbow != nullptr)) return 2;
  if (!bodies) return 0;
  uint8_t state[256] = {};
  const double quarter = std::acos(0.0);
  const double xs[4] = {0, 2, 2, 0}, ys[4] = {0, 0, 1, 1};
  const double onCylinder[6] = {1, 0.2, 1.5, 0.5, 0, quarter}, onEllipsoid[6] = {1.5, 1, 0.2, 1, 0, 0};
  switch (gReadMode) {
    case ReadMode::kBadElbow: return InBody(state, [&] { return elbow(state, 0.5, quarter, 2, 0, nullptr); });
    case ReadMode::kBadArmKind: return InBody(state, [&] { return arm(state, 2, onCylinder, 0, nullptr); });
    case ReadMode::kBadBentRadius: return InBody(state, [&] { return bent(state, 4, xs, ys, -4, 3, 0, nullptr); });
    default: break;
  }
  int16_t err = InBody(state, [&] { return bent(state, 4, xs, ys, 0.5, 3, 0, nullptr); });
  if (err == 0) err = InBody(state, [&] { return arm(state, 0, onCylinder, 0, nullptr); });
  if (err == 0) err = InBody(state, [&] { return arm(state, 1, onEllipsoid, 0, nullptr); });
  if (err == 0) err = InBody(state, [&] { return elbow(state, 2, quarter, 0.5, 0, nullptr); });
  return err;
}

// The further bodies-only items of kMore, each a body of its own: (1) a pyramid on the unit square with
// its apex 3 above the square's centre, (2) a ruled surface from the square of side 2 around the origin
// to the square of side 1 one higher, (3) the unit square in z = 0 as two triangles.
int16_t SendMore() {
  const auto pyramid = reinterpret_cast<MXBodyPyramidProc>(gTable->bodyCommands[MX_BODY_CMD_PYRAMID]);
  const auto ruled = reinterpret_cast<MXBodyRuledProc>(gTable->bodyCommands[MX_BODY_CMD_RULED]);
  const auto triangle = reinterpret_cast<MXBodyTriangleProc>(gTable->bodyCommands[MX_BODY_CMD_TRIANGLE]);
  // None of them has a QZL text form.
  const bool bodies = (gAnswerOptions & MX_OPT_CURVED_PART) != 0;
  if (bodies != (pyramid != nullptr) || bodies != (ruled != nullptr) || bodies != (triangle != nullptr)) return 2;
  if (!bodies) return 0;
  uint8_t state[256] = {};
  const double xs[4] = {0, 1, 1, 0}, ys[4] = {0, 0, 1, 1};
  const double us[4] = {-1, 1, 1, -1}, vs[4] = {-1, -1, 1, 1};
  const double tx[4] = {-0.5, 0.5, 0.5, -0.5}, ty[4] = {-0.5, -0.5, 0.5, 0.5}, tz[4] = {1, 1, 1, 1};
  const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {1, 1, 0}, d[3] = {0, 1, 0};
  const double bad[3] = {0, std::nan(""), 0};
  switch (gReadMode) {
    case ReadMode::kFlatPyramid: return InBody(state, [&] { return pyramid(state, 4, xs, ys, 0.5, 0.5, 0, 0, nullptr); });
    case ReadMode::kShortRuled: return InBody(state, [&] { return ruled(state, 1, us, vs, tx, ty, tz, 0, nullptr); });
    case ReadMode::kBadTriangle: return InBody(state, [&] { return triangle(state, a, bad, c, 0, nullptr); });
    default: break;
  }
  int16_t err = InBody(state, [&] { return pyramid(state, 4, xs, ys, 0.5, 0.5, 3, 0, nullptr); });
  if (err == 0) err = InBody(state, [&] { return ruled(state, 4, us, vs, tx, ty, tz, 0, nullptr); });
  if (err == 0) {
    err = InBody(state, [&] {
      const int16_t first = triangle(state, a, b, c, 0, nullptr);
      return first != 0 ? first : triangle(state, a, c, d, 0, nullptr);
    });
  }
  return err;
}

int16_t RRead() {
  if (gReadMode >= ReadMode::kMore) {
    const int16_t sent = gTable == nullptr ? 1 : SendMore();
    Note("read " + std::to_string(sent));
    return sent;
  }
  if (gReadMode >= ReadMode::kBent) {
    const int16_t sent = gTable == nullptr ? 1 : SendBent();
    Note("read " + std::to_string(sent));
    return sent;
  }
  const bool solids = gReadMode == ReadMode::kSolids || gReadMode == ReadMode::kFlatBlock ||
                      gReadMode == ReadMode::kFlatPlacement || gReadMode == ReadMode::kBadRadius;
  const bool shapes = gReadMode >= ReadMode::kShapes;
  const int16_t built = gTable == nullptr ? 1 : shapes ? SendShapes() : solids ? SendSolids() : SendBody();
  Note("read " + std::to_string(built));
  return built;
}
int16_t RExported(void* p) {
  auto* f = static_cast<FileAddOnFuncs*>(p);
  f->AddOnRead = RRead;
  f->AddOnOpen = ROpen;
  f->AddOnOptions = ROptions;
  f->AddOnBeginWrite = RBeginWrite;
  f->AddOnPutViews = RViews;
  f->AddOnPutLights = RLights;
  f->AddOnPutMaterials = RMaterials;
  f->AddOnPutPenColours = RPens;
  f->AddOnPutModelBox = RBox;
  f->AddOnBeginBodies = RBeginBodies;
  f->AddOnPutBody = RBody;
  f->AddOnBeginGroup = RBeginGroup;
  f->AddOnPutGroupVerts = RGroupVerts;
  f->AddOnPutGroupVects = RGroupVects;
  f->AddOnPutGroupPgon = RGroupPgon;
  f->AddOnEndGroup = REndGroup;
  f->AddOnEndPass = REndPass;
  f->AddOnEndWrite = REndWrite;
  f->AddOnClose = RClose;
  return 0;
}
int16_t RImported(const void* t) {
  gTable = static_cast<const AddOnModelTable*>(t);
  Note(std::string("table ") + (gTable->writing != 0 ? "writing" : "reading"));
  return 0;
}

// A plan database whose one layer is layer 1, the file references, and a model store.
class ModelInterface : public DatabaseFixture {
 protected:
  void SetUp() override {
    DatabaseFixture::SetUp();
    home_ = std::make_unique<FreshHome>("model_interface");
    ASSERT_EQ(InitFileRefs(), 0);
    ASSERT_EQ(InitModelStore(nullptr, nullptr, true), 0);
    // The engine's way to the plan's attributes, as the engine's start fills it: materials the
    // reading defines are the plan's.
    const AttrAccessProcs attrs{GetAttrRecQuick, GetAttr,     AddOrReplaceAttr, GetAttrMaxInd,
                                FindAttrByName,  GetAttrName, LineItemSize};
    RegisterAttrAccess(&attrs);
    gCalls.clear();
    gViews.clear();
    gAnswerOptions = MX_OPT_BODIES;
    gBodyResult = 0;
    gReadMode = ReadMode::kCube;
  }
  void TearDown() override {
    FreeCamPathFrames();
    ResetCamAnim();
    ResetPathOptions();
    SetApiCurrentBody(0);
    RegisterAttrAccess(nullptr);
    ReleaseModelStore();
    DisposeAddOns();
    DisposeFileRefs();
    home_.reset();
    DatabaseFixture::TearDown();
  }
  static int16_t Run(int16_t operation = 1) {
    FileAddOnCall call;
    std::memset(&call, 0, sizeof call);
    call.getExported = RExported;
    call.setImported = RImported;
    call.operation = operation;
    return RunFileAddOn(&call);
  }
  // Runs the text of a read as a 3D script into the current model.
  static void RunScriptBack(const std::string& script) {
    ASSERT_EQ(StartQZLEngine(HostGetStrfText), 0);
    tb::Handle source = tb::NewHandle(static_cast<int32_t>(script.size()));
    ASSERT_NE(source, nullptr);
    std::memcpy(*source, script.data(), script.size());
    double letters[64] = {};
    EXPECT_EQ(RunQZL3D(nullptr, source, tb::FourCC("TEXT"), letters, nullptr, 0, nullptr, 1, 0, false, nullptr, 1, false,
                       nullptr),
              0);
    tb::DisposeHandle(source);
    StopQZLEngine(1);
  }
  // A read into a fresh model with the add-on answering `options` and sending `mode`; its result. A
  // refused read must leave neither text nor bodies. A read as text must build nothing itself; its text
  // (in *script) is then run back as a 3D script so that the model holds the bodies it describes.
  static int16_t ReadInForm(int32_t options, ReadMode mode, std::string* script) {
    script->clear();
    ReleaseModelStore();
    if (InitModelStore(nullptr, nullptr, true) != 0) return 1;
    gCalls.clear();
    gAnswerOptions = options;
    gReadMode = mode;
    if (PushOut2DContext(true, false, 0, nullptr, 0) != 0) return 1;
    const int16_t result = Run(3);
    tb::Handle symbol = TakeOut2DData(false);
    PopOut2DContext();
    if (symbol != nullptr) tb::DisposeHandle(symbol);
    tb::Handle text = TakeReadText();
    if (text != nullptr) {
      script->assign(*text, static_cast<size_t>(tb::GetHandleSize(text) - 1));
      tb::DisposeHandle(text);
    }
    if (result != 0) {
      EXPECT_TRUE(script->empty());
      EXPECT_EQ(GetBodyNum(), 0);
      return result;
    }
    if ((options & MX_OPT_CURVED_PART) != 0) {
      EXPECT_TRUE(script->empty());
      return result;
    }
    EXPECT_FALSE(script->empty());
    EXPECT_EQ(GetBodyNum(), 0);
    RunScriptBack(*script);
    return result;
  }
  static std::string Calls() {
    std::string s;
    for (const std::string& c : gCalls) s += c + "|";
    return s;
  }
  // A camera set of three cameras 8 m apart with four frames a segment, each camera looking 10 m along
  // y: a path of nine frames, three of them cameras.
  static void CameraPathOfThree() {
    const int32_t s = AddRecord(kCamSetType, 1);
    char* set = reinterpret_cast<char*>(GetElemRec(kCamSetType, s));
    const int16_t frames = 4;
    std::memcpy(set + 80, &frames, 2);
    SetCurCamSet(s);
    int32_t prev = 0;
    for (const Coord3D p : {Coord3D{0, 0, 1.5}, Coord3D{8, 0, 1.5}, Coord3D{8, 8, 1.5}}) {
      const int32_t c = AddRecord(kCameraType, 1);
      Camera* cam = reinterpret_cast<Camera*>(GetElemRec(kCameraType, c));
      cam->camSet = static_cast<int16_t>(s);
      cam->pos = p;
      cam->target = Coord3D{p.x, p.y + 10, p.z};
      elemfields::Write<double>(cam, elemfields::kCameraViewAngle, 60.0);
      cam->prevCam = prev;
      if (prev != 0) reinterpret_cast<Camera*>(GetElemRec(kCameraType, prev))->nextCam = c;
      else reinterpret_cast<CamSet*>(GetElemRec(kCamSetType, s))->firstCam = c;
      prev = c;
    }
  }
  std::unique_ptr<FreshHome> home_;
};

TEST_F(ModelInterface, AModelWithoutBodiesIsNotWrittenAtAll) {
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Calls(), "table writing|");
}

TEST_F(ModelInterface, TheModelIsPushedInItsOrderAndBodyByBody) {
  StoreCube();
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(Calls(),
            "table writing|open 1|options|begin write|views 1 1x1|lights 0|materials 0|pens 99|box 0 0 0 1 1 1|"
            "bodies 1 13|body 1: 6 24 12 8 6|end pass|end write|close 0|");
  EXPECT_EQ(gPedgsSeen, 24) << "every polygon edge of the body is there, 1-based";
}

// The write's progress, as the progress window is told it: one phase whose steps are the model box
// and the pass's end with the groups' or the bodies' steps (doubled for a second pass) and six more;
// each step of the write adds one, and at its end the value is the phase's steps.
int32_t gPhases = 0, gPhaseSteps = -1, gStepsAdded = 0, gProgressValue = -1;
void RecordPhase(int16_t, int32_t steps) {
  ++gPhases;
  gPhaseSteps = steps;
}
void RecordAdded(int32_t n) { gStepsAdded += n; }
void RecordValue(int32_t value) { gProgressValue = value; }

TEST_F(ModelInterface, TheWriteReportsItsProgressInOnePhase) {
  StoreCube();
  struct Case {
    const char* what;
    int32_t options;
    int32_t steps, added;
  };
  // The cube is one body on the plan's one layer and uses no material of the model.
  const Case cases[] = {
      {"no geometry", MX_OPT_CURVED_PART, 6, 5},
      {"body by body", MX_OPT_BODIES, 2 + 2 + 6, 5 + 4},
      {"body by body, two passes", MX_OPT_BODIES | MX_OPT_SECOND_PASS, 2 * (2 + 2) + 6, 5 + 8},
      {"by body", MX_OPT_BY_BODY, 2 + 1 + 6, 5 + 3},
      {"by layer", MX_OPT_BY_LAYER, 2 + 1 + 6, 5 + 3},
      {"by material", MX_OPT_BY_MATERIAL, 2 + 0 + 6, 5 + 2},
  };
  const CoreHooks saved = GetCoreHooks();
  CoreHooks hooks = saved;
  hooks.nextProgressPhase = RecordPhase;
  hooks.stepProgressBy = RecordAdded;
  hooks.stepProgress = RecordValue;
  SetCoreHooks(hooks);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gPhases = 0, gPhaseSteps = -1, gStepsAdded = 0, gProgressValue = -1;
    gAnswerOptions = c.options;
    gCalls.clear();
    EXPECT_EQ(Run(), 0) << Calls();
    EXPECT_EQ(gPhases, 1);
    EXPECT_EQ(gPhaseSteps, c.steps);
    EXPECT_EQ(gStepsAdded, c.added);
    EXPECT_EQ(gProgressValue, c.steps);
  }
  SetCoreHooks(saved);
}

// The cut contours of concave polygons (options bit 12) or of polygons with holes (bit 13), body by
// body through GetApiPgon and grouped in the polygon lists: the L's bottom and top are cut into pieces
// that cover its area of 3 and name only vertices the add-on was given; the sides and every polygon
// when the bit is not asked for get none.
TEST_F(ModelInterface, CutContoursAreGivenForThePolygonsTheOptionsAskFor) {
  StoreLPrism();
  struct Case {
    const char* what;
    int32_t options;
    bool cut;
  };
  const Case cases[] = {
      {"body by body, concave ones", MX_OPT_BODIES | MX_OPT_CUT4, true},
      {"body by body, those with holes", MX_OPT_BODIES | MX_OPT_CUT5, false},
      {"body by body, none asked for", MX_OPT_BODIES, false},
      {"grouped by body, concave ones", MX_OPT_BY_BODY | MX_OPT_CUT4, true},
      {"grouped by body, those with holes", MX_OPT_BY_BODY | MX_OPT_CUT5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gCutAreas.clear();
    gCutVertsKnown = true;
    gFewestPieces = INT32_MAX;
    gAnswerOptions = c.options;
    gCalls.clear();
    ASSERT_EQ(Run(), 0) << Calls();
    const bool grouped = (c.options & MX_OPT_BY_BODY) != 0;
    if (grouped && (c.options & (MX_OPT_CUT4 | MX_OPT_CUT5)) == 0) continue;
    ASSERT_EQ(gCutAreas.size(), 8u) << Calls();
    int cutOnes = 0;
    for (double area : gCutAreas) {
      if (area < 0) continue;
      ++cutOnes;
      EXPECT_NEAR(area, 3.0, 1e-9);
    }
    EXPECT_EQ(cutOnes, c.cut ? 2 : 0);
    EXPECT_TRUE(gCutVertsKnown);
    // An L is no piece without a reflex corner: it is cut in two or more.
    if (c.cut) {
      EXPECT_GE(gFewestPieces, 2);
    }
  }
}

// Body by body with smooth normals (options bit 5): a body with curved surfaces has a normal per vertex
// in the auxiliary array while it is the current body, the sum of its faces' normals made unit (a
// smoothed cube's corners point along its diagonals); without the bit, or for a body without curved
// surfaces, the array answers nothing.
TEST_F(ModelInterface, SmoothNormalsOfCurvedBodiesAreInTheAuxiliaryArray) {
  struct Case {
    const char* what;
    bool smooth;
    int32_t options;
    int32_t normals;
  };
  const Case cases[] = {
      {"a curved body with normals asked for", true, MX_OPT_BODIES | MX_OPT_SMOOTH, 8},
      {"a curved body without", true, MX_OPT_BODIES, 0},
      {"a plain body with normals asked for", false, MX_OPT_BODIES | MX_OPT_SMOOTH, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReleaseModelStore();
    ASSERT_EQ(InitModelStore(nullptr, nullptr, true), 0);
    StoreCube(c.smooth);
    gAnswerOptions = c.options;
    gCalls.clear();
    ASSERT_EQ(Run(), 0) << Calls();
    EXPECT_EQ(gAuxNormals, c.normals);
    EXPECT_EQ(gAuxOutwards, c.normals);
    EXPECT_EQ(GetRVectNum(), 0) << "the normals' arrays are released";
  }
}

// Saving pictures along a camera path (operation 2): the add-on is opened in mode 2 and receives one
// view per frame of the path in one row (only the cameras when the run took the keyframes alone),
// each the path's own camera of that frame; without a path the run fails before the add-on is opened
// (it writes nothing).
TEST_F(ModelInterface, PicturesAlongACameraPathReceiveThePathsViews) {
  const struct {
    const char* what;
    bool path;
    uint8_t keyframesOnly;
    int32_t views;
  } cases[] = {{"every frame", true, 0, 9}, {"the cameras alone", true, 1, 3}, {"no path", false, 0, 0}};
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    StoreCube();
    gAnswerOptions = 0;
    if (c.path) CameraPathOfThree();
    SetPathOptions(c.keyframesOnly, 0, 0, 1, 0, 0, 0);
    const int16_t err = Run(2);
    if (c.views == 0) {
      EXPECT_EQ(err, -1111) << c.what;
      EXPECT_EQ(Calls(), "table writing|") << c.what << ": the add-on is not even opened";
      continue;
    }
    ASSERT_EQ(err, 0) << c.what;
    const std::string row = "views " + std::to_string(c.views) + " " + std::to_string(c.views) + "x1";
    EXPECT_EQ(Calls(), "table writing|open 2|options|begin write|" + row + "|lights 0|materials 0|pens 99|end write|close 0|")
        << c.what;
    // Each view is the path's camera of its frame.
    tb::Handle cams = tb::NewHandle(0);
    ASSERT_EQ(MakePathCameras(c.keyframesOnly != 0, c.views, cams), 0) << c.what;
    ASSERT_EQ(gViews.size(), static_cast<size_t>(c.views)) << c.what;
    const CameraViewRec* recs = reinterpret_cast<const CameraViewRec*>(*cams);
    for (int32_t i = 0; i < c.views; ++i) {
      const ApiView& v = gViews[static_cast<size_t>(i)];
      EXPECT_EQ(v.kind, recs[i].proj.kind) << c.what << " " << i;
      EXPECT_EQ(std::memcmp(v.frame, &recs[i].proj.b1, sizeof v.frame), 0) << c.what << " " << i;
      EXPECT_EQ(std::memcmp(v.lens, &recs[i].proj.b2, sizeof v.lens), 0) << c.what << " " << i;
    }
    // The frames move along the path: the first and the last view differ.
    EXPECT_NE(std::memcmp(gViews.front().frame, gViews.back().frame, sizeof gViews[0].frame), 0) << c.what;
    tb::DisposeHandle(cams);
  }
}

TEST_F(ModelInterface, WithoutOptionsOnlyViewsLightsMaterialsAndPensAreSent) {
  StoreCube();
  gAnswerOptions = 0;
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(Calls(), "table writing|open 1|options|begin write|views 1 1x1|lights 0|materials 0|pens 99|end write|close 0|");
}

// The calls between the model box and the end of the pass.
std::vector<std::string> GroupCalls() {
  std::vector<std::string> out;
  bool in = false;
  for (const std::string& c : gCalls) {
    if (c == "end pass") break;
    if (in) out.push_back(c);
    if (c.rfind("box", 0) == 0) in = true;
  }
  return out;
}

// Grouped by body: one group per body with its own vertex numbers (the body's 8 corners, numbered
// in the order of first use), its polygons in their order; with bits 3 and 2 the layer grouping
// alone (both cubes in one group).
TEST_F(ModelInterface, GroupedByBodyEachBodyIsAGroupWithItsOwnVertices) {
  StoreCube();
  StoreCube();
  gAnswerOptions = MX_OPT_BY_BODY;
  ASSERT_EQ(Run(), 0);
  std::vector<std::string> calls = GroupCalls();
  ASSERT_EQ(calls.size(), 2u * 9) << Calls();
  EXPECT_EQ(calls[0], "group Model 0");
  EXPECT_EQ(calls[1], "verts 8");
  EXPECT_EQ(calls[2].rfind("pgon ", 0), 0u);
  EXPECT_NE(calls[2].find(" v0 b1 c0: -4 1 2 3 4"), std::string::npos) << calls[2];
  EXPECT_NE(calls[7].find(" b1 "), std::string::npos) << calls[7];
  EXPECT_EQ(calls[8], "end group");
  EXPECT_EQ(calls[9], "group Model 0");
  EXPECT_NE(calls[11].find(" b2 c0: -4 1 2 3 4"), std::string::npos) << "the second body numbers its vertices anew";

  gCalls.clear();
  gAnswerOptions = MX_OPT_BY_LAYER | MX_OPT_BY_BODY;
  ASSERT_EQ(Run(), 0);
  calls = GroupCalls();
  ASSERT_EQ(calls.size(), 1u + 1 + 12 + 1) << Calls();
  EXPECT_EQ(calls[1], "verts 16");
  EXPECT_EQ(calls.back(), "end group");
}

// By material with the curved part: the material's group holds its two parts, the plane and the
// curved polygons, the curved part's vertices with unit normals (bits 0 and 5); with bit 4 the
// polygons' vectors are numbered in the group.
TEST_F(ModelInterface, GroupedByMaterialWithTheCurvedPartInAGroupOfItsOwn) {
  UmatRec brick{};
  std::snprintf(brick.name, sizeof brick.name, "Brick  ");
  ASSERT_EQ(AddUMAT(&brick), 1);
  StoreCube();
  ModelBody* pb = nullptr;
  GetBody(&pb, 1);
  ModelPgon* top = nullptr;
  GetPgon(&top, pb->pgonFirst + 1);  // the top face (z = 1) counts as curved
  top->status |= 0x2;
  gAnswerOptions = MX_OPT_BY_MATERIAL | MX_OPT_CURVED_PART | MX_OPT_SMOOTH | MX_OPT_VECTORS;
  ASSERT_EQ(Run(), 0);
  const std::vector<std::string> calls = GroupCalls();
  ASSERT_GE(calls.size(), 12u) << Calls();
  EXPECT_EQ(calls[0], "group Brick 1") << "one material collection, its name without the trailing blanks";
  EXPECT_EQ(calls[1], "group Brick 2") << "both parts";
  EXPECT_EQ(calls[2], "group Plane surfaces 0");
  EXPECT_EQ(calls[3], "verts 8");
  EXPECT_EQ(calls[4], "vects 5");
  EXPECT_EQ(calls[10], "end group");
  EXPECT_EQ(calls[11], "group Curved surfaces 0");
  EXPECT_EQ(calls[12], "verts 4 normal1 0.000 0.000 1.000") << "the top's corners carry its unit normal";
  EXPECT_EQ(calls[13], "vects 1");
  EXPECT_NE(calls[14].find("pgon 2 v1 b1 c0: -4 1 2 3 4"), std::string::npos) << calls[14];
  EXPECT_EQ(calls[15], "end group");
  EXPECT_EQ(calls[16], "end group");
  EXPECT_EQ(calls[17], "end group");
  EXPECT_EQ(calls.size(), 18u) << Calls();
}

// The first error of a step ends the output, and the add-on is still closed with it.
TEST_F(ModelInterface, AFailingStepEndsTheRunAndTheAddOnIsClosed) {
  StoreCube();
  gBodyResult = -2222;
  EXPECT_EQ(Run(), -2222);
  EXPECT_EQ(gCalls.back(), "close -2222");
  gCalls.clear();
  // Reading: a body the add-on builds that the builder refuses fails the read, and the add-on is
  // closed with that failure.
  gAnswerOptions = MX_OPT_CURVED_PART;
  gReadMode = ReadMode::kBadVertex;
  EXPECT_EQ(Run(3), -1111);
  ASSERT_GE(gCalls.size(), 4u) << Calls();
  EXPECT_EQ(gCalls.front(), "table reading");
  EXPECT_EQ(gCalls[1], "open 3");
  EXPECT_EQ(Calls().find("options|table reading"), std::string::npos) << "bodies keep the first table: " << Calls();
  EXPECT_EQ(gCalls[gCalls.size() - 2], "read -1111");
  EXPECT_EQ(gCalls.back(), "close -1111");
  gCalls.clear();
  // Pictures along a camera path without a path: refused before the add-on is opened.
  EXPECT_EQ(Run(2), -1111);
  EXPECT_EQ(Calls(), "table writing|");
}

// Reading into an empty model with a 2D output open, as the part editor's import does: the body
// the add-on builds through the table is stored and the symbol is its box's outline in plan. Items
// that point outside the body, polygons of fewer than three edges and numbers that are not numbers
// are refused, the body is not stored and nothing is drawn. The text form and an options word of 0
// read nothing.
TEST_F(ModelInterface, ReadingBuildsTheAddOnsBodyAndASymbolAroundIt) {
  struct Case {
    const char* what;
    int32_t options;
    ReadMode mode;
    int16_t result;
    bool read;     // AddOnRead was called
    int32_t bodies;
  };
  const Case cases[] = {
      {"a closed box", MX_OPT_CURVED_PART, ReadMode::kCube, 0, true, 1},
      {"a closed box, other bits dropped", 0x7FFF, ReadMode::kCube, 0, true, 1},
      {"an empty body", MX_OPT_CURVED_PART, ReadMode::kNoItems, -1111, true, 0},
      {"a vertex not a number", MX_OPT_CURVED_PART, ReadMode::kBadVertex, -1111, true, 0},
      {"an edge outside the body", MX_OPT_CURVED_PART, ReadMode::kEdgeOutside, -1111, true, 0},
      {"a polygon edge outside the body", MX_OPT_CURVED_PART, ReadMode::kPgonOutside, -1111, true, 0},
      {"a polygon of two edges", MX_OPT_CURVED_PART, ReadMode::kTwoEdgePgon, -1111, true, 0},
      {"a polygon starting with a break", MX_OPT_CURVED_PART, ReadMode::kLeadingZero, -1111, true, 0},
      {"items outside a body", MX_OPT_CURVED_PART, ReadMode::kOutsideBody, -1111, true, 0},
      {"nothing asked", MX_OPT_BODIES, ReadMode::kCube, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReleaseModelStore();
    ASSERT_EQ(InitModelStore(nullptr, nullptr, true), 0);
    ASSERT_EQ(GetBodyNum(), 0);
    gCalls.clear();
    gAnswerOptions = c.options;
    gReadMode = c.mode;
    ASSERT_EQ(PushOut2DContext(true, false, 0, nullptr, 0), 0);
    EXPECT_EQ(Run(3), c.result) << Calls();
    tb::Handle symbol = TakeOut2DData(false);
    PopOut2DContext();
    ASSERT_NE(symbol, nullptr);
    ASSERT_EQ(CloseSym2D(symbol), 0);
    EXPECT_EQ(Calls().find("read ") != std::string::npos, c.read) << Calls();
    EXPECT_EQ(gCalls.back(), "close " + std::to_string(c.result));
    EXPECT_EQ(GetBodyNum(), c.bodies);
    const std::vector<uint8_t> kinds = Sym2DKinds(symbol);
    const auto lines = std::count(kinds.begin(), kinds.end(), static_cast<uint8_t>(kSym2DLine));
    if (c.bodies == 1) {
      double area = 0, volume = 0;
      ASSERT_EQ(BodySurfaceVolume(1, &area, &volume), 0);
      EXPECT_NEAR(volume, 2.0, 1e-9) << "closed and turning outwards";
      EXPECT_NEAR(area, 10.0, 1e-9);
      ModelBody* b = nullptr;
      GetBody(&b, 1);
      EXPECT_EQ(b->vertLast - b->vertFirst + 1, 8);
      EXPECT_EQ(b->edgeLast - b->edgeFirst + 1, 12);
      EXPECT_EQ(b->pgonLast - b->pgonFirst + 1, 6);
      EXPECT_EQ(lines, 4);
      CalcSym2DBox(symbol);
      Sym2DHeader head{};
      std::memcpy(&head, *symbol, sizeof head);
      EXPECT_NEAR(head.box[0], 1.0, 1e-6);
      EXPECT_NEAR(head.box[1], 2.0, 1e-6);
      EXPECT_NEAR(head.box[2], 3.0, 1e-6);
      EXPECT_NEAR(head.box[3], 3.0, 1e-6);
    } else {
      EXPECT_EQ(lines, 0) << "nothing drawn for a read without a body";
    }
    tb::DisposeHandle(symbol);
  }
}

// Reading as QZL 3D text (options bit 1 without bit 0): the add-on's items become script lines, no
// body is built, the symbol is the unit square, and the text run as a 3D script builds the box the
// add-on sent. Anything refused drops the whole text.
TEST_F(ModelInterface, ReadingAsQZLTextWritesAScriptThatBuildsTheAddOnsBody) {
  struct Case {
    const char* what;
    ReadMode mode;
    int16_t result;
  };
  const Case cases[] = {
      {"a closed box", ReadMode::kCube, 0},
      {"an empty body", ReadMode::kNoItems, -1111},
      {"a vertex not a number", ReadMode::kBadVertex, -1111},
      {"an edge outside the body", ReadMode::kEdgeOutside, -1111},
      {"a polygon edge outside the body", ReadMode::kPgonOutside, -1111},
      {"a polygon starting with a break", ReadMode::kLeadingZero, -1111},
      {"items outside a body", ReadMode::kOutsideBody, -1111},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReleaseModelStore();
    ASSERT_EQ(InitModelStore(nullptr, nullptr, true), 0);
    gCalls.clear();
    gAnswerOptions = MX_OPT_BY_MATERIAL;
    gReadMode = c.mode;
    ASSERT_EQ(PushOut2DContext(true, false, 0, nullptr, 0), 0);
    EXPECT_EQ(Run(3), c.result) << Calls();
    tb::Handle symbol = TakeOut2DData(false);
    PopOut2DContext();
    ASSERT_NE(symbol, nullptr);
    ASSERT_EQ(CloseSym2D(symbol), 0);
    EXPECT_NE(Calls().find("read "), std::string::npos) << Calls();
    EXPECT_NE(Calls().find("options|table reading|read"), std::string::npos) << "the text form's table: " << Calls();
    EXPECT_EQ(GetBodyNum(), 0) << "the text form builds no body";
    tb::Handle text = TakeReadText();
    const std::vector<uint8_t> kinds = Sym2DKinds(symbol);
    const auto lines = std::count(kinds.begin(), kinds.end(), static_cast<uint8_t>(kSym2DLine));
    if (c.result != 0) {
      EXPECT_EQ(text, nullptr);
      EXPECT_EQ(lines, 0);
      tb::DisposeHandle(symbol);
      if (text != nullptr) tb::DisposeHandle(text);
      continue;
    }
    ASSERT_NE(text, nullptr);
    const std::string script(*text, static_cast<size_t>(tb::GetHandleSize(text) - 1));
    tb::DisposeHandle(text);
    // The keyword of each line, in order of first use, and how often each comes.
    std::string order;
    std::map<std::string, int> counts;
    std::istringstream in(script);
    for (std::string line; std::getline(in, line);) {
      std::istringstream words(line);
      std::string word;
      if (!(words >> word) || word[0] == '!') continue;
      if (counts[word]++ == 0) order += word + " ";
    }
    EXPECT_EQ(order.substr(0, 5), "BASE ") << script;
    EXPECT_EQ(counts["VERT"], 8) << script;
    EXPECT_EQ(counts["EDGE"], 12) << script;
    EXPECT_EQ(counts["PGON"], 6) << script;
    EXPECT_EQ(counts["BODY"], 1) << script;
    EXPECT_EQ(lines, 4);
    CalcSym2DBox(symbol);
    Sym2DHeader head{};
    std::memcpy(&head, *symbol, sizeof head);
    EXPECT_NEAR(head.box[0], 0.0, 1e-6);
    EXPECT_NEAR(head.box[1], 0.0, 1e-6);
    EXPECT_NEAR(head.box[2], 1.0, 1e-6);
    EXPECT_NEAR(head.box[3], 1.0, 1e-6);
    tb::DisposeHandle(symbol);
    // The script builds the box again: one closed body of volume 2 turning outwards.
    ASSERT_EQ(StartQZLEngine(HostGetStrfText), 0);
    tb::Handle source = tb::NewHandle(static_cast<int32_t>(script.size()));
    ASSERT_NE(source, nullptr);
    std::memcpy(*source, script.data(), script.size());
    double letters[64] = {};
    EXPECT_EQ(RunQZL3D(nullptr, source, tb::FourCC("TEXT"), letters, nullptr, 0, nullptr, 1, 0, false, nullptr, 1, false,
                       nullptr),
              0);
    tb::DisposeHandle(source);
    StopQZLEngine(1);
    ASSERT_EQ(GetBodyNum(), 1) << script;
    double area = 0, volume = 0;
    ASSERT_EQ(BodySurfaceVolume(1, &area, &volume), 0);
    EXPECT_NEAR(volume, 2.0, 1e-6) << script;
    EXPECT_NEAR(area, 10.0, 1e-6);
  }
}

// The solids of the reading table, as model bodies and as QZL 3D text run again as a 3D script: the
// same bodies with the same volumes, placed by the add-on's matrix; a solid without size, a placement
// that flattens space or a number that is not one is refused.
TEST_F(ModelInterface, ReadSolidsArePlacedBodiesInBothForms) {
  constexpr double kPi = 3.14159265358979323846;
  // The 36-sided cylinder's section, and the sphere's and cone's analytic volumes (their facets lie
  // inside).
  const double cylinder = 18 * 0.25 * std::sin(2 * kPi / 36);
  const double sphere = 4.0 / 3.0 * kPi, cone = 2.0 / 3.0 * kPi;
  auto check = [&](const std::string& form) {
    SCOPED_TRACE(form);
    ASSERT_EQ(GetBodyNum(), 5);
    double volumes[5] = {};
    for (int32_t i = 1; i <= 4; ++i) {
      double area = 0;
      ASSERT_EQ(BodySurfaceVolume(i, &area, &volumes[i - 1]), 0) << i;
    }
    EXPECT_NEAR(volumes[0], 2.0, 1e-6);
    EXPECT_NEAR(volumes[1], cylinder, 1e-6);
    EXPECT_GT(volumes[2], 0.95 * sphere);
    EXPECT_LT(volumes[2], sphere);
    EXPECT_GT(volumes[3], 0.95 * cone);
    EXPECT_LT(volumes[3], cone);
    ModelBody* b = nullptr;
    GetBody(&b, 1);
    EXPECT_NEAR(b->box[0], 1.0, 1e-6);
    EXPECT_NEAR(b->box[1], 2.0, 1e-6);
    EXPECT_NEAR(b->box[3], 3.0, 1e-6);
    EXPECT_NEAR(b->box[4], 3.0, 1e-6);
    // The cylinder lies along x from 5 to 6.
    GetBody(&b, 2);
    EXPECT_NEAR(b->box[0], 5.0, 1e-6);
    EXPECT_NEAR(b->box[3], 6.0, 1e-6);
    EXPECT_NEAR(b->box[5] - b->box[2], 1.0, 1e-6);
    // The line is a body of two vertices.
    GetBody(&b, 5);
    EXPECT_EQ(b->vertLast - b->vertFirst + 1, 2);
  };
  struct Case {
    const char* what;
    int32_t options;
    ReadMode mode;
    int16_t result;
  };
  const Case cases[] = {
      {"bodies", MX_OPT_CURVED_PART, ReadMode::kSolids, 0},
      {"text", MX_OPT_BY_MATERIAL, ReadMode::kSolids, 0},
      {"a block without height", MX_OPT_CURVED_PART, ReadMode::kFlatBlock, -1111},
      {"a block without height, text", MX_OPT_BY_MATERIAL, ReadMode::kFlatBlock, -1111},
      {"a flattening placement", MX_OPT_CURVED_PART, ReadMode::kFlatPlacement, -1111},
      {"a radius not a number, text", MX_OPT_BY_MATERIAL, ReadMode::kBadRadius, -1111},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string script;
    EXPECT_EQ(ReadInForm(c.options, c.mode, &script), c.result) << Calls();
    if (c.result != 0) continue;
    if (c.options == MX_OPT_CURVED_PART) {
      check("built");
      continue;
    }
    for (const char* word : {"BLOCK", "CYLIND", "SPHERE", "CONE", "LIN_"}) {
      EXPECT_NE(script.find(word), std::string::npos) << word << "\n" << script;
    }
    check("written and run\n" + script);
  }
}

// The further items of the reading table as model bodies and as QZL 3D text run again as a 3D script:
// prisms and planes, circles and arcs placed by the add-on's matrix, the material the material command
// sets taken by items without one, a revolved body, and as bodies an ellipsoid (its slot is null in the
// text form); bad counts, distances, angles and materials are refused.
TEST_F(ModelInterface, ReadShapesAndMaterialInBothForms) {
  constexpr double kPi = 3.14159265358979323846;
  auto box = [](int32_t i) {
    ModelBody* b = nullptr;
    GetBody(&b, i);
    return b;
  };
  auto check = [&](bool bodies, const std::string& script) {
    SCOPED_TRACE(script);
    ASSERT_EQ(GetBodyNum(), bodies ? 9 : 8);
    double area = 0, volume = 0;
    ASSERT_EQ(BodySurfaceVolume(1, &area, &volume), 0);
    EXPECT_NEAR(volume, 1.0, 1e-6);
    const ModelBody* b = box(1);
    EXPECT_NEAR(b->box[0], 10.0, 1e-6);
    EXPECT_NEAR(b->box[3], 12.0, 1e-6);
    EXPECT_NEAR(b->box[4], 1.0, 1e-6);
    EXPECT_NEAR(b->box[5] - b->box[2], 0.5, 1e-6);
    // Built: the defined material (red) on every face of the prism and of block 5, the default one on
    // block 7. (The text's definition is checked in the text below.)
    auto materialOf = [&](int32_t i) -> UmatRec {
      const ModelBody* body = box(i);
      UmatRec first{};
      for (int32_t p = body->pgonFirst; p >= 1 && p <= body->pgonLast; ++p) {
        ModelPgon* pg = nullptr;
        GetPgon(&pg, p);
        UmatRec* m = nullptr;
        if (GetUMAT(&m, pg->iumat) == nullptr) {
          ADD_FAILURE() << "body " << i << " polygon " << p << " has no used material";
          return first;
        }
        if (p == body->pgonFirst) first = *m;
        EXPECT_EQ(std::strncmp(m->name, first.name, 32), 0) << "body " << i << " polygon " << p;
      }
      return first;
    };
    if (bodies) {
      const UmatRec defined = materialOf(1);
      EXPECT_EQ(defined.red, 65535);
      EXPECT_EQ(defined.green, 0);
      EXPECT_EQ(defined.blue, 0);
      EXPECT_STREQ(defined.name, kReadMaterialName);
      EXPECT_STREQ(materialOf(5).name, kReadMaterialName);
      EXPECT_STRNE(materialOf(7).name, kReadMaterialName);
    }
    // The plane: the outline flat at 0.
    b = box(2);
    EXPECT_NEAR(b->box[0], 0.0, 1e-6);
    EXPECT_NEAR(b->box[3], 2.0, 1e-6);
    EXPECT_NEAR(b->box[4], 1.0, 1e-6);
    EXPECT_NEAR(b->box[2], 0.0, 1e-6);
    EXPECT_NEAR(b->box[5], 0.0, 1e-6);
    EXPECT_GE(b->vertLast - b->vertFirst + 1, 4);
    // The circle around the origin, the quarter arc from (2, 0) to (0, 2).
    b = box(3);
    EXPECT_NEAR(b->box[0], -1.0, 1e-6);
    EXPECT_NEAR(b->box[3], 1.0, 1e-6);
    EXPECT_NEAR(b->box[5] - b->box[2], 0.0, 1e-6);
    // The arc's points on radius 2 lie on the quarter from (2, 0) to (0, 2) (a solid model closes it
    // to its centre and keeps its frame's corners).
    b = box(4);
    int32_t onArc = 0;
    bool start = false, end = false;
    for (int32_t v = b->vertFirst; v <= b->vertLast; ++v) {
      ModelVert* p = nullptr;
      GetVert(&p, v);
      EXPECT_NEAR(p->z, 0.0, 1e-6) << v;
      if (std::fabs(std::hypot(p->x, p->y) - 2.0) > 1e-6) continue;
      ++onArc;
      EXPECT_GE(p->x, -1e-6) << v;
      EXPECT_GE(p->y, -1e-6) << v;
      start = start || std::hypot(p->x - 2, p->y) < 1e-6;
      end = end || std::hypot(p->x, p->y - 2) < 1e-6;
    }
    EXPECT_GE(onArc, 3);
    EXPECT_TRUE(start && end);
    // The revolved profile is a closed 36-sided cylinder of length 2 along x.
    ASSERT_EQ(BodySurfaceVolume(8, &area, &volume), 0);
    EXPECT_NEAR(volume, 36 * std::sin(2 * kPi / 36), 1e-6);
    EXPECT_NEAR(box(8)->box[0], 0.0, 1e-6);
    EXPECT_NEAR(box(8)->box[3], 2.0, 1e-6);
    // The light, a light of the model where it was placed.
    ASSERT_EQ(GetLGHTNum(), 1);
    const LightRec* l = GetLGHT(1);
    ASSERT_NE(l, nullptr);
    EXPECT_NEAR(l->pos[0], 3.0, 1e-6);
    EXPECT_NEAR(l->pos[1], 4.0, 1e-6);
    EXPECT_NEAR(l->pos[2], 5.0, 1e-6);
    EXPECT_EQ(l->red, 65535);
    EXPECT_LT(l->blue, 100);
    if (!bodies) return;
    ASSERT_EQ(BodySurfaceVolume(9, &area, &volume), 0);
    EXPECT_GT(volume, 0.95 * 2.0 / 3.0 * kPi);
    EXPECT_LT(volume, 2.0 / 3.0 * kPi);
    EXPECT_NEAR(box(9)->box[5] - box(9)->box[2], 1.0, 1e-6);
  };
  struct Case {
    const char* what;
    int32_t options;
    ReadMode mode;
    int16_t result;
  };
  const Case cases[] = {
      {"bodies", MX_OPT_CURVED_PART, ReadMode::kShapes, 0},
      {"text", MX_OPT_BY_MATERIAL, ReadMode::kShapes, 0},
      {"a prism of two points", MX_OPT_CURVED_PART, ReadMode::kShortPrism, -1111},
      {"a prism of two points, text", MX_OPT_BY_MATERIAL, ReadMode::kShortPrism, -1111},
      {"a prism of more points than a polygon holds", MX_OPT_CURVED_PART, ReadMode::kHugePrism, -1111},
      {"a profile with a negative distance", MX_OPT_CURVED_PART, ReadMode::kBadProfile, -1111},
      {"a profile with a negative distance, text", MX_OPT_BY_MATERIAL, ReadMode::kBadProfile, -1111},
      {"an arc ending at no number, text", MX_OPT_BY_MATERIAL, ReadMode::kBadArc, -1111},
      {"a material nobody defined", MX_OPT_CURVED_PART, ReadMode::kBadMaterial, -1111},
      {"a material nobody defined, text", MX_OPT_BY_MATERIAL, ReadMode::kBadMaterial, -1111},
      {"a coefficient above 100 percent", MX_OPT_CURVED_PART, ReadMode::kBadDefinition, -1111},
      {"a coefficient above 100 percent, text", MX_OPT_BY_MATERIAL, ReadMode::kBadDefinition, -1111},
      {"a light cone of 90 degrees", MX_OPT_CURVED_PART, ReadMode::kBadLight, -1111},
      {"a light cone of 90 degrees, text", MX_OPT_BY_MATERIAL, ReadMode::kBadLight, -1111},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string script;
    EXPECT_EQ(ReadInForm(c.options, c.mode, &script), c.result) << Calls();
    if (c.result != 0) continue;
    const bool bodies = c.options == MX_OPT_CURVED_PART;
    if (!bodies) {
      for (const char* word : {"CPRISM_", "PLANE_", "CIRCLE", "ARC", "BLOCK", "MATERIAL", "REVOLVE", "LIGHT"}) {
        EXPECT_NE(script.find(word), std::string::npos) << word << "\n" << script;
      }
      // The definition comes before its first use; the prism names it by the text's number.
      const size_t definition = script.find("DEFINE");
      ASSERT_NE(definition, std::string::npos) << script;
      EXPECT_NE(script.find("\"Read brick\"", definition), std::string::npos) << script;
      EXPECT_LT(definition, script.find("CPRISM_\t-1, -1, -1, 4,")) << script;
    }
    check(bodies, script);
  }
}

// The shapes that are served only as bodies: a bent prism, arms on a cylinder and on a half ellipsoid
// and an elbow, each a body of its own; their slots are null in the text form; sizes the shapes cannot
// take and an unknown arm are refused.
TEST_F(ModelInterface, BentPrismsArmsAndElbowsAreReadAsBodies) {
  constexpr double kPi = 3.14159265358979323846;
  struct Case {
    const char* what;
    int32_t options;
    ReadMode mode;
    int16_t result;
  };
  const Case cases[] = {
      {"bodies", MX_OPT_CURVED_PART, ReadMode::kBent, 0},
      {"text: no slots, no body", MX_OPT_BY_MATERIAL, ReadMode::kBent, -1111},
      {"a tube wider than its bend", MX_OPT_CURVED_PART, ReadMode::kBadElbow, -1111},
      {"an arm of no kind", MX_OPT_CURVED_PART, ReadMode::kBadArmKind, -1111},
      {"a bend through its axis", MX_OPT_CURVED_PART, ReadMode::kBadBentRadius, -1111},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string script;
    EXPECT_EQ(ReadInForm(c.options, c.mode, &script), c.result) << Calls();
    EXPECT_EQ(Calls().find("read 2|"), std::string::npos) << "the slots of the form: " << Calls();
    if (c.result != 0) continue;
    ASSERT_EQ(GetBodyNum(), 4);
    double area = 0, volume = 0;
    // The bent slab: 2 of arc length on radius 3 to 3.5, 1 wide, its faces planar strips.
    ASSERT_EQ(BodySurfaceVolume(1, &area, &volume), 0);
    EXPECT_NEAR(volume, (2.0 / 3.0) * (3.5 * 3.5 - 3.0 * 3.0) / 2.0, 0.05);
    for (int32_t i = 2; i <= 3; ++i) {
      ModelBody* b = nullptr;
      GetBody(&b, i);
      EXPECT_GT(b->vertLast - b->vertFirst + 1, 8) << i;
    }
    // The elbow: a quarter of a torus of tube radius 0.5 around 2.
    ASSERT_EQ(BodySurfaceVolume(4, &area, &volume), 0);
    const double torus = kPi * 0.25 * 2 * kPi / 2;
    EXPECT_GT(volume, 0.95 * torus);
    EXPECT_LT(volume, torus);
  }
}

// Pyramids, ruled surfaces and triangles are read as bodies only: a pyramid of volume 1, a frustum of
// squares of sides 2 and 1 one high (volume 7/3), a square of two triangles of area 1 and no volume;
// their slots are null in the text form; a flat pyramid, a ruled surface of one pair and a corner
// that is not a number are refused.
TEST_F(ModelInterface, PyramidsRuledSurfacesAndTrianglesAreReadAsBodies) {
  struct Case {
    const char* what;
    int32_t options;
    ReadMode mode;
    int16_t result;
  };
  const Case cases[] = {
      {"bodies", MX_OPT_CURVED_PART, ReadMode::kMore, 0},
      {"text: no slots, no body", MX_OPT_BY_MATERIAL, ReadMode::kMore, -1111},
      {"a pyramid without height", MX_OPT_CURVED_PART, ReadMode::kFlatPyramid, -1111},
      {"a ruled surface of one pair", MX_OPT_CURVED_PART, ReadMode::kShortRuled, -1111},
      {"a corner not a number", MX_OPT_CURVED_PART, ReadMode::kBadTriangle, -1111},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string script;
    EXPECT_EQ(ReadInForm(c.options, c.mode, &script), c.result) << Calls();
    EXPECT_EQ(Calls().find("read 2|"), std::string::npos) << "the slots of the form: " << Calls();
    if (c.result != 0) continue;
    ASSERT_EQ(GetBodyNum(), 3);
    double area = 0, volume = 0;
    ASSERT_EQ(BodySurfaceVolume(1, &area, &volume), 0);
    EXPECT_NEAR(volume, 1.0, 1e-9);
    ASSERT_EQ(BodySurfaceVolume(2, &area, &volume), 0);
    EXPECT_NEAR(volume, 7.0 / 3.0, 1e-9);
    ASSERT_EQ(BodySurfaceVolume(3, &area, &volume), 0);
    EXPECT_NEAR(area, 1.0, 1e-9);
    EXPECT_EQ(volume, 0.0) << "two triangles close nothing";
  }
}

// The user's break while the model goes out (the stop button, which the write polls): the output ends
// with -2222 after the body being sent, or before the first group, and the add-on is still closed with
// it.
TEST_F(ModelInterface, AUserBreakMidOutputEndsTheWriteAndTheAddOnIsClosed) {
  StoreCube();
  StoreCube();
  struct Case {
    const char* what;
    int32_t options;
    const char* during;
    const char* calls;
  };
  const Case cases[] = {
      {"body by body", MX_OPT_BODIES, "body",
       "box 0 0 0 1 1 1|bodies 1 13|body 1: 6 24 12 8 6|close -2222|"},
      {"grouped", MX_OPT_BY_BODY, "box", "box 0 0 0 1 1 1|close -2222|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gAnswerOptions = c.options;
    gBreakDuring = c.during;
    gCalls.clear();
    const int16_t result = Run();
    gBreakDuring.clear();
    ClearInterrupted();
    EXPECT_EQ(result, -2222);
    const std::string calls = Calls();
    const size_t box = calls.find("box ");
    ASSERT_NE(box, std::string::npos) << calls;
    EXPECT_EQ(calls.substr(box), c.calls);
  }
}

TEST_F(ModelInterface, TheOptionsWordIsNormalised) {
  struct Case {
    int32_t in, write, read;
  };
  const Case cases[] = {
      {0x0000, 0x0000, 0x0000}, {0x0001, 0x0000, 0x0001},  // no output bit: nothing is written
      {0x7FFF, 0x7120, 0x0011},                          // 0x100 keeps 0x7120
      {0x003F, 0x003B, 0x0011},                          // with bit 3: 0x713B
      {0x0026, 0x0006, 0x0002},                          // else 0x713F, bit 5 cleared without bit 0
      {0x0027, 0x0027, 0x0001}, {0x0013, 0x0013, 0x0011},
      {0x0120, 0x0120, 0x0000},  // body by body, bit 5 (the normals of curved bodies) stays
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NormaliseWriteOptions(c.in), c.write) << std::hex << c.in;
    EXPECT_EQ(NormaliseReadOptions(c.in), c.read) << std::hex << c.in;
  }
}

// A camera record as a view and back: the projection and the sun's direction come through unchanged,
// the model extent is left open; unknown kinds, numbers that are not finite and null arguments are
// refused.
TEST_F(ModelInterface, CameraRecordsAndViewsConvertBothWays) {
  AddOnModelTable t;
  FillAddOnModelTable(&t, true);
  CameraViewRec rec;
  std::memset(&rec, 0, sizeof rec);
  rec.proj.kind = kProjPersp;
  rec.proj.b1.cam = CamFrame{{1, 2, 3}, {1, 0, 0}, {0, 0, 1}};
  rec.proj.b2.lens.viewDir = Coord3D{0, 1, 0};
  rec.proj.b2.lens.viewLen = 10;
  rec.proj.b2.lens.projDist = 2;
  rec.proj.b2.lens.coneAng = 60;
  rec.proj.b2.lens.tangent = std::tan(30 * 3.14159265358979323846 / 180);
  rec.sunDir[0] = 0.5f, rec.sunDir[1] = 0.25f, rec.sunDir[2] = 0.75f;
  ApiView view;
  ASSERT_EQ(t.GetApiView(&rec, &view), 0);
  EXPECT_EQ(view.kind, kProjPersp);
  EXPECT_EQ(view.frame[0], 1.0);
  EXPECT_EQ(view.frame[2], 3.0);
  EXPECT_EQ(view.lens[4], 2.0);
  EXPECT_EQ(view.sunDir[2], 0.75);
  CameraViewRec back;
  std::memset(&back, 0xA5, sizeof back);
  ASSERT_EQ(t.GetApiCamera(&view, &back), 0);
  EXPECT_EQ(std::memcmp(&back.proj, &rec.proj, sizeof rec.proj), 0);
  EXPECT_EQ(std::memcmp(back.sunDir, rec.sunDir, sizeof rec.sunDir), 0);
  EXPECT_EQ(back.boxMin[0], -1e10);
  EXPECT_EQ(back.boxMax[2], 1e10);
  EXPECT_EQ(back.scale, 1.0);
  struct Case {
    const char* what;
    int16_t kind;
    double lens0;
  };
  const Case refused[] = {{"an unknown kind", 30, 0}, {"a negative kind", -1, 0}, {"a lens not a number", 10, std::nan("")}};
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    ApiView bad = view;
    bad.kind = c.kind;
    bad.lens[0] = c.lens0;
    std::memcpy(&back, &rec, sizeof back);
    EXPECT_EQ(t.GetApiCamera(&bad, &back), -1111);
    EXPECT_EQ(std::memcmp(&back, &rec, sizeof rec), 0) << "the record is left as it was";
  }
  EXPECT_EQ(t.GetApiView(nullptr, &view), -1111);
  EXPECT_EQ(t.GetApiCamera(&view, nullptr), -1111);
}

// Through a projection that keeps model coordinates, the view window is the L prism's plan widened by
// 0.1 and a camera record's box the prism's box; a camera's window is -1 to 1 widened; a camera record
// of no known kind has no box.
TEST_F(ModelInterface, TheViewWindowAndACamerasBoxAreTheModelsProjectedExtent) {
  StoreLPrism();
  AddOnModelTable t;
  FillAddOnModelTable(&t, true);
  const double same[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  CameraViewRec rec;
  std::memset(&rec, 0, sizeof rec);
  SetProjMatrix(6, same, &rec.proj);
  ASSERT_EQ(rec.proj.kind, 6);
  float box[6] = {};
  ASSERT_EQ(t.GetApiCameraBox(&rec, box), 0);
  const float prism[6] = {0, 0, 0, 2, 2, 1};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(box[i], prism[i], 1e-6) << i;
  rec.proj.kind = 30;
  EXPECT_EQ(t.GetApiCameraBox(&rec, box), -1111);
  EXPECT_EQ(t.GetApiCameraBox(nullptr, box), -1111);
  rec.proj.kind = 6;
  ViewProj persp = rec.proj;
  persp.kind = kProjPersp;
  struct Case {
    const char* what;
    const ViewProj* proj;
    float window[4];
  };
  const Case cases[] = {{"a standard view", &rec.proj, {-0.1f, -0.1f, 2.1f, 2.1f}},
                        {"a camera", &persp, {-1.1f, -1.1f, 1.1f, 1.1f}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ViewProj proj = *c.proj;
    SetCurViewProjPtr(&proj);
    float window[4] = {};
    const int16_t result = t.GetApiViewWindow(window);
    SetCurViewProjPtr(nullptr);
    ASSERT_EQ(result, 0);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(window[i], c.window[i], 1e-6) << i;
  }
}

// The model seen along a direction: along z the L prism's own box; along x the frame turns (x' runs
// along -z, z' along x). Without a usable direction or without a model the add-on gets the unit box
// and -1111.
TEST_F(ModelInterface, ThePointBoxIsTheModelSeenAlongTheDirection) {
  AddOnModelTable t;
  FillAddOnModelTable(&t, true);
  float box[6] = {9, 9, 9, 9, 9, 9};
  const double alongZ[3] = {0, 0, 1};
  EXPECT_EQ(t.GetApiPointBox(alongZ, box), -1111) << "no model yet";
  const float unit[6] = {0, 0, 0, 1, 1, 1};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(box[i], unit[i]) << i;

  StoreLPrism();
  struct Case {
    const char* what;
    double direction[3];
    float box[6];
  };
  const Case cases[] = {{"along z", {0, 0, 1}, {0, 0, 0, 2, 2, 1}},
                        {"along x", {1, 0, 0}, {-1, 0, 0, 0, 2, 2}},
                        {"along z, not a unit vector", {0, 0, 5}, {0, 0, 0, 2, 2, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(t.GetApiPointBox(c.direction, box), 0);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(box[i], c.box[i], 1e-6) << i;
  }
  const double zero[3] = {0, 0, 0}, nan[3] = {std::nan(""), 0, 1};
  for (const double* bad : {zero, nan, static_cast<const double*>(nullptr)}) {
    std::fill(box, box + 6, 9.0f);
    EXPECT_EQ(t.GetApiPointBox(bad, box), -1111);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(box[i], unit[i]) << i;
  }
  EXPECT_EQ(t.GetApiPointBox(alongZ, nullptr), -1111);
}

// A material with a texture reaches the add-on with the texture's size, status, rotation and picture
// path; the texture itself with a copy of its pixels that the add-on owns, its status and pixel size;
// a texture number outside the model's is refused.
TEST_F(ModelInterface, TexturedMaterialsAndTexturesReachTheAddOn) {
  StoreCube();
  const std::string picture = home_->Root() + "/bricks.png";
  std::ofstream(picture) << "not read here";
  RtxtRec tex{};
  tex.status = kRtxtMasked;
  tex.bitsPerPixel = 32;
  tex.width = 2.0f;
  tex.height = 0.5f;
  ASSERT_EQ(tb::HostPathToFSSpec(picture, &tex.picture), tb::noErr);
  tex.pixelWidth = 2;
  tex.pixelHeight = 1;
  tex.pixels = tb::NewHandle(8);
  ASSERT_NE(tex.pixels, nullptr);
  const uint8_t pixels[8] = {0, 255, 0, 0, 0, 0, 0, 255};
  std::memcpy(*tex.pixels, pixels, sizeof pixels);
  const int32_t t = AddRTXT(&tex);
  ASSERT_GE(t, 1);
  UmatRec mat{};
  std::snprintf(mat.name, sizeof mat.name, "%s", "Bricks");
  mat.rtxt = t;
  mat.texCos = 0.0f;
  mat.texSin = 1.0f;
  ASSERT_GE(AddUMatNamed(mat), 1);
  gMaterials.clear();
  ASSERT_EQ(Run(), 0) << Calls();
  ASSERT_EQ(gMaterials.size(), 1u);
  const ApiMaterial& m = gMaterials[0];
  EXPECT_STREQ(m.name, "Bricks");
  EXPECT_EQ(m.texIndex, t);
  EXPECT_EQ(m.texSize[0], 2.0);
  EXPECT_EQ(m.texSize[1], 0.5);
  EXPECT_EQ(m.texStatus, kRtxtMasked);
  EXPECT_NEAR(m.texAngle, std::acos(0.0), 1e-6);
  EXPECT_EQ(std::string(m.texPath), picture);

  AddOnModelTable table;
  FillAddOnModelTable(&table, true);
  ApiTexture got{};
  ASSERT_EQ(table.GetApiTexture(t, &got), 0);
  EXPECT_EQ(got.status, kRtxtMasked);
  EXPECT_EQ(got.width, 2);
  EXPECT_EQ(got.height, 1);
  ASSERT_NE(got.pixels, nullptr);
  EXPECT_NE(got.pixels, tex.pixels) << "a copy of the add-on's own";
  ASSERT_EQ(tb::GetHandleSize(got.pixels), 8);
  EXPECT_EQ(std::memcmp(*got.pixels, pixels, sizeof pixels), 0);
  tb::DisposeHandle(got.pixels);
  EXPECT_EQ(table.GetApiTexture(0, &got), -1111);
  EXPECT_EQ(table.GetApiTexture(t + 1, &got), -1111);
  EXPECT_EQ(table.GetApiTexture(t, nullptr), -1111);
}

// The view settings are the current 3D view's, field by field.
TEST_F(ModelInterface, TheViewSettingsAreTheCurrentViews) {
  View3DState* v = CurView3DState();
  ASSERT_NE(v, nullptr);
  const View3DState kept = *v;
  v->method = 12;
  v->flags = 0x0440;
  const int16_t rect[4] = {10, 20, 310, 420};
  std::memcpy(v->imageRect, rect, sizeof rect);
  v->backColor[0] = 1000, v->backColor[1] = 2000, v->backColor[2] = 3000;
  v->qualityClass = 2;
  v->lightDir[0] = 0.6f, v->lightDir[1] = 0.0f, v->lightDir[2] = 0.8f;
  v->lightAz = 45.0f;
  v->lightAlt = 53.0f;
  v->viewAngle = 30.0f;
  AddOnModelTable t;
  FillAddOnModelTable(&t, true);
  ApiViewSettings got;
  std::memset(&got, 0xA5, sizeof got);
  const int16_t result = t.GetApiViewSettings(&got);
  *v = kept;
  ASSERT_EQ(result, 0);
  EXPECT_EQ(got.method, 12);
  EXPECT_EQ(got.flags, 0x0440);
  EXPECT_EQ(std::memcmp(got.imageRect, rect, sizeof rect), 0);
  EXPECT_EQ(got.background[2], 3000);
  EXPECT_EQ(got.quality, 2);
  EXPECT_EQ(got.sunDir[2], 0.8f);
  EXPECT_EQ(got.sunAzimuth, 45.0f);
  EXPECT_EQ(got.sunAltitude, 53.0f);
  EXPECT_EQ(got.viewAngle, 30.0f);
  EXPECT_EQ(got.zero44, 0);
  EXPECT_EQ(t.GetApiViewSettings(nullptr), -1111);
}

// A camera from an eye point and a target: its view matrix takes the eye and the target onto the
// view axis (the target deeper), a point above the eye onto the up axis and one to its right onto the
// right axis; its angles are the view direction's azimuth and altitude. A camera on its target, a
// cone of 180 degrees and a record that is no camera are refused.
TEST_F(ModelInterface, CamerasAreMadeFromPointsAndGiveTheirViewMatrixAndAngles) {
  AddOnModelTable t;
  FillAddOnModelTable(&t, true);
  auto apply = [](const double m[12], double x, double y, double z, double out[3]) {
    for (int r = 0; r < 3; ++r) out[r] = m[4 * r] * x + m[4 * r + 1] * y + m[4 * r + 2] * z + m[4 * r + 3];
  };
  struct Case {
    const char* what;
    double eye[3], target[3];
    double azimuth, altitude;
  };
  const Case cases[] = {{"level, along x", {0, 0, 1.5}, {10, 0, 1.5}, 0, 0},
                        {"rising, along y", {2, 3, 1}, {2, 13, 11}, 90, 45},
                        {"level, along -x -y", {5, 5, 0}, {0, 0, 0}, 225, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CameraViewRec cam;
    ASSERT_EQ(t.CameraFromPoints(c.eye, c.target, 60.0, &cam), 0);
    EXPECT_EQ(cam.proj.kind, kProjPersp);
    EXPECT_NEAR(cam.proj.b2.lens.coneAng, 60.0, 1e-9);
    double m[12];
    ASSERT_EQ(t.MakeViewMatrix(&cam, m), 0);
    double e[3], g[3];
    apply(m, c.eye[0], c.eye[1], c.eye[2], e);
    apply(m, c.target[0], c.target[1], c.target[2], g);
    EXPECT_NEAR(e[0], 0.0, 1e-9);
    EXPECT_NEAR(e[1], 0.0, 1e-9);
    EXPECT_NEAR(g[0], 0.0, 1e-9);
    EXPECT_NEAR(g[1], 0.0, 1e-9);
    const double distance = std::hypot(c.target[0] - c.eye[0], c.target[1] - c.eye[1], c.target[2] - c.eye[2]);
    EXPECT_NEAR(e[2] - g[2], distance, 1e-9) << "the target lies deeper along the view";
    const Coord3D up = cam.proj.b1.cam.up, right = cam.proj.b1.cam.right;
    double u[3], r[3];
    apply(m, c.eye[0] + up.x, c.eye[1] + up.y, c.eye[2] + up.z, u);
    apply(m, c.eye[0] + right.x, c.eye[1] + right.y, c.eye[2] + right.z, r);
    EXPECT_NEAR(u[1] - e[1], 1.0, 1e-9);
    EXPECT_NEAR(r[0] - e[0], 1.0, 1e-9);
    EXPECT_GT(up.z, 0.0) << "the up axis points upwards";
    double azimuth = -1, altitude = -1;
    ASSERT_EQ(t.ViewAnglesFromCamera(&cam, &azimuth, &altitude), 0);
    EXPECT_NEAR(azimuth, c.azimuth, 1e-9);
    EXPECT_NEAR(altitude, c.altitude, 1e-9);
  }
  CameraViewRec cam;
  const double eye[3] = {1, 1, 1};
  EXPECT_EQ(t.CameraFromPoints(eye, eye, 60.0, &cam), -1111);
  const double target[3] = {2, 1, 1};
  EXPECT_EQ(t.CameraFromPoints(eye, target, 180.0, &cam), -1111);
  EXPECT_EQ(t.CameraFromPoints(eye, target, 60.0, nullptr), -1111);
  std::memset(&cam, 0, sizeof cam);
  SetProjMatrix(6, std::array<double, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1}.data(), &cam.proj);
  double m[12], a = 0, b = 0;
  EXPECT_EQ(t.MakeViewMatrix(&cam, m), -1111) << "a standard view is no camera";
  EXPECT_EQ(t.ViewAnglesFromCamera(&cam, &a, &b), -1111);
}

TEST_F(ModelInterface, ItemsAreOneBasedWithinTheCurrentBodyAndRefusedOutsideIt) {
  StoreCube();
  AddOnModelTable t;
  FillAddOnModelTable(&t, true);
  ApiPgon pg{};
  ApiEdge e{};
  ApiVert v{};
  int32_t pe = 0;
  EXPECT_EQ(t.GetApiPgon(&pg, 1), -1111) << "no current body";
  SetApiCurrentBody(1);
  ASSERT_EQ(t.GetApiPgon(&pg, 1), 0);
  EXPECT_EQ(pg.firstPedg, 1);
  EXPECT_EQ(pg.lastPedg, 4);
  ASSERT_EQ(t.GetApiPgon(&pg, 6), 0);
  EXPECT_EQ(pg.lastPedg, 24);
  ASSERT_EQ(t.GetApiEdge(&e, 1), 0);
  EXPECT_EQ(e.vert1, 1) << "stored vertex 0 is given as 1";
  EXPECT_EQ(e.vert2, 2);
  EXPECT_GT(e.pgon1, 0);
  EXPECT_GT(e.pgon2, 0);
  EXPECT_EQ(t.EdgeStartVert(1), 1);
  EXPECT_EQ(t.EdgeEndVert(1), 2);
  EXPECT_EQ(t.EdgeStartVert(-1), 2);
  ASSERT_EQ(t.GetApiVert(&v, 8), 0);
  EXPECT_EQ(v.x + v.y + v.z, 3.0);
  struct Bad {
    const char* what;
    int16_t result;
  };
  const Bad bad[] = {
      {"polygon 0", t.GetApiPgon(&pg, 0)},     {"polygon 7", t.GetApiPgon(&pg, 7)},
      {"edge 13", t.GetApiEdge(&e, 13)},       {"vertex 9", t.GetApiVert(&v, 9)},
      {"vertex -1", t.GetApiVert(&v, -1)},     {"polygon edge 25", t.GetApiPedg(&pe, 25)},
      {"into null", t.GetApiVert(nullptr, 1)}, {"vector 7", t.GetApiVect(reinterpret_cast<ApiVect*>(&v), 7)},
  };
  for (const Bad& b : bad) EXPECT_EQ(b.result, -1111) << b.what;
  EXPECT_EQ(t.EdgeStartVert(13), 0);
  EXPECT_EQ(t.EdgeStartVert(INT32_MIN), 0);
  EXPECT_EQ(t.EdgeStartVert(0), 0);
}

// ---- A rendering add-on reading the model through its table ----

// What the picture add-on's Render found through the rendering model table.
struct TableReading {
  int32_t bodies = -1, curBodies = -1, lastBody = -1, pgons = -1, pedgs = -1, edges = -1, verts = -1, vects = -1;
  int32_t materials = -1, lights = -1;
  MXModelBody body{};
  MXModelPgon topPgon{};
  int32_t firstPedg = 0;
  MXModelEdge edge1{};
  MXModelPoint vert8{}, outside{1, 1, 1};
  bool outPointerSet = false;
  int16_t selectBad = 0, select = -7, pgonOfBody = -7, pgonOutside = 0, colour = -7, colourBad = 0;
  ApiBody selected{};
  ApiPgon pgon6{};
  int32_t from = 0, to = 0;
  uint16_t rgb[3] = {};
  int16_t light = -7, lightBad = 0, material = -7, view = -7, sun = -7;
  ApiLight light1{};
  ApiMaterial material1{};
  ApiView viewRec{};
  float sunDir[3] = {}, sunAngles[2] = {};
  double limits[6] = {};
  uint8_t state[MX_VIEW_STATE_BYTES] = {};
  int16_t shadowsReady = -1;
  // The vertices of body 1's edge 1 walked backwards, through slots 31 and 33; refusals of an edge
  // past the body's range, a range past the array and the value that has no magnitude.
  int16_t edgeVerts = -7, pastRange = 0, pastArray = 0, noMagnitude = 0;
  int32_t edgeFrom = -7, edgeTo = -7, edgeStart = -7, noStart = 0;
  int32_t texture = -1, textureBad = -1;
  // The 2 x 2 texture: its top right texel, one past the square (its side's), and the refusals.
  int16_t alpha = -7, alphaBeyond = -7, alphaNone = 0, info = -7, infoBad = 0;
  float texel[3] = {}, texelBeyond[3] = {};
  MXTextureInfo info1{};
  // Body 1 marked a caster and a receiver through the engine's service; the textures loaded.
  uint16_t casterStatus = 0;
  int16_t bextFlags = 0, loaded = -7;
  // The material's and the light's own records, none past their lists.
  MXModelMaterial materialRec{};
  MXModelLight lightRec{};
  bool materialPast = true, lightPast = true;
  // The setters: the camera, the view state and the settings taken back as read, a camera with a
  // number that is not finite and settings of a picture 0 pixels wide refused, a new picture width
  // taken.
  int16_t cameraBack = -7, cameraBad = 0, stateBack = -7, settingsBack = -7, settingsBad = 0, settingsWider = -7;
  int16_t shade = -7, shadeBad = 0, turned = -7;
  double turnedPoint[3] = {};
  MXShadeRec shadeRec{};
  // The texture laid on the material's shading record at a point of the cube's top through the
  // engine's texel service; refusals of a texture and a body past the model's, a point that is not a
  // number and no record.
  int32_t texelCover = -7, texelNoTexture = 0, texelNoBody = 0, texelNotANumber = 0, texelNoRecord = 0;
  MXShadeRec texelRec{};
  int16_t attrs = -7, attrsBad = 0;
  // The smooth cube's vertex normals: refused before their arrays are made, then one per vertex.
  int16_t normalsEarly = 0, normalsBegun = -7, normals = -7;
  int32_t normalFirst = -1, normalCount = -1;
  MXModelPoint normal8{};
  MXBodyAttrs attrs1{};
  // A model point through a camera's projection record: into the camera's frame, divided for the
  // perspective, undivided and back.
  int16_t toCamera = -7, inFront = -7, back = -7, nullPoint = 0;
  double camera[3] = {}, divided[3] = {}, model[3] = {};
};
// The camera of the points: at (1, 2, 3), looking along y 2 units to its projection plane, z up.
ViewProj gCameraProj{};
TableReading* gReading = nullptr;
const RenderModelTable* gRenderTable = nullptr;

template <class Proc>
Proc SlotOf(int slot) {
  return reinterpret_cast<Proc>(gRenderTable->slots[slot]);
}

int16_t ReadingBegin(int32_t) { return 0; }
int16_t ReadingEnd(int16_t result) { return result; }
int16_t ReadingRender(void*, void** pixMap) {
  *pixMap = nullptr;
  TableReading& r = *gReading;
  const auto count = [](int slot) { return SlotOf<MXModelCountProc>(slot)(); };
  r.bodies = count(MX_RENDER_SLOT_BODY_NUM);
  r.curBodies = count(MX_RENDER_SLOT_BODY_NUM + 1);
  r.pgons = count(MX_RENDER_SLOT_BODY_NUM + 2);
  r.pedgs = count(MX_RENDER_SLOT_BODY_NUM + 4);
  r.edges = count(MX_RENDER_SLOT_BODY_NUM + 6);
  r.verts = count(MX_RENDER_SLOT_BODY_NUM + 8);
  r.vects = count(MX_RENDER_SLOT_BODY_NUM + 10);
  r.lastBody = count(MX_RENDER_SLOT_LAST_BODY);
  r.materials = count(MX_RENDER_SLOT_UMAT_NUM);
  r.lights = count(MX_RENDER_SLOT_LGHT_NUM);
  const auto item = [](int slot, int32_t index, void** out = nullptr) {
    return SlotOf<MXModelItemProc>(slot)(out, index);
  };
  void* out = nullptr;
  r.body = *static_cast<const MXModelBody*>(item(MX_RENDER_SLOT_GET_BODY, 1, &out));
  r.outPointerSet = out != nullptr && out == item(MX_RENDER_SLOT_GET_BODY, 1);
  r.topPgon = *static_cast<const MXModelPgon*>(item(MX_RENDER_SLOT_GET_PGON, r.body.pgonFirst + 1));
  r.firstPedg = *static_cast<const int32_t*>(item(MX_RENDER_SLOT_GET_PEDG, r.body.pedgFirst));
  r.edge1 = *static_cast<const MXModelEdge*>(item(MX_RENDER_SLOT_GET_EDGE, r.body.edgeFirst));
  r.vert8 = *static_cast<const MXModelPoint*>(item(MX_RENDER_SLOT_GET_VERT, r.body.vertFirst + 7));
  r.outside = *static_cast<const MXModelPoint*>(item(MX_RENDER_SLOT_GET_VERT, r.verts + 1));
  auto select = SlotOf<MXSelectBodyProc>(MX_RENDER_SLOT_SELECT_BODY);
  auto pgon = SlotOf<int16_t (*)(ApiPgon*, int32_t)>(MX_RENDER_SLOT_BODY_PGON);
  r.selectBad = select(2, &r.selected);
  r.select = select(1, &r.selected);
  r.pgonOfBody = pgon(&r.pgon6, 6);
  ApiPgon none{};
  r.pgonOutside = pgon(&none, 7);
  r.from = SlotOf<int32_t (*)(int32_t)>(MX_RENDER_SLOT_EDGE_FROM)(-1);
  r.to = SlotOf<int32_t (*)(int32_t)>(MX_RENDER_SLOT_EDGE_TO)(-1);
  r.colour = SlotOf<MXMatColourProc>(MX_RENDER_SLOT_MAT_COLOUR)(1, r.rgb);
  uint16_t other[3];
  r.colourBad = SlotOf<MXMatColourProc>(MX_RENDER_SLOT_MAT_COLOUR)(2, other);
  r.light = SlotOf<MXGetLightProc>(MX_RENDER_SLOT_GET_LIGHT)(1, &r.light1);
  ApiLight noLight{};
  r.lightBad = SlotOf<MXGetLightProc>(MX_RENDER_SLOT_GET_LIGHT)(2, &noLight);
  r.material = SlotOf<MXGetMaterialProc>(MX_RENDER_SLOT_GET_MATERIAL)(1, &r.material1);
  r.view = SlotOf<MXGetViewProc>(MX_RENDER_SLOT_GET_VIEW)(&r.viewRec);
  r.sun = SlotOf<MXGetSunProc>(MX_RENDER_SLOT_GET_SUN)(r.sunDir, r.sunAngles);
  SlotOf<MXModelLimitsProc>(MX_RENDER_SLOT_MODEL_LIMITS)(r.limits);
  SlotOf<MXCopyOutProc>(MX_RENDER_SLOT_GET_VIEW_STATE)(r.state);
  r.shadowsReady = SlotOf<MXAnswerProc>(MX_RENDER_SLOT_SHADOWS_READY)();
  auto verts = SlotOf<MXPgonEdgeVertsProc>(MX_RENDER_SLOT_PGON_EDGE_VERTS);
  const int32_t ef = r.body.edgeFirst, el = r.body.edgeLast;
  r.edgeVerts = verts(ef, el, -1, &r.edgeFrom, &r.edgeTo);
  int32_t a = 0, b = 0;
  r.pastRange = verts(ef, el, 13, &a, &b);
  r.pastArray = verts(ef, el + 1, 1, &a, &b);
  r.noMagnitude = verts(ef, el, INT32_MIN, &a, &b);
  r.edgeStart = SlotOf<MXPgonEdgeStartProc>(MX_RENDER_SLOT_PGON_EDGE_START)(ef, el, 2);
  r.noStart = SlotOf<MXPgonEdgeStartProc>(MX_RENDER_SLOT_PGON_EDGE_START)(ef, el, 0);
  r.attrs = SlotOf<MXBodyAttrsProc>(MX_RENDER_SLOT_GET_VOCA)(1, &r.attrs1);
  MXBodyAttrs none2{};
  r.attrsBad = SlotOf<MXBodyAttrsProc>(MX_RENDER_SLOT_GET_VOCA)(2, &none2);
  auto bodyNormals = SlotOf<MXBodyNormalsProc>(MX_RENDER_SLOT_BODY_NORMALS);
  int32_t f0 = 0, n0 = 0;
  r.normalsEarly = bodyNormals(1, 0, 0, 0, &f0, &n0);
  r.normalsBegun = SlotOf<MXBeginNormalsProc>(MX_RENDER_SLOT_BEGIN_NORMALS)(1);
  r.normals = bodyNormals(1, 0, 0, 0, &r.normalFirst, &r.normalCount);
  r.normal8 = *static_cast<const MXModelPoint*>(item(MX_RENDER_SLOT_GET_NORMAL, r.normalFirst + 7));
  auto texel = SlotOf<MXTexelProc>(MX_RENDER_SLOT_TEXEL_NEAREST);
  r.alpha = texel(1, r.texel, 0.9, 0.9);
  r.alphaBeyond = texel(1, r.texelBeyond, 1.5, -3);
  float none3[3];
  r.alphaNone = texel(2, none3, 0.5, 0.5);
  r.info = SlotOf<MXTextureInfoProc>(MX_RENDER_SLOT_GET_RTXT)(1, &r.info1);
  MXTextureInfo noInfo{};
  r.infoBad = SlotOf<MXTextureInfoProc>(MX_RENDER_SLOT_GET_RTXT)(2, &noInfo);
  SlotOf<MXSetCasterProc>(MX_RENDER_SLOT_SET_CASTER)(1, 1, 1);
  SlotOf<MXSetCasterProc>(MX_RENDER_SLOT_SET_CASTER)(99, 1, 1);  // no such body: nothing
  r.casterStatus = static_cast<const MXModelBody*>(item(MX_RENDER_SLOT_GET_BODY, 1))->status;
  r.bextFlags = static_cast<const MXModelBext*>(item(MX_RENDER_SLOT_GET_BEXT, 1))->flags;
  r.loaded = SlotOf<MXLoadTexturesProc>(MX_RENDER_SLOT_LOAD_TEXTURES)(0, 0);
  if (const void* m = item(MX_RENDER_SLOT_GET_UMAT, 1); m != nullptr) r.materialRec = *static_cast<const MXModelMaterial*>(m);
  if (const void* l = item(MX_RENDER_SLOT_GET_LGHT, 1); l != nullptr) r.lightRec = *static_cast<const MXModelLight*>(l);
  r.materialPast = item(MX_RENDER_SLOT_GET_UMAT, 2) != nullptr;
  r.lightPast = item(MX_RENDER_SLOT_GET_LGHT, 0) != nullptr;
  uint8_t cam[MX_VIEW_CAMERA_BYTES];
  SlotOf<MXCopyOutProc>(MX_RENDER_SLOT_GET_VIEW_CAMERA)(cam);
  r.cameraBack = SlotOf<MXCopyInProc>(MX_RENDER_SLOT_SET_VIEW_CAMERA)(cam);
  const double notFinite = std::nan("");
  std::memcpy(cam + 8, &notFinite, sizeof notFinite);
  r.cameraBad = SlotOf<MXCopyInProc>(MX_RENDER_SLOT_SET_VIEW_CAMERA)(cam);
  uint8_t state[MX_VIEW_STATE_BYTES];
  SlotOf<MXCopyOutProc>(MX_RENDER_SLOT_GET_VIEW_STATE)(state);
  r.stateBack = SlotOf<MXCopyInProc>(MX_RENDER_SLOT_SET_VIEW_STATE)(state);
  EnvSettings settings;
  SlotOf<MXCopyOutProc>(MX_RENDER_SLOT_GET_ENV_SETTINGS)(&settings);
  r.settingsBack = SlotOf<MXCopyInProc>(MX_RENDER_SLOT_SET_ENV_SETTINGS)(&settings);
  EnvSettings narrow = settings;
  narrow.picWidth = 0;
  r.settingsBad = SlotOf<MXCopyInProc>(MX_RENDER_SLOT_SET_ENV_SETTINGS)(&narrow);
  EnvSettings wider = settings;
  wider.picWidth = 321;
  wider.lastCol = 321;
  r.settingsWider = SlotOf<MXCopyInProc>(MX_RENDER_SLOT_SET_ENV_SETTINGS)(&wider);
  // A quarter turn about z, row by row, applied to (1, 2, 3).
  const double quarter[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
  double tp[3] = {1, 2, 3};
  r.turned = SlotOf<MXMulMatrixProc>(MX_RENDER_SLOT_MUL_MATRIX)(quarter, &tp[0], &tp[1], &tp[2]);
  std::copy(tp, tp + 3, r.turnedPoint);
  r.shade = SlotOf<MXShadeRecProc>(MX_RENDER_SLOT_SHADE_REC)(1, &r.shadeRec);
  MXShadeRec noShade{};
  r.shadeBad = SlotOf<MXShadeRecProc>(MX_RENDER_SLOT_SHADE_REC)(2, &noShade);
  auto texelAt = SlotOf<MXTexelAtProc>(MX_RENDER_SLOT_TEXEL_AT);
  const double top[3] = {0.1, 0.1, 1}, up[3] = {0, 0, 1}, bad[3] = {0.1, std::nan(""), 1};
  r.texelRec = r.shadeRec;
  r.texelRec.texture = 1;
  r.texelCover = texelAt(1, 1, top, nullptr, up, &r.texelRec);
  MXShadeRec spare = r.shadeRec;
  r.texelNoTexture = texelAt(2, 1, top, nullptr, up, &spare);
  r.texelNoBody = texelAt(1, 2, top, nullptr, up, &spare);
  r.texelNotANumber = texelAt(1, 1, bad, nullptr, up, &spare);
  r.texelNoRecord = texelAt(1, 1, top, top, up, nullptr);
  r.texture = SlotOf<MXMatTextureProc>(MX_RENDER_SLOT_MAT_TEXTURE)(1);
  r.textureBad = SlotOf<MXMatTextureProc>(MX_RENDER_SLOT_MAT_TEXTURE)(2);
  double p[3] = {3, 10, 5};
  r.toCamera = SlotOf<MXPointProc>(MX_RENDER_SLOT_PROJ_BY_VIEW)(&gCameraProj, &p[0], &p[1], &p[2]);
  std::copy(p, p + 3, r.camera);
  r.inFront = SlotOf<MXPointProc>(MX_RENDER_SLOT_PERSP_DIVIDE)(&gCameraProj, &p[0], &p[1], &p[2]);
  std::copy(p, p + 3, r.divided);
  SlotOf<MXPointProc>(MX_RENDER_SLOT_PERSP_UNDIVIDE)(&gCameraProj, &p[0], &p[1], &p[2]);
  r.back = SlotOf<MXPointProc>(MX_RENDER_SLOT_TRANSF_BY_VIEW)(&gCameraProj, &p[0], &p[1], &p[2]);
  std::copy(p, p + 3, r.model);
  r.nullPoint = SlotOf<MXPointProc>(MX_RENDER_SLOT_PROJ_BY_VIEW)(nullptr, &p[0], &p[1], &p[2]);
  return 0;
}
int16_t ReadingExported(void* exported) {
  auto* p = static_cast<PictAddOnProcs*>(exported);
  p->Begin = ReadingBegin;
  p->Render = ReadingRender;
  p->End = ReadingEnd;
  return 0;
}
int16_t ReadingImported(const void* imported) {
  gRenderTable = static_cast<const RenderModelTable*>(imported);
  return 0;
}

// A picture add-on reads the cube through its table: the arrays' counts and records (a zeroed one
// past the end), the body it selects and that body's items (refused outside it), the material's
// colour and record, the light, the view and its sun, the model's limits and the view state, as the
// host keeps them; the vertices of a polygon edge (an add-on's range past the body or the array
// refused), and a point taken through a camera's projection and back.
TEST_F(ModelInterface, ARenderingAddOnReadsTheModelThroughItsTable) {
  UmatRec red{};
  std::snprintf(red.name, sizeof red.name, "Red");
  red.red = 65535;
  red.green = 1000;
  red.kd = 80;
  ASSERT_EQ(AddUMAT(&red), 1);
  StoreCube();
  // A smooth cube: each corner's normal the mean of its three faces'.
  ModelBody* pb = nullptr;
  GetBody(&pb, 1);
  pb->status |= 0x2;
  ASSERT_EQ(pb->status & 0x10, 0) << "not a caster before the add-on marks it";
  for (int32_t p = pb->pgonFirst; p <= pb->pgonLast; ++p) {
    ModelPgon* pg = nullptr;
    GetPgon(&pg, p);
    pg->status |= 0x2;
  }
  LightRec lamp{};
  lamp.type = kLightPoint;
  lamp.red = 500;
  lamp.pos[2] = 3.5f;
  ASSERT_EQ(AddLGHT(&lamp), 1);
  const double box[6] = {0, 0, 0, 1, 1, 1};
  SetModelLimits(box);
  // A loaded texture of 2 x 2 texels (alpha, red, green, blue; the top row first).
  RtxtRec tex{};
  tex.bitsPerPixel = 32;
  tex.status = kRtxtKeepPixels;  // the test's own pixels, never released by the program
  tex.width = tex.height = 0.5f;
  tex.pixelWidth = tex.pixelHeight = 2;
  tex.pixels = tb::NewHandle(16);
  ASSERT_NE(tex.pixels, nullptr);
  const uint8_t texels[16] = {1, 10, 10, 10, 9, 200, 0, 0, 3, 0, 0, 0, 7, 0, 0, 30};
  std::memcpy(*tex.pixels, texels, sizeof texels);
  ASSERT_EQ(AddRTXT(&tex), 1);
  SetRenderTableSlots(FillRenderInterfaceSlots);
  const Coord3D eye{1, 2, 3};
  Coord3D look{0, 2, 0}, up{0, 0, 1};
  ASSERT_TRUE(MakeCameraProj(&eye, &look, &up, 0.5, &gCameraProj));
  TableReading r;
  gReading = &r;
  const RenderAddOnLink link{ReadingExported, ReadingImported, 1};
  EXPECT_EQ(RenderWithAddOn(link, nullptr, 8, 8), 0);
  SetRenderTableSlots(nullptr);
  gReading = nullptr;
  tb::DisposeHandle(tex.pixels);
  GetRtxtRec(1)->pixels = nullptr;
  EXPECT_EQ(r.bodies, 1);
  EXPECT_EQ(r.curBodies, 1);
  EXPECT_EQ(r.lastBody, 1);
  EXPECT_EQ(r.pgons, 6);
  EXPECT_EQ(r.pedgs, 24);
  EXPECT_EQ(r.edges, 12);
  EXPECT_EQ(r.verts, 8);
  EXPECT_EQ(r.vects, 6);
  EXPECT_EQ(r.materials, 1);
  EXPECT_EQ(r.lights, 1);
  EXPECT_TRUE(r.outPointerSet);
  EXPECT_EQ(r.body.pgonLast - r.body.pgonFirst, 5);
  EXPECT_EQ(r.body.vertLast - r.body.vertFirst, 7);
  EXPECT_EQ(r.topPgon.pedgFirst, 4) << "the second face's polygon edges start after the first face's four";
  EXPECT_EQ(r.firstPedg, 5) << "the first face's first polygon edge, as stored";
  EXPECT_EQ(r.edge1.v1, 0);
  EXPECT_EQ(r.edge1.v2, 1);
  EXPECT_EQ(r.vert8.x + r.vert8.y + r.vert8.z, 3.0);
  EXPECT_EQ(r.outside.x, 0.0) << "past the end: a zeroed record";
  EXPECT_EQ(r.selectBad, -1111) << "there is no body 2";
  EXPECT_EQ(r.select, 0);
  EXPECT_EQ(r.selected.pgons, 6);
  EXPECT_EQ(r.selected.verts, 8);
  EXPECT_EQ(r.pgonOfBody, 0);
  EXPECT_EQ(r.pgon6.lastPedg, 24);
  EXPECT_EQ(r.pgonOutside, -1111);
  EXPECT_EQ(r.from, 2) << "edge 1 walked backwards starts at its second vertex";
  EXPECT_EQ(r.to, 1);
  EXPECT_EQ(r.colour, 0);
  EXPECT_EQ(r.rgb[0], 65535);
  EXPECT_EQ(r.rgb[1], 1000);
  EXPECT_EQ(r.colourBad, -1111);
  EXPECT_EQ(r.material, 0);
  EXPECT_STREQ(r.material1.name, "Red");
  EXPECT_EQ(r.material1.kd, 80);
  EXPECT_EQ(r.light, 0);
  EXPECT_EQ(r.light1.type, kLightPoint);
  EXPECT_EQ(r.light1.rgb[0], 500);
  EXPECT_DOUBLE_EQ(r.light1.values[2], 3.5);
  EXPECT_EQ(r.lightBad, -1111);
  const View3DState* state = CurView3DState();
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(r.view, 0);
  EXPECT_EQ(r.viewRec.kind, state->proj.kind);
  EXPECT_EQ(r.sun, 0);
  EXPECT_FLOAT_EQ(r.sunDir[2], state->lightDir[2]);
  EXPECT_FLOAT_EQ(r.sunAngles[0], state->lightAz);
  EXPECT_FLOAT_EQ(r.sunAngles[1], state->lightAlt);
  EXPECT_EQ(std::memcmp(r.state, state, sizeof r.state), 0);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(r.limits[k], box[k]) << k;
  EXPECT_EQ(r.shadowsReady, 1) << "no shadows asked for";
  EXPECT_EQ(r.edgeVerts, 0);
  EXPECT_EQ(r.edgeFrom, 1) << "edge 1 (vertices 0 to 1) walked backwards";
  EXPECT_EQ(r.edgeTo, 0);
  EXPECT_EQ(r.pastRange, -1111);
  EXPECT_EQ(r.pastArray, -1111);
  EXPECT_EQ(r.noMagnitude, -1111);
  EXPECT_EQ(r.edgeStart, 2) << "edge 2 runs from vertex 2 to 3";
  EXPECT_EQ(r.noStart, -1);
  EXPECT_EQ(r.attrs, 0) << "the cube's attribute set";
  EXPECT_EQ(r.attrs1.changed, 1) << "body 1 always counts as changed";
  EXPECT_EQ(r.attrsBad, -1111) << "there is no body 2";
  EXPECT_EQ(r.normalsEarly, -1111);
  EXPECT_EQ(r.normalsBegun, 0);
  EXPECT_EQ(r.normals, 0);
  EXPECT_EQ(r.normalCount, 8);
  for (double c : {r.normal8.x, r.normal8.y, r.normal8.z}) EXPECT_NEAR(c, 1 / std::sqrt(3.0), 1e-9) << "the corner (1, 1, 1)";
  EXPECT_EQ(GetRVectNum(), 0) << "the normals the add-on left are freed after its run";
  EXPECT_EQ(r.alpha, 9);
  EXPECT_FLOAT_EQ(r.texel[0], 200 / 255.0f) << "the top right texel";
  EXPECT_EQ(r.alphaBeyond, 7) << "the bottom right texel, the point beyond the square";
  EXPECT_FLOAT_EQ(r.texelBeyond[2], 30 / 255.0f);
  EXPECT_EQ(r.alphaNone, -1111) << "there is no texture 2";
  EXPECT_EQ(r.info, 0);
  EXPECT_EQ(r.info1.pixelWidth, 2);
  EXPECT_EQ(r.info1.loaded, 1);
  EXPECT_FLOAT_EQ(r.info1.width, 0.5f);
  EXPECT_EQ(r.infoBad, -1111);
  // The texel service: the record's surface colour becomes one of the texture's four texels.
  EXPECT_EQ(r.texelCover, 0) << "an opaque texel";
  const float texelColours[4][3] = {{10, 10, 10}, {200, 0, 0}, {0, 0, 0}, {0, 0, 30}};
  bool isTexel = false;
  for (const auto& c : texelColours) {
    isTexel = isTexel || (std::fabs(r.texelRec.surface[0] - c[0] / 255) < 1e-6 &&
                          std::fabs(r.texelRec.surface[1] - c[1] / 255) < 1e-6 &&
                          std::fabs(r.texelRec.surface[2] - c[2] / 255) < 1e-6);
  }
  EXPECT_TRUE(isTexel) << r.texelRec.surface[0] << " " << r.texelRec.surface[1] << " " << r.texelRec.surface[2];
  EXPECT_NE(r.texelRec.surface[1], r.shadeRec.surface[1]) << "not the material's own colour";
  EXPECT_EQ(r.texelNoTexture, -1111);
  EXPECT_EQ(r.texelNoBody, -1111);
  EXPECT_EQ(r.texelNotANumber, -1111);
  EXPECT_EQ(r.texelNoRecord, -1111);
  EXPECT_NE(r.casterStatus & 0x10, 0) << "a lit body casts";
  EXPECT_NE(r.bextFlags, 0) << "and receives";
  EXPECT_EQ(r.loaded, 0) << "the loaded texture is kept, nothing else to read";
  EXPECT_EQ(r.cameraBack, 0);
  EXPECT_EQ(r.cameraBad, -1111);
  EXPECT_TRUE(IsUsableProjRec(state->proj)) << "the refused camera was not taken";
  EXPECT_EQ(r.stateBack, 0);
  EXPECT_EQ(r.settingsBack, 0);
  EXPECT_EQ(r.settingsBad, -1111);
  EXPECT_EQ(r.settingsWider, 0);
  EXPECT_EQ(CurEnv3D()->render.picWidth, 321);
  EXPECT_STREQ(r.materialRec.name, "Red");
  EXPECT_EQ(r.materialRec.rgb[1], 1000);
  EXPECT_EQ(r.lightRec.type, kLightPoint);
  EXPECT_FLOAT_EQ(r.lightRec.pos[2], 3.5f);
  EXPECT_FALSE(r.materialPast);
  EXPECT_FALSE(r.lightPast);
  EXPECT_EQ(r.turned, 0);
  EXPECT_EQ(r.turnedPoint[0], -2.0);
  EXPECT_EQ(r.turnedPoint[1], 1.0);
  EXPECT_EQ(r.turnedPoint[2], 3.0);
  EXPECT_EQ(r.shade, 0);
  EXPECT_FLOAT_EQ(r.shadeRec.surface[0], 1.0f) << "the red material's surface colour";
  EXPECT_NEAR(r.shadeRec.surface[1], 1000 / 65535.0, 1e-4);
  EXPECT_FLOAT_EQ(r.shadeRec.kd, 0.8f);
  EXPECT_EQ(r.shadeBad, -1111);
  EXPECT_EQ(r.texture, 0);
  EXPECT_EQ(r.textureBad, 0);
  EXPECT_EQ(r.toCamera, 0);
  EXPECT_EQ(r.back, 0);
  EXPECT_EQ(r.nullPoint, -1111);
  EXPECT_EQ(r.inFront, 1);
  const double camera[3] = {2, 2, -8}, divided[3] = {2.0 / 3, 2.0 / 3, 8.0 / 3}, model[3] = {3, 10, 5};
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(r.camera[k], camera[k], 1e-9) << k;
    EXPECT_NEAR(r.divided[k], divided[k], 1e-9) << k;
    EXPECT_NEAR(r.model[k], model[k], 1e-9) << "back to the model point " << k;
  }
}

// The number after a label of admesh's report and its colon, -1 when missing.
int AdmeshField(const std::string& report, const std::string& label) {
  size_t at = report.find(label);
  if (at == std::string::npos) return -1;
  at = report.find(':', at);
  return at == std::string::npos ? -1 : std::atoi(report.c_str() + at + 1);
}

// The signed volume of closed triangles (the divergence theorem).
double Volume(const std::vector<stl::Triangle>& tris) {
  double v = 0;
  for (const stl::Triangle& t : tris) {
    const float* a = t.v[0];
    const float* b = t.v[1];
    const float* c = t.v[2];
    v += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) + a[2] * (b[0] * c[1] - b[1] * c[0])) / 6.0;
  }
  return v;
}

// The highest z of the living bodies' vertices, and how many living bodies there are.
double TopOfBodies(int32_t* bodies) {
  double top = -1e9;
  *bodies = 0;
  for (int32_t b = 1; b <= GetBodyNum(); ++b) {
    ModelBody* body = nullptr;
    GetBody(&body, b);
    if (body == nullptr || (body->status & kBodyDeleted) != 0) continue;
    ++*bodies;
    for (int32_t v = body->vertFirst; v <= body->vertLast; ++v) {
      ModelVert* vert = nullptr;
      GetVert(&vert, v);
      top = std::max(top, static_cast<double>(vert->z));
    }
  }
  return top;
}

int32_t gWalked = 0;
int16_t WalkAll(int32_t body, int32_t value) { return gWalked += body * value, 0; }
int16_t WalkStop(int32_t, int32_t value) { return ++gWalked, static_cast<int16_t>(value); }

// The model services of the service table over the cube: the walk (all bodies, or stopped by its
// procedure's answer), the lights, the mark bit cleared, the model cut by a plane (and a plane
// without a normal refused with nothing cut).
TEST_F(ModelInterface, TheServiceTablesModelServicesWorkOnTheModel) {
  StoreCube();
  const AddOnServices& s = *HostAddOnServices();
  gWalked = 0;
  EXPECT_EQ(s.WalkModelItems(WalkAll, 3), 0);
  EXPECT_EQ(gWalked, 3) << "body 1, value 3";
  gWalked = 0;
  EXPECT_EQ(s.WalkModelItems(WalkStop, 9), 9);
  EXPECT_EQ(gWalked, 1) << "the first non-zero answer stops the walk";
  EXPECT_EQ(s.CountRenderLights(0, 1, 100), 0);
  ModelBext* ext = nullptr;
  GetBext(&ext, 1);
  ASSERT_NE(ext, nullptr);
  ext->flags |= 0x0003;
  EXPECT_EQ(s.ClearBodyMarks(), 0);
  GetBext(&ext, 1);
  EXPECT_EQ(ext->flags & 0x0003, 0x0002) << "only the mark bit goes";

  const double none[4] = {0, 0, 0, 1}, nan[4] = {0, 0, std::nan(""), 0.5};
  EXPECT_EQ(s.CutModelByPlane(none), MX_API_UNSUPPORTED);
  EXPECT_EQ(s.CutModelByPlane(nan), MX_API_UNSUPPORTED);
  int32_t bodies = 0;
  EXPECT_NEAR(TopOfBodies(&bodies), 1.0, 1e-6) << "nothing cut";
  const double half[4] = {0, 0, 2, 1};  // z = 0.5: the normal is not of unit length
  ASSERT_EQ(s.CutModelByPlane(half), 0);
  EXPECT_NEAR(TopOfBodies(&bodies), 0.5, 1e-5) << "the part above z = 0.5 is cut away";
  EXPECT_EQ(bodies, 1);
}

TEST_F(ModelInterface, TheStlAddOnWritesTheCubeAsTwelveTrianglesClosingItsVolume) {
  const char* resources = std::getenv("MX_RESOURCE_DIR");
  ASSERT_NE(resources, nullptr);
  InstallAddOnInterfaces();
  ResetAddOnTable();
  // The program's add-on folder holds the other add-ons that come with it too: the STL one is the
  // file add-on (type 1) whose kind is named "STL".
  const int16_t found = ScanAddOnFolder(std::string(resources) + "/Add-Ons");
  ASSERT_GE(found, 1);
  int16_t kind = 0;
  char name[64] = "", ext[16] = "";
  for (int16_t i = 1; i <= found && kind == 0; ++i) {
    if (GetAddOnType(i) != 1) continue;
    if (AddOnFileKindInfo(GetAddOnKindCode(i), name, nullptr, nullptr, ext) && std::strcmp(name, "STL") == 0) {
      kind = GetAddOnKindCode(i);
    }
  }
  ASSERT_NE(kind, 0) << "no file add-on of the STL kind";
  EXPECT_STREQ(ext, ".stl");
  StoreCube();
  const std::string path = TestOutputPath("addon_cube.stl");
  std::filesystem::remove(path);
  int16_t vol = 0;
  int32_t dir = 0;
  ASSERT_EQ(tb::HostPathToDirID(std::filesystem::path(path).parent_path().string(), &vol, &dir), tb::noErr);
  int16_t dirRef = 0, ref = 0;
  ASSERT_EQ(NewDirRef(vol, dir, &dirRef), 0);
  // As the safe save does: written under a temporary name, then put in place.
  char name31[32] = "addon_cube.stl";
  ASSERT_EQ(CreateSaveFileRef(dirRef, name31, &ref), 0);
  // A log full of older reports: the save's report goes in at its end and the oldest lines make room.
  const std::string logPath = AddOnLogPath();
  {
    std::ofstream old(logPath, std::ios::binary);
    for (int64_t n = 0; n < kAddOnLogLimit; n += 20) old << "an older report....\r\n";
  }
  EXPECT_EQ(DoAddOnMenuCmd(kind + 100, ref, 1, 0), -1111) << "a kind no add-on has";
  EXPECT_EQ(DoAddOnMenuCmd(kind, ref, 1, 0), 0);
  EXPECT_EQ(FinishSaveFileRef(ref, 0, 0), 0);
  {
    std::ifstream logIn(logPath, std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(logIn)), std::istreambuf_iterator<char>());
    EXPECT_LE(static_cast<int64_t>(log.size()), kAddOnLogLimit);
    EXPECT_EQ(log.compare(0, 21, "an older report....\r\n"), 0) << "the log keeps whole lines";
    const size_t heading = log.find("Add-on operation: addon_cube.stl\r\n");
    const size_t report = log.find("STL: 12 triangles of 1 bodies written.\r\n");
    ASSERT_NE(heading, std::string::npos);
    ASSERT_NE(report, std::string::npos);
    EXPECT_LT(heading, report);
    EXPECT_NE(log.find("Finished without errors.\r\n", report), std::string::npos);
    EXPECT_EQ(log.find("an older report", heading), std::string::npos) << "the save's report is the newest";
  }
  FreeFileRef(&ref);
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), 84u + 12 * 50);
  std::vector<stl::Triangle> tris;
  std::string error;
  ASSERT_TRUE(stl::ReadStl(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &tris, &error)) << error;
  EXPECT_EQ(tris.size(), 12u);
  EXPECT_NEAR(Volume(tris), 1.0, 1e-6) << "every face turns outwards";
  if (std::system("command -v admesh >/dev/null 2>&1") == 0) {
    std::string report;
    FILE* p = popen(("admesh '" + path + "' 2>&1").c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[512];
    while (std::fgets(buf, sizeof buf, p) != nullptr) report += buf;
    pclose(p);
    EXPECT_EQ(AdmeshField(report, "Number of facets"), 12) << report;
    EXPECT_EQ(AdmeshField(report, "Facets reversed"), 0) << report;
    EXPECT_EQ(AdmeshField(report, "Edges fixed"), 0) << report;
    EXPECT_EQ(AdmeshField(report, "Backwards edges"), 0) << report;
    EXPECT_EQ(AdmeshField(report, "Number of parts"), 1) << report;
  }
  // The file read back (operation 3) into an empty model: the add-on asks for model bodies and
  // sends the 12 triangles as one closed body, equal corners and shared sides made one; the symbol
  // is the outline of the cube in plan.
  ReleaseModelStore();
  ASSERT_EQ(InitModelStore(nullptr, nullptr, true), 0);
  int16_t readRef = 0;
  tb::FSSpec spec{};
  ASSERT_EQ(tb::HostPathToDirID(std::filesystem::path(path).parent_path().string(), &spec.vRefNum, &spec.parID),
            tb::noErr);
  spec.name[0] = static_cast<unsigned char>(std::strlen("addon_cube.stl"));
  std::memcpy(spec.name + 1, "addon_cube.stl", spec.name[0]);
  ASSERT_EQ(SpecToFileRef(&spec, &readRef), 0);
  ASSERT_EQ(PushOut2DContext(true, false, 0, nullptr, 0), 0);
  EXPECT_EQ(DoAddOnMenuCmd(kind, readRef, 3, 0), 0);
  tb::Handle symbol = TakeOut2DData(false);
  PopOut2DContext();
  FreeFileRef(&readRef);
  ASSERT_EQ(GetBodyNum(), 1);
  ModelBody* b = nullptr;
  GetBody(&b, 1);
  EXPECT_EQ(b->vertLast - b->vertFirst + 1, 8);
  EXPECT_EQ(b->edgeLast - b->edgeFirst + 1, 18) << "12 sides of the cube and a diagonal on each face";
  EXPECT_EQ(b->pgonLast - b->pgonFirst + 1, 12);
  double area = 0, volume = 0;
  ASSERT_EQ(BodySurfaceVolume(1, &area, &volume), 0);
  EXPECT_NEAR(volume, 1.0, 1e-6) << "closed and turning outwards";
  ASSERT_NE(symbol, nullptr);
  ASSERT_EQ(CloseSym2D(symbol), 0);
  const std::vector<uint8_t> kinds = Sym2DKinds(symbol);
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), static_cast<uint8_t>(kSym2DLine)), 4);
  CalcSym2DBox(symbol);
  Sym2DHeader head{};
  std::memcpy(&head, *symbol, sizeof head);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(head.box[k], k < 2 ? 0.0 : 1.0, 1e-6) << k;
  tb::DisposeHandle(symbol);
  // Read again with the caller's flag: the add-on asks for QZL 3D text, which builds nothing itself;
  // the text, compiled and run by the QZL engine, is one closed body of volume 1; the symbol is the
  // unit square.
  ReleaseModelStore();
  ASSERT_EQ(InitModelStore(nullptr, nullptr, true), 0);
  ASSERT_EQ(SpecToFileRef(&spec, &readRef), 0);
  ASSERT_EQ(PushOut2DContext(true, false, 0, nullptr, 0), 0);
  EXPECT_EQ(DoAddOnMenuCmd(kind, readRef, 3, 1), 0);
  symbol = TakeOut2DData(false);
  PopOut2DContext();
  FreeFileRef(&readRef);
  EXPECT_EQ(GetBodyNum(), 0);
  tb::Handle text = TakeReadText();
  ASSERT_NE(text, nullptr);
  const std::string script(*text, static_cast<size_t>(tb::GetHandleSize(text) - 1));
  tb::DisposeHandle(text);
  ASSERT_NE(symbol, nullptr);
  ASSERT_EQ(CloseSym2D(symbol), 0);
  const std::vector<uint8_t> textKinds = Sym2DKinds(symbol);
  EXPECT_EQ(std::count(textKinds.begin(), textKinds.end(), static_cast<uint8_t>(kSym2DLine)), 4);
  CalcSym2DBox(symbol);
  std::memcpy(&head, *symbol, sizeof head);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(head.box[k], k < 2 ? 0.0 : 1.0, 1e-6) << k;
  tb::DisposeHandle(symbol);
  RunScriptBack(script);
  ASSERT_EQ(GetBodyNum(), 1) << script;
  ASSERT_EQ(BodySurfaceVolume(1, &area, &volume), 0);
  EXPECT_NEAR(volume, 1.0, 1e-6) << script;
  GetBody(&b, 1);
  EXPECT_EQ(b->status & 0x0001, 0x0001) << "a closed body";
}

}  // namespace

}  // namespace model_interface_test
