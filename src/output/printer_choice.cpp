/*
 * Lists the spooler's queues as printer entries, joins or splits the zero-separated texts that
 * store one, and lets the user pick one in a modal dialog. ChoosePrinter gets the list and the
 * saved printer's position from one ListPrinters call, fills the popup in list order, and maps the
 * popup's value back to that same list. The caller's record is rewritten only on OK with a value
 * inside the list.
 */
#include "output/printer_choice.h"

#include <algorithm>
#include <cstring>

#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "output/plot_messages.h"
#include "output/plotter_setup_dialog.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/menus.h"
#include "platform/win32/serial_ports.h"

namespace {

constexpr int16_t kChoosePrinterDlg = 5117;
constexpr int16_t kPrinterPopup = 4;
constexpr int16_t kNoPrinterText = 8000;
// The spooler takes a plot's bytes as they are: the queues are its ports' printers, "raw" their driver.
constexpr const char* kSpoolerPort = "spooler";
constexpr const char* kRawDriver = "raw";

// The three texts of a printer record; false when they do not end inside it.
bool SplitPrinterRecord(const std::string& prid, PrinterEntry* out) {
  std::string* parts[3] = {&out->port, &out->printer, &out->driver};
  size_t at = 0;
  for (std::string* p : parts) {
    const size_t end = prid.find('\0', at);
    if (end == std::string::npos) return false;
    *p = prid.substr(at, end - at);
    at = end + 1;
  }
  return true;
}

}  // namespace

std::string PrinterRecordOf(const PrinterEntry& entry) {
  std::string r;
  for (const std::string* p : {&entry.port, &entry.printer, &entry.driver}) {
    r += *p;
    r += '\0';
  }
  // A queue named Q gives 8 + 2 + 4 + 1 = 15 bytes.
  r += '\0';
  return r;
}

std::vector<PrinterEntry> ListPrinters(const std::string& prid, int16_t* count, int16_t* index) {
  std::vector<PrinterEntry> list;
  for (const std::string& q : w32::ListSpoolerQueues()) list.push_back(PrinterEntry{kSpoolerPort, q, kRawDriver});
  if (count != nullptr) *count = static_cast<int16_t>(list.size());
  // Index 0 also comes back for an empty list, so callers must test the list before using it.
  if (index != nullptr) {
    *index = 0;
    PrinterEntry saved;
    if (SplitPrinterRecord(prid, &saved)) {
      for (size_t i = 0; i < list.size(); ++i) {
        const PrinterEntry& e = list[i];
        if (e.port == saved.port && e.printer == saved.printer && e.driver == saved.driver) {
          *index = static_cast<int16_t>(i);
          break;
        }
      }
    }
  }
  return list;
}

int16_t ChoosePrinter(std::string* prid) {
  int16_t count = 0, index = 0;
  const std::vector<PrinterEntry> list = ListPrinters(*prid, &count, &index);
  if (list.empty()) {
    PlotMessageInd(0, kNoPrinterText, nullptr);
    return 0;
  }
  if (OpenDlg(kChoosePrinterDlg, kPlaceCentred) == nullptr) {
    CloseDlg();
    return 2;
  }
  tb::ControlHandle control = nullptr;
  tb::MenuHandle menu = GetPopupMenuHdl(GetCurrDlgWin(), kPrinterPopup, &control);
  if (menu != nullptr) {
    for (const PrinterEntry& e : list) AddMenuItemText(menu, e.printer.c_str());
    // A Toolbox control holds its value to its range, so the maximum follows the added items
    // before a value is set.
    if (control != nullptr) tb::SetControlMaximum(control, std::max<int16_t>(1, tb::CountMItems(menu)));
  }
  SetDItemValue(kPrinterPopup, false, index + 1);
  ShowDlg();
  int16_t hit = 0;
  do {
    tb::ModalDialog(GetDlgFilter(), &hit);
  } while (hit != 1 && hit != 2);
  if (hit == 1) {
    // Popup values count from 1: value 3 is list entry 2. Value 0 gives -1, which leaves the
    // record alone though the result is still 1.
    const int32_t chosen = GetDItemLong(kPrinterPopup) - 1;
    if (chosen >= 0 && chosen < static_cast<int32_t>(list.size())) *prid = PrinterRecordOf(list[static_cast<size_t>(chosen)]);
  }
  CloseDlg();
  return hit == 1 ? 1 : 2;
}
