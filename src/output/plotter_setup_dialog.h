// The plotter setup dialog (File > Plotter Setup): the plotter model by maker and model, its port and
// serial line, the paper, orientation and margin set, and the output folder of plots to a folder.
// OK stores the changes in the model's settings file and makes the model the one in use; Cancel
// leaves the former model in use and its files as they were.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/toolbox/menus.h"

// The plotter models grouped by maker: the model indexes sorted by maker and, within a maker, by
// model (byte-wise, unsigned); a group is a run [first, end) of that order.
struct MakerGroup {
  int16_t first, end;
};
void SortPlotterModels(std::vector<int16_t>* order, std::vector<MakerGroup>* groups);

// The sizes of a paper kind whose sides fit a plotter's largest sides (to within 0.001 mm): bit
// i - 1 of the mask for size i; first is the first that fits (0 when none does).
uint16_t FitPaperSizes(int16_t kind, float maxLong, float maxShort, int16_t* first);

// Appends an item whose text is shown as it is (no menu metacharacters read).
void AddMenuItemText(tb::MenuHandle menu, const char* text);

// Sets a static item's text right-aligned: the item's rectangle keeps its right edge and is made
// as wide as the text plus 2.
void SetDItemTextRight(int16_t item, const char* text);

// Asks whether to keep the changed settings of the plotter left: 1 save, 2 do not save, 3 cancel.
int16_t AskSaveDriverSettings(const char* maker, const char* model);
// The serial line of the port settings (dialog 5116); true on OK.
bool SerialSettingsDialog(int16_t* baud, int16_t* dataBits, int16_t* stopBits, int16_t* parity, int16_t* handshake);
// The driver options of the port settings (dialog 5100): the third as 1 or 2, the fourth and fifth
// as numbers, the sixth as 0 or 1; true on OK.
bool DriverInfoDialog(uint8_t options[6]);
// Dialog 5113: no plotter driver is installed.
void NoDriverAlert();
// Dialog 5101: 1 on OK, 2 on Cancel or without any plotter.
int16_t PlotterSetupDialog(int16_t mode);
