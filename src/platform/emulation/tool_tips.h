// Tool tips: a text (by its string id: a 'STR ' resource, else a 'WSTR' string-table entry) over a
// rectangle of a window or of a control. While tips are enabled and the mouse rests over such a
// rectangle of the window under it for kRestTicks, the tip shows below the mouse in the tip colours;
// it goes when the mouse moves or the button goes down, and what it covered is repainted by the
// Window Manager (update events). The idle work runs with the null events of the Event Manager.
#pragma once

#include "platform/toolbox/controls.h"

namespace emu {

constexpr uint32_t kRestTicks = 30;

// The procedure that (re)builds every tip; called when tips are enabled and on RebuildToolTips.
using ToolTipInitProc = void (*)();
void RegisterToolTipInitProc(ToolTipInitProc proc);
void EnableToolTips(bool on);
bool AreToolTipsEnabled();
void RebuildToolTips();
// A tip over rect (relative to the control's top-left; nil: the whole control).
void AssociateToolTipToCntl(tb::ControlHandle control, int32_t textID, const tb::Rect* rect);
// A tip over rect of the window (local coordinates).
void AddToolTip(tb::WindowPtr window, int32_t textID, const tb::Rect* rect);
void RemoveToolTips(tb::WindowPtr window);
int32_t CountToolTips(tb::WindowPtr window);
// The text id of the tip on the screen (0: none), and its text.
int32_t GetShownToolTip();
void GetToolTipText(int32_t textID, char* out);  // 256 bytes
void ResetToolTips();

}  // namespace emu
