// The sign-in palette of a shared project (dialog 1329 and its pages 1330 to 1333): page 1 signs in
// (member name and password, the leader's password, viewing under the project's name or without a
// name), page 2 chooses the stories and layers to reserve, page 3 the sections and camera paths, page
// 4 sums the request up. Rows that collide with another member's active reservation are marked.
// The finish hands the request and the sign-in mode to the sign-in.
//
// Member and reserve lists come from the shared administration file: names are read within their
// 32 bytes and reservation records walked with their checks; typed names with control characters
// and passwords longer than 15 characters are refused. Typed passwords are checked against the
// stored hashes and wiped after use; they are never logged.
#pragma once

#include <cstdint>
#include <string>

#include "platform/toolbox/events.h"
#include "platform/toolbox/types.h"
#include "platform/toolbox/windows.h"

// The name of the last sign-in, kept in the preferences' start-up record: the palette's name field
// shows it when the palette opens, and a finished sign-in that named someone keeps that name. Both
// filled at start-up; without them the field opens empty and nothing is kept.
struct SignInNameHooks {
  std::string (*last)() = nullptr;
  void (*remember)(const char* name) = nullptr;
};
void SetSignInNameHooks(const SignInNameHooks& hooks);

// Opens the palette over the project the project session holds, or brings it forward when it is
// open; nil (with a beep) when it cannot be made.
tb::WindowPtr OpenCohortixPalette(const char* text, bool anySignedIn, int32_t leaderIndex, int32_t fullAccessIndex);
// One event of the palette; true when the event closed it.
bool CohortixPaletteEvent(tb::WindowPtr palette, const tb::EventRecord& event);
// 1329 + the current page while the palette is open, else 0.
int16_t CohortixPageDlgId();
// Page 1's next (or change password) item checked: 0 stay, 1 on to page 2, 99 finish at once.
int16_t CheckSignInPage(tb::WindowPtr palette, int16_t itemHit);
// The member record index of a name (compared without regard to case) among records 1 on; -1 none.
int16_t FindMemberByName(const char* name, tb::Handle members);
// The highest member id of the list (record 0's counter taking it when higher).
int16_t MaxMemberId(tb::Handle members);
// At least one row of the story list and one of the layer list are selected.
bool StoriesAndLayersChosen();
// Dialog 1327: nothing of the plan would be reserved; true when the member goes on all the same.
bool AskNothingReserved();
// The request from the selected rows (stories bottom to top, then layers, sections and camera paths)
// and each row's conflict mark; whether a selected row collides, and whether a story and a layer, or
// a section or a camera path, are chosen.
void BuildRequest(bool* conflictSelected, bool* somethingSelected);
// Joins the project at sign-in under a new name (asked first; refused in a project nobody may join);
// the new member's record index, or -1.
int16_t AddMemberAtSignIn(const char* name, const char* password);
// The name a conflict report gives an item of a kind (1 story, 2 layer, 3 section, 4 camera path).
std::string GetReportItemName(int32_t kind, int32_t item);
// The request takes the plan window's marquee as its area (or none without a marquee), its area
// buttons follow and the marks are recomputed; the marquee tool and the marquee's removal call it.
void UpdPaletteArea();
// Makes the marquee tool current (toolbox, menus and Info box) unless it is.
void SelectMarqueeTool();
// Recomputes the request, the conflict marks and the buttons (dimmed while inactive).
void UpdPaletteButtons(bool active);
// The all and none boxes and the request's all-flags from the selected rows.
void UpdAllChecks();
void GotoPalettePage(int16_t page);
// Lays the pages out again after the palette's window changed size (the current page when thisPage
// is set, the others when otherPages is): each page's bottom items follow the window's bottom, the
// two lists of pages 2 and 3 share the extra rows in proportion to their numbers of rows (neither
// below its rows in the dialog), page 4's summary takes the extra lines.
void GrowCohortixPalette(tb::WindowPtr palette, bool thisPage, bool otherPages);
// The current member's reservation selected in the lists (his current story and every layer when he
// holds none).
void LoadMemberReserve();
// Stores the finished request in the project's reserve list under the member.
bool StoreRequestInReserves(tb::Handle request, int16_t memberId);

// The palette's opener, event handler and reservation store set into the project session and the
// palette dispatcher.
void InstallCohortixPalette();
