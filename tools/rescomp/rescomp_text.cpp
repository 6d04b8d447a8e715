/*
 * Turns the words of one resource line into bytes for 'TEXT' and 'styl' data and completes the
 * data once the lines are in. AddTextResLine is called line after line on the same string, which
 * is the only state kept between calls: a 'styl' line goes to AddRun, which works out the run
 * count and the last start from the bytes already there. FinishTextRes comes last and once,
 * because it puts a count in front and so shifts the runs. Errors come back as text, and an empty
 * string means success.
 */
#include "rescomp_text.h"

#include <cerrno>
#include <cstdlib>

#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/textedit.h"

namespace rescomp {
namespace {

const tb::ResType kText = tb::FourCC("TEXT");
const tb::ResType kStyl = tb::FourCC("styl");

// Base 0 lets strtol take 0x10 as 16 and 010 as 8. An empty string needs its own test because
// strtol reports 0 for it with nothing left over, and errno is cleared first because strtol sets
// it on overflow but never resets it. On failure *out keeps its old value.
bool Number(const std::string& s, long lo, long hi, long* out) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(s.c_str(), &end, 0);
  if (s.empty() || *end != 0 || errno != 0 || v < lo || v > hi) return false;
  *out = v;
  return true;
}

void PutBE(std::string* d, uint32_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) d->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

uint32_t GetBE(const std::string& d, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | static_cast<unsigned char>(d[at + static_cast<size_t>(i)]);
  return v;
}

bool Face(const std::string& s, long* face) {
  if (Number(s, 0, 127, face)) return true;
  static const struct {
    const char* name;
    tb::Style bit;
  } kNames[] = {{"plain", tb::normal},     {"bold", tb::bold},         {"italic", tb::italic},
                {"underline", tb::underline}, {"outline", tb::outline}, {"shadow", tb::shadow},
                {"condense", tb::condense}, {"extend", tb::extend}};
  *face = 0;
  size_t from = 0;
  // The <= matters: after "bold+" from equals the size, the name comes out empty, matches nothing
  // and the face is refused. With < the stray plus would pass.
  while (from <= s.size()) {
    const size_t plus = s.find('+', from);
    const std::string name = s.substr(from, plus == std::string::npos ? std::string::npos : plus - from);
    bool known = false;
    for (const auto& k : kNames) {
      if (name == k.name) {
        *face |= k.bit;
        known = true;
      }
    }
    if (!known) return false;
    if (plus == std::string::npos) break;
    from = plus + 1;
  }
  return true;
}

std::string AddRun(const std::vector<Word>& w, std::string* data) {
  if (w.size() < 6 || w[0].text != "run") return "a run is: run START font N size N [face F] [color R G B]";
  long start = 0, font = -1, size = -1, face = 0, rgb[3] = {0, 0, 0};
  if (!Number(w[1].text, 0, tb::kTEMaxLength, &start)) return "a run's start lies from 0 to 32767: " + w[1].text;
  for (size_t i = 2; i < w.size();) {
    const std::string& key = w[i].text;
    if (w[i].quoted) return "unexpected text " + key;
    if (key == "font" && i + 1 < w.size() && Number(w[i + 1].text, 0, 32767, &font)) {
      i += 2;
    } else if (key == "size" && i + 1 < w.size() && Number(w[i + 1].text, 1, 1000, &size)) {
      i += 2;
    } else if (key == "face" && i + 1 < w.size() && Face(w[i + 1].text, &face)) {
      i += 2;
    } else if (key == "color" && i + 3 < w.size() && Number(w[i + 1].text, 0, 65535, &rgb[0]) &&
               Number(w[i + 2].text, 0, 65535, &rgb[1]) && Number(w[i + 3].text, 0, 65535, &rgb[2])) {
      i += 4;
    } else {
      return "bad run field " + key;
    }
  }
  if (font < 0 || size < 0) return "a run needs its font and size";
  const size_t count = data->size() / tb::kStylRunBytes;
  if (count == 0 && start != 0) return "the first run starts at 0";
  // The last run's start is read back from its first four bytes. An equal start is refused too:
  // after 30 the next run may begin at 31.
  if (count > 0 && static_cast<long>(GetBE(*data, (count - 1) * tb::kStylRunBytes, 4)) >= start) {
    return "run starts must rise";
  }
  // All checks come before this point, so a refused line leaves the data untouched. The fields add
  // up to 4+2+2+2+1+1+2+6 = 20 bytes, which the divisions by kStylRunBytes depend on.
  PutBE(data, static_cast<uint32_t>(start), 4);
  PutBE(data, 0, 2);  // line height and ascent: TextEdit measures them
  PutBE(data, 0, 2);
  PutBE(data, static_cast<uint32_t>(font), 2);
  data->push_back(static_cast<char>(face));
  data->push_back('\0');
  PutBE(data, static_cast<uint32_t>(size), 2);
  for (long c : rgb) PutBE(data, static_cast<uint32_t>(c), 2);
  return "";
}

}  // namespace

bool IsTextResType(tb::ResType type) { return type == kText || type == kStyl; }

std::string AddTextResLine(tb::ResType type, const std::vector<Word>& words, std::string* data) {
  if (type == kStyl) return AddRun(words, data);
  for (const Word& w : words) {
    if (!w.quoted) return "a 'TEXT' line holds quoted strings: " + w.text;
    for (char c : w.text) data->push_back(c == '\n' ? '\r' : c);
  }
  // The limit applies to the whole resource so far, not to this line alone.
  if (data->size() > static_cast<size_t>(tb::kTEMaxLength)) return "a 'TEXT' resource holds at most 32767 bytes";
  return "";
}

std::string FinishTextRes(tb::ResType type, std::string* data) {
  if (type != kStyl) return "";
  const size_t count = data->size() / tb::kStylRunBytes;
  if (count == 0) return "a 'styl' resource needs a run";
  // The count fits two bytes: starts rise strictly within 0 to 32767, so there are at most 32768
  // runs.
  std::string head;
  PutBE(&head, static_cast<uint32_t>(count), 2);
  *data = head + *data;
  return "";
}

}  // namespace rescomp
