// The headless backend's answers to modal dialogs and alerts, and the record of those shown.
#include <algorithm>
#include <deque>
#include <list>

#include "platform/backend/headless.h"
#include "platform/backend/headless_owned.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/menus.h"
#include "platform/win32/dialog_boxes.h"

namespace tb {
namespace {

struct Answer {
  int16_t id;
  std::vector<ModalStep> steps;
};

std::deque<Answer> gAnswers;
std::vector<ModalRecord> gLog;
std::vector<std::pair<DialogPtr, size_t>> gOpen;  // dialogs up and their entry in the log
std::vector<DialogPtr> gUnanswered;                // those of them that no answer was given for
bool gWaits = false;

// An answer being played to the dialog it was given for: one step at a time, each when that dialog
// is the modal dialog in front (an alert that comes up in the middle gets its own answer first) and
// with the item's place as it is then.
struct Playing {
  DialogPtr dialog;
  std::vector<ModalStep> steps;
  size_t next = 0;
  bool queued = false;  // a turn of it waits in the script
  bool ended = false;   // its dialog has ended (its address may be another dialog's by now)
  int waits = 0;        // polls the next step has waited for its row
};
std::list<Playing> gPlaying;  // a list keeps each record in place while others come and go

// Virtual key codes of the keys the steps press.
uint8_t KeyCodeOf(uint8_t ch) {
  switch (ch) {
    case 1: return 115;    // home
    case 3: return 76;     // enter
    case 8: return 51;     // backspace
    case 9: return 48;     // tab
    case 13: return 36;    // return
    case 27: return 53;    // escape
    case 28: return 123;   // left arrow
    case 29: return 124;   // right arrow
    case 31: return 125;   // down arrow
    case 127: return 117;  // forward delete
    default: return 0x7F;
  }
}

Point Mid(const Rect& r) {
  return Point{static_cast<int16_t>((r.top + r.bottom) / 2), static_cast<int16_t>((r.left + r.right) / 2)};
}

// A release still to be placed on a named entry of a pop-up that is not up yet, and the polls it
// may still wait for it.
struct NamedRelease {
  std::string text;
  Point pressed{};
  int waits = 0;
};
std::deque<NamedRelease> gNamedReleases;  // a deque keeps the records in place while it grows
constexpr int kNamedReleaseWaits = 200;

void ReleaseOnNamedEntry(void* data) {
  auto* n = static_cast<NamedRelease*>(data);
  MenuHandle m = GetOpenPopUpMenu();
  if (m == nullptr) {
    // The press is not taken yet: the step waits for the pop-up, within bounds.
    if (n->waits++ < kNamedReleaseWaits) ScriptCallFirst(ReleaseOnNamedEntry, data);
    else ScriptReleaseAtFirst(n->pressed);
    return;
  }
  for (int16_t k = 1; k <= CountMItems(m); ++k) {
    char text[256];
    getmenuitemtext(m, k, text);
    Rect entry{};
    if (n->text == text && GetOpenPopUpItemRect(k, &entry)) return ScriptReleaseAtFirst(Mid(entry));
  }
  ScriptReleaseAtFirst(n->pressed);
}

void PlayStep(DialogPtr d, const ModalStep& s) {
  {
    Rect r{};
    const bool hasItem = s.kind != ModalStep::Kind::key && s.kind != ModalStep::Kind::wait &&
                         GetDialogItemGlobalRect(d, s.item, &r);
    switch (s.kind) {
      case ModalStep::Kind::click:
        if (hasItem) ScriptClick(Mid(r));
        break;
      case ModalStep::Kind::at:
        if (hasItem) {
          const Point at{static_cast<int16_t>(r.top + s.offset.v), static_cast<int16_t>(r.left + s.offset.h)};
          for (int16_t n = 0; n < std::max<int16_t>(s.entry, 1); ++n) {
            if (s.modifiers != 0) ScriptModifiedClick(at, s.modifiers);
            else ScriptClick(at);
          }
          ScriptWait(GetDblTime() + 1);
        }
        break;
      case ModalStep::Kind::drag:
        if (hasItem) {
          if (s.held != PCKey::none) ScriptPCKeyDown(s.held);
          ScriptDrag(Point{static_cast<int16_t>(r.top + s.offset.v), static_cast<int16_t>(r.left + s.offset.h)},
                     Point{static_cast<int16_t>(r.top + s.to.v), static_cast<int16_t>(r.left + s.to.h)}, s.entry);
          if (s.held != PCKey::none) {
            // The key comes up a few polls after the button, as a user lets go of it: a tracking
            // loop's last sample after the release still sees it held.
            for (int i = 0; i < 3; ++i) ScriptWait(1);
            ScriptPCKeyUp(s.held);
          }
          ScriptWait(GetDblTime() + 1);
        }
        break;
      case ModalStep::Kind::type: {
        if (!hasItem) break;
        ScriptClick(Mid(r));
        int16_t type = 0;
        Handle h = nullptr;
        GetDialogItem(d, s.item, &type, &h, nullptr);
        Str255 old;
        GetDialogItemText(h, old);
        for (int i = 0; i < old[0]; ++i) ScriptType(29, KeyCodeOf(29));
        for (int i = 0; i < old[0]; ++i) ScriptType(8, KeyCodeOf(8));
        for (char c : s.text) ScriptType(static_cast<uint8_t>(c), KeyCodeOf(static_cast<uint8_t>(c)));
        break;
      }
      case ModalStep::Kind::combo: {
        // A click on the box drops its list (the release on the box leaves it open), Home goes to
        // the first row, the down arrow to the row, and Return chooses it: wherever the dialog has
        // placed and sized the list, and however far it must scroll.
        const int row = hasItem ? w32::GetComboRowIndex(d, s.item, s.text) : -1;
        if (row < 0) break;
        // Each place is held for some polls: the dialog may take the press only after work of its own
        // (a hook's posted messages).
        auto hold = [] {
          for (int i = 0; i < 8; ++i) ScriptWait(1);
        };
        ScriptMouseMove(Mid(r));
        ScriptMouseDown();
        hold();
        ScriptMouseUp();
        hold();
        ScriptType(1, KeyCodeOf(1));
        for (int i = 0; i < row; ++i) ScriptType(0x1F, KeyCodeOf(0x1F));
        ScriptType(13, KeyCodeOf(13));
        break;
      }
      case ModalStep::Kind::pick: {
        if (!hasItem) break;
        const int16_t entry = s.entry;
        int16_t type = 0;
        Handle h = nullptr;
        Rect local{};
        GetDialogItem(d, s.item, &type, &h, &local);
        ControlHandle c = reinterpret_cast<ControlHandle>(h);
        MenuHandle m = GetControlPopupMenuHandle(c);
        Rect box{};
        if (m == nullptr || !GetControlPartRect(c, inPopUpMenu, &box)) break;
        OffsetRect(&box, static_cast<int16_t>(r.left - local.left), static_cast<int16_t>(r.top - local.top));
        Rect entryRect{};
        if (!GetPopUpItemRect(m, static_cast<int16_t>(box.top + 2), static_cast<int16_t>(box.left + 2),
                              GetControlValue(c), entry, &entryRect)) {
          break;
        }
        ScriptMouseMove(Mid(box));
        ScriptMouseDown();
        ScriptMouseMove(Mid(entryRect));
        ScriptMouseUp();
        break;
      }
      case ModalStep::Kind::pickNamed: {
        if (!hasItem) break;
        gNamedReleases.push_back(NamedRelease{s.text, Mid(r), 0});
        // A person presses only what the dialog shows: its drawing comes first.
        for (int i = 0; i < 8; ++i) ScriptWait(1);
        ScriptMouseMove(Mid(r));
        ScriptMouseDown();
        ScriptCall(ReleaseOnNamedEntry, &gNamedReleases.back());
        break;
      }
      case ModalStep::Kind::key: ScriptType(s.charCode, KeyCodeOf(s.charCode)); break;
      case ModalStep::Kind::wait: ScriptWait(static_cast<uint32_t>(s.entry > 0 ? s.entry : 0)); break;
      case ModalStep::Kind::row: {
        Rect row{};
        if (w32::GetListRowGlobalRect(d, s.item, s.text, &row)) {
          for (int16_t n = 0; n < std::max<int16_t>(s.entry, 1); ++n) ScriptClick(Mid(row));
          if (s.entry > 1) ScriptWait(GetDblTime() + 1);
        }
        break;
      }
    }
  }
}

// The modal dialog in front: the frontmost visible dialog of the window list, as ModalDialog takes it;
// a dialog that is ending (still listed while its end is reported) is passed over.
DialogPtr ModalInFront(DialogPtr ending = nullptr) {
  for (WindowPtr w = GetWindowList(); w != nullptr; w = GetNextWindow(w)) {
    if (w != ending && IsDialog(w) && reinterpret_cast<WindowPeek>(w)->visible) return w;
  }
  return nullptr;
}

bool IsOpen(DialogPtr d) {
  return std::any_of(gOpen.begin(), gOpen.end(), [&](const auto& e) { return e.first == d; });
}

void PlayTurn(void* data);

constexpr int kRowWaits = 200;

// Whether the row a step names is in its list or combo box (steps of other kinds: true).
bool RowIsThere(DialogPtr d, const ModalStep& s) {
  if (s.kind == ModalStep::Kind::row) {
    Rect row{};
    return w32::GetListRowGlobalRect(d, s.item, s.text, &row);
  }
  if (s.kind == ModalStep::Kind::combo) return w32::GetComboRowIndex(d, s.item, s.text) >= 0;
  return true;
}

void QueueTurn(Playing* p, bool first) {
  if (p->queued) return;
  p->queued = true;
  if (first) ScriptCallFirst(PlayTurn, p);
  else ScriptCall(PlayTurn, p);
}

// One turn of an answer: its next step goes to the front of the script, followed by the next turn.
// A dialog that is not in front waits (its turn comes again when a dialog in front of it ends); one
// that has ended is done with.
void PlayTurn(void* data) {
  auto* p = static_cast<Playing*>(data);
  p->queued = false;
  if (p->ended || p->next >= p->steps.size()) {
    gPlaying.remove_if([&](const Playing& q) { return &q == p; });
    return;
  }
  if (ModalInFront() != p->dialog) return;
  BeginScriptFirst(p->dialog);
  // A step on a row of a list or a combo box waits, within bounds, until the row is there: the
  // dialog may fill the list only after work the steps before set off (an OK that opens a folder
  // is handled through messages it posts to itself).
  const ModalStep& s = p->steps[p->next];
  if (!RowIsThere(p->dialog, s) && p->waits < kRowWaits) {
    ++p->waits;
    ScriptWait(1);
    p->queued = true;
    ScriptCall(PlayTurn, p);
    EndScriptFirst();
    return;
  }
  p->waits = 0;
  PlayStep(p->dialog, p->steps[p->next++]);
  p->queued = true;
  ScriptCall(PlayTurn, p);
  EndScriptFirst();
}

void StartPlaying(DialogPtr d, const std::vector<ModalStep>& steps) {
  gUnanswered.erase(std::remove(gUnanswered.begin(), gUnanswered.end(), d), gUnanswered.end());
  gPlaying.push_back(Playing{d, steps});
  QueueTurn(&gPlaying.back(), false);
}

void Shown(DialogPtr d) {
  const DialogPeek p = reinterpret_cast<DialogPeek>(d);
  ModalRecord rec{p->resID, p->alertKind != 0 ? static_cast<char>(p->alertKind) : 'D', {}, 0};
  for (int i = 0; i < 4; ++i) {
    char text[256];
    GetParamText(i, text);
    rec.params[i] = text;
  }
  gLog.push_back(rec);
  gOpen.emplace_back(d, gLog.size() - 1);
  auto it = std::find_if(gAnswers.begin(), gAnswers.end(), [&](const Answer& a) { return a.id == p->resID; });
  if (it == gAnswers.end()) {
    gUnanswered.push_back(d);
    return;
  }
  const std::vector<ModalStep> steps = it->steps;
  gAnswers.erase(it);
  StartPlaying(d, steps);
}

bool Poll(DialogPtr, int16_t* itemHit) {
  // Requests from outside the program (high-level events) wait for the main loop: they are no input
  // for the dialog.
  if (gWaits || CountScriptSteps() > 0 || CountQueuedEvents(static_cast<EventMask>(everyEvent & ~highLevelEventMask)) > 0) {
    return false;
  }
  *itemHit = 2;
  return true;
}

// What is left of an ended dialog's answer goes with it (a dialog that closes on a mouse-down leaves
// no mouse-up for the next one); an answer that waited behind it goes on.
void ForgetAnswerOf(DialogPtr d) {
  DropScriptStepsOf(d);
  for (auto it = gPlaying.begin(); it != gPlaying.end();) {
    if (it->dialog == d && !it->ended) it->ended = true;
    // A record whose turn still waits in the script is removed by that turn.
    if (it->ended && !it->queued) it = gPlaying.erase(it);
    else ++it;
  }
  for (Playing& p : gPlaying) {
    if (!p.ended && p.next < p.steps.size() && ModalInFront(d) == p.dialog) QueueTurn(&p, true);
  }
}

void Ended(DialogPtr d, int16_t id, char kind, int16_t item) {
  gUnanswered.erase(std::remove(gUnanswered.begin(), gUnanswered.end(), d), gUnanswered.end());
  auto open = std::find_if(gOpen.begin(), gOpen.end(), [&](const auto& e) { return d != nullptr && e.first == d; });
  if (open != gOpen.end()) {
    gLog[open->second].item = item;
    gOpen.erase(open);
    ForgetAnswerOf(d);
    return;
  }
  ModalRecord rec{id, kind, {}, item};
  for (int i = 0; i < 4; ++i) {
    char text[256];
    GetParamText(i, text);
    rec.params[i] = text;
  }
  gLog.push_back(rec);
}

const ModalHook kHook{Shown, Poll, Ended};

}  // namespace

ModalStep ClickItem(int16_t item) {
  ModalStep s;
  s.kind = ModalStep::Kind::click;
  s.item = item;
  return s;
}

ModalStep PauseModal(int16_t ticks) {
  ModalStep s;
  s.kind = ModalStep::Kind::wait;
  s.entry = ticks;
  return s;
}

ModalStep ClickItemAt(int16_t item, int16_t h, int16_t v) {
  ModalStep s;
  s.kind = ModalStep::Kind::at;
  s.item = item;
  s.offset = Point{v, h};
  return s;
}

ModalStep ModifiedClickItemAt(int16_t item, int16_t h, int16_t v, uint16_t modifiers) {
  ModalStep s = ClickItemAt(item, h, v);
  s.modifiers = modifiers;
  return s;
}

ModalStep DoubleClickItemAt(int16_t item, int16_t h, int16_t v) {
  ModalStep s = ClickItemAt(item, h, v);
  s.entry = 2;
  return s;
}

ModalStep DragInItem(int16_t item, int16_t fromH, int16_t fromV, int16_t toH, int16_t toV, int16_t steps,
                     PCKey held) {
  ModalStep s;
  s.kind = ModalStep::Kind::drag;
  s.item = item;
  s.offset = Point{fromV, fromH};
  s.to = Point{toV, toH};
  s.entry = steps;
  s.held = held;
  return s;
}

ModalStep TypeIntoItem(int16_t item, const std::string& text) {
  ModalStep s;
  s.kind = ModalStep::Kind::type;
  s.item = item;
  s.text = text;
  return s;
}

ModalStep PickPopupEntry(int16_t item, int16_t entry) {
  ModalStep s;
  s.kind = ModalStep::Kind::pick;
  s.item = item;
  s.entry = entry;
  return s;
}

ModalStep PickPopupEntryNamed(int16_t item, const std::string& text) {
  ModalStep s;
  s.kind = ModalStep::Kind::pickNamed;
  s.item = item;
  s.text = text;
  return s;
}

ModalStep ClickListRow(int16_t item, const std::string& text) {
  ModalStep s;
  s.kind = ModalStep::Kind::row;
  s.item = item;
  s.text = text;
  return s;
}

ModalStep PickComboRow(int16_t item, const std::string& text) {
  ModalStep s;
  s.kind = ModalStep::Kind::combo;
  s.item = item;
  s.text = text;
  return s;
}

ModalStep DoubleClickListRow(int16_t item, const std::string& text) {
  ModalStep s = ClickListRow(item, text);
  s.entry = 2;
  return s;
}

ModalStep PressModalKey(uint8_t charCode) {
  ModalStep s;
  s.kind = ModalStep::Kind::key;
  s.charCode = charCode;
  return s;
}

void AnswerModal(int16_t id, const std::vector<ModalStep>& steps) {
  // A dialog of that id that is up without an answer takes it now; else the next one to come.
  for (auto u = gUnanswered.rbegin(); u != gUnanswered.rend(); ++u) {
    if (IsDialog(*u) && IsOpen(*u) && reinterpret_cast<DialogPeek>(*u)->resID == id) {
      StartPlaying(*u, steps);
      return;
    }
  }
  gAnswers.push_back(Answer{id, steps});
}
void SetModalWaits(bool wait) { gWaits = wait; }
int CountModalAnswers() { return static_cast<int>(gAnswers.size()); }
const std::vector<ModalRecord>& GetModalLog() { return gLog; }

int16_t UnansweredModalId() {
  for (auto u = gUnanswered.rbegin(); u != gUnanswered.rend(); ++u) {
    if (!IsDialog(*u)) continue;
    for (const auto& [dialog, index] : gOpen) {
      if (dialog == *u && index < gLog.size()) return gLog[index].id;
    }
  }
  return -1;
}
void ClearModalLog() { gLog.clear(); }

void InstallModalAnswers() {
  gAnswers.clear();
  gPlaying.clear();
  gNamedReleases.clear();
  gOpen.clear();
  gUnanswered.clear();
  gLog.clear();
  gWaits = false;
  SetModalHook(&kHook);
}

void RemoveModalAnswers() {
  SetModalHook(nullptr);
  gAnswers.clear();
  gPlaying.clear();
  gOpen.clear();
  gUnanswered.clear();
  gWaits = false;
}

}  // namespace tb
