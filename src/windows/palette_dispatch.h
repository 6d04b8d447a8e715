// The modeless palette dispatcher and the 3D navigation palettes.
//
// Besides the four tool palettes the program keeps a few modeless dialogs as floating palettes
// (window kind 10): the navigation palettes of the three camera-set kinds (1203, 1241, 1242), the
// selection criteria (1301), the shared project (1329) and the script watch (1914). Their events and
// closing are routed here by dialog id. The criteria, watch and shared-project palettes and the
// applying of changed camera values to the selected cameras belong to higher layers, reached through
// the seams below (empty: the event or change is dropped).
#pragma once

#include <cstdint>

#include "platform/toolbox/events.h"
#include "platform/toolbox/windows.h"
#include "windows/nav_palette.h"

struct PaletteSeams {
  void (*criteriaEvent)(tb::WindowPtr window, const tb::EventRecord& event) = nullptr;   // 1301
  void (*watchEvent)(tb::WindowPtr window, const tb::EventRecord& event) = nullptr;      // 1914
  void (*sharedEvent)(tb::WindowPtr window, const tb::EventRecord& event) = nullptr;     // 1329
  void (*criteriaClose)(tb::WindowPtr window) = nullptr;  // 1301 applies its values
  void (*criteriaEnable)(bool enable) = nullptr;          // 1301 dims its select buttons
  void (*endDebugRun)() = nullptr;                        // 1914 ends the debugging run
  // The shared project's side of palette 1329 (windows/shared_palette.h): the member id of the
  // member record at a 1-based index of its member list (-1 none), and the sign-in that finishes
  // the palette for the chosen member id with the access choice and two option flags.
  int16_t (*memberIdAt)(int32_t index) = nullptr;
  // The palette's pending reservation stored in the reservation list for the member; false when
  // the record or the list cannot take it.
  bool (*storePendingReservation)(tb::Handle pending, int16_t memberId) = nullptr;
  // Its result is the sign-in's: 0 signed in.
  int16_t (*signInSharedProject)(int16_t memberId, int16_t access, bool flagA, bool flagB) = nullptr;
  // The palette's request follows the plan window's marquee (after the marquee was drawn, moved or
  // removed).
  void (*sharedArea)() = nullptr;
  // The palette's pages laid out again after its window changed size: the current page when
  // thisPage is set, the other pages when otherPages is.
  void (*sharedGrow)(tb::WindowPtr window, bool thisPage, bool otherPages) = nullptr;
  // The changed slots (mask) applied to the selected cameras with undo.
  void (*applyCameraValues)(int32_t selCount, int32_t camIndex, uint32_t mask, const NavPaletteRec& rec) = nullptr;
  // The camera-set commands of the palettes: a new set of the kind made current (its name asked
  // when ask is set; its index, 0 on Cancel), the current set deleted after the question, the set
  // command n (1 its settings, 2 the selected cameras copied), and the current set's values loaded
  // into the camera tool's settings.
  int32_t (*newCamSet)(int16_t kind, bool ask) = nullptr;
  void (*deleteCamSet)(const char* text, int16_t kind) = nullptr;
  void (*renameCamSet)(int16_t kind) = nullptr;
  void (*camSetCommand)(int16_t n) = nullptr;
  void (*loadCamSetGlobals)() = nullptr;
  // The sun position dialog on two sun angles (azimuth, altitude; degrees), written back on OK.
  bool (*sunDialog)(double* azimuth, double* altitude) = nullptr;
  // The selection emptied with its marks taken off the screen; the floor plan drawn anew.
  void (*clearSelection)() = nullptr;
  void (*redrawPlan)() = nullptr;
};
PaletteSeams& PaletteSeamTable();

// The palette dialog of a camera-set kind (0 for any other kind).
int16_t NavPaletteIdOfKind(int16_t setKind);
// The change mask of a navigation palette: changed(item) tells which items the user changed.
uint32_t NavChangeMask(int16_t dialogId, bool (*changed)(int16_t item));
// Whether the delete item (5) is enabled: more than one live camera set.
bool NavDeleteEnabled();
// The view values the palettes show while no camera is selected.
NavPaletteRec& ViewNavValues();
// Applies read palette values: with no camera selected they become the view values (no undo step);
// otherwise the changed slots go to the selected cameras.
void ApplyNavValues(int16_t dialogId, const NavPaletteRec& rec, uint32_t mask);

// Enables or dims the commands of the open modeless palettes that change the plan (the menu
// updaters call it with false while a point input runs): the navigation palettes' set and camera
// commands (also dimmed for a visitor of a shared project and while the shared-project palette is
// open, and the set's rename and delete for a set another member owns), the criteria palette's
// Select and Deselect. The watch palette has
// nothing to dim.
void EnablePaletteCmds(bool enable);

// Closing of a palette dialog window, by its dialog id.
void ClosePaletteDialog(tb::WindowPtr window);

// The kind of the current camera set. With none, the first live set of the open navigation palette's
// kind (of any kind when none is open) becomes current, or a new path when there is no such set;
// the set's values are then loaded.
int16_t GetCurCamSetKind();
// The kind pop-up (1 path, 2 orbit, 3 network): the open palette hidden, the selection emptied, the
// first set of the new kind made current (a new one when there is none) and the palette of that kind
// opened again when one was open.
void SetCamSetKind(int16_t popupValue);
// Opens the navigation palette of the current set's kind (a beep for another kind), or brings the
// open one to the front, and fills it: from the selected cameras (selCount, the chosen one camIndex),
// else from rec when given, else from the view values.
void OpenNavPalette(const NavPaletteRec* rec, int32_t selCount, int32_t camIndex);
