/*
 * Lets the user edit the font substitution table on a working copy and writes it back only on OK.
 * The copy is a vector of rows in which row i is always line i of the list on screen, so the rows
 * are put in order before the list is filled and not moved afterwards. Each hit in the dialog
 * changes the selected rows or all of them, redraws their lines and brings the fields up to date
 * from the first selected row. Nearly every edit also switches the dialog to the listed table,
 * since otherwise OK would drop the edit.
 */
#include "output/plot_font_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "base/string_lists.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "output/font_registry.h"
#include "output/plotter_setup_dialog.h"
#include "output/vector_fonts.h"
#include "platform/emulation/ui_settings.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/lists.h"
#include "platform/toolbox/menus.h"

namespace {

constexpr int16_t kFontDlg = 5115;
constexpr int16_t kFontTexts = 18004;
constexpr double kDefaultThreshold = 5.0;

enum : int16_t {
  kPfList = 6,
  kPfAllPlotter = 7,
  kPfAllVector = 8,
  kPfAllOutline = 9,
  kPfKindPopup = 10,
  kPfVectorPopup = 11,
  kPfThresholdText = 12,
  kPfThreshold = 13,
  kPfHeader = 14,
  kPfSmooth = 15,
  kPfKindText = 16,
  kPfVectorText = 17,
  kPfUnitText = 18,
  kPfDefault = 21,
  kPfListed = 22,
};

// The vector fonts the popup offers (only those that can be drawn).
struct PfVectorFont {
  int16_t id;
  std::string name;
};

bool PfHasVector(const std::vector<PfVectorFont>& fonts, int16_t id) {
  return std::any_of(fonts.begin(), fonts.end(), [id](const PfVectorFont& f) { return f.id == id; });
}

// A name is kept only when it resolves to an id with glyphs that is not in the result yet. The
// order matters: popup item n stands for element n - 1.
std::vector<PfVectorFont> PfVectorFonts() {
  std::vector<PfVectorFont> out;
  char name[256] = {};
  int32_t cursor = 0;
  while (NextVectFontName(&cursor, name)) {
    int16_t id = 0;
    if (FindVectFontByName(name, &id) && HasVectGlyphs(id) && !PfHasVector(out, id)) out.push_back({id, name});
  }
  return out;
}

std::string PfText(int16_t item) {
  char text[256] = {};
  GetIndStr(text, kFontTexts, item);
  return text;
}

// The string list holds the three font kinds in items 1 to 3 and the substitution kinds after
// them, so kind k is named by item 3 + k. The fill threshold is left out for 'B' fonts, for which
// the dialog shows the smoothing box instead.
std::string PfRowText(const PlotFontRow& r) {
  char name[256] = "?";
  FindFontNameById(false, r.font, name);
  const int16_t kindItem = r.fontKind == 'P' ? 2 : r.fontKind == 'B' ? 3 : 1;
  std::string text = std::string(name) + " (" + PfText(kindItem) + "): " + PfText(static_cast<int16_t>(3 + r.kind));
  if (r.kind == kSubstVectorFont) {
    char v[256] = {};
    if (FindFontNameById(true, r.substFont, v)) text += std::string(" ") + v;
  } else if (r.kind == kSubstOutlineText && r.fontKind != 'B') {
    char t[48];
    std::snprintf(t, sizeof t, ", filled above %g", r.fillThreshold);
    text += t;
  }
  return text;
}

struct PfState {
  std::vector<PlotFontRow> rows;
  std::vector<PfVectorFont> vectors;
  tb::ListHandle list = nullptr;
};

void PfSetCell(PfState& s, size_t i) {
  const std::string text = PfRowText(s.rows[i]);
  // The list takes a 16-bit length, so a longer text is cut to 255 bytes.
  tb::LSetCell(text.data(), static_cast<int16_t>(std::min<size_t>(text.size(), 255)), tb::Cell{static_cast<int16_t>(i), 0},
               s.list);
}

std::vector<size_t> PfSelected(const PfState& s) {
  std::vector<size_t> out;
  tb::Cell c{0, 0};
  // LGetSelect looks from c onwards and moves c to the selected cell it finds, so c.v must be
  // stepped past each hit or the same row would be found again.
  while (out.size() < s.rows.size() && tb::LGetSelect(tb::kTrue, &c, s.list)) {
    if (c.v >= 0 && static_cast<size_t>(c.v) < s.rows.size()) out.push_back(static_cast<size_t>(c.v));
    ++c.v;
  }
  return out;
}

// The selected row's values, with only the field that applies to its kind shown.
void PfShowValues(PfState& s) {
  const std::vector<size_t> sel = PfSelected(s);
  const bool any = !sel.empty();
  // With several rows selected the first one supplies the values. With none, a placeholder row is
  // used, and the fields are hidden or dimmed below.
  const PlotFontRow r = any ? s.rows[sel.front()] : PlotFontRow{0, 'T', kSubstOutlineText, kDefaultFontId, 5.0, true};
  SetDItemValue(kPfKindPopup, false, r.kind);
  const bool vector = any && r.kind == kSubstVectorFont;
  const bool outline = any && r.kind == kSubstOutlineText;
  HideDItem(kPfVectorPopup, !vector);
  HideDItem(kPfVectorText, !vector);
  HideDItem(kPfThreshold, !(outline && r.fontKind != 'B'));
  HideDItem(kPfThresholdText, !(outline && r.fontKind != 'B'));
  HideDItem(kPfUnitText, !(outline && r.fontKind != 'B'));
  HideDItem(kPfSmooth, !(outline && r.fontKind == 'B'));
  if (vector) {
    // Stays on item 1 when the row's vector font is not among those offered.
    int16_t at = 1;
    for (size_t i = 0; i < s.vectors.size(); ++i) {
      if (s.vectors[i].id == r.substFont) at = static_cast<int16_t>(i + 1);
    }
    SetDItemValue(kPfVectorPopup, false, at);
  }
  if (outline) SetDItemValue(kPfThreshold, false, r.fillThreshold);
  SetDItemValue(kPfSmooth, false, r.smooth ? 1 : 0);
  // The default substitution decides while it is chosen: the fields are dimmed.
  const bool dim = GetDItemValue(kPfDefault) != 0 || !any;
  for (int16_t i : {kPfKindPopup, kPfVectorPopup, kPfThreshold, kPfSmooth}) GrayDItem(i, dim);
  SetDItemText(kPfHeader, PfText(GetDItemValue(kPfDefault) != 0 ? 8 : 9).c_str());
}

// Sets both radio buttons together so that exactly one is on; item must be one of the two.
void PfChooseMode(int16_t item) {
  SetDItemValue(kPfDefault, false, item == kPfDefault ? 1 : 0);
  SetDItemValue(kPfListed, false, item == kPfListed ? 1 : 0);
}

// Changes the rows and shows them; a table edited by hand is the one used ("As listed").
template <typename Change>
void PfChange(PfState& s, const std::vector<size_t>& which, Change&& change) {
  // The mode is switched before PfShowValues, which reads it to decide whether the fields are
  // dimmed. An empty selection changes no row but still switches the mode.
  for (size_t i : which) {
    change(s.rows[i]);
    PfSetCell(s, i);
  }
  PfChooseMode(kPfListed);
  PfShowValues(s);
}

std::vector<size_t> PfAll(const PfState& s) {
  std::vector<size_t> all(s.rows.size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = i;
  return all;
}

// The fonts the plan's texts, dimension notes and labels use.
std::set<int16_t> PfUsedFonts() {
  std::set<int16_t> used;
  // The records are numbered from 1, and those whose state is 0 or less are skipped. Each fontOf
  // casts the head to the full record, so it must match the type passed with it.
  auto scan = [&](ElemTypeCode type, auto fontOf) {
    const int32_t count = GetElemCount(type, nullptr, true);
    for (int32_t i = 1; i <= count; ++i) {
      const ElemHead* h = GetElemRec(type, i);
      if (h != nullptr && h->state > 0) used.insert(fontOf(h));
    }
  };
  scan(kWordType, [](const ElemHead* h) { return reinterpret_cast<const Word*>(h)->font; });
  scan(kNoteType, [](const ElemHead* h) { return reinterpret_cast<const Note*>(h)->font; });
  scan(kLabelType, [](const ElemHead* h) { return reinterpret_cast<const Label*>(h)->font; });
  return used;
}

}  // namespace

// Starts from outline text with the default threshold, lets GetFontSubst overwrite that, then
// repairs what the dialog could not show: an unknown kind or a vector font that is not offered
// becomes outline text, and a threshold of -2 or NaN becomes 5. The row's substFont is kept even
// when the kind changes.
PlotFontRow PlotFontRowOf(int16_t font) {
  PlotFontRow r{font, GetFontKind(font), kSubstOutlineText, kDefaultFontId, kDefaultThreshold, true};
  double widthFactor = 1.0;
  GetFontSubst(font, &r.kind, &r.substFont, &r.fillThreshold, &r.smooth, &widthFactor);
  if (r.kind != kSubstPlotterFont && r.kind != kSubstVectorFont && r.kind != kSubstOutlineText) r.kind = kSubstOutlineText;
  if (r.kind == kSubstVectorFont && !PfHasVector(PfVectorFonts(), r.substFont)) r.kind = kSubstOutlineText;
  if (!std::isfinite(r.fillThreshold) || r.fillThreshold < 0.0) r.fillThreshold = kDefaultThreshold;
  return r;
}

int16_t PlotFontDialog() {
  if (OpenDlg(kFontDlg, kPlaceCentred) == nullptr) {
    CloseDlg();
    return 2;
  }
  PfState s;
  s.vectors = PfVectorFonts();
  for (int16_t slot = 1, n = CountInstalledFonts(); slot <= n; ++slot) s.rows.push_back(PlotFontRowOf(InstalledFontId(slot)));
  // The fonts of the plan come first, each group in menu order.
  const std::set<int16_t> used = PfUsedFonts();
  // The stable form keeps the menu order within both groups. It has to run before the list is
  // filled, as the cells are matched to rows by index alone.
  std::stable_partition(s.rows.begin(), s.rows.end(), [&](const PlotFontRow& r) { return used.count(r.font) != 0; });
  NewDItemList(kPfList, 0, 0, emu::ListSize_16, false, false, false, &s.list);
  if (s.list == nullptr) {
    CloseDlg();
    return 2;
  }
  for (size_t i = 0; i < s.rows.size(); ++i) {
    tb::LAddRow(1, static_cast<int16_t>(i), s.list);
    PfSetCell(s, i);
  }
  // Selects the first row before the first PfShowValues, so that the dialog opens with a font's
  // values in its fields.
  if (!s.rows.empty()) tb::LSetSelect(tb::kTrue, tb::Cell{0, 0}, s.list);
  tb::ControlHandle vcontrol = nullptr;
  tb::MenuHandle vmenu = GetPopupMenuHdl(GetCurrDlgWin(), kPfVectorPopup, &vcontrol);
  if (vmenu != nullptr) {
    for (const PfVectorFont& v : s.vectors) AddMenuItemText(vmenu, v.name.c_str());
    // A control's value is held within its maximum, so the maximum must cover the added items
    // before PfShowValues chooses one of them.
    if (vcontrol != nullptr) tb::SetControlMaximum(vcontrol, std::max<int16_t>(1, tb::CountMItems(vmenu)));
  }
  // Fonts cannot be plotted in a vector font while none can be drawn.
  if (tb::MenuHandle kmenu = GetPopupMenuHdl(GetCurrDlgWin(), kPfKindPopup, nullptr); kmenu != nullptr && s.vectors.empty()) {
    // The substitution kind doubles as the item number in the kind menu.
    tb::DisableItem(kmenu, kSubstVectorFont);
  }
  PfChooseMode(IsDefaultFontSubst() ? kPfDefault : kPfListed);
  PfShowValues(s);
  ShowDlg();
  int16_t hit = 0;
  for (;;) {
    tb::ModalDialog(GetDlgFilter(), &hit);
    if (hit == 1 || hit == 2) break;
    // Read again after each hit, because a click in the list may have changed the selection.
    const std::vector<size_t> sel = PfSelected(s);
    if (hit == kPfList) {
      PfShowValues(s);
    } else if (hit == kPfDefault || hit == kPfListed) {
      PfChooseMode(hit);
      PfShowValues(s);
    } else if (hit == kPfKindPopup) {
      int16_t kind = static_cast<int16_t>(GetDItemLong(kPfKindPopup));
      // Falls back to outline text when no vector font is offered, which also keeps front() below
      // from being called on an empty vector.
      if (kind == kSubstVectorFont && s.vectors.empty()) kind = kSubstOutlineText;
      PfChange(s, sel, [&](PlotFontRow& r) {
        r.kind = kind;
        // A row that already names an offered vector font keeps it; others take the first one.
        if (kind == kSubstVectorFont && !PfHasVector(s.vectors, r.substFont)) r.substFont = s.vectors.front().id;
      });
    } else if (hit == kPfVectorPopup) {
      const int16_t at = static_cast<int16_t>(GetDItemLong(kPfVectorPopup));
      // Items count from 1, so item 3 is vectors[2]; a value outside the list changes nothing.
      if (at >= 1 && static_cast<size_t>(at) <= s.vectors.size()) {
        PfChange(s, sel, [&](PlotFontRow& r) { r.substFont = s.vectors[static_cast<size_t>(at - 1)].id; });
      }
    } else if (hit == kPfThreshold) {
      const double t = GetDItemValue(kPfThreshold);
      // Input that is negative or not finite is ignored and the rows keep their old threshold.
      // PfShowValues is not called here because it writes this very field and would replace the
      // text while it is being typed.
      if (std::isfinite(t) && t >= 0.0) {
        for (size_t i : sel) {
          s.rows[i].fillThreshold = t;
          PfSetCell(s, i);
        }
        PfChooseMode(kPfListed);
      }
    } else if (hit == kPfSmooth) {
      // ModalDialog reports the click but does not turn the box over, so the new state is the
      // opposite of the one shown. PfShowValues then draws it from the row.
      const bool on = GetDItemValue(kPfSmooth) == 0;
      PfChange(s, sel, [&](PlotFontRow& r) { r.smooth = on; });
    } else if (hit == kPfAllPlotter) {
      PfChange(s, PfAll(s), [](PlotFontRow& r) { r.kind = kSubstPlotterFont; });
    } else if (hit == kPfAllVector) {
      PfChange(s, PfAll(s), [&](PlotFontRow& r) {
        const FontRec* rec = GetFontRec(r.font);
        // Each font goes to the vector font named in its own record, or to 1 when it has no
        // record. If that one is not offered, the row becomes smoothed outline text and keeps its
        // threshold.
        const int16_t own = rec != nullptr ? rec->vectSubst : 1;
        if (PfHasVector(s.vectors, own)) {
          r.kind = kSubstVectorFont;
          r.substFont = own;
        } else {
          r.kind = kSubstOutlineText;
          r.smooth = true;
        }
      });
    } else if (hit == kPfAllOutline) {
      // Unlike the kind popup, this also puts the threshold and smoothing of every row back to
      // their defaults.
      PfChange(s, PfAll(s), [](PlotFontRow& r) {
        r.kind = kSubstOutlineText;
        r.fillThreshold = kDefaultThreshold;
        r.smooth = true;
      });
    }
  }
  if (hit == 1) {
    // The old table must go before the rows are stored, or the clearing would remove them again.
    // The radio button is read while the dialog is still open.
    ClearFontSubst();
    if (GetDItemValue(kPfListed) != 0) {
      for (const PlotFontRow& r : s.rows) SetFontSubst(r.font, r.kind, r.substFont, r.fillThreshold, r.smooth);
    }
  }
  CloseDlg();
  return hit == 1 ? 1 : 2;
}
