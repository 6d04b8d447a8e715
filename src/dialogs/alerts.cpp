/*
 * Builds alert texts in 256-byte buffers and runs alerts and choice dialogs inside the dialog
 * bracket. Suppressible messages pass through one gate, which drops them, turns them into a
 * notification or shows them; the plain and numbered alerts go straight to the display step. The
 * gate, the questions and the main loop share the shown, off and background flags. A notification
 * keeps its text and kind here until the program returns to the front, so the background flag must
 * be lowered before the pending alert is posted.
 */
#include "dialogs/alerts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/string_lists.h"
#include "dialogs/error_alerts.h"
#include "base/user_break.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/notification.h"
#include "platform/toolbox/resources.h"
#include "base/reserve_block.h"

namespace {

// Every text buffer here has this size because Append takes no size and relies on 256 bytes behind
// its out pointer.
constexpr size_t kTextRoom = 256;
constexpr int16_t kNotifyIcon = 300;
// The lines of an alert's text are joined by a return, where the text breaks its lines (a line feed
// would show as a box).
constexpr char kJoin = '\r';

uint8_t gShown = 0;
uint8_t gOff = 0;
uint8_t gBackground = 0;
// Zero means that no notification is waiting; otherwise this is the kind of alert to show on
// resume.
int16_t gPendingKind = 0;
char gNotifyText[kTextRoom] = {};
// Static because the notification queue links to this very record until NMRemove; a local record
// would be gone while still queued.
tb::NMRec gNotification{};

// Appends text to out (256 bytes), never beyond 255 bytes nor into the middle of a character.
void Append(char* out, const char* text) { AppendTextCut(out, text); }

void AppendJoin(char* out) {
  const char join[2] = {kJoin, 0};
  Append(out, join);
}

// The filter is fetched anew for each alert. A kind outside the four runs as a note, so callers
// that must refuse such a kind test it first, as DoAlertText does.
int16_t RunAlert(int16_t alertId, int16_t kind) {
  tb::ModalFilterUPP filter = GetDlgFilter();
  switch (kind) {
    case kStopAlertKind: return tb::StopAlert(alertId, filter);
    case kNoteAlertKind: return tb::NoteAlert(alertId, filter);
    case kCautionAlertKind: return tb::CautionAlert(alertId, filter);
    case kPlainAlertKind: return tb::Alert(alertId, filter);
    default: return tb::NoteAlert(alertId, filter);
  }
}

// An alert inside the bracket, with the system-dialog flag raised; the texts set as ^0 .. ^2 when
// any is given.
int16_t Show(int16_t alertId, int16_t kind, const char* t0, const char* t1 = nullptr, const char* t2 = nullptr) {
  // The flag is raised before the bracket opens and lowered after it closes, so it covers the
  // whole life of the alert.
  SetSysDlgOpen();
  OpenDlg(alertId, kPlaceAlert);
  // With no text given the parameter texts are left untouched. Once one is given all four are set,
  // and a null becomes empty, so no text of an earlier alert shows up in ^1 or ^2.
  const bool any = (t0 != nullptr && *t0 != 0) || (t1 != nullptr && *t1 != 0) || (t2 != nullptr && *t2 != 0);
  if (any) tb::paramtext(t0 != nullptr ? t0 : "", t1 != nullptr ? t1 : "", t2 != nullptr ? t2 : "", "");
  const int16_t item = RunAlert(alertId, kind);
  CloseDlg();
  ClearSysDlgOpen();
  return item;
}

// The suppressing alerts: dropped when one was shown in this pass (unless forced) or alerts are off;
// in the background a notification instead. Returns the item hit, 0 when nothing was shown.
int16_t Suppressing(int16_t alertId, int16_t kind, int16_t notifyKind, const char* text, bool force) {
  // Force overrides only the shown flag: with alerts off even a forced message returns 0.
  if ((gShown != 0 && !force) || gOff != 0) return 0;
  int16_t item = 0;
  if (gBackground != 0) NotifyInBackground(notifyKind, text);
  else item = Show(alertId, kind, text);
  // Set after a background notification too, so later unforced messages of the same pass are
  // dropped whether or not an alert box appeared.
  if (!force) gShown = 1;
  return item;
}

// Runs a dialog of the layer until one of the items that end it is hit.
int16_t RunChoice(int16_t dialogId, int16_t lastItem, const char* text) {
  tb::DialogPtr dialog = OpenDlg(dialogId, kPlaceStored);
  if (dialog == nullptr) {
    CloseDlg();
    return 2;
  }
  // The text is replaced before ShowDlg, so the raw ^0 is not seen. A null text leaves item 4
  // alone, while an empty one removes its ^0.
  if (text != nullptr) {
    char item4[kTextRoom], shown[kTextRoom];
    GetDItemText(4, item4);
    SubstParamText(item4, text, nullptr, nullptr, nullptr, shown);
    SetDItemText(4, shown);
  }
  ShowDlg();
  int16_t hit = 0;
  // Hits on other items keep the dialog running: with lastItem 3, a hit on item 4 goes round
  // again.
  while (hit < 1 || hit > lastItem) {
    tb::ModalDialog(GetDlgFilter(), &hit);
    // The dialog may have been closed from within ModalDialog; looping on would then wait on a
    // dialog that no longer exists. Without a valid hit the answer is 2, as when opening fails.
    if (!tb::IsDialog(dialog)) break;
  }
  CloseDlg();
  return hit >= 1 && hit <= lastItem ? hit : 2;
}

}  // namespace

// ---- With the suppression rules ----

void StopAlertInd(int16_t listId, int16_t index, const char* text, bool force) {
  char message[kTextRoom];
  GetAlertText(listId, index, text, message);
  Suppressing(kTextAlertId, kStopAlertKind, kStopAlertKind, message, force);
}

void StopAlertInd(int16_t listId, int16_t index, const char* text, int16_t err, bool force) {
  char errText[kTextRoom] = "";
  // A given text wins over the error code, and code 0 adds nothing.
  if ((text == nullptr || *text == 0) && err != 0) GetErrorText(errText, err);
  StopAlertInd(listId, index, errText[0] != 0 ? errText : text, force);
}

void NoteAlertInd(int16_t listId, int16_t index, const char* text, bool force) {
  char message[kTextRoom];
  GetAlertText(listId, index, text, message);
  Suppressing(kTextAlertId, kNoteAlertKind, kNoteAlertKind, message, force);
}

void StopAlertPath(const char* text, bool force) {
  Suppressing(kTextAlertId, kStopAlertKind, kStopAlertKind, text != nullptr ? text : "", force);
}

void NoteAlertStr(int16_t strId1, int16_t strId2, bool force) { NoteAlertStrText(strId1, strId2, nullptr, force); }

void NoteAlertStrText(int16_t strId1, int16_t strId2, const char* text, bool force) {
  char message[kTextRoom] = "";
  if (strId1 >= 1) GetCStr(message, strId1);
  Append(message, text);
  if (strId2 > 0) {
    char second[kTextRoom];
    GetCStr(second, strId2);
    AppendJoin(message);
    Append(message, second);
  }
  Suppressing(kTextAlertId, kNoteAlertKind, kNoteAlertKind, message, force);
}

void NoteAlertSubst(int16_t listId, int16_t index, const char* param, bool force) {
  if (listId < 1 || index < 1) return;
  char text[kTextRoom], message[kTextRoom];
  tb::getindstring(text, listId, index);
  // The parameter is put in here, and the finished sentence then becomes ^0 of the text alert.
  SubstParamText(text, param, nullptr, nullptr, nullptr, message);
  Suppressing(kTextAlertId, kNoteAlertKind, kNoteAlertKind, message, force);
}

void CautionAlertInterrupt(const char* text, bool force) {
  if (IsInterrupted()) return;
  // In front this is a caution alert, but the notification is filed as a stop alert. When nothing
  // is shown, or only a notification is posted, the result is 0 and the operation runs on.
  if (Suppressing(kInterruptAlertId, kCautionAlertKind, kStopAlertKind, text != nullptr ? text : "", force) == 2) {
    SetInterrupted();
  }
}

void StopAlertAbort(const char* text) {
  if (IsInterrupted()) return;
  Suppressing(kTextAlertId, kStopAlertKind, kStopAlertKind, text != nullptr ? text : "", true);
  // Set whatever happened to the message: with alerts off or in the background the operation is
  // still interrupted.
  SetInterrupted();
}

bool AskCaution(const char* text) {
  // Tested first, so an alert shown earlier in the pass gives true even in the background or with
  // alerts off.
  if (gShown != 0) return true;
  if (gBackground != 0 || gOff != 0) return false;
  const bool yes = Show(kQuestionAlertId, kCautionAlertKind, text != nullptr ? text : "") == 1;
  gShown = 1;
  return yes;
}

bool AskCautionInd(int16_t listId, int16_t index, const char* text) {
  if (gShown != 0) return true;
  if (gBackground != 0 || gOff != 0) return false;
  char question[kTextRoom] = "";
  if (listId < 1) Append(question, text);
  else tb::getindstring(question, listId, index);
  return Show(kQuestionAlertId, kCautionAlertKind, question) == 1;
}

// ---- Always shown ----

namespace {

// Unlike GetAlertText, this uses the given text instead of a list text, not in addition to it:
// with a list id of 1 or more the text is ignored.
void PlainText(int16_t listId, int16_t index, const char* text, char* out) {
  out[0] = 0;
  if (listId < 1) Append(out, text);
  else tb::getindstring(out, listId, index);
}

}  // namespace

void NoteAlertIndPlain(int16_t listId, int16_t index, const char* text) {
  char message[kTextRoom];
  PlainText(listId, index, text, message);
  Show(kTextAlertId, kNoteAlertKind, message);
}

void StopAlertIndPlain(int16_t listId, int16_t index, const char* text) {
  char message[kTextRoom];
  PlainText(listId, index, text, message);
  Show(kTextAlertId, kStopAlertKind, message);
}

int16_t DoAlertText(int16_t alertId, int16_t kind, const char* text0, const char* text1, const char* text2, bool force) {
  // The shown flag is read here but not set, so an alert shown this way does not suppress later
  // ones.
  if ((gShown != 0 && !force) || gOff != 0) return 0;
  if (kind < kStopAlertKind || kind > kPlainAlertKind) return 0;
  return Show(alertId, kind, text0, text1, text2);
}

void CautionAlertText(const char* text) { DoAlertText(kTextAlertId, kCautionAlertKind, text, nullptr, nullptr, true); }
void StopAlertText(const char* text) { DoAlertText(kTextAlertId, kStopAlertKind, text, nullptr, nullptr, true); }

int16_t StopAlertNum(int16_t alertId, int32_t number) {
  char text[32];
  // The longest value, -2147483648, takes 11 characters and fits easily.
  std::snprintf(text, sizeof text, "%d", number);
  return Show(alertId, kStopAlertKind, text);
}

int16_t StopAlertId(int16_t alertId) { return Show(alertId, kStopAlertKind, nullptr); }
int16_t NoteAlertId(int16_t alertId) { return Show(alertId, kNoteAlertKind, nullptr); }
int16_t CautionAlertId(int16_t alertId) { return Show(alertId, kCautionAlertKind, nullptr); }
int16_t StopAlert695() { return StopAlertId(695); }
int16_t StopAlert836() { return StopAlertId(836); }
// Any item but 1 counts as true.
bool StopAlert696() { return StopAlertId(696) != 1; }
bool AskCaution258(bool flag) { return CautionAlertId(flag ? 259 : 258) == 1; }
bool AskCaution1104() { return CautionAlertId(1104) == 1; }
int16_t AskChoice1233() { return RunChoice(1233, 4, nullptr); }

int16_t AskChoiceDlg(int16_t dialogId, const char* text) {
  const bool twoButtons = dialogId == 1234 || dialogId == 1246;
  // For the two-button dialogs a null text tells RunChoice to leave item 4 alone; for the others a
  // null name becomes empty, so ^0 is still replaced.
  return RunChoice(dialogId, twoButtons ? 2 : 3, twoButtons ? nullptr : (text != nullptr ? text : ""));
}

int16_t LayerProblemDialog(const char* layerName, int16_t dialogId) { return AskChoiceDlg(dialogId, layerName); }

int16_t GetByteOrderText(const char* fileName, const unsigned char* pName, int16_t fileOrder) {
  constexpr int16_t kByteOrderAlert = 832;
  constexpr int16_t kByteOrderList = 536;  // 1 the Macintosh order, 2 the Windows order
  char name[256] = {};
  if (fileName != nullptr) std::snprintf(name, sizeof name, "%s", fileName);
  else if (pName != nullptr) std::memcpy(name, pName + 1, pName[0]);
  const bool windows = fileOrder == 0x5757;
  char stored[256] = {}, wanted[256] = {};
  // The two indexes are always opposite: for 0x5757 stored takes entry 2 and wanted entry 1, for
  // other words the reverse.
  tb::getindstring(stored, kByteOrderList, windows ? 2 : 1);
  tb::getindstring(wanted, kByteOrderList, windows ? 1 : 2);
  return DoAlertText(kByteOrderAlert, kStopAlertKind, name, stored, wanted, true);
}

// ---- Texts ----

void GetAlertText(int16_t listId, int16_t index, const char* text, char* out) {
  if (out == nullptr) return;
  out[0] = 0;
  if (listId != 0 && index != 0) tb::getindstring(out, listId, index);
  else if (listId == 0 && index != 0) GetCStr(out, index);
  // The memory-full message is wanted exactly when reading its text may fail for want of memory:
  // then it is told in the program's own words rather than as an empty box.
  if (out[0] == 0 && listId == 708 && index == 4) std::strcpy(out, "There is not enough memory to complete this operation.");
  if (text == nullptr || *text == 0) return;
  // The return goes in only between two texts: "A" and "B" give A, return, B, while "B" alone
  // starts without a return.
  if (out[0] != 0) AppendJoin(out);
  Append(out, text);
}

// ---- Background and the pass of the main loop ----

void NotifyInBackground(int16_t kind, const char* text) {
  // A pending kind blocks a second install, which would overwrite a record still in the queue.
  if (gBackground == 0 || gPendingKind != 0) return;
  gNotification = tb::NMRec{};
  gNotification.qType = tb::nmType;
  gNotification.nmMark = 1;
  gNotification.nmIcon = tb::GetResource(tb::FourCC("SICN"), kNotifyIcon);
  gNotification.nmSound = reinterpret_cast<tb::Handle>(-1);
  gNotification.nmStr = nullptr;
  // Without a response procedure the notification stays queued until PostPendingAlert or
  // ResetAlerts removes it.
  gNotification.nmResp = nullptr;
  tb::NMInstall(&gNotification);
  gNotifyText[0] = 0;
  Append(gNotifyText, text);
  gPendingKind = kind;
}

void PostPendingAlert() {
  if (gBackground != 0 || gPendingKind == 0) return;
  // The notification kind was stored unchecked, so one outside 1 to 4 is shown as a note.
  const int16_t kind = gPendingKind >= kStopAlertKind && gPendingKind <= kPlainAlertKind ? gPendingKind : kNoteAlertKind;
  // Cleared before the alert runs its own event loop, so a nested call does not show the same text
  // again.
  gPendingKind = 0;
  Show(kTextAlertId, kind, gNotifyText);
  tb::NMRemove(&gNotification);
}

int16_t GetPendingAlertKind() { return gPendingKind; }
void SetAppInBackground(bool background) { gBackground = background ? 1 : 0; }
bool IsAppInBackground() { return gBackground != 0; }
bool IsAlertShown() { return gShown != 0; }
void SetAlertShown(bool shown) { gShown = shown ? 1 : 0; }
void ClearAlertShown() { gShown = 0; }
uint8_t MessagesOff() { return gOff; }
void SetMessagesOff(bool off) { gOff = off ? 1 : 0; }

void ResetAlerts() {
  tb::NMRemove(&gNotification);
  gShown = 0;
  gOff = 0;
  gBackground = 0;
  gPendingKind = 0;
  gNotifyText[0] = 0;
}
