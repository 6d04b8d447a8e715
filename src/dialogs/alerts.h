// The program's alerts: errors, notes and questions.
//
// Nearly every text goes through alert 697, whose one static text is ^0; yes/no questions go through
// alert 257. Texts come from a string list (list id and index; list id 0 names a 'STR ' resource),
// from 'STR ' resources, or are given. Every alert runs inside the dialog bracket (placement kind 6)
// with the common filter and with the system-dialog flag raised.
//
// Two rules keep alerts from piling up. A non-forced alert is shown at most once per pass of the
// main event loop: after one, the alert-shown flag is set, and the loop clears it at the start of
// each pass (ClearAlertShown); further non-forced alerts of the same pass are dropped. A forced alert
// is shown all the same and leaves the flag as it was. While the program runs in the background an
// alert becomes a notification (an icon and a sound); the first one is shown as an alert when the
// program comes to the front (PostPendingAlert), further ones are dropped. While alerts are off
// (batch operations) nothing of the suppressing kind is shown.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

// Kinds of alert: 1 stop, 2 note, 3 caution, 4 plain.
constexpr int16_t kStopAlertKind = 1;
constexpr int16_t kNoteAlertKind = 2;
constexpr int16_t kCautionAlertKind = 3;
constexpr int16_t kPlainAlertKind = 4;

constexpr int16_t kTextAlertId = 697;
constexpr int16_t kInterruptAlertId = 1697;
constexpr int16_t kQuestionAlertId = 257;

// ---- With the suppression rules ----

void StopAlertInd(int16_t listId, int16_t index, const char* text, bool force);
// With an error code: the code's text is shown when no text is given (an error alert puts it into
// the text itself).
void StopAlertInd(int16_t listId, int16_t index, const char* text, int16_t err, bool force);
void NoteAlertInd(int16_t listId, int16_t index, const char* text, bool force);
void StopAlertPath(const char* text, bool force);
// 'STR ' strId1, and when strId2 > 0 a newline and 'STR ' strId2.
void NoteAlertStr(int16_t strId1, int16_t strId2, bool force);
// 'STR ' strId1 (nothing when below 1), the text, and when strId2 > 0 a newline and 'STR ' strId2.
void NoteAlertStrText(int16_t strId1, int16_t strId2, const char* text, bool force);
// The list text with ^0 replaced by the parameter; nothing when the list id or the index is below 1.
void NoteAlertSubst(int16_t listId, int16_t index, const char* param, bool force);
// Caution alert 1697: item 2 marks the running long operation as interrupted; nothing while it is.
void CautionAlertInterrupt(const char* text, bool force);
// A forced stop alert, then the running operation is marked interrupted; nothing while it is.
void StopAlertAbort(const char* text);

// Questions (suppressed without a notification). AskCaution answers true without asking when an
// alert was shown in this pass, false in the background or with alerts off; it sets the flag.
bool AskCaution(const char* text);
// The list text (the given text when the list id is below 1); leaves the flag as it was.
bool AskCautionInd(int16_t listId, int16_t index, const char* text);

// ---- Always shown ----

void NoteAlertIndPlain(int16_t listId, int16_t index, const char* text);
void StopAlertIndPlain(int16_t listId, int16_t index, const char* text);
// Alert alertId of a kind (1 to 4) with up to three parameter texts; the item hit, 0 when suppressed
// (the flag set and not forced, or alerts off) and 0 for a kind outside 1 to 4 (nothing shown).
int16_t DoAlertText(int16_t alertId, int16_t kind, const char* text0, const char* text1, const char* text2, bool force);
// Caution and stop alert 697 with a given text, forced.
void CautionAlertText(const char* text);
void StopAlertText(const char* text);
int16_t StopAlertNum(int16_t alertId, int32_t number);
int16_t StopAlertId(int16_t alertId);
int16_t NoteAlertId(int16_t alertId);
int16_t CautionAlertId(int16_t alertId);
int16_t StopAlert695();
// Asked before cut planes that have section windows are deleted: 1 keep them, 2 delete them.
int16_t StopAlert836();
bool StopAlert696();
bool AskCaution258(bool flag);
bool AskCaution1104();
int16_t AskChoice1233();
// Dialog dialogId (placement 2); but for dialogs 1234 and 1246, ^0 of item 4 is replaced by text.
// Runs until item 1 or 2 is hit (or 3, but for 1234 and 1246); returns it. A dialog that cannot be
// opened answers 2.
int16_t AskChoiceDlg(int16_t dialogId, const char* text);
// The layer dialogs 1234 to 1237 and 1246 with the layer's name.
int16_t LayerProblemDialog(const char* layerName, int16_t dialogId);

// The forced stop alert 832 for the file (fileName, or the length-prefixed pName when it is nil) that
// is stored in another byte order than the program's: ^1 names the order of fileOrder ("MM" the
// Macintosh's, "WW" the Windows one) and ^2 the other (list 536); any other word reads as "MM".
// The item hit.
int16_t GetByteOrderText(const char* fileName, const unsigned char* pName, int16_t fileOrder);

// ---- Texts ----

// The list text (list id and index not 0), or for list id 0 the 'STR ' resource of that index, then
// the text on a line of its own (a return between the two when both are there); out holds 256 bytes.
void GetAlertText(int16_t listId, int16_t index, const char* text, char* out);

// ---- Background and the pass of the main loop ----

// Posts a notification of a kind with its text (255 bytes at most) when in the background and none
// is pending.
void NotifyInBackground(int16_t kind, const char* text);
// Shows the pending notification as an alert of its kind (called on resume).
void PostPendingAlert();
int16_t GetPendingAlertKind();
void SetAppInBackground(bool background);
bool IsAppInBackground();
// The alert-shown flag: cleared by the main loop at the start of each pass.
bool IsAlertShown();
void SetAlertShown(bool shown);
void ClearAlertShown();
// The alerts-off flag.
uint8_t MessagesOff();
void SetMessagesOff(bool off);

// Back to the start (tests): flags clear, no notification pending.
void ResetAlerts();
