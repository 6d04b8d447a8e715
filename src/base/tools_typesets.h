// Sets of item kinds, and the conversions between tools, item kinds and element type codes.
//
// TypeSet holds members 0..63 in the Toolbox bit numbering: member n is toolbox bit 63 - n, so that
// the set read as a big-endian 64-bit number has member n at the bit of value 2^n (member 0 is the
// lowest bit of byte 7, member 63 the highest bit of byte 0). The operations work byte by byte;
// members outside 0..63 are never members and change nothing.
//
// Tool codes: 1..26 are the toolbox's tools, 401..410 the codes of element types without a tool of
// their own, 27 .. the user-tool count user tools, which every conversion first replaces by their
// base tool. All conversions are fixed tables and allocate nothing.
#pragma once

#include <cstdint>

#include "database/elem_head.h"
#include "database/sel_item.h"
#include "platform/toolbox/types.h"

struct TypeSet {
  uint8_t bytes[8];
};
static_assert(sizeof(TypeSet) == 8);

void EmptyTypeSet(TypeSet* set);
void FullTypeSet(TypeSet* set);
void AddToTypeSet(TypeSet* set, int16_t member);
void DelFromTypeSet(TypeSet* set, int16_t member);
bool InTypeSet(const TypeSet* set, int16_t member);
bool IsKind3Pickable();

// The item kinds that a click in the plan may hit (set by the input tools).
TypeSet& PickKinds();
// The current tool of the toolbox and the wall tool's switch that makes it place Wall2 elements.
int16_t ToolCode();
void SetToolCode(int16_t tool);
uint8_t Wall2Switch();
void SetWall2Switch(uint8_t on);

// The user-tool table: 16-byte entries indexed by tool number (base tool int16 at 12, library part
// kind of its default int16 at 14) and the highest user tool.
tb::Handle UserTools();
int16_t UserToolCount();
void SetUserTools(tb::Handle entries, int16_t count);  // the table does not take over the handle
// A user tool (27 .. count) replaced by its base tool; other tools unchanged.
int16_t BaseTool(int16_t tool);

void GetToolTypeSet(TypeSet* set, int16_t tool);

// The snap set in force: the item kinds that the cursor snaps to while a point is given. It is the
// current tool's set, unless a command runs its inputs under a tool code of its own: the transform
// commands run under the hotspot tool's code, yet their points snap as the points of the tool they
// were started from do, with the command tool's own kinds added.
void GetSnapSetInForce(TypeSet* set);
// What EnterCommandTool replaced, for LeaveCommandTool to put back.
struct CommandToolSave {
  int16_t tool = 0;
  bool held = false;
  TypeSet kinds{};
};
// Makes tool the current tool code and holds the snap set of the tool in use until now, widened by
// tool's own set, in force.
CommandToolSave EnterCommandTool(int16_t tool);
void LeaveCommandTool(const CommandToolSave& saved);
int16_t ToolToKind(int16_t tool);
int16_t KindToTool(const SelItem* item, int16_t* subTool);
int16_t KindByteToTool(int16_t kind);
int16_t GetItemSubTool(const SelItem* item, int16_t tool);
int16_t GetItemToolInfo(const SelItem* item, int16_t* second, int16_t* sub);
ElemTypeCode KindToTypeCode(int16_t kind);  // 0 for a kind without a type
int16_t TypeCodeToKind(ElemTypeCode typeCode);  // 0 for a type without a kind
int16_t ToolToTypeCode(int16_t tool);  // -1 for a tool not in the table; 0 for the selection tool
// rec (may be null) is the element's record; subTool receives the tool, or the tool stored with the
// library part of a door, window, object or lamp record.
int16_t TypeCodeToTool(ElemTypeCode typeCode, const void* rec, int16_t* subTool);
int16_t GetVirtSyTool(int32_t virtSyInd);
// The part kind and tool of a library part that the loaded library does not hold, by the kind asked:
// 1 door -> tool 6, 2 window -> 5, 3 object -> 7, 4 lamp -> 8, 6 -> 19; any other kind becomes kind 3
// with tool 7. Either out may be null.
void DefaultLibPartKind(int16_t partKind, int16_t* kindOut, int16_t* toolOut);
int32_t GetSelElemUnId(const SelItem* item);
// The value that stands for every id in a list.
constexpr int32_t kAllIds = -32500;
bool IsIdInList(const int32_t* list, int32_t count, int32_t id);
