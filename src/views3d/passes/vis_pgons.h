// The visible-polygon pass: the model's polygons as view-space polygons in painter's order (the
// farthest first) in the projected polygon list (ohPgon, ohPver), which the shaded window painter
// and the polygon output read. The pass collects every drawable polygon of the projected model
// (split into pieces of fewer than 200 vertices), orders them by depth, comparing polygons whose
// depth ranges overlap by their planes and outlines and cutting a pair that cannot be ordered along
// the plane of one of them, and writes each polygon once its place is final.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geom/poly_types.h"

namespace hline {

// A projected polygon as the pass writes it (the 88-byte ohPgon record).
constexpr int16_t kVisPgonOwn = 0x1;        // the polygon itself, not a shadow piece lying on another
constexpr int16_t kVisPgonShadowed = 0x2;   // in shadow (wholly shadowed polygon, or a shadow piece)
constexpr int16_t kVisPgonScreened = 0x4;   // partly covered by a large front face
constexpr int16_t kVisPgonNormalised = 0x8; // its outline was normalised into pieces
struct VisPgonOut {
  int16_t flags;        // negative: not in use
  int16_t holeStarts;
  int16_t material;
  int16_t normalCode;   // packed normal (hline_bands.h PackNormalCode)
  int32_t first, last;  // ohPver range
  int32_t body, pgon;
  double box[4];        // min x, min y, max x, max y
  double plane[4];      // a, b, c, d: a x + b y + c z = d, c towards the viewer
};
static_assert(sizeof(VisPgonOut) == 88 && offsetof(VisPgonOut, first) == 8 && offsetof(VisPgonOut, box) == 24 &&
              offsetof(VisPgonOut, plane) == 56);

// A vertex of a projected polygon (the 24-byte ohPver record).
constexpr int16_t kVisVertHoleStart = 0x1;   // first vertex of an inner contour
constexpr int16_t kVisVertContourEnd = 0x2;  // last vertex of a contour (closes to its first)
constexpr int16_t kVisVertHiddenEdge = 0x4;  // the edge starting here is not drawn (hidden or soft)
constexpr int16_t kVisVertOnCut = 0x8;       // the edge starting here lies on a cutting plane
struct VisVertOut {
  int16_t flags;
  int16_t pen;  // the pen of the edge starting here
  int32_t zero;
  double x, y;
};
static_assert(sizeof(VisVertOut) == 24 && offsetof(VisVertOut, x) == 8);

// A collected polygon: the engine's description, its plane and the ordering's fields.
struct VisPgonRec : PolyDesc {
  double plane[4];
  int32_t body, pgon;
  int32_t groupKey;     // polygons with the same non-zero key are never ordered against each other
  int16_t normalCode;
  int32_t prev, next;   // the depth list
  int32_t source;       // the collected record a piece was cut from (itself for a collected one)
  int32_t movedAt;      // the output count at which the ordering last moved it to the head
  bool written;         // written, dropped or replaced by its pieces
  bool partly;          // partly covered by a screen polygon of its own group
  // The sun's shadow pieces lying on a polygon are written right after it (its shadow chain): the
  // polygon's first attached shadow (0 none yet, -1 the polygon takes none: it is wholly in shadow,
  // or is a shadow itself), and a shadow's next in its receiver's chain (0 the last).
  int32_t shadowFirst;
  int32_t shadowNext;
  int8_t shadowKind;    // kVisOwnPgon, kVisPlaneShadow or kVisAttachedShadow
};
constexpr int8_t kVisOwnPgon = 0;         // a polygon of the model
constexpr int8_t kVisPlaneShadow = 1;     // a shadow on a horizontal plane: ordered as a polygon of its own
constexpr int8_t kVisAttachedShadow = 2;  // a shadow on the model: in its receiving polygon's chain

// Runs the pass over the projected model into ohPgon/ohPver (emptied first): 0, -2222 on a user
// break (the list emptied) or -1111. text: the progress title. withShadows: the shadow bodies
// (type 30600) take part. Keeps request and state slot 10.
int16_t RunVisiblePgonPass(int16_t text, bool withShadows);

// ---- The changed-area update ----
//
// After a build that kept the model's bodies (the changed elements' old bodies dropped, their new
// ones appended after those the list was made from), the list is updated in the area the changed bodies covered and
// now cover instead of rebuilt: the records meeting the area are marked (flags bit 15); a kept
// body's marked record is replaced by its parts outside the area and a dropped body's records go
// (their places marked not in use), the list keeping its order; the polygons meeting the area are
// collected again, cut to it, ordered and appended. The kept parts and the new polygons never overlap on the screen, so the
// whole list stays a valid painter's order (a full repaint of it is right, not only the area's).

constexpr int16_t kVisNoUpdate = 0;    // nothing changed: the list stays
constexpr int16_t kVisAreaUpdate = 1;  // the polygons inside the area are collected again
constexpr int16_t kVisFullUpdate = 2;  // the list is rebuilt
// The kind of update and (for kVisAreaUpdate) its area (min x, min y, max x, max y): the boxes of
// the dropped bodies' records and of the new bodies; the records meeting the area are marked. A full update when shadows take part, for fewer than 10 bodies, for an
// empty list, one older than the model's last build or made under another projection or image size,
// with the perspective's cut copy of the model, when nothing tells the area, or when the area's x-y
// extent is above half the model's.
int16_t FindChangedArea(double area[4], bool withShadows);
// Updates the painter's-order list (clipped: the merged one) in its order: each record the area meets
// (or marked) replaced by its parts outside the area, a dropped body's records left out. The list is
// not written again before its first record with several parts outside: a record there the area
// does not meet keeps its place and vertices, one it meets takes its one part in its place (new
// vertices appended) or its place is marked not in use (flags 0xffff). From the first record with
// several parts on, the list is written again. When the vertices and places no record uses would
// outnumber the used ones (by 1000 vertices or 100 places), the whole list is written again without
// them. 0 or -1111.
int16_t KeepOutsideArea(bool clipped, const double area[4]);
// Sets the lists up for the update: emptied for a full one; both in access mode 3; for an area
// update the list written again as above. 0 or -1111.
int16_t PrepVisPgonLists(int16_t update, const double* area);
// Cuts collected record index to the area by the lines x = min x, max x, y = min y, max y where its
// box reaches past them; the piece inside replaces it (the record marked written). The index of what
// is left inside (index itself when it lay inside), 0 when nothing is.
int32_t ClipPgonToBox(int32_t index, const double area[4], std::vector<VisPgonRec>* recs,
                      std::vector<PolyVertex>* verts);
// What the last run of the pass that made the list did: kVisAreaUpdate or kVisFullUpdate, with its
// area and the number of polygons it collected. A run that found nothing changed (the window drawn
// again over the same model) keeps the list and leaves this as it was.
struct VisPgonUpdate {
  int16_t kind = kVisFullUpdate;
  double area[4] = {0, 0, 0, 0};
  int32_t collected = 0;
  int32_t serial = 0;   // the list this run made (counting runs that changed it)
  int32_t basedOn = 0;  // the list it started from (an area update); 0 for a full one
};
VisPgonUpdate GetLastVisPgonUpdate();

// ---- The steps, exposed for tests ----

// The pass's engine tolerances: PolyEps 0.0001 (0.00001 for a model below 0.01 in all axes), the
// two finer ones a tenth of it, PolyShortInv 50.
void SetVisPgonTolerances();
// Turns polygon pgon of body into a record (appended to recs) and its vertices (appended to verts,
// both 1-based with an unused element 0); false when the polygon is seen edge-on, skipped, or names
// an edge or vertex outside its body.
bool BuildPgonDesc(int32_t body, int32_t pgon, bool solid, std::vector<VisPgonRec>* recs,
                   std::vector<PolyVertex>* verts);
// The screen polygons of the pass: the first large face (status 0x100, at most 20 edges, no special
// material) of each wall and slab body (types 3100, 5413, 5423, 5456) whose x-y box reaches a fifth
// of the mean of those bodies', seen from the front and in front of the model's back fifth (a slab
// only near the top or bottom of the model the view looks at), meeting area (min x, min y, max x,
// max y; nil: anywhere); largest area times depth squared first, one inside an earlier one left out.
// None in a model of fewer than 10 bodies. They stay until FreeScreenPgons.
void CollectScreenPgons(const double* area);
int32_t CountScreenPgons();
void FreeScreenPgons();
// Whether a screen polygon of another body hides the collected polygon (lying in front of it, its box
// holding the polygon's and its outline the polygon's); a screen of the polygon's group sets *partly.
bool IsPgonScreened(const VisPgonRec& rec, const std::vector<PolyVertex>& verts, bool* partly);
// The same for the square of the body's view box at its front.
bool IsBodyScreened(int32_t body);
// Collects every drawable polygon of the projected model, leaving out bodies and polygons a screen
// polygon hides; 0, -2222 or -1111. With withShadows the sun's shadow polygons (shadow bodies) take
// part: cast onto the model (the option block's kind 0) each goes into the shadow chain of the
// polygon it lies on (the collected polygon of its group key; none: left out), cast onto a plane
// (kind 1) each is a polygon of its own.
// With area (min x, min y, max x, max y) only the polygons meeting it are collected, each cut to it.
int16_t CollectVisPgons(bool withShadows, std::vector<VisPgonRec>* recs, std::vector<PolyVertex>* verts,
                        const double* area = nullptr);
// Splits record index (and its pieces) until every piece has fewer than 200 vertices; the pieces are
// appended, the record marked written. 0 or -1111.
int16_t SplitLargePgon(int32_t index, std::vector<VisPgonRec>* recs, std::vector<PolyVertex>* verts);
// Orders the records and writes them to ohPgon/ohPver (appended): 0, -2222 on a user break.
int16_t OrderVisPgons(std::vector<VisPgonRec>* recs, std::vector<PolyVertex>* verts);
// How many cuts of one collected polygon the ordering makes before it leaves the polygon out.
constexpr int32_t kMaxVisCuts = 64;

}  // namespace hline
