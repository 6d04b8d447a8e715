// Library part kinds brought by tool add-ons. Each one registered gets the library default of id
// 12 + the add-on's tool number and the next object type (tool) number from 27 up; the link's file
// kind records (MakeLinkFileKind) answer for those ids.
#pragma once

#include <cstdint>

// The highest object type number: 26 until an add-on registers a kind, then one more per kind.
constexpr int16_t kBuiltInObjTypes = 26;
constexpr int16_t kAddOnPartKindBase = 12;

// Registers the part kind of tool add-on number toolNo (1-based among the tool add-ons): its creator
// code, part file type ('DSYM', 'WSYM', 'GSYM', 'LSYM'), add-on kind code and name (at most 31
// bytes are kept). True when added; on success the highest object type number grows by one. An
// unknown part file type, an id already taken or a tool number outside 1..200 adds nothing.
bool RegisterAddOnPartKind(int16_t toolNo, uint32_t creator, uint32_t fileType, int16_t kind, const char* name);
int16_t HighestObjType();
// The registered kind of library default id (12 + tool number): false when none.
struct AddOnPartKind {
  int16_t id;
  int16_t tool;       // its object type number (27 and up)
  int16_t baseTool;   // the built-in tool whose input it uses: 5 window, 6 door, 7 object, 8 lamp
  int16_t kind;       // the add-on's kind code
  uint32_t creator;
  uint32_t fileType;
  char name[32];
};
bool FindAddOnPartKind(int16_t id, AddOnPartKind* out);
bool FindAddOnPartKindByTool(int16_t tool, AddOnPartKind* out);
// Forgets every registered kind (when the add-ons are disposed).
void ResetAddOnPartKinds();
