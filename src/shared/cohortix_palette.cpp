#include "shared/cohortix_palette.h"

#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "attributes/attr_store.h"
#include "base/tools_typesets.h"
#include "base/story_lookups.h"
#include "database/element_tables.h"
#include "database/stories.h"
#include "database/window_services.h"
#include "dialogs/alerts.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "dialogs/dialog_utils.h"
#include "dialogs/files/file_dlg_helpers.h"
#include "dialogs/files/folder_dialogs.h"
#include "library/lib_copy.h"
#include "library/lib_reload.h"
#include "base/folder_lists.h"
#include "plandraw/reservation_draw.h"
#include "planfile/plan_new.h"
#include "platform/emulation/paths.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/lists.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/resources.h"
#include "platform/toolbox/text.h"
#include "shell/loop_tool_state.h"
#include "shell/menu_state.h"
#include "shared/admin_file.h"
#include "shared/cohortix_info.h"
#include "shared/member_names.h"
#include "shared/member_settings.h"
#include "shared/password_dlgs.h"
#include "shared/passwords.h"
#include "shared/project_session.h"
#include "shared/project_setup.h"
#include "shared/reserve_conflicts.h"
#include "shared/share_tables.h"
#include "tools/input_feedback.h"
#include "tools/marquee_services.h"
#include "tools/marquee_tool.h"
#include "windows/info_box.h"
#include "windows/palette_dispatch.h"
#include "windows/palettes.h"
#include "windows/shared_palette.h"
#include "windows/toolbox_pal.h"
#include "windows/window_activate.h"
#include "windows/window_close.h"
#include "windows/window_seams.h"
#include "windows/window_updates.h"

namespace {

constexpr int16_t kCpPalette = 1329, kCpPages = 5;
constexpr int16_t kCpListDef = 69, kCpRowHeight = 16, kCpCellSize = 40;
constexpr int16_t kCpSignInTexts = 554, kCpSignInText = 5, kCpNextText = 6;
constexpr int16_t kCpNothingDlg = 1327;
constexpr int16_t kCpNotes = 556, kCpNoName = 7, kCpNoJoining = 8, kCpOtherLeader = 10,
                  kCpNotProjectName = 11, kCpWrongPassword = 13, kCpWrongLeader = 14, kCpJoinQuestion = 18,
                  kCpBreakQuestion = 19;
constexpr uint32_t kCpMemberTag = 0x4D454D42;  // MEMB
constexpr size_t kCpNameMax = 31, kCpPasswordMax = 15;

// Items.
constexpr int16_t kCpNext = 1, kCpCancel = 2, kCpBack = 3;
constexpr int16_t kCpModeFirst = 8, kCpModeLast = 11;
constexpr int16_t kCpFullAccess = 19, kCpFullLabelFree = 20, kCpFullLabelBusy = 21;
constexpr int16_t kCpName = 22, kCpPassword = 23, kCpLeaderPassword = 24, kCpChangePassword = 25;
constexpr int16_t kCpNoneStories = 27, kCpAllStories = 32, kCpAllLayers = 34, kCpNoArea = 36, kCpArea = 37,
                  kCpAreaLabel = 39, kCpConflicts2 = 40, kCpStories = 41, kCpLayers = 42;
constexpr int16_t kCpNoneSections = 45, kCpAllSections = 49, kCpAllCamPaths = 51, kCpConflicts3 = 53,
                  kCpSections = 54, kCpCamPaths = 55;
constexpr int16_t kCpPartialCopy = 58, kCpLocalLibs = 60, kCpSummary = 62, kCpChooseLibs = 65, kCpLibPath = 66;

// One list row: the conflict mark, the row's identity and its text.
struct CpCell {
  uint8_t mark;
  uint8_t pad[3];
  int32_t identity;
  char text[32];
};
static_assert(sizeof(CpCell) == kCpCellSize);

struct CpState {
  tb::WindowPtr win = nullptr;
  tb::ListHandle lists[4] = {};  // stories, layers, sections, camera paths
  int16_t page = 1;
  int32_t leaderIndex = 0;
  bool anySignedIn = false;
  int32_t fullIndex = 0;
  int16_t chosenIndex = -1;  // the member the sign-in page accepted
  int16_t loadedIndex = -1;  // the member whose reservation the lists show
  // The marquee's area as the request takes it (method kPolyBox, kHorBox or kRotBox), and whether
  // the area button (item 37) is on.
  bool hasArea = false;
  bool areaOn = false;
  uint8_t method = 0;
  Box box{};
  double angle = 0.0;
  std::vector<Coord> points;
  // The layout after size changes: the window height each page (and the palette's own buttons) was
  // last laid out at, the rows each page last gave its two lists (page 4: the summary's lines), and
  // the rows the lists and the summary have in the dialogs.
  int16_t laidHeight[5] = {};
  int16_t laidRows[5][2] = {};
  int16_t minRows[4] = {};
  int16_t minLines = 0;
  // The local library folder option: whether it is on and the folder the user chose for it (the
  // library copy's folder is made inside it at the finish; 0 when none is remembered).
  bool libOn = false;
  int16_t libVolume = 0;
  int32_t libParent = 0;
};
CpState gCp;
SignInNameHooks gSignInName;

constexpr int16_t kCpListItems[4] = {kCpStories, kCpLayers, kCpSections, kCpCamPaths};

// The palette's window may have gone with the window code's closing (its close box closes the plan):
// the state then forgets it.
bool CpLive() {
  if (gCp.win != nullptr && FindPaletteWin(kCpPalette) != gCp.win) {
    gCp.win = nullptr;
    for (tb::ListHandle& l : gCp.lists) l = nullptr;
  }
  return gCp.win != nullptr;
}

void CpListDef(int16_t msg, tb::Boolean, tb::Rect* r, tb::Cell, int16_t offset, int16_t len, tb::ListHandle lh) {
  if (lh == nullptr || *lh == nullptr || r == nullptr) return;
  if (msg == tb::lHiliteMsg) {
    tb::InvertRect(r);
    return;
  }
  if (msg != tb::lDrawMsg) return;
  tb::EraseRect(r);
  const tb::ListRec& l = **lh;
  const int32_t size = l.cells != nullptr && *l.cells != nullptr ? tb::GetHandleSize(reinterpret_cast<tb::Handle>(l.cells)) : 0;
  if (offset < 0 || len != kCpCellSize || offset + len > size) return;
  CpCell c;
  std::memcpy(&c, *l.cells + offset, sizeof c);
  const size_t n = strnlen(c.text, sizeof c.text);
  tb::MoveTo(static_cast<int16_t>(r->left + 4), static_cast<int16_t>(r->bottom - 4));
  tb::DrawText(c.text, 0, static_cast<int16_t>(n));
  if (c.mark != 0) {
    // The mark sits 17 to 32 pixels left of the list's right edge, where a click asks for its report.
    tb::Rect m{static_cast<int16_t>(r->top + 3), static_cast<int16_t>(r->right - 28),
               static_cast<int16_t>(r->bottom - 3), static_cast<int16_t>(r->right - 18)};
    tb::PaintRect(&m);
  }
}

int16_t CpRows(tb::ListHandle list) { return list != nullptr ? (**list).dataBounds.bottom : 0; }

CpCell CpGetCell(tb::ListHandle list, int16_t row) {
  CpCell c{};
  int16_t len = kCpCellSize;
  tb::LGetCell(&c, &len, tb::Cell{row, 0}, list);
  return c;
}

void CpSetCell(tb::ListHandle list, int16_t row, const CpCell& c) {
  tb::LSetCell(&c, kCpCellSize, tb::Cell{row, 0}, list);
}

bool CpSelected(tb::ListHandle list, int16_t row) {
  tb::Cell c{row, 0};
  return tb::LGetSelect(tb::kFalse, &c, list) != 0;
}

void CpSelectAll(tb::ListHandle list, bool on) {
  for (int16_t r = 0, n = CpRows(list); r < n; ++r) tb::LSetSelect(on ? tb::kTrue : tb::kFalse, tb::Cell{r, 0}, list);
}

std::vector<int32_t> CpSelectedIds(tb::ListHandle list) {
  std::vector<int32_t> ids;
  for (int16_t r = 0, n = CpRows(list); r < n; ++r) {
    if (CpSelected(list, r)) ids.push_back(CpGetCell(list, r).identity);
  }
  return ids;
}

void CpAddRow(tb::ListHandle list, int32_t identity, const char* text) {
  CpCell c{};
  c.identity = identity;
  std::snprintf(c.text, sizeof c.text, "%s", text);
  const int16_t row = tb::LAddRow(1, CpRows(list), list);
  if (row >= 0) CpSetCell(list, row, c);
}

std::string CpText(int16_t list, int16_t index) {
  char t[256] = {};
  tb::getindstring(t, list, index);
  return t;
}

void CpStop(int16_t index, const char* param) {
  std::string t = CpText(kCpNotes, index);
  if (param != nullptr) {
    const size_t at = t.find("^0");
    if (at != std::string::npos) t.replace(at, 2, param);
  }
  DoAlertText(kTextAlertId, kStopAlertKind, t.c_str(), nullptr, nullptr, true);
}

bool CpAsk(int16_t index, const char* param) {
  std::string t = CpText(kCpNotes, index);
  const size_t at = t.find("^0");
  if (at != std::string::npos) t.replace(at, 2, param != nullptr ? param : "");
  return DoAlertText(kQuestionAlertId, kCautionAlertKind, t.c_str(), nullptr, nullptr, true) == 1;
}

bool CpSameNoCase(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (std::tolower(x) != std::tolower(y)) return false;
    if (x == 0) return true;
  }
  return true;
}

std::string CpName(const MemberRec& m) { return std::string(m.name, strnlen(m.name, sizeof m.name)); }

bool CpNameIsSound(const char* name) {
  const size_t n = strnlen(name, kCpNameMax + 1);
  if (n == 0 || n > kCpNameMax) return false;
  for (size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

int16_t CpMode() {
  for (int16_t item = kCpModeFirst; item <= kCpModeLast; ++item) {
    if (GetDItemValue(item) != 0) return static_cast<int16_t>(item - kCpModeFirst + 1);
  }
  return 1;
}

void CpSetMode(int16_t mode) {
  for (int16_t item = kCpModeFirst; item <= kCpModeLast; ++item) {
    SetDItemValue(item, false, item - kCpModeFirst + 1 == mode ? 1 : 0);
  }
}

bool CpFinishesNow() {
  const int16_t mode = CpMode();
  return gCp.page == 4 || mode >= 3 || (mode == 2 && GetDItemValue(kCpFullAccess) != 0);
}

void CpTitleNext() {
  const std::string t = CpText(kCpSignInTexts, CpFinishesNow() ? kCpSignInText : kCpNextText);
  if (!t.empty()) SetDlgCtlTitle(GetCurrDlgWin(), kCpNext, t.c_str());
}

// Page 1's items of the chosen mode shown, the others hidden.
void CpShowModeItems() {
  if (gCp.page != 1) return;
  const int16_t mode = CpMode();
  for (int16_t item : {int16_t{18}, int16_t{19}, int16_t{20}, int16_t{21}, kCpLeaderPassword}) HideDItem(item, mode != 2);
  HideDItem(kCpChangePassword, mode >= 3);
  HideDItem(17, mode == 4);
  HideDItem(kCpPassword, mode == 4);
}

void CpShowPage(int16_t page, bool show) {
  const PagedDlgRec& p = SharedPalette().paged;
  if (page < 1 || page >= p.pageCount) return;
  for (int16_t i = 0; i < p.pageItems[page]; ++i) HideDItem(static_cast<int16_t>(p.pageFirstItem[page] + i), !show);
}

// The summary of page 4: the request as the reservation it will become.
void CpWriteSummary() {
  tb::Handle req = SharedPalette().pendingReserve;
  ReserveView v;
  std::string text;
  if (req != nullptr && ReadReserveView(*req, tb::GetHandleSize(req), &v)) {
    char line[96];
    std::snprintf(line, sizeof line, "Stories: %zu\rLayers: %zu\rSections: %zu\rCamera paths: %zu", v.stories.size(),
                  v.layers.size(), v.cutPlanes.size(), v.camSets.size());
    text = line;
    if (v.head.hasArea != 0) {
      static const char* const kinds[3] = {"polygon", "box", "rotated box"};
      std::snprintf(line, sizeof line, "\rArea: %s", v.head.method <= kRotBox ? kinds[v.head.method] : "?");
      text += line;
    }
  }
  SetDItemText(kCpSummary, text.c_str());
}

int16_t CpMemberIdAt(int32_t index) {
  const MemberRec* m = RecAt<MemberRec>(Cohortix().members, index);
  return m != nullptr ? m->memberId : 0;
}

// A section's lock: the member who locked its marker (0 none).
int16_t CpSectionLock(int32_t unId) {
  int32_t ind = 0;
  const ElemHead* h = FindPlanElemByUnId(kCutPlaneType, unId, &ind);
  return h != nullptr && h->state > 0 ? h->lock : 0;
}

bool CpFillLists() {
  for (int i = 0; i < 4; ++i) {
    NewDItemList(kCpListItems[i], 0, kCpListDef, kCpRowHeight, false, false, false, &gCp.lists[i]);
    if (gCp.lists[i] == nullptr) return false;
    const tb::Rect view = (**gCp.lists[i]).rView;
    gCp.minRows[i] = static_cast<int16_t>(std::max(1, (view.bottom - view.top) / kCpRowHeight));
  }
  const StoryInfo& stories = PlanStoryInfo();
  for (int16_t s = stories.last; s >= stories.first; --s) {
    char name[256] = {};
    GetStoryName(s, name, nullptr);
    CpAddRow(gCp.lists[0], s, name);
  }
  int16_t layers = 0;
  GetAttrCount(kAttrLayer, &layers);
  for (int16_t l = 1; l <= layers; ++l) {
    char name[64] = {};
    if (GetAttrName(kAttrLayer, l, name) != 0 || name[0] == 0) continue;
    CpAddRow(gCp.lists[1], l, name);
  }
  struct Titled {
    std::string key, title;
    int32_t unId;
  };
  std::vector<Titled> sections;
  for (int32_t i = 1, n = GetElemCount(kCutPlaneType, nullptr, false); i <= n; ++i) {
    const ElemHead* h = GetElemRec(kCutPlaneType, i);
    if (h == nullptr || h->state <= 0) continue;
    char title[256] = {};
    GetNamedWinTitle(h, title);
    std::string key = title;
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    sections.push_back({key, title, h->unId});
  }
  std::stable_sort(sections.begin(), sections.end(), [](const Titled& a, const Titled& b) {
    return std::lexicographical_compare(a.key.begin(), a.key.end(), b.key.begin(), b.key.end(), [](char x, char y) {
      return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
  });
  for (const Titled& t : sections) CpAddRow(gCp.lists[2], t.unId, t.title.c_str());
  for (int32_t i = 1, n = GetElemCount(kCamSetType, nullptr, false); i <= n; ++i) {
    const ElemHead* h = GetCamSetRec(i);
    if (h == nullptr || h->state <= 0) continue;
    const auto* set = reinterpret_cast<const CamSet*>(h);
    char text[64] = {};
    std::snprintf(text, sizeof text, "%02d  %.*s", static_cast<int>(i - 1), static_cast<int>(strnlen(set->name, 32)), set->name);
    CpAddRow(gCp.lists[3], h->unId, text);
  }
  return true;
}

// The height of one line of the summary of page 4.
int16_t CpSummaryLine() {
  const DlgItemRec* rec = DItemRec(kCpSummary);
  if (rec != nullptr && rec->teHandle != nullptr && (**rec->teHandle).lineHeight > 0) return (**rec->teHandle).lineHeight;
  return kCpRowHeight;
}

int16_t CpWinHeight() { return static_cast<int16_t>(gCp.win->portRect.bottom - gCp.win->portRect.top); }

// The layout's starting point: every page laid out at the window's height with the dialogs' rows.
void CpStartLayout() {
  const int16_t h = CpWinHeight();
  for (int16_t& laid : gCp.laidHeight) laid = h;
  gCp.laidRows[2][0] = gCp.minRows[0];
  gCp.laidRows[2][1] = gCp.minRows[1];
  gCp.laidRows[3][0] = gCp.minRows[2];
  gCp.laidRows[3][1] = gCp.minRows[3];
  const tb::Rect r = DItemRectOf(gCp.win, kCpSummary);
  gCp.minLines = static_cast<int16_t>(std::max(1, (r.bottom - r.top) / CpSummaryLine()));
  gCp.laidRows[4][0] = gCp.minLines;
}

// Page 2's and page 3's two lists share the rows the window's extra height gives, in proportion to
// their numbers of rows, neither below the rows it has in the dialog.
void CpShareRows(int16_t page, int32_t extra) {
  const int li = page == 2 ? 0 : 2;
  const int32_t min1 = gCp.minRows[li], min2 = gCp.minRows[li + 1];
  const int32_t avail = min1 + min2 + std::max<int32_t>(0, extra) / kCpRowHeight;
  const int32_t n1 = CpRows(gCp.lists[li]), n2 = CpRows(gCp.lists[li + 1]);
  int32_t r1 = n1 + n2 > 0 ? avail * n1 / (n1 + n2) : min1;
  int32_t r2 = avail - r1;
  if (r1 < min1) {
    r1 = min1;
    r2 = avail - r1;
  }
  if (r2 < min2) {
    r2 = min2;
    r1 = avail - r2;
  }
  const int16_t d1 = static_cast<int16_t>(r1 - gCp.laidRows[page][0]);
  const int16_t d2 = static_cast<int16_t>(r2 - gCp.laidRows[page][1]);
  if (d1 != 0) {
    static constexpr int16_t kBelow2[4] = {30, 34, 35, kCpLayers};
    static constexpr int16_t kBelow3[4] = {48, 51, 52, kCpCamPaths};
    for (int16_t item : page == 2 ? kBelow2 : kBelow3) MoveDItem(item, 0, static_cast<int16_t>(d1 * kCpRowHeight));
    SizeDItem(kCpListItems[li], 0, static_cast<int16_t>(d1 * kCpRowHeight));
  }
  if (d2 != 0) SizeDItem(kCpListItems[li + 1], 0, static_cast<int16_t>(d2 * kCpRowHeight));
  gCp.laidRows[page][0] = static_cast<int16_t>(r1);
  gCp.laidRows[page][1] = static_cast<int16_t>(r2);
}

// One page laid out for the window's height: its bottom items follow the window's bottom and its
// lists (page 4: the summary) take the extra height.
void CpLayoutPage(int16_t page) {
  const PagedDlgRec& p = SharedPalette().paged;
  const int16_t height = CpWinHeight();
  const int32_t extra = height - p.pageHeight[page];
  const int16_t dv = static_cast<int16_t>(height - gCp.laidHeight[page]);
  if (dv != 0) {
    static const std::vector<int16_t> kBottom[5] = {
        {}, {}, {31, 36, 37, 38, 39, 43, 40}, {56, 53}, {58, 59, 60, 61, 64, 65, 66}};
    for (int16_t item : kBottom[page]) MoveDItem(item, 0, dv);
    gCp.laidHeight[page] = height;
  }
  if (page == 2 || page == 3) {
    CpShareRows(page, extra);
  } else if (page == 4) {
    const int16_t line = CpSummaryLine();
    const int32_t lines = gCp.minLines + std::max<int32_t>(0, extra) / line;
    const int16_t d = static_cast<int16_t>(lines - gCp.laidRows[4][0]);
    if (d != 0) SizeDItem(kCpSummary, 0, static_cast<int16_t>(d * line));
    gCp.laidRows[4][0] = static_cast<int16_t>(lines);
  }
}

}  // namespace

// The request from the selected rows, and each row's conflict mark; whether a selected row collides
// and whether something (a story and a layer, or a section or a camera path) is chosen.
void BuildRequest(bool* conflictSelected, bool* somethingSelected) {
  *conflictSelected = false;
  *somethingSelected = false;
  tb::Handle req = SharedPalette().pendingReserve;
  if (req == nullptr) return;
  const std::vector<int32_t> stories = CpSelectedIds(gCp.lists[0]);
  std::vector<int32_t> storiesUp(stories.rbegin(), stories.rend());  // bottom to top
  const std::vector<int32_t> layers = CpSelectedIds(gCp.lists[1]);
  const std::vector<int32_t> sections = CpSelectedIds(gCp.lists[2]);
  const std::vector<int32_t> cams = CpSelectedIds(gCp.lists[3]);
  ReserveRec head;
  std::memcpy(&head, *req, sizeof head);
  const bool area = gCp.hasArea && gCp.areaOn;
  head.hasArea = area ? 1 : 0;
  head.method = area ? gCp.method : 0;
  head.box = area && gCp.method != kPolyBox ? gCp.box : Box{};
  head.angle = area && gCp.method == kRotBox ? gCp.angle : 0.0;
  std::memcpy(*req, &head, sizeof head);
  static const std::vector<Coord> kNoPoints;
  if (!LayOutRequest(req, area && gCp.method == kPolyBox ? gCp.points : kNoPoints, storiesUp, layers, sections, cams)) {
    return;
  }
  *somethingSelected = (!stories.empty() && !layers.empty()) || !sections.empty() || !cams.empty();
  ReserveView request;
  if (!ReadReserveView(*req, tb::GetHandleSize(req), &request)) return;
  const CohortixInfo& info = Cohortix();
  const int16_t me = gCp.chosenIndex > 0 ? CpMemberIdAt(gCp.chosenIndex) : 0;
  std::vector<ReserveView> others = ActiveReserves(info.reserves);
  others.erase(std::remove_if(others.begin(), others.end(), [&](const ReserveView& r) { return me > 0 && r.head.owner == me; }),
               others.end());
  for (int i = 0; i < 4; ++i) {
    tb::ListHandle list = gCp.lists[i];
    for (int16_t r = 0, n = CpRows(list); r < n; ++r) {
      CpCell c = CpGetCell(list, r);
      bool hit = false;
      switch (i) {
        case 0: hit = StoryConflicts(c.identity, request, others); break;
        case 1: hit = LayerConflicts(c.identity, request, others); break;
        case 2: hit = SectionConflicts(c.identity, CpSectionLock(c.identity), me, others); break;
        default: hit = CamPathConflicts(c.identity, others); break;
      }
      if ((c.mark != 0) != hit) {
        c.mark = hit ? 1 : 0;
        CpSetCell(list, r, c);
      }
      if (hit && CpSelected(list, r)) *conflictSelected = true;
    }
  }
}

namespace {


// Takes the plan window's marquee as the palette's area: a polygon's points (at least three, within
// its point handle), or a box with its turn. No marquee, or one that cannot be read, leaves no area.
void CpCopyMarquee() {
  const MarqueeRec& m = CurMarquee();
  const AreaShape& a = m.area;
  gCp.hasArea = false;
  gCp.points.clear();
  if (a.empty != 0 || a.kind > kRotBox) return;
  if (a.kind == kPolyBox) {
    const int32_t room = a.points != nullptr && *a.points != nullptr ? tb::GetHandleSize(a.points) : 0;
    if (a.count < 3 || a.count > room / static_cast<int32_t>(sizeof(Coord))) return;
    gCp.points.resize(static_cast<size_t>(a.count));
    std::memcpy(gCp.points.data(), *a.points, gCp.points.size() * sizeof(Coord));
  } else {
    if (!(a.box.xMax > a.box.xMin) || !(a.box.yMax > a.box.yMin)) return;
    gCp.box = a.box;
    gCp.angle = a.kind == kRotBox ? a.angle : 0.0;
  }
  gCp.method = a.kind;
  gCp.hasArea = true;
}

// The area buttons after the area changed: with an area its button is on, without one the no-area
// button is on and the area's items are dimmed.
void CpShowArea() {
  gCp.areaOn = gCp.hasArea;
  GrayDItem(kCpArea, !gCp.hasArea);
  GrayDItem(kCpAreaLabel, !gCp.hasArea);
  SetDItemValue(kCpNoArea, false, gCp.hasArea ? 0 : 1);
  SetDItemValue(kCpArea, false, gCp.hasArea ? 1 : 0);
}

// The member's stored area (the reservation record at offset in the reserve list) becomes the
// plan's marquee again, with the marquee tool current, and the request takes it.
void CpRestoreArea(int32_t offset) {
  AreaShape shape{};
  tb::Handle list = Cohortix().reserves;
  if (list == nullptr || !ReserveToAreaShape(*list + offset, &shape, nullptr)) return;
  SelectMarqueeTool();
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  if (tb::WindowPtr plan = CurWin(); plan != nullptr) tb::SetPort(plan);
  HideMarquee();
  const bool set = SetMarqueeArea(shape);
  if (shape.points != nullptr) tb::DisposeHandle(shape.points);
  if (set) ShowMarquee();
  if (port != nullptr) tb::SetPort(port);
  SelectDlgOfWin(gCp.win);
  CpCopyMarquee();
  CpShowArea();
}

// ---- The local library folder option (page 4: item 60 the switch, 65 the choice, 66 the path) ----
//
// The option is the program's library copy: a folder of the copy's name inside the folder the user
// chooses, which the library folders are copied into and from which the library is then loaded. The
// palette works on its own copy of the choice; only the finish changes the program's setting.

constexpr int16_t kCpLibPrompt = 17;                     // list 554: the folder choice's prompt
constexpr int16_t kCpAlertTexts = 708, kCpNetworkFolder = 30;  // a network folder is refused

// The full path (the emulation's form) of the copy folder inside the remembered folder; false when no
// folder is remembered, it is gone or the path would not fit the setting.
bool CpLibCopyPath(std::string* path) {
  char parent[emu::kMaxPathText] = "";
  if (gCp.libParent == 0 || !emu::GetDirectory(gCp.libVolume, gCp.libParent, parent)) return false;
  std::string p = parent;
  if (p.empty() || p.back() != '\\') p += '\\';
  p += kLibCopyFolderName;
  if (p.size() >= sizeof(LibExtraFolderRec{}.path)) return false;
  *path = p;
  return true;
}

// Items 60 and 66 as the option stands.
void CpShowLibOption() {
  std::string path;
  if (gCp.libOn && !CpLibCopyPath(&path)) gCp.libOn = false;
  SetDItemValue(kCpLocalLibs, false, gCp.libOn ? 1 : 0);
  SetDItemText(kCpLibPath, gCp.libOn ? emu::PathForDisplay(path).c_str() : "");
}

// The option as the program has it when the palette opens: in use, the remembered folder is the one
// that holds the copy's folder.
void CpLoadLibOption() {
  gCp.libOn = false;
  gCp.libVolume = 0;
  gCp.libParent = 0;
  const LibExtraFolderRec& extra = LibExtraFolder();
  const size_t n = strnlen(extra.path, sizeof extra.path);
  if (extra.use && n > 0 && n < sizeof extra.path) {
    std::string parent(extra.path, n);
    const size_t cut = parent.find_last_of('\\');
    if (cut != std::string::npos && cut > 0) {
      parent.resize(cut);
      int16_t volume = 0;
      int32_t dir = 0;
      if (emu::InsertDirectory(parent.c_str(), &volume, nullptr, &dir) && dir != 0) {
        gCp.libVolume = volume;
        gCp.libParent = dir;
        gCp.libOn = true;
      }
    }
  }
  CpShowLibOption();
}

// Item 65: the user chooses the folder. Cancel, a folder on a network volume (note 708/30) or one
// whose path cannot be had turns the option off.
void CpChooseLibFolder(tb::WindowPtr palette) {
  char prompt[256] = "";
  GetIndStr(prompt, kCpSignInTexts, kCpLibPrompt);
  int16_t volume = 0;
  int32_t dir = 0;
  uint8_t cancelled = 1;
  ChooseFolderDlg(prompt, &volume, &dir, &cancelled);
  SelectDlgOfWin(palette);
  gCp.libOn = false;
  if (cancelled == 0 && IsNetworkFolder(volume, dir)) {
    NoteAlertInd(kCpAlertTexts, kCpNetworkFolder, nullptr, true);
    SelectDlgOfWin(palette);
  } else if (cancelled == 0) {
    gCp.libVolume = volume;
    gCp.libParent = dir;
    std::string path;
    gCp.libOn = CpLibCopyPath(&path);
    if (!gCp.libOn) tb::SysBeep(1);
  }
  CpShowLibOption();
}

// Item 60 clicked (the box has its new value): off empties the path; on takes the remembered folder
// when it is still there, else asks for one.
void CpLibSwitch(tb::WindowPtr palette) {
  std::string path;
  if (GetDItemValue(kCpLocalLibs) == 0) {
    gCp.libOn = false;
    CpShowLibOption();
  } else if (CpLibCopyPath(&path)) {
    gCp.libOn = true;
    CpShowLibOption();
  } else {
    CpChooseLibFolder(palette);
  }
}

// At the finish: with the option on, the copy's folder is made in the chosen folder when missing;
// a setting that differs from the program's replaces it, the library folders are copied into the
// folder and the library is loaded from the copy. With the option off while the program's copy is
// in use, the copy is switched off and the library loaded from its folders again. A folder that
// cannot be made (stop alert) or lies inside a library folder (note 708/27) leaves the program's
// setting as it was.
void CpApplyLibOption() {
  LibExtraFolderRec& extra = LibExtraFolder();
  if (!gCp.libOn) {
    if (!extra.use) return;
    extra.use = false;
    ReloadLibrary(ActiveLibList(), true, false);
    return;
  }
  std::string path;
  if (!CpLibCopyPath(&path)) return;
  int16_t volume = 0;
  int32_t dir = 0;
  if (!emu::InsertDirectory(path.c_str(), &volume, nullptr, &dir)) {
    unsigned char name[64] = {};
    const size_t n = std::strlen(kLibCopyFolderName);
    name[0] = static_cast<unsigned char>(n);
    std::memcpy(name + 1, kLibCopyFolderName, n);
    int32_t made = 0;
    const int16_t err = tb::DirCreate(gCp.libVolume, gCp.libParent, name, &made);
    if (err != tb::noErr || !emu::InsertDirectory(path.c_str(), &volume, nullptr, &dir)) {
      StopAlertInd(kCpAlertTexts, 5, nullptr, err != tb::noErr ? err : int16_t{tb::dirNFErr}, true);
      return;
    }
  }
  if (dir == 0 || !CheckExtraFolder(volume, dir, ActiveLibList(), true)) return;
  LibExtraFolderRec next{};
  next.folderId = dir;
  next.volume = volume;
  next.use = true;
  std::memcpy(next.path, path.c_str(), path.size() + 1);
  if (extra.folderId == next.folderId && extra.volume == next.volume && extra.use == next.use &&
      std::strncmp(extra.path, next.path, sizeof next.path) == 0) {
    return;
  }
  extra = next;
  UpdateLibCopy();
  ReloadLibrary(ActiveLibList(), true, false);
}

void CpClose(bool finished) {
  tb::WindowPtr w = gCp.win;
  if (finished) SharedPalette().listCount = 0;
  for (tb::ListHandle& l : gCp.lists) l = nullptr;  // the dialog disposes of its lists
  gCp.win = nullptr;
  if (w != nullptr) ClosePaletteWin(w, true);
}

// The finish: the member chosen, the palette closed, and the sign-in run with the mode and options.
void CpFinish() {
  const int16_t mode = CpMode();
  char name[256] = {};
  GetDItemText(kCpName, name);
  name[kCpNameMax] = 0;
  if (CpNameIsSound(name) && gSignInName.remember != nullptr) gSignInName.remember(name);
  const bool full = GetDItemValue(kCpFullAccess) != 0 && mode == 2;
  const bool partial = GetDItemValue(kCpPartialCopy) != 0;
  SharedPaletteSetup& s = SharedPalette();
  s.chosenIndex = mode <= 2 ? gCp.chosenIndex : (mode == 3 ? 0 : -1);
  if (mode <= 2) LoadMemberSettings();
  CpClose(true);
  if (tb::WindowPtr cur = CurWin(); cur != nullptr) tb::SetPort(cur);
  // The library is loaded from (or no longer from) the local copy before the sign-in.
  CpApplyLibOption();
  if (tb::WindowPtr cur = CurWin(); cur != nullptr) tb::SetPort(cur);
  FinishCohortixPalette(1, mode, full, partial);
}

}  // namespace

void SetSignInNameHooks(const SignInNameHooks& hooks) { gSignInName = hooks; }

// Joining at sign-in as a new member: -1 refused.
int16_t AddMemberAtSignIn(const char* name, const char* password) {
  CohortixInfo& info = Cohortix();
  const MemberRec* project = RecAt<MemberRec>(info.members, 0);
  if (name[0] == 0) {
    CpStop(kCpNoName, nullptr);
    return -1;
  }
  if (project == nullptr || project->newMembersJoin == 0) {
    CpStop(kCpNoJoining, nullptr);
    return -1;
  }
  if (!CpNameIsSound(name)) {
    tb::SysBeep(1);
    return -1;
  }
  if (!CpAsk(kCpJoinQuestion, name)) return -1;
  const size_t pw = std::strlen(password);
  // A password given with the new name is typed once more (one of a single character is refused).
  if (pw > 0 && !CheckNewPassword(password)) return -1;
  MemberRec m{};
  m.unused0 = kCpMemberTag;
  m.memberId = static_cast<int16_t>(MaxMemberId(info.members) + 1);
  std::snprintf(m.name, sizeof m.name, "%s", name);
  if (pw > 0 && !SetPassword(password, m.password, m.pwSalt, &m.pwFormat)) return -1;
  const int32_t n = RecCount(info.members, sizeof(MemberRec));
  tb::SetHandleSize(info.members, (n + 1) * static_cast<int32_t>(sizeof(MemberRec)));
  if (tb::MemError() != tb::noErr || RecCount(info.members, sizeof(MemberRec)) != n + 1) return -1;
  std::memcpy(*info.members + n * sizeof(MemberRec), &m, sizeof m);
  MemberRec* p = RecAt<MemberRec>(info.members, 0);
  if (p != nullptr && m.memberId > p->addressee) p->addressee = m.memberId;
  return static_cast<int16_t>(n);
}

namespace {


}  // namespace

std::string GetReportItemName(int32_t kind, int32_t item) {
  char text[256] = {};
  switch (kind) {
    case 1:
      if (item == kReserveAll) return "<All Stories>";
      if (item < INT16_MIN || item > INT16_MAX) return "";
      GetStoryName(static_cast<int16_t>(item), text, nullptr);
      return text;
    case 2: {
      if (item == kReserveAll) return "<All Layers>";
      int16_t count = 0;
      GetAttrCount(kAttrLayer, &count);
      if (item < 1 || item > count || GetAttrName(kAttrLayer, static_cast<int16_t>(item), text) != 0) return "";
      return std::string(text, strnlen(text, 32));
    }
    case 3: {
      if (item == kReserveAll) return "<All Sections>";
      int32_t ind = 0;
      if (const ElemHead* h = FindPlanElemByUnId(kCutPlaneType, item, &ind); h != nullptr) GetNamedWinTitle(h, text);
      return text;
    }
    case 4: {
      if (item == kReserveAll) return "<All Camera Paths>";
      for (int16_t r = 0, n = CpRows(gCp.lists[3]); r < n; ++r) {
        const CpCell c = CpGetCell(gCp.lists[3], r);
        if (c.identity == item) return std::string(c.text, strnlen(c.text, sizeof c.text));
      }
      return "";
    }
    default: return "";
  }
}

namespace {


std::string CpMemberName(int16_t id) {
  char name[256] = {};
  GetMemberName(Cohortix().members, id, name);
  return name;
}

// The request being made on the palette and the other members' active reservations (the chosen
// member's own left out); false when there is no request.
bool CpConflictInputs(ReserveView* request, std::vector<ReserveView>* others, int16_t* me) {
  tb::Handle req = SharedPalette().pendingReserve;
  if (req == nullptr || !ReadReserveView(*req, tb::GetHandleSize(req), request)) return false;
  *me = gCp.chosenIndex > 0 ? CpMemberIdAt(gCp.chosenIndex) : 0;
  *others = ActiveReserves(Cohortix().reserves);
  const int16_t own = *me;
  others->erase(std::remove_if(others->begin(), others->end(),
                               [own](const ReserveView& r) { return own > 0 && r.head.owner == own; }),
                others->end());
  return true;
}

// The conflicts of one row: kind 1 a story, 2 a layer, 3 a section marker, 4 a camera path.
void CpAddConflicts(std::vector<ConflictRec>* list, int32_t kind, int32_t item, const ReserveView& request,
                    const std::vector<ReserveView>& others, int16_t me) {
  switch (kind) {
    case 1: AddStoryConflicts(list, item, request, others); break;
    case 2: AddLayerConflicts(list, item, request, others); break;
    case 3: AddSectionConflicts(list, item, CpSectionLock(item), me, others); break;
    default: AddCamPathConflicts(list, item, request, others); break;
  }
}

std::string CpConflictReport(const std::vector<ConflictRec>& list) {
  ConflictNames names{GetReportItemName, CpMemberName, CpText(kCpSignInTexts, 1), CpText(kCpSignInTexts, 8)};
  return WriteConflictReport(list, names);
}

// The report of one row's conflicts.
std::string CollectItemConflicts(int32_t kind, int32_t item, const ReserveView& request,
                                 const std::vector<ReserveView>& others, int16_t me) {
  std::vector<ConflictRec> list;
  CpAddConflicts(&list, kind, item, request, others, me);
  return CpConflictReport(list);
}

// The report of every selected row of the four lists: stories, layers, sections, camera paths, each
// list in row order.
std::string CollectAllConflicts(const ReserveView& request, const std::vector<ReserveView>& others, int16_t me) {
  std::vector<ConflictRec> list;
  for (int i = 0; i < 4; ++i) {
    for (int16_t r = 0, n = CpRows(gCp.lists[i]); r < n; ++r) {
      if (CpSelected(gCp.lists[i], r)) CpAddConflicts(&list, i + 1, CpGetCell(gCp.lists[i], r).identity, request, others, me);
    }
  }
  return CpConflictReport(list);
}

// A conflict report in dialog 1325 (one row) or 1326 (the selection), until OK or Cancel.
void CpConflictDlg(int16_t dlg, const std::string& text) {
  const tb::WindowPtr palette = gCp.win;
  if (OpenDlg(dlg, kPlaceCentred) == nullptr) {
    CloseDlg();
    return;
  }
  SetDItemSmallFont(5);
  SetDItemText(5, text.c_str());
  ShowDlg();
  int16_t hit = 0;
  do {
    tb::ModalDialog(GetDlgFilter(), &hit);
  } while (hit != 1 && hit != 2);
  CloseDlg();
  if (palette != nullptr) SelectDlgOfWin(palette);
}

void ShowItemConflicts(int32_t kind, int32_t identity) {
  ReserveView request;
  std::vector<ReserveView> others;
  int16_t me = 0;
  if (!CpConflictInputs(&request, &others, &me)) return;
  CpConflictDlg(1325, CollectItemConflicts(kind, identity, request, others, me));
}

void ShowAllConflicts() {
  ReserveView request;
  std::vector<ReserveView> others;
  int16_t me = 0;
  if (!CpConflictInputs(&request, &others, &me)) return;
  CpConflictDlg(1326, CollectAllConflicts(request, others, me));
}

void CpUpdate(int16_t item) {
  UpdAllChecks();
  switch (item) {
    case kCpNoneStories: case kCpAllStories: case kCpAllLayers: case kCpStories: case kCpLayers:
    case kCpNoneSections: case kCpAllSections: case kCpAllCamPaths: case kCpSections: case kCpCamPaths:
      UpdPaletteButtons(true);
      break;
    default: break;
  }
}

}  // namespace

int16_t FindMemberByName(const char* name, tb::Handle members) {
  if (name == nullptr || name[0] == 0) return -1;
  for (int32_t i = 1, n = RecCount(members, sizeof(MemberRec)); i < n; ++i) {
    const MemberRec* m = RecAt<MemberRec>(members, i);
    if (CpSameNoCase(m->name, name, sizeof m->name)) return static_cast<int16_t>(i);
  }
  return -1;
}

int16_t MaxMemberId(tb::Handle members) {
  int16_t most = 0;
  for (int32_t i = 0, n = RecCount(members, sizeof(MemberRec)); i < n; ++i) most = std::max(most, RecAt<MemberRec>(members, i)->memberId);
  MemberRec* project = RecAt<MemberRec>(members, 0);
  if (project == nullptr) return most;
  if (most > project->addressee) project->addressee = most;
  return project->addressee;
}

bool StoriesAndLayersChosen() {
  auto any = [](tb::ListHandle l) {
    tb::Cell c{0, 0};
    return l != nullptr && tb::LGetSelect(tb::kTrue, &c, l) != 0;
  };
  return any(gCp.lists[0]) && any(gCp.lists[1]);
}

bool AskNothingReserved() {
  if (OpenDlg(kCpNothingDlg, kPlaceStored) == nullptr) {
    CloseDlg();
    return false;
  }
  ShowDlg();
  int16_t hit = 0;
  do {
    tb::ModalDialog(GetDlgFilter(), &hit);
  } while (hit != 1 && hit != 2);
  CloseDlg();
  return hit == 1;
}

int16_t CohortixPageDlgId() { return CpLive() ? static_cast<int16_t>(kCpPalette + gCp.page) : 0; }

void UpdAllChecks() {
  if (gCp.win == nullptr) return;
  auto all = [](tb::ListHandle l) {
    const int16_t n = CpRows(l);
    for (int16_t r = 0; r < n; ++r) {
      if (!CpSelected(l, r)) return false;
    }
    return true;
  };
  auto none = [](tb::ListHandle l) { return CpSelectedIds(l).empty(); };
  const bool allStories = all(gCp.lists[0]), allLayers = all(gCp.lists[1]);
  const bool allSections = CpRows(gCp.lists[2]) > 0 && all(gCp.lists[2]);
  const bool allCams = CpRows(gCp.lists[3]) > 0 && all(gCp.lists[3]);
  SetDItemValue(kCpAllStories, false, allStories ? 1 : 0);
  SetDItemValue(kCpAllLayers, false, allLayers ? 1 : 0);
  SetDItemValue(kCpNoneStories, false, none(gCp.lists[0]) && none(gCp.lists[1]) ? 1 : 0);
  SetDItemValue(kCpAllSections, false, allSections ? 1 : 0);
  SetDItemValue(kCpAllCamPaths, false, allCams ? 1 : 0);
  SetDItemValue(kCpNoneSections, false, none(gCp.lists[2]) && none(gCp.lists[3]) ? 1 : 0);
  if (tb::Handle req = SharedPalette().pendingReserve; req != nullptr) {
    (*req)[14] = static_cast<char>((allStories ? 1 : 0) | (allLayers ? 2 : 0) | (allSections ? 4 : 0) | (allCams ? 8 : 0));
  }
}

void UpdPaletteButtons(bool active) {
  if (gCp.win == nullptr) return;
  bool conflict = false, something = false;
  BuildRequest(&conflict, &something);
  GrayDItem(kCpNext, !active || (gCp.page == 4 && conflict));
  GrayDItem(kCpCancel, !active);
  GrayDItem(kCpBack, !active);
  GrayDItem(kCpConflicts2, !(active && conflict));
  GrayDItem(kCpConflicts3, !(active && conflict));
}

void GotoPalettePage(int16_t page) {
  if (gCp.win == nullptr || page < 1 || page > 4) return;
  if (page != gCp.page) CpShowPage(gCp.page, false);
  gCp.page = page;
  CpShowPage(page, true);
  HideDItem(kCpBack, page == 1);
  CpShowModeItems();
  if (page == 4) CpWriteSummary();
  CpTitleNext();
  UpdPaletteButtons(true);
}

void GrowCohortixPalette(tb::WindowPtr palette, bool thisPage, bool otherPages) {
  if (!CpLive() || palette != gCp.win || !SelectDlgOfWin(palette)) return;
  // The palette's own buttons stay at the window's bottom.
  const int16_t dv = static_cast<int16_t>(CpWinHeight() - gCp.laidHeight[0]);
  if (dv != 0) {
    for (int16_t item : {kCpNext, kCpCancel, kCpBack}) MoveDItem(item, 0, dv);
    gCp.laidHeight[0] = CpWinHeight();
  }
  for (int16_t page = 1; page <= 4; ++page) {
    if (page == gCp.page ? thisPage : otherPages) CpLayoutPage(page);
  }
  tb::InvalRect(&palette->portRect);
}

void SelectMarqueeTool() {
  if (ToolCode() == kMarqueeTool) return;
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  if (tb::WindowPtr box = PaletteWin(kToolboxPaletteNumber)) tb::SetPort(box);
  SwitchToolButton(kMarqueeTool);
  if (port != nullptr) tb::SetPort(port);
  SetupInfoBoxCtls(0, 0, false);
  UpdInfoBox(0);
  UpdMenusForWindow(false);
}

void UpdPaletteArea() {
  if (!CpLive()) return;
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  SelectDlgOfWin(gCp.win);
  CpCopyMarquee();
  CpShowArea();
  UpdPaletteButtons(true);
  if (gCp.page == 4) CpWriteSummary();
  if (port != nullptr) tb::SetPort(port);
}

void LoadMemberReserve() {
  if (gCp.win == nullptr) return;
  for (tb::ListHandle l : gCp.lists) CpSelectAll(l, false);
  const int16_t me = gCp.chosenIndex > 0 ? CpMemberIdAt(gCp.chosenIndex) : 0;
  bool found = false;
  tb::Handle list = Cohortix().reserves;
  for (int32_t offset = 0; list != nullptr && me > 0;) {
    const int32_t size = ReservationRecSize(list, offset);
    if (size == 0) break;
    ReserveView v;
    if (!ReadReserveView(*list + offset, size, &v)) break;
    const int32_t recAt = offset;
    offset += size;
    if (v.head.owner != me && v.head.owner != -me) continue;
    found = true;
    if (v.head.hasArea != 0) CpRestoreArea(recAt);
    const std::vector<int32_t>* ids[4] = {&v.stories, &v.layers, &v.cutPlanes, &v.camSets};
    for (int i = 0; i < 4; ++i) {
      const bool every = (v.head.flags14 & (1 << i)) != 0;
      for (int16_t r = 0, n = CpRows(gCp.lists[i]); r < n; ++r) {
        if (every || IdInReserveList(*ids[i], CpGetCell(gCp.lists[i], r).identity)) {
          tb::LSetSelect(tb::kTrue, tb::Cell{r, 0}, gCp.lists[i]);
        }
      }
    }
    break;
  }
  if (!found) {
    const StoryInfo& s = PlanStoryInfo();
    const int16_t row = static_cast<int16_t>(s.last - s.current);
    if (row >= 0 && row < CpRows(gCp.lists[0])) tb::LSetSelect(tb::kTrue, tb::Cell{row, 0}, gCp.lists[0]);
    CpSelectAll(gCp.lists[1], true);
  }
  gCp.loadedIndex = gCp.chosenIndex;
  UpdAllChecks();
  UpdPaletteButtons(true);
}

int16_t CheckSignInPage(tb::WindowPtr palette, int16_t itemHit) {
  if (palette == nullptr) return 0;
  CohortixInfo& info = Cohortix();
  const int16_t mode = CpMode();
  if (mode == 4) return 99;
  char name[256] = {};
  GetDItemText(kCpName, name);
  name[kCpNameMax] = 0;
  int16_t index = FindMemberByName(name, info.members);
  if (mode == 3) {
    const MemberRec* project = RecAt<MemberRec>(info.members, 0);
    if (project == nullptr || name[0] == 0 || !CpSameNoCase(project->name, name, sizeof project->name)) {
      CpStop(kCpNotProjectName, nullptr);
      return 0;
    }
    index = 0;
  }
  if (mode == 2 && gCp.leaderIndex > 0 && gCp.leaderIndex != index) {
    const MemberRec* leader = RecAt<MemberRec>(info.members, gCp.leaderIndex);
    CpStop(kCpOtherLeader, leader != nullptr ? CpName(*leader).c_str() : "");
    return 0;
  }
  char typed[256] = {}, leaderTyped[256] = {};
  auto wipe = [&] {
    sodium_memzero(typed, sizeof typed);
    sodium_memzero(leaderTyped, sizeof leaderTyped);
  };
  if (!GetHiddenDItemText(kCpPassword, tb::editText, typed) || std::strlen(typed) > kCpPasswordMax) typed[0] = 0;
  if (mode == 2 && (!GetHiddenDItemText(kCpLeaderPassword, tb::editText, leaderTyped) ||
                    std::strlen(leaderTyped) > kCpPasswordMax)) {
    leaderTyped[0] = 0;
  }
  bool joined = false;
  if (index < 0) {
    index = AddMemberAtSignIn(name, typed);
    if (index <= 0) {
      wipe();
      return 0;
    }
    joined = true;
  }
  if (itemHit == kCpChangePassword) {
    // A member just added has the password he typed; an existing member changes his own (empty
    // allowed) on a copy of the record, which takes it only when the change went through.
    MemberRec* member = RecAt<MemberRec>(info.members, index);
    char plain[kCpPasswordMax + 1] = {};
    if (!joined && member != nullptr) {
      MemberRec copy = *member;
      if (ChangePassword(copy.password, copy.pwSalt, &copy.pwFormat, true, plain)) {
        member = RecAt<MemberRec>(info.members, index);
        if (member != nullptr) {
          std::memcpy(member->password, copy.password, sizeof copy.password);
          std::memcpy(member->pwSalt, copy.pwSalt, sizeof copy.pwSalt);
          member->pwFormat = copy.pwFormat;
        }
        // The change's dialogs made themselves current: the palette's field takes the new text.
        SelectDlgOfWin(palette);
        SetDItemText(kCpPassword, plain);
        if (mode == 2) {
          const AdminFileHeader& h = HeldAdminHeader();
          if (!VerifyPassword(h.paletteText, h.pwSalt, h.pwFormat, leaderTyped)) {
            CpStop(kCpWrongLeader, nullptr);
            tb::SelectDialogItemText(GetCurrDlgWin(), kCpLeaderPassword, 0, 255);
          }
        }
      }
      sodium_memzero(&copy, sizeof copy);
    }
    sodium_memzero(plain, sizeof plain);
    wipe();
    return 0;
  }
  const MemberRec* m = RecAt<MemberRec>(info.members, index);
  const bool right = joined || (m != nullptr && (m->password[0] == 0 && m->pwFormat != kPasswordHashed
                                                     ? typed[0] == 0
                                                     : VerifyPassword(m->password, m->pwSalt, m->pwFormat, typed)));
  if (!right) {
    wipe();
    CpStop(kCpWrongPassword, nullptr);
    tb::SelectDialogItemText(GetCurrDlgWin(), kCpPassword, 0, 255);
    return 0;
  }
  if (mode == 2) {
    const AdminFileHeader& h = HeldAdminHeader();
    if (!VerifyPassword(h.paletteText, h.pwSalt, h.pwFormat, leaderTyped)) {
      wipe();
      CpStop(kCpWrongLeader, nullptr);
      tb::SelectDialogItemText(GetCurrDlgWin(), kCpLeaderPassword, 0, 255);
      return 0;
    }
  }
  wipe();
  gCp.chosenIndex = index;
  info.curMemberIndex = index;
  if (mode == 3 || (mode == 2 && GetDItemValue(kCpFullAccess) != 0)) return 99;
  MemberRec* member = RecAt<MemberRec>(info.members, index);
  if (index > 0 && member != nullptr && member->signedIn != 0) {
    if (!CpAsk(kCpBreakQuestion, CpName(*member).c_str())) return 0;
    member->signOutTime = static_cast<uint32_t>(std::time(nullptr));
    ClearMemberSignIn(member->memberId);
    member = RecAt<MemberRec>(info.members, index);
    if (member != nullptr) member->signedIn = 0;
  }
  return 1;
}

bool CohortixPaletteEvent(tb::WindowPtr palette, const tb::EventRecord& event) {
  if (palette == nullptr || !CpLive() || palette != gCp.win || DlgContextOfWindow(palette) == nullptr) return false;
  SelectDlgOfWin(palette);
  tb::EventRecord e = event;
  if (!tb::IsDialogEvent(&e)) return false;
  int16_t item = 0;
  tb::DialogPtr dialog = nullptr;
  if (!DispatchDlgFilter(palette, &e, &item)) {
    if (!tb::DialogSelect(&e, &dialog, &item)) item = 0;
  }
  if (item == 0) return false;
  switch (item) {
    case kCpNext: {
      if (gCp.page == 1) {
        const int16_t step = CheckSignInPage(palette, item);
        if (step == 0) return false;
        if (step == 99) {
          CpFinish();
          return true;
        }
        if (gCp.chosenIndex != gCp.loadedIndex) LoadMemberReserve();
        LoadMemberSettings();
        GotoPalettePage(2);
        return false;
      }
      if (gCp.page < 4) {
        GotoPalettePage(static_cast<int16_t>(gCp.page + 1));
        return false;
      }
      // Without a story and a layer nothing of the plan is reserved: the member is asked first,
      // and stays on page 4 unless he goes on.
      if (!StoriesAndLayersChosen() && !AskNothingReserved()) {
        SelectDlgOfWin(palette);
        return false;
      }
      CpFinish();
      return true;
    }
    case kCpCancel:
      CpClose(false);
      if (tb::WindowPtr cur = CurWin(); cur != nullptr) tb::SetPort(cur);
      NewPlanDoc(true);
      return true;
    case kCpBack:
      if (gCp.page >= 2) GotoPalettePage(static_cast<int16_t>(gCp.page - 1));
      break;
    case 8: case 9: case 10: case 11:
      CpSetMode(static_cast<int16_t>(item - kCpModeFirst + 1));
      CpShowModeItems();
      CpTitleNext();
      break;
    case kCpFullAccess:
      CpTitleNext();
      break;
    case kCpChangePassword:
      if (gCp.page == 1) CheckSignInPage(palette, item);
      break;
    case kCpNoneStories: {
      const bool none = GetDItemValue(kCpNoneStories) != 0;
      CpSelectAll(gCp.lists[0], false);
      CpSelectAll(gCp.lists[1], false);
      if (!none) {
        for (int i = 0; i < 2; ++i) {
          if (CpRows(gCp.lists[i]) > 0) tb::LSetSelect(tb::kTrue, tb::Cell{0, 0}, gCp.lists[i]);
        }
      }
      break;
    }
    case kCpNoneSections: {
      const bool none = GetDItemValue(kCpNoneSections) != 0;
      CpSelectAll(gCp.lists[2], false);
      CpSelectAll(gCp.lists[3], false);
      if (!none) {
        for (int i = 2; i < 4; ++i) {
          if (CpRows(gCp.lists[i]) > 0) tb::LSetSelect(tb::kTrue, tb::Cell{0, 0}, gCp.lists[i]);
        }
      }
      break;
    }
    case kCpConflicts2:
    case kCpConflicts3:
      UpdPaletteButtons(true);
      ShowAllConflicts();
      break;
    case kCpStories: case kCpLayers: case kCpSections: case kCpCamPaths: {
      // A click on the mark of a selected, marked row explains that row.
      const int i = item == kCpStories ? 0 : item == kCpLayers ? 1 : item == kCpSections ? 2 : 3;
      tb::ListHandle list = gCp.lists[i];
      if (list == nullptr) break;
      const tb::Cell last = (**list).lastClick;
      tb::Rect r{};
      int16_t type = 0;
      tb::Handle h = nullptr;
      tb::GetDialogItem(palette, item, &type, &h, &r);
      const int16_t x = CurrDlgInfo() != nullptr ? CurrDlgInfo()->clickWhere.h : 0;
      if (last.v >= 0 && last.v < CpRows(list) && CpSelected(list, last.v) && CpGetCell(list, last.v).mark != 0 &&
          x >= r.right - 32 && x <= r.right - 17) {
        UpdPaletteButtons(true);
        ShowItemConflicts(i + 1, CpGetCell(list, last.v).identity);
      }
      break;
    }
    case kCpNoArea: case kCpArea:
      if (item == kCpArea && !gCp.hasArea) break;
      gCp.areaOn = item == kCpArea;
      SetDItemValue(kCpNoArea, false, gCp.areaOn ? 0 : 1);
      SetDItemValue(kCpArea, false, gCp.areaOn ? 1 : 0);
      UpdPaletteButtons(true);
      break;
    case kCpLocalLibs: CpLibSwitch(palette); break;
    case kCpChooseLibs: CpChooseLibFolder(palette); break;
    case kCpAllStories: CpSelectAll(gCp.lists[0], GetDItemValue(item) != 0); break;
    case kCpAllLayers: CpSelectAll(gCp.lists[1], GetDItemValue(item) != 0); break;
    case kCpAllSections: CpSelectAll(gCp.lists[2], GetDItemValue(item) != 0); break;
    case kCpAllCamPaths: CpSelectAll(gCp.lists[3], GetDItemValue(item) != 0); break;
    default: break;
  }
  if (gCp.win != nullptr) CpUpdate(item);
  return false;
}

tb::WindowPtr OpenCohortixPalette(const char* text, bool anySignedIn, int32_t leaderIndex, int32_t fullAccessIndex) {
  (void)text;  // the leader password is checked against the held header's hash
  if (CpLive()) {
    BringPaletteForward(gCp.win, true);
    return gCp.win;
  }
  SharedPaletteSetup& s = SharedPalette();
  ResetSharedPalette();
  if (BuildPagedDlg(kCpPalette, kCpPages, &s.paged)) {
    tb::SysBeep(1);
    return nullptr;
  }
  // The joined item list stands in for the palette's own while its window is made.
  tb::Handle stored = tb::GetResource(tb::FourCC("DITL"), kCpPalette);
  tb::Handle original = stored;
  tb::WindowPtr w = nullptr;
  if (stored != nullptr && tb::HandToHand(&original) == tb::noErr) {
    const int32_t size = tb::GetHandleSize(s.paged.ditl);
    tb::SetHandleSize(stored, size);
    if (tb::MemError() == tb::noErr) {
      std::memcpy(*stored, *s.paged.ditl, static_cast<size_t>(size));
      w = NewPaletteWin(kCpPalette, 0);
      const int32_t back = tb::GetHandleSize(original);
      tb::SetHandleSize(stored, back);
      std::memcpy(*stored, *original, static_cast<size_t>(back));
    }
    tb::DisposeHandle(original);
  }
  if (w == nullptr || DlgContextOfWindow(w) == nullptr || !SelectDlgOfWin(w)) {
    ResetSharedPalette();
    tb::SysBeep(1);
    return nullptr;
  }
  gCp = CpState{};
  gCp.win = w;
  gCp.leaderIndex = leaderIndex > 0 ? leaderIndex : 0;
  gCp.anySignedIn = anySignedIn;
  gCp.fullIndex = fullAccessIndex > 0 ? fullAccessIndex : 0;
  SharedProject().active = true;
  int16_t layers = 0;
  GetAttrCount(kAttrLayer, &layers);
  const StoryInfo& stories = PlanStoryInfo();
  const int32_t room = RequestRoom(stories.last - stories.first + 1, layers, GetElemCount(kCutPlaneType, nullptr, false),
                                   GetElemCount(kCamSetType, nullptr, false));
  s.pendingReserve = tb::NewHandleClear(room);
  if (s.pendingReserve == nullptr) {
    CpClose(false);
    return nullptr;
  }
  ReserveRec head{};
  head.tag = kReserveTag;
  head.owner = -1;
  head.size = room;
  head.pointsOff = head.storiesOff = head.layersOff = head.cutPlanesOff = head.camSetsOff = kReserveRecFixed;
  std::memcpy(*s.pendingReserve, &head, sizeof head);
  // Closing the palette before it finished finishes it as cancelled.
  s.listCount = std::max<int32_t>(layers, 1);
  tb::RegisterListDef(kCpListDef, CpListDef);
  for (int16_t item : {int16_t{5}, int16_t{12}, int16_t{13}, int16_t{14}, int16_t{15}, int16_t{16}, int16_t{17},
                       int16_t{18}, int16_t{20}, int16_t{21}, int16_t{26}, int16_t{28}, int16_t{29}, int16_t{30},
                       int16_t{31}, int16_t{33}, int16_t{35}, int16_t{38}, int16_t{39}, int16_t{44}, int16_t{46},
                       int16_t{47}, int16_t{48}, int16_t{50}, int16_t{52}, int16_t{57}, int16_t{59}, int16_t{61},
                       kCpLibPath}) {
    SetDItemSmallFont(item);
  }
  if (!CpFillLists()) {
    CpClose(false);
    return nullptr;
  }
  CpSetMode(1);
  if (gCp.fullIndex > 0) {
    CpSetMode(4);
    for (int16_t item : {int16_t{8}, int16_t{12}, int16_t{9}, int16_t{13}}) GrayDItem(item, true);
  }
  GrayDItem(anySignedIn ? kCpFullLabelFree : kCpFullLabelBusy, true);
  if (anySignedIn) GrayDItem(kCpFullAccess, true);
  // The area waits for a marquee.
  for (int16_t item : {kCpArea, kCpAreaLabel}) GrayDItem(item, true);
  CpLoadLibOption();
  SetDItemValue(kCpNoArea, false, 1);
  CpCopyMarquee();
  CpShowArea();
  if (gSignInName.last != nullptr) {
    std::string last = gSignInName.last();
    if (last.size() > kCpNameMax) last.resize(kCpNameMax);
    SetDItemText(kCpName, last.c_str());
  }
  SetDItemHiddenEntry(kCpPassword, true, '*');
  SetDItemHiddenEntry(kCpLeaderPassword, true, '*');
  const PagedDlgRec& p = s.paged;
  for (int16_t page = 1; page < p.pageCount; ++page) CpShowPage(page, false);
  gCp.page = 1;
  CpStartLayout();
  GotoPalettePage(1);
  UpdAllChecks();
  tb::ShowWindow(w);
  BringPaletteForward(w, true);
  // The area is drawn with the marquee, which the palette's toolbox choice makes ready.
  SelectMarqueeTool();
  return w;
}

bool StoreRequestInReserves(tb::Handle request, int16_t memberId) {
  CohortixInfo& info = Cohortix();
  tb::Handle before = ReservationList();
  SetReservationList(info.reserves);
  const bool stored = StorePendingReservation(request, memberId);
  info.reserves = ReservationList();
  SetReservationList(before);
  return stored;
}

void InstallCohortixPalette() {
  SetSignInPaletteOpener([](const char* text, bool any, int32_t leader, int32_t full) {
    OpenCohortixPalette(text, any, leader, full);
  });
  PaletteSeams& seams = PaletteSeamTable();
  seams.sharedEvent = [](tb::WindowPtr window, const tb::EventRecord& event) { CohortixPaletteEvent(window, event); };
  seams.storePendingReservation = StoreRequestInReserves;
  seams.sharedArea = UpdPaletteArea;
  seams.sharedGrow = GrowCohortixPalette;
}
