// The services the editor (the event loop, menus, windows, drawing, tools) needs from the layers
// above it: the editor never includes the documents or the program's start, it calls through this
// table, which the program fills at start-up. Every entry starts at a default that serves an editor
// running alone: a menu command or plan edit without a handler does nothing, no periodic save is
// ever due, there are no listings, no shared project and no 3D views (a 3D pass draws nothing and
// succeeds), no library part is loaded or named, no member has a name, the plan has no settings sections, no change is logged, no document is opened at start and the menu update at start only ends the start; a plan
// file a killed run left counts as recoverable, so that its folder is offered and never deleted.
#pragma once

#include <cstdint>

#include "database/sel_item.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/windows.h"

struct EditorHooks {
  // The menu commands: the handler of each menu's items, as the dispatcher hands them on (the File
  // menu's Quit and the Edit menu's Repeat are the dispatcher's own). fromKey: the command came from
  // a command key.
  void (*fileMenu)(int16_t item);
  void (*editMenu)(int16_t item, bool fromKey);
  void (*optionsMenu)(int16_t item);
  void (*menu3D)(int16_t item);
  void (*viewMenu)(int16_t item);
  void (*windowListMenu)(int16_t menuId, int16_t item);
  // The 3D windows: one brought up to date (true when it was drawn to the end); and the floor plan
  // window, activated with its camera-set (a) or frame-range (b) redraw flag set, draws its camera
  // path again.
  bool (*update3DWin)(tb::WindowPtr window);
  // The 3D menu's check mark follows the drawing method (after a plan brought its own).
  void (*mark3DMethodItems)();
  // After a plan was opened: the 3D view switches are read again, and the 3D menu's movie item names
  // the navigation of the camera set kind given.
  void (*init3DViewSettings)();
  // Puts a 3D drawing method in force again (a merge keeps the one in force before it).
  void (*navPaletteMenuText)(int16_t setKind);
  void (*planPendingWork)(tb::WindowPtr plan, bool camSetRedraw, bool rangeRedraw);
  void (*paletteMenu)(int16_t item);
  void (*elemDataMenu)(int16_t item);
  void (*preferencesMenu)(int16_t item);
  void (*storyMenu)(int16_t item);
  void (*sharedProjectMenu)(int16_t item);
  void (*layerCombMenu)(int16_t item);
  void (*renderingSettingsMenu)(int16_t item);
  void (*specialMenu)(int16_t item);
  void (*addOnMenu)(int16_t item);
  void (*polyEditMenu)(int16_t item);
  void (*elemFitMenu)(int16_t item);
  void (*lineTransformMenu)(int16_t item);
  void (*calcMenu)(int16_t item);
  void (*saveSpecialMenu)(int16_t item);
  void (*membersMenu)(int16_t item);
  void (*arrangeMenu)(int16_t item);
  void (*helpMenu)(int16_t item);
  void (*recentFileItem)(int16_t item);
  void (*pictureGuideItem)(int16_t item);
  // The default-settings dialog of a tool (the toolbox's double click and the left arrow key).
  void (*toolSettings)(int16_t tool);
  // The settings command with a type (-1: from the Info box's kind picture).
  void (*selSettings)(int16_t type);
  // The event loop: the periodic save's timer (true when it saved in this pass); an edit command of
  // the plan (code 8: clear the selection); the first or second listing brought up to date.
  bool (*periodicSaveTick)();
  // The digitizer: its poll at the start of each pass while it is on (a button press posts
  // application event 3), and its calibrated point in millimetres (false, nothing read, while it is
  // off).
  void (*digitizerPoll)();
  bool (*digitizerPoint)(double* x, double* y);
  void (*planEditCmd)(int16_t code);
  void (*updListing)(int16_t listing);
  // A result window (23, 37 or 38) closed: its listing scope goes back to the stories.
  void (*calcWinClosed)(int16_t kind);
  // The shared project, as the menus are enabled: the project is finished, the current member
  // administers it, the plan is open read-only, and the story of that key is locked by another member.
  // The plan has no linked views (Save special > Linked Views is dimmed).
  bool (*isProjectDone)();
  bool (*isCurMemberAdmin)();
  bool (*isShareReadOnly)();
  bool (*noLinkedViews)();
  bool (*isStoryLockedForMe)(int16_t key);
  // The layer settings changed in a member copy: the layers the member made join his reservation.
  void (*sharedLayersChanged)();
  // The 3D views, as the menus are enabled: there is a view to go back to; the section window's
  // flags (bit 0: it shows the model).
  bool (*has3DViewHistory)();
  int16_t (*sectionFlags)();
  // The 3D window's zoom (a rectangle in port pixels) and pan (a drag in port pixels).
  void (*zoom3DView)(bool zoomIn, const tb::Rect* rect);
  void (*pan3DView)(double dh, double dv);
  // The 3D views' drawing pass into the current port (0 on success), its set-up before a pass, and
  // the progress steps the next pass reports (title out, a string-list index; 0 or less for none).
  int16_t (*draw3DPass)(int16_t depthCode, int16_t flag, int32_t extra);
  void (*setup3DView)();
  int32_t (*get3DProgressSteps)(int16_t* title);
  // The section windows: the 3D model of a section (by its number) given back as its window goes, and
  // the data of the placed library parts refreshed before a section is cut.
  void (*disposeSectionModel)(int16_t section);
  void (*refreshPlacedLibParts)();
  // The Window menu's section entries brought in step with the plan's markers, as the menus are
  // enabled.
  void (*syncSectionWins)();
  // The library parts: how many are loaded, and the title of a loaded part (out holds 256 bytes;
  // false and out empty for an index that names no part).
  int32_t (*libPartCount)();
  bool (*libPartTitle)(int32_t libInd, char* out);
  // The plan's rebuild: the data in memory of every loaded part dropped (each part's file is read
  // again at its next use), the evaluated data of the placed parts emptied, and the flag that the
  // 2D evaluation reads while everything is redrawn (without a library nothing is held).
  void (*flushLibPartData)();
  void (*flushLibEvalCache)();
  void (*setLibRedrawAll)(bool on);
  // The room tool's category and room-stamp part validated again before a room is made, and the
  // tool given its stamp parameter list (without a library nothing changes: the tool has no stamp).
  void (*checkRoomStampPart)();
  // The shared project: the name of a member (out holds 256 bytes; empty when unknown).
  void (*memberName)(int16_t memberId, char* out);
  // The plan's settings sections (the dimension standard among them): a section's size (0 for an id
  // that is not one), and its bytes read or written whole (false for an id that is not one).
  int32_t (*settingSectSize)(int16_t id);
  bool (*getSettingSect)(int16_t id, uint8_t* buf);
  bool (*putSettingSect)(int16_t id, const uint8_t* buf);
  // The change log the add-ons read: an element changed (what and extra as the log keeps them;
  // stamp 0 for the current step).
  void (*noteElemChange)(int32_t ind, int16_t type, int16_t what, int16_t extra, int64_t stamp);
  // The start-up document: what the program opens once it has started (kind -1: no document), and
  // the menu update that ends the start.
  void (*openStartDocument)(int16_t kind, int16_t elemKind, const tb::FSSpec* spec);
  void (*updMenusAtStart)();
  // The program is asked to quit: the plan in the plan window (when it has a file) is noted as the
  // last plan that the next start may open.
  void (*noteLastPlan)();
  // The program is ended from outside (a termination signal) with changes that were not saved:
  // the plan's safety copy is written and kept, so that the next start offers it again.
  void (*saveForRecovery)();
  // The temporary folder a killed run left: the plan file open at refNum (its global temporary file)
  // is one of this version that a recovery can open.
  bool (*isRecoverablePlan)(int16_t refNum);
  // The plan document: made new (withDefaults: the factory settings too, after every window closed),
  // and the plan of a window saved as name (length-prefixed) of fileKind in a folder (true when saved).
  // Without the plan files nothing is made and nothing is saved.
  void (*newPlanDoc)(bool withDefaults);
  bool (*savePlanFile)(tb::WindowPtr window, int16_t volume, int32_t folderId, const unsigned char* name,
                       int16_t fileKind);
  // A new picture of what a 3D window shows (its drawing pass at the window's size), which the caller
  // disposes of; nil when none can be made. Without the 3D drawing there is none.
  tb::PicHandle (*winPicture)(tb::WindowPtr window);
  // The picture a 3D window is saved as (File > Save As in a picture kind): *made tells whether it
  // was made for the call (the caller disposes of it) or is the window's stored image. Without the
  // 3D view's choice (views3d/output/view_fills.h) nil: the window's stored image, else winPicture's,
  // is saved.
  tb::Handle (*view3DPicture)(tb::WindowPtr window, bool* made);
  // The element command of an option click (state 13) or an option-command click (state 12) on the
  // element picked under the cursor; without a handler nothing happens.
  void (*elemOptionClick)(int16_t state, const SelItem& hit);
  // The command click at the cursor's model point (shift as the key was).
  void (*commandClick)(double x, double y, bool shift);
  // The material list of the material pop-ups for a partner program: the 214-byte entries (material 0
  // first with withNone) into list, their count, and the name shown for no material (256 bytes);
  // false when it cannot be made. Without the settings dialogs there is none.
  bool (*linkMaterialList)(bool withNone, tb::Handle list, int32_t* count, char* noneName);
  // The line-type pop-up's list for a partner program, made for a picture of width by height pixels
  // with the flag: its 298-byte entries (a new handle), the three values it reports (the count of
  // entries, the sample width, the list height) and the picture of its samples (a new picture); both
  // handles the caller's. 0, or an error with nothing made. Without the drawing there is none (-1).
  int16_t (*linkLineTypeList)(int16_t width, int16_t height, uint8_t flag, tb::Handle* entries, int16_t* reported,
                              tb::PicHandle* picture);
  // A library part file another program changed or added, loaded again: the part's index, its kind
  // and whether it is a new entry; 0 for a file that is no library part. Without the library, 0.
  int32_t (*reloadLibPart)(const tb::FSSpec& spec, int16_t* kindOut, bool* isNewOut);
};

// The table in use; entries never null.
const EditorHooks& GetEditorHooks();
// Installs a table; a null entry takes its default.
void SetEditorHooks(const EditorHooks& hooks);
// The defaults again.
void ResetEditorHooks();
