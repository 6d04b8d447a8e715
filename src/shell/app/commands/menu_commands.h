// The handlers of the menus' commands.
//
// The forwarding handlers of the dispatcher's own tables (Options, Palettes, Element data windows,
// layer combinations, rendering settings, polygon editing, element fitting, line transforms,
// calculation, members, arrangement, picture guides) are built: they call the operations of the
// subsystems that own the commands. Of the Edit menu, Undo, Redo and Repeat are built
// (edit_commands.cpp); its other commands, and the menus whose commands are their own larger jobs
// (File, 3D, View, Window, Stories, Shared project, Save special, Help, recent files), are
// not built yet: each of those handlers records its call with the item (base/standin_calls.h).
#pragma once

#include "shell/app/commands/file_menu.h"
#include "shell/app/commands/menu_3d.h"

#include <cstdint>

#include "platform/toolbox/textedit.h"

#include "shell/app/commands/special_menu.h"
#include "shell/standin_commands.h"

// The Edit menu (130, and items 1-9 of the text windows' Edit menu). fromKey: the command came
// from a command key (ignored while a desk accessory is in front).
void DoEditMenu(int16_t item, bool fromKey);
// Edit item 1: undoes the last step of the undo log in a plan-type window (the floor plan, a
// symbol, a section, the detail window); beeps in the area calculation and read-only text windows.
void UndoCmd();
// Edit item 2: redoes the step after the log position in a plan-type window.
void RedoCmd();
// Edit items 5 to 8 by the front window's kind: the text being typed on the plan, the plan's
// selection (the plan clipboard), text windows, pictures, the 3D picture, the library part editor and
// the element data windows; a kind that cannot take the command beeps.
void CutCmd();
void CopyCmd();
void PasteCmd();
void ClearCmd();
// Select all with the marquee tool (code 2) in the 3D, picture and calculation windows.
void SelectAllMarquee();
// The clipboard commands on the text typed on the plan (5 cut, 6 copy, 7 paste, 8 clear, 2 redraw,
// 22 laid out again), then its lines limited; nothing unless a text is being typed.
void DoTextEditCmd(int16_t cmd, int16_t anchor);
// Breaks every line of more than 251 characters after its 250th, keeping the selection on its text.
void LimitTextLines(tb::TEHandle te);
void DeactivateTextInput();
// Invalidates the part of rect inside the current port's visible region.
void InvalRectInVis(const tb::Rect& rect);

// The View menu (shell/app/commands/view_menu.cpp): redraw and rebuild the current window, the zoom
// commands of the drawing windows. The 3D windows' view commands, regenerating a section, full
// screen and the drawing scale dialog are not built yet (recorded).
void DoViewMenu(int16_t item);
// View item 2: the current window drawn anew from what it shows (a plan window from the database).
void RebuildWinByKind();

void DoWindowListMenu(int16_t menuId, int16_t item);
// The Help menu: its last item the about box (the splash window with the credits), items 1-5 the
// picture guides when there are any, any other item a help item.
void DoHelpMenu(int16_t item);
// A help item: no help viewer runs here, so the note that no program opens it is shown.
void HelpMenuItem(int16_t item);
// Element fitting items 2 (flag on) and 3: the selected walls, Wall2 walls and columns (or those of
// the current story when only roofs are selected) fitted to the selected roofs (or those that show on
// the current story), in one undo step; note 605 when the selection holds none of them.
void FitToRoofsCmd(bool flag);

// The Stories menu (138): with the floor plan in front, story settings (1), one story up (2) or
// down (3; at the end of the range a new story is offered), go to a story by its number (4), and
// the stories from item 6 on, the highest first.
void DoStoryMenu(int16_t item);
// Makes story newStory current (check mark, selection emptied, window title; with redraw the floor
// plan activated and redrawn).
void SelectStory(int16_t oldStory, int16_t newStory, bool redraw);
// Menu 140 from item 4: applies the layer combination of the item's name (nothing for the checked
// item, or a name that names none).
void ApplyLayerCombItem(int16_t item);
// The Shared project menu: item 1 opens a shared project; the others are not built yet (recorded).
void DoSharedProjectMenu(int16_t item);
int16_t OpenSharedProjectCmd(int16_t option);
// Gives the story settings command its dialogs (the full one, and one story inserted above or below).
void InstallStoryDialogs();

// The dispatcher's forwarding handlers.
void DoOptionsMenu(int16_t item);
void DoPaletteMenu(int16_t item);
void DoElemDataMenu(int16_t item);
void DoLayerCombMenu(int16_t item);
void DoPolyEditMenu(int16_t item);
void DoElemFitMenu(int16_t item);
void DoLineTransformMenu(int16_t item);
void DoCalcMenu(int16_t item);
void DoMembersMenu(int16_t item);
void DoArrangeMenu(int16_t item);
void DoPictureGuideItem(int16_t item);
