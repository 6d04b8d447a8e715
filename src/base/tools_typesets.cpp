/*
 * Converts between tool codes, item kinds and element type codes, and builds the sets of item
 * kinds that belong to a tool. The conversions read fixed tables indexed by kind or by type code;
 * GetToolTypeSet, ToolToKind and ToolToTypeCode first pass their tool through BaseTool, which
 * looks user tools up in the table given to SetUserTools. Where the answer depends on the single
 * element, its record is read and the library part hook is asked for the tool. The current tool
 * code, the wall switch and the held snap set are shared state, so the same call can answer
 * differently after a tool change. EnterCommandTool and LeaveCommandTool must be paired, because
 * they replace and restore that state.
 */
#include "base/tools_typesets.h"

#include <cstddef>
#include <cstring>

#include "base/core_hooks.h"
#include "base/memory_blocks.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/shell_services.h"
#include "database/window_services.h"
#include "database/edit_rights.h"

namespace {

// Starts empty, so IsKind3Pickable answers false until a caller fills the set through the
// reference from PickKinds.
TypeSet gPickKinds = {{0, 0, 0, 0, 0, 0, 0, 0}};
int16_t gToolCode = 1;
// A snap set held in force by a command tool (EnterCommandTool); else the current tool's set is.
bool gSnapSetHeld = false;
// Meaningful only while gSnapSetHeld is true; otherwise GetSnapSetInForce works the set out afresh
// from gToolCode.
TypeSet gSnapSetInForce = {{0, 0, 0, 0, 0, 0, 0, 0}};
uint8_t gWall2Switch = 0;
// Borrowed handle: nothing here disposes it, and BaseTool dereferences it anew on each call, so it
// must stay valid until SetUserTools replaces it.
tb::Handle gUserTools = nullptr;
// The highest user tool number, not the number of user tools: BaseTool compares the tool code
// itself with it.
int16_t gUserToolCount = 0;

// Element type codes used by the tables below.
enum : int16_t {
  // The codes run without a gap from 10 to 45, and kTypeKind and kTypeTool are indexed by code -
  // 10, so a changed or added code needs both tables and their range checks changed too.
  kWall = 10, kWind = 11, kDoor = 12, kSymb = 13, kLight = 14, kCeil = 15, kOldRoof = 16,
  kNewRoof = 17, kHatch = 18, kLabel = 19, kDim = 20, kDimElem = 21, kLevDim = 22, kNote = 23,
  kCutPlane = 24, kCamera = 25, kCamSet = 26, kHot = 27, kElDim = 28, kWinDim = 29, kWord = 30,
  kLine = 31, kArc = 32, kCirc = 33, kSpline = 34, kPictObj = 35, kArrow = 36, kVirtSy = 37,
  kGable = 38, kAngDim = 39, kRoom = 40, kRadDim = 41, kColu = 42, kGroup = 43, kNode = 44,
  kWall2 = 45,
};

// Item kind -> element type code (kinds 0..56; 0 for kinds without a type).
constexpr int16_t kKindType[57] = {
    0,                                  // 0
    kWall, kWall, kWall,                // 1-3
    kWind, kWind,                       // 4-5
    kCutPlane,                          // 6
    kDoor, kDoor,                       // 7-8
    kSpline,                            // 9
    kSymb,                              // 10
    kCeil, kCeil,                       // 11-12
    kOldRoof, kOldRoof,                 // 13-14
    kNewRoof, kNewRoof, kNewRoof,       // 15-17
    kRoom,                              // 18
    kAngDim,                            // 19
    kDim,                               // 20
    kWall2,                             // 21
    kHatch, kHatch,                     // 22-23
    0,                                  // 24
    kLine, kLine,                       // 25-26
    kArc, kArc,                         // 27-28
    kCirc, kCirc,                       // 29-30
    kPictObj,                           // 31
    kHot,                               // 32
    kRoom,                              // 33
    0,                                  // 34
    kLevDim,                            // 35
    kNote,                              // 36
    kCutPlane,                          // 37
    kCamera,                            // 38
    kLight,                             // 39
    kLabel,                             // 40
    0, 0, 0,                            // 41-43
    kSpline,                            // 44
    kVirtSy,                            // 45
    kAngDim,                            // 46
    kRoom,                              // 47
    kDimElem, kDimElem,                 // 48-49
    kElDim,                             // 50
    kCamSet,                            // 51
    kColu,                              // 52
    kRadDim,                            // 53
    kWord,                              // 54
    kWall2, kWall2,                     // 55-56
};

// Type code 10..45 -> default item kind.
constexpr int16_t kTypeKind[36] = {
    1,   // 10 Wall
    4,   // 11 Wind
    7,   // 12 Door
    10,  // 13 Symb
    39,  // 14 Light
    11,  // 15 Ceil
    13,  // 16 OldRoof
    15,  // 17 NewRoof
    22,  // 18 Hatch
    40,  // 19 Label
    20,  // 20 Dim
    48,  // 21 DimElem
    35,  // 22 LevDim
    36,  // 23 Note
    37,  // 24 CutPlane
    38,  // 25 Camera
    51,  // 26 CamSet
    32,  // 27 Hot
    50,  // 28 ElDim
    0,   // 29 WinDim
    54,  // 30 Word
    25,  // 31 Line
    27,  // 32 Arc
    29,  // 33 Circ
    44,  // 34 Spline
    31,  // 35 PictObj
    0,   // 36 Arrow
    45,  // 37 VirtSy
    0,   // 38 Gable
    46,  // 39 AngDim
    47,  // 40 Room
    53,  // 41 RadDim
    52,  // 42 Colu
    0,   // 43 Group
    0,   // 44 Node
    55,  // 45 Wall2
};

// Type code 10..45 -> tool (0: the type has no tool).
constexpr int16_t kTypeTool[36] = {
    3,    // 10 Wall
    5,    // 11 Wind
    6,    // 12 Door
    7,    // 13 Symb
    8,    // 14 Light
    9,    // 15 Ceil
    10,   // 16 OldRoof
    11,   // 17 NewRoof
    20,   // 18 Hatch
    18,   // 19 Label
    12,   // 20 Dim
    0,    // 21 DimElem
    14,   // 22 LevDim
    402,  // 23 Note
    25,   // 24 CutPlane
    26,   // 25 Camera
    403,  // 26 CamSet
    24,   // 27 Hot
    15,   // 28 ElDim
    407,  // 29 WinDim
    17,   // 30 Word
    21,   // 31 Line
    22,   // 32 Arc
    404,  // 33 Circ
    23,   // 34 Spline
    401,  // 35 PictObj
    0,    // 36 Arrow
    406,  // 37 VirtSy
    0,    // 38 Gable
    16,   // 39 AngDim
    19,   // 40 Room
    13,   // 41 RadDim
    4,    // 42 Colu
    409,  // 43 Group
    0,    // 44 Node
    410,  // 45 Wall2
};

// Item kind -> tool (kinds 0..56; -1: the current tool; a negative value -t - 1000: tool t with the
// sub-tool of the item).
constexpr int16_t kSub = -1000;
// The two negative forms cannot be confused, since -1 lies above kSub and the sub-tool entries lie
// below it: kind 7 holds -1000 - 6 = -1006, which KindToTool turns back into tool 6. This table is
// not the inverse of kTypeTool: kind 29 gives tool 22 here, while its type 33 gives 404 there.
constexpr int16_t kKindTool[57] = {
    -1,                    // 0
    3, 3, 3,               // 1-3
    kSub - 5, kSub - 5,    // 4-5
    25,                    // 6
    kSub - 6, kSub - 6,    // 7-8
    23,                    // 9
    kSub - 7,              // 10
    9, 9,                  // 11-12
    10, 10,                // 13-14
    11, 11, 11,            // 15-17
    19,                    // 18
    16,                    // 19
    12,                    // 20
    410,                   // 21
    20, 20,                // 22-23
    -1,                    // 24
    21, 21,                // 25-26
    22, 22, 22, 22,        // 27-30
    2,                     // 31
    24,                    // 32
    19,                    // 33
    -1,                    // 34
    14,                    // 35
    17,                    // 36
    25,                    // 37
    26,                    // 38
    kSub - 8,              // 39
    18,                    // 40
    -1, -1,                // 41-42
    24,                    // 43
    23,                    // 44
    406,                   // 45
    16,                    // 46
    19,                    // 47
    12, 12,                // 48-49
    15,                    // 50
    26,                    // 51
    4,                     // 52
    13,                    // 53
    17,                    // 54
    410, 410,              // 55-56
};

// Adds to what the set already holds and does not empty it, so GetToolTypeSet can call it twice
// for one tool.
void SetMembers(TypeSet* set, std::initializer_list<int16_t> members) {
  for (int16_t m : members) AddToTypeSet(set, m);
}

// A record's bytes by type code and index (a zeroed dummy for an index out of range), or null for a
// type code outside 10..45.
const char* RecBytes(ElemTypeCode type, int32_t ind) {
  return reinterpret_cast<const char*>(GetElemRec(type, ind));
}

// Copies the bytes instead of casting the pointer, so the offset needs no alignment and no
// aliasing rule is broken; the value is taken in the machine's own byte order.
int32_t RdI32(const char* p, size_t offset) {
  int32_t v;
  std::memcpy(&v, p + offset, 4);
  return v;
}

int16_t RdI16(const char* p, size_t offset) {
  int16_t v;
  std::memcpy(&v, p + offset, 2);
  return v;
}

// Indexes are 1-based. Callers that must tell a real record from the zeroed dummy of RecBytes test
// this first, because the dummy's pointer is not null.
bool IndexInTable(ElemTypeCode type, int32_t ind) {
  return ind >= 1 && ind <= GetElemCount(type, nullptr, false);
}

// The tool stored with the library part of an opening, object or lamp record.
int16_t LibPartTool(const char* rec, int16_t tool) {
  // The hook is told which part kind to expect: 2 for tool 5, 1 for tool 6, 3 for tool 7 and 4 for
  // tool 8. Tools 5 and 6 read the record in the Wind layout, 7 and 8 in the Symb layout, so rec
  // must match the tool; for other tools it is not read.
  switch (tool) {
    case 5:
    case 6: {
      // Preset with the plain tool, so that this remains the answer if the hook writes nothing.
      int16_t partTool = tool;
      GetCoreHooks().getLibPartKind(RdI32(rec, offsetof(Wind, libInd)), tool == 5 ? 2 : 1, nullptr, &partTool);
      return partTool;
    }
    case 7:
    case 8: {
      int16_t partTool = tool;
      GetCoreHooks().getLibPartKind(RdI32(rec, offsetof(Symb, libInd)), tool == 7 ? 3 : 4, nullptr, &partTool);
      return partTool;
    }
    default:
      return tool;
  }
}

}  // namespace

void EmptyTypeSet(TypeSet* set) { std::memset(set->bytes, 0, 8); }

void FullTypeSet(TypeSet* set) { std::memset(set->bytes, 0xFF, 8); }

// Member 10 goes to byte 7 - 10 / 8 = 6 and bit 10 % 8 = 2, so it sets 0x04 in bytes[6]. Adding a
// member twice changes nothing.
void AddToTypeSet(TypeSet* set, int16_t member) {
  // Without this test member 64 would address byte 7 - 8 = -1, before the array, and a negative
  // member would give a negative shift count.
  if (member < 0 || member > 63) return;
  set->bytes[7 - member / 8] |= static_cast<uint8_t>(1u << (member % 8));
}

void DelFromTypeSet(TypeSet* set, int16_t member) {
  if (member < 0 || member > 63) return;
  set->bytes[7 - member / 8] &= static_cast<uint8_t>(~(1u << (member % 8)));
}

// Uses the same byte and bit positions as AddToTypeSet and DelFromTypeSet; the three must change
// together.
bool InTypeSet(const TypeSet* set, int16_t member) {
  if (member < 0 || member > 63) return false;
  return (set->bytes[7 - member / 8] >> (member % 8)) & 1u;
}

bool IsKind3Pickable() { return InTypeSet(&gPickKinds, 3); }

TypeSet& PickKinds() { return gPickKinds; }
int16_t ToolCode() { return gToolCode; }
void SetToolCode(int16_t tool) { gToolCode = tool; }
uint8_t Wall2Switch() { return gWall2Switch; }
void SetWall2Switch(uint8_t on) { gWall2Switch = on; }

tb::Handle UserTools() { return gUserTools; }
int16_t UserToolCount() { return gUserToolCount; }
// The handle and the count have to describe the same table. A null handle switches the lookup off,
// and BaseTool then returns each tool unchanged.
void SetUserTools(tb::Handle entries, int16_t count) {
  gUserTools = entries;
  gUserToolCount = count;
}

// Resolves one level only: the base tool read from the entry is returned as it stands and not
// looked up again. The results of the callers' switches therefore rely on the entries naming
// built-in tools.
int16_t BaseTool(int16_t tool) {
  if (tool < 27 || tool > gUserToolCount || gUserTools == nullptr || *gUserTools == nullptr) {
    return tool;
  }
  // Entry tool lies at 16 x tool; a table too short for it leaves the tool as it is.
  if (static_cast<int32_t>(tool) * 16 + 16 > GetHdlSize(gUserTools)) return tool;
  // The table is indexed by the full tool number, not by tool - 27: user tool 27 has its entry at
  // 432 and its base tool at 444, so the handle must hold at least 448 bytes.
  return RdI16(*gUserTools, static_cast<size_t>(tool) * 16 + 12);
}

// Replaces the whole content of set. The result depends on the window kind and the wall switch as
// well as on the tool, so a set kept by a caller goes stale when either changes.
void GetToolTypeSet(TypeSet* set, int16_t tool) {
  EmptyTypeSet(set);
  tool = BaseTool(tool);
  // In a window of kind 22 these tools all select kind 45 through code 406. The step comes after
  // BaseTool so that a user tool based on one of them is redirected too.
  if (DbWinKind() == 22) {
    switch (tool) {
      case 3: case 4: case 5: case 6: case 8: case 9: case 10: case 11: tool = 406; break;
      default: break;
    }
  }
  switch (tool) {
    case 1:
      // Starts from all 64 members, so numbers without an element type, such as 24 or 60, are in
      // the set as well; only 41 and 42 are taken out.
      FullTypeSet(set);
      DelFromTypeSet(set, 41);
      DelFromTypeSet(set, 42);
      break;
    case 3:
      SetMembers(set, {1, 2, 3});
      // With the switch on, the set grows from {1, 2, 3} to {1, 2, 3, 21, 55, 56}, which takes in
      // all the kinds of tool 410.
      if (gWall2Switch) SetMembers(set, {21, 55, 56});
      break;
    case 4: SetMembers(set, {52}); break;
    case 5: SetMembers(set, {4, 5}); break;
    case 6: SetMembers(set, {7, 8}); break;
    case 7: SetMembers(set, {10}); break;
    case 8: SetMembers(set, {39}); break;
    case 9: SetMembers(set, {11, 12}); break;
    case 10: SetMembers(set, {13, 14}); break;
    case 11: SetMembers(set, {15, 16, 17}); break;
    case 12: SetMembers(set, {49, 48, 20}); break;
    case 13: SetMembers(set, {53}); break;
    case 14: SetMembers(set, {35}); break;
    case 15: SetMembers(set, {50}); break;
    case 16: SetMembers(set, {19, 46}); break;
    case 17: SetMembers(set, {54}); break;
    case 18: SetMembers(set, {40}); break;
    case 19: SetMembers(set, {47, 18, 33}); break;
    case 20: SetMembers(set, {22, 23}); break;
    case 21: SetMembers(set, {25, 26}); break;
    case 22: SetMembers(set, {29, 30, 27, 28}); break;
    case 23: SetMembers(set, {44, 9}); break;
    case 24: SetMembers(set, {32, 43}); break;
    case 25: SetMembers(set, {37, 6}); break;
    case 26: SetMembers(set, {38, 51}); break;
    case 406: SetMembers(set, {45}); break;
    case 410: SetMembers(set, {55, 21, 56}); break;
    // Codes of 64 and above that have no case of their own, such as 401 or 409, leave the set
    // empty.
    default:
      // Any other tool below 64 stands for the kind of its own number.
      if (tool >= 0 && tool < 64) AddToTypeSet(set, tool);
      break;
  }
}

// Gives one default kind for a tool whose set may hold several: tool 16 covers kinds 19 and 46 and
// answers 46. Tools without a case, such as the selection tool 1, answer 0.
int16_t ToolToKind(int16_t tool) {
  switch (BaseTool(tool)) {
    case 3: return 1;
    case 4: return 52;
    case 5: return 4;
    case 6: return 7;
    case 7: return 10;
    case 8: return 39;
    case 9: return 11;
    case 10: return 13;
    case 11: return 15;
    case 12: return 20;
    case 13: return 53;
    case 14: return 35;
    case 15: return 50;
    case 16: return 46;
    case 17: return 54;
    case 18: return 40;
    case 19: return 47;
    case 20: return 22;
    case 21: return 25;
    case 22: return 27;
    case 23: return 44;
    case 24: return 32;
    case 25: return 37;
    case 26: return 38;
    case 406: return 45;
    default: return 0;
  }
}

// Kinds with a plain table entry leave subTool at 0; it is filled only for the current-tool
// entries and for those that ask for the item's sub-tool. The return value is the general tool in
// either case.
int16_t KindToTool(const SelItem* item, int16_t* subTool) {
  if (subTool != nullptr) *subTool = 0;
  const int16_t kind = item->kind;
  const int16_t entry = kind <= 56 ? kKindTool[kind] : -1;
  if (entry == -1 || entry <= kSub) {
    // For kind 10 the entry is -1007, so the tool is -1000 + 1007 = 7, and GetItemSubTool may then
    // refine it from the element's library part. An entry of -1 takes the base of the current
    // tool, so that answer changes with gToolCode.
    const int16_t tool = entry == -1 ? BaseTool(gToolCode) : static_cast<int16_t>(kSub - entry);
    if (subTool != nullptr) *subTool = GetItemSubTool(item, tool);
    return tool;
  }
  return entry;
}

// Kind 0 answers 0 here, whereas KindToTool answers the current tool for it.
int16_t KindByteToTool(int16_t kind) {
  if (kind == 0) return 0;
  SelItem item = {static_cast<uint8_t>(kind), 0, 1, 0};
  // The cast above keeps only the low byte, so kind 300 would pass as 44 and give tool 23; 255
  // lies beyond the table and leads to the current tool instead.
  if (kind < 0 || kind > 255) item.kind = 255;  // a kind beyond the table: the current tool
  return KindToTool(&item, nullptr);
}

// Falls back to the given tool whenever no library part can be asked: for a tool other than 5 to
// 8, an index outside the element table, or a negative library index.
int16_t GetItemSubTool(const SelItem* item, int16_t tool) {
  ElemTypeCode type;
  switch (tool) {
    case 5: type = kWind; break;
    case 6: type = kDoor; break;
    case 7: type = kSymb; break;
    case 8: type = kLight; break;
    default: return tool;
  }
  // Needed before the record is read: the zeroed dummy for a bad index has library index 0, which
  // would pass the test for a negative one below.
  if (!IndexInTable(type, item->index)) return tool;
  const char* rec = RecBytes(type, item->index);
  const size_t at = tool <= 6 ? offsetof(Wind, libInd) : offsetof(Symb, libInd);
  if (rec == nullptr || RdI32(rec, at) < 0) return tool;
  return LibPartTool(rec, tool);
}

// Answers the item's own tool, and through second the tool of a label or note attached to it, 18
// or 402, or 0 for neither. Both out parameters may be null.
int16_t GetItemToolInfo(const SelItem* item, int16_t* second, int16_t* sub) {
  int16_t secondTool = 0;
  const int16_t kind = item->kind;
  int16_t tool;
  // These kinds have no tool here. They are caught first because KindToTool would answer the
  // current tool for most of them, and 24 for kind 43 shows that not every gap in the type table
  // is meant.
  if (kind < 1 || kind > 56 || kind == 24 || kind == 34 || kind == 41 || kind == 42) {
    tool = 0;
  } else if (kind == 31) {
    tool = 401;
  } else if (kind == 36) {
    tool = 402;
  } else {
    tool = KindToTool(item, nullptr);
  }
  // The label of an element that can carry one: its edit right is tested as well.
  ElemTypeCode labelOwner = 0;
  // Together with labelOwner this names the record and the place of its label index, so that the
  // reading and the rights test below are written once for all element types.
  size_t labelAt = 0;
  switch (kind) {
    case 1: case 2: case 3: labelOwner = kWall; labelAt = offsetof(Wall, label); break;
    case 10: labelOwner = kSymb; labelAt = offsetof(Symb, label); break;
    case 39: labelOwner = kLight; labelAt = offsetof(Symb, label); break;
    case 45: labelOwner = kVirtSy; labelAt = offsetof(Symb, label); break;
    case 4: case 5: labelOwner = kWind; labelAt = offsetof(Wind, label); break;
    case 7: case 8: labelOwner = kDoor; labelAt = offsetof(Wind, label); break;
    case 11: case 12: labelOwner = kCeil; labelAt = offsetof(Ceil, label); break;
    case 13: case 14: labelOwner = kOldRoof; labelAt = offsetof(OldRoof, label); break;
    case 15: case 16: case 17: labelOwner = kNewRoof; labelAt = offsetof(NewRoof, label); break;
    case 21: case 55: case 56: labelOwner = kWall2; labelAt = offsetof(Wall2, label); break;
    case 22: case 23: labelOwner = kHatch; labelAt = offsetof(Hatch, label); break;
    case 52: labelOwner = kColu; labelAt = offsetof(Colu, label); break;
    default: break;
  }
  // An index out of range needs no test of its own: the zeroed dummy record gives label 0, which
  // counts as no label.
  if (labelOwner != 0) {
    const char* rec = RecBytes(labelOwner, item->index);
    const int32_t label = rec != nullptr ? RdI32(rec, labelAt) : 0;
    if (label > 0 && CheckElemEditRight(kLabel, label, 1, 0) != 0) secondTool = 18;
  }
  // Taken before the switch below can replace tool, so for kind 36 sub stays 402 even when the
  // function answers 12.
  if (sub != nullptr) *sub = GetItemSubTool(item, tool);
  switch (kind) {
    case 19: case 20: case 35: case 46: case 48: case 50: case 53:
      secondTool = 402;
      break;
    case 22:
    case 23: {
      const char* rec = RecBytes(kHatch, item->index);
      // A hatch can have both a label and an area note. The label's 18 normally wins; the note's
      // 402 takes its place only while the current tool is based on 17, or when no label was
      // accepted above.
      if ((secondTool != 18 || BaseTool(gToolCode) == 17) && rec != nullptr &&
          RdI32(rec, offsetof(Hatch, areaNote)) > 0) {
        secondTool = 402;
      }
      break;
    }
    case 36: {
      const char* rec = RecBytes(kNote, item->index);
      if (rec != nullptr) {
        // A note answers with the tool of the dimension type that owns it: owner kind 1 gives 14,
        // the tool of kind 35. Owner kinds without a case keep 402.
        switch (static_cast<uint8_t>(rec[offsetof(Note, ownerKind)])) {
          case 0: tool = 12; break;
          case 1: tool = 14; break;
          case 2: tool = 15; break;
          case 5: tool = 16; break;
          case 6: tool = 13; break;
          default: break;
        }
        if (RdI32(rec, offsetof(Note, owner)) == 0) secondTool = 0;
      }
      break;
    }
    default: break;
  }
  if (second != nullptr) *second = secondTool;
  return tool;
}

ElemTypeCode KindToTypeCode(int16_t kind) { return kind >= 0 && kind <= 56 ? kKindType[kind] : 0; }

// Not an exact inverse of KindToTypeCode, since several kinds share a type: kind 3 gives type 10,
// which gives kind 1 back.
int16_t TypeCodeToKind(ElemTypeCode typeCode) {
  return typeCode >= 10 && typeCode <= 45 ? kTypeKind[typeCode - 10] : 0;
}

// Searches kTypeTool backwards, from tool to position: tool 12 stands at position 10 and so gives
// type 20. The nonzero tools in the table are all different, so the first match is the only one.
int16_t ToolToTypeCode(int16_t tool) {
  tool = BaseTool(tool);
  if (tool == 1) return 0;
  if (tool == 2) return kPictObj;
  for (int i = 0; i < 36; ++i) {
    // Zero marks a type without a tool, so tool 0 must not match those places and ends at -1.
    if (kTypeTool[i] == tool && tool != 0) return static_cast<int16_t>(10 + i);
  }
  return -1;
}

// The return value depends on the type alone; only subTool uses the record. When rec is given for
// types 11 to 14, it must be a record of that very type, because its library index is read at a
// fixed place.
int16_t TypeCodeToTool(ElemTypeCode typeCode, const void* rec, int16_t* subTool) {
  const int16_t tool = typeCode >= 10 && typeCode <= 45 ? kTypeTool[typeCode - 10] : 0;
  if (subTool != nullptr) {
    *subTool = tool;
    if (rec != nullptr) *subTool = LibPartTool(static_cast<const char*>(rec), tool);
  }
  return tool;
}

// Follows the record to the element named by its vsTypeCode and vsElemInd and answers that
// element's tool, preferring the one stored with its library part. A bad index, or a type code
// outside 10..45, gives 0.
int16_t GetVirtSyTool(int32_t virtSyInd) {
  if (!IndexInTable(kVirtSy, virtSyInd)) return 0;
  const char* vs = RecBytes(kVirtSy, virtSyInd);
  const ElemTypeCode type = RdI16(vs, offsetof(Symb, vsTypeCode));
  const int32_t ind = RdI32(vs, offsetof(Symb, vsElemInd));
  // The range is tested here because the type code comes from stored data; with a null record
  // TypeCodeToTool works from the table alone.
  const char* rec = type >= 10 && type <= 45 ? RecBytes(type, ind) : nullptr;
  int16_t sub = 0;
  const int16_t tool = TypeCodeToTool(type, rec, &sub);
  return sub >= 1 ? sub : tool;
}

// Reads the id at the same place for every type, which relies on each record beginning with the
// ElemHead fields. An index past the end of the table yields the dummy's 0, the same answer as for
// no element.
int32_t GetSelElemUnId(const SelItem* item) {
  const ElemTypeCode type = KindToTypeCode(item->kind);
  if (item->index < 1 || type == 0) return 0;
  const char* rec = RecBytes(type, item->index);
  return rec == nullptr ? 0 : RdI32(rec, offsetof(ElemHead, unId));
}

bool IsIdInList(const int32_t* list, int32_t count, int32_t id) {
  if (count <= 0 || list == nullptr) return false;
  // In the list kAllIds counts as a wildcard in the first place only: {7, kAllIds} does not
  // contain 5. An empty list contains nothing, not even kAllIds.
  if (list[0] == kAllIds || id == kAllIds) return true;
  for (int32_t i = 0; i < count; ++i) {
    if (list[i] == id) return true;
  }
  return false;
}

// Part kind 5, for example, has no case and becomes kind 3 with tool 7.
void DefaultLibPartKind(int16_t partKind, int16_t* kindOut, int16_t* toolOut) {
  int16_t kind = partKind;
  int16_t tool;
  switch (partKind) {
    case 1: tool = 6; break;
    case 2: tool = 5; break;
    case 3: tool = 7; break;
    case 4: tool = 8; break;
    case 6: tool = 19; break;
    default:
      kind = 3;
      tool = 7;
      break;
  }
  if (kindOut != nullptr) *kindOut = kind;
  if (toolOut != nullptr) *toolOut = tool;
}

// While a set is held, SetToolCode and the wall switch have no effect on the answer.
void GetSnapSetInForce(TypeSet* set) {
  if (gSnapSetHeld) {
    *set = gSnapSetInForce;
    return;
  }
  GetToolTypeSet(set, gToolCode);
}

// Calls may be nested: the set in force then already holds the kinds of the outer command, and
// those of the new tool are added. Starting from tool 3 with the wall switch off, entering tool 24
// holds {1, 2, 3, 32, 43}.
CommandToolSave EnterCommandTool(int16_t tool) {
  CommandToolSave saved;
  saved.tool = gToolCode;
  saved.held = gSnapSetHeld;
  saved.kinds = gSnapSetInForce;
  TypeSet kinds{};
  // Must come before gToolCode and the held state change, or it would return the new tool's set
  // and lose the kinds of the tool in use.
  GetSnapSetInForce(&kinds);
  TypeSet own{};
  GetToolTypeSet(&own, tool);
  for (size_t i = 0; i < sizeof kinds.bytes; ++i) kinds.bytes[i] |= own.bytes[i];
  gSnapSetInForce = kinds;
  gSnapSetHeld = true;
  gToolCode = tool;
  return saved;
}

// Puts back the complete state as saved, so nested saves must be undone in reverse order; a tool
// chosen in between by SetToolCode is lost.
void LeaveCommandTool(const CommandToolSave& saved) {
  gToolCode = saved.tool;
  gSnapSetHeld = saved.held;
  gSnapSetInForce = saved.kinds;
}
