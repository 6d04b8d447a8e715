#include "addons/model_interface.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "M/store/body_build.h"
#include "M/store/body_measure.h"
#include "M/store/env_record.h"
#include "M/store/model_arrays.h"
#include "M/store/model_lights.h"
#include "M/store/model_access.h"
#include "M/store/model_extents.h"
#include "M/store/model_lists.h"
#include "M/store/model_materials.h"
#include "M/store/model_store.h"
#include "M/store/model_textures.h"
#include "M/store/vertex_normals.h"
#include "addons/addon_env.h"
#include "addons/elem_cut_services.h"
#include "addons/model_reading.h"
#include "addons/path_services.h"
#include "base/file_layer.h"
#include "base/string_lists.h"
#include "base/user_break.h"
#include "database/element_tables.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "shell/main_loop.h"

namespace {

constexpr int16_t kNotServed = -1111;
constexpr int16_t kBroken = -2222;
constexpr int16_t kNoMemory = -108;
constexpr int32_t kMaxStoredData = 16 * 1024 * 1024;
constexpr int16_t kCategoryList = 10100;
constexpr int32_t kCategories = 13;
constexpr int32_t kPens = 99;

// The run's state: its call, and the body the item callbacks answer for (a copy of its header).
FileAddOnCall* gRunCall = nullptr;
int32_t gCurBody = 0;
ModelBody gCurHead{};
// The options word of the write (the cut contours it asks for) and the cut contours of the polygon
// GetApiPgon read last, in the form the add-on gets them.
int32_t gRunOptions = 0;
std::vector<int32_t> gCutList;

// Whether the options ask for the cut contours of a polygon of this status.
bool WantsCutContours(int32_t options, uint16_t status) {
  return ((options & MX_OPT_CUT4) != 0 && (status & 0x10) != 0) || ((options & MX_OPT_CUT5) != 0 && (status & 0x20) != 0);
}

// Appends a polygon's cut contours to a list: their negated number, then for each its negated length
// and its vertices as numbered by `number` (from the absolute vertex). 0, -108 or -1111.
template <typename Number>
int16_t AppendCutContours(int32_t body, int32_t pgon, std::vector<int32_t>* list, Number number) {
  std::vector<std::vector<int32_t>> pieces;
  const int16_t err = m3d::GetPgonCutContours(body, pgon, &pieces);
  if (err != 0) return err;
  try {
    list->push_back(-static_cast<int32_t>(pieces.size()));
    for (const std::vector<int32_t>& piece : pieces) {
      list->push_back(-static_cast<int32_t>(piece.size()));
      for (int32_t v : piece) list->push_back(number(v));
    }
  } catch (const std::bad_alloc&) {
    return kNoMemory;
  }
  return 0;
}

int32_t RangeCount(int32_t first, int32_t last) { return last >= first && first >= 1 ? last - first + 1 : 0; }

// The absolute index of item n (1-based) of the current body's range, or 0 outside it.
int32_t ItemOf(int32_t first, int32_t last, int32_t n) {
  if (gCurBody == 0 || n < 1 || n > RangeCount(first, last)) return 0;
  return first + n - 1;
}

int16_t ApiPutFileAddOnData(const void* data, int32_t length) {
  if (gRunCall == nullptr) return kNotServed;
  tb::Handle h = static_cast<tb::Handle>(gRunCall->data);
  if (length <= 0) {
    if (h != nullptr) tb::DisposeHandle(h);
    gRunCall->data = nullptr;
    return -36;
  }
  if (data == nullptr) return kNotServed;
  if (length > kMaxStoredData) return kNoMemory;
  if (h == nullptr) {
    h = tb::NewHandle(length);
  } else {
    tb::SetHandleSize(h, length);
    if (tb::GetHandleSize(h) != length) return kNoMemory;
  }
  if (h == nullptr || *h == nullptr) return kNoMemory;
  std::memcpy(*h, data, static_cast<size_t>(length));
  gRunCall->data = h;
  return 0;
}

int16_t ApiModelBox(float box[6]) {
  if (box == nullptr) return kNotServed;
  double b[6] = {};
  m3d::GetModelBox(&b[0], &b[3], &b[1], &b[4], &b[2], &b[5]);
  for (int i = 0; i < 6; ++i) box[i] = static_cast<float>(b[i]);
  return 0;
}

int16_t ApiPgonOf(ApiPgon* out, int32_t n) {
  const int32_t ind = ItemOf(gCurHead.pgonFirst, gCurHead.pgonLast, n);
  if (out == nullptr || ind == 0) return kNotServed;
  ModelPgon* p = nullptr;
  GetPgon(&p, ind);
  std::memset(out, 0, sizeof *out);
  out->status = static_cast<int16_t>((p->status & 0x73) | ((p->status & 0x80) != 0 ? 1 : 0));
  out->material = p->iumat;
  out->texture = p->irtxt;
  out->vect = p->ivect;
  out->firstPedg = p->pedgFirst + 1;
  out->lastPedg = p->pedgLast + 1;
  // The cut contours asked for, with vertices numbered from 1 in the body; kept until the next call.
  gCutList.clear();
  if (WantsCutContours(gRunOptions, p->status)) {
    const int32_t first = gCurHead.vertFirst;
    const int16_t err = AppendCutContours(gCurBody, ind, &gCutList, [first](int32_t v) { return v - first + 1; });
    if (err != 0) {
      gCutList.clear();
      return err;
    }
    if (gCutList.size() > 1) out->cutContour = gCutList.data();
  }
  return 0;
}

int16_t ApiPedgOf(int32_t* out, int32_t n) {
  const int32_t ind = ItemOf(gCurHead.pedgFirst, gCurHead.pedgLast, n);
  if (out == nullptr || ind == 0) return kNotServed;
  int32_t* p = nullptr;
  GetPedg(&p, ind);
  *out = *p;
  return 0;
}

int16_t ApiEdgeOf(ApiEdge* out, int32_t n) {
  const int32_t ind = ItemOf(gCurHead.edgeFirst, gCurHead.edgeLast, n);
  if (out == nullptr || ind == 0) return kNotServed;
  ModelEdge* e = nullptr;
  GetEdge(&e, ind);
  out->status = static_cast<int16_t>(e->status & 3);
  out->colour = e->color;
  // Stored numbers are 0-based (-1 for no polygon); the add-on's are 1-based (0 none).
  out->vert1 = e->v1 + 1;
  out->vert2 = e->v2 + 1;
  out->pgon1 = e->pgon1 >= 0 ? e->pgon1 + 1 : 0;
  out->pgon2 = e->pgon2 >= 0 ? e->pgon2 + 1 : 0;
  return 0;
}

int16_t ApiVertOf(ApiVert* out, int32_t n) {
  const int32_t ind = ItemOf(gCurHead.vertFirst, gCurHead.vertLast, n);
  if (out == nullptr || ind == 0) return kNotServed;
  ModelVert* v = nullptr;
  GetVert(&v, ind);
  *out = ApiVert{v->x, v->y, v->z};
  return 0;
}

int16_t ApiVectOf(ApiVect* out, int32_t n) {
  const int32_t ind = ItemOf(gCurHead.vectFirst, gCurHead.vectLast, n);
  if (out == nullptr || ind == 0) return kNotServed;
  ModelVect* v = nullptr;
  GetVect(&v, ind);
  *out = ApiVect{v->x, v->y, v->z};
  return 0;
}

// The vertex (1-based) an edge starts or ends at when walked with its sign; 0 for a bad edge or an
// edge whose vertex lies outside the body.
int32_t EdgeVert(int32_t signedEdge, bool start) {
  if (signedEdge == 0 || signedEdge == INT32_MIN) return 0;
  const int32_t ind = ItemOf(gCurHead.edgeFirst, gCurHead.edgeLast, std::abs(signedEdge));
  if (ind == 0) return 0;
  ModelEdge* e = nullptr;
  GetEdge(&e, ind);
  const int32_t v = (signedEdge > 0) == start ? e->v1 : e->v2;
  return v >= 0 && v < RangeCount(gCurHead.vertFirst, gCurHead.vertLast) ? v + 1 : 0;
}

int32_t ApiEdgeStartVert(int32_t e) { return EdgeVert(e, true); }
int32_t ApiEdgeEndVert(int32_t e) { return EdgeVert(e, false); }

int16_t ApiMaterialColour(int16_t index, uint16_t rgb[3]) {
  if (rgb == nullptr) return kNotServed;
  m3d::UmatRec* m = nullptr;
  if (m3d::GetUMAT(&m, index) == nullptr) return kNotServed;
  rgb[0] = m->red;
  rgb[1] = m->green;
  rgb[2] = m->blue;
  return 0;
}

int16_t ApiNearestMaterial(const uint16_t rgb[3]) {
  if (rgb == nullptr) return kNotServed;
  int16_t best = 1;
  double bestDist = -1;
  const int16_t n = std::min<int16_t>(m3d::GetUMATNum(), 99);
  for (int16_t i = 1; i <= n; ++i) {
    m3d::UmatRec* m = nullptr;
    if (m3d::GetUMAT(&m, i) == nullptr) continue;
    const double d = std::pow(m->red - rgb[0], 2.0) + std::pow(m->green - rgb[1], 2.0) + std::pow(m->blue - rgb[2], 2.0);
    if (bestDist < 0 || d < bestDist) bestDist = d, best = i;
  }
  return best;
}

// The services of the table that the program does not serve yet, each with its slot's type.
// The current 3D view's settings beside its projection.
int16_t ApiViewSettingsOf(ApiViewSettings* out) {
  const View3DState* v = CurView3DState();
  if (out == nullptr || v == nullptr) return kNotServed;
  ApiViewSettings a{};
  a.method = v->method;
  a.flags = v->flags;
  std::memcpy(a.imageRect, v->imageRect, sizeof a.imageRect);
  std::memcpy(a.background, v->backColor, sizeof a.background);
  a.quality = v->qualityClass;
  std::memcpy(a.sunDir, v->lightDir, sizeof a.sunDir);
  a.sunAzimuth = v->lightAz;
  a.sunAltitude = v->lightAlt;
  a.viewAngle = v->viewAngle;
  *out = a;
  return 0;
}
// The model as seen along a direction: the box of its vertices turned so that the direction is the
// viewing axis, measured from the model extent's minimum corner. The unit box, and -1111, when it
// cannot be had (no direction, a number that is not finite, no valid model or no vertex).
int16_t ApiPointBox(const double* direction, float* box) {
  if (box == nullptr) return kNotServed;
  const float unit[6] = {0, 0, 0, 1, 1, 1};
  std::memcpy(box, unit, sizeof unit);
  if (direction == nullptr) return kNotServed;
  for (int i = 0; i < 3; ++i) {
    if (!std::isfinite(direction[i])) return kNotServed;
  }
  if (direction[0] == 0 && direction[1] == 0 && direction[2] == 0) return kNotServed;
  double b[6];
  if (!GetTurnedExtent(b, direction[0], direction[1], direction[2])) return kNotServed;
  for (int i = 0; i < 6; ++i) box[i] = static_cast<float>(b[i]);
  return 0;
}
// The auxiliary array: while a write body by body sends smooth normals, the vertex normals of the
// current body, item n for its vertex n (a body without curved surfaces has none).
bool gAuxNormals = false;
int16_t ApiAuxItem(void* item, int32_t n) {
  if (item == nullptr || !gAuxNormals || gCurBody == 0 || n < 1 || n > m3d::GetRVectNum()) return kNotServed;
  ModelVect* v = nullptr;
  m3d::GetRVect(&v, n);
  const ApiVect out{v->x, v->y, v->z};
  std::memcpy(item, &out, sizeof out);
  return 0;
}
int16_t NoBodyBuild(void*) { return kNotServed; }
int16_t NoBodyEnd(void*, int32_t) { return kNotServed; }
int16_t NoHitTest(int16_t, const double*, const double*, double*) { return kNotServed; }
// Texture n of the model (1-based): a copy of its pixels for the add-on to dispose (null while they
// are not read), its status word and its size in pixels.
int16_t ApiTextureOf(int32_t n, ApiTexture* out) {
  if (out == nullptr || n < 1 || n > m3d::GetRTXTNum()) return kNotServed;
  const auto* t = static_cast<const m3d::RtxtRec*>(m3d::GetRTXT(n));
  if (t == nullptr) return kNotServed;
  ApiTexture a{};
  a.status = t->status;
  a.width = t->pixelWidth;
  a.height = t->pixelHeight;
  if (t->pixels != nullptr && *t->pixels != nullptr) {
    const int32_t size = tb::GetHandleSize(t->pixels);
    tb::Handle copy = tb::NewHandle(size);
    if (copy == nullptr) return kNoMemory;
    std::memcpy(*copy, *t->pixels, static_cast<size_t>(size));
    a.pixels = copy;
  }
  *out = a;
  return 0;
}

// Light i (1-based) of the model as add-ons receive it; false when there is none.
bool FillApiLight(int32_t i, ApiLight* a) {
  const m3d::LightRec* l = m3d::GetLGHT(i);
  if (l == nullptr) return false;
  *a = ApiLight{};
  a->type = l->type;
  a->rgb[0] = l->red, a->rgb[1] = l->green, a->rgb[2] = l->blue;
  const float values[13] = {l->pos[0], l->pos[1], l->pos[2], l->dir[0], l->dir[1], l->dir[2], l->radius,
                            l->cosInner, l->cosOuter, l->angleFalloff, l->distance, l->distance2, l->distFalloff};
  for (int k = 0; k < 13; ++k) a->values[k] = values[k];
  return true;
}

// Used material i (1-based) as add-ons receive it; false when there is none.
bool FillApiMaterial(int16_t i, ApiMaterial* a) {
  m3d::UmatRec* m = nullptr;
  if (m3d::GetUMAT(&m, i) == nullptr) return false;
  std::memset(a, 0, sizeof *a);
  std::memcpy(a->name, m->name, sizeof a->name);
  a->name[31] = '\0';
  a->type = m->mtype;
  a->rgb[0] = m->red, a->rgb[1] = m->green, a->rgb[2] = m->blue;
  a->ka = m->ka, a->kd = m->kd, a->ks = m->ks, a->kt = m->kt;
  a->shine = m->shine;
  a->transpAtten = m->transpAtten;
  a->specRgb[0] = m->specRed, a->specRgb[1] = m->specGreen, a->specRgb[2] = m->specBlue;
  a->emisRgb[0] = m->emisRed, a->emisRgb[1] = m->emisGreen, a->emisRgb[2] = m->emisBlue;
  a->emisAtten = m->emisAtten;
  if (m->rtxt > 0) {
    a->texIndex = m->rtxt;
    a->texAngle = std::atan2(m->texSin, m->texCos);
    // The texture's size in model units, its status and its picture's full path (left empty when
    // the path does not fit).
    if (const auto* t = static_cast<const m3d::RtxtRec*>(m3d::GetRTXT(m->rtxt)); t != nullptr) {
      a->texSize[0] = t->width;
      a->texSize[1] = t->height;
      a->texStatus = t->status;
      std::string host;
      if (t->picture.name[0] != 0 &&
          tb::DirIDToHostPath(t->picture.vRefNum, t->picture.parID, t->picture.name, &host) == tb::noErr &&
          host.size() < sizeof a->texPath) {
        std::memcpy(a->texPath, host.c_str(), host.size() + 1);
      }
    }
  }
  return true;
}

// A body's words and the numbers of its items as add-ons receive them.
void FillApiBody(const ModelBody& body, ApiBody* api) {
  *api = ApiBody{};
  api->status = static_cast<int16_t>(body.status & 0x703);
  api->type = body.type;
  api->colour = body.color;
  api->material = body.iumat;
  api->values[0] = body.irtxt;
  api->pgons = RangeCount(body.pgonFirst, body.pgonLast);
  api->pedgs = RangeCount(body.pedgFirst, body.pedgLast);
  api->edges = RangeCount(body.edgeFirst, body.edgeLast);
  api->verts = RangeCount(body.vertFirst, body.vertLast);
  api->vects = RangeCount(body.vectFirst, body.vectLast);
}

// ---- Writing ----

struct Writer {
  FileAddOnCall* call;
  FileAddOnFuncs f;
  AddOnModelTable* table = nullptr;  // the table handed to the add-on
  int32_t options = 0;
  // The views of a camera path (operation 2) and their columns and rows.
  std::vector<ApiView> views;
  int16_t columns = 1, rows = 1;
  // Progress steps each walked body adds in grouped output (one per group the specified walk would
  // visit it in: the layers, one, or the materials).
  int32_t stepsPerBody = 0;
};

// The layers the output names: with the call's flag set, every body counts as on layer 1.
int16_t OutputLayerCount(const Writer& w) { return w.call->flag != 0 ? int16_t{1} : GetLayerCount(); }

// The steps of the write's progress phase for a normalised options word: the model box and the end
// of each pass (2) with the groups' or the bodies' steps, doubled for a second pass, and the six
// steps from the start of the write to its end; 6 alone without geometry.
int32_t WriteProgressSteps(const Writer& w, int32_t bodies) {
  if (w.options == 0) return 6;
  const int64_t n = bodies;
  int64_t each = n + 1;
  if ((w.options & MX_OPT_BY_LAYER) != 0) each = n * OutputLayerCount(w);
  else if ((w.options & MX_OPT_BY_BODY) != 0) each = n;
  else if ((w.options & MX_OPT_BY_MATERIAL) != 0) each = n * std::max<int32_t>(m3d::GetUMATNum(), 0);
  const int64_t passes = (w.options & MX_OPT_SECOND_PASS) != 0 ? 2 : 1;
  return static_cast<int32_t>(std::min<int64_t>((2 + each) * passes + 6, INT32_MAX));
}

// The user's break of a write: polled as every long operation polls it (the stop button of the
// progress window, the break keys), or set by the loop already.
bool WriteBroken() { return CheckInterrupt(true) || IsUserBreak(); }

// A null function of the add-on counts as done.
template <typename Fn, typename... Args>
int16_t Call(Fn fn, Args... args) {
  return fn != nullptr ? fn(args...) : 0;
}

bool SkippedBody(const ModelBody& b) {
  return (b.status & kBodyDeleted) != 0 || b.type == 30500 || b.type == 30600 || b.type == 30800;
}

ElemTypeCode BodyKindType(int16_t kind) {
  switch (kind) {
    case 1: return kWallType;
    case 3: return kDoorType;
    case 4: return kWindType;
    case 5: return kSymbType;
    case 6: return kCeilType;
    case 8: return kOldRoofType;
    case 9: return kNewRoofType;
    case 10: return kLightType;
    case 12: return kColuType;
    default: return 0;
  }
}

// The category of a body's element kind (the order of the id texts: 1 wall, 2 door, 3 window, 5
// object, 6 slab, 8 and 9 roofs, 10 lamp, 12 column; 11 anything else).
int16_t ElemCategory(int16_t kind) {
  switch (kind) {
    case 1: return 1;
    case 3: return 2;
    case 4: return 3;
    case 5: case 6: case 8: case 9: case 10: case 12: return kind;
    default: return 11;
  }
}

// The facts of a body's element: its layer (0 when it cannot be had), category, index and values.
struct BodyElem {
  int16_t layer = 0;
  int16_t category = 11;
  int32_t index = 0, valueA = 0, valueB = 0;
};

BodyElem ElemOfBody(int32_t body) {
  BodyElem out;
  int16_t attrWord = 0, elemType = 0, story = 0;
  int32_t key = 0;
  bool changed = false;
  if (m3d::GetBodyAttrs(body, &attrWord, &elemType, &story, &out.valueA, &out.valueB, &key, &changed) != 0) return out;
  out.index = key;
  out.category = ElemCategory(elemType);
  const ElemTypeCode type = BodyKindType(elemType);
  if (type != 0 && key >= 1 && key <= GetElemCount(type, nullptr, true)) {
    const ElemHead* rec = GetPlanElemRec(type, key, false);
    if (rec != nullptr) out.layer = rec->layer;
  }
  return out;
}

// A name without its trailing blanks.
std::string Trimmed(const char* name, size_t room) {
  std::string s(name, strnlen(name, room));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A view as add-ons receive it: the projection's kind and its two blocks of nine values, and the sun.
void FillApiView(const ViewProj& proj, const float sunDir[3], ApiView* view) {
  std::memset(view, 0, sizeof *view);
  view->kind = proj.kind;
  std::memcpy(view->frame, &proj.b1, sizeof view->frame);
  std::memcpy(view->lens, &proj.b2, sizeof view->lens);
  for (int i = 0; i < 3; ++i) view->sunDir[i] = sunDir[i];
}

// A projection kind a camera record can hold: a standard view (0 to 15), a perspective or parallel
// camera, or a cylindrical panorama.
bool KnownProjKind(int16_t kind) {
  return (kind >= 0 && kind <= 15) || kind == kProjParallel || kind == kProjPano;
}

// The view of a camera record (the add-on services' and the renderer's CameraViewRec).
int16_t ApiViewOf(const void* camera, ApiView* view) {
  if (camera == nullptr || view == nullptr) return kNotServed;
  CameraViewRec rec;
  std::memcpy(&rec, camera, sizeof rec);
  FillApiView(rec.proj, rec.sunDir, view);
  return 0;
}

// ---- The view transformations ----

bool FiniteAll(const double* v, int n) {
  for (int i = 0; i < n; ++i) {
    if (!std::isfinite(v[i])) return false;
  }
  return true;
}

// A camera's projection from a camera record; false when the record is no camera or holds a number
// that is not finite.
bool CameraProjOf(const void* camera, ViewProj* proj) {
  if (camera == nullptr) return false;
  CameraViewRec rec;
  std::memcpy(&rec, camera, sizeof rec);
  *proj = rec.proj;
  if (proj->kind != kProjPersp && proj->kind != kProjParallel && proj->kind != kProjPano) return false;
  return FiniteAll(proj->b1.matrix, 9) && FiniteAll(proj->b2.inverse, 9);
}

// A perspective camera from an eye point looking at a target.
int16_t ApiCameraFromPoints(const double eye[3], const double target[3], double coneAngle, void* camera) {
  if (eye == nullptr || target == nullptr || camera == nullptr || !FiniteAll(eye, 3) || !FiniteAll(target, 3) ||
      !std::isfinite(coneAngle) || !(coneAngle > 0 && coneAngle < 180)) {
    return kNotServed;
  }
  const Coord3D e{eye[0], eye[1], eye[2]}, t{target[0], target[1], target[2]};
  const float azimuth = static_cast<float>(std::atan2(t.y - e.y, t.x - e.x) * 180.0 / M_PI);
  Coord3D ref{}, view{}, up{};
  CalcViewVectors(kProjPersp, &ref, &e, &t, 0.0f, azimuth, &view, &up);
  CameraViewRec rec;
  std::memset(&rec, 0, sizeof rec);
  if (!MakeCameraProj(&ref, &view, &up, std::tan(coneAngle * M_PI / 360.0), &rec.proj)) return kNotServed;
  for (int i = 0; i < 3; ++i) rec.boxMin[i] = -1e10, rec.boxMax[i] = 1e10;
  rec.scale = 1.0;
  std::memcpy(camera, &rec, sizeof rec);
  return 0;
}

// Model points into a camera's coordinates: x' = d . right, y' = d . up, z' = -(d . view direction),
// d the point less the reference point.
int16_t ApiMakeViewMatrix(const void* camera, double matrix[12]) {
  ViewProj p{};
  if (matrix == nullptr || !CameraProjOf(camera, &p)) return kNotServed;
  const Coord3D& o = p.b1.cam.refPt;
  const Coord3D rows[3] = {p.b1.cam.right, p.b1.cam.up,
                           Coord3D{-p.b2.lens.viewDir.x, -p.b2.lens.viewDir.y, -p.b2.lens.viewDir.z}};
  for (int r = 0; r < 3; ++r) {
    matrix[4 * r] = rows[r].x;
    matrix[4 * r + 1] = rows[r].y;
    matrix[4 * r + 2] = rows[r].z;
    matrix[4 * r + 3] = -(rows[r].x * o.x + rows[r].y * o.y + rows[r].z * o.z);
  }
  return 0;
}

// The azimuth (0 to 360) and altitude of a camera's view direction, in degrees.
int16_t ApiViewAnglesFromCamera(const void* camera, double* azimuth, double* altitude) {
  ViewProj p{};
  if (azimuth == nullptr || altitude == nullptr || !CameraProjOf(camera, &p)) return kNotServed;
  const Coord3D& v = p.b2.lens.viewDir;
  const double plan = std::hypot(v.x, v.y);
  if (!(plan > 0 || std::fabs(v.z) > 0)) return kNotServed;
  double a = plan > 0 ? std::atan2(v.y, v.x) * 180.0 / M_PI : 0.0;
  if (a < 0) a += 360.0;
  *azimuth = a;
  *altitude = std::atan2(v.z, plan) * 180.0 / M_PI;
  return 0;
}

// The image window of the current 3D view in the projection plane (the model extent's corners
// projected; -1 to 1 for a camera), widened by 0.1 on each side.
int16_t ApiViewWindow(float window[4]) {
  if (window == nullptr) return kNotServed;
  double rect[4];
  GetProjModelRect(rect);
  for (int i = 0; i < 4; ++i) window[i] = static_cast<float>(rect[i] + (i < 2 ? -0.1 : 0.1));
  return 0;
}

// The box of the model's vertices seen through a camera record's projection; -1111 for an unknown
// kind or a model without vertices.
int16_t ApiCameraBox(const void* camera, float box[6]) {
  if (camera == nullptr || box == nullptr) return kNotServed;
  CameraViewRec rec;
  std::memcpy(&rec, camera, sizeof rec);
  if (!KnownProjKind(rec.proj.kind)) return kNotServed;
  double b[6];
  if (!GetProjExtent(rec.proj.kind, &rec.proj, b)) return kNotServed;
  for (int i = 0; i < 6; ++i) box[i] = static_cast<float>(b[i]);
  return 0;
}

// A camera record from a view: its projection and sun direction; the model extent is left open and
// the scale 1, as camera views hold them. A view of an unknown kind or with a number that is not
// finite is refused.
int16_t ApiCameraOf(const ApiView* view, void* camera) {
  if (camera == nullptr || view == nullptr || !KnownProjKind(view->kind)) return kNotServed;
  for (double v : view->frame) {
    if (!std::isfinite(v)) return kNotServed;
  }
  for (double v : view->lens) {
    if (!std::isfinite(v)) return kNotServed;
  }
  for (double v : view->sunDir) {
    if (!std::isfinite(v)) return kNotServed;
  }
  CameraViewRec rec;
  std::memset(&rec, 0, sizeof rec);
  rec.proj.kind = view->kind;
  std::memcpy(&rec.proj.b1, view->frame, sizeof view->frame);
  std::memcpy(&rec.proj.b2, view->lens, sizeof view->lens);
  for (int i = 0; i < 3; ++i) rec.sunDir[i] = static_cast<float>(view->sunDir[i]);
  for (int i = 0; i < 3; ++i) rec.boxMin[i] = -1e10, rec.boxMax[i] = 1e10;
  rec.scale = 1.0;
  std::memcpy(camera, &rec, sizeof rec);
  return 0;
}

// Saving pictures along a camera path: one view per frame of the path the last run followed (the
// sun study's, the scripted path's or the camera set's; only its cameras when the run took the
// keyframes alone), in the columns and rows the path gives (a sun study its first and last frame,
// other paths one row of the frames). -1111 without a path or when its views cannot be had.
int16_t CollectPathViews(Writer& w) {
  const bool allCameras = GetPathOptions().pathKind != 0;
  const int32_t count = GetPathFrameCount(allCameras);
  if (count < 1 || count > INT16_MAX) return kNotServed;
  tb::Handle cams = tb::NewHandle(0);
  if (cams == nullptr) return kNoMemory;
  int32_t columns = count, rows = 1;
  int16_t err = MakePathViews(count, cams, &columns, &rows);
  if (err == 0 && tb::GetHandleSize(cams) < count * static_cast<int32_t>(sizeof(CameraViewRec))) err = kNotServed;
  if (err == 0) {
    w.views.resize(static_cast<size_t>(count));
    const CameraViewRec* recs = reinterpret_cast<const CameraViewRec*>(*cams);
    for (int32_t i = 0; i < count; ++i) FillApiView(recs[i].proj, recs[i].sunDir, &w.views[static_cast<size_t>(i)]);
    w.columns = static_cast<int16_t>(std::clamp<int32_t>(columns, INT16_MIN, INT16_MAX));
    w.rows = static_cast<int16_t>(std::clamp<int32_t>(rows, INT16_MIN, INT16_MAX));
  }
  tb::DisposeHandle(cams);
  return err == -1 ? kNotServed : err;
}

// The path's views when pictures are saved along a camera path, else the current view, one by one.
int16_t PutViews(Writer& w) {
  if (w.call->operation == 2) {
    return Call(w.f.AddOnPutViews, static_cast<int32_t>(w.views.size()), static_cast<const ApiView*>(w.views.data()),
                w.columns, w.rows);
  }
  ApiView view;
  std::memset(&view, 0, sizeof view);
  if (const View3DState* s = CurView3DState(); s != nullptr) FillApiView(s->proj, s->lightDir, &view);
  return Call(w.f.AddOnPutViews, int32_t{1}, static_cast<const ApiView*>(&view), int16_t{1}, int16_t{1});
}

int16_t PutLights(Writer& w) {
  const int32_t n = m3d::GetLGHTNum();
  std::vector<ApiLight> lights;
  lights.reserve(static_cast<size_t>(std::max(n, 0)));
  for (int32_t i = 1; i <= n; ++i) {
    ApiLight a{};
    if (FillApiLight(i, &a)) lights.push_back(a);
  }
  return Call(w.f.AddOnPutLights, static_cast<const ApiLight*>(lights.data()), static_cast<int32_t>(lights.size()));
}

int16_t PutMaterials(Writer& w) {
  const int16_t n = m3d::GetUMATNum();
  std::vector<ApiMaterial> mats;
  for (int16_t i = 1; i <= n; ++i) {
    ApiMaterial a;
    if (FillApiMaterial(i, &a)) mats.push_back(a);
  }
  return Call(w.f.AddOnPutMaterials, static_cast<const ApiMaterial*>(mats.data()), static_cast<int32_t>(mats.size()));
}

int16_t PutPenColours(Writer& w) {
  uint16_t rgb[kPens][3];
  for (int16_t pen = 1; pen <= kPens; ++pen) {
    float c[3] = {};
    m3d::GetPenColorF(pen, c);
    for (int k = 0; k < 3; ++k) {
      rgb[pen - 1][k] = static_cast<uint16_t>(std::lround(std::clamp(c[k], 0.0f, 1.0f) * 65535.0f));
    }
  }
  return Call(w.f.AddOnPutPenColours, static_cast<const uint16_t(*)[3]>(rgb), kPens);
}

// Body by body: the layer and category names, then each body's header, its element's facts and id
// text; the add-on pulls the body's items while it is the current one.
int16_t PutBodies(Writer& w, int32_t bodies) {
  const bool anonymous = w.call->flag != 0;
  std::vector<std::array<char, 32>> layerNames, categoryNames;
  std::vector<int32_t> layerMap;  // host layer index -> the number the add-on was given (0 left out)
  const int16_t layers = anonymous ? 1 : GetLayerCount();
  layerMap.assign(static_cast<size_t>(layers) + 1, 0);
  for (int16_t i = 1; i <= layers; ++i) {
    std::array<char, 32> name{};
    if (!anonymous && (GetLayerNameOrEmpty(i, name.data()) != 0 || name[0] == '\0')) continue;
    name[31] = '\0';
    layerNames.push_back(name);
    layerMap[static_cast<size_t>(i)] = static_cast<int32_t>(layerNames.size());
  }
  const int32_t categories = anonymous ? 1 : kCategories;
  for (int16_t i = 1; i <= categories; ++i) {
    std::array<char, 32> name{};
    if (!anonymous) {
      char text[256] = "";
      GetIndStr(text, kCategoryList, i);
      std::snprintf(name.data(), name.size(), "%s", text);
    }
    categoryNames.push_back(name);
  }
  int16_t err = Call(w.f.AddOnBeginBodies, static_cast<int32_t>(layerNames.size()),
                     reinterpret_cast<const char(*)[32]>(layerNames.data()), categories,
                     reinterpret_cast<const char(*)[32]>(categoryNames.data()));
  if (err == 0) LongOpAddValue(1);
  for (int32_t b = 1; err == 0 && b <= bodies; ++b) {
    ModelBody* pb = nullptr;
    GetBody(&pb, b);
    const ModelBody body = *pb;
    if (SkippedBody(body)) continue;
    ApiBody api{};
    FillApiBody(body, &api);
    int32_t layer = 1, elemIndex = 0, category = 1, valueA = b, valueB = 0;
    char idText[32] = "_";
    if (!anonymous) {
      int16_t attrWord = 0, elemType = 0, story = 0;
      int32_t key = 0;
      bool changed = false;
      valueA = 0;
      if (m3d::GetBodyAttrs(b, &attrWord, &elemType, &story, &valueA, &valueB, &key, &changed) == 0) {
        elemIndex = key;
        category = ElemCategory(elemType);
        const ElemTypeCode type = BodyKindType(elemType);
        if (type != 0 && key >= 1 && key <= GetElemCount(type, nullptr, true)) {
          const ElemHead* rec = GetPlanElemRec(type, key, false);
          if (rec != nullptr && rec->layer >= 1 && rec->layer <= layers) layer = layerMap[static_cast<size_t>(rec->layer)];
        }
      }
      if (layer == 0) layer = 1;
      FormatElemIdText(elemIndex, static_cast<int16_t>(category), valueA, valueB, idText);
      idText[31] = '\0';
    }
    // The vertex normals of a body with curved surfaces, when asked for; any other body has none.
    if (gAuxNormals) {
      int32_t first = 0, last = -1;
      const bool smooth = (body.status & m3d::kBodySmooth) != 0 && (body.status & m3d::kBodyNoNormals) == 0;
      if (smooth ? m3d::CalcVertexNormals(b, false, false, nullptr, &first, &last) != 0
                 : m3d::AddRVects(false, 0) < 0) {
        err = kNoMemory;
        break;
      }
    }
    gCurBody = b;
    gCurHead = body;
    err = Call(w.f.AddOnPutBody, static_cast<const ApiBody*>(&api), layer, elemIndex, category, valueA, valueB, b,
               static_cast<const char*>(idText));
    gCurBody = 0;
    if (err == 0) LongOpAddValue(1);
    if (err == 0 && WriteBroken()) err = kBroken;
  }
  return err;
}

// Body by body with smooth normals: the arrays of the vertex normals are made first (-108 when they
// cannot be) and released at the end.
int16_t PutBodiesWithNormals(Writer& w, int32_t bodies) {
  if ((w.options & MX_OPT_SMOOTH) == 0) return PutBodies(w, bodies);
  if (m3d::InitRBody(false) != 0) return kNoMemory;
  gAuxNormals = true;
  const int16_t err = PutBodies(w, bodies);
  gAuxNormals = false;
  m3d::DisposeRArrays();
  return err;
}

// ---- Grouped output ----
//
// The bodies are walked once and each polygon goes into the bucket of its group (the layer of the
// body's element, the body, or the polygon's material), so that a large model is not walked once
// per group; inside a group the polygons keep the order of the walk (body by body, polygon by
// polygon).

// One part of a collection: its vertices (numbered from 1 in the order of first use), its vectors
// (with bit 4), the vertex normals (bits 0 and 5, second part) and its polygons' lists.
struct PolyGroupPart {
  std::unordered_map<int32_t, int32_t> vertNumbers, vectNumbers;  // absolute index -> local number
  std::vector<ApiVert> verts;
  std::vector<ApiVect> vects, normals;
  struct Pgon {
    int16_t status;
    int32_t word, vect, body, contours;
    std::vector<int32_t> list;
  };
  std::vector<Pgon> pgons;
};

struct PolyCollection {
  PolyGroupPart parts[2];
  bool Has(int k) const { return !parts[k].pgons.empty(); }
  bool Any() const { return Has(0) || Has(1); }
};

// A group: the collection without material (index 0) and those of the materials (by their index).
struct PolyGroup {
  std::map<int32_t, PolyCollection> collections;
};

int32_t LocalNumber(std::unordered_map<int32_t, int32_t>* numbers, int32_t absolute, bool* added) {
  const auto [it, inserted] = numbers->emplace(absolute, static_cast<int32_t>(numbers->size()) + 1);
  *added = inserted;
  return it->second;
}

// Adds polygon pgonIndex (absolute) of body bodyNumber to the part: its list holds its contours and,
// when the options ask for cut contours, their count and the cut contours (0 for a polygon without).
// 0, or -108 / -1111 when the cut contours cannot be had.
int16_t CollectPgon(const Writer& w, PolyGroupPart* part, bool secondPart, const ModelBody& body, int32_t bodyNumber,
                    int32_t pgonIndex, const ModelPgon& pg) {
  PolyGroupPart::Pgon out;
  out.status = static_cast<int16_t>((pg.status & 0x73) | ((pg.status & 0x80) != 0 ? 1 : 0));
  out.word = pg.iumat;
  out.body = bodyNumber;
  out.vect = 0;
  ModelVect normal{0, 0, 0};
  const int32_t vects = RangeCount(body.vectFirst, body.vectLast);
  if (pg.ivect != 0 && std::abs(pg.ivect) <= vects) {
    const int32_t abs = body.vectFirst + std::abs(pg.ivect) - 1;
    ModelVect* pv = nullptr;
    GetVect(&pv, abs);
    normal = pg.ivect < 0 ? ModelVect{-pv->x, -pv->y, -pv->z} : *pv;
    if ((w.options & MX_OPT_VECTORS) != 0) {
      bool added = false;
      const int32_t n = LocalNumber(&part->vectNumbers, abs, &added);
      if (added) part->vects.push_back(ApiVect{pv->x, pv->y, pv->z});
      out.vect = pg.ivect < 0 ? -n : n;
    }
  }
  const bool normals = secondPart && (w.options & MX_OPT_CURVED_PART) != 0 && (w.options & MX_OPT_SMOOTH) != 0;
  const int32_t pedgs = RangeCount(body.pedgFirst, body.pedgLast);
  const int32_t edges = RangeCount(body.edgeFirst, body.edgeLast);
  const int32_t verts = RangeCount(body.vertFirst, body.vertLast);
  // A vertex's number in the group, the vertex (and its normal's sum) added at its first use.
  auto localVert = [&](int32_t absolute) {
    bool added = false;
    const int32_t n = LocalNumber(&part->vertNumbers, absolute, &added);
    if (added) {
      ModelVert* pv = nullptr;
      GetVert(&pv, absolute);
      part->verts.push_back(ApiVert{pv->x, pv->y, pv->z});
      if (normals) part->normals.push_back(ApiVect{0, 0, 0});
    }
    return n;
  };
  std::vector<int32_t> contour;
  auto endContour = [&] {
    if (contour.empty()) return;
    out.list.push_back(-static_cast<int32_t>(contour.size()));
    out.list.insert(out.list.end(), contour.begin(), contour.end());
    contour.clear();
  };
  int32_t runs = 0;
  for (int32_t k = pg.pedgFirst; k <= pg.pedgLast && k >= 0 && k < pedgs; ++k) {
    int32_t* pe = nullptr;
    GetPedg(&pe, body.pedgFirst + k);
    const int32_t e = *pe;
    if (e == 0) {
      if (!contour.empty()) ++runs;
      endContour();
      continue;
    }
    if (e == INT32_MIN || std::abs(e) > edges) continue;
    ModelEdge* pedge = nullptr;
    GetEdge(&pedge, body.edgeFirst + std::abs(e) - 1);
    const int32_t v = e > 0 ? pedge->v1 : pedge->v2;
    if (v < 0 || v >= verts) continue;
    const int32_t n = localVert(body.vertFirst + v);
    if (normals) {
      ApiVect& sum = part->normals[static_cast<size_t>(n - 1)];
      sum.x += normal.x, sum.y += normal.y, sum.z += normal.z;
    }
    contour.push_back(n);
  }
  if (!contour.empty()) ++runs;
  endContour();
  if (runs == 0) return 0;
  out.contours = runs - 1;
  if ((w.options & (MX_OPT_CUT4 | MX_OPT_CUT5)) != 0) {
    if (!WantsCutContours(w.options, pg.status)) {
      out.list.push_back(0);
    } else if (const int16_t err = AppendCutContours(bodyNumber, pgonIndex, &out.list, localVert); err != 0) {
      return err;
    }
  }
  part->pgons.push_back(std::move(out));
  return 0;
}

int16_t SendPart(Writer& w, PolyGroupPart& part) {
  const bool withNormals = !part.normals.empty();
  for (ApiVect& n : part.normals) {
    const double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (len > 0) n.x /= len, n.y /= len, n.z /= len;
  }
  int16_t err = Call(w.f.AddOnPutGroupVerts, static_cast<int32_t>(part.verts.size()),
                     static_cast<const ApiVert*>(part.verts.data()),
                     static_cast<const ApiVect*>(withNormals ? part.normals.data() : nullptr));
  if (err == 0 && (w.options & MX_OPT_VECTORS) != 0) {
    err = Call(w.f.AddOnPutGroupVects, static_cast<const ApiVect*>(part.vects.data()), static_cast<int32_t>(part.vects.size()));
  }
  for (size_t i = 0; err == 0 && i < part.pgons.size(); ++i) {
    const PolyGroupPart::Pgon& p = part.pgons[i];
    err = Call(w.f.AddOnPutGroupPgon, p.status, p.word, p.vect, p.body, p.contours, static_cast<const int32_t*>(p.list.data()));
  }
  return err;
}

std::string PartName(int16_t item) {
  char text[256] = "";
  if (!GetIndStr(text, 10110, item) || text[0] == '\0') return item == 1 ? "Plane surfaces" : "Curved surfaces";
  return text;
}

// A collection with both parts: each in a group of its own; with one part: its data.
int16_t SendCollection(Writer& w, PolyCollection& c) {
  if (c.Has(0) && c.Has(1)) {
    for (int k = 0; k < 2; ++k) {
      const std::string name = PartName(static_cast<int16_t>(k + 1));
      int16_t err = Call(w.f.AddOnBeginGroup, name.c_str(), int16_t{0});
      if (err == 0) err = SendPart(w, c.parts[k]);
      if (err == 0) err = Call(w.f.AddOnEndGroup);
      if (err != 0) return err;
    }
    return 0;
  }
  const int16_t err = SendPart(w, c.parts[c.Has(0) ? 0 : 1]);
  return err != 0 ? err : Call(w.f.AddOnEndGroup);
}

std::string MaterialName(int32_t index) {
  m3d::UmatRec* m = nullptr;
  if (index < 1 || m3d::GetUMAT(&m, index) == nullptr) return {};
  return Trimmed(m->name, sizeof m->name);
}

int16_t SendGroup(Writer& w, const std::string& name, PolyGroup& g) {
  PolyCollection* plain = g.collections.count(0) != 0 ? &g.collections[0] : nullptr;
  int16_t materials = 0;
  for (auto& [key, c] : g.collections) {
    if (key != 0 && c.Any()) ++materials;
  }
  int16_t kind = 0;
  if (plain != nullptr && plain->Any()) kind = plain->Has(0) && plain->Has(1) ? 2 : 0;
  else kind = materials;
  int16_t err = Call(w.f.AddOnBeginGroup, name.c_str(), kind);
  if (err == 0 && plain != nullptr && plain->Any()) err = SendCollection(w, *plain);
  for (auto it = g.collections.begin(); err == 0 && it != g.collections.end(); ++it) {
    if (it->first == 0 || !it->second.Any()) continue;
    PolyCollection& c = it->second;
    const std::string matName = MaterialName(it->first);
    err = Call(w.f.AddOnBeginGroup, matName.c_str(), static_cast<int16_t>(c.Has(0) && c.Has(1) ? 2 : 0));
    if (err == 0) err = SendCollection(w, c);
    if (err == 0 && c.Has(0) && c.Has(1)) err = Call(w.f.AddOnEndGroup);
  }
  if (err == 0 && kind != 0) err = Call(w.f.AddOnEndGroup);
  return err;
}

int16_t PutGroups(Writer& w, int32_t bodies) {
  const int32_t mode = (w.options & MX_OPT_BY_LAYER) != 0  ? MX_OPT_BY_LAYER
                       : (w.options & MX_OPT_BY_BODY) != 0 ? MX_OPT_BY_BODY
                                                           : MX_OPT_BY_MATERIAL;
  const bool perMaterial = (w.options & MX_OPT_BY_MATERIAL) != 0;
  const bool twoParts = (w.options & MX_OPT_CURVED_PART) != 0;
  const int16_t layers = OutputLayerCount(w);
  const int32_t materials = m3d::GetUMATNum();
  std::map<int32_t, PolyGroup> groups;
  std::map<int32_t, std::string> bodyNames;
  for (int32_t b = 1; b <= bodies; ++b) {
    ModelBody* pb = nullptr;
    GetBody(&pb, b);
    const ModelBody body = *pb;
    if (SkippedBody(body)) continue;
    int32_t key = b;
    if (mode == MX_OPT_BY_LAYER) {
      const BodyElem e = ElemOfBody(b);
      key = e.layer >= 1 && e.layer <= layers ? e.layer : 1;
    } else if (mode == MX_OPT_BY_BODY) {
      const BodyElem e = ElemOfBody(b);
      char idText[32] = "";
      FormatElemIdText(e.index, e.category, e.valueA, e.valueB, idText);
      idText[31] = '\0';
      bodyNames[b] = Trimmed(idText, sizeof idText);
    }
    for (int32_t p = body.pgonFirst; p >= 1 && p <= body.pgonLast; ++p) {
      ModelPgon* pp = nullptr;
      GetPgon(&pp, p);
      const ModelPgon pg = *pp;
      const int32_t material = pg.iumat >= 1 && pg.iumat <= materials ? pg.iumat : 0;
      if (mode == MX_OPT_BY_MATERIAL) key = material;
      PolyCollection& c = groups[key].collections[perMaterial ? material : 0];
      const bool second = twoParts && (pg.status & 0x2) != 0;
      if (const int16_t err = CollectPgon(w, &c.parts[second ? 1 : 0], second, body, b, p, pg); err != 0) return err;
    }
    LongOpAddValue(w.stepsPerBody);
    if (WriteBroken()) return kBroken;
  }
  int16_t err = 0;
  for (auto it = groups.begin(); err == 0 && it != groups.end(); ++it) {
    bool any = false;
    for (auto& [k, c] : it->second.collections) any = any || c.Any();
    if (!any) continue;
    std::string name;
    if (mode == MX_OPT_BY_LAYER) {
      char layerName[32] = "";
      GetLayerNameOrEmpty(static_cast<int16_t>(it->first), layerName);
      name = Trimmed(layerName, sizeof layerName);
    } else if (mode == MX_OPT_BY_BODY) {
      name = bodyNames[it->first];
    } else {
      name = MaterialName(it->first);
    }
    err = SendGroup(w, name, it->second);
    if (err == 0 && WriteBroken()) err = kBroken;
  }
  return err;
}

int16_t WriteModel(Writer& w) {
  const int32_t bodies = GetBodyNum();
  if (bodies <= 0) return 0;
  char path[1024] = "", name[64] = "";
  tb::FSSpec spec{};
  FileRefToSpec(w.call->document, &spec);
  std::string host;
  if (spec.name[0] != 0 && tb::DirIDToHostPath(spec.vRefNum, spec.parID, spec.name, &host) == tb::noErr) {
    std::snprintf(path, sizeof path, "%s", host.c_str());
  }
  GetFileRefName(w.call->document, name);
  name[63] = '\0';
  // Pictures along a path need the path's views before the add-on is opened: without them nothing
  // is written.
  if (w.call->operation == 2) {
    if (const int16_t viewErr = CollectPathViews(w); viewErr != 0) return viewErr;
  }
  int16_t err = Call(w.f.AddOnOpen, static_cast<const char*>(path), static_cast<const char*>(name),
                     static_cast<int16_t>(w.call->operation == 2 ? 2 : 1));
  if (err != 0) return Call(w.f.AddOnClose, err);
  int16_t item = 1;
  err = Call(w.f.AddOnOptions, static_cast<const FileAddOnCall*>(w.call), &w.options, &item,
             static_cast<const void*>(w.call->data != nullptr ? *static_cast<tb::Handle>(w.call->data) : nullptr));
  w.options = NormaliseWriteOptions(w.options);
  gRunOptions = w.options;
  // The write's progress phase under the call's title; each step of the write adds one.
  const int32_t steps = WriteProgressSteps(w, bodies);
  if ((w.options & MX_OPT_BY_LAYER) != 0) w.stepsPerBody = OutputLayerCount(w);
  else if ((w.options & MX_OPT_BY_BODY) != 0) w.stepsPerBody = 1;
  else if ((w.options & MX_OPT_BY_MATERIAL) != 0) w.stepsPerBody = std::max<int32_t>(m3d::GetUMATNum(), 0);
  char title[sizeof w.call->title] = "";
  std::memcpy(title, w.call->title, strnlen(w.call->title, sizeof title - 1));
  if (err == 0) AddOnNextPhase(title, steps);
  auto step = [&](int16_t result) {
    if (result == 0) LongOpAddValue(1);
    return result;
  };
  if (err == 0) err = step(Call(w.f.AddOnBeginWrite));
  if (err == 0) err = step(PutViews(w));
  if (err == 0) err = step(PutLights(w));
  if (err == 0) err = step(PutMaterials(w));
  if (err == 0) err = step(PutPenColours(w));
  if (err == 0 && w.options != 0) {
    for (int pass = 0; err == 0 && pass < ((w.options & MX_OPT_SECOND_PASS) != 0 ? 2 : 1); ++pass) {
      float box[6];
      ApiModelBox(box);
      err = step(Call(w.f.AddOnPutModelBox, static_cast<const float*>(box)));
      // The first bit set of 3 (by layer), 2 (by body), 1 (by material), else body by body.
      if (err == 0) {
        err = (w.options & (MX_OPT_BY_LAYER | MX_OPT_BY_BODY | MX_OPT_BY_MATERIAL)) != 0 ? PutGroups(w, bodies)
                                                                                         : PutBodiesWithNormals(w, bodies);
      }
      if (err == 0) err = step(Call(w.f.AddOnEndPass));
    }
  }
  if (err == 0) err = Call(w.f.AddOnEndWrite);
  LongOpSetValue(steps);
  const int16_t closed = Call(w.f.AddOnClose, err);
  return err != 0 ? err : closed;
}

}  // namespace

int32_t NormaliseWriteOptions(int32_t word) {
  if ((word & 0x10E) == 0) return 0;
  // Body by body, bit 5 asks for the vertex normals of curved bodies and stands alone; grouped, it
  // gives normals to the second part of a group, which needs bit 0.
  if ((word & MX_OPT_BODIES) != 0) return word & 0x7120;
  word &= (word & MX_OPT_BY_LAYER) != 0 ? 0x713B : 0x713F;
  if ((word & MX_OPT_CURVED_PART) == 0) word &= ~MX_OPT_SMOOTH;
  return word;
}

int32_t NormaliseReadOptions(int32_t word) { return (word & 1) != 0 ? (word & 0x11) : (word & 0x13); }

void SetApiCurrentBody(int32_t body) {
  gCurBody = 0;
  gCurHead = ModelBody{};
  if (body < 1 || body > GetBodyNum()) return;
  ModelBody* pb = nullptr;
  GetBody(&pb, body);
  gCurHead = *pb;
  gCurBody = body;
}

void FillAddOnModelTable(AddOnModelTable* t, bool writing) {
  std::memset(t, 0, sizeof *t);
  t->writing = writing ? 1 : 0;
  t->PutFileAddOnData = ApiPutFileAddOnData;
  t->GetApiViewWindow = ApiViewWindow;
  t->GetApiViewSettings = ApiViewSettingsOf;
  t->GetApiModelBox = ApiModelBox;
  t->GetApiPointBox = ApiPointBox;
  t->GetApiCameraBox = ApiCameraBox;
  t->GetApiPgon = ApiPgonOf;
  t->GetApiPedg = ApiPedgOf;
  t->GetApiEdge = ApiEdgeOf;
  t->GetApiVert = ApiVertOf;
  t->GetApiAuxItem = ApiAuxItem;
  t->GetApiVect = ApiVectOf;
  t->EdgeStartVert = ApiEdgeStartVert;
  t->EdgeEndVert = ApiEdgeEndVert;
  t->BeginApiBody = NoBodyBuild;
  t->EndApiBody = NoBodyEnd;
  t->NearestMaterial = ApiNearestMaterial;
  t->MaterialColour = ApiMaterialColour;
  t->CameraFromPoints = ApiCameraFromPoints;
  t->MakeViewMatrix = ApiMakeViewMatrix;
  t->ViewAnglesFromCamera = ApiViewAnglesFromCamera;
  t->GetApiView = ApiViewOf;
  t->GetApiCamera = ApiCameraOf;
  t->ApiHitTest = NoHitTest;
  t->GetApiTexture = ApiTextureOf;
  // Reading builds model bodies through the script host's body builder, or writes the same items as
  // QZL 3D text: the slots serve both forms.
  if (!writing) FillReadingBuilders(t);
}

namespace {

// Reading into the library part editor: the add-on opens the document by its path in mode 3 and
// gives its options. Asking for model bodies (bit 0), it reads with the body building open, and the
// part's 2D symbol becomes four lines around the bodies' box. Asking for QZL 3D text (bit 1 alone),
// the same items are written as script text, which the caller takes (TakeReadText), and the
// symbol is the unit square.
int16_t ReadDocument(Writer& w) {
  char path[1024] = "", name[64] = "";
  tb::FSSpec spec{};
  FileRefToSpec(w.call->document, &spec);
  std::string host;
  if (spec.name[0] != 0 && tb::DirIDToHostPath(spec.vRefNum, spec.parID, spec.name, &host) == tb::noErr) {
    std::snprintf(path, sizeof path, "%s", host.c_str());
  }
  GetFileRefName(w.call->document, name);
  name[63] = '\0';
  int16_t err = Call(w.f.AddOnOpen, static_cast<const char*>(path), static_cast<const char*>(name), int16_t{3});
  if (err != 0) return Call(w.f.AddOnClose, err);
  int16_t item = 1;
  err = Call(w.f.AddOnOptions, static_cast<const FileAddOnCall*>(w.call), &w.options, &item,
             static_cast<const void*>(w.call->data != nullptr ? *static_cast<tb::Handle>(w.call->data) : nullptr));
  w.options = NormaliseReadOptions(w.options);
  if (err == 0 && w.options != 0) {
    // Model bodies (bit 0), else QZL 3D text (bit 1): the same items, built or written.
    const bool bodies = (w.options & MX_OPT_CURVED_PART) != 0;
    SetReadingForm(w.table, !bodies);
    // The text form's table (the writers' slots, those without a text form null) is handed over
    // again, as a table of its own.
    if (!bodies) err = w.call->setImported(w.table);
    if (err == 0) err = bodies ? OpenReadBuild() : OpenReadText();
    if (err == 0) {
      err = Call(w.f.AddOnRead);
      const int16_t closed = bodies ? CloseReadBuild() : CloseReadText();
      if (err == 0) err = closed;
      if (err != 0 && !bodies) {
        if (tb::Handle text = TakeReadText()) tb::DisposeHandle(text);
      }
    }
    // A read that made no body has nothing to show.
    if (err == 0 && ReadBodiesMade() == 0) err = kNotServed;
    // The symbol: the bodies' box, or the unit square around a part of script text.
    if (err == 0) err = DrawReadSymbolBox(bodies);
  }
  const int16_t closed = Call(w.f.AddOnClose, err);
  return err != 0 ? err : closed;
}

}  // namespace

int16_t RunFileAddOn(FileAddOnCall* call) {
  if (call == nullptr || call->getExported == nullptr || call->setImported == nullptr) return kNotServed;
  // 1 the front window's model, 2 pictures along a camera path, 3 reading.
  if (call->operation < 1 || call->operation > 3) return kNotServed;
  Writer w{};
  w.call = call;
  int16_t err = call->getExported(&w.f);
  if (err != 0) return err;
  AddOnModelTable table;
  FillAddOnModelTable(&table, call->operation != 3);
  err = call->setImported(&table);
  if (err != 0) return err;
  if (call->operation == 3) {
    w.table = &table;
    gRunCall = call;
    err = ReadDocument(w);
    gRunCall = nullptr;
    return err;
  }
  gRunCall = call;
  gCurBody = 0;
  err = WriteModel(w);
  gRunCall = nullptr;
  gCurBody = 0;
  gRunOptions = 0;
  gCutList.clear();
  return err;
}

namespace {

// The rendering add-ons' model interface (slots 83 to 99 of their table).

int16_t RenderGetView(ApiView* view) {
  const View3DState* s = CurView3DState();
  if (view == nullptr || s == nullptr) return kNotServed;
  FillApiView(s->proj, s->lightDir, view);
  return 0;
}

int16_t RenderGetLight(int32_t n, ApiLight* light) {
  if (light == nullptr || n < 1 || n > m3d::GetLGHTNum()) return kNotServed;
  return FillApiLight(n, light) ? 0 : kNotServed;
}

int16_t RenderGetMaterial(int32_t n, ApiMaterial* material) {
  if (material == nullptr || n < 1 || n > m3d::GetUMATNum()) return kNotServed;
  return FillApiMaterial(static_cast<int16_t>(n), material) ? 0 : kNotServed;
}

int16_t RenderGetSun(float direction[3], float angles[2]) {
  const View3DState* s = CurView3DState();
  if (direction == nullptr || angles == nullptr || s == nullptr) return kNotServed;
  for (int k = 0; k < 3; ++k) direction[k] = s->lightDir[k];
  angles[0] = s->lightAz;
  angles[1] = s->lightAlt;
  return 0;
}

int16_t RenderSelectBody(int32_t n, ApiBody* body) {
  SetApiCurrentBody(n);
  if (gCurBody == 0) return kNotServed;
  if (body != nullptr) FillApiBody(gCurHead, body);
  return 0;
}

}  // namespace

void FillRenderInterfaceSlots(RenderModelTable* table) {
  MXHostProc* t = table->slots;
  t[MX_RENDER_SLOT_MAT_COLOUR] = reinterpret_cast<MXHostProc>(static_cast<MXMatColourProc>(&ApiMaterialColour));
  t[MX_RENDER_SLOT_GET_VIEW] = reinterpret_cast<MXHostProc>(static_cast<MXGetViewProc>(&RenderGetView));
  t[MX_RENDER_SLOT_GET_LIGHT] = reinterpret_cast<MXHostProc>(static_cast<MXGetLightProc>(&RenderGetLight));
  t[MX_RENDER_SLOT_GET_MATERIAL] = reinterpret_cast<MXHostProc>(static_cast<MXGetMaterialProc>(&RenderGetMaterial));
  t[MX_RENDER_SLOT_GET_SUN] = reinterpret_cast<MXHostProc>(static_cast<MXGetSunProc>(&RenderGetSun));
  t[MX_RENDER_SLOT_SELECT_BODY] = reinterpret_cast<MXHostProc>(static_cast<MXSelectBodyProc>(&RenderSelectBody));
  t[MX_RENDER_SLOT_BODY_PGON] = reinterpret_cast<MXHostProc>(&ApiPgonOf);
  t[MX_RENDER_SLOT_BODY_PEDG] = reinterpret_cast<MXHostProc>(&ApiPedgOf);
  t[MX_RENDER_SLOT_BODY_EDGE] = reinterpret_cast<MXHostProc>(&ApiEdgeOf);
  t[MX_RENDER_SLOT_BODY_VERT] = reinterpret_cast<MXHostProc>(&ApiVertOf);
  t[MX_RENDER_SLOT_BODY_VECT] = reinterpret_cast<MXHostProc>(&ApiVectOf);
  t[MX_RENDER_SLOT_EDGE_FROM] = reinterpret_cast<MXHostProc>(&ApiEdgeStartVert);
  t[MX_RENDER_SLOT_EDGE_TO] = reinterpret_cast<MXHostProc>(&ApiEdgeEndVert);
}
