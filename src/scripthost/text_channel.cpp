/*
 * Gives part scripts line-by-line access to text files through four callbacks that
 * InstallTextChannels registers. TextOpen checks the parameters, the name and the limits first,
 * then either loads the whole file into memory and closes it, or keeps a file handle open for
 * writing. TextInput and TextOutput find that state again through Chan, and TextClose drops it.
 * The open channels live in gChans, keyed by nesting depth and channel number, while gBudget adds
 * up what the current run has spent. INPUT therefore works only on the copy in memory, and OUTPUT
 * checks its sizes against counters kept here.
 */
#include "scripthost/text_channel.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/memory_blocks.h"
#include "platform/toolbox/files.h"
#include "script/interp_state.h"
#include "script/run_block.h"
#include "scripthost/file_channels.h"

namespace {

// Negative, so that ReadChannelValues can return it in place of a count, where 0 means that
// nothing was there to read.
constexpr int16_t kTextChannelFail = -1;
constexpr size_t kMaxNameLen = 63;

enum class Mode { kRead, kWrite, kAppend };

struct TextChan {
  Mode mode = Mode::kRead;
  char separator = 0;  // 0: tab or comma
  ChannelText text;    // read mode: the file
  // The -1 of a read channel also tells TextClose that there is nothing to close.
  int32_t file = -1;   // write modes: the open file
  int64_t size = 0;    // write modes: the file's size now
};

// Holds the channels of all nesting depths together, so the limit in TextOpen counts those of
// calling runs too. An entry in a write mode owns its file handle.
std::map<int32_t, TextChan> gChans;

// What a whole run (with the runs nested in it) has spent; a new run starts from nothing.
struct RunBudget {
  uint32_t run = 0;
  int64_t read = 0;
  int64_t written = 0;
  int32_t created = 0;
};
RunBudget gBudget;

// The budget is reset lazily: the first call under a new run serial clears the counters. Take it
// through here and not from gBudget, or a run would be charged for what the one before it spent.
RunBudget* Budget() {
  const uint32_t run = GetChannelRunSerial();
  if (gBudget.run != run) gBudget = RunBudget{run, 0, 0, 0};
  return &gBudget;
}

// A channel number spans 65536 values, so the keys of two depths never meet: channel 3 is key 3 at
// depth 0 and 131075 at depth 2. A nested run can thus use the same channel numbers as its caller.
int32_t Key(int16_t channel) { return GetChannelTableDepth() * 65536 + channel; }

TextChan* Chan(int16_t channel) {
  auto it = gChans.find(Key(channel));
  return it == gChans.end() ? nullptr : &it->second;
}

std::string Upper(std::string s) {
  // The cast keeps bytes above 0x7F from reaching toupper as negative values, for which its
  // behaviour is undefined.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Takes blanks and tabs off both ends, and a carriage return off the end only.
std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
  return s.substr(a, b - a);
}

// MODE=RO|WO|WA and SEPARATOR='c' (or TAB), separated by commas; other keys are passed over.
bool ParseParams(const char* param, TextChan* chan) {
  // No parameter text counts as an empty one: the channel then reads, with tab or comma as
  // separators.
  std::string text = param != nullptr ? param : "";
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find(',', at);
    // A quoted separator may itself be a comma.
    const size_t quote = text.find('\'', at);
    // In SEPARATOR=',',MODE=WO the first comma found is the quoted one at 11, between the quotes
    // at 10 and 12. The search starts again behind the closing quote and ends the item at 13, so
    // MODE is still seen.
    if (quote != std::string::npos && quote < end && quote + 2 < text.size() && text[quote + 2] == '\'') {
      end = text.find(',', quote + 3);
    }
    if (end == std::string::npos) end = text.size();
    const std::string item = Trim(text.substr(at, end - at));
    // After the last item this is one past the text's size, which ends the loop.
    at = end + 1;
    if (item.empty()) continue;
    const size_t eq = item.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = Upper(Trim(item.substr(0, eq)));
    const std::string value = Trim(item.substr(eq + 1));
    if (key == "MODE") {
      const std::string v = Upper(value);
      if (v == "RO") chan->mode = Mode::kRead;
      else if (v == "WO") chan->mode = Mode::kWrite;
      else if (v == "WA") chan->mode = Mode::kAppend;
      else return false;
    } else if (key == "SEPARATOR") {
      // Exactly one character between two quotes, or the word TAB in any case. A line feed is
      // refused because the lines are split at it before the fields are.
      if (Upper(value) == "TAB") chan->separator = '\t';
      else if (value.size() == 3 && value[0] == '\'' && value[2] == '\'' && value[1] != '\n') chan->separator = value[1];
      else return false;
    }
  }
  return true;
}

// Only s is put in upper case, so tail must be given in capitals.
bool EndsWith(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  return s.size() >= n && Upper(s.substr(s.size() - n)) == tail;
}

// The folder of the running part's file, opened once; false when the script has no file or its
// folder is no longer the one the part was read from.
bool OpenDataFolder(int32_t* folder) {
  const QZLState* s = GetQZLState();
  if (s == nullptr || s->source.vRefNum == 0) return false;
  return tb::OpenFolderHandle(s->source.vRefNum, s->source.parID, folder) == tb::noErr;
}

// Reads the whole open file (at most kMaxChannelText bytes and what is left of the run's budget).
int16_t ReadWholeFile(int32_t file, int64_t room, std::string* bytes) {
  // The size is checked before the buffer is made, so a file that is too large costs no memory. A
  // read that yields fewer bytes than that size fails as a whole. The caller keeps the handle and
  // closes it on either result.
  int64_t size = 0;
  if (tb::HostHandleSize(file, &size) != tb::noErr || size < 0 || size > kMaxChannelText || size > room)
    return kTextChannelFail;
  bytes->resize(static_cast<size_t>(size));
  int32_t count = static_cast<int32_t>(size);
  if (size > 0 && (tb::ReadHostHandle(file, bytes->data(), &count) != tb::noErr || count != size))
    return kTextChannelFail;
  return 0;
}

// Whatever can be refused without the file is refused before OpenFileInFolder, so a bad name or a
// full channel table leaves the files on disk as they were. The channel enters gChans only at the
// very end, and a failure on the way adds no entry.
int16_t TextOpen(int16_t channel, const char* name, const char* param) {
  TextChan chan;
  if (!ParseParams(param, &chan)) return kTextChannelFail;
  const bool write = chan.mode != Mode::kRead;
  if (!IsChannelFileName(name, write)) return kTextChannelFail;
  if (gChans.size() >= static_cast<size_t>(kMaxOpenTextChannels)) return kTextChannelFail;
  // Output only where the run's driver allows it (properties and value-list runs may not).
  if (write) {
    const RunBlock* b = GetRunBlock();
    if (b == nullptr || b->env.callbacks.OutputChannel == nullptr) return kTextChannelFail;
  }
  RunBudget* budget = Budget();
  int32_t folder = -1;
  if (!OpenDataFolder(&folder)) return kTextChannelFail;
  const tb::FolderFileMode mode = chan.mode == Mode::kRead    ? tb::FolderFileMode::kRead
                                  : chan.mode == Mode::kWrite ? tb::FolderFileMode::kWrite
                                                              : tb::FolderFileMode::kAppend;
  bool created = false;
  int32_t file = -1;
  // Only files that did not exist before count towards the limit: created, not the mode, raises
  // the counter below.
  const bool mayCreate = budget->created < kMaxTextFilesMadePerRun;
  const tb::OSErr err = tb::OpenFileInFolder(folder, name, mode, mayCreate, &file, &created);
  // The folder is needed for this one opening only, and is closed before the error is looked at so
  // that neither path keeps it.
  tb::CloseHostHandle(folder);
  if (err != tb::noErr) return kTextChannelFail;
  if (created) ++budget->created;
  int16_t r = 0;
  if (!write) {
    std::string bytes;
    // The room is what the run has left: after 3.5 MiB read, a file of 600 KiB fails although it
    // is below the limit for one file. Only a file read whole is charged.
    r = ReadWholeFile(file, kMaxTextReadPerRun - budget->read, &bytes);
    tb::CloseHostHandle(file);
    if (r != 0) return r;
    budget->read += static_cast<int64_t>(bytes.size());
    SplitChannelText(std::move(bytes), &chan.text);
  } else {
    // Appending never takes a file past what a channel reads back.
    if (tb::HostHandleSize(file, &chan.size) != tb::noErr || chan.size > kMaxChannelText) {
      tb::CloseHostHandle(file);
      return kTextChannelFail;
    }
    // From here on the channel owns the handle, and TextClose gives it back.
    chan.file = file;
  }
  gChans[Key(channel)] = std::move(chan);
  return 0;
}

// Each separator ends a field, so neighbouring ones enclose an empty field: "a,,b" gives three,
// and "1,2," gives three with the last one empty. An empty line gives one empty field.
std::vector<std::string> SplitFields(std::string_view line, char separator) {
  std::vector<std::string> fields;
  size_t at = 0;
  for (;;) {
    size_t end = separator != 0 ? line.find(separator, at) : line.find_first_of("\t,", at);
    if (end == std::string::npos) end = line.size();
    fields.push_back(Trim(std::string(line.substr(at, end - at))));
    if (end >= line.size()) break;
    at = end + 1;
  }
  return fields;
}

// A 1-based positive number from an id text ("3"), or 0.
int32_t IdNumber(const char* id) {
  if (id == nullptr) return 0;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(id, &end);
  // The comparison is negated so that NaN is refused as well, and the upper bound keeps the cast
  // within int32. A fraction is cut off: "3.7" gives 3. The 0 of a bad id makes ReadChannelValues
  // fail, as its lines and fields start at 1.
  if (end == id || *end != 0 || errno != 0 || !(v >= 1 && v <= 1e9)) return 0;
  return static_cast<int32_t>(v);
}

// The number must take up the whole field: "1e3" is one, while "12 mm", an empty field and a value
// out of double's range are texts. v may be written even when the result is false.
bool WholeNumber(const std::string& field, double* v) {
  if (field.empty()) return false;
  char* end = nullptr;
  errno = 0;
  *v = std::strtod(field.c_str(), &end);
  return end != field.c_str() && *end == 0 && errno == 0;
}

// Adds the text and its zero at the end of the handle and gives the old size as its offset: in an
// empty handle "abc" lies at 0 and the next text at 4. The handle may grow to twice
// kMaxChannelText; the sum is made in 64 bits so that it cannot wrap before the test.
int16_t AppendText(tb::Handle texts, const std::string& text, int32_t* offset) {
  const int32_t at = GetHdlSize(texts);
  const int64_t size = static_cast<int64_t>(at) + static_cast<int64_t>(text.size()) + 1;
  if (at < 0 || size > kMaxChannelText * 2) return kTextChannelFail;
  SetHdlSize(texts, static_cast<int32_t>(size));
  // Whether the handle grew is judged by its size afterwards. Only then is *texts read, since
  // resizing may move the block.
  if (GetHdlSize(texts) != size) return kTextChannelFail;
  std::memcpy(*texts + at, text.c_str(), text.size() + 1);
  *offset = at;
  return 0;
}

int16_t TextInput(int16_t channel, const char* recordId, const char* fieldId, int32_t n, double* numbers,
                  tb::Handle texts, int16_t* types, int32_t* count) {
  // Cleared first, so that a failed INPUT reports no values.
  if (count != nullptr) *count = 0;
  TextChan* chan = Chan(channel);
  if (chan == nullptr || chan->mode != Mode::kRead) return kTextChannelFail;
  const int32_t read = ReadChannelValues(chan->text, IdNumber(recordId), IdNumber(fieldId), chan->separator, n,
                                         numbers, texts, types);
  if (read < 0) return kTextChannelFail;
  if (count != nullptr) *count = read;
  return 0;
}

// Fifteen significant digits keep short decimals short: 0.1 is written as 0.1 and 2.0 as 2.
std::string FormatNumber(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

// Builds the whole line before writing, so a bad kind or a used-up budget leaves the file
// untouched. Each entry of kinds names one value: k above 0 is the 1-based number in numbers, k
// below 0 a text in texts, and 0 fails. With n 0 the line is only its CR LF.
int16_t TextOutput(int16_t channel, const char* recordId, const char* fieldId, int32_t n, const double* numbers,
                   tb::Handle texts, const int32_t* kinds) {
  (void)recordId;
  (void)fieldId;
  TextChan* chan = Chan(channel);
  if (chan == nullptr || chan->mode == Mode::kRead || n < 0 || (n > 0 && kinds == nullptr)) return kTextChannelFail;
  const int32_t textBytes = texts != nullptr ? GetHdlSize(texts) : 0;
  std::string line;
  for (int32_t i = 0; i < n; ++i) {
    if (i > 0) line += chan->separator != 0 ? chan->separator : '\t';
    const int32_t k = kinds[i];
    if (k > 0) {
      if (numbers == nullptr || k > n) return kTextChannelFail;
      line += FormatNumber(numbers[k - 1]);
    } else if (k < 0) {
      // A text at offset -(k + 1) of the texts, ending within them.
      const int64_t off = -static_cast<int64_t>(k) - 1;
      if (off >= textBytes) return kTextChannelFail;
      const char* start = *texts + off;
      // The terminating zero must be found inside the handle before start may be read as a C
      // string; otherwise the append below could run past its end.
      const void* nul = std::memchr(start, 0, static_cast<size_t>(textBytes - off));
      if (nul == nullptr) return kTextChannelFail;
      line += start;
    } else {
      return kTextChannelFail;
    }
  }
  line += "\r\n";
  // The file stays readable as a channel, and the run as a whole writes no more than its budget.
  const auto bytes = static_cast<int64_t>(line.size());
  RunBudget* budget = Budget();
  // Both totals include the CR LF. They are raised only after the write succeeded.
  if (chan->size + bytes > kMaxChannelText || budget->written + bytes > kMaxTextWrittenPerRun) return kTextChannelFail;
  if (tb::WriteHostHandle(chan->file, line.data(), static_cast<int32_t>(bytes)) != tb::noErr) return kTextChannelFail;
  chan->size += bytes;
  budget->written += bytes;
  return 0;
}

int16_t TextClose(int16_t channel) {
  auto it = gChans.find(Key(channel));
  if (it == gChans.end()) return kTextChannelFail;
  int16_t r = 0;
  if (it->second.file >= 0) tb::CloseHostHandle(it->second.file);
  gChans.erase(it);
  return r;
}

}  // namespace

// Every line but the last ends just before the line feed in front of the next start; the last may
// have one or not. For "a", CR, LF, "b", LF the starts are 0 and 3, and the lines "a" and "b". The
// view points into bytes, so it is valid only while the ChannelText lives unchanged.
std::string_view ChannelText::Line(size_t i) const {
  if (i >= starts.size()) return {};
  const size_t a = starts[i];
  const bool last = i + 1 == starts.size();
  size_t b = last ? bytes.size() : starts[i + 1] - 1;
  if (last && b > a && bytes[b - 1] == '\n') --b;
  if (b > a && bytes[b - 1] == '\r') --b;
  return std::string_view(bytes).substr(a, b - a);
}

// A line feed at the very end starts no further line: "a\nb" and "a\nb\n" both have two, and an
// empty file has none.
void SplitChannelText(std::string bytes, ChannelText* text) {
  text->bytes = std::move(bytes);
  text->starts.clear();
  size_t at = 0;
  const std::string& b = text->bytes;
  while (at < b.size()) {
    text->starts.push_back(static_cast<uint32_t>(at));
    const size_t end = b.find('\n', at);
    if (end == std::string::npos) break;
    at = end + 1;
  }
}

// The name is a Pascal string, its length in the first byte. The run's budget is neither consulted
// nor charged here. The text is emptied before the folder is opened, so a failure from then on
// leaves it without lines.
int16_t ReadChannelLines(int16_t vRefNum, int32_t dirID, const unsigned char* name, ChannelText* text) {
  if (text == nullptr || name == nullptr) return kTextChannelFail;
  *text = ChannelText{};
  int32_t folder = -1;
  if (tb::OpenFolderHandle(vRefNum, dirID, &folder) != tb::noErr) return kTextChannelFail;
  const std::string cname(reinterpret_cast<const char*>(name + 1), name[0]);
  int32_t file = -1;
  const tb::OSErr err = tb::OpenFileInFolder(folder, cname.c_str(), tb::FolderFileMode::kRead, false, &file, nullptr);
  tb::CloseHostHandle(folder);
  if (err != tb::noErr) return kTextChannelFail;
  std::string bytes;
  const int16_t r = ReadWholeFile(file, kMaxChannelText, &bytes);
  tb::CloseHostHandle(file);
  if (r != 0) return r;
  SplitChannelText(std::move(bytes), text);
  return 0;
}

// From the line "4, ab, 7" with field 2 and n 5 it reads two values: the offset of "ab" with type
// 2, then 7 with type 1. A field past the line's last gives 0, like a line past the end. When a
// text cannot be appended the result is -1, and the texts added before it stay in the handle.
int32_t ReadChannelValues(const ChannelText& text, int32_t line, int32_t field, char separator, int32_t n,
                          double* numbers, tb::Handle texts, int16_t* types) {
  if (n < 0 || (n > 0 && numbers == nullptr) || line < 1 || field < 1) return kTextChannelFail;
  if (static_cast<size_t>(line) > text.Count()) return 0;  // past the end: nothing read
  const std::vector<std::string> fields = SplitFields(text.Line(static_cast<size_t>(line - 1)), separator);
  int32_t read = 0;
  for (size_t f = static_cast<size_t>(field - 1); f < fields.size() && read < n; ++f, ++read) {
    double v = 0;
    if (WholeNumber(fields[f], &v)) {
      numbers[read] = v;
      if (types != nullptr) types[read] = 1;
      continue;
    }
    // A text: its offset in the texts handle, when the caller takes texts.
    int32_t offset = 0;
    // Without a texts handle the value of a text field is 0, and only its type tells it from a
    // number.
    if (texts != nullptr && AppendText(texts, fields[f], &offset) != 0) return kTextChannelFail;
    numbers[read] = offset;
    if (types != nullptr) types[read] = 2;
  }
  return read;
}

bool IsChannelFileName(const char* name, bool forWrite) {
  if (name == nullptr) return false;
  const size_t n = std::strlen(name);
  if (n == 0 || n > kMaxNameLen) return false;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 || std::strncmp(name, "._", 2) == 0) return false;
  for (size_t i = 0; i < n; ++i) {
    // Unsigned, so that bytes above 0x7F are not taken for control characters and names with
    // accented letters pass.
    const auto c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':') return false;
  }
  if (forWrite) {
    const std::string s = name;
    // EndsWith ignores case, so "notes.txt" passes, while "a.csv.bak" fails because only the end
    // of the name counts.
    if (!EndsWith(s, ".TXT") && !EndsWith(s, ".CSV") && !EndsWith(s, ".TAB") && !EndsWith(s, ".DAT")) return false;
  }
  return true;
}

int16_t InstallTextChannels() {
  // Zeroed first, so that members not set here are null.
  ChannelProcs procs{};
  procs.openProc = TextOpen;
  procs.inputProc = TextInput;
  procs.outputProc = TextOutput;
  procs.closeProc = TextClose;
  return RegisterChannelProvider("TEXT", &procs);
}
