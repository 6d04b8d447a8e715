// The layers and layer combinations dialog: one dialog edits the layers (kind 1) and the layer
// combinations (kind 8) together. Layers are made, renamed, deleted, shown, hidden, locked and
// unlocked; combinations (named snapshots of the shown and locked state of every layer) are stored,
// redefined, deleted and applied. OK with layers deleted that held elements asks first and then
// deletes those elements.
#pragma once

#include <cstdint>
#include <string>

// Runs the dialog (dialog 1991); nothing in a symbol, 3D or library window (kinds 21, 23, 24).
void DoLayersDlg();
// The rows of the list order that lists only one name extension, kept between runs of the dialog.
std::string& LayerSearchText();
// The text of the printed table of layer combinations (at most 31999 characters).
std::string LayerCombTableText();
// The dialog's Print button hands the table's text to the printing installed here (the program
// installs the text printing of its print jobs at start-up); none installed: the button beeps.
using LayerCombPrintProc = void (*)(const std::string& text);
void SetLayerCombPrintProc(LayerCombPrintProc proc);
LayerCombPrintProc GetLayerCombPrintProc();
