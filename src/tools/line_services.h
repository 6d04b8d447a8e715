// Services of single tools: lines made from two points with the line settings (the line tool and the
// line/arc chain input), the per-vertex wall references of a room polygon (the data that lets a room
// follow its walls), and the TextEdit box over a text element at the view's scale (the text tool and
// the in-place text editing).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/room_edge_ref.h"

#include "database/record_layouts.h"
#include "geom/geom_types.h"
#include "platform/toolbox/textedit.h"
#include "windows/snap_grid.h"

// The line tool's own settings beside its arrow block (ToolDefaults().lineArrow). The alternative
// settings of a line are the arc tool's (ToolDefaults().arc and arcArrow).
struct LineSettings {
  uint8_t pen;
  uint8_t rsv1;
  int16_t lineType;
  int16_t layer;
};
LineSettings& LineToolSets();
void ResetLineToolSets();

// A copy of an arrow settings block (byte 0: bit 0 an arrow at the begin, bit 1 at the end) with the
// arrows not asked for taken off: their bit and their size cleared.
Arrow ArrowsAskedFor(const Arrow& settings, bool atBeg, bool atEnd);

// A new Line from p1 to p2 with the line settings (altSettings: the arc tool's). Its arrows are the
// settings' arrows less those not asked for; with roofPen it takes the new roof settings' pen and
// layer and line type 1. Stored with the line ID text, a new unique id, the current story and the
// automatic group, and drawn with its snap points unless its layer is hidden; not logged. Its index,
// or 0 when no record is free.
int32_t NewLineFromPts(const Coord* p1, const Coord* p2, bool arrowAtBeg, bool arrowAtEnd, bool altSettings,
                       bool roofPen);

// The references of a room vertex: RoomEdgeRef and RoomDataEntry (base/room_edge_ref.h).
constexpr int16_t kRoomFaceAtOffset = kRoomFirstFace;
constexpr int16_t kRoomFaceOther = kRoomSecondFace;

// The reference of the wall face on which pt lies: (2, 10) on the face at the wall's offset from its
// reference line, (2, 20) on the other face. Off both faces: a beep, kind 0 and false.
bool WallSideOfPoint(int32_t wallInd, const Coord* pt, RoomEdgeRef* out);
// The second reference of a vertex whose first one is a wall corner: the face of the wall on which
// that end of the wall rests, else the matching corner of another wall at the same node. Kind 0 when
// there is none.
void RoomVertexNextRef(const RoomEdgeRef* entry, RoomEdgeRef* out, const Coord* pt);
// The first reference of a room vertex at pt from a snap hit of a wall (its end, face or corner);
// false, *first untouched, for any other hit.
bool RoomVertexFirstRef(const SnapRef& hit, Coord pt, RoomEdgeRef* first);
// The second reference from the first (RoomVertexNextRef), the corner flags set, and a corner with
// no second reference repeated as its second.
void CompleteRoomVertexRef(RoomDataEntry* entry, Coord pt);
// The wall references of the room polygon's points after fromVertex, from the room tool's vertex
// hits (RoomVertexHits, tools/poly_input.h; not used for a magic-wand contour): refs gets one entry
// per point and entry 0 (count + 1 entries), those up to fromVertex kept; each half names its wall by
// index and carries the wall's unique id; the closing point's entry equals the first new point's. False when the polygon cannot be read or memory fails.
bool RoomVertexRefs(const PolySubRec* roomPoly, int32_t fromVertex, std::vector<RoomDataEntry>* refs);
// Brings every wall reference of a room's data in step with the wall table: a half naming a wall
// index outside the table, or a removed wall, is emptied (with one beep for the lot); a half whose
// unique id is not its wall's takes the wall's. True when an entry changed.
bool UpdRoomVertexWallPos(std::vector<RoomDataEntry>* refs);

// A TextEdit box for the text element at the view's scale: the element's font, face and size, its
// box placed by the anchor code. A text smaller than 9 pixels is edited at 9 pixels (enlarged is
// then returned true) with the width scaled alike. width and height are the element's box in paper
// millimetres. *te receives the new record (the caller disposes it), *rect the box.
bool NewTextBox(const Word* word, tb::TEHandle* te, double width, double height, tb::Rect* rect);
// The element's line count, line starts and box height laid out anew.
void RecalcWordBox(Word* word);
// The element's characters into the TextEdit record.
void SetTEFromWord(tb::TEHandle te, const Word* word);
