// Section and elevation windows (kind 22) tied to their section markers: opening a marker's window,
// deciding when its drawing is out of date, and rebuilding the drawing from the plan's 3D model cut
// along the marker: the previously generated lines, fills and virtual symbols go, the cut model's
// projection comes into the window's database as lines and fills tagged with their source elements,
// and those become one virtual symbol per source (a frozen section keeps them as grouped lines and
// fills). A window's id numbers its database's temporary file and its model entry (id - 14995).
//
// The marker's flag word is its SectFlags word (bit 0: frozen), its window id the winId word, its
// vertical limits the byte at 65 with elev (low) and the double at 304 (high).
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "platform/toolbox/windows.h"

// What the rebuild needs of the model conversion, which lies beside the 3D views: the plan's elements
// of the owner window converted into the current model entry with extra progress levels; nil when
// nothing could be converted. The application fills it at start-up; until then nothing converts.
// The listed elements of the floor plan (type codes and indexes, the current database's) converted
// into the current model entry built from scratch; false when nothing was converted.
struct SectRebuildProcs {
  tb::WindowPtr (*buildSectModel)(tb::WindowPtr owner, int32_t levels);
  bool (*buildElemListModel)(int32_t count, const int16_t* types, const int32_t* indexes);
};
void SetSectRebuildProcs(const SectRebuildProcs* procs);
const SectRebuildProcs& GetSectRebuildProcs();

constexpr uint16_t SectFrozen = 0x0001;

// The vertical range of a marker's cut: (zLow, zHigh) when its limits are on and zLow + 0.0001 lies
// below zHigh, else (1, -1), no limits.
void SectVertRange(const CutPlane& marker, double* low, double* high);
// The conversion's extra progress levels: 5 (6 with the extra step) + 3, 3 more with polygon passes.
int32_t SectConvLevels(bool extraStep, bool pgonPasses);

// The window's record of its last rebuild: the marker's flag word as the window last saw it, the
// floor plan's change serial and the time (seconds) at the rebuild, 0 when never rebuilt.
struct SectWinState {
  uint16_t flags;
  uint32_t rebuiltSerial;
  uint32_t rebuiltTime;
  uint32_t ownChangeSerial;  // the last change of the window's own drawing after the rebuild
};
// The state of a section window (a cleared one for a window not seen yet); nil for nil.
SectWinState* GetSectWinState(tb::WindowPtr window);
void ForgetSectWinState(tb::WindowPtr window);

// False for a frozen section; true when never rebuilt, when the floor plan changed after the rebuild
// and after the window's own last change, or when the marker was modified after the rebuild.
bool IsSectOutOfDate(tb::WindowPtr window);
// Stores id as marker index's window id with the frozen bit set or cleared (no time stamp); nothing
// for an index outside the plan's markers.
void SetMarkerWinId(int32_t index, int16_t id, bool frozen);

// The front window's section flags as it last saw its marker's (0 when no section is in front).
uint16_t FrontSectFlags();

// The Window menu's way into a section: with window, it comes to the front and is rebuilt when out of
// date; otherwise the window of the live marker markerId of the floor plan owner is opened (its
// stored drawing read, or rebuilt). A missing marker or owner beeps.
void OpenSectWin(tb::WindowPtr window, int32_t markerId, tb::WindowPtr owner);
// The front section window rebuilt (frozen: and frozen, grouped instead of virtual symbols).
void RebuildFrontSect(bool frozen);
// Rebuilds window's drawing from the owner's model cut along marker. 0, or a negative code when the
// model could not be built or cut (then the window's rebuild time is left as it was).
int16_t RebuildSectWin(const CutPlane& marker, tb::WindowPtr owner, tb::WindowPtr window, int16_t id, bool isNew,
                       bool frozen);
