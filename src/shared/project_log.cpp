/*
 * Records project events twice: as a readable entry in the report file and as a short line in the
 * log handle the caller holds. The event routines build an entry and append it to the report
 * first, then grow the log; a failed report write does not keep the log line back. An append reads
 * the existing file for its line-end form, writes at its end and refreshes the report window if
 * one is open. For display the file is read anew and its lines are normalised. The folder, project
 * name and members come from the shared project state, so that must be set before the report is
 * used.
 */
#include "shared/project_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "base/memory_blocks.h"
#include "base/string_lists.h"
#include "dialogs/alerts.h"
#include "platform/toolbox/datetime.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "shared/admin_file.h"
#include "shared/cohortix_info.h"
#include "shared/member_names.h"
#include "shared/remark_dlg.h"
#include "shared/share_tables.h"
#include "windows/window_activate.h"
#include "windows/text_win_doc.h"
#include "windows/window_create.h"
#include "windows/window_list.h"

namespace {

constexpr int16_t kReportTexts = 552;
constexpr int16_t kSignInTexts554 = 554;
constexpr int16_t kExcessSendsItem = 15;
constexpr int16_t kReportRefusals = 557;
constexpr int16_t kReportUnreadable = 11;
constexpr int16_t kReportUnwritable = 12;
constexpr WinKind kReportWinKind = 40;
constexpr size_t kReportLineMax = 512;

// The text the report window shows; the window keeps no text of its own for its kind.
tb::Handle gReportText = nullptr;

// These words become part of the stored log line. The return after the switch serves a value
// outside the enumeration, which leaves the word empty.
const char* EventWord(LogKind kind) {
  switch (kind) {
    case LogKind::SignIn: return "(SIGNIN)";
    case LogKind::SignInLeader: return "(SIGNIN) (LEADER)";
    case LogKind::SignInFull: return "(SIGNIN) (FULL_ACCES)";
    case LogKind::SignOut: return "(SIGNOUT)";
    case LogKind::Send: return "(SEND_CH)";
    case LogKind::Removed: return "(REMOVED)";
    case LogKind::Broken: return "(BROKEN)";
    case LogKind::Clear: return "(CLEAR)";
  }
  return "";
}

std::string PStr(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

std::string DateText(uint32_t when) {
  unsigned char buf[256] = {};
  tb::IUDateString(when, tb::shortDate, buf);
  return PStr(buf);
}

std::string TimeText(uint32_t when) {
  unsigned char buf[256] = {};
  tb::IUTimeString(when, true, buf);
  return PStr(buf);
}

std::string Item(int16_t list, int16_t item) {
  char buf[256] = {};
  GetIndStr(buf, list, item);
  return buf;
}

std::string ReportFolder() {
  std::string path;
  const CohortixInfo& info = Cohortix();
  // A failed lookup gives an empty folder, which ReportPath turns into an empty path; an append
  // then ends with fnfErr and a read with false.
  if (tb::DirIDToHostPath(info.projectVolume, info.projectFolder, nullptr, &path) != tb::noErr) path.clear();
  return path;
}

// The report's line end: the first carriage return of the file decides (followed by a line feed:
// CR LF, else CR alone); an empty or missing file takes the own form, CR LF.
std::string LineEndOf(const std::string& bytes) {
  const size_t cr = bytes.find('\r');
  // A file whose lines end in line feeds alone has no carriage return either, so new entries in it
  // get CR LF.
  if (cr == std::string::npos) return "\r\n";
  return cr + 1 < bytes.size() && bytes[cr + 1] == '\n' ? "\r\n" : "\r";
}

// Every line end of the text (CR, LF or CR LF) in the given form.
std::string WithLineEnds(const std::string& text, const std::string& end) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      out += end;
      // The line feed of a CR LF pair is skipped so that the pair gives one line end; "a\n\rb"
      // still gives two.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += c;
    }
  }
  return out;
}

// The report file's bytes; false when it exists but cannot be read (a missing file is empty).
bool ReadReportBytes(const std::string& path, std::string* bytes, bool* exists) {
  bytes->clear();
  *exists = false;
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  // Only a missing file counts as empty. A symbolic link makes this open fail with another error,
  // so it is reported as unreadable.
  if (fd < 0) return errno == ENOENT;
  *exists = true;
  struct stat st {};
  // The check is made on the open descriptor, so the file tested is the very one read below, even
  // if the name is replaced meanwhile.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return false;
  }
  char buf[8192];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      close(fd);
      return false;
    }
    bytes->append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}

std::string ReportPath(const std::string& folder, const char* projectName) {
  const std::string name = ReportFileName(projectName);
  return folder.empty() || name.empty() ? std::string() : folder + "/" + name;
}

// The report entry's head lines: "<name>:" and "\t<item> <date> <time>".
std::string EntryHead(const char* name, int16_t item, uint32_t when) {
  return std::string(name) + ":\n\t" + Item(kReportTexts, item) + " " + DateText(when) + " " + TimeText(when) + "\n";
}

std::string SerialLine(int32_t serial, int32_t sends) {
  // The buffer holds the longest line: a tab, 255 characters of item text, a blank, two numbers of
  // up to 11 characters, " / " and the line feed make 283, plus the ending zero.
  char buf[300];
  std::snprintf(buf, sizeof buf, "\t%s %d / %d\n", Item(kReportTexts, 10).c_str(), serial, sends);
  return buf;
}

// The append's result is dropped because AppendToReport has already shown the alert; the event
// routines go on to the log line.
bool Report(const std::string& entry) {
  AppendToReport(entry.c_str(), nullptr);
  return true;
}

bool Log(tb::Handle log, LogKind kind, const char* name, uint32_t when) {
  return AppendLog(log, LogLine(kind, name, when).c_str());
}

std::string Substituted(const std::string& text, const std::string& param) {
  std::string out = text;
  // Only the first "^0" is replaced, and the inserted text is not searched, so a name that itself
  // holds "^0" stays as it is.
  const size_t at = out.find("^0");
  if (at != std::string::npos) out.replace(at, 2, param);
  return out;
}

// The name a remark or an event is written under.
std::string WriterName(bool byIndex) {
  const CohortixInfo& info = Cohortix();
  char name[256] = {};
  // Events ask for the member at the current index first, remarks skip this step. Both then try
  // the current member id, and the first record of the list only while the current index is 0.
  if (byIndex) {
    const int16_t id = MemberIdAt(info.members, info.curMemberIndex);
    if (id > 0 && GetMemberName(info.members, id, name) >= 0) return name;
  }
  if (info.curMemberId >= 1 && GetMemberName(info.members, info.curMemberId, name) >= 0) return name;
  const MemberRec* admin = RecAt<MemberRec>(info.members, 0);
  if (info.curMemberIndex == 0 && admin != nullptr && GetMemberName(info.members, admin->memberId, name) >= 0) return name;
  return "???";
}

bool InProject() {
  const uint8_t mode = Cohortix().shareMode;
  return mode == kShareMemberCopy || mode == kShareViewing || mode == kShareProjectPlan;
}

}  // namespace

std::string LogLine(LogKind kind, const char* name, uint32_t when) {
  return std::string(name != nullptr ? name : "???") + ": " + EventWord(kind) + " " + DateText(when) + " " +
         TimeText(when) + "\n";
}

bool AppendLog(tb::Handle log, const char* line) {
  if (log == nullptr || line == nullptr) return false;
  const int32_t old = GetHdlSize(log);
  const auto n = static_cast<int32_t>(std::strlen(line));
  tb::SetHandleSize(log, old + n);
  // Both the error and the resulting size are checked, so a handle that did not grow is never
  // written past its end.
  if (tb::MemError() != tb::noErr || GetHdlSize(log) != old + n) return false;
  // The handle is dereferenced only after the resize, which may move its block. The ending zero is
  // not copied: the log's length is the handle's size.
  std::memcpy(*log + old, line, static_cast<size_t>(n));
  return true;
}

bool LogSignIn(tb::Handle log, const char* name, bool leader, bool fullAccess, int32_t serial, uint32_t when) {
  // Item and log kind are chosen alike: a leader with full access gets item 3, a leader without it
  // item 2, and anyone else item 1 whatever fullAccess says.
  const int16_t item = leader ? (fullAccess ? 3 : 2) : 1;
  Report(EntryHead(name, item, when) + SerialLine(serial, 0));
  const LogKind kind = leader ? (fullAccess ? LogKind::SignInFull : LogKind::SignInLeader) : LogKind::SignIn;
  return Log(log, kind, name, when);
}

bool LogSignOut(tb::Handle log, const char* name, int32_t serial, int32_t sends, uint32_t when) {
  Report(EntryHead(name, 4, when) + SerialLine(serial, sends));
  return Log(log, LogKind::SignOut, name, when);
}

bool LogSend(tb::Handle log, const char* name, const char* addressee, int32_t serial, int32_t sends, int32_t excess,
             const char* comment, uint32_t when) {
  std::string entry = EntryHead(name, 5, when);
  if (addressee != nullptr) entry += "\t" + Substituted(Item(kReportTexts, 6), addressee) + "\n";
  entry += SerialLine(serial, sends);
  // The excess may be zero or negative and then leaves no line: a count of 1 with 1 expected gives
  // 0, a count of 3 with 1 expected gives 2 and is told.
  if (excess > 0) entry += "\t" + Substituted(Item(kSignInTexts554, kExcessSendsItem), std::to_string(excess)) + "\n";
  if (comment != nullptr && comment[0] != '\0') {
    // The dialog's text breaks its lines with CR and ends with a line end: its lines become the
    // report's own.
    std::string text = comment;
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
    for (char& c : text) c = c == '\r' ? '\n' : c;
    entry += text + "\n";
  }
  entry += "\n";
  Report(entry);
  return Log(log, LogKind::Send, name, when);
}

bool LogRemoved(tb::Handle log, const char* name, uint32_t when) {
  Report(EntryHead(name, 9, when));
  return Log(log, LogKind::Removed, name, when);
}

bool LogBroken(tb::Handle log, const char* name, uint32_t when) {
  Report(EntryHead(name, 8, when));
  return Log(log, LogKind::Broken, name, when);
}

bool LogClear(tb::Handle log, const char* name, uint32_t when) {
  Report(EntryHead(name, 14, when));
  return Log(log, LogKind::Clear, name, when);
}

int16_t AppendToReportIn(const std::string& folder, const char* projectName, const char* text, const char* line) {
  if (text == nullptr && line == nullptr) return tb::noErr;
  const std::string path = ReportPath(folder, projectName);
  if (path.empty()) return tb::fnfErr;
  std::string bytes;
  bool exists = false;
  // An existing report that cannot be read stops the append before anything is written, since its
  // line-end form is unknown.
  if (!ReadReportBytes(path, &bytes, &exists)) return tb::ioErr;
  const std::string end = exists && !bytes.empty() ? LineEndOf(bytes) : "\r\n";
  std::string out;
  if (text != nullptr) out += WithLineEnds(text, end);
  if (line != nullptr) {
    std::string l = line;
    // Only the first tab of the line is replaced; tabs in text and further ones in the line are
    // kept.
    if (!l.empty() && l[0] == '\t') l.replace(0, 1, "    ");
    out += WithLineEnds(l, end) + end;
  }
  // With O_APPEND each write goes to the file's end at that moment, so an entry another member
  // added since the read above is not overwritten.
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0660);
  if (fd < 0) return tb::ioErr;
  // The process's umask may have taken the group's write permission from a new file; this restores
  // it so the group can append. For a member who does not own the file the call fails, and the
  // append goes on.
  fchmod(fd, 0660);
  size_t done = 0;
  // A write may take only part of the data, so the loop goes on from what was written. After an
  // error the part already written stays in the file.
  while (done < out.size()) {
    const ssize_t n = write(fd, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(fd);
      return tb::ioErr;
    }
    done += static_cast<size_t>(n);
  }
  return close(fd) == 0 ? tb::noErr : tb::ioErr;
}

int16_t AppendToReport(const char* text, const char* line) {
  // Tested here as well as in AppendToReportIn, so that a call with nothing to add does not
  // refresh the window.
  if (text == nullptr && line == nullptr) return tb::noErr;
  const int16_t err = AppendToReportIn(ReportFolder(), Cohortix().projectName, text, line);
  if (err != tb::noErr) {
    NoteAlertInd(kReportRefusals, kReportUnwritable, nullptr, true);
    return err;
  }
  ShowReport(false);
  return tb::noErr;
}

bool ReadReportText(const std::string& folder, const char* projectName, std::string* text) {
  text->clear();
  const std::string path = ReportPath(folder, projectName);
  std::string bytes;
  bool exists = false;
  if (path.empty() || !ReadReportBytes(path, &bytes, &exists)) return false;
  std::string lineText;
  auto endLine = [&] {
    // Each kept line ends with one carriage return, the last one too even if the file ends without
    // one: "a\n!\nb" becomes "a\rb\r".
    if (lineText != "!") *text += lineText + "\r";
    lineText.clear();
  };
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\0') continue;
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      endLine();
      continue;
    }
    // The break comes only when a further character arrives, so a line of exactly 512 stays whole
    // and one of 1000 becomes 512 and 488.
    if (lineText.size() >= kReportLineMax) endLine();
    lineText += c;
  }
  if (!lineText.empty()) endLine();
  return true;
}

tb::WindowPtr ShowReport(bool create) {
  tb::WindowPtr window = FindWin(kReportWinKind);
  if (window == nullptr && !create) return nullptr;
  std::string text;
  if (!ReadReportText(ReportFolder(), Cohortix().projectName, &text)) {
    NoteAlertInd(kReportRefusals, kReportUnreadable, nullptr, true);
    // An open window keeps the text it showed before; without one this returns nil.
    return window;
  }
  if (window != nullptr) {
    TextDocHandle doc = GetTextDoc(window);
    if (doc != nullptr) {
      ReplaceTextRange(doc, 0, (*doc)->length, text.data(), static_cast<int32_t>(text.size()));
      // The selection is set to the end of the text, where the newest entry stands.
      SetTextDocSel((*doc)->length, (*doc)->length, doc, false, true, true);
    }
    return window;
  }
  // The window of the last opening is gone: its text is free.
  if (gReportText != nullptr) DisposeHdl(gReportText);
  gReportText = NewHdl(static_cast<int32_t>(text.size()));
  if (gReportText == nullptr) return nullptr;
  std::memcpy(*gReportText, text.data(), text.size());
  const std::string title = ReportFileName(Cohortix().projectName);
  SetPendingWinText(gReportText);
  window = OpenWinOfKind(nullptr, title.c_str(), kReportWinKind, nullptr);
  // If the opening did not take the pending text, it is withdrawn here so that the next window
  // opened does not receive it.
  if (GetPendingWinText() == gReportText) SetPendingWinText(nullptr);
  // A window that failed to open disposed the text it was given.
  if (window == nullptr) gReportText = nullptr;
  return window;
}

void ShowReportCommand() {
  if (!InProject()) {
    tb::SysBeep(1);
    return;
  }
  tb::WindowPtr window = ShowReport(true);
  if (window != nullptr) ActivateWin(window, true);
}

void AddReportRemark() {
  std::string remark;
  if (!InProject()) {
    tb::SysBeep(1);
    return;
  }
  if (!RemarkDlg(&remark)) return;
  // The line end the dialog adds is the entry's own.
  while (!remark.empty() && (remark.back() == '\r' || remark.back() == '\n')) remark.pop_back();
  const uint32_t now = static_cast<uint32_t>(std::time(nullptr));
  const std::string head = WriterName(false) + ": \n\t" + Item(kReportTexts, 7) + " " + DateText(now) + " " + TimeText(now) + "\n";
  // The remark goes as the entry's line (a leading tab becomes blanks), an empty line after it.
  if (AppendToReport(head.c_str(), remark.c_str()) == tb::noErr) AppendToReport(nullptr, "");
}

void LogEvent(const char* text, int16_t item) {
  if (!InProject() || item < 1) return;
  const uint32_t now = static_cast<uint32_t>(std::time(nullptr));
  std::string entry = EntryHead(WriterName(true).c_str(), item, now);
  // Only items 11 and 12 carry the caller's text; for other items it is ignored, and a null text
  // just leaves the line out.
  if ((item == 11 || item == 12) && text != nullptr) entry += "\t\t" + std::string(text) + "\n";
  entry += "\n";
  AppendToReport(entry.c_str(), nullptr);
}
