/*
 * Runs the plotter setup dialog, in which the user picks a model and sets its paper, margins, port
 * and output folder. One SetupState holds the edits: LoadDriverIntoDialog fills it from the
 * model's files, the Show functions put it into the dialog items, TakeValues reads the items back
 * and SaveRecords stores it, on OK or when the user agrees before a change of model. TakeValues
 * must run before the state is compared or saved, because some items, such as the port popup, are
 * not followed event by event. Choosing another model changes the current plotter at once, so
 * leaving without OK selects the former one again.
 */
#include "output/plotter_setup_dialog.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/string_lists.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "dialogs/files/folder_dialogs.h"
#include "output/font_registry.h"
#include "output/plot_font_dialog.h"
#include "output/plot_models.h"
#include "output/plotter_records.h"
#include "output/plotter_settings.h"
#include "output/printer_choice.h"
#include "output/switch_panel.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/text.h"
#include "platform/toolbox/windows.h"
#include "platform/win32/serial_ports.h"

namespace {

constexpr int16_t kSetupDlg = 5101;
constexpr int16_t kDriverInfoDlg = 5100;
constexpr int16_t kAskSaveDlg = 5108;
constexpr int16_t kNoDriverDlg = 5113;
constexpr int16_t kSerialDlg = 5116;
constexpr int16_t kPlotterTexts = 18001;

enum : int16_t {
  kSuDescription = 5,
  kSuMakerPopup = 6,
  kSuFontsButton = 8,
  kSuPensButton = 10,
  kSuCarouselsButton = 11,
  kSuKindPopup = 13,
  kSuFirstSizePopup = 14,  // 14 to 19 for kinds 1 to 6
  kSuWidthField = 21,
  kSuPaperWidth = 22,
  kSuHeightField = 24,
  kSuPaperHeight = 25,
  kSuPrintWidth = 28,
  kSuPrintHeight = 30,
  kSuOrientPopup = 32,
  kSuDefaultsButton = 33,
  kSuPortPopup = 34,
  kSuPortButton = 35,
  kSuMarginPopup = 36,
  kSuInfoButton = 37,
  kSuSwitchPanel = 41,
  kSuNoSwitches = 42,
  kSuModelPopup = 44,
  kSuFolderButton = 46,
  kSuFolderPath = 47,
};

// What the dialog edits for the model shown, and what it was when the model was loaded.
struct SetupState {
  int16_t model = -1;
  // The Snap copies hold what was loaded; SettingsChanged compares against them to decide whether
  // the user must be asked.
  PldtRec pldt{}, pldtSnap{};
  PlpaRec plpa{}, plpaSnap{};
  std::string folder, folderSnap;  // the output folder (empty: none)
  std::string prid, pridSnap;      // the printer record's bytes (empty: none)
  // Model numbers sorted by maker and model. The groups are ranges of places in this list, not of
  // model numbers.
  std::vector<int16_t> order;
  std::vector<MakerGroup> groups;
};

// Takes over the handle and disposes it. All bytes are copied, zeros included, so a printer record
// keeps its separate texts.
std::string TextOf(tb::Handle h) {
  if (h == nullptr) return {};
  std::string s(*h, static_cast<size_t>(tb::GetHandleSize(h)));
  tb::DisposeHandle(h);
  return s;
}

// An empty string gives nil, which the record writers take as nothing to store; any other handle
// is the caller's to dispose.
tb::Handle HandleOf(const std::string& s) {
  if (s.empty()) return nullptr;
  tb::Handle h = tb::NewHandle(static_cast<tb::Size>(s.size()));
  if (h != nullptr) std::memcpy(*h, s.data(), s.size());
  return h;
}

tb::MenuHandle PopupMenu(int16_t item) { return GetPopupMenuHdl(GetCurrDlgWin(), item, nullptr); }

// The popup's control takes values up to its menu's item count.
void FitPopupToMenu(int16_t item) {
  tb::ControlHandle control = nullptr;
  tb::MenuHandle menu = GetPopupMenuHdl(GetCurrDlgWin(), item, &control);
  if (menu != nullptr && control != nullptr) {
    // Must follow each refill of a menu, because the item count sets the highest value the popup
    // can show. An empty menu still gets 1.
    tb::SetControlMaximum(control, std::max<int16_t>(1, tb::CountMItems(menu)));
  }
}

void ClearMenu(tb::MenuHandle menu) {
  // Deleting from the end keeps the numbers of the items still to be deleted unchanged.
  for (int16_t i = tb::CountMItems(menu); i > 0; --i) tb::DeleteMenuItem(menu, i);
}


void EnableMenuByMask(tb::MenuHandle menu, uint32_t mask) {
  if (menu == nullptr) return;
  const int16_t count = std::min<int16_t>(16, tb::CountMItems(menu));
  for (int16_t i = 1; i <= count; ++i) {
    // Bit 0 stands for item 1: mask 0x3E disables item 1 and enables items 2 to 6. Items past 16
    // keep their state.
    if ((mask >> (i - 1)) & 1u) {
      tb::EnableItem(menu, i);
    } else {
      tb::DisableItem(menu, i);
    }
  }
}

int16_t PopupValue(int16_t item) { return static_cast<int16_t>(GetDItemLong(item)); }

// The group of the model shown, and its place within the group.
int16_t GroupOf(const SetupState& s, int16_t model, int16_t* place) {
  for (size_t g = 0; g < s.groups.size(); ++g) {
    for (int16_t i = s.groups[g].first; i < s.groups[g].end; ++i) {
      if (s.order[static_cast<size_t>(i)] == model) {
        // Places count from 1 to match popup values, while the group returned counts from 0.
        if (place != nullptr) *place = static_cast<int16_t>(i - s.groups[g].first + 1);
        return static_cast<int16_t>(g);
      }
    }
  }
  // A model found in no group falls back to the first group and its first place, so the popups
  // still get values in range.
  if (place != nullptr) *place = 1;
  return 0;
}

void FillMakerMenu(const SetupState& s) {
  tb::MenuHandle menu = PopupMenu(kSuMakerPopup);
  if (menu == nullptr) return;
  ClearMenu(menu);
  // Each maker's name is read from the first model of its group, as the group itself stores only a
  // range.
  for (const MakerGroup& g : s.groups) AddMenuItemText(menu, GetPlotterModel(s.order[static_cast<size_t>(g.first)])->maker);
  FitPopupToMenu(kSuMakerPopup);
}

void FillModelMenu(const SetupState& s, int16_t group) {
  tb::MenuHandle menu = PopupMenu(kSuModelPopup);
  if (menu == nullptr || group < 0 || group >= static_cast<int16_t>(s.groups.size())) return;
  ClearMenu(menu);
  const MakerGroup& g = s.groups[static_cast<size_t>(group)];
  for (int16_t i = g.first; i < g.end; ++i) AddMenuItemText(menu, GetPlotterModel(s.order[static_cast<size_t>(i)])->model);
  FitPopupToMenu(kSuModelPopup);
}

void ShowModelPopups(const SetupState& s) {
  int16_t place = 1;
  const int16_t group = GroupOf(s, s.model, &place);
  // Both menus are filled before their values are set, since the values must lie within the new
  // item counts.
  FillMakerMenu(s);
  FillModelMenu(s, group);
  SetDItemValue(kSuMakerPopup, false, group + 1);
  SetDItemValue(kSuModelPopup, false, place);
}

void SetNumberText(int16_t item, double mm) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f mm", mm);
  SetDItemText(item, text);
}

// The paper sides of the dialog's values: for the table's kinds the table's sides, for a roll the
// width field and the table's other side, for custom paper both fields.
void SidesOf(const PlpaRec& pa, float* longSide, float* shortSide) {
  *longSide = pa.longSide;
  *shortSide = pa.shortSide;
  // Kinds 1 to 5 ignore the sides in the record and take both from the table.
  if (pa.kind >= 1 && pa.kind <= 5) GetPaperSize(pa.kind, pa.index, longSide, shortSide);
  if (pa.kind == 6) {
    float l = 0;
    // Only the short side of a roll comes from the table. The table's long side lands in l and is
    // dropped, so the width the user entered stays.
    GetPaperSize(6, pa.index, &l, shortSide);
  }
}

void ShowSides(const SetupState& s) {
  const PlpaRec& pa = s.plpa;
  float l = 0, sh = 0;
  SidesOf(pa, &l, &sh);
  SetNumberText(kSuPaperWidth, l);
  SetNumberText(kSuPaperHeight, sh);
  const PldsRec& d = CurPlds();
  const int set = pa.marginSet == 2 ? 1 : 0;
  // With a width of 841 and margins of 10 on both sides 821 is shown; margins wider than the paper
  // give 0 instead of a negative width.
  SetNumberText(kSuPrintWidth, std::max(0.0, double{l} - d.margin1[set] - d.margin3[set]));
  SetNumberText(kSuPrintHeight, std::max(0.0, double{sh} - d.margin2[set] - d.margin4[set]));
}

// Shows the paper of the records: the kind popup, the size popup of the kind, the custom fields.
void ShowPaper(SetupState& s) {
  const PldsRec& d = CurPlds();
  // The cast to unsigned keeps a set top bit from spreading into the upper half of the 32-bit
  // mask.
  EnableMenuByMask(PopupMenu(kSuKindPopup), static_cast<uint16_t>(d.paperKinds));
  PlpaRec& pa = s.plpa;
  const int16_t kind = pa.kind >= 1 && pa.kind <= 7 ? pa.kind : 1;
  SetDItemValue(kSuKindPopup, false, kind);
  for (int16_t k = 1; k <= 6; ++k) {
    const int16_t item = static_cast<int16_t>(kSuFirstSizePopup + k - 1);
    int16_t first = 0;
    const uint16_t mask = FitPaperSizes(k, d.maxLong, d.maxShort, &first);
    EnableMenuByMask(PopupMenu(item), mask);
    const bool fits = pa.index >= 1 && pa.index <= 16 && ((mask >> (pa.index - 1)) & 1u) != 0;
    // The popup of the current kind shows the record's size if the plotter takes it. Otherwise,
    // and for the other kinds, the first size that fits is preset, or 1 when none does.
    SetDItemValue(item, false, k == kind && fits ? pa.index : std::max<int16_t>(first, 1));
    HideDItem(item, k != kind);
  }
  HideDItem(kSuWidthField, kind != 6 && kind != 7);
  HideDItem(kSuHeightField, kind != 7);
  // The fields show metres while the records hold millimetres, so 914.4 appears as 0.9144;
  // TakeValues multiplies by 1000 again.
  if (kind == 6 || kind == 7) SetDItemValue(kSuWidthField, false, pa.longSide / 1000.0);
  if (kind == 7) SetDItemValue(kSuHeightField, false, pa.shortSide / 1000.0);
  ShowSides(s);
}

// The state the switch panel's draw procedure shows (the dialog's, while it is up).
const SetupState* gPanelState = nullptr;

// The plotter's switches as the dialog's port settings and margin set put them.
void DrawSetupSwitchPanel(tb::DialogPtr dialog, int16_t item) {
  const PlotterModel* m = CurPlotter();
  const tb::Rect box = DItemRectOf(dialog, item);
  tb::EraseRect(&box);
  // gPanelState is nil outside the dialog's run, and then only the erased box is left.
  if (m == nullptr || m->swtcSize <= 0 || gPanelState == nullptr) return;
  const PldtRec& t = gPanelState->pldt;
  DrawSwitchPanel(box, m->swtc, m->swtcSize, t.baud, t.parity, t.dataBits, t.stopBits, t.handshake,
                  gPanelState->plpa.marginSet, 0);
}

void RedrawSwitchPanel() {
  if (tb::DialogPtr d = GetCurrDlgWin(); d != nullptr) RedrawDItem(d, kSuSwitchPanel);
}

void ShowRecords(SetupState& s) {
  const PlotterModel* m = CurPlotter();
  if (m == nullptr) return;
  char text[40];
  std::snprintf(text, sizeof text, "%.31s", m->description);
  SetDItemTextRight(kSuDescription, text);
  const PldtRec& dt = s.pldt;
  SetDItemValue(kSuPortPopup, false, dt.port >= 1 && dt.port <= 8 ? dt.port : 1);
  // The ports the system has, and the spooler always.
  tb::MenuHandle ports = PopupMenu(kSuPortPopup);
  // Bit 7 is port 8, the spooler, which has no device path to look for and so is enabled from the
  // start.
  uint32_t mask = 1u << 7;
  for (int16_t p = 1; p <= 7; ++p) {
    // Ports 1 to 7 count as present when their path exists; nothing is opened here.
    if (access(w32::PortPath(p).c_str(), F_OK) == 0) mask |= 1u << (p - 1);
  }
  EnableMenuByMask(ports, mask);
  SetDItemValue(kSuMarginPopup, false, s.plpa.marginSet == 2 ? 2 : 1);
  SetDItemValue(kSuOrientPopup, false, s.plpa.orientation >= 1 && s.plpa.orientation <= 4 ? s.plpa.orientation : 1);
  ShowPaper(s);
  GrayDItem(kSuPensButton, (CurPlds().flags & kPlfProgPens) != 0 && (CurPlds().flags & kPlfCarousels) != 0);
  // The driver information needs a driver that asks for it.
  HideDItem(kSuInfoButton, s.pldt.options[1] < 1);
  const bool panel = m->swtcSize > 0;
  HideDItem(kSuSwitchPanel, !panel);
  HideDItem(kSuNoSwitches, panel);
  if (panel) RedrawSwitchPanel();
  char path[256] = {};
  if (s.folder.empty()) {
    GetIndStr(path, kPlotterTexts, 15);
  } else {
    std::snprintf(path, sizeof path, "%s", s.folder.c_str());
  }
  SetDItemText(kSuFolderPath, path);
}

// Loads the model in use into the dialog: its records and their snapshots.
void LoadDriverIntoDialog(SetupState& s) {
  s.model = CurPlotterIndex();
  OpenPlotterFiles(1);
  ReadPldt(&s.pldt);
  ReadPlpa(&s.plpa);
  s.folder = TextOf(ReadSpal());
  // The stored path carries its final zero, which is cut off here so that it compares equal to a
  // freshly chosen path. SaveRecords adds the zero again.
  if (!s.folder.empty()) s.folder.resize(std::strlen(s.folder.c_str()));
  s.prid = TextOf(ReadPrid());
  ClosePlotterFiles();
  // The snapshots are taken from the records before any item is read back, so they show the state
  // of the files and not that of the popups.
  s.pldtSnap = s.pldt;
  s.plpaSnap = s.plpa;
  s.folderSnap = s.folder;
  s.pridSnap = s.prid;
  ShowRecords(s);
}

// Takes the dialog's values into the records.
void TakeValues(SetupState& s) {
  s.pldt.port = PopupValue(kSuPortPopup);
  PlpaRec& pa = s.plpa;
  pa.marginSet = PopupValue(kSuMarginPopup);
  pa.orientation = PopupValue(kSuOrientPopup);
  pa.kind = PopupValue(kSuKindPopup);
  // The kind has to be read first, because it decides which of the six size popups holds the
  // index.
  if (pa.kind >= 1 && pa.kind <= 6) pa.index = PopupValue(static_cast<int16_t>(kSuFirstSizePopup + pa.kind - 1));
  if (pa.kind == 7) pa.index = 1;
  float l = 0, sh = 0;
  // Gives 0 x 0 for kind 7, whose sides both come from the fields below; for a roll only the long
  // side is then replaced, so a field value of 1.2 becomes 1200 mm.
  GetPaperSize(pa.kind, pa.index, &l, &sh);
  if (pa.kind == 6) l = static_cast<float>(GetDItemValue(kSuWidthField) * 1000.0);
  if (pa.kind == 7) {
    l = static_cast<float>(GetDItemValue(kSuWidthField) * 1000.0);
    sh = static_cast<float>(GetDItemValue(kSuHeightField) * 1000.0);
  }
  pa.longSide = l;
  pa.shortSide = sh;
}

bool SettingsChanged(const SetupState& s) {
  const PldtRec& a = s.pldt;
  const PldtRec& b = s.pldtSnap;
  // Of the options only bytes 2 to 5 are compared, the ones DriverInfoDialog edits.
  if (a.port != b.port || a.baud != b.baud || a.dataBits != b.dataBits || a.handshake != b.handshake ||
      a.stopBits != b.stopBits || a.parity != b.parity || a.reserved != b.reserved || a.mediaB != b.mediaB ||
      a.mediaA != b.mediaA || std::memcmp(a.options + 2, b.options + 2, 4) != 0) {
    return true;
  }
  const PlpaRec& p = s.plpa;
  const PlpaRec& q = s.plpaSnap;
  // The sides may have gone through the metre fields and back, so differences up to 0.001 mm are
  // taken as rounding, not as a change.
  if (p.kind != q.kind || p.index != q.index || std::fabs(p.longSide - q.longSide) > 0.001f ||
      std::fabs(p.shortSide - q.shortSide) > 0.001f || p.scale != q.scale || p.orientation != q.orientation ||
      p.marginSet != q.marginSet) {
    return true;
  }
  return s.folder != s.folderSnap || s.prid != s.pridSnap;
}

// Stores the dialog's records in the settings file of the model in use.
void SaveRecords(const SetupState& s) {
  // Opens the file of the current plotter, so this must run before SetCurPlotter moves on to
  // another model.
  OpenPlotterFiles(3);
  WritePldt(s.pldt);
  WritePlpa(s.plpa);
  // The output folder is stored zero-terminated.
  if (s.folder != s.folderSnap) {
    // The added zero means that the string is never empty here, so clearing the folder would still
    // store a record.
    tb::Handle h = HandleOf(s.folder + std::string(1, '\0'));
    WriteSpal(h);
    if (h != nullptr) tb::DisposeHandle(h);
  }
  if (s.prid != s.pridSnap) {
    tb::Handle h = HandleOf(s.prid);
    WritePrid(h);
    if (h != nullptr) tb::DisposeHandle(h);
  }
  ClosePlotterFiles();
}

// Another maker or model was chosen: the model shown changes unless the user cancels the question
// about the changed settings.
void ChangeModel(SetupState& s, int16_t model) {
  // Choosing the model already shown changes nothing, but the popups are set again because the
  // user may have moved the maker popup.
  if (model == s.model || GetPlotterModel(model) == nullptr) return ShowModelPopups(s);
  TakeValues(s);
  if (SettingsChanged(s)) {
    const PlotterModel* m = CurPlotter();
    const int16_t answer = AskSaveDriverSettings(m->maker, m->model);
    // On Cancel the popups go back to the old model; the values taken above stay in the state, as
    // the items show them too.
    if (answer == 3) return ShowModelPopups(s);
    // Saved for good at this point: a later Cancel of the setup dialog does not undo it. Answer 2
    // drops the changes.
    if (answer == 1) SaveRecords(s);
  }
  SetCurPlotter(model);
  LoadDriverIntoDialog(s);
  ShowModelPopups(s);
}

void ChooseOutputFolder(SetupState& s) {
  char prompt[256] = {};
  GetIndStr(prompt, kPlotterTexts, 13);
  int16_t volume = 0;
  int32_t folder = 0;
  // Starts as cancelled, so a chooser that sets nothing leaves the folder as it was.
  uint8_t cancelled = 1;
  ChooseFolderDlg(prompt, &volume, &folder, &cancelled);
  if (cancelled != 0) return;
  std::string path;
  // A folder without a usable host path, or with one longer than 1000 bytes, leaves the old choice
  // in place.
  if (tb::DirIDToHostPath(volume, folder, nullptr, &path) != tb::noErr || path.empty() || path.size() > 1000) return;
  s.folder = path;
  SetDItemText(kSuFolderPath, path.c_str());
}

}  // namespace

void SetDItemTextRight(int16_t item, const char* text) {
  tb::DialogPtr d = GetCurrDlgWin();
  if (d == nullptr) return;
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::Rect box{};
  tb::GetDialogItem(d, item, &type, &h, &box);
  // The text is measured in the dialog's font; the item then ends where it ended.
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  // StringWidth measures in the font of the current port, so the dialog must be that port during
  // the measurement.
  tb::SetPort(d);
  unsigned char p[256];
  const size_t n = std::min<size_t>(std::strlen(text), 255);
  p[0] = static_cast<unsigned char>(n);
  std::memcpy(p + 1, text, n);
  const int16_t width = tb::StringWidth(p);
  const tb::Rect old = box;
  // Only the left edge moves: with the right edge at 300 and a text 120 wide it goes to 178, and
  // never below 0.
  box.left = static_cast<int16_t>(std::max<int32_t>(0, box.right - width - 2));
  tb::SetDialogItem(d, item, type, h, &box);
  // The part the item no longer covers is drawn anew.
  tb::InvalRect(&old);
  tb::SetPort(saved);
  SetDItemText(item, text);
}

void AddMenuItemText(tb::MenuHandle menu, const char* text) {
  // A placeholder item first, then its text as it is (no metacharacters read).
  static const unsigned char kBlank[] = {1, ' '};
  tb::AppendMenu(menu, kBlank);
  unsigned char p[256];
  const size_t n = std::min<size_t>(std::strlen(text), 255);
  p[0] = static_cast<unsigned char>(n);
  std::memcpy(p + 1, text, n);
  // The placeholder was appended last, so the item count is its number.
  tb::SetMenuItemText(menu, tb::CountMItems(menu), p);
}

void SortPlotterModels(std::vector<int16_t>* order, std::vector<MakerGroup>* groups) {
  order->clear();
  groups->clear();
  for (int16_t i = 0; i < PlotterModelCount(); ++i) order->push_back(i);
  auto bytes = [](const char* a, const char* b) {
    return std::strcmp(a, b);  // strcmp compares as unsigned bytes
  };
  // Sorting brings models of one maker next to each other, which the grouping below relies on.
  // Entries equal in both names keep their order in the model list.
  std::stable_sort(order->begin(), order->end(), [&](int16_t a, int16_t b) {
    const PlotterModel* x = GetPlotterModel(a);
    const PlotterModel* y = GetPlotterModel(b);
    const int c = bytes(x->maker, y->maker);
    return c != 0 ? c < 0 : bytes(x->model, y->model) < 0;
  });
  for (size_t i = 0; i < order->size(); ++i) {
    const char* maker = GetPlotterModel((*order)[i])->maker;
    // A new group starts where the maker differs from that of the last group's first model. Makers
    // A, A, B give the ranges 0 to 2 and 2 to 3, the end not included.
    if (groups->empty() || std::strcmp(GetPlotterModel((*order)[static_cast<size_t>(groups->back().first)])->maker, maker) != 0) {
      groups->push_back(MakerGroup{static_cast<int16_t>(i), static_cast<int16_t>(i + 1)});
    } else {
      groups->back().end = static_cast<int16_t>(i + 1);
    }
  }
}

// Bit i - 1 is set when size i fits. For kind 1 with limits 900 and 650 the first size is too big
// and the other five fit, so the mask is 0x3E and first is 2. When nothing fits both are 0.
uint16_t FitPaperSizes(int16_t kind, float maxLong, float maxShort, int16_t* first) {
  uint16_t mask = 0;
  if (first != nullptr) *first = 0;
  for (int16_t i = 1; i <= 16; ++i) {
    float l = 0, s = 0;
    GetPaperSize(kind, i, &l, &s);
    if (l <= 0) break;
    // The small allowance keeps a size that equals the limit from failing through float rounding.
    if (l <= maxLong + 0.001f && s <= maxShort + 0.001f) {
      mask = static_cast<uint16_t>(mask | (1u << (i - 1)));
      if (first != nullptr && *first == 0) *first = i;
    }
  }
  return mask;
}

int16_t AskSaveDriverSettings(const char* maker, const char* model) {
  if (OpenDlg(kAskSaveDlg, kPlaceCentred) == nullptr) {
    CloseDlg();
    // A dialog that cannot be opened counts as Cancel, so ChangeModel stays on the old model and
    // loses no changes.
    return 3;
  }
  char before[256] = {}, after[256] = {}, text[700];
  GetIndStr(before, kPlotterTexts, 4);
  GetIndStr(after, kPlotterTexts, 5);
  std::snprintf(text, sizeof text, "%s %.31s %.31s %s", before, maker, model, after);
  SetDItemText(4, text);
  ShowDlg();
  int16_t hit = 0;
  do {
    tb::ModalDialog(GetDlgFilter(), &hit);
  } while (hit < 1 || hit > 3);
  CloseDlg();
  return hit;
}

bool SerialSettingsDialog(int16_t* baud, int16_t* dataBits, int16_t* stopBits, int16_t* parity, int16_t* handshake) {
  if (OpenDlg(kSerialDlg, kPlaceCentred) == nullptr) {
    CloseDlg();
    return false;
  }
  // A value outside 1 to n is shown as the given default instead, so the popup starts on an
  // existing choice.
  auto in = [](int16_t v, int16_t n, int16_t otherwise) { return v >= 1 && v <= n ? v : otherwise; };
  SetDItemValue(5, false, in(*baud, 9, 6));
  SetDItemValue(6, false, in(*dataBits, 2, 2));
  SetDItemValue(7, false, in(*stopBits, 3, 1));
  SetDItemValue(8, false, in(*parity, 3, 1));
  // Handshake 0 is outside 1 to 2 and so shows as item 3, which OK turns back into 0.
  SetDItemValue(9, false, in(*handshake, 2, 3));
  ShowDlg();
  int16_t hit = 0;
  do {
    tb::ModalDialog(GetDlgFilter(), &hit);
  } while (hit != 1 && hit != 2);
  if (hit == 1) {
    *baud = PopupValue(5);
    *dataBits = PopupValue(6);
    *stopBits = PopupValue(7);
    *parity = PopupValue(8);
    // The menu's last item is no handshake.
    const int16_t h = PopupValue(9);
    *handshake = h == 1 || h == 2 ? h : 0;
  }
  CloseDlg();
  return hit == 1;
}

bool DriverInfoDialog(uint8_t options[6]) {
  const PlotterModel* m = CurPlotter();
  if (m == nullptr || OpenDlg(kDriverInfoDlg, kPlaceCentred) == nullptr) {
    CloseDlg();
    return false;
  }
  char text[80];
  std::snprintf(text, sizeof text, "%.31s %.31s", m->maker, m->model);
  SetDItemText(3, text);
  std::snprintf(text, sizeof text, "%.31s", m->description);
  SetDItemText(5, text);
  // Each pair of buttons gets only its active one set here; the loop below then keeps exactly one
  // of the two on.
  SetDItemValue(options[2] == 2 ? 7 : 6, false, 1);
  SetDItemValue(10, false, options[3]);
  SetDItemValue(12, false, options[4]);
  SetDItemValue(options[5] == 0 ? 14 : 13, false, 1);
  ShowDlg();
  int16_t hit = 0;
  for (;;) {
    tb::ModalDialog(GetDlgFilter(), &hit);
    if (hit == 1 || hit == 2) break;
    if (hit == 6 || hit == 7) {
      SetDItemValue(6, false, hit == 6 ? 1 : 0);
      SetDItemValue(7, false, hit == 7 ? 1 : 0);
    }
    if (hit == 13 || hit == 14) {
      SetDItemValue(13, false, hit == 13 ? 1 : 0);
      SetDItemValue(14, false, hit == 14 ? 1 : 0);
    }
  }
  if (hit == 1) {
    options[2] = GetDItemValue(7) != 0 ? 2 : 1;
    // Each option is a single byte, so an entry of 300 is stored as 255 and a negative one as 0.
    options[3] = static_cast<uint8_t>(std::clamp<int32_t>(GetDItemLong(10), 0, 255));
    options[4] = static_cast<uint8_t>(std::clamp<int32_t>(GetDItemLong(12), 0, 255));
    options[5] = GetDItemValue(13) != 0 ? 1 : 0;
  }
  CloseDlg();
  return hit == 1;
}

void NoDriverAlert() {
  if (OpenDlg(kNoDriverDlg, kPlaceCentred) != nullptr) {
    ShowDlg();
    int16_t hit = 0;
    do {
      tb::ModalDialog(GetDlgFilter(), &hit);
    } while (hit != 1 && hit != 2);
  }
  CloseDlg();
}

int16_t PlotterSetupDialog(int16_t) {
  if (PlotterModelCount() <= 0 || CurPlotter() == nullptr) {
    NoDriverAlert();
    return 2;
  }
  // Kept for Cancel, because ChangeModel switches the current plotter while the dialog is still
  // open.
  const int16_t before = CurPlotterIndex();
  if (OpenDlg(kSetupDlg, kPlaceCentred) == nullptr) {
    CloseDlg();
    return 2;
  }
  SetupState s;
  // Points at a local variable, so it is cleared again before this function returns. It must be
  // set before the dialog is shown, since drawing the panel reads it.
  gPanelState = &s;
  SetDItemDrawProc(kSuSwitchPanel, DrawSetupSwitchPanel);
  SortPlotterModels(&s.order, &s.groups);
  LoadDriverIntoDialog(s);
  ShowModelPopups(s);
  ShowDlg();
  bool fontsEdited = false;
  int16_t hit = 0;
  for (;;) {
    tb::ModalDialog(GetDlgFilter(), &hit);
    if (hit == 1 || hit == 2) break;
    if (hit == kSuMakerPopup) {
      const int16_t g = static_cast<int16_t>(PopupValue(kSuMakerPopup) - 1);
      if (g >= 0 && g < static_cast<int16_t>(s.groups.size())) {
        // A maker is chosen by way of its first model in sorted order.
        ChangeModel(s, s.order[static_cast<size_t>(s.groups[static_cast<size_t>(g)].first)]);
      }
    } else if (hit == kSuModelPopup) {
      int16_t place = 1;
      const MakerGroup& g = s.groups[static_cast<size_t>(GroupOf(s, s.model, &place))];
      // The popup value is a place within the group of the model shown; adding the group's start
      // gives the place in order.
      const int16_t i = static_cast<int16_t>(g.first + PopupValue(kSuModelPopup) - 1);
      if (i >= g.first && i < g.end) ChangeModel(s, s.order[static_cast<size_t>(i)]);
    } else if (hit == kSuKindPopup || (hit >= kSuFirstSizePopup && hit < kSuFirstSizePopup + 6)) {
      // The old index is kept because TakeValues overwrites it, and the test below needs to know
      // whether the size changed.
      const int16_t oldIndex = s.plpa.index;
      TakeValues(s);
      // A roll of another width starts at that width.
      if (s.plpa.kind == 6 && (hit != kSuKindPopup || oldIndex != s.plpa.index)) {
        s.plpa.longSide = s.plpa.index == 2 ? 914.4f : 1219.2f;
      }
      // Custom paper without a width starts at 1000 x 700 mm; once a width is there, both entered
      // sides are kept.
      if (s.plpa.kind == 7 && s.plpa.longSide <= 0) {
        s.plpa.longSide = 1000.0f;
        s.plpa.shortSide = 700.0f;
      }
      ShowPaper(s);
    } else if (hit == kSuWidthField || hit == kSuHeightField || hit == kSuMarginPopup || hit == kSuOrientPopup) {
      TakeValues(s);
      ShowSides(s);
      // The panel also draws the margin set, so a new choice there has to redraw it.
      if (hit == kSuMarginPopup && CurPlotter()->swtcSize > 0) RedrawSwitchPanel();
    } else if (hit == kSuDefaultsButton) {
      OpenPlotterFiles(1);
      // Only the port settings and the paper go back to defaults; output folder and printer stay,
      // and nothing is stored until the dialog is confirmed.
      ReadPldtDefault(&s.pldt);
      ReadPlpaDefault(&s.plpa);
      ClosePlotterFiles();
      ShowRecords(s);
    } else if (hit == kSuPortButton) {
      // Picks up the port just chosen in the popup, as that decides between the serial dialog and
      // the printer choice. Ports 5 to 7 have no further settings here.
      TakeValues(s);
      if (s.pldt.port >= 1 && s.pldt.port <= 4) {
        SerialSettingsDialog(&s.pldt.baud, &s.pldt.dataBits, &s.pldt.stopBits, &s.pldt.parity, &s.pldt.handshake);
      } else if (s.pldt.port == 8) {
        ChoosePrinter(&s.prid);
      }
      if (CurPlotter()->swtcSize > 0) RedrawSwitchPanel();
    } else if (hit == kSuInfoButton) {
      DriverInfoDialog(s.pldt.options);
    } else if (hit == kSuFolderButton) {
      ChooseOutputFolder(s);
    } else if (hit == kSuFontsButton) {
      // The table as its file holds it is what the dialog edits; a copy is kept for Cancel.
      if (!fontsEdited) {
        // Done only once per run of the setup dialog, so opening the font dialog a second time
        // goes on with the earlier edits.
        ReadFontSubstFile();
        SaveFontSubst();
        fontsEdited = true;
      }
      PlotFontDialog();
    }
  }
  if (fontsEdited) {
    // Ends the edit for either button, before the table is written on OK.
    EndFontSubstEdit(hit);
    if (hit == 1) WriteFontSubstFile();
  }
  if (hit == 1) {
    // Fields edited last may not have been taken yet, so the items are read once more before
    // saving.
    TakeValues(s);
    SaveRecords(s);
    WriteCurrentPlotter();
    ReloadCurPlotterRecords();
  } else {
    // The former model is in use again, with its records as its files hold them.
    SetCurPlotter(before);
  }
  gPanelState = nullptr;
  CloseDlg();
  return hit == 1 ? 1 : 2;
}
