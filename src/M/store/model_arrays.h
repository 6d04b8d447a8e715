// The element arrays of the current 3D model (see model_store.h): bodies, polygons, polygon edges,
// edges, vertices and normal vectors, as the geometry library reads them.
//
// The getters return a pointer into the array that stays valid until the next fetch from the same
// array (a paged array may replace its resident block); an index outside 1..count, or no current
// model, gives a zeroed scratch record (never a null pointer), so a caller that writes through it
// damages nothing.
//
// Numbering inside a body is relative: a polygon's first and last polygon edge are 0-based offsets
// within the body's Pedg range; a polygon edge is a signed 1-based edge number within the body's Edge
// range (+k walks edge first + k - 1 from v1 to v2, -k backwards, 0 ends a contour); an edge's
// vertices are 0-based offsets within the body's Vert range and its polygons 0-based offsets within
// the Pgon range (-1 none); a polygon's normal is a 1-based number within the Vect range, negative when
// the normal is to be negated. The geometry routines take "base" indexes for this: an absolute index
// is base + relative number.
#pragma once

#include <cstddef>
#include <cstdint>

#include "M/store/model_lists.h"
#include "platform/toolbox/types.h"

// Body status bits.
constexpr uint16_t kBodyDeleted = 0x8000;

struct ModelBody {
  uint16_t status;
  int16_t type;       // body kind code
  int32_t irtxt;      // texture
  int16_t color;      // pen of the edges
  int16_t iumat;      // material
  float box[6];       // xmin, ymin, zmin, xmax, ymax, zmax
  int32_t pgonFirst, pgonLast;
  int32_t pedgFirst, pedgLast;
  int32_t edgeFirst, edgeLast;
  int32_t vertFirst, vertLast;
  int32_t vectFirst, vectLast;
};

// extra is an index into the store's side table of polygon data (0 none, see model_store.h), never a
// pointer, so the record is the 28 bytes of the stored form.
struct ModelPgon {
  uint16_t status;
  int16_t iumat;
  int32_t irtxt;
  int32_t ivect;      // normal, relative and signed
  int32_t pedgFirst;  // 0-based offsets within the body's Pedg range
  int32_t pedgLast;
  int32_t gpgonId;
  int32_t extra;
};

// Edge status bit 2: a smooth edge (between two faces of one curved surface).
constexpr uint16_t kEdgeSmooth = 0x0002;

struct ModelEdge {
  uint16_t status;
  int16_t color;
  int32_t v1, v2;        // 0-based offsets within the body's Vert range
  int32_t pgon1, pgon2;  // 0-based offsets within the body's Pgon range, -1 none
};

struct ModelVert {
  double x, y, z;
};

struct ModelVect {
  double x, y, z;
};

static_assert(sizeof(ModelBody) == 76);
static_assert(offsetof(ModelBody, box) == 12 && offsetof(ModelBody, pgonFirst) == 36 &&
              offsetof(ModelBody, vectLast) == 72);
static_assert(sizeof(ModelPgon) == 28 && offsetof(ModelPgon, ivect) == 8 && offsetof(ModelPgon, gpgonId) == 20);
static_assert(sizeof(ModelEdge) == 20 && offsetof(ModelEdge, v1) == 4 && offsetof(ModelEdge, pgon2) == 16);
static_assert(sizeof(ModelVert) == 24 && sizeof(ModelVect) == 24);

// The body extension stored beside every body: the number offsets that make shared polygon,
// polygon-edge and edge numbers unique over the model, the real type of a body of type 30200, the
// texture wrapping word (0 or 99: automatic axes) and the four texture-axis vertices (+k a corner of
// the body found automatically, -k an extra vertex added for the axes, 0 unset).
struct ModelBext {
  int32_t gpgon, gpedg, gedge;
  int16_t realType;
  int16_t flags;
  int16_t wrap;
  int16_t reserved;
  int32_t coorRef[4];
};

// The attribute set stored with each body: what produced it (source 1 for plan elements, the
// element's type code and key, its story) and two values of the producer.
struct ModelVoca {
  uint16_t flags;
  int16_t source;
  int16_t attrWord;
  int16_t elemType;
  int16_t story;
  int16_t reserved;
  int32_t elemKey;
  int32_t valueA;
  int32_t valueB;
};

static_assert(sizeof(ModelBext) == 36 && offsetof(ModelBext, wrap) == 16 && offsetof(ModelBext, coorRef) == 20);
static_assert(sizeof(ModelVoca) == 24 && offsetof(ModelVoca, elemKey) == 12);

// Accessor callbacks: the out pointer is set and returned.
using GetBodyProc = ModelBody* (*)(ModelBody** out, int32_t ind);
using GetPgonProc = ModelPgon* (*)(ModelPgon** out, int32_t ind);
using GetPedgProc = int32_t* (*)(int32_t** out, int32_t ind);
using GetEdgeProc = ModelEdge* (*)(ModelEdge** out, int32_t ind);
using GetVertProc = ModelVert* (*)(ModelVert** out, int32_t ind);
using GetVectProc = ModelVect* (*)(ModelVect** out, int32_t ind);

// The primary arrays.
ModelBody* GetBody(ModelBody** out, int32_t ind);
ModelPgon* GetPgon(ModelPgon** out, int32_t ind);
int32_t* GetPedg(int32_t** out, int32_t ind);
ModelEdge* GetEdge(ModelEdge** out, int32_t ind);
ModelVert* GetVert(ModelVert** out, int32_t ind);
ModelVect* GetVect(ModelVect** out, int32_t ind);

// The current arrays: the primary ones, or the secondary ones while those are in use.
ModelBody* GetCurBody(ModelBody** out, int32_t ind);
ModelPgon* GetCurPgon(ModelPgon** out, int32_t ind);
int32_t* GetCurPedg(int32_t** out, int32_t ind);
ModelEdge* GetCurEdge(ModelEdge** out, int32_t ind);
ModelVert* GetCurVert(ModelVert** out, int32_t ind);
ModelVect* GetCurVect(ModelVect** out, int32_t ind);

ModelBext* GetBext(ModelBext** out, int32_t ind);
ModelVoca* GetVoca(ModelVoca** out, int32_t ind);

int32_t GetBodyNum();
int32_t GetBextNum();
int32_t GetVocaNum();
int32_t GetPgonNum();
int32_t GetPedgNum();
int32_t GetEdgeNum();
int32_t GetVertNum();
int32_t GetVectNum();
int32_t GetCurBodyNum();
int32_t GetCurPgonNum();
int32_t GetCurPedgNum();
int32_t GetCurEdgeNum();
int32_t GetCurVertNum();
int32_t GetCurVectNum();

// Starts the store afresh with one empty main model, its arrays in memory (tests and benchmarks).
void ResetModel3D();
// With on the current arrays become the secondary working copy (made when missing); off disposes it.
void SetSecondaryArrays(bool on);
bool HasSecondaryArrays();

// Appending to the primary arrays (or, with secondary set, to the current ones). Each returns the new
// element's absolute index, or -1111 when memory is short or there is no current model.
int32_t AddModelBody(bool secondary, const ModelBody* body);
int32_t AddModelPgon(bool secondary, const ModelPgon* pgon);
int32_t AddModelPedg(bool secondary, int32_t value);
int32_t AddModelEdge(bool secondary, const ModelEdge* edge);
int32_t AddModelVert(bool secondary, double x, double y, double z);
int32_t AddModelVect(bool secondary, double x, double y, double z);

int32_t AddModelBext(const ModelBext* bext);
int32_t AddModelVoca(const ModelVoca* voca);
// Appends to the current Bext array (the secondary one while it is in use).
int32_t AddCurBext(const ModelBext* bext);

// Cut a primary array back to n items: 0 <= n <= count, else -1111 and no change.
int16_t SetBodyNum(int32_t n);
int16_t SetBextNum(int32_t n);
int16_t SetVocaNum(int32_t n);
int16_t SetPgonNum(int32_t n);
int16_t SetPedgNum(int32_t n);
int16_t SetEdgeNum(int32_t n);
int16_t SetVertNum(int32_t n);
int16_t SetVectNum(int32_t n);

// The most items one primary array may hold; an append beyond it fails like a memory shortage, so a
// script cannot make the model grow without bound. The store's ceiling setting may lower it.
constexpr int32_t kMaxModelItems = 8 * 1024 * 1024;
// True when every primary array can take the given numbers of further items within the ceiling.
bool ModelHasRoom(int32_t bodies, int32_t pgons, int32_t pedgs, int32_t edges, int32_t verts, int32_t vects);

// The model's materials are its material list (model_lists.h, model_materials.h). Numbers are
// 1-based.
using m3d::GetUMATNum;

// The model record fields the geometry reads: the status byte, whose top bit marks a failure of the
// last store, and the folder that receives the scratch files of the model's big arrays.
uint8_t GetModelStatus();
void SetModelStatus(uint8_t status);
int16_t GetModelFolderRef();
void SetModelFolderRef(int16_t folderRef);

// For each listed edge (edgeBase + |entry|, 0 entries skipped), records pgon as its first polygon when
// that is still to be found (-2), else as its second when that is still to be found and the first is
// another polygon; a side marked open (-1) stays open. Returns the number of edges whose two sides
// were already taken by other polygons; -1111 for a negative pgon or no entries.
int32_t SetEdgePgons(int32_t pgon, int32_t edgeBase, int32_t count, const int32_t* entries,
                     GetEdgeProc getEdge);
// Offset from firstPgon of the first of count polygons, other than the one at offset skip, whose edge
// list (polygon edges pedgBase + first .. pedgBase + last) contains the relative edge number edge in
// either direction; -1 when none.
int32_t FindPgonOfEdge(int32_t edge, int32_t firstPgon, int32_t count, int32_t skip,
                       GetPgonProc getPgon, GetPedgProc getPedg, int32_t pedgBase);
