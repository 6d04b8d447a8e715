#include "render/render_addon.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/toolbox/copybits.h"
#include "platform/toolbox/gworld.h"
#include "M/model_projection.h"
#include "M/store/env_record.h"
#include "base/memory_blocks.h"
#include "base/report_lines.h"
#include "base/sounds.h"
#include "base/user_break.h"
#include "M/store/body_ranges.h"
#include "M/store/body_build.h"
#include "M/store/model_access.h"
#include "M/store/model_arrays.h"
#include "M/store/model_lists.h"
#include "M/store/model_textures.h"
#include "M/store/vertex_normals.h"
#include "M/store/view_arrays.h"
#include "M/store/model_lights.h"
#include "M/store/model_store.h"
#include "M/store/view3d_access.h"
#include "geom/transformations.h"
#include "geom/view_projections.h"
#include "render/engine/render_pano.h"
#include "render/engine/render_scene.h"
#include "render/engine/render_textures.h"
#include "plandraw/pixmap32.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "render/engine/shadows.h"
#include "render/render_output.h"
#include "views3d/tex_coords.h"
#include "views3d/view_xforms.h"

namespace {

constexpr int16_t kRefused = -1111;
constexpr int32_t kMaxRegions = 32767;
// The progress title and delay of a picture add-on's run.
constexpr int16_t kAddOnPicturePhase = 13;
constexpr int32_t kAddOnPictureDelay = 60;

RenderAddOnLink gPictLink{};
RenderAddOnLink gMovieLink{};
const RenderAddOnLink* gLink = nullptr;  // the link the next table hand-over uses
PictAddOnProcs gPict{};
MovieAddOnProcs gMovie{};
bool gMovieStarted = false;
MXShadowHookProc shadowHook = nullptr;

// Slots 81 and 82, defined with the picture add-on's run below.
tb::PixMapHandle SlotNewPixBuf(int16_t width, int16_t height, int16_t rowBytes, int16_t resolution);
void SlotDisposePixBuf(tb::PixMapHandle map);

// The shadow code's hook: the add-on's visibility step from the light over its view's image size.
int16_t ShadowHookStep(int32_t light, int32_t width, int32_t height) { return CallShadowHook(light, width, height); }

int16_t SlotShadowsWithHook(int16_t lights, int16_t selectModel, MXShadowHookProc hook) {
  return CalcShadowsWithHook(lights, selectModel, hook);
}

// Slot 80: the polygon texture coordinates, for points the add-on gives (their count checked).
constexpr int32_t kMaxTexPoints = 4096;
static_assert(sizeof(ApiVert) == sizeof(Coord3D), "the add-on's points are the model's");
int16_t SlotPolyTexCoords(int32_t body, const ApiVect* normal, const ApiVert* points, double* u, double* v,
                          int16_t* cls, int32_t* faceFlags, int32_t count) {
  if (body < 1 || normal == nullptr || points == nullptr || u == nullptr || v == nullptr || count < 1 ||
      count > kMaxTexPoints)
    return 0;
  const Coord3D n{normal->x, normal->y, normal->z};
  return GetPolyTexCoords(body, n, reinterpret_cast<const Coord3D*>(points), u, v, cls, faceFlags, count) ? 1 : 0;
}

// Slots 0-11, 25, 26 and 54-58: a record of a model array by its 1-based index (the array's own
// getter answers a zeroed scratch record outside its range); out may be null.
template <class Rec, Rec* (*Get)(Rec**, int32_t)>
void* SlotItem(void** out, int32_t index) {
  Rec* at = nullptr;
  Rec* r = Get(&at, index);
  if (out != nullptr) *out = r;
  return r;
}

static_assert(sizeof(MXModelBody) == sizeof(ModelBody) && sizeof(MXModelPgon) == sizeof(ModelPgon) &&
                  sizeof(MXModelEdge) == sizeof(ModelEdge) && sizeof(MXModelPoint) == sizeof(ModelVert) &&
                  sizeof(MXModelBext) == sizeof(ModelBext) && offsetof(MXModelBext, axisVerts) == offsetof(ModelBext, coorRef) &&
                  sizeof(MXViewBody) == sizeof(m3d::UBodyRec) && sizeof(MXViewPgon) == sizeof(m3d::UPgonRec) &&
                  sizeof(MXViewLight) == sizeof(m3d::ULghtRec),
              "the add-on's model records are the host's");
static_assert(MX_VIEW_STATE_BYTES == sizeof(View3DState) && MX_VIEW_CAMERA_BYTES == sizeof(ProjRec) &&
                  MX_ENV_SETTINGS_BYTES == sizeof(EnvSettings),
              "the copied blocks are the host's");

int32_t SlotUMATNum() { return m3d::GetUMATNum(); }
int32_t SlotLastBody() { return m3d::GetLastBody(); }

void SlotViewCamera(void* out) {
  const View3DState* v = CurView3DState();
  if (out != nullptr && v != nullptr) std::memcpy(out, &v->proj, sizeof v->proj);
}
void SlotViewState(void* out) {
  const View3DState* v = CurView3DState();
  if (out != nullptr && v != nullptr) std::memcpy(out, v, sizeof *v);
}
void SlotEnvSettings(void* out) {
  const Env3DRec* env = CurEnv3D();
  if (out != nullptr && env != nullptr) std::memcpy(out, &env->render, sizeof env->render);
}

// Slots 48, 50 and 52: the add-on's block is taken only as the host would use it unmended.
int16_t SlotSetViewCamera(const void* in) {
  View3DState* v = CurView3DState();
  if (in == nullptr || v == nullptr) return kRefused;
  ProjRec p;
  std::memcpy(&p, in, sizeof p);
  if (!IsUsableProjRec(p)) return kRefused;
  v->proj = p;
  return 0;
}
int16_t SlotSetViewState(const void* in) {
  View3DState* v = CurView3DState();
  if (in == nullptr || v == nullptr) return kRefused;
  View3DState s;
  std::memcpy(&s, in, sizeof s);
  if (!SanitizeView3DState(&s)) return kRefused;
  *v = s;
  return 0;
}
int16_t SlotSetEnvSettings(const void* in) {
  Env3DRec* env = CurEnv3D();
  if (in == nullptr || env == nullptr) return kRefused;
  EnvSettings s;
  std::memcpy(&s, in, sizeof s);
  if (!SanitizeEnvSettings(&s)) return kRefused;
  env->render = s;
  return 0;
}

// Slot 53: whether the shadows the settings ask for (the sun's, the lamps') are built.
int16_t SlotShadowsReady() {
  const Env3DRec* env = CurEnv3D();
  if (env == nullptr) return 0;
  const int16_t flags = env->render.lightFlags;
  return ShadowsDone((flags & 0x2) != 0, (flags & 0x8) != 0) ? 1 : 0;
}

void SlotModelLimits(double box[6]) {
  if (box != nullptr) m3d::GetModelLimits(box);
}

// Slot 27: what made body n.
int16_t SlotBodyAttrs(int32_t n, MXBodyAttrs* attrs) {
  if (attrs == nullptr) return kRefused;
  MXBodyAttrs a{};
  bool changed = false;
  const int16_t r =
      m3d::ReadBodyAttrs(n, &a.attrWord, &a.elemType, &a.story, &a.source, &a.valueA, &a.valueB, &a.elemKey, &changed);
  if (r != 0) return kRefused;
  a.changed = changed ? 1 : 0;
  *attrs = a;
  return 0;
}

// Slots 31-34: an add-on's edge range and polygon edge value are checked against the array before
// the store reads an edge for them.
bool EdgeValueInRange(bool current, int32_t edgeFirst, int32_t edgeLast, int32_t value) {
  const int32_t edges = current ? GetCurEdgeNum() : GetEdgeNum();
  if (value == 0 || value == INT32_MIN || edgeFirst < 1 || edgeLast > edges || edgeFirst > edgeLast) return false;
  const int64_t ind = int64_t{edgeFirst} + (value < 0 ? -int64_t{value} : int64_t{value}) - 1;
  return ind <= edgeLast;
}
template <bool Current>
int16_t SlotEdgeVerts(int32_t edgeFirst, int32_t edgeLast, int32_t value, int32_t* from, int32_t* to) {
  if (from == nullptr || to == nullptr || !EdgeValueInRange(Current, edgeFirst, edgeLast, value)) return kRefused;
  return Current ? m3d::GetCurPedgEdgeVerts(edgeFirst, edgeLast, value, from, to)
                 : m3d::GetPedgEdgeVerts(edgeFirst, edgeLast, value, from, to);
}
template <bool Current>
int32_t SlotEdgeStart(int32_t edgeFirst, int32_t edgeLast, int32_t value) {
  int32_t from = -1, to = -1;
  return SlotEdgeVerts<Current>(edgeFirst, edgeLast, value, &from, &to) == 0 ? from : -1;
}

// Slots 28-30 and 36: the vertex normals an add-on asks for; the arrays it made are freed when its
// run ends (NoteAddOnRunEnd).
bool gAddOnNormals = false;
int16_t SlotBeginNormals(int16_t all) {
  if (m3d::InitRBody(all != 0) != 0) return kRefused;
  gAddOnNormals = true;
  return 0;
}
void SlotFreeNormals() {
  if (!gAddOnNormals) return;
  m3d::DisposeRArrays();
  gAddOnNormals = false;
}
int16_t SlotBodyNormals(int32_t body, int16_t current, int16_t keep, int16_t project, int32_t* first, int32_t* count) {
  if (first == nullptr || count == nullptr || !gAddOnNormals) return kRefused;
  int32_t a = 0, b = -1;
  if (m3d::CalcVertexNormals(body, current != 0, keep != 0, project != 0 ? ProjVect3D : nullptr, &a, &b) != 0)
    return kRefused;
  *first = b >= a ? a : 0;
  *count = b >= a ? b - a + 1 : 0;
  return 0;
}

// Slots 73 and 101: a texture's loaded pixels (their block checked against the size they claim)
// and what the add-on may know of it.
const uint8_t* LoadedTexels(int32_t n, int32_t* width, int32_t* height) {
  if (n < 1 || n > m3d::GetRTXTNum()) return nullptr;
  const m3d::RtxtRec* t = m3d::GetRtxtRec(n);
  if (t == nullptr || t->pixels == nullptr || *t->pixels == nullptr || t->pixelWidth < 1 || t->pixelHeight < 1)
    return nullptr;
  if (tb::GetHandleSize(t->pixels) < int64_t{t->pixelWidth} * t->pixelHeight * 4) return nullptr;
  *width = t->pixelWidth;
  *height = t->pixelHeight;
  return reinterpret_cast<const uint8_t*>(*t->pixels);
}
int16_t SlotTexelNearest(int32_t n, float colour[3], double u, double v) {
  int32_t w = 0, h = 0;
  const uint8_t* pixels = colour != nullptr ? LoadedTexels(n, &w, &h) : nullptr;
  uint8_t alpha = 0;
  if (pixels == nullptr || !TexelNearest(pixels, w, h, u, v, &alpha, colour)) return kRefused;
  return alpha;
}
int16_t SlotTextureInfo(int32_t n, MXTextureInfo* info) {
  if (info == nullptr || n < 1 || n > m3d::GetRTXTNum()) return kRefused;
  const m3d::RtxtRec* t = m3d::GetRtxtRec(n);
  if (t == nullptr) return kRefused;
  int32_t w = 0, h = 0;
  *info = MXTextureInfo{t->status, t->pixelWidth, t->pixelHeight, int16_t{LoadedTexels(n, &w, &h) != nullptr},
                        t->width, t->height};
  return 0;
}

// Slots 76 and 77: the engine's caster marks and texture loading; textures an add-on loaded are
// released when its run ends.
void SlotSetCaster(int32_t n, int16_t lit, int16_t receives) { SetBodyCasterFlag(n, lit != 0, receives != 0); }
bool gAddOnTextures = false;
int16_t SlotLoadTextures(int16_t fromFirst, int16_t background) {
  gAddOnTextures = true;
  return LoadRenderTextures(fromFirst != 0, background != 0) < 0 ? kRefused : 0;
}
void ReleaseAddOnTextures() {
  if (!gAddOnTextures) return;
  ReleaseTextures();
  gAddOnTextures = false;
}

// Slots 39 and 41: a material's and a light's record, null outside their lists.
static_assert(sizeof(MXModelMaterial) == sizeof(m3d::UmatRec) &&
                  offsetof(MXModelMaterial, texture) == offsetof(m3d::UmatRec, rtxt) &&
                  sizeof(MXModelLight) == sizeof(m3d::LightRec) && offsetof(MXModelLight, number) == offsetof(m3d::LightRec, number),
              "the add-on's material and light records are the host's");
void* SlotMaterial(void** out, int32_t n) {
  m3d::UmatRec* m = nullptr;
  if (n >= 1 && n <= m3d::GetUMATNum()) m3d::GetUMAT(&m, n);
  if (out != nullptr) *out = m;
  return m;
}
void* SlotLight(void** out, int32_t n) {
  m3d::LightRec* l = n >= 1 && n <= m3d::GetLGHTNum() ? m3d::GetLGHT(n) : nullptr;
  if (out != nullptr) *out = l;
  return l;
}

// Slot 71: a matrix applied to a point in place.
int16_t SlotMulMatrix(const double matrix[9], double* x, double* y, double* z) {
  if (matrix == nullptr || x == nullptr || y == nullptr || z == nullptr) return kRefused;
  MulMatrixCoord3D(matrix, x, y, z);
  return 0;
}

// Slot 72: a material's shading record.
static_assert(sizeof(MXShadeRec) == sizeof(ShadeRec) && offsetof(MXShadeRec, texture) == offsetof(ShadeRec, texture),
              "the add-on's shading record is the engine's");
int16_t SlotShadeRec(int16_t n, MXShadeRec* out) {
  if (out == nullptr || n < 1 || n > m3d::GetUMATNum()) return kRefused;
  const ShadeRec r = MaterialShadeRec(n);
  std::memcpy(out, &r, sizeof r);
  return 0;
}

// Slot 75: the engine's texel of texture n at a point of body b's surface, applied to the add-on's
// shading record; the add-on's texture, body, points and record are checked before the engine sees
// them.
int32_t SlotTexelAt(int32_t n, int32_t b, const double p[3], const double* p2, const double normal[3],
                    MXShadeRec* record) {
  const auto finite = [](const double* v) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
  };
  if (record == nullptr || p == nullptr || normal == nullptr || !finite(p) || !finite(normal)) return kRefused;
  if (p2 != nullptr && !finite(p2)) return kRefused;
  if (n < 1 || n > m3d::GetRTXTNum() || b < 1 || b > GetBodyNum()) return kRefused;
  // The add-on's record is the engine's, byte for byte (checked with slot 72).
  ShadeRec r;
  std::memcpy(static_cast<void*>(&r), record, sizeof r);
  const int32_t cover = TexelAt(n, b, p, p2, normal, &r);
  std::memcpy(record, &r, sizeof r);
  return cover;
}

// Slot 44: the texture of used material n.
int32_t SlotMatTexture(int16_t n) {
  m3d::UmatRec* m = nullptr;
  if (n < 1 || n > m3d::GetUMATNum() || m3d::GetUMAT(&m, n) == nullptr) return 0;
  return std::max(m->rtxt, int32_t{0});
}

// Slots 65-70: a point through the add-on's projection record.
template <bool (*Proc)(const ViewProj*, double*, double*, double*)>
int16_t SlotPointAnswer(const void* proj, double* x, double* y, double* z) {
  if (proj == nullptr || x == nullptr || y == nullptr || z == nullptr) return kRefused;
  return Proc(static_cast<const ViewProj*>(proj), x, y, z) ? 1 : 0;
}
template <void (*Proc)(const ViewProj*, double*, double*, double*)>
int16_t SlotPoint(const void* proj, double* x, double* y, double* z) {
  if (proj == nullptr || x == nullptr || y == nullptr || z == nullptr) return kRefused;
  Proc(static_cast<const ViewProj*>(proj), x, y, z);
  return 0;
}

template <class Proc>
MXHostProc Slot(Proc proc) {
  return reinterpret_cast<MXHostProc>(proc);
}

RenderTableSlotsProc gManagerSlots = nullptr;

}  // namespace

void SetRenderTableSlots(RenderTableSlotsProc fill) { gManagerSlots = fill; }

void FillRenderModelTable(RenderModelTable* table) {
  std::memset(table, 0, sizeof *table);
  MXHostProc* t = table->slots;
  t[0] = Slot(&SlotItem<ModelBody, GetBody>);
  t[1] = Slot(&SlotItem<ModelBody, GetCurBody>);
  t[2] = Slot(&SlotItem<ModelPgon, GetPgon>);
  t[3] = Slot(&SlotItem<ModelPgon, GetCurPgon>);
  t[4] = Slot(&SlotItem<int32_t, GetPedg>);
  t[5] = Slot(&SlotItem<int32_t, GetCurPedg>);
  t[6] = Slot(&SlotItem<ModelEdge, GetEdge>);
  t[7] = Slot(&SlotItem<ModelEdge, GetCurEdge>);
  t[8] = Slot(&SlotItem<ModelVert, GetVert>);
  t[9] = Slot(&SlotItem<ModelVert, GetCurVert>);
  t[10] = Slot(&SlotItem<ModelVect, GetVect>);
  t[11] = Slot(&SlotItem<ModelVect, GetCurVect>);
  t[MX_RENDER_SLOT_LAST_BODY] = Slot(&SlotLastBody);
  const MXModelCountProc counts[] = {GetBodyNum, GetCurBodyNum, GetPgonNum, GetCurPgonNum, GetPedgNum, GetCurPedgNum,
                                     GetEdgeNum, GetCurEdgeNum, GetVertNum, GetCurVertNum, GetVectNum, GetCurVectNum};
  for (int i = 0; i < 12; ++i) t[MX_RENDER_SLOT_BODY_NUM + i] = Slot(counts[i]);
  t[MX_RENDER_SLOT_GET_VOCA] = Slot(&SlotBodyAttrs);
  t[MX_RENDER_SLOT_PGON_EDGE_VERTS] = Slot(&SlotEdgeVerts<false>);
  t[MX_RENDER_SLOT_PGON_EDGE_VERTS + 1] = Slot(&SlotEdgeVerts<true>);
  t[MX_RENDER_SLOT_PGON_EDGE_START] = Slot(&SlotEdgeStart<false>);
  t[MX_RENDER_SLOT_PGON_EDGE_START + 1] = Slot(&SlotEdgeStart<true>);
  t[MX_RENDER_SLOT_MAT_TEXTURE] = Slot(&SlotMatTexture);
  t[MX_RENDER_SLOT_TEXEL_NEAREST] = Slot(&SlotTexelNearest);
  t[MX_RENDER_SLOT_SHADE_REC] = Slot(&SlotShadeRec);
  t[MX_RENDER_SLOT_GET_UMAT] = Slot(&SlotMaterial);
  t[MX_RENDER_SLOT_GET_LGHT] = Slot(&SlotLight);
  t[MX_RENDER_SLOT_MUL_MATRIX] = Slot(&SlotMulMatrix);
  t[MX_RENDER_SLOT_TEXEL_AT] = Slot(&SlotTexelAt);
  t[MX_RENDER_SLOT_SET_CASTER] = Slot(&SlotSetCaster);
  t[MX_RENDER_SLOT_LOAD_TEXTURES] = Slot(&SlotLoadTextures);
  t[MX_RENDER_SLOT_GET_RTXT] = Slot(&SlotTextureInfo);
  t[MX_RENDER_SLOT_BEGIN_NORMALS] = Slot(&SlotBeginNormals);
  t[MX_RENDER_SLOT_FREE_NORMALS] = Slot(&SlotFreeNormals);
  t[MX_RENDER_SLOT_GET_NORMAL] = Slot(&SlotItem<ModelVect, m3d::GetRVect>);
  t[MX_RENDER_SLOT_BODY_NORMALS] = Slot(&SlotBodyNormals);
  t[MX_RENDER_SLOT_PERSP_DIVIDE] = Slot(&SlotPointAnswer<PerspDivide>);
  t[MX_RENDER_SLOT_PERSP_UNDIVIDE] = Slot(&SlotPoint<UnPerspDivide>);
  t[MX_RENDER_SLOT_PROJ_BY_VIEW] = Slot(&SlotPoint<ProjByView>);
  t[MX_RENDER_SLOT_TRANSF_BY_VIEW] = Slot(&SlotPoint<CamToModelByView>);
  t[MX_RENDER_SLOT_CYL_PROJECT] = Slot(&SlotPointAnswer<PanoProject>);
  t[MX_RENDER_SLOT_CYL_UNPROJECT] = Slot(&SlotPoint<PanoUnproject>);
  t[MX_RENDER_SLOT_GET_BEXT] = Slot(&SlotItem<ModelBext, GetBext>);
  t[MX_RENDER_SLOT_GET_BEXT + 1] = Slot(&SlotItem<ModelBext, m3d::GetCurBext>);
  t[MX_RENDER_SLOT_UMAT_NUM] = Slot(&SlotUMATNum);
  t[MX_RENDER_SLOT_LGHT_NUM] = Slot(static_cast<MXModelCountProc>(&m3d::GetLGHTNum));
  t[MX_RENDER_SLOT_RTXT_NUM] = Slot(static_cast<MXModelCountProc>(&m3d::GetRTXTNum));
  t[MX_RENDER_SLOT_GET_VIEW_CAMERA] = Slot(&SlotViewCamera);
  t[MX_RENDER_SLOT_GET_VIEW_STATE] = Slot(&SlotViewState);
  t[MX_RENDER_SLOT_GET_ENV_SETTINGS] = Slot(&SlotEnvSettings);
  t[MX_RENDER_SLOT_SET_VIEW_CAMERA] = Slot(&SlotSetViewCamera);
  t[MX_RENDER_SLOT_SET_VIEW_STATE] = Slot(&SlotSetViewState);
  t[MX_RENDER_SLOT_SET_ENV_SETTINGS] = Slot(&SlotSetEnvSettings);
  t[MX_RENDER_SLOT_SHADOWS_READY] = Slot(&SlotShadowsReady);
  t[MX_RENDER_SLOT_GET_UBODY] = Slot(&SlotItem<m3d::UBodyRec, m3d::GetUBody>);
  t[MX_RENDER_SLOT_GET_UPGON] = Slot(&SlotItem<m3d::UPgonRec, m3d::GetUPgon>);
  t[MX_RENDER_SLOT_GET_UEDGE] = Slot(&SlotItem<int16_t, m3d::GetUEdge>);
  t[MX_RENDER_SLOT_GET_UVERT] = Slot(&SlotItem<m3d::UVertRec, m3d::GetUVert>);
  t[MX_RENDER_SLOT_GET_CPOL] = Slot(&SlotItem<m3d::ULghtRec, m3d::GetULGHT>);
  const MXModelCountProc viewCounts[] = {m3d::GetUBodyNum, m3d::GetUPgonNum, m3d::GetUEdgeNum, m3d::GetUVertNum,
                                         m3d::GetULGHTNum};
  for (int i = 0; i < 5; ++i) t[MX_RENDER_SLOT_UBODY_NUM + i] = Slot(viewCounts[i]);
  t[MX_RENDER_SLOT_MODEL_LIMITS] = Slot(&SlotModelLimits);
  table->slots[MX_RENDER_SLOT_SHADOWS_WITH_HOOK] = reinterpret_cast<MXHostProc>(&SlotShadowsWithHook);
  table->slots[MX_RENDER_SLOT_COPY_PIXMAP] = reinterpret_cast<MXHostProc>(&CopyPixMapToPort);
  table->slots[MX_RENDER_SLOT_NEW_PIXBUF] = reinterpret_cast<MXHostProc>(&SlotNewPixBuf);
  table->slots[MX_RENDER_SLOT_DISPOSE_PIXBUF] = reinterpret_cast<MXHostProc>(&SlotDisposePixBuf);
  table->slots[MX_RENDER_SLOT_TEX_COORDS] =
      reinterpret_cast<MXHostProc>(static_cast<MXPolyTexCoordsProc>(&SlotPolyTexCoords));
  // The add-on manager's slots: its model interface and the material colour.
  if (gManagerSlots != nullptr) gManagerSlots(table);
}

namespace {
MovieAddOnAccess gMovieAccess;
}  // namespace

void SetMovieAddOnAccess(const MovieAddOnAccess& access) { gMovieAccess = access; }
const MovieAddOnAccess& GetMovieAddOnAccess() { return gMovieAccess; }

const int16_t* MovieAddOnKinds(int16_t list, int16_t* count) {
  if (gMovieAccess.kindList != nullptr) return gMovieAccess.kindList(list, count);
  if (count != nullptr) *count = 0;
  return nullptr;
}
bool MovieAddOnHasFlag(int16_t kind, int32_t mask) {
  return gMovieAccess.hasFlag != nullptr && gMovieAccess.hasFlag(kind, mask);
}
int32_t MovieAddOnFlags(int16_t kind) { return gMovieAccess.flags != nullptr ? gMovieAccess.flags(kind) : 0; }
bool MovieAddOnName(int16_t kind, char* name) {
  return gMovieAccess.kindName != nullptr && gMovieAccess.kindName(kind, name);
}
int16_t LoadMovieAddOn(int16_t kind, bool* directionFlag) {
  return gMovieAccess.begin != nullptr ? gMovieAccess.begin(kind, directionFlag) : -1111;
}
void FreeMovieAddOn() {
  if (gMovieAccess.end != nullptr) gMovieAccess.end();
}
int16_t WriteAnimFileByAddOn(int16_t kind, int16_t fileRef) {
  return gMovieAccess.writeAnim != nullptr ? gMovieAccess.writeAnim(kind, fileRef) : -1111;
}

int16_t SetRenderAddOnTable(bool movie) {
  if (gLink == nullptr || gLink->getExported == nullptr || gLink->setImported == nullptr) return kRefused;
  if (movie) {
    gMovie = MovieAddOnProcs{};
    if (gLink->getExported(&gMovie) != 0) return kRefused;
  } else {
    gPict = PictAddOnProcs{};
    if (gLink->getExported(&gPict) != 0) return kRefused;
  }
  // The add-on keeps the table's address for as long as it stays loaded: the table is the module's,
  // one for each kind of add-on, not a copy on the stack that ends with this call.
  static RenderModelTable sPictTable, sMovieTable;
  RenderModelTable* table = movie ? &sMovieTable : &sPictTable;
  FillRenderModelTable(table);
  return gLink->setImported(table) != 0 ? kRefused : 0;
}

int16_t StartMovieAddOn(const RenderAddOnLink& link) {
  StopMovieAddOn(0);
  gMovieLink = link;
  gLink = &gMovieLink;
  int16_t result = SetRenderAddOnTable(true);
  gLink = nullptr;
  if (result == 0) result = gMovie.Start != nullptr ? gMovie.Start(0) : kRefused;
  if (result != 0) {
    gMovie = MovieAddOnProcs{};
    return result;
  }
  gMovieStarted = true;
  return 0;
}

int16_t StopMovieAddOn(int16_t) {
  gMovieStarted = false;
  gMovie = MovieAddOnProcs{};
  gMovieLink = RenderAddOnLink{};
  return 0;
}

bool MovieAddOnStarted() { return gMovieStarted; }

int16_t CallMovieAddOn4(const char* path, const char* name, int16_t trackCount, int16_t width, int16_t height,
                        int16_t value, int16_t frameCount, int16_t viewWidth, int16_t viewHeight, int16_t angle,
                        int16_t regionCount, const MXRegionRect* regions) {
  if (!gMovieStarted || gMovie.FinishMovie == nullptr) return kRefused;
  return gMovie.FinishMovie(path, 0, name, trackCount, width, height, value, frameCount, viewWidth, viewHeight, angle,
                            regionCount, regions);
}

int16_t CallMovieAddOn5(int32_t linkCount, const MXHotLink* links, float value, int32_t node, int16_t width,
                        int16_t height, int16_t* count, MXRegionRect** regions) {
  if (count == nullptr || regions == nullptr) return kRefused;
  *count = 0;
  *regions = nullptr;
  if (!gMovieStarted || gMovie.GetRegions == nullptr) return kRefused;
  int16_t n = 0;
  MXRegionRect* r = nullptr;
  const int16_t result = gMovie.GetRegions(linkCount, links, value, node, width, height, &n, &r, 0);
  // What the add-on hands back is checked before the host uses it.
  const bool bad = result == 0 && (n < 0 || n > kMaxRegions || (n > 0 && r == nullptr) ||
                                   (r != nullptr && tb::GetPtrSize(reinterpret_cast<tb::Ptr>(r)) <
                                                        static_cast<int32_t>(n * sizeof(MXRegionRect))));
  if (result != 0 || bad) {
    if (r != nullptr) DisposeBlock(reinterpret_cast<tb::Ptr>(r));
    return result != 0 ? result : kRefused;
  }
  *count = n;
  *regions = r;
  return 0;
}

int16_t CallMovieAddOn6(const char* folder, const char* scenePath, int32_t nodeCount, int32_t linkCount,
                        const MXHotLink* links, int16_t width, int16_t height, int16_t frameCount, int16_t viewWidth,
                        int16_t viewHeight, float angle, float viewAngle, int16_t flag, int16_t value) {
  if (!gMovieStarted || gMovie.PanoScene == nullptr) return kRefused;
  return gMovie.PanoScene(folder, scenePath, nodeCount, linkCount, links, width, height, frameCount, viewWidth,
                          viewHeight, angle, viewAngle, flag, value, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr);
}

int16_t CallMovieAddOn7(const char* path, const char* name, const char* tempName, double low, double high,
                        double azimuth, double elevation, int16_t rows, int16_t columns, int16_t value, int16_t width,
                        int16_t height, int16_t depth) {
  if (!gMovieStarted || gMovie.ObjectMovie == nullptr) return kRefused;
  return gMovie.ObjectMovie(path, name, tempName, low, high, azimuth, elevation, rows, columns, value, width, height,
                            depth, 0);
}

namespace {

// The maps made for the running picture add-on, each with its head as made: an add-on that wrote
// over a head gets it put back before the map is disposed.
struct MadeMap {
  tb::PixMapHandle map;
  tb::Ptr base;
  int16_t rowBytes;
  tb::Rect bounds;
};
constexpr size_t kMaxMadeMaps = 8;
std::vector<MadeMap> gMadeMaps;
bool gPictRunning = false;

static_assert(offsetof(tb::PixMap, baseAddr) == offsetof(MXPixBufHead, base) &&
                  offsetof(tb::PixMap, rowBytes) == offsetof(MXPixBufHead, rowBytes) &&
                  offsetof(tb::PixMap, bounds) == offsetof(MXPixBufHead, top),
              "the add-on's view of a map head is the host's");

MadeMap* FindMadeMap(const void* map) {
  for (MadeMap& m : gMadeMaps)
    if (m.map == map) return &m;
  return nullptr;
}

// Whether the made map's head is still as made.
bool HeadAsMade(const MadeMap& m) {
  const tb::PixMap& p = **m.map;
  return p.baseAddr == m.base && p.rowBytes == m.rowBytes && p.bounds.top == m.bounds.top &&
         p.bounds.left == m.bounds.left && p.bounds.bottom == m.bounds.bottom && p.bounds.right == m.bounds.right;
}

void DisposeMade(MadeMap& m) {
  (*m.map)->baseAddr = m.base;
  (*m.map)->rowBytes = m.rowBytes;
  (*m.map)->bounds = m.bounds;
  DisposePixMap32(m.map);
}

tb::PixMapHandle SlotNewPixBuf(int16_t width, int16_t height, int16_t rowBytes, int16_t resolution) {
  return NewAddOnPixBuf(width, height, rowBytes, resolution);
}
void SlotDisposePixBuf(tb::PixMapHandle map) { DisposeAddOnPixBuf(map); }

}  // namespace

tb::PixMapHandle NewAddOnPixBuf(int16_t width, int16_t height, int16_t rowBytes, int16_t resolution) {
  if (!gPictRunning || gMadeMaps.size() >= kMaxMadeMaps || width < 1 || height < 1) return nullptr;
  tb::PixMapHandle map = NewPixMap32(width, height, rowBytes, resolution);
  if (map == nullptr) return nullptr;
  gMadeMaps.push_back(MadeMap{map, (*map)->baseAddr, (*map)->rowBytes, (*map)->bounds});
  return map;
}

void DisposeAddOnPixBuf(tb::PixMapHandle map) {
  for (size_t i = 0; i < gMadeMaps.size(); ++i) {
    if (gMadeMaps[i].map != map) continue;
    DisposeMade(gMadeMaps[i]);
    gMadeMaps.erase(gMadeMaps.begin() + static_cast<std::ptrdiff_t>(i));
    return;
  }
}

int16_t RenderWithAddOn(const RenderAddOnLink& link, void* target, int16_t width, int16_t height,
                        tb::PixMapHandle given, tb::PixMapHandle* picture, bool keepGiven) {
  if (picture != nullptr) *picture = nullptr;
  gPictLink = link;
  gLink = &gPictLink;
  int16_t result = SetRenderAddOnTable(false);
  gLink = nullptr;
  if (result == 0 && (gPict.Begin == nullptr || gPict.Render == nullptr || gPict.End == nullptr)) result = kRefused;
  if (result != 0) {
    gPict = PictAddOnProcs{};
    if (given != nullptr && !keepGiven) DisposePixMap32(given);
    return result;
  }
  gMadeMaps.clear();
  gPictRunning = true;
  if (given != nullptr) gMadeMaps.push_back(MadeMap{given, (*given)->baseAddr, (*given)->rowBytes, (*given)->bounds});
  void* pixMap = given;
  result = gPict.Begin(link.user);
  if (result == 0) result = gPict.Render(target, &pixMap);
  const int16_t ended = gPict.End(result);
  if (result == 0) result = ended;
  gPictRunning = false;
  // Only a map the host made in this run, its head untouched and of the asked size, is read: any
  // other pointer could lead the host past the add-on's memory.
  tb::PixMapHandle taken = nullptr;
  if (pixMap != nullptr) {
    const MadeMap* m = FindMadeMap(pixMap);
    const bool good = m != nullptr && HeadAsMade(*m) && m->bounds.top == 0 && m->bounds.left == 0 &&
                      m->bounds.right == width && m->bounds.bottom == height;
    if (!good && result == 0) result = kRefused;
    if (good && result == 0) taken = m->map;
  }
  for (MadeMap& m : gMadeMaps) {
    if (m.map == taken) continue;
    if (keepGiven && m.map == given) {
      // The caller's map: its head as made again, the map left to the caller.
      (*m.map)->baseAddr = m.base;
      (*m.map)->rowBytes = m.rowBytes;
      (*m.map)->bounds = m.bounds;
      continue;
    }
    DisposeMade(m);
  }
  gMadeMaps.clear();
  SlotFreeNormals();
  ReleaseAddOnTextures();
  if (taken != nullptr) {
    if (picture != nullptr) *picture = taken;
    else DisposePixMap32(taken);
  }
  gPict = PictAddOnProcs{};
  return result;
}

namespace {

constexpr int16_t kAddOnPictureSound = 5;

// The current view transform into the view state the add-on reads (kept as it was when the top of
// the stack holds no usable transform).
void CopyTopXformToViewState() {
  const ViewXform top = TopViewXform();
  const bool usable = std::isfinite(top.hScale) && std::isfinite(top.vScale) && std::isfinite(top.hOffset) &&
                      std::isfinite(top.vOffset) && top.hScale != 0.0f && top.vScale != 0.0f;
  if (View3DState* v = CurView3DState(); v != nullptr && usable) v->xform = top;
}

// Opens the direct mode's output: the picture's mapping for the current view, the band over the
// background and the render window. The band holds the whole picture (auxFlag is set), else the run
// is refused. The band, or nil with the failure reported.
tb::PixMapHandle OpenDirectOutput(int16_t width, int16_t height) {
  bool plain = true;
  uint16_t plainColour[3] = {};
  double a = 0, b = 0, c = 0;
  CalcRenderMapping(&plain, plainColour, &a, &b, &c, width, height);
  int32_t opened = 0;
  bool bkgFailed = false;
  OpenRenderPicture(plain, plainColour, a, b, c, width, height, &opened, &bkgFailed);
  tb::PixMapHandle band = RenderOut().renderBand;
  bool whole = band != nullptr;
  if (whole) {
    const tb::Rect& r = (*band)->bounds;
    whole = r.top == 0 && r.left == 0 && r.bottom == height && r.right == width;
  }
  if (opened >= 0 && !bkgFailed && !whole) ReportError(7, 100);
  if (opened < 0 || bkgFailed || !whole) {
    DisposeRenderBand();
    DeleteRenderImage();
    return nullptr;
  }
  return band;
}

}  // namespace

int16_t AddOnRenderPicture(const RenderAddOnLink& link, bool direct) {
  // A model whose projection failed is not handed over.
  if (m3d::TestModelFlags(m3d::kModelProjFailed) && GetCurPgonNum() > 0) return kRefused;
  const RenderSettings& r = CurEnv3D()->render;
  const int16_t width = r.picWidth, height = r.picHeight;
  if (width < 1 || height < 1 || width > kMaxPixMap32Width || height > kMaxPixMap32Width) return kRefused;
  // The picture stays whole in memory for the run; the user's auxFlag is put back afterwards.
  uint8_t savedAux = 0;
  GetRenderAuxFlag(&savedAux);
  SetRenderAuxFlag(1);
  tb::WindowPtr window = nullptr;
  tb::PixMapHandle band = nullptr;
  if (direct) {
    band = OpenDirectOutput(width, height);
    window = band != nullptr ? RenderOut().renderWin : nullptr;
  } else {
    window = OpenAddOnWindow(width, height, "");
    if (window == nullptr) ReportError(7, 120);
  }
  if (window == nullptr) {
    SetRenderAuxFlag(savedAux);
    return kRefused;
  }
  // The view state the add-on reads: the current transform, and the picture as its image.
  CopyTopXformToViewState();
  int16_t oldRect[4] = {};
  GetView3DImageRect(&oldRect[0], &oldRect[1], &oldRect[2], &oldRect[3]);
  SetView3DImageRect(0, 0, height, width);
  BeginInterruptible(true);
  // The textures' pixels (and the background picture's as texture 1) for the run: an unreadable
  // texture picture is reported and the add-on is not called.
  const bool background = (r.bkgFlags & 0x1) != 0 && r.bkgPict > 0;
  if (background) LoadRenderTextures(true, true);
  int16_t result = 0;
  if (r.textureOn != 0 && LoadRenderTextures(false, false) < 0) {
    ReportError(7, 110);
    result = kRefused;
  }
  tb::PixMapHandle picture = nullptr;
  if (result == 0) {
    // The progress window for the run, with the shadow passes when shadows are due and not built.
    const bool shadowsDue = r.shadowOn != 0 && (r.lightFlags & 0xA) != 0 &&
                            !ShadowsDone((r.lightFlags & 0x2) != 0, (r.lightFlags & 0x8) != 0);
    const bool started = !LongOpIsShown();
    if (started) {
      const int32_t lights = std::min<int32_t>(m3d::GetLGHTNum(), INT16_MAX);
      LongOpStart(kAddOnPicturePhase, shadowsDue ? CountShadowPasses(false, 0, lights) + 7 : 5, kAddOnPictureDelay);
    }
    result = RenderWithAddOn(link, window, width, height, band, &picture, direct);
    if (started) LongOpStop();
  }
  SetView3DImageRect(oldRect[0], oldRect[1], oldRect[2], oldRect[3]);
  if (direct) {
    // The band is the output's: shown when the add-on handed it back sound, then forgotten with the
    // image file, which holds only the background.
    if (picture == band) ShowAddOnResult(window, band);
    else DisposeRenderBand();
    RenderOut().renderBand = nullptr;
    DeleteRenderImage();
    ShowRenderWindow();
  } else if (picture != nullptr) {
    ShowAddOnResult(window, picture);
  }
  SetRenderAuxFlag(savedAux);
  EndInterruptible(false);
  PlaySnd(kAddOnPictureSound);
  ReleaseTextures();
  return result;
}

int16_t CalcShadowsWithHook(int16_t lights, int16_t selectModel, MXShadowHookProc hook) {
  shadowHook = hook;
  const int16_t result = CalcShadows(lights, selectModel != 0, hook != nullptr ? &ShadowHookStep : nullptr);
  shadowHook = nullptr;
  // The view transform the pass left on top of the stack goes into the view state the add-on reads.
  CopyTopXformToViewState();
  return result;
}

int16_t CallShadowHook(int32_t a, int32_t b, int32_t c) {
  if (shadowHook == nullptr) return kRefused;
  return shadowHook(a, b, c);
}

void CopyPixMapToPort(void* port, void* pixMap, const int16_t rect[4]) {
  if (port == nullptr || pixMap == nullptr || rect == nullptr) return;
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::SetPort(static_cast<tb::GrafPtr>(port));
  tb::PixMapHandle pm = static_cast<tb::PixMapHandle>(pixMap);
  const tb::Rect r{rect[0], rect[1], rect[2], rect[3]};
  tb::CopyBits(reinterpret_cast<const tb::BitMap*>(*pm),
               tb::GetPortBitMapForCopyBits(reinterpret_cast<tb::CGrafPtr>(port)), &r, &r, tb::srcCopy, nullptr);
  tb::SetPort(saved);
}

namespace {

constexpr int16_t kAddOnUserBreak = -2222;
constexpr int32_t kAddOnMinTurn = 80;
constexpr int16_t kAddOnPanoPhase = 13;
constexpr int32_t kAddOnPanoSteps = 7;
constexpr int32_t kAddOnPanoShadowSteps = 9;
constexpr int32_t kAddOnPanoDelay = 60;
constexpr double kAddOnFirstFaceTurn = -2.356194490192345;  // three quarters of a turn back
constexpr double kAddOnFaceTurn = 1.5707963267948966;

// The tangent of half the vertical view angle of the 3D view, for a perspective or panorama view
// (false for any other view or a tangent that is not a positive number).
bool AddOnPanoTangent(double* tangent) {
  const ViewProj* p = CurViewProj();
  if (p == nullptr || (p->kind != kProjPersp && p->kind != kProjPano)) return false;
  const CamLens& l = p->b2.lens;
  *tangent = p->kind == kProjPano ? (std::fabs(l.projDist) > 1e-12 ? 0.035 / l.projDist : 0) : l.tangent;
  return *tangent > 0 && std::isfinite(*tangent);
}

// v turned by angle about the vertical axis.
Coord3D AddOnTurnAboutVertical(const Coord3D& v, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  return Coord3D{v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}

// The shadow volumes in the model drop out: they were built for another camera (the light views
// are bounded by the view's cone), and a face's own are built by the add-on's shadow pass.
void DropAddOnShadowBodies() {
  m3d::RemoveSunShadows();
  m3d::RemoveLampShadows();
}

// Before a face: the volumes go unless a sun or lamp volume build is under way, so that the
// add-on's shadow pass builds them for the face's camera.
void PrepareFaceShadowBodies() {
  constexpr int16_t kBuildRunning = 1;
  if (m3d::GetSlotRun(kSunShadowSlot) == kBuildRunning || m3d::GetSlotRun(kLampShadowSlot) == kBuildRunning) return;
  DropAddOnShadowBodies();
}

// The 3D view's camera turned by angle from the kept one, the eye where it was.
void AddOnTurnViewCamera(const ViewProj& kept, double angle) {
  ViewProj* p = CurViewProj();
  const CamFrame& f = kept.b1.cam;
  const CamLens& l = kept.b2.lens;
  const Coord3D eye = kept.kind == kProjPersp
                          ? Coord3D{f.refPt.x + l.projDist * l.viewDir.x, f.refPt.y + l.projDist * l.viewDir.y,
                                    f.refPt.z + l.projDist * l.viewDir.z}
                          : f.refPt;
  p->b2.lens.viewDir = AddOnTurnAboutVertical(l.viewDir, angle);
  p->b1.cam.right = AddOnTurnAboutVertical(f.right, angle);
  p->b1.cam.up = AddOnTurnAboutVertical(f.up, angle);
  const Coord3D& d = p->b2.lens.viewDir;
  p->b1.cam.refPt = kept.kind == kProjPersp
                        ? Coord3D{eye.x - l.projDist * d.x, eye.y - l.projDist * d.y, eye.z - l.projDist * d.z}
                        : eye;
}

}  // namespace

int16_t RenderPanoramaWithAddOn(const RenderAddOnLink& link, int16_t* width, int16_t* height, int16_t unit) {
  if (width == nullptr || height == nullptr) return kRefused;
  // Refusals before the add-on sees anything.
  if (m3d::TestModelFlags(m3d::kModelProjFailed) && GetCurPgonNum() > 0) return kRefused;
  double tangent = 0;
  if (!AddOnPanoTangent(&tangent)) return kRefused;
  int32_t length = 0, panoHeight = 0;
  PanoramaViewSize(*height, unit, tangent, &length, &panoHeight);
  if (length < kAddOnMinTurn || length > INT16_MAX || panoHeight < 1 || panoHeight > kMaxPixMap32Width) return kRefused;
  *width = static_cast<int16_t>(panoHeight);
  *height = static_cast<int16_t>(length);
  gPictLink = link;
  gLink = &gPictLink;
  int16_t result = SetRenderAddOnTable(false);
  gLink = nullptr;
  if (result == 0 && (gPict.Begin == nullptr || gPict.RenderFace == nullptr || gPict.End == nullptr)) result = kRefused;
  if (result == 0) result = AddOnRenderPanorama(static_cast<int16_t>(panoHeight), static_cast<int16_t>(length));
  gPict = PictAddOnProcs{};
  gPictLink = RenderAddOnLink{};
  return result;
}

int16_t AddOnRenderPanorama(int16_t panoHeight, int16_t length) {
  if (gPict.Begin == nullptr || gPict.RenderFace == nullptr || gPict.End == nullptr || panoHeight < 1 ||
      length < kAddOnMinTurn)
    return kRefused;
  ViewProj* view = CurViewProj();
  if (view == nullptr || (view->kind != kProjPersp && view->kind != kProjPano)) return kRefused;
  const RenderSettings& s = CurEnv3D()->render;
  DropAddOnShadowBodies();
  uint8_t savedAux = 0;
  GetRenderAuxFlag(&savedAux);
  // The panorama output's end step puts this back.
  SetPanoSavedAuxFlag(savedAux);
  InitRenderPassFlags();
  const bool shadows = RenderOut().shadowViewPass != 0;
  const int16_t lights =
      (s.lightFlags & 0x4) != 0 ? static_cast<int16_t>(std::min<int32_t>(m3d::GetLGHTNum(), INT16_MAX)) : 0;
  const bool started = !LongOpIsShown();
  if (started) {
    LongOpStart(kAddOnPanoPhase, shadows ? kAddOnPanoShadowSteps + CountShadowPasses(false, 0, lights) : kAddOnPanoSteps,
                kAddOnPanoDelay);
  }
  SetRenderAuxFlag(1);
  // The strip lies on its side: panoHeight pixels wide, one band row per column of the turn, the
  // whole strip in one band so that the add-on can be handed it.
  int32_t opened = 0;
  OpenRenderPicture(true, s.skyColour, -1, 0, panoHeight * 0.5, panoHeight, length, &opened);
  tb::PixMapHandle band = RenderOut().renderBand;
  int16_t result = 0;
  if (opened < 0 || band == nullptr) result = kRefused;
  MadeMap head{};
  if (result == 0) {
    head = MadeMap{band, (*band)->baseAddr, (*band)->rowBytes, (*band)->bounds};
    if (head.bounds.top != 0 || head.bounds.left != 0 || head.bounds.right != panoHeight ||
        head.bounds.bottom != length)
      result = kRefused;
  }
  // The textures' pixels for the add-on; one that cannot be read is reported and no entry is called.
  if (result == 0 && s.textureOn != 0 && LoadRenderTextures(false, false) < 0) {
    ReportError(7, 110);
    result = kRefused;
  }
  bool broken = false;
  if (result == 0) {
    result = gPict.Begin(gPictLink.user);
    if (result == 0 && shadows) {
      void* none = nullptr;
      result = gPict.RenderFace(nullptr, &none, 0, 0, 0, 0, 0.0);
    }
    if (result == 0) {
      const ViewProj kept = *view;
      double far = 0;
      MaxModelDistance(&far);
      const int16_t span = static_cast<int16_t>(std::trunc(length * 0.25 - 1));
      int16_t first = 0;
      // The view state's projection words are kept while each face projects the model for itself.
      SaveViewState(true);
      for (int face = 0; face < 4 && result == 0; ++face) {
        AddOnTurnViewCamera(kept, kAddOnFirstFaceTurn + face * kAddOnFaceTurn);
        // The model projected for the face's camera: the add-on reads the view's arrays of this face.
        m3d::SetBodyStart(1);
        PrepareFaceShadowBodies();
        if (const int16_t rc = ProjectModel3D(false, 0, false); rc != 0) {
          result = rc;
          broken = rc == kAddOnUserBreak;
          break;
        }
        const int16_t last = static_cast<int16_t>(first + span);
        void* map = band;
        result = gPict.RenderFace(RenderOut().renderWin, &map, panoHeight, length, first, last, far);
        // The band is the host's: the add-on draws into it and hands it back as it was given.
        if (map != band || !HeadAsMade(head)) {
          (*band)->baseAddr = head.base;
          (*band)->rowBytes = head.rowBytes;
          (*band)->bounds = head.bounds;
          if (result == 0) result = kRefused;
        }
        first = static_cast<int16_t>(last + 1);
        if (result == 0 && CheckInterrupt(false)) {
          broken = true;
          result = kAddOnUserBreak;
        }
      }
      *view = kept;
      SaveViewState(false);
      // The last face's volumes are its camera's: the 3D view's own are built again when needed.
      DropAddOnShadowBodies();
      // The view's arrays back for the 3D view's own camera.
      m3d::SetBodyStart(1);
      if (ProjectModel3D(false, 0, false) != 0 && result == 0) result = kRefused;
    }
    const int16_t ended = gPict.End(result);
    if (result == 0) result = ended;
  }
  SlotFreeNormals();
  ReleaseAddOnTextures();
  // Volumes a failed shadow pass of the add-on left behind go too.
  if (result < 0) DropAddOnShadowBodies();
  ReleaseTextures();
  // A failed run keeps no picture; a broken one shows what was made.
  if (result < 0 && result != kAddOnUserBreak) TakeRenderPicture(result);
  if (result < 0 && !broken) SetRenderAuxFlag(savedAux);
  if (started) LongOpStop();
  if (result == 0 && broken) result = kAddOnUserBreak;
  return result;
}
