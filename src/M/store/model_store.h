// The model store: the 3D model record (`Model3D`), the table of models with the current one, the
// header words of the current model (status slots, stamps, flags, boxes, text, body mark and start),
// and the secondary working copy of its arrays.
//
// Every model keeps its eight primary arrays (Body, Pgon, Pedg, Edge, Vert, Vect, Bext, Voca) as big
// arrays, paged to scratch files unless the store was started with arrays in memory. The record is an
// in-memory record: its handles and array headers are never written out.
//
// Without a current model (after `DropModel` of the current model 0, or before `InitModelStore`) the
// getters answer zeroed records and zero counts and every call that would change the model answers
// -1111, so a late caller damages nothing.
#pragma once

#include <cstdint>

#include "base/big_arrays.h"
#include "base/dyn_arrays.h"
#include "platform/toolbox/types.h"

namespace m3d {

// The primary arrays, in the order of the record and of the current-array table.
enum ModelArr : int16_t {
  kArrBody,
  kArrPgon,
  kArrPedg,
  kArrEdge,
  kArrVert,
  kArrVect,
  kArrBext,
  kArrVoca,
  kPrimaryArrs
};
// The secondary arrays mirror Body to Bext; Voca always stays primary.
constexpr int16_t kSecondaryArrs = 7;

// Status slots 1..18; slot 13 has no storage.
constexpr int16_t kModelSlots = 18;
// Data word values of a slot.
constexpr int16_t kSlotAbsent = 0;
constexpr int16_t kSlotDue = 4;
constexpr int16_t kSlotComplete = 8;

// Model flags.
constexpr uint16_t kModelSecondary = 0x0001;
constexpr uint16_t kModelFlag = 0x0100;
constexpr uint16_t kModelProjFailed = 0x2000;

// Body status bits beside kBodyDeleted (model_arrays.h).
constexpr uint16_t kBodyTemporary = 0x4000;
constexpr uint16_t kBodySharesRanges = 0x2000;  // ranges shared with an earlier body
constexpr uint16_t kBodyRangesShared = 0x1000;  // the earlier body whose ranges a later one reuses
constexpr uint16_t kBodyMode1 = 0x0004;
constexpr uint16_t kBodyOneSided = 0x0001;

// Body types.
constexpr int16_t kTypePlaceholder = 30100;
constexpr int16_t kTypeInBext = 30200;
constexpr int16_t kTypeLines = 30300;
constexpr int16_t kTypeShadow = 30500;
constexpr int16_t kTypeShadowLines = 30600;
constexpr int16_t kTypeDropOnRead = 30700;
constexpr int16_t kTypeNoBox = 30800;
constexpr int16_t kTypeRetired = 30900;
constexpr int16_t kTypeUnset = 32766;

constexpr int16_t kMaxModelIndex = 9999;
constexpr int32_t kModelTextBytes = 200;

struct Model3D {
  int16_t runWords[kModelSlots];
  int16_t dataWords[kModelSlots];
  char text[kModelTextBytes];
  int32_t deletedCount;
  double thirdBox[6];
  double redrawBox[6];
  // Build stamps: milliseconds of the monotonic clock (GetMsClock64), 0 for none.
  int64_t stamp;
  int64_t prevStamp;
  int64_t stampSlot3;
  int64_t stampSlots78;
  int64_t stampSlot10;
  int32_t bodyStart;
  uint16_t flags;
  int16_t snapshotRef;
  double box[6];     // xmin, xmax, ymin, ymax, zmin, zmax
  double limits[6];  // xmin, xmax, ymin, ymax, zmin, zmax
  int16_t folderRef;
  int16_t folderVol;
  int32_t folderId;
  int32_t bodyMark;
  uint8_t status;     // top bit: the last store failed
  BigArray prim[kPrimaryArrs];
  BigArray* cur[kPrimaryArrs];  // the current-array table
  BigArray* sec[kSecondaryArrs];  // separately allocated secondary headers, nil without
  BigArray rBody;     // made on demand (InitRBody): 8-byte records, one per body
  BigArray rVect;     // made on demand: 24-byte records
  DynArr colours;     // the colour list: 8-byte entries
  // The five model lists (model_lists.h), made by InitModelLists.
  DynArr textures;    // RTXT: texture records (model_textures.h), whose pixels the renderer fills
  DynArr lights;      // LGHT: the model's light sources (model_lights.h)
  DynArr umat;        // UMAT: the model's materials (UmatRec)
  DynArr ufil;        // UFIL: the fills its materials use (UfilRec)
  DynArr fides;       // FIDES: the raw fill records of the fills, byte by byte
  tb::Handle palette;
  // The model carried into the space of a view (view_arrays.h): a record per body, polygon, edge and
  // vertex, and ULGHT, a record per light.
  BigArray uBody, uPgon, uEdge, uVert;
  DynArr ulght;
  // The hidden-line work arrays (hidden_line_arrays.h): projected edges and vertices, the projected
  // and the clipped polygons with their vertices, the shading passes' polygon and triangle records;
  // the current polygon pair (ohPgon/ohPver or chPgon/chPver) and the per-body polygon ranges of a
  // pass.
  BigArray hEdge, hVert, ohPgon, ohPver, chPgon, chPver, hePgo, heTri;
  BigArray* hPgon;
  BigArray* hPver;
  DynArr bodyRanges;
  int32_t passCounter;  // passes of the view processing since the model was last reset
};

// One edge of a polygon projected into a plane (the point-in-polygon test of the 3D views): state,
// start point, direction and the reciprocal of its squared length (1e99 for an edge of no length).
struct PlanEdgeRec {
  int16_t state;
  double sx, sy;
  double dx, dy;
  double invLenSq;
};

// What the store needs of the layers above it, filled at start-up; nil entries do nothing.
struct ModelStoreHooks {
  // The user-break poll of long passes; true when the user asked to stop.
  bool (*userBreak)();
  // Reports error (item, number) of the error list 2005; -1111. Nil: the base report line.
  int16_t (*reportError)(int16_t item, int32_t number);
  // Where (x, y) lies against the polygon of the n edges inside box (xmin, ymin, xmax, ymax): 0
  // strictly inside, 1 outside, 2 on the boundary. Nil: the store's own crossing test.
  int16_t (*hitTestPolygon)(const double box[4], int32_t n, const PlanEdgeRec* edges, double x, double y);
  // The renderer's texture loading into the current model's (empty) texture list (the pixels it
  // gives the records are released by the store). Nil: the list stays empty.
  void (*loadTextures)();
  // The renderer's count of the progress steps of the shadow passes of lights first to last (light 0
  // is the sun); a light without shadows, or one whose pass is done while flag is clear, adds
  // nothing. Nil (until the renderer fills it): 0.
  int32_t (*countShadowLightSteps)(bool flag, int32_t first, int32_t last);
  // The renderer's loading of the pixels of the current model's textures (2..n, 1..n with fromFirst;
  // with background texture 1 as the background picture): the bytes loaded, or -1111. Nil: nothing
  // is loaded, 0.
  int64_t (*loadTexturePixels)(bool fromFirst, bool background);
};
// Reports error (item, number) of list 2005 through the hook; -1111.
int16_t ReportStoreError(int16_t item, int32_t number);
void SetModelStoreHooks(const ModelStoreHooks* hooks);
const ModelStoreHooks& GetModelStoreHooks();

using ModelPaletteProc = void (*)(tb::Handle palette);
struct BodyCtx;
using ModelCopyProc = int16_t (*)(int32_t index, BodyCtx* ctx);

// ---- The model table ----

// Installs the callbacks and the in-memory flag, allocates the temporary arrays' headers
// (temp_arrays.h) and creates model 0; 0 or -1111.
int16_t InitModelStore(ModelPaletteProc disposeProc, ModelCopyProc copyProc, bool inMemory);
// Disposes every model (highest index first) and the table.
void ReleaseModelStore();
// The store-wide choice between big arrays held whole in memory and arrays paged to scratch files,
// set once when the store starts.
void SetBigArrInMemory(bool inMemory);
void GetBigArrInMemory(uint8_t* inMemory);
int16_t NewModelEntry(int16_t index);
// 0; -1111 for a bad index or a failed creation (model 0 then current); -2222 when the model does not
// exist and create is false (nothing changes).
int16_t SelectModel(int16_t index, bool create);
void DropModel(int16_t index);
int16_t GetModelCount();
int16_t GetCurModelIndex();
// The current model; nil when there is none.
Model3D* CurModel();
// The record of model entry index; nil outside the table or for an empty entry.
Model3D* GetModelEntry(int16_t index);
// Gives the model's palette to the dispose callback and clears it.
void DisposeModelPalette(Model3D* m);
int16_t VisitModel(int16_t index);
int16_t VisitModelAlso(int16_t index);
void ClearModel(bool withAttrs);
void DisposeCurModel();
void DisposeModelArrays();
int16_t NullModelProc(int32_t index, BodyCtx* ctx);
ModelCopyProc GetModelCopyProc();
// Writes out the pages of every array of the current model whose access window is empty.
// Writes out and releases the pages of the current model's arrays whose access window is empty, until
// limit bytes are freed (-1: all of them); freed (may be nil) receives the bytes. 0, or -1111 without a
// current model.
int16_t PageOutModel(int32_t limit, int32_t* freed);
void PageOutAllArrays();

// The most items one array of a model may hold (a setting): a reservation beyond it fails, so a
// runaway script cannot grow the model without bound.
void SetModelItemCeiling(int32_t items);
int32_t GetModelItemCeiling();
// How many reservations the ceiling has refused since the store started: a run that sees it grow
// tells the user that the 3D model is too large, naming the part that ran.
int32_t GetCeilingRefusals();

// ---- Header words of the current model ----

int16_t GetModelSlot(int16_t slot);
void SetModelSlot(int16_t slot, int16_t value);
int16_t GetSlotRun(int16_t slot);
void SetSlotRun(int16_t slot, int16_t value);
bool IsSlotPresent(int16_t slot);
bool IsSlotStampOld(int16_t slot);
void ClearSlot3Stamp();
bool IsSlot3StampCurrent();
void SaveModelSlots(int16_t* dataCopy, int16_t* runCopy);
void RestoreModelSlots(const int16_t* dataCopy, const int16_t* runCopy);
void SaveRestoreSlots(bool save);
void ClearViewSlots();
void SaveViewSlots();
void RestoreViewSlots();
void ResetModelHeader();
bool HasSecondary();
void SetSecondaryFlag(bool on);
bool GetModelFlag();
void SetModelFlag(bool on);
bool TestModelFlags(uint16_t mask);
void SetModelFlags(uint16_t mask);
void ClearModelFlags(uint16_t mask);
// The passes of the view processing since the model was last reset.
int32_t GetPassCounter();
void CountModelPass();
void ClearPassCounter();
int32_t GetBodyStart();
void SetBodyStart(int32_t n);
void GetModelText(char* dst, int32_t* len);
void SetModelText(const char* src, int32_t len);
void ClearDeletedCount();
void CountDeletedBody();
int32_t GetDeletedCount();
void SetModelStamp(int64_t stamp);
int64_t GetModelStamp();
void ClearModelStamps();
// The lowest build stamp of the kept models (0 when none has one) and the current model's stamp.
void GetOldestStamp(int64_t* oldest, int64_t* current);
// The highest build stamp of the models (0 when none has one): a change logged later must bear a
// later stamp, even within the same millisecond.
int64_t GetNewestStamp();
void GetModelBox(double* xmin, double* xmax, double* ymin, double* ymax, double* zmin, double* zmax);
void SetModelLimits(const double box[6]);
void GetModelLimits(double box[6]);
void SetRedrawBox(const double box[6]);
void GetRedrawBox(double box[6]);
void MarkBodies();
int32_t GetBodyMark();
int32_t GetLastBody();

// ---- Arrays of the current model ----

// The primary array kind, or the current one (the secondary array while those are in use); nil
// without a current model.
BigArray* PrimArr(ModelArr kind);
BigArray* CurArr(ModelArr kind);
// Element size of each primary array.
int16_t ModelElemSize(ModelArr kind);
// Creation capacity of a primary array for a capacity multiplier (5 for model 0, 1 for the others);
// multiplier 0 gives 2.
int32_t ModelArrCapacity(ModelArr kind, int16_t multiplier);
// The bytes the eight primary arrays of the current model hold: each array's capacity times its
// element size (64-bit sum). 0 without a current model.
int64_t GetModelArrMem();

// ---- Creating the arrays of the current model ----

// A big array of the current model: InitBigArr, its scratch file (when paged) going into the
// model's scratch folder. 0, or the big array's code.
int16_t InitModelBigArr(BigArray* arr, int32_t capacity, int16_t elemSize, int16_t nameIdx, bool inMemory);
// Body to Voca with the capacities for the multiplier; 0, or -1111 at the first failure (the arrays
// made stay for the model's disposal).
int16_t NewPrimaryArrays(int16_t multiplier);
// Through the current-array table, whose first seven entries name separate headers: Body and Bext
// copied from the primary ones, fresh Pgon to Vect. 0 or -1111.
int16_t NewSecondaryArrays();
// rVect (room for 1200) and rBody (room for n + 1); 0 or -1111.
int16_t NewRenderArrays(int32_t n);

// ---- Secondary arrays ----

int16_t BeginSecondary();
int16_t SyncSecondary(bool* fresh);
// Folds the whole working copy into the primary arrays (the primary polygons' extra data is freed:
// the working copy's polygons hold their own copies).
void EndSecondary();
// Folds the bodies of the current generation step (from the body start) from the working copy into
// the primary arrays: the primary arrays are cut back to before the step, the working copy's bodies
// and elements of the step are appended, and their ranges moved to their new places. With
// disposeAfter the working copy is then disposed, else cut back to before the step.
void FoldStepIntoPrimary(bool disposeAfter);
void DisposeSecondary(bool keepPgonData);
// Cuts the working copy back to before the current generation step; the data of its polygons there is
// freed.
void TruncateSecondary();

// ---- Textures ----
// The current model's texture list (RTXT, 96-byte records RtxtRec of model_textures.h, 1-based).
constexpr int32_t kTextureRecBytes = 96;
int32_t GetRTXTNum();
// Record i (nil outside 1..count); valid until the list next grows.
void* GetRTXT(int32_t i);
// Appends a record (nil: zeroed): its index, or -1111.
int32_t AddRTXT(const void* rec);
// on: the model's texture list is put aside for a new empty one, which the renderer's loading fills
// (whatever the loading gives, 0); -1111 (the list put back) when none can be made. off: the
// pixels of the temporary list are released, the list freed and the one put aside comes back.
int16_t UseTemporaryTextures(bool on);

// ---- Lights ----
// The current model's light list (LGHT, 64-byte records, 1-based; model_lights.h reads and fills it).
constexpr int32_t kLightRecBytes = 64;

// ---- Polygon extra data ----
// A polygon's extra data is an index into a side table of the store (0 none), so records copied in
// from a file or a cache can never name memory: such records get 0.
int32_t NewPgonExtra(tb::Handle data);
tb::Handle GetPgonExtra(int32_t index);
// Disposes the data of one index and frees the index.
void FreePgonExtra(int32_t index);
void FreePgonData();
void FreeCurPgonData();
void ForgetPgonData(int32_t from);

}  // namespace m3d
