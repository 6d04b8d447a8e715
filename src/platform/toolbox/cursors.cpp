/*
 * Keeps one current cursor with its hide level and obscured flag, and passes changes on to the
 * display backend. The built-in cursors are parsed once from text pictures by Build; others are
 * read from resources and cached. SetCursor, RotateCursor and the resets go through Show, which
 * stores a copy with its id, and then Send, which skips a state equal to the one last sent. The
 * hide, show and obscure calls change only the level or the flag and go straight to Send.
 */
#include "platform/toolbox/cursors.h"

#include <cstring>
#include <memory>
#include <vector>

#include "platform/backend/display.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/resources.h"

namespace tb {
namespace {

// 16x16 pictures, '#' a black pixel, '.' a white pixel inside the mask, ' ' outside the mask.
using Picture = const char* [16];

// Turns a text picture into the two bit planes, leftmost column in the highest bit. A row of ".#."
// followed by spaces gives data 0x4000 and mask 0xE000: '#' sets both planes, '.' the mask alone,
// a space neither.
Cursor MakeCursor(const Picture& rows, int16_t hotV, int16_t hotH) {
  Cursor c{};
  for (int r = 0; r < 16; ++r) {
    uint16_t data = 0;
    uint16_t mask = 0;
    // A row shorter than 16 characters ends at its terminator and leaves its remaining bits clear,
    // outside the mask.
    for (int col = 0; col < 16 && rows[r][col] != '\0'; ++col) {
      uint16_t bit = static_cast<uint16_t>(0x8000u >> col);
      if (rows[r][col] == '#') data |= bit;
      if (rows[r][col] != ' ') mask |= bit;
    }
    c.data[r] = data;
    c.mask[r] = mask;
  }
  c.hotSpot = Point{hotV, hotH};
  return c;
}

const Picture kArrowPic = {
    "..              ", ".#.             ", ".##.            ", ".###.           ",
    ".####.          ", ".#####.         ", ".######.        ", ".#######.       ",
    ".####....       ", ".#..##.         ", "..  .##.        ", "     .##.       ",
    "      ..        ", "                ", "                ", "                ",
};
const Picture kIBeamPic = {
    " ..... .....    ", " .###...###.    ", "  ....#....     ", "     .#.        ",
    "     .#.        ", "     .#.        ", "     .#.        ", "     .#.        ",
    "     .#.        ", "     .#.        ", "     .#.        ", "     .#.        ",
    "  ....#....     ", " .###...###.    ", " ..... .....    ", "                ",
};
const Picture kCrossPic = {
    "      ...       ", "      .#.       ", "      .#.       ", "      .#.       ",
    "      .#.       ", "      .#.       ", "......   ......", ".######.#######.",
    "......   ......", "      .#.       ", "      .#.       ", "      .#.       ",
    "      .#.       ", "      .#.       ", "      ...       ", "                ",
};
const Picture kPlusPic = {
    "                ", "     .....      ", "     .###.      ", "     .###.      ",
    "     .###.      ", " .....###.....  ", " .###########.  ", " .###########.  ",
    " .###########.  ", " .....###.....  ", "     .###.      ", "     .###.      ",
    "     .###.      ", "     .....      ", "                ", "                ",
};
const Picture kWatchPic = {
    "    ......      ", "    .####.      ", "   ........     ", "  .########.    ",
    " .##......##.   ", " .#...#....#.   ", " .#...#....##.  ", " .#...###..##.  ",
    " .#........#.   ", " .##......##.   ", "  .########.    ", "   ........     ",
    "    .####.      ", "    ......      ", "                ", "                ",
};
// Four frames of the animated busy cursor: a disc with one quarter dark, turning clockwise.
const Picture kSpinPics[4] = {
    {"                ", "     ......     ", "   ..######..   ", "  .#######...#. ",
     "  .#######....#.", " .########.....#", " .########.....#", " .########.....#",
     " .#.............", " .#............#", "  .#..........#.", "  .#..........#.",
     "   ..#......#.. ", "     ......     ", "                ", "                "},
    {"                ", "     ......     ", "   ..#......#.. ", "  .#..........#.",
     "  .#..........#.", " .#.............", " .#.............", " .#.............",
     " .#.....########", " .#.....#######.", "  .#....#######.", "  .#....######. ",
     "   ..#######..  ", "     ......     ", "                ", "                "},
    {"                ", "     ......     ", "   ..#......#.. ", "  .#..........#.",
     "  .#..........#.", " .#.............", " .#.............", " .#.............",
     " .#######......#", " .#######.....#.", "  .######.....#.", "  .######....#. ",
     "   ..######..   ", "     ......     ", "                ", "                "},
    {"                ", "     ......     ", "   ..######..   ", "  .#######...#. ",
     "  .#######....#.", " .#######......#", " .#######......#", " .#######......#",
     " .#.............", " .#............#", "  .#..........#.", "  .#..........#.",
     "   ..#......#.. ", "     ......     ", "                ", "                "},
};

// GetCursor hands out the address of master, so an entry must stay where it is; the static array
// gSystem gives it a fixed place.
struct CursorEntry {
  Cursor cursor;
  Cursor* master;  // the master pointer: the handle is its address
};

// Cursors read from 'CURS' resources, kept for the life of the program so that every call with one id
// answers the same handle.
struct ResCursor {
  int16_t id;
  Cursor cursor;
  Cursor* master;
};
// Holds pointers, not entries, because a growing vector moves its elements: a handle given out
// points at the master field inside the heap entry, which stays put. Entries are never removed.
std::vector<std::unique_ptr<ResCursor>> gResCursors;

// Both bytes go through unsigned char, or a byte of 0x80 and above would sign-extend where char is
// signed: 0x12 0x80 must give 0x1280, not 0xFF80.
uint16_t BE16At(const char* p) {
  return static_cast<uint16_t>((static_cast<unsigned char>(p[0]) << 8) | static_cast<unsigned char>(p[1]));
}

// A 'CURS' resource: 16 data rows, 16 mask rows and the hot spot, big-endian words (68 bytes).
CursHandle ReadCursorResource(int16_t cursorID) {
  Handle h = GetResource(FourCC("CURS"), cursorID);
  if (h == nullptr || *h == nullptr) return nullptr;
  // The reads below go up to offset 67, so all 68 bytes must be there. A failure stores nothing,
  // and a later GetCursor with this id tries the resource again.
  if (GetHandleSize(h) < static_cast<Size>(sizeof(Cursor))) {
    ReleaseResource(h);
    return nullptr;
  }
  auto entry = std::make_unique<ResCursor>();
  entry->id = cursorID;
  const char* p = *h;
  for (int r = 0; r < 16; ++r) {
    entry->cursor.data[r] = BE16At(p + 2 * r);
    // The mask follows 16 data rows of 2 bytes each, hence the 32; its last row is at offset 62.
    entry->cursor.mask[r] = BE16At(p + 32 + 2 * r);
  }
  entry->cursor.hotSpot.v = static_cast<int16_t>(BE16At(p + 64));
  entry->cursor.hotSpot.h = static_cast<int16_t>(BE16At(p + 66));
  // p points into the resource, so the release has to wait until the last word is copied.
  ReleaseResource(h);
  entry->master = &entry->cursor;
  gResCursors.push_back(std::move(entry));
  return &gResCursors.back()->master;
}

bool gBuilt = false;
Cursor gArrow;
CursorEntry gSystem[4];
Cursor gFrames[4];
Cursor gShown;
int16_t gShownId = 0;
// 0 or negative: how many ShowCursor calls are still needed before the cursor can be seen.
int16_t gLevel = 0;
bool gObscured = false;
int16_t gFrame = 0;

// Does its work on the first call only. The arrow becomes the current cursor so that a query made
// before any SetCursor has an answer; gShownId already starts at 0, the arrow's id.
void Build() {
  if (gBuilt) return;
  gBuilt = true;
  gArrow = MakeCursor(kArrowPic, 1, 1);
  gSystem[0].cursor = MakeCursor(kIBeamPic, 7, 6);
  gSystem[1].cursor = MakeCursor(kCrossPic, 7, 7);
  gSystem[2].cursor = MakeCursor(kPlusPic, 7, 7);
  gSystem[3].cursor = MakeCursor(kWatchPic, 7, 6);
  for (CursorEntry& e : gSystem) e.master = &e.cursor;
  for (int i = 0; i < 4; ++i) gFrames[i] = MakeCursor(kSpinPics[i], 7, 8);
  gShown = gArrow;
}

bool Visible() { return gLevel == 0 && !gObscured; }

// The backend learns of a change only when something it shows changed.
Cursor gSent{};
bool gSentVisible = false;
// Until the first send gSent describes nothing the backend was told, so the comparison in Send
// must not count.
bool gSentOnce = false;

void Send(bool force) {
  const bool visible = Visible();
  // Comparing bytes works because Cursor has no padding: two planes of 32 bytes and a 4-byte point
  // make its 68. A new picture set while the cursor is hidden is still sent, with visible false.
  if (!force && gSentOnce && visible == gSentVisible && std::memcmp(&gSent, &gShown, sizeof gShown) == 0) return;
  gSent = gShown;
  gSentVisible = visible;
  gSentOnce = true;
  ShowDisplayCursor(gShown, visible);
}

// Ends an obscure but leaves gLevel alone: after one HideCursor, SetCursor changes the picture and
// the cursor stays hidden until ShowCursor.
void Show(const Cursor& c, int16_t id) {
  gShown = c;
  gShownId = id;
  gObscured = false;
  Send(false);
}

}  // namespace

const Cursor& GetQDArrow() {
  Build();
  return gArrow;
}

void InitCursor() {
  Build();
  // Set before Show, which sends the visibility it finds.
  gLevel = 0;
  Show(gArrow, 0);
}

// Finds the id by address, not by content, so a caller's own copy of the arrow is reported as -1.
// Nil leaves the shown cursor as it was.
void SetCursor(const Cursor* crsr) {
  Build();
  if (crsr == nullptr) return;
  int16_t id = -1;
  if (crsr == &gArrow) id = 0;
  for (int i = 0; i < 4; ++i) {
    if (crsr == &gSystem[i].cursor) id = static_cast<int16_t>(i + 1);
  }
  for (const Cursor& f : gFrames) {
    if (crsr == &f) id = kAnimCursorShownId;
  }
  for (const auto& r : gResCursors) {
    if (crsr == &r->cursor) id = r->id;
  }
  Show(*crsr, id);
}

CursHandle GetCursor(int16_t cursorID) {
  Build();
  // Ids 1 to 4 map to index id - 1 without a look at the resources, so a 'CURS' with such an id is
  // not used.
  if (cursorID >= iBeamCursor && cursorID <= watchCursor) return &gSystem[cursorID - 1].master;
  for (const auto& r : gResCursors) {
    if (r->id == cursorID) return &r->master;
  }
  return ReadCursorResource(cursorID);
}

// Calls nest: after two of them one ShowCursor moves the level from -2 to -1, and the cursor stays
// hidden.
void HideCursor() {
  --gLevel;
  Send(false);
}
void ShowCursor() {
  // Stopping at 0 keeps surplus calls from being saved up against a later HideCursor.
  if (gLevel < 0) ++gLevel;
  gObscured = false;
  Send(false);
}
void ObscureCursor() {
  gObscured = true;
  Send(false);
}

// Shows nothing itself. RotateCursor steps before it shows, so the first RotateCursor(32) after
// this shows frame 1, not 0.
OSErr InitCursorCtl(Handle) {
  Build();
  gFrame = 0;
  return noErr;
}

void RotateCursor(int32_t counter) {
  Build();
  // Other counts are ignored, so a caller can pass a running counter. Zero passes the test and
  // steps forward.
  if (counter % 32 != 0) return;
  // Going back adds 3 instead of subtracting 1 to keep the index in range: from frame 0, (0 + 3) %
  // 4 is 3, while -1 % 4 would be -1.
  gFrame = static_cast<int16_t>((gFrame + (counter < 0 ? 3 : 1)) % 4);
  Show(gFrames[gFrame], kAnimCursorShownId);
}

int16_t GetShownCursorId() {
  Build();
  return gShownId;
}
void GetShownCursor(Cursor* out) {
  Build();
  if (out != nullptr) *out = gShown;
}
int16_t GetAnimCursorFrame() { return gFrame; }
int16_t GetAnimCursorFrameCount() { return 4; }
bool IsCursorVisible() { return Visible(); }
void MouseMovedForCursor() {
  gObscured = false;
  Send(false);
}

void ResetCursorState() {
  Build();
  gLevel = 0;
  gFrame = 0;
  Show(gArrow, 0);
}

void SendCursorToDisplay() {
  Build();
  // Forced, because gSent records what an earlier backend was told; an unchanged cursor would
  // otherwise not reach the new one.
  Send(true);
}

}  // namespace tb
