// The translation of events into input states: the fetch of the next event and the translators by
// event kind, window part, window class and kind, modifier keys and the running input. The states
// and their handlers are the loop's (shell/main_loop.h); the translators read and write its record.
#pragma once

#include <cstdint>

#include "platform/toolbox/events.h"
#include "shell/main_loop.h"

// Fetches the next event into the loop's event record and finds its window, part and place; true
// when there is one to translate.
bool GetNextInput();
// Translates the loop's event into its state; true when the state is to be dispatched.
bool EventToState();

InputState MouseDownToState(bool* dispatch);
InputState KeyDownToState(bool* dispatch);
InputState MenuSelectToState(uint8_t character, const tb::EventRecord& event, bool byKey);
InputState ClickPaletteToState();
InputState ClickControlToState();
InputState ContextMenuToState(int32_t selected, bool* dispatch);
InputState MouseUpToState(bool* dispatch);
InputState AppEvent1ToState(bool* dispatch);
InputState DigitizerToState(bool* dispatch);

// The keys a palette field being typed keeps with the command key held (copy, cut, paste).
bool IsFieldClipboardKey(uint8_t ch);

// Shows a context menu: a real menu (id below 5000) or the temporary menu built from the 'CTMN'
// resource of that id. Returns (menu << 16) | item of the choice, 0 for none.
int32_t RunContextMenu(int16_t menuId);
// The command-tab walk: the item after the checked one (before it with shift), wrapping once;
// submenus are searched to a bounded depth. True when an item was chosen (kept in the loop record).
bool CycleMenuItem(int16_t menuId, int16_t firstItem, bool fromStart);

constexpr int16_t kCheckMark = 18;
constexpr int16_t kInputContextMenu = 5100;
// The context menu of a transform's input, and the input context menu's item that turns the running
// move, rotate or mirror into making copies.
constexpr int16_t kXformInputContextMenu = 5007;
constexpr int16_t kMakeCopiesItem = 7;
