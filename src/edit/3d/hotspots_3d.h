// Element hotspots in the 3D window: every wall, column, door, window, object, lamp and slab gets a
// set of numbered 3D points and edges computed from its record, projected into the window. One
// collector serves six purposes chosen by flags: registering them in the snap grid, removing them,
// drawing selection marks at them, the element's 3D box, a test against a selection area, and
// finding one numbered hotspot.
//
// The key of a point or edge is a SelItem: the element's item kind (wall 1, window 5, door 8, object
// 10, lamp 39, slab vertices 11 and edges 12, column 52), the hotspot's number as its sub-index and
// the element index. Points land in the list once per pixel (a pixel hash, so growth stays linear).
//
// The 3D window's redraw, picking and editing commands are not built: the window will call
// Register3DHotspots from its redraw; until then the model's bodies are registered only when asked.
#pragma once

#include <cstdint>

#include "database/element_tables.h"
#include "database/sel_item.h"
#include "geom/elem_edges.h"
#include "geom/geom_types.h"
#include "platform/toolbox/quickdraw_types.h"

constexpr int16_t kCollectRegister = 1;
constexpr int16_t kCollectRemove = 2;
constexpr int16_t kCollectMarks = 4;
constexpr int16_t kCollectBox = 8;
constexpr int16_t kCollectHitTest = 16;
constexpr int16_t kCollectFind = 32;

// 0, or -1111 when the index is outside its table or the element is deleted (or a slab's polygon
// cannot be read).
int16_t CollectElem3DPoints(ElemTypeCode type, int32_t ind, int16_t flags);

// The bodies of the model registered (full: all of them, the snap grid emptied for rect first;
// otherwise those added since the last registration, and those changed lose their hotspots once).
int16_t Register3DHotspots(const tb::Rect* rect, bool full);
// Asks the next registration to be a full one.
void Request3DHotspotRebuild();
// Sets the selected flags of the elements behind the model's bodies: every usable one (all), or those
// of the current tool's type.
void SelectElemsBy3DBodies(bool all);
// The same for a given tool's element type (toolType: ToolToTypeCode of the tool).
void SelectElemsBy3DBodiesOf(bool all, int16_t toolType);
// A hotspot of the element lies in the area (tested in view coordinates with the area kind's mode).
bool Elem3DHitsSelArea(ElemTypeCode type, int32_t ind, const AreaShape* area, int16_t mode);
// Extends box (model) and viewBox (view coordinates) by the element's hotspots; either may be null.
bool GetElem3DBox(ElemTypeCode type, int32_t ind, Box3D* box, Box* viewBox);
// The hotspot numbered num of the element, in model coordinates; false when it has none such.
bool Find3DHotspot(ElemTypeCode type, int32_t ind, int16_t num, Coord3D* out);
// The element type code and index of a body; false for bodies that stand for no usable element.
bool GetBodyElem(int32_t body, ElemTypeCode* type, int32_t* ind);

void Init3DEditState();
int16_t Quit3DEditState();
// The start-up: the state cleared, the database's model selection hooks and the selection marks'
// point collection of the 3D window filled.
void Install3DEditHooks();

// What the last collection put into its lists before they were handed on (tests and benchmarks).
struct Collect3DCounts {
  int32_t points;
  int32_t edges;
};
Collect3DCounts Last3DCollectCounts();
