// Listing criteria files and the records that criteria entries and properties scripts share.
//
// A criteria file links listing components (name, quantity, unit and what the quantity is
// proportional to) and a descriptor text to the elements of one tool by their pen and fill (walls
// also by their composite). It is plain text read and written whole, with CR line ends, in one of
// two forms:
//
//   plain form  entries newest first, each "pen,fill" CR "{" body "}" CR; new entries go to offset 0.
//   ESC form    the text begins with ESC CR; each entry "pen,fill" ESC CR ESC "{" body ESC "}" ESC CR;
//               new entries go to offset 2. Only ESC-prefixed marks count, so braces, parentheses,
//               commas and operators may stand in the texts.
//
// A body is its line end, the descriptor text and one line per component (a list in parentheses,
// its pieces separated by commas; ESC-prefixed in the ESC form). A component is its name, the
// operator character of its PropCode, the quantity and the unit.
//
// The text comes from a file, so every search and copy here is bounded by the handle's size: a mark
// that is missing ends the search, a field longer than its record is cut, and a quantity that does
// not parse stays empty.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/toolbox/controls.h"
#include "platform/toolbox/textedit.h"
#include "platform/toolbox/types.h"

constexpr uint8_t kCritEsc = 27;
constexpr uint8_t kCritCR = 13;
// A criteria file larger than this is refused (the texts the window edits stay far below it).
constexpr int32_t kCritFileCap = 4 * 1024 * 1024;
// The file remembered in the table is none.
constexpr int16_t kNoCritVolume = 0x7fff;

// What a listed quantity is proportional to; the operator character stands for it in the texts.
enum PropCode : int16_t {
  kPropPieces = 1,   // '#'
  kPropLength = 2,   // '_'
  kPropSurface = 3,  // '|'
  kPropVolume = 4,   // '&'
  kPropSideA = 5,    // 0xA7
  kPropSideB = 6,    // 0xAB
};
// The operator character of a PropCode (0 outside 1..6) and the PropCode of a character (0 none).
uint8_t CritOpChar(int16_t propCode);
int16_t CritOpCode(uint8_t c);
// The number a properties script gives a PropCode, and back (other numbers read as 1).
int16_t PropCodeToScriptNum(int16_t propCode);
int16_t ScriptNumToPropCode(int16_t number);

struct ListComponent {
  char name[32];      // at most 31 characters
  int16_t propCode;
  int16_t keyCode;    // from properties scripts; 0 from criteria files
  char quantity[32];  // digits, sign, one decimal point
  char unit[32];      // at most 31 characters
  uint8_t zero[4];
  double amount;      // the quantity as a number from a properties script; 0 from criteria files
};
static_assert(sizeof(ListComponent) == 112 && offsetof(ListComponent, propCode) == 32 &&
              offsetof(ListComponent, quantity) == 36 && offsetof(ListComponent, unit) == 68 &&
              offsetof(ListComponent, amount) == 104);

struct ListDescriptor {
  char text[256];  // at most 255 characters
  int16_t code;
};
static_assert(sizeof(ListDescriptor) == 258);

// What the listings attach to one element. A descriptor count of 0 with a non-empty descriptor
// handle: the handle holds one raw descriptor text (from a criteria entry); otherwise that many
// ListDescriptor records (from a properties script).
struct ListItem {
  int16_t descCount;
  int16_t compCount;
  int32_t descSize;
  int32_t compSize;
  tb::Handle descriptors;
  tb::Handle components;
};
void DisposeListItem(ListItem* item);

// The criteria window's record; the properties script writer uses one without a window.
struct CritEditRec {
  tb::Handle text = nullptr;        // the whole criteria text
  tb::Handle components = nullptr;  // ListComponent records of the shown entry
  tb::ControlHandle descBar = nullptr, listBar = nullptr;
  tb::TEHandle descTE = nullptr, listTE = nullptr;
  char keyText[32] = {};
  int16_t mode = 1;  // 1 pen and fill, 2 fill only, 3 pen only, 4 none
  int16_t count = 0;
  int16_t pen = 0;
  int16_t fill = 0;  // fill index, or minus a composite index
  int16_t code = 1;
  int16_t selected = 0;
  int16_t defaultCode = 3;
  int16_t tool = 3;
  int32_t selBefore = 0, selEndBefore = 0;
  int32_t entryPos = -1;
  int32_t open = -1, close = -1;
  tb::Rect descRect{}, listRect{}, descBarRect{}, listBarRect{};
  tb::Rect nameRect{}, qtyRect{}, unitRect{}, penRect{};
  unsigned char fileName[64] = {};  // length-prefixed
  int16_t volume = kNoCritVolume;
  int32_t folderId = 0;
  uint8_t descFocus = 0;
  uint8_t editsPending = 1;
  uint8_t fileKnown = 0;
  uint8_t entryFound = 0;
  uint8_t descHasSel = 0;
  uint8_t compSelected = 0;
  uint8_t pasteEnabled = 0;
  uint8_t escForm = 0;
  // The named file exists but could not be read: saving would replace it with what little the
  // window holds, so saving is refused.
  uint8_t readFailed = 0;
};

// Texts.
bool IsEscCritText(tb::Handle text);
void EmptyCritText(tb::Handle text, bool escForm);
// Writes the key text into keyBuffer (32 bytes) and returns the entry's offset (its leading CR, or 0
// for the first entry of a plain text), -1 when there is none.
int32_t FindCritEntry(int32_t pen, int32_t fill, tb::Handle text, bool escForm, char* keyBuffer);
// The body bounds of the entry at keyOffset; -1 where a mark is missing. Usable when
// open > 0 && open < close.
void FindCritBody(tb::Handle text, int32_t keyOffset, int32_t* open, int32_t* close, bool escForm);
// Parses the body between open and close: the descriptor into a new handle (nil when empty), the
// components into consecutive ListComponent records (nil when none). False on a memory failure or
// bad bounds (nothing out then).
bool ParseCritBody(tb::Handle text, int32_t open, int32_t close, int16_t defaultCode, bool escForm,
                   tb::Handle* descriptor, int16_t* count, tb::Handle* components);
void ParseCritComponent(ListComponent* record, bool escForm, int16_t defaultCode, const char* piece, int32_t length);
// Makes a text fit one field of a plain-form entry (see the .cpp); text is zero-terminated.
void SanitizeCritField(char* text);
// Adapts the operators of a pasted body to the tool's codes.
void ConvertPastedOps(int16_t tool, tb::Handle body, bool escForm);
// Builds a body from a descriptor text and components into a new handle (nil on a memory failure).
tb::Handle MakeCritBody(const char* descriptor, int32_t descLength, const ListComponent* components, int16_t count,
                        bool escForm);
// Stores a body as the body of key (pen, fill): replaces an existing body, or inserts a new entry
// when the body holds more than its line end. Updates rec's entryPos, open, close and entryFound.
// False on a memory failure.
bool StoreCritBody(CritEditRec* rec, int32_t pen, int32_t fill, tb::Handle body);
// Removes the entry at entryPos (its final CR stays as the CR in front of the next entry).
void DeleteCritEntry(tb::Handle text, int32_t entryPos, bool escForm);
// Builds the body of rec's shown entry (its descriptor TextEdit record and components) and stores
// it; the built body is returned in *keep when keep is given (the caller disposes it), else
// disposed. With useGiven the body in *keep is stored instead.
bool BuildCritBody(CritEditRec* rec, tb::Handle* keep, bool useGiven);
// The key of rec's mode from its pen and fill.
void CritKeyOfMode(const CritEditRec* rec, int32_t* pen, int32_t* fill);

// Fills item (zeroed first) from the entry at keyOffset; false when the entry has no usable body or
// memory fails (the item is disposed then).
bool ReadCritEntryForListing(tb::Handle text, int32_t keyOffset, bool escForm, ListItem* item);

// Files. Tools 3 walls, 4 columns, 9 slabs, 10 and 11 roofs, 20 fills; -1 for other tools.
int16_t CritFileSlot(int16_t tool);
int16_t CritFileKind(int16_t tool);
// Reads the tool's criteria file into rec (see the .cpp for which file). 0, or the memory error.
// Without a file, a loaded properties library part of the tool is opened in its editor instead (its
// result returned, *openedPart true); a nil openedPart never opens it.
int16_t ReadCritFile(CritEditRec* rec, int16_t tool, int16_t volume, int32_t folderId, const unsigned char* fileName,
                     bool* openedPart);
// Stores the shown entry and writes the whole text through a temporary file that replaces the old
// one only when complete. 0, or the error (shown in an alert).
int16_t SaveCritFile(CritEditRec* rec);
// The remembered file of a slot (volume kNoCritVolume when none).
void GetCritFileEntry(int16_t slot, int16_t* volume, int32_t* folderId, unsigned char* name);
void ForgetCritFiles();

// What the windows layer asks of the library: a loaded properties library part of the tool opened
// in the library part editor instead of a missing criteria file (false when there is none).
struct CritFileHooks {
  bool (*openPropsPart)(int16_t tool, int16_t* result) = nullptr;
};
CritFileHooks& GetCritFileHooks();

// The listing output of a properties script run; errors are -1111.
int16_t BeginListCollect();
int16_t NoListOp();
int16_t AddListDescriptor(const char* text, int16_t code);
int16_t AddListComponent(const char* name, const char* unit, double quantity, int16_t keyCode, int16_t scriptCode);
int16_t EndListCollect();
int16_t TakeListCollect(ListItem* item);
