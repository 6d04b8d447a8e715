// rescomp_ui: the readable forms of menus, dialogs, alerts, controls and the Windows dialog
// templates and string-table entries. Every rectangle is "rect TOP LEFT BOTTOM RIGHT" (Windows
// templates: "rect X Y CX CY" in dialog units); words may stand on one line or several.
//
//   MENU ID           title "File"   [id N]   [disabled]
//                     item "text" [key C] [mark check|C|N] [submenu N] [icon N]
//                                 [style bold italic underline outline shadow condense extend] [disabled]
//   MBAR ID           menu ID...
//   CNTL ID           rect ...  proc button|checkbox|radio|scrollbar|popup|N  [value N] [min N] [max N]
//                     [visible yes|no] [refcon N] [title "text"]
//   DLOG ID           rect ...  [proc dbox|plain|altdbox|movable|document|nogrow|zoom|N] [visible yes|no]
//                     [goaway yes|no] [refcon N] [items N] [title "text"] [position N]
//   ALRT ID           rect ...  [items N]  [position N]  and every stage spelled out:
//                     stage 1..4 default 1|2 drawn|hidden beeps 0..3
//   DITL ID           one item a line: KIND rect ... ["text" | id N] [disabled], KIND one of
//                     user button check radio control static edit icon picture (a user item may
//                     carry a picture id: user rect ... id N)
//   WDLG ID           style N [exstyle N] rect X Y CX CY [title "text"] [font POINTS "face"]
//                     control ID CLASS rect X Y CX CY ["text"] [style N] [exstyle N]
//                     (CLASS button edit static listbox scrollbar combobox or a "class name")
//   WSTR ID           "text"
//
// The Toolbox forms are written big-endian in their documented layouts; the Windows forms in the
// published little-endian template layout with UTF-16 texts. Errors name the file and line.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/toolbox/intl.h"
#include "rescomp.h"

namespace rescomp {
namespace {

// The words of all lines, each with where it came from.
struct Word {
  const Token* tok;
  const std::string* where;
};

// A cursor over the words of one or more lines, read front to back with at most one word of
// lookahead. It holds pointers to the caller's tokens and places, so the lines must outlive it; in
// return, a Token reference from Next stays valid while further words are read.
class Words {
 public:
  explicit Words(const std::vector<UiLine>& lines) {
    for (const UiLine& l : lines) Add(l);
  }
  // Limits the cursor to one line, for the forms where a line is a unit: a missing word is then an
  // error at the line's end and is not taken from the next line.
  explicit Words(const UiLine& line) { Add(line); }
  bool Done() const { return at_ >= words_.size(); }
  const std::string& Where() const { return *words_[at_ < words_.size() ? at_ : words_.size() - 1].where; }
  const Token& Next(const char* what) {
    // With no words left, the error points at the last word that was read, since there is no
    // current one to name.
    if (Done()) Fail(last_, std::string("missing ") + what);
    // Set before the word is handed out, so that Number, Text and callers using Last() blame the
    // line of the word just read.
    last_ = *words_[at_].where;
    return *words_[at_++].tok;
  }
  // A quoted word never matches, so a text such as "item" cannot be mistaken for the keyword item.
  bool PeekIs(const char* text) const { return !Done() && !words_[at_].tok->quoted && words_[at_].tok->text == text; }
  bool PeekQuoted() const { return !Done() && words_[at_].tok->quoted; }
  long Number(long lo, long hi, const char* what) {
    const Token& t = Next(what);
    return ParseNumber(t.text, lo, hi, last_);
  }
  std::string Text(const char* what) {
    const Token& t = Next(what);
    // The quote character is checked as well as the flag, so a token in another kind of quotes is
    // refused as a text.
    if (!t.quoted || t.quote != '"') Fail(last_, std::string(what) + " is a \"quoted text\"");
    return t.text;
  }
  bool YesNo(const char* what) {
    const Token& t = Next(what);
    if (t.text == "yes") return true;
    if (t.text == "no") return false;
    // No value is returned after this call, so the code relies on Fail not coming back. The same
    // holds for the checks further down, which go on as if the tested condition were met.
    Fail(last_, std::string(what) + " is yes or no");
  }
  const std::string& Last() const { return last_; }

 private:
  void Add(const UiLine& l) {
    for (const Token& t : l.toks) words_.push_back(Word{&t, &l.where});
  }
  std::vector<Word> words_;
  size_t at_ = 0;
  std::string last_ = "?";
};

struct RectT {
  long top = 0, left = 0, bottom = 0, right = 0;
  // Tells a rectangle that was given as 0 0 0 0 from one that was left out; the compilers test it
  // after reading their words.
  bool set = false;
};

RectT ReadRect(Words& w) {
  RectT r;
  r.top = w.Number(-32768, 32767, "a rectangle's top");
  r.left = w.Number(-32768, 32767, "a rectangle's left");
  r.bottom = w.Number(-32768, 32767, "a rectangle's bottom");
  r.right = w.Number(-32768, 32767, "a rectangle's right");
  r.set = true;
  return r;
}

// Writes the sides in the order they were read: top, left, bottom, right. The casts keep the two's
// complement bits, so a top of -16 has 0xFFF0 as its low two bytes.
void PutRect(std::string& d, const RectT& r) {
  PutBE(d, static_cast<uint32_t>(r.top), 2);
  PutBE(d, static_cast<uint32_t>(r.left), 2);
  PutBE(d, static_cast<uint32_t>(r.bottom), 2);
  PutBE(d, static_cast<uint32_t>(r.right), 2);
}

// The length goes into a single byte in front of the text, hence the limit of 255; a longer text
// would give a wrapped length and throw off everything after it. No padding is added here, so
// callers that need an even size see to it themselves.
void PutPString(std::string& d, const std::string& s, const std::string& where) {
  if (s.size() > 255) Fail(where, "a text holds at most 255 characters");
  d += static_cast<char>(s.size());
  d += s;
}

// ---- MENU ----

std::string CompileMenu(int16_t id, const std::vector<UiLine>& lines, const std::string& where) {
  Words w(lines);
  std::string title;
  bool hasTitle = false;
  long menuId = id;
  // Bit 0 stands for the menu itself and bits 1 to 31 for the first 31 items; everything starts
  // enabled and "disabled" clears a bit.
  uint32_t enable = 0xFFFFFFFFu;
  std::string items;
  int count = 0;
  while (!w.Done()) {
    const Token& t = w.Next("a word");
    if (t.text == "title" && !t.quoted) {
      title = w.Text("the title");
      hasTitle = true;
    } else if (t.text == "id" && !t.quoted) {
      menuId = w.Number(-32768, 32767, "the menu id");
    } else if (t.text == "disabled" && !t.quoted) {
      enable &= ~1u;
    } else if (t.text == "item" && !t.quoted) {
      const std::string text = w.Text("the item text");
      unsigned char icon = 0, key = 0, style = 0;
      long mark = 0;
      bool disabled = false, sub = false;
      // An item's options run until the next item, title or id. "disabled" is not in that list, so
      // straight after an item it belongs to the item; to disable the whole menu it has to stand
      // before the first item or after a later title or id.
      while (!w.Done() && !w.PeekIs("item") && !w.PeekIs("title") && !w.PeekIs("id")) {
        const Token& o = w.Next("an item option");
        const std::string& here = w.Last();
        if (o.text == "key" && !o.quoted) {
          const Token& k = w.Next("the key");
          if (k.text.size() != 1) Fail(here, "a key is one character");
          key = static_cast<unsigned char>(k.text[0]);
        } else if (o.text == "mark" && !o.quoted) {
          const Token& m = w.Next("the mark");
          // A single character is the mark itself unless it is an unquoted digit, which is read as
          // a number: 5 gives code 5, while "5" in quotes gives the character's code, 53.
          if (!m.quoted && m.text == "check") mark = 0x12;
          else if (m.text.size() == 1 && (m.quoted || !(m.text[0] >= '0' && m.text[0] <= '9'))) mark = static_cast<unsigned char>(m.text[0]);
          else mark = ParseNumber(m.text, 0, 255, here);
        } else if (o.text == "submenu" && !o.quoted) {
          // The submenu's id is stored in the mark byte and 0x1B in the key byte flags it as such,
          // which is why the id must fit one byte and cannot be 0.
          mark = w.Number(1, 255, "the submenu id (1 to 255 in a resource)");
          key = 0x1B;
          sub = true;
        } else if (o.text == "icon" && !o.quoted) {
          icon = static_cast<unsigned char>(w.Number(0, 255, "the icon"));
        } else if (o.text == "style" && !o.quoted) {
          static const char* kStyles[] = {"bold", "italic", "underline", "outline", "shadow", "condense", "extend"};
          bool any = false;
          // Takes style words for as long as they match, in any order, and leaves the first other
          // word for the option loop. Each name's place in kStyles is its bit: bold underline
          // gives 1 | 4 = 5.
          while (!w.Done()) {
            bool hit = false;
            for (int b = 0; b < 7; ++b) {
              if (w.PeekIs(kStyles[b])) {
                w.Next("a style");
                style = static_cast<unsigned char>(style | (1 << b));
                hit = any = true;
              }
            }
            if (!hit) break;
          }
          if (!any) Fail(here, "style needs bold, italic, underline, outline, shadow, condense or extend");
        } else if (o.text == "disabled" && !o.quoted) {
          disabled = true;
        } else {
          Fail(here, "unknown item option " + o.text);
        }
      }
      if (sub && key != 0x1B) Fail(w.Last(), "an item with a submenu has no key of its own");
      if (count == 32767) Fail(w.Last(), "too many items");
      ++count;
      // Count was raised just above, so the first item uses bit 1. Disabling only the third item
      // gives 0xFFFFFFF7. Items past the 31st have no bit, and for them the word stays as it is.
      if (disabled && count <= 31) enable &= ~(1u << count);
      PutPString(items, text, w.Last());
      items += static_cast<char>(icon);
      items += static_cast<char>(key);
      items += static_cast<char>(mark);
      items += static_cast<char>(style);
    } else {
      Fail(w.Last(), "unknown word " + t.text + " (title, id, disabled, item)");
    }
  }
  if (!hasTitle) Fail(where, "a menu needs a title");
  std::string d;
  PutBE(d, static_cast<uint32_t>(menuId), 2);
  PutBE(d, 0, 2);  // width and height, worked out when the menu is shown
  PutBE(d, 0, 2);
  PutBE(d, 0, 4);  // the standard menu definition
  PutBE(d, enable, 4);
  PutPString(d, title, where);
  d += items;
  // A zero byte where the next item's length would stand ends the item list.
  d += '\0';
  return d;
}

std::string CompileMenuBar(const std::vector<UiLine>& lines, const std::string& where) {
  Words w(lines);
  std::vector<long> ids;
  while (!w.Done()) {
    const Token& t = w.Next("menu");
    if (t.text != "menu" || t.quoted) Fail(w.Last(), "an 'MBAR' lists: menu ID...");
    // One "menu" may be followed by several ids, and the word may be repeated: "menu 128 129 menu
    // 130" lists three. The do loop asks for at least one id after each "menu".
    do {
      ids.push_back(w.Number(-32768, 32767, "a menu id"));
    } while (!w.Done() && !w.PeekIs("menu"));
  }
  if (ids.empty()) Fail(where, "an 'MBAR' needs at least one menu");
  std::string d;
  // The count comes first, then the ids in source order, so three menus take 2 + 3 * 2 = 8 bytes.
  PutBE(d, static_cast<uint32_t>(ids.size()), 2);
  for (long id : ids) PutBE(d, static_cast<uint32_t>(id), 2);
  return d;
}

// ---- CNTL ----

long ProcNumber(Words& w, const std::map<std::string, long>& names, const char* what) {
  const Token& t = w.Next(what);
  if (!t.quoted) {
    auto it = names.find(t.text);
    if (it != names.end()) return it->second;
  }
  return ParseNumber(t.text, -32768, 32767, w.Last());
}

std::string CompileControl(const std::vector<UiLine>& lines, const std::string& where) {
  static const std::map<std::string, long> kProcs = {
      {"button", 0}, {"checkbox", 1}, {"radio", 2}, {"scrollbar", 16}, {"popup", 1008}};
  Words w(lines);
  RectT r;
  long value = 0, min = 0, max = 0, proc = 0, refcon = 0;
  bool visible = true;
  std::string title;
  // Words may come in any order, and a repeated one replaces the earlier value; what is left out
  // keeps the default set above. Only the rectangle is required.
  while (!w.Done()) {
    const Token& t = w.Next("a word");
    if (t.quoted) Fail(w.Last(), "a text stands after title");
    if (t.text == "rect") r = ReadRect(w);
    else if (t.text == "proc") proc = ProcNumber(w, kProcs, "the control kind");
    else if (t.text == "value") value = w.Number(-32768, 32767, "the value");
    else if (t.text == "min") min = w.Number(-32768, 32767, "the minimum");
    else if (t.text == "max") max = w.Number(-32768, 32767, "the maximum");
    else if (t.text == "visible") visible = w.YesNo("visible");
    else if (t.text == "refcon") refcon = w.Number(INT32_MIN, UINT32_MAX, "the reference");
    else if (t.text == "title") title = w.Text("the title");
    else Fail(w.Last(), "unknown word " + t.text);
  }
  if (!r.set) Fail(where, "a control needs its rect");
  std::string d;
  PutRect(d, r);
  PutBE(d, static_cast<uint32_t>(value), 2);
  // The flag fills the high byte of the word and the low byte stays 0. Note that the maximum is
  // written before the minimum, the reverse of the usual order.
  PutBE(d, visible ? 0xFF00u : 0u, 2);
  PutBE(d, static_cast<uint32_t>(max), 2);
  PutBE(d, static_cast<uint32_t>(min), 2);
  PutBE(d, static_cast<uint32_t>(proc), 2);
  PutBE(d, static_cast<uint32_t>(refcon), 4);
  PutPString(d, title, where);
  return d;
}

// ---- DLOG and ALRT ----

std::string CompileDialog(int16_t id, const std::vector<UiLine>& lines, const std::string& where) {
  static const std::map<std::string, long> kProcs = {{"document", 0}, {"dbox", 1},   {"plain", 2}, {"altdbox", 3},
                                                     {"nogrow", 4},   {"movable", 5}, {"zoom", 8}};
  Words w(lines);
  RectT r;
  // The item list id defaults to the dialog's own id, so a DLOG 200 without "items" refers to item
  // list 200. A position of -1 means none was given; the accepted range starts at 0, so no real
  // value collides with it.
  long proc = 1, refcon = 0, items = id, position = -1;
  bool visible = false, goAway = false;
  std::string title;
  while (!w.Done()) {
    const Token& t = w.Next("a word");
    if (t.quoted) Fail(w.Last(), "a text stands after title");
    if (t.text == "rect") r = ReadRect(w);
    else if (t.text == "proc") proc = ProcNumber(w, kProcs, "the window kind");
    else if (t.text == "visible") visible = w.YesNo("visible");
    else if (t.text == "goaway") goAway = w.YesNo("goaway");
    else if (t.text == "refcon") refcon = w.Number(INT32_MIN, UINT32_MAX, "the reference");
    else if (t.text == "items") items = w.Number(-32768, 32767, "the item list id");
    else if (t.text == "title") title = w.Text("the title");
    else if (t.text == "position") position = w.Number(0, 65535, "the position word");
    else Fail(w.Last(), "unknown word " + t.text);
  }
  if (!r.set) Fail(where, "a dialog needs its rect");
  std::string d;
  PutRect(d, r);
  PutBE(d, static_cast<uint32_t>(proc), 2);
  PutBE(d, visible ? 0x0100u : 0u, 2);
  PutBE(d, goAway ? 0x0100u : 0u, 2);
  PutBE(d, static_cast<uint32_t>(refcon), 4);
  PutBE(d, static_cast<uint32_t>(items), 2);
  PutPString(d, title, where);
  if (position >= 0) {
    // The position word has to begin at an even offset. The fields before the title take 20 bytes,
    // so the title "Hi" ends at 23 and one zero byte moves the position to 24. Without a position
    // neither the padding nor the word is written.
    if (d.size() % 2 != 0) d += '\0';
    PutBE(d, static_cast<uint32_t>(position), 2);
  }
  return d;
}

std::string CompileAlert(int16_t id, const std::vector<UiLine>& lines, const std::string& where) {
  Words w(lines);
  RectT r;
  long items = id, position = -1;
  // Indexed by the stage number itself, so slot 0 stays unused. -1 marks a stage not yet given;
  // packed stages run from 0 to 15, which lets the sign alone show both a duplicate and a missing
  // stage.
  int stages[5] = {-1, -1, -1, -1, -1};
  while (!w.Done()) {
    const Token& t = w.Next("a word");
    if (t.quoted) Fail(w.Last(), "unexpected text");
    if (t.text == "rect") {
      r = ReadRect(w);
    } else if (t.text == "items") {
      items = w.Number(-32768, 32767, "the item list id");
    } else if (t.text == "position") {
      position = w.Number(0, 65535, "the position word");
    } else if (t.text == "stage") {
      const long n = w.Number(1, 4, "the stage (1 to 4)");
      if (stages[n] >= 0) Fail(w.Last(), "stage " + std::to_string(n) + " is given twice");
      // The words of a stage have a fixed order, unlike the settings around them, so each keyword
      // is checked before it is taken.
      if (!w.PeekIs("default")) Fail(w.Last(), "stage N default 1|2 drawn|hidden beeps 0..3");
      w.Next("default");
      const long def = w.Number(1, 2, "the default item (1 or 2)");
      const Token& shown = w.Next("drawn or hidden");
      if (shown.text != "drawn" && shown.text != "hidden") Fail(w.Last(), "a stage is drawn or hidden");
      if (!w.PeekIs("beeps")) Fail(w.Last(), "stage N default 1|2 drawn|hidden beeps 0..3");
      w.Next("beeps");
      const long beeps = w.Number(0, 3, "the beeps (0 to 3)");
      // Packs a stage into four bits: 8 for default item 2, 4 for a drawn alert, and the beeps in
      // the low two. "default 2 drawn beeps 1" gives 8 | 4 | 1 = 13.
      stages[n] = (def == 2 ? 8 : 0) | (shown.text == "drawn" ? 4 : 0) | static_cast<int>(beeps);
    } else {
      Fail(w.Last(), "unknown word " + t.text);
    }
  }
  if (!r.set) Fail(where, "an alert needs its rect");
  for (int n = 1; n <= 4; ++n) {
    if (stages[n] < 0) Fail(where, "an alert spells out all four stages; stage " + std::to_string(n) + " is missing");
  }
  std::string d;
  PutRect(d, r);
  PutBE(d, static_cast<uint32_t>(items), 2);
  // Stage 4 takes the highest four bits and stage 1 the lowest. With stage 4 at 15 and the others
  // at 5 the word is 0xF555.
  PutBE(d, static_cast<uint32_t>((stages[4] << 12) | (stages[3] << 8) | (stages[2] << 4) | stages[1]), 2);
  // Needs no padding: the rectangle, item list id and stages always make 12 bytes.
  if (position >= 0) PutBE(d, static_cast<uint32_t>(position), 2);
  return d;
}

// ---- DITL ----

std::string CompileItemList(const std::vector<UiLine>& lines, const std::string& where) {
  static const std::map<std::string, int> kKinds = {{"user", 0},    {"button", 4}, {"check", 5},
                                                    {"radio", 6},   {"control", 7}, {"static", 8},
                                                    {"edit", 16},   {"icon", 32},  {"picture", 64}};
  std::string body;
  int count = 0;
  for (const UiLine& line : lines) {
    Words w(line);
    const Token& k = w.Next("an item kind");
    auto kind = kKinds.find(k.text);
    // Must come before kind is used further down, since an unknown word leaves it at the end of
    // the map.
    if (k.quoted || kind == kKinds.end()) Fail(line.where, "unknown item kind " + k.text);
    RectT r;
    std::string text;
    long resId = 0;
    bool hasText = false, hasId = false, disabled = false;
    while (!w.Done()) {
      if (w.PeekQuoted()) {
        text = w.Text("the item text");
        hasText = true;
        continue;
      }
      const Token& t = w.Next("a word");
      if (t.text == "rect") r = ReadRect(w);
      else if (t.text == "id") resId = w.Number(-32768, 32767, "the resource id"), hasId = true;
      else if (t.text == "disabled") disabled = true;
      else Fail(line.where, "unknown word " + t.text);
    }
    if (!r.set) Fail(line.where, "an item needs its rect");
    const int type = kind->second;
    // Controls, icons and pictures (7, 32 and 64) refer to a resource and must have an id and no
    // text. The other kinds refuse an id, except a user item, where it is optional.
    const bool named = type == 7 || type == 32 || type == 64;
    if (named && (hasText || !hasId)) Fail(line.where, "a " + k.text + " item names its resource: id N");
    if (!named && type != 0 && hasId) Fail(line.where, "a " + k.text + " item has no resource id");
    if (type == 0 && hasText) Fail(line.where, "a user item has no text");
    // A user item may carry the id of the picture the application draws for it.
    const bool byId = named || (type == 0 && hasId);
    if (count == 32767) Fail(line.where, "too many items");
    ++count;
    PutBE(body, 0, 4);  // the handle slot
    PutRect(body, r);
    // The top bit of the type byte carries "disabled", so a disabled static item is 8 | 128 = 136.
    body += static_cast<char>(type | (disabled ? 128 : 0));
    if (byId) {
      // The id takes the place of the text, as two bytes of data with the length 2 in front. The
      // item then has 4 + 8 + 1 + 1 + 2 = 16 bytes and needs no padding.
      body += static_cast<char>(2);
      PutBE(body, static_cast<uint32_t>(resId), 2);
    } else {
      PutPString(body, text, line.where);
      // Keeps the next item at an even offset. The item takes 14 bytes plus its text, so "OK" ends
      // at 16 and "Yes" gets a zero byte to reach 18. A user item without an id comes here too,
      // with an empty text.
      if (body.size() % 2 != 0) body += '\0';
    }
  }
  if (count == 0) Fail(where, "an item list needs at least one item");
  std::string d;
  // The stored count is one less than the number of items, so a single item gives 0. That is why
  // an empty list is refused first.
  PutBE(d, static_cast<uint32_t>(count - 1), 2);
  return d + body;
}

// ---- Windows forms ----

// Windows-1252 text as UTF-16 code units.
std::vector<uint16_t> Utf16Of(const std::string& cp1252) {
  const std::string utf8 = tb::Win1252ToUtf8(cp1252);
  std::vector<uint16_t> out;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    uint32_t cp = c;
    int extra = 0;
    if (c >= 0xF0) cp = c & 0x07, extra = 3;
    else if (c >= 0xE0) cp = c & 0x0F, extra = 2;
    else if (c >= 0xC0) cp = c & 0x1F, extra = 1;
    ++i;
    for (int e = 0; e < extra && i < utf8.size(); ++e, ++i) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3F);
    out.push_back(static_cast<uint16_t>(cp));  // Windows-1252 maps into the basic plane
  }
  return out;
}

void PutUtf16(std::string& d, const std::string& text, bool terminated) {
  for (uint16_t u : Utf16Of(text)) PutLE(d, u, 2);
  if (terminated) PutLE(d, 0, 2);
}

// Pads with zeros to a multiple of four, counted from the start of the string it is given.
void AlignTo4(std::string& d) {
  while (d.size() % 4 != 0) d += '\0';
}

// Reads two kinds of line: settings of the dialog, one a line, and controls, which are encoded at
// once into items. The header is built after the loop because it holds the control count and the
// final style, so settings may also follow the controls. Controls keep their source order.
std::string CompileWinDialog(const std::vector<UiLine>& lines, const std::string& where) {
  static const std::map<std::string, uint16_t> kClasses = {{"button", 0x80},  {"edit", 0x81},      {"static", 0x82},
                                                           {"listbox", 0x83}, {"scrollbar", 0x84}, {"combobox", 0x85}};
  constexpr uint32_t kSetFont = 0x40;
  uint32_t style = 0, exStyle = 0;
  bool hasStyle = false, hasFont = false;
  long rect[4] = {};
  bool hasRect = false;
  std::string title, face;
  long points = 0;
  std::string items;
  int count = 0;
  auto readWinRect = [](Words& w, long* r) {
    for (int i = 0; i < 4; ++i) r[i] = w.Number(-32768, 32767, "X Y CX CY");
  };
  for (const UiLine& line : lines) {
    Words w(line);
    const Token& t = w.Next("a word");
    if (t.text == "control" && !t.quoted) {
      const long id = w.Number(0, 65535, "the control id");
      const Token& cls = w.Next("the class");
      std::string item;
      // A "style" word replaces this default as a whole and is not combined with it, so a control
      // that gives its own style must list all the bits it needs.
      uint32_t cStyle = 0x50000000, cEx = 0;
      long r[4] = {};
      bool cRect = false;
      std::string text;
      while (!w.Done()) {
        if (w.PeekQuoted()) {
          text = w.Text("the control text");
          continue;
        }
        const Token& o = w.Next("a word");
        if (o.text == "rect") readWinRect(w, r), cRect = true;
        else if (o.text == "style") cStyle = static_cast<uint32_t>(w.Number(0, UINT32_MAX, "the style"));
        else if (o.text == "exstyle") cEx = static_cast<uint32_t>(w.Number(0, UINT32_MAX, "the extended style"));
        else Fail(line.where, "unknown word " + o.text);
      }
      if (!cRect) Fail(line.where, "a control needs its rect");
      // Each control record starts on a four-byte boundary. The padding goes in before a record,
      // not after it, so nothing trails the last one.
      AlignTo4(items);
      PutLE(items, cStyle, 4);
      PutLE(items, cEx, 4);
      for (long v : r) PutLE(items, static_cast<uint32_t>(v), 2);
      PutLE(items, static_cast<uint32_t>(id), 2);
      auto known = kClasses.find(cls.text);
      if (!cls.quoted && known != kClasses.end()) {
        // A class known by number is written as 0xFFFF and the number. A quoted class goes in as a
        // terminated string instead, so "button" in quotes is a class name and skips the table.
        PutLE(items, 0xFFFF, 2);
        PutLE(items, known->second, 2);
      } else if (cls.quoted) {
        PutUtf16(items, cls.text, true);
      } else {
        Fail(line.where, "unknown control class " + cls.text);
      }
      PutUtf16(items, text, true);
      PutLE(items, 0, 2);  // no creation data
      if (++count > 65535) Fail(line.where, "too many controls");
      continue;
    }
    if (t.quoted) Fail(line.where, "unexpected text");
    if (t.text == "style") style = static_cast<uint32_t>(w.Number(0, UINT32_MAX, "the style")), hasStyle = true;
    else if (t.text == "exstyle") exStyle = static_cast<uint32_t>(w.Number(0, UINT32_MAX, "the extended style"));
    else if (t.text == "rect") readWinRect(w, rect), hasRect = true;
    else if (t.text == "title") title = w.Text("the title");
    else if (t.text == "font") points = w.Number(1, 255, "the point size"), face = w.Text("the face name"), hasFont = true;
    else Fail(line.where, "unknown word " + t.text);
    // Catches words left over after a setting, such as a second setting on the same line. Control
    // lines never get here, as they use up their words and continue the loop.
    if (!w.Done()) Fail(line.where, "one setting a line");
  }
  if (!hasStyle || !hasRect) Fail(where, "a Windows dialog needs its style and rect");
  // The style bit and the font fields after the title go together: a reader looks for the point
  // size and face name only when the bit is set, and would otherwise take them for the first
  // control.
  if (hasFont) style |= kSetFont;
  std::string d;
  PutLE(d, style, 4);
  PutLE(d, exStyle, 4);
  PutLE(d, static_cast<uint32_t>(count), 2);
  for (long v : rect) PutLE(d, static_cast<uint32_t>(v), 2);
  PutLE(d, 0, 2);  // no menu
  PutLE(d, 0, 2);  // the standard dialog class
  PutUtf16(d, title, true);
  if (hasFont) {
    PutLE(d, static_cast<uint32_t>(points), 2);
    PutUtf16(d, face, true);
  }
  if (!items.empty()) {
    // The controls were aligned from the start of items, so items itself must land on a multiple
    // of four for their offsets to hold in the finished template.
    AlignTo4(d);
    d += items;
  }
  return d;
}

std::string CompileWinString(const std::vector<UiLine>& lines, const std::string& where) {
  // The tests run from left to right, so lines[0] and its first word are looked at only once they
  // are known to exist.
  if (lines.size() != 1 || lines[0].toks.size() != 1 || !lines[0].toks[0].quoted) {
    Fail(lines.empty() ? where : lines[0].where, "a 'WSTR' holds one \"string\"");
  }
  const std::vector<uint16_t> units = Utf16Of(lines[0].toks[0].text);
  if (units.size() > 65535) Fail(lines[0].where, "the string is too long");
  std::string d;
  // The length counts UTF-16 units, not bytes, and no terminator follows: "Hi" gives 02 00 48 00
  // 69 00.
  PutLE(d, static_cast<uint32_t>(units.size()), 2);
  for (uint16_t u : units) PutLE(d, u, 2);
  return d;
}

}  // namespace

bool IsUiType(tb::ResType t) {
  return t == tb::FourCC("MENU") || t == tb::FourCC("MBAR") || t == tb::FourCC("CNTL") || t == tb::FourCC("DLOG") ||
         t == tb::FourCC("ALRT") || t == tb::FourCC("DITL") || t == tb::FourCC("WDLG") || t == tb::FourCC("WSTR");
}

// Types that match none of the tests are compiled as 'WSTR', so ask IsUiType first. A new type has
// to be added both there and here.
std::string CompileUi(tb::ResType t, int16_t id, const std::vector<UiLine>& lines, const std::string& where) {
  if (t == tb::FourCC("MENU")) return CompileMenu(id, lines, where);
  if (t == tb::FourCC("MBAR")) return CompileMenuBar(lines, where);
  if (t == tb::FourCC("CNTL")) return CompileControl(lines, where);
  if (t == tb::FourCC("DLOG")) return CompileDialog(id, lines, where);
  if (t == tb::FourCC("ALRT")) return CompileAlert(id, lines, where);
  if (t == tb::FourCC("DITL")) return CompileItemList(lines, where);
  if (t == tb::FourCC("WDLG")) return CompileWinDialog(lines, where);
  return CompileWinString(lines, where);
}

}  // namespace rescomp
