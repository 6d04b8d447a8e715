// The printer of plots handed to the spooler (port 8): the spooler's queues as printer entries and
// the dialog that chooses one for the plotter's printer record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A printer as the printer record names it: the spooler port, the printer and its driver.
struct PrinterEntry {
  std::string port, printer, driver;
};

// The printer record of an entry: its three texts, each zero-terminated, and a final zero.
std::string PrinterRecordOf(const PrinterEntry& entry);

// The spooler's printers (the queues it lists); count is their number and index (0-based) the one
// whose port, printer and driver equal the record's texts (the first when none does, or the record
// does not hold together).
std::vector<PrinterEntry> ListPrinters(const std::string& prid, int16_t* count, int16_t* index);

// Dialog 5117: the printers in a popup, the record's printer chosen. OK replaces the record by the
// chosen printer's and gives 1, Cancel 2; without printers the dialog does not come up, message 8000
// is shown and the result is 0.
int16_t ChoosePrinter(std::string* prid);
