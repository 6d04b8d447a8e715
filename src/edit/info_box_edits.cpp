#include "edit/info_box_edits.h"

#include <cmath>
#include <cstring>
#include <algorithm>
#include <initializer_list>
#include <vector>

#include "base/handle_utils.h"
#include "base/node_checksums.h"
#include "base/tools_typesets.h"
#include "base/wall_side_offsets.h"
#include "database/elem_links.h"
#include "database/element_tables.h"
#include "database/groups.h"
#include "database/heap_blocks.h"
#include "database/opening_chain.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/table_reads.h"
#include "database/undo_log.h"
#include "dimensions/ang_dims.h"
#include "dimensions/dim_services.h"
#include "dimensions/dim_texts.h"
#include "edit/edit_command_services.h"
#include "edit/elem_dup.h"
#include "edit/wall_ends.h"
#include "geom/angles_arcs.h"
#include "geom/elem_extents.h"
#include "geom/wall_geometry.h"
#include "plandraw/plan_draw_services.h"
#include "plandraw/selection_marks.h"
#include "settings/default_settings.h"
#include "database/edit_rights.h"
#include "shell/main_loop.h"
#include "walls/wall2_links.h"
#include "walls/wall_link_services.h"
#include "windows/window_list.h"
#include "windows/window_updates.h"

namespace {

constexpr int16_t kUndoNameBase = 500;
constexpr int16_t kInfoBoxEditsSetNextLink = 1221;  // DimElem field code: the next point of the chain
constexpr double kMoveEps = 1e-9;       // a reference line moved by less stays where it is

template <typename T>
T ReadRec(ElemTypeCode type, int32_t ind) {
  T rec;
  std::memcpy(&rec, GetElemRec(type, ind), sizeof rec);
  return rec;
}


void DrawMode(ElemTypeCode type, int32_t ind, bool erase) {
  const uint8_t was = EraseMode();
  EraseMode() = erase ? 1 : 0;
  DrwElem(type, ind);
  EraseMode() = was;
}

// A selection entry the edit may change: one of the row's types, in its table, live, editable by the
// user and in no group in force.
bool Qualifies(const SelItem& item, std::initializer_list<ElemTypeCode> types, ElemTypeCode* type) {
  if (item.kind == 0) return false;
  const ElemTypeCode t = KindToTypeCode(item.kind);
  bool ofRow = false;
  for (ElemTypeCode r : types) ofRow = ofRow || r == t;
  if (!ofRow || item.index < 1 || item.index > CountOf(t)) return false;
  if (GetElemRec(t, item.index)->state <= 0) return false;
  if (CheckElemEditRight(t, item.index, 2, false) != kEditRightOk) return false;
  if (GetElemTopGroup(t, item.index) != 0) return false;
  *type = t;
  return true;
}

// The copy takes the old element's place: its index map slot, which the step's end reads to carry
// the selection over (RenumberSelList), and its selected flag.
void MapToCopy(ElemTypeCode type, int32_t oldInd, int32_t newInd) {
  MapElemIndex(type, oldInd, newInd);
  if (IsElemSelFlagged(type, oldInd)) {
    SetElemSelFlag(type, oldInd, false);
    SetElemSelFlag(type, newInd, true);
  }
}

// build stores into slot newInd a copy of element oldInd with the new value, with copies of the
// records it owns; false when something could not be made (the caller then frees what the slot
// holds). differs tells whether an element's value differs from the new one.
using BuildCopy = bool (*)(ElemTypeCode type, int32_t oldInd, int32_t newInd, const void* value);
using Differs = bool (*)(ElemTypeCode type, int32_t ind, const void* value);

void RemoveOld(ElemTypeCode type, int32_t ind) {
  switch (type) {
    case kLineType: RmveLine(ind); break;
    case kArcType: RmveArc(ind); break;
    case kCircType: RmveCirc(ind); break;
    case kSplineType: RmveSpline(ind); break;
    case kWordType: RmveWord(ind); break;
    case kRadDimType: RmveRadDim(ind); break;
    case kAngDimType: RmveAngDim(ind); break;
    case kDimType: RmveDim(ind); break;
    case kHatchType: RmveHatch(ind); break;
    case kWallType: RmveWall(ind); break;
    case kWall2Type: RmveWall2(ind); break;
    case kColuType: RmveColu(ind); break;
    default: break;
  }
}

// Frame of the edits that replace each changed element by a changed copy inside one undo step: the
// copy is built and stored, the old element erased and removed, the copy logged and drawn, and the
// selection moved to the copy. A copy that cannot be made ends the loop and the whole step is
// undone.
// make, when given, makes the copy in a slot of its own instead of build (its index, 0 on failure
// with nothing of it left). The undo name is 500 + code unless name is given.
using MakeCopy = int32_t (*)(ElemTypeCode type, int32_t oldInd, const void* value);

void ReplaceSelected(int16_t code, std::initializer_list<ElemTypeCode> types, const void* value, Differs differs,
                     BuildCopy build, MakeCopy make = nullptr, int16_t undoName = 0) {
  if (SelListCount() == 0) return;
  const int16_t name = undoName != 0 ? undoName : static_cast<int16_t>(kUndoNameBase + code);
  ClearMemFullFlag();
  HideSelMarks();
  BegUndoStep(name);
  const int32_t n = SelListCount();
  for (int32_t pos = 1; pos <= n; ++pos) {
    SelItem item{};
    ElemTypeCode type = 0;
    if (!GetSelItem(pos, &item) || !Qualifies(item, types, &type)) continue;
    if (!differs(type, item.index, value)) continue;
    const int16_t logCode = type == kCircType ? static_cast<int16_t>(kCircChange) : code;
    const int32_t newInd = make != nullptr ? make(type, item.index, value) : NewElemIndOfType(type);
    if (newInd == 0) {
      SetMemFullFlag();
      break;
    }
    if ((make == nullptr && !build(type, item.index, newInd, value)) || MemFullFlag() != 0) {
      // The half-made copy and what it owns go for good; the step is rolled back below.
      FreeRemovedElem(logCode, newInd);
      SetMemFullFlag();
      break;
    }
    DrawMode(type, item.index, true);
    RemoveOld(type, item.index);
    LogElemChange(logCode, newInd);
    if (type == kWallType) JoinWallNodes(newInd, 1, 0);  // its connections are made anew
    if (type == kWall2Type) UpdWall2Links(newInd, 1, 0);
    DrawMode(type, newInd, false);
    MapToCopy(type, item.index, newInd);
  }
  // The step's end carries the selection over to the copies and disposes of the step's flags and
  // maps; a step that ran out of memory beeps and is undone whole (the selection is emptied with it).
  EndUndoStep(name);
}

// ---- Arrows of lines, arcs and splines ----

int32_t ArrowOf(ElemTypeCode type, int32_t ind) {
  switch (type) {
    case kLineType: return ReadRec<Line>(type, ind).arrow;
    case kArcType:
    case kCircType: return ReadRec<Arc>(type, ind).arrow;
    case kSplineType: return ReadRec<Spline>(type, ind).arrow;
    default: return 0;
  }
}

// The arrow kind of an element: that of its live Arrow record, 0 without one.
uint8_t ElemArrowKind(ElemTypeCode type, int32_t ind) {
  const int32_t a = ArrowOf(type, ind);
  if (a < 1 || a > CountOf(kArrowType)) return 0;
  const int8_t s = GetElemRec(kArrowType, a)->state;
  return s >= 1 && s <= 3 ? static_cast<uint8_t>(s) : 0;
}

int16_t ToolOfType(ElemTypeCode type) {
  return type == kLineType ? 21 : type == kSplineType ? 23 : 22;
}

bool ArrowDiffers(ElemTypeCode type, int32_t ind, const void* value) {
  return ElemArrowKind(type, ind) != *static_cast<const uint8_t*>(value);
}

// A new Arrow record of the kind from the element's arrow block (its own Arrow record, or the tool's
// block when it has none); 0 for kind 0, -1 when it cannot be made.
int32_t NewArrowOfKind(ElemTypeCode type, int32_t ind, uint8_t kind) {
  if (kind == 0) return 0;
  Arrow block{};
  const int32_t own = ArrowOf(type, ind);
  if (own >= 1 && own <= CountOf(kArrowType)) {
    block = ReadRec<Arrow>(kArrowType, own);
  } else if (const Arrow* t = GetToolArrowBlock(ToolOfType(type)); t != nullptr) {
    block = *t;
  }
  block.head.state = static_cast<int8_t>(kind);
  const int32_t made = NewArrowFromLine(&block, false);
  return made > 0 ? made : -1;
}

bool BuildArrowCopy(ElemTypeCode type, int32_t oldInd, int32_t newInd, const void* value) {
  const uint8_t kind = *static_cast<const uint8_t*>(value);
  switch (type) {
    case kLineType: {
      Line c = ReadRec<Line>(type, oldInd);
      c.arrow = NewArrowOfKind(type, oldInd, kind);
      if (c.arrow < 0) return false;
      PutLineRec(newInd, &c);
      return true;
    }
    case kArcType:
    case kCircType: {
      Arc c = ReadRec<Arc>(type, oldInd);
      c.arrow = NewArrowOfKind(type, oldInd, kind);
      if (c.arrow < 0) return false;
      if (type == kArcType) {
        PutArcRec(newInd, &c);
      } else {
        PutCircRec(newInd, &c);
      }
      return true;
    }
    case kSplineType: {
      Spline c = ReadRec<Spline>(type, oldInd);
      DupBezierMemo(&c.bezier);
      if (c.bezier == 0) return false;
      c.arrow = NewArrowOfKind(type, oldInd, kind);
      const bool ok = c.arrow >= 0;
      if (!ok) c.arrow = 0;
      PutSplineRec(newInd, &c);  // stored either way, so that a failed copy is freed with its points
      return ok;
    }
    default: return false;
  }
}

// ---- Text alignment ----

bool JustDiffers(ElemTypeCode type, int32_t ind, const void* value) {
  return ReadRec<Word>(type, ind).just != *static_cast<const int16_t*>(value);
}

bool BuildWordCopy(ElemTypeCode type, int32_t oldInd, int32_t newInd, const void* value) {
  Word c = ReadRec<Word>(type, oldInd);
  if (c.text != 0) {
    DupTextMemo(&c.text);
    if (c.text == 0) return false;
  }
  c.just = *static_cast<const int16_t*>(value);
  PutWordRec(newInd, &c);
  return true;
}

// A copy of a note for a new owner; 0 when it cannot be made.
int32_t CopyNoteTo(int32_t note, int32_t owner) {
  if (note < 1 || note > CountOf(kNoteType)) return 0;
  const int32_t ind = NewNoteInd();
  if (ind == 0) return 0;
  Note n = ReadRec<Note>(kNoteType, note);
  n.owner = owner;
  PutNoteRec(ind, &n);
  return ind;
}

// ---- Radial dimensions ----

bool RadOptionDiffers(ElemTypeCode type, int32_t ind, const void* value) {
  return (ReadRec<RadDim>(type, ind).hasPt4 != 0) != (*static_cast<const uint8_t*>(value) != 0);
}

bool BuildRadDimCopy(ElemTypeCode type, int32_t oldInd, int32_t newInd, const void* value) {
  RadDim c = ReadRec<RadDim>(type, oldInd);
  const int32_t note = c.note;
  c.note = note > 0 ? CopyNoteTo(note, newInd) : 0;
  c.hasPt4 = *static_cast<const uint8_t*>(value) != 0 ? 1 : 0;
  UpdRadDimBox(&c);
  PutRadDimRec(newInd, &c);
  return note <= 0 || c.note != 0;
}

// ---- Angle dimensions ----

bool AngDirDiffers(ElemTypeCode type, int32_t ind, const void* value) {
  return (ReadRec<AngDim>(type, ind).belowPi != 0) != (*static_cast<const uint8_t*>(value) != 0);
}

// The other angle between the same legs: the two leg senses flip and the arc measures 2 pi minus the
// old angle; the geometry, the value text and its place follow.
bool BuildAngDimCopy(ElemTypeCode type, int32_t oldInd, int32_t newInd, const void* value) {
  const AngDim old = ReadRec<AngDim>(type, oldInd);
  AngDim c = old;
  const int32_t note = c.noteInd;
  c.noteInd = note > 0 ? CopyNoteTo(note, newInd) : 0;
  c.belowPi = *static_cast<const uint8_t*>(value) != 0 ? 1 : 0;
  c.leg1Sense = c.leg1Sense != 0 ? 0 : 1;
  c.leg2Sense = c.leg2Sense != 0 ? 0 : 1;
  c.angle = kTwoPi - c.angle;
  // Legs that no longer cross leave the arc and the text where they are.
  const bool geom = UpdAngDimGeom(&old, &c, false);
  if (c.noteInd > 0) {
    Note n = ReadRec<Note>(kNoteType, c.noteInd);
    FormatAngValue(&n, c.angle);
    if (geom) {
      PlaceAngDimArc(&c, &n);
      PlaceAngDimText(&c, &n);
    }
    PutNoteRec(c.noteInd, &n);
  }
  UpdAngDimBox(&c);
  PutAngDimRec(newInd, &c);
  return note <= 0 || c.noteInd != 0;
}

// ---- Linear dimensions: the chain mode ----

bool DimModeDiffers(ElemTypeCode type, int32_t ind, const void* value) {
  return ReadRec<Dim>(type, ind).chainMode != *static_cast<const uint8_t*>(value);
}

// The dimension with a copy of its chain of points and their notes; the copy's points name the
// copy as their dimension. The points are those the dimension shows (each live point once, in chain
// order); the first copy's counter is the number of points copied.
bool BuildDimCopy(ElemTypeCode type, int32_t oldInd, int32_t newInd, const void* value) {
  Dim c = ReadRec<Dim>(type, oldInd);
  const std::vector<int32_t> points = DimChainPointList(c.firstDimElem);
  c.firstDimElem = 0;
  c.chainMode = *static_cast<const uint8_t*>(value);
  PutDimRec(newInd, &c);
  if (points.size() < 2) return false;
  int32_t prevCopy = 0;
  for (const int32_t e : points) {
    DimElem d = ReadRec<DimElem>(kDimElemType, e);
    const int32_t ci = NewDimElemInd();
    if (ci == 0) return false;
    const int32_t n1 = d.note1, n2 = d.note2;
    d.note1 = n1 > 0 ? CopyNoteTo(n1, ci) : 0;
    d.note2 = n2 > 0 ? CopyNoteTo(n2, ci) : 0;
    const bool ok = (n1 <= 0 || d.note1 != 0) && (n2 <= 0 || d.note2 != 0);
    d.dim = newInd;
    d.nextLink = 0;
    if (prevCopy != 0) {
      d.prevLink = prevCopy;
      d.prevLink2 = prevCopy;
    } else {
      d.prevLink = -static_cast<int32_t>(points.size());
    }
    PutDimElemRec(ci, &d);
    if (prevCopy != 0) {
      SetDimElemField(prevCopy, kInfoBoxEditsSetNextLink, &ci);
    } else {
      Dim* nd = reinterpret_cast<Dim*>(GetDimRec(newInd));
      nd->firstDimElem = ci;
      UpdElemCheckSum(nd, false);
    }
    prevCopy = ci;
    if (!ok) return false;
  }
  RecalcDimChain(newInd);
  UpdDimTexts(newInd, 3);
  return true;
}

// ---- Fills: the area text switched off or on ----

bool AreaOffDiffers(ElemTypeCode type, int32_t ind, const void* value) {
  return (ReadRec<Hatch>(type, ind).hideArea != 0) != (*static_cast<const uint8_t*>(value) != 0);
}

bool BuildHatchCopy(ElemTypeCode type, int32_t oldInd, int32_t newInd, const void* value) {
  Hatch c = ReadRec<Hatch>(type, oldInd);
  const int32_t note = c.areaNote, label = c.label;
  c.areaNote = 0;
  c.label = 0;
  if (c.poly.poly != 0) CopyPoly(&c.poly.poly);
  bool ok = c.poly.poly != 0;
  if (ok && note > 0) ok = (c.areaNote = CopyNoteTo(note, newInd)) != 0;
  if (ok && label > 0) ok = (c.label = DupLabel(label, newInd, 0, true)) != 0;
  const bool off = *static_cast<const uint8_t*>(value) != 0;
  c.hideArea = off ? 1 : 0;
  c.value205 = 0.0;
  if (off) {
    c.textPt = Coord{0.0, 0.0};
  } else if (ok) {
    // The area text goes to the centre of the fill's own extent (the box without the text point).
    c.head.state = 1;
    c.hideArea = 1;
    UpdHatchBox(&c);
    c.textPt = Coord{(c.box.xMin + c.box.xMax) / 2.0, (c.box.yMin + c.box.yMax) / 2.0};
    c.hideArea = 0;
    UpdHatchBox(&c);
  }
  PutHatchRec(newInd, &c);
  return ok;
}

// ---- Walls: the reference kind ----

bool RefKindDiffers(ElemTypeCode type, int32_t ind, const void* value) {
  // The reference kind is the wall's side byte (skinOrder).
  const uint8_t old = ReadRec<Wall>(type, ind).skinOrder;
  const uint8_t picked = *static_cast<const uint8_t*>(value);
  return old != picked && !(old == 3 && picked == 2);
}

// A point of the reference line moved by s to its left: along the normal (-dy, dx) of a straight
// wall, radially for a curved one.
Coord MoveLeftOf(const Coord& p, double dirX, double dirY, double arcAngle, bool curved, const Coord& centre,
                 double s) {
  if (!curved) return Coord{p.x - dirY * s, p.y + dirX * s};
  const double dx = centre.x - p.x, dy = centre.y - p.y;
  const double r = std::hypot(dx, dy);
  if (r < 1e-9) return p;
  const double k = (arcAngle > 0.0 ? s : -s) / r;
  return Coord{p.x + dx * k, p.y + dy * k};
}

Coord MoveLeft(const Coord& p, const Wall& w, bool curved, const Coord& centre, double s) {
  return MoveLeftOf(p, w.dirX, w.dirY, w.arcAngle, curved, centre, s);
}

// A new node at pos for one wall; 0 when it cannot be made.
int32_t NewNodeAt(int32_t like, const Coord& pos) {
  const int32_t ind = NewNodeInd();
  if (ind == 0) return 0;
  Node n{};
  ReadNodeRec(like, &n);
  n.pos = pos;
  n.useCount = 1;
  PutNodeRec(ind, &n);
  return ind;
}

// The wall with the new reference kind. Its faces stay where they are: the reference line moves by
// the difference between the side offsets of the old and the new kind (new nodes at its ends when it
// moves). The copy takes copies of the wall's openings, gables and label.
bool BuildWallCopy(ElemTypeCode type, int32_t oldInd, int32_t newInd, const void* value) {
  const Wall old = ReadRec<Wall>(type, oldInd);
  Wall c = old;
  const uint8_t kind = *static_cast<const uint8_t*>(value);
  const double side = GetWallSideOffs(old.skinOrder, old.thick, old.offset);
  const double newOffset = GetWallSideOffsNeg(kind, old.thick, side);
  const double shift = old.offset - newOffset;
  c.skinOrder = kind;
  c.offset = newOffset;
  c.label = 0;
  c.begNode = 0;
  c.endNode = 0;
  // The copy still names the old chains: the duplication copies them onto it.
  PutWallRec(newInd, &c);
  bool ok = old.label <= 0 || (c.label = DupLabel(old.label, newInd, 0, true)) != 0;
  if (ok) PutWallRec(newInd, &c);
  if (ok) DupWallOpenings(newInd, false, true, kDoorKind);
  if (ok && MemFullFlag() == 0) DupWallOpenings(newInd, false, true, kWindKind);
  if (ok && MemFullFlag() == 0) DupGables(newInd, 0, false);
  const Wall stored = ReadRec<Wall>(kWallType, newInd);
  c.firstDoor = ok ? stored.firstDoor : 0;
  c.firstWind = ok ? stored.firstWind : 0;
  c.firstGable = ok ? stored.firstGable : 0;
  ok = ok && MemFullFlag() == 0;
  const int32_t nodes = CountOf(kNodeType);
  const bool nodesOk = old.begNode >= 1 && old.begNode <= nodes && old.endNode >= 1 && old.endNode <= nodes;
  if (ok && nodesOk && std::fabs(shift) >= kMoveEps) {
    const Coord beg = NodePos(old.begNode);
    const Coord end = NodePos(old.endNode);
    Coord centre{};
    const bool curved = std::fabs(old.arcAngle) >= 0.0001 && CalcArcCenter(&beg, &end, old.arcAngle, &centre);
    c.begNode = NewNodeAt(old.begNode, MoveLeft(beg, old, curved, centre, shift));
    c.endNode = c.begNode != 0 ? NewNodeAt(old.endNode, MoveLeft(end, old, curved, centre, shift)) : 0;
    if (c.endNode == 0) {
      // A lone new node is given up again.
      if (c.begNode != 0) UpdNodesCheckSum(c.begNode, 0, -1, nullptr);
      c.begNode = 0;
      ok = false;
    }
  } else if (ok) {
    c.begNode = old.begNode;
    c.endNode = old.endNode;
    UpdNodesCheckSum(c.begNode, c.endNode, 1, nullptr);
  }
  ok = ok && MemFullFlag() == 0;
  if (!ok) {
    // The copy is freed by the caller; the nodes it used are given back here.
    UpdNodesCheckSum(c.begNode, c.endNode, -1, nullptr);
    c.begNode = 0;
    c.endNode = 0;
  }
  PutWallRec(newInd, &c);
  return ok;
}

// ---- The reference kind of walls of the second type ----

bool Wall2RefKindDiffers(ElemTypeCode type, int32_t ind, const void* value) {
  const uint8_t old = ReadRec<Wall2>(type, ind).refKind;
  const uint8_t picked = *static_cast<const uint8_t*>(value);
  return old != picked && !(old == 3 && picked == 2);
}

// The outline vertices that start the faces, by reference kind: kinds 1 and 3 start the first face at
// vertex 1, the others at 3; the reference line lies on a face only when both ends' offsets put it
// there.
void SetWall2FaceVertices(Wall2* w) {
  const bool first = w->refKind == 1 || w->refKind == 3;
  constexpr double kOnFace = 0.0001;
  if (std::fabs(w->begOffset) < kOnFace && std::fabs(w->endOffset) < kOnFace) {
    w->refFaceVertex = 1;
  } else if (std::fabs(w->begOffset + w->begThick) < kOnFace && std::fabs(w->endOffset + w->endThick) < kOnFace) {
    w->refFaceVertex = 3;
  } else {
    w->refFaceVertex = first ? -1 : -3;
  }
  w->faceVertex1 = first ? 1 : 3;
  w->faceVertex2 = first ? 3 : 1;
}

// A copy of the Wall2 (same unique id) with the new reference kind. Each end keeps its faces where
// they are: its offset follows the kind and the reference point moves by the difference; the outline
// is made anew from the moved points.
int32_t MakeWall2RefCopy(ElemTypeCode, int32_t oldInd, const void* value) {
  const Wall2 old = ReadRec<Wall2>(kWall2Type, oldInd);
  int32_t ind = 0;
  DupWall2(oldInd, &ind, false);
  if (ind == 0 || MemFullFlag() != 0) return 0;
  Wall2 c = ReadRec<Wall2>(kWall2Type, ind);
  const uint8_t kind = *static_cast<const uint8_t*>(value);
  const double begOffset = GetWallSideOffsNeg(kind, old.begThick, GetWallSideOffs(old.refKind, old.begThick, old.begOffset));
  const double endOffset = GetWallSideOffsNeg(kind, old.endThick, GetWallSideOffs(old.refKind, old.endThick, old.endOffset));
  const double len = std::hypot(old.endC.x - old.begC.x, old.endC.y - old.begC.y);
  const double dirX = len > 0.0 ? (old.endC.x - old.begC.x) / len : 1.0;
  const double dirY = len > 0.0 ? (old.endC.y - old.begC.y) / len : 0.0;
  Coord centre{};
  const bool curved = std::fabs(old.arcAngle) >= 0.0001 && CalcArcCenter(&old.begC, &old.endC, old.arcAngle, &centre);
  c.begC = MoveLeftOf(old.begC, dirX, dirY, old.arcAngle, curved, centre, old.begOffset - begOffset);
  c.endC = MoveLeftOf(old.endC, dirX, dirY, old.arcAngle, curved, centre, old.endOffset - endOffset);
  c.refKind = kind;
  c.begOffset = begOffset;
  c.endOffset = endOffset;
  SetWall2FaceVertices(&c);
  if (!StoreWall2BandOutline(&c)) {
    FreeRemovedElem(kWall2Change, ind);
    return 0;
  }
  UpdWall2Extent(&c);
  PutWall2Rec(ind, &c);
  UpdWall2WinDims(ind);
  return ind;
}

// ---- The column option ----

bool ColuOptionDiffers(ElemTypeCode type, int32_t ind, const void* value) {
  return ReadRec<Colu>(type, ind).bytes126[0] != *static_cast<const uint8_t*>(value);
}

bool BuildColuCopy(ElemTypeCode, int32_t oldInd, int32_t newInd, const void* value) {
  const Colu old = ReadRec<Colu>(kColuType, oldInd);
  Colu c = old;
  c.bytes126[0] = *static_cast<const uint8_t*>(value);
  c.label = 0;
  // The copy still names the old gable chain: the duplication copies it onto the copy.
  PutColuRec(newInd, &c);
  bool ok = old.label <= 0 || (c.label = DupLabel(old.label, newInd, 0, true)) != 0;
  if (ok) PutColuRec(newInd, &c);
  if (ok) DupGables(0, newInd, false);
  return ok && MemFullFlag() == 0;
}

// ---- Opening offsets ----

constexpr double kOffsetEps = 0.0001;

}  // namespace

bool ApplyOpeningOffset(Wind* opening, int16_t mode, double x, double wallThick, bool test) {
  if (opening == nullptr) return false;
  const double dist = opening->revealDepth;
  const bool flag = opening->sideFlag != 0;
  const bool none = !(std::fabs(dist) >= kOffsetEps);
  bool changes = false;
  double newDist = dist;
  uint8_t newFlag = opening->sideFlag;
  switch (mode) {
    case 0:
      changes = std::fabs(dist) > kOffsetEps;
      newDist = 0.0;
      newFlag = 0;
      break;
    case 1:
      changes = !(!flag && (!none || x >= wallThick));
      if (none) newDist = x;
      newFlag = 0;
      break;
    case 2:
      changes = !(flag || (std::fabs(dist) <= kOffsetEps && x >= wallThick));
      if (none) newDist = x;
      newFlag = 1;
      break;
    default:
      return false;
  }
  if (changes && !test) {
    opening->revealDepth = newDist;
    opening->sideFlag = newFlag;
    UpdElemCheckSum(opening, false);
  }
  return changes;
}

void SetSelOpeningOffset(int16_t tool, int16_t mode, double x) {
  const int16_t base = BaseTool(tool);
  if (base != 5 && base != 6) return;
  if (mode != 0 && !(std::fabs(x) >= kOffsetEps)) return;
  const bool windows = base == 5;
  const ElemTypeCode type = windows ? kWindType : kDoorType;
  const int16_t kind = windows ? 2 : 1;
  std::vector<int32_t> openings;
  const int32_t n = SelListCount();
  bool anyOfKind = false;
  for (int32_t pos = 1; pos <= n; ++pos) {
    SelItem item{};
    if (!GetSelItem(pos, &item)) continue;
    const bool ofKind = windows ? (item.kind == 4 || item.kind == 5) : (item.kind == 7 || item.kind == 8);
    anyOfKind = anyOfKind || ofKind;
    ElemTypeCode t = 0;
    if (ofKind && Qualifies(item, {type}, &t)) openings.push_back(item.index);
  }
  if (!anyOfKind) return;
  const int16_t name = static_cast<int16_t>(kUndoNameBase + (windows ? 5 : 6));
  HideSelMarks();
  BegUndoStep(name);
  // Which openings change, tested against their walls' thickness; the walls to draw anew.
  std::vector<int32_t> changing, walls;
  for (int32_t o : openings) {
    const int32_t wall = windows ? GetWindWall(o) : GetDoorWall(o);
    if (wall < 1 || wall > CountOf(kWallType)) continue;
    Wind rec = ReadRec<Wind>(type, o);
    if (!ApplyOpeningOffset(&rec, mode, x, ReadRec<Wall>(kWallType, wall).thick, true)) continue;
    changing.push_back(o);
    if (std::find(walls.begin(), walls.end(), wall) == walls.end()) walls.push_back(wall);
  }
  for (int32_t w : walls) DrawMode(kWallType, w, true);
  for (int32_t o : changing) {
    if (MemFullFlag() != 0) break;
    int32_t renewed = 0;
    RenewOpening(o, &renewed, kind);
    if (renewed == 0 || MemFullFlag() != 0) {
      SetMemFullFlag();
      break;
    }
    Wind rec = ReadRec<Wind>(type, renewed);
    const int32_t wall = windows ? GetWindWall(renewed) : GetDoorWall(renewed);
    const double thick = wall >= 1 && wall <= CountOf(kWallType) ? ReadRec<Wall>(kWallType, wall).thick : 0.0;
    ApplyOpeningOffset(&rec, mode, x, thick, false);
    PutWindDoorRec(renewed, &rec, kind);
  }
  for (int32_t w : walls) DrawMode(kWallType, w, false);
  // The selection follows the renewed openings at the step's end.
  EndUndoStep(name);
}

bool InfoBoxEditAllowed() {
  const MainLoopState& s = LoopState();
  if (s.firstPointInput != 0 || s.furtherPointInput != 0 || s.longOperation != 0) return false;
  if (GetWinKind(CurWin()) != kWinKindPlan) return false;
  return GetLastSelInd() != 0;
}

void SetSelLineArrows(uint8_t kind) {
  ReplaceSelected(kLineChange, {kLineType}, &kind, ArrowDiffers, BuildArrowCopy);
}

void SetSelArcArrows(uint8_t kind) {
  ReplaceSelected(kArcChange, {kArcType, kCircType}, &kind, ArrowDiffers, BuildArrowCopy);
}

void SetSelSplineArrows(uint8_t kind) {
  ReplaceSelected(kSplineChange, {kSplineType}, &kind, ArrowDiffers, BuildArrowCopy);
}

void SetSelWordJust(int16_t just) {
  ReplaceSelected(kWordChange, {kWordType}, &just, JustDiffers, BuildWordCopy);
}

void SetSelRadDimOption(uint8_t option) {
  ReplaceSelected(kRadDimChange, {kRadDimType}, &option, RadOptionDiffers, BuildRadDimCopy);
}

void SetSelAngDimDir(uint8_t dir) {
  ReplaceSelected(kAngDimChange, {kAngDimType}, &dir, AngDirDiffers, BuildAngDimCopy);
}

void SetSelDimMode(uint8_t mode) {
  ReplaceSelected(kDimChange, {kDimType}, &mode, DimModeDiffers, BuildDimCopy);
}

void SetSelWallRefKind(uint8_t kind) {
  ReplaceSelected(kWallChange, {kWallType}, &kind, RefKindDiffers, BuildWallCopy);
}

void SetSelHatchAreaOff(uint8_t off) {
  ReplaceSelected(kHatchChange, {kHatchType}, &off, AreaOffDiffers, BuildHatchCopy);
}

void SetSelColuOption(uint8_t option) {
  ReplaceSelected(kColuChange, {kColuType}, &option, ColuOptionDiffers, BuildColuCopy);
}

void SetSelWall2RefKind(uint8_t kind) {
  // The same undo name as the walls' edit.
  ReplaceSelected(kWall2Change, {kWall2Type}, &kind, Wall2RefKindDiffers, nullptr, MakeWall2RefCopy,
                  static_cast<int16_t>(kUndoNameBase + kWallChange));
  // The openings go with their walls.
  SelOpeningsOfSelWall2s(CountOf(kWall2Type));
}
