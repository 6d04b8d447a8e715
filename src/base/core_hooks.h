// The services the core (system services, geometry, database, attributes) needs from the layers
// above it: the core never includes them, it calls through this table, which the program fills at
// start-up. Every entry starts at a default that serves a core running alone (no user interface, no
// shared project): no user break, the user is the only member and every area is theirs, no notes.
#pragma once

#include <cstdint>

#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/types.h"

struct Box;
struct Coord;
struct ElemHead;

// The sharing mode of a shared project of which the user is a member.
constexpr uint8_t kShareModeMember = 'C';

struct CoreHooks {
  // The event loop: looks at queued input for a user break (command-period or escape) without
  // taking other input; true when the user asked to stop.
  bool (*pollUserBreak)();
  // The shared project: the current member's id, whether a reservation area (by its holder) is the
  // current member's, and the sharing mode ('C' member, 'V' visitor, 0 not shared).
  int16_t (*curMemberId)();
  bool (*isAreaMine)(int16_t holder);
  uint8_t (*shareMode)();
  // Whether an element locked by that member (its lock field) may be changed by the running command:
  // the lock member set of the lock commands holds him. Without a set every locked element is refused.
  bool (*inLockSet)(int16_t member);
  // The user interface: explains a refused edit right beside the cursor while the mouse button is
  // down (code and the element's layer, owner and area as the check saw them).
  void (*noteEditRight)(int16_t code, int16_t layer, int16_t owner, int16_t share, bool allowLocked);

  // ---- The shared project, further: whether the member override is on and whether the view in
  // front is another member's (both 0 while the plan is not shared).
  uint8_t (*memberOverride)();
  uint8_t (*viewOwner)();

  // ---- Fonts: the installed fonts and the vector-font table of the font module.
  // Copies the character set and face name (at most 255 bytes) of an installed font; false when the
  // font is not installed (the face name then empty).
  bool (*getFontLogInfo)(int16_t fontId, uint8_t* charset, char* faceName);
  // The script stored for a vector font; -1 when the id is not a vector font.
  int16_t (*getVectorFontScript)(int16_t fontId);
  // Finds an installed font by name (byName) or by the number in *fontNum; false when there is none.
  bool (*findFontByName)(bool byName, const char* name, int16_t* fontNum);
  // The name of a vector or system font (out holds 256 bytes); false when the id is not listed.
  bool (*getFontNameById)(bool vector, int16_t fontId, char* out);
  bool (*getSysFontNameById)(int16_t fontId, char* out);
  // Height of the capital letters of a font at 48 points, in pixels; 36 when the font gives none.
  double (*getFontCapHeight48)(int16_t font);
  // Sets the current port's text size so that its capitals are h pixels high.
  void (*setTextSizeByCap)(double h);
  // Width of a zero-terminated text in font and face at cap height h, in the units of h.
  double (*measureTextAtCap)(const char* text, int16_t font, uint8_t face, double h);
  // The installed font that stands for a font a stored plan names (a substitute registered under the
  // stored name when this system lacks it): true when the id changes (*newId out).
  bool (*mapStoredFontName)(int16_t id, const char* name, bool otherPlatform, int16_t* newId);
  // The same by the stored Windows face name and character set (a face of another set is another
  // font).
  bool (*mapStoredFont)(int16_t id, int16_t charset, const char* menuName, const char* faceName, int16_t* newId);
  // The glyph stream of the font code: a glyph outline in font units, record by record.
  void (*outlineMoveTo)(int16_t x, int16_t y);
  void (*outlineLineTo)(int16_t x, int16_t y);
  void (*outlineQSpline)(int16_t cx, int16_t cy, int16_t x, int16_t y);
  void (*outlineClose)();
  void (*outlineDone)();

  // ---- Plan files: the font table of the plan file being read.
  // Reads the font table section at the file's mark: count, a handle of the font ids and a handle of
  // the zero-terminated names; 0 on success, otherwise nothing is handed out.
  int16_t (*readPlanFontList)(int16_t refNum, int32_t* count, tb::Handle* fontIds, tb::Handle* names);
  // The script of a font of the plan's font table, stored in *script and returned (the system
  // script for a font the table does not know).
  int16_t (*getPlanFontScript)(int16_t fontId, int16_t* script);

  // ---- Progress window: the long operations' phases and steps. Without one nothing is shown.
  void (*startProgress)(int16_t titleIdx, int16_t phaseCount, int32_t delayTicks);
  void (*beginProgressSub)(int16_t textIdx, int32_t stepCount);
  void (*endProgressSub)();
  void (*nextProgressPhase)(int16_t textIdx, int32_t stepCount);
  void (*stepProgress)(int32_t step);
  void (*stepProgressBy)(int32_t n);
  void (*skipProgressPhases)(int16_t n);
  bool (*isProgressRunning)();
  void (*stopProgress)();
  // Recomputes the time left between steps; true when it did not redraw it.
  bool (*updateRemainingTime)();

  // ---- Library: the part kind and tool of a part of the loaded library; a part the library does not
  // hold takes the default tool of the kind asked (DefaultLibPartKind).
  void (*getLibPartKind)(int32_t partIndex, int16_t partKind, int16_t* kindOut, int16_t* toolOut);

  // ---- Plan drawing: the pen table a redraw loads (the colours the direct lookups give, resolved
  // once); false while none is loaded, and then the pen's record is read.
  bool (*penTableColor)(int16_t pen, bool* rgb, tb::RGBColor* color);

  // ---- Window context: the model rectangle the current window shows, as its window transform set
  // it. Without windows *out is left as it is.
  void (*getShownRect)(Box* out);
  // The windows' rebuild marks (of the plans, of the library drawings) and the plan views' flags,
  // reset after the layers' visibility changed.
  void (*markWinsRebuild)(bool plans, bool libraryDrawings, bool value);
  void (*resetPlanViewFlags)();
  // The control box's layer item drawn anew.
  void (*drawCtlBoxItem)();
  // The document: marked as changed, its modification date stamped (plan: the floor plan's).
  void (*markDocChanged)();
  void (*stampDocModDate)(bool plan);

  // ---- Redraw: the current window redrawn; the plan window's display mode (1 the standard one).
  void (*redrawCurWin)();
  int16_t (*planDisplayMode)();

  // ---- Alerts: a note alert with a text of a string list (or the text itself with list 0); the layer
  // dialogs (1234 to 1237, 1246) with the layer's name, answering the item hit (1 the tool's
  // settings, 2 cancel, 3 show or unlock the layer).
  void (*noteAlertIndPlain)(int16_t listId, int16_t index, const char* text);
  int16_t (*layerProblemDialog)(const char* layerName, int16_t dialogId);

  // ---- Shared project, names: the name of a member of the project (empty when unknown; out holds
  // 256 bytes).
  void (*getMemberName)(int16_t memberId, char* out);

  // ---- Library, defaults: the layer of new elements of a library-part tool's default record (by
  // its id; 1 without one), and the layer mask of the current window (a symbol window's: one layer,
  // or all with all set, switched on or off).
  int16_t (*libDefaultLayer)(int16_t id);
  void (*setCurWinLayerMask)(int16_t layer, bool all, bool on);

  // ---- Change log: a new step of the change log begins.
  void (*stopChangeLog)();

  // ---- Database: what the plan database asks of the user interface and the documents ----
  // Alerts: a stop alert with the text of an alert list (listId, index), an optional text and error
  // code. The core alone shows nothing.
  void (*stopAlert)(int16_t listId, int16_t index, const char* text, int16_t err, bool force);
  // Document titles: the title a file is shown by (Pascal string into out, at most 255 bytes) for a
  // text file (kind 28) or a library part (kind 22). The core alone takes the file's name.
  void (*docTitle)(int16_t fileKind, int16_t vRefNum, int32_t dirId, const unsigned char* name,
                   unsigned char* out);
  // Change listeners: a wall changed (its joined walls are logged), an element of another type
  // changed (add-ons are told), a Wall2 changed (its connections are updated), and a line, arc or
  // circle went (the snap grid forgets its references). The core alone tells nobody.
  void (*wallChanged)(int32_t wallInd);
  void (*elemChanged)(int32_t ind, int16_t type);
  void (*wall2Changed)();
  void (*forgetSnapElem)(int16_t type, int32_t ind);
  // Selection marks: the marks of the selection in the plan windows follow every change of the
  // selection; newBox asks for the selection box anew. Suspend and resume bracket a step whose marks
  // are drawn once at its end. dropHiddenSelItems drops the selected items that do not show on the
  // current story. The core alone draws no marks and drops nothing.
  void (*suspendSelMarks)();
  void (*resumeSelMarks)();
  void (*clearSelMarks)(bool newBox);
  void (*updSelMarks)(bool newBox);
  void (*hideSelMarks)(bool newBox);
  void (*flushSelMarks)(bool newBox);
  void (*showItemMarks)(int32_t item);
  void (*showItemRangeMarks)(int32_t first, int32_t last);
  void (*unmarkItem)(int32_t item);
  void (*hideItemsMarks)(tb::Handle flags);
  void (*dropHiddenSelItems)();
  // Undo steps: the maps of element indexes the edit commands keep for a step (false when they could
  // not be made), and the associative dimensions brought up to date at the end of a step. The core
  // alone keeps no maps and has no dimensions to update.
  bool (*newElemIndexMaps)();
  void (*disposeElemIndexMaps)();
  void (*updAssocDims)();
  // Plan files and stored polygons: the library parts of a plan just read are bound (abortFlag set
  // on a user break), and a polygon stored in the record heap is checked (*code 0: no problem). The
  // core alone binds nothing and finds no problem.
  void (*bindPlanLibParts)(int16_t bindFlag, uint8_t* abortFlag);
  void (*checkStoredPoly)(tb::Handle points, tb::Handle contours, tb::Handle arcs, int32_t heapIndex,
                          int32_t flags, int16_t* code);

  // ---- Element geometry: what the reference points, object corners and opening extents ask of the
  // library parts and of the wall outlines. The core alone has no parts: no symbol box, zero frame
  // sizes and depth, no hotspots; and no computed outline, so a wall corner is left as it is.
  // The 2D box of a placed part's symbol (libInd 0 with ind 0: a virtual symbol's own image box);
  // false when there is none. Whether the part's box is in real size (the part placed unscaled).
  bool (*libPart2DBox)(int32_t libInd, int32_t ind, const void* rec, int16_t kindWord, Box* boxOut);
  bool (*isLibPartBoxRealSize)(int32_t libInd);
  // The nominal depth of an opening part's frame, and its sizes (a and b the frame widths beside the
  // opening); every out may be null.
  void (*libPartHdrValue)(int32_t libInd, const void* rec, double* out);
  void (*libPartSizes)(int32_t libInd, const void* rec, double* a, double* b, double* c, double* d);
  // The hotspots of the symbol of one placed element (kind 1 door .. 6 room, wallInd the opening's
  // wall) collected into the handle as model Coords, *countOut their number (0 without any).
  void (*collectSymbolHotspots)(int16_t kind, int32_t ind, int32_t wallInd, int32_t* countOut,
                                tb::Handle hotspots);
  // Point number corner of a wall's and of a Wall2's outline; out unchanged when there is none.
  void (*wallPolyCorner)(int32_t wallInd, int16_t corner, Coord* out);
  void (*wall2PolyCorner)(int32_t wall2Ind, int16_t corner, Coord* out);

  // ---- Tool settings: the default-settings dialog of a tool, and the layer the tool's defaults
  // place new elements on. The core alone opens no dialog and places on layer 1.
  void (*toolSettings)(int16_t tool);
  int16_t (*toolDefaultLayer)(int16_t tool);
};

// The table in use; entries never null.
const CoreHooks& GetCoreHooks();
// Installs a table; a null entry takes its default.
void SetCoreHooks(const CoreHooks& hooks);
// The defaults again.
void ResetCoreHooks();
