// The remark dialog (1318): a free text a member adds to the project report.
#pragma once

#include <string>

// The typed text, with a line end added unless it ends with one; false on Cancel or for an empty
// text.
bool RemarkDlg(std::string* text);
