// rescomp: compiles the resource text files of resources/<file>/ into one resource file.
//
//   rescomp OUTPUT.rsrc INPUT.txt...
//   rescomp --fork FILE TYPE CREATOR INPUT.txt...
//
// The second form writes the resources into the resource fork of an existing file (its AppleDouble
// side file, replaced whole) and gives the file that Finder type and creator (four characters each).
//
// The text form (UTF-8; texts are stored as Windows-1252):
//
//   # a comment line (a '#' outside quotes also ends a content line; picture rows are never comments)
//   TYPE ID ["name"] [purgeable] [locked] [preload] [protected]
//       content lines, indented
//
// A resource header starts in the first column; TYPE has four characters (shorter ones are padded
// with blanks, so STR is 'STR '; 'quoted' types keep their blanks). Content lines are indented:
//
//   STR#, STRf, MSTR   one "string" per line, item 1 first ("" for an empty item)
//   STR                one "string"
//   TEXT, styl         see rescomp_text.h
//   MENU MBAR CNTL DLOG DITL ALRT WDLG WSTR   readable forms of their own (rescomp_ui.cpp); the id of a
//                      'WSTR' is its string id, 0 to 65535, kept as the 16-bit resource id
//   PICT, vers         a picture from a PNG file or drawn as rows, a version (rescomp_forms.h)
//   'LAY2' 128 "name" {   attribute blocks in the attributes' dump text, up to a line "}"
//                      (rescomp_attrs.h)
//   CURS               16 rows of 16 picture characters, then "hotspot V H"; '.' clear, '#' black,
//                      'o' white, 'x' inverted
//   PAT                8 rows of 8 characters ('#' set, '.' clear); PAT# one or more such groups
//   any other type     typed values, one kind per line:
//                        byte N...  int16 N...  int32 N...  (big-endian)   le16 N...  le32 N...
//                        hex DIGITS...   ostype CODE...   zero COUNT
//                        leostype CODE...   (a four-character code as a little-endian int32, for
//                        records the program reads in its own byte order)
//                        pstr "text" [WIDTH]   cstr "text" [WIDTH]   chars "text" [WIDTH]
//                      (WIDTH pads the field with zero bytes to that size)
//                        invchars "text"   invpicture "file.png"   the text's bytes, or the bytes of a
//                      picture made from the PNG file as a PICT is, each byte b stored as 255 - b (data
//                      that the program keeps inverted and turns back before use)
//
// Strings take the escapes \n \r \t \\ \" and \xHH (a raw byte). Any error names the file and line
// and nothing is written.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/toolbox/files.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/resources.h"
#include "rescomp.h"
#include "rescomp_attrs.h"
#include "rescomp_forms.h"
#include "rescomp_text.h"

namespace rescomp {

[[noreturn]] void Fail(const std::string& where, const std::string& msg) { throw Failure{where + ": " + msg}; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Splits a line into words and quoted strings. Quoted text is converted from UTF-8 to Windows-1252;
// \xHH escapes give raw bytes.
std::vector<Token> Tokenize(const std::string& line, const std::string& where, bool comments) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t') {
      ++i;
      continue;
    }
    if (c == '#' && comments) break;  // a comment runs to the end of the line
    Token t;
    if (c == '"' || c == '\'') {
      t.quoted = true;
      t.quote = c;
      ++i;
      std::string utf8;
      std::string result;
      bool closed = false;
      auto flush = [&]() {
        bool lossy = false;
        result += tb::Utf8ToWin1252(utf8, '?', &lossy);
        if (lossy) Fail(where, "a character of \"" + utf8 + "\" has no Windows-1252 code");
        utf8.clear();
      };
      while (i < line.size()) {
        char d = line[i++];
        if (d == c) {
          closed = true;
          break;
        }
        if (d != '\\') {
          utf8 += d;
          continue;
        }
        if (i >= line.size()) Fail(where, "a backslash ends the line");
        char e = line[i++];
        switch (e) {
          case 'n': utf8 += '\n'; break;
          case 'r': utf8 += '\r'; break;
          case 't': utf8 += '\t'; break;
          case '\\': utf8 += '\\'; break;
          case '"': utf8 += '"'; break;
          case '\'': utf8 += '\''; break;
          case 'x': {
            if (i + 2 > line.size() || HexValue(line[i]) < 0 || HexValue(line[i + 1]) < 0) {
              Fail(where, "\\x needs two hex digits");
            }
            flush();
            result += static_cast<char>(HexValue(line[i]) * 16 + HexValue(line[i + 1]));
            i += 2;
            break;
          }
          default: Fail(where, std::string("unknown escape \\") + e);
        }
      }
      if (!closed) Fail(where, "a quoted text is not closed");
      flush();
      t.text = result;
    } else {
      size_t j = i;
      while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
      t.text = line.substr(i, j - i);
      i = j;
    }
    out.push_back(t);
  }
  return out;
}

long ParseNumber(const std::string& s, long lo, long hi, const std::string& where) {
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(s.c_str(), &end, 0);
  if (s.empty() || *end != 0 || errno != 0) Fail(where, "not a number: " + s);
  if (v < lo || v > hi) Fail(where, "number out of range: " + s);
  return v;
}

tb::ResType ParseType(const Token& t, const std::string& where) {
  std::string s = t.text;
  if (s.empty() || s.size() > 4) Fail(where, "a type has one to four characters: " + s);
  while (s.size() < 4) s += ' ';
  return (tb::ResType{static_cast<unsigned char>(s[0])} << 24) | (tb::ResType{static_cast<unsigned char>(s[1])} << 16) |
         (tb::ResType{static_cast<unsigned char>(s[2])} << 8) | tb::ResType{static_cast<unsigned char>(s[3])};
}

void PutBE(std::string& d, uint32_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) d += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void PutLE(std::string& d, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) d += static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace rescomp

namespace {

using namespace rescomp;

struct Resource {
  tb::ResType type = 0;
  int16_t id = 0;
  bool hasName = false;
  std::string name;
  int16_t attrs = 0;
  std::string data;
  std::vector<std::string> rows;  // picture rows of CURS / PAT / PAT#
  std::vector<UiLine> uiLines;    // content of the types rescomp_ui and rescomp_forms compile
  std::vector<DumpLine> dumpLines;  // an attribute block's lines, when dump is set
  bool dump = false;
  std::string where;
  std::string folder;  // of the text file: the files a resource names lie there
};

std::string TypeText(tb::ResType t) {
  std::string s;
  for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((t >> shift) & 0xFF);
  return s;
}


void PadTo(std::string& d, const std::string& field, size_t start, const std::vector<Token>& toks, size_t widthAt,
           const std::string& where) {
  if (toks.size() <= widthAt) return;
  long width = ParseNumber(toks[widthAt].text, 1, 65535, where);
  if (field.size() > static_cast<size_t>(width)) Fail(where, "text longer than its field of " + toks[widthAt].text);
  d.resize(start + static_cast<size_t>(width), '\0');
}

enum class Kind { kStrList, kCStrList, kStr, kCursor, kPattern, kPatList, kValues };

Kind KindOf(tb::ResType t) {
  if (t == tb::FourCC("STR#")) return Kind::kStrList;
  if (t == tb::FourCC("STRf") || t == tb::FourCC("MSTR")) return Kind::kCStrList;
  if (t == tb::FourCC("STR ")) return Kind::kStr;
  if (t == tb::FourCC("CURS")) return Kind::kCursor;
  if (t == tb::FourCC("PAT ")) return Kind::kPattern;
  if (t == tb::FourCC("PAT#")) return Kind::kPatList;
  return Kind::kValues;
}

void AddContentLine(Resource& r, const std::string& line, const std::string& where, int* items, bool* hotspot) {
  if (IsUiType(r.type) || IsFormType(r.type)) {
    std::vector<Token> toks = Tokenize(line, where);
    if (!toks.empty()) r.uiLines.push_back(UiLine{where, toks});
    return;
  }
  Kind kind = KindOf(r.type);
  if (kind == Kind::kCursor || kind == Kind::kPattern || kind == Kind::kPatList) {
    std::vector<Token> toks = Tokenize(line, where, false);
    if (kind == Kind::kCursor && !toks.empty() && toks[0].text == "hotspot") {
      if (toks.size() != 3) Fail(where, "hotspot V H");
      r.data.clear();
      PutBE(r.data, static_cast<uint32_t>(ParseNumber(toks[1].text, 0, 15, where)), 2);
      PutBE(r.data, static_cast<uint32_t>(ParseNumber(toks[2].text, 0, 15, where)), 2);
      *hotspot = true;
      return;
    }
    if (toks.size() != 1 || toks[0].quoted) Fail(where, "a picture row");
    r.rows.push_back(toks[0].text);
    return;
  }
  std::vector<Token> toks = Tokenize(line, where);
  if (toks.empty()) return;
  if (rescomp::IsTextResType(r.type)) {
    std::vector<rescomp::Word> words;
    for (const Token& t : toks) words.push_back(rescomp::Word{t.quoted, t.text});
    const std::string err = rescomp::AddTextResLine(r.type, words, &r.data);
    if (!err.empty()) Fail(where, err);
    return;
  }
  if (kind == Kind::kStrList || kind == Kind::kCStrList || kind == Kind::kStr) {
    if (toks.size() != 1 || !toks[0].quoted || toks[0].quote != '"') Fail(where, "one \"string\" per line");
    const std::string& s = toks[0].text;
    if (kind == Kind::kCStrList) {
      if (s.size() > 126) Fail(where, "an item holds at most 126 characters");
      if (s.find('\0') != std::string::npos) Fail(where, "an item of a C-string list cannot hold a zero byte");
      r.data += s;
      r.data += '\0';
    } else {
      if (s.size() > 255) Fail(where, "a string holds at most 255 characters");
      if (kind == Kind::kStr && *items > 0) Fail(where, "a 'STR ' resource holds one string");
      r.data += static_cast<char>(s.size());
      r.data += s;
    }
    ++*items;
    return;
  }
  const std::string& what = toks[0].text;
  auto values = [&](int bytes, bool le, long lo, long hi) {
    if (toks.size() < 2) Fail(where, what + " needs values");
    for (size_t i = 1; i < toks.size(); ++i) {
      long v = ParseNumber(toks[i].text, lo, hi, where);
      if (le) PutLE(r.data, static_cast<uint32_t>(v), bytes);
      else PutBE(r.data, static_cast<uint32_t>(v), bytes);
    }
  };
  if (what == "byte") {
    values(1, false, -128, 255);
  } else if (what == "int16") {
    values(2, false, -32768, 65535);
  } else if (what == "int32") {
    values(4, false, INT32_MIN, UINT32_MAX);
  } else if (what == "le16") {
    values(2, true, -32768, 65535);
  } else if (what == "le32") {
    values(4, true, INT32_MIN, UINT32_MAX);
  } else if (what == "hex") {
    std::string digits;
    for (size_t i = 1; i < toks.size(); ++i) digits += toks[i].text;
    if (digits.size() % 2 != 0) Fail(where, "hex needs whole bytes");
    for (size_t i = 0; i < digits.size(); i += 2) {
      int a = HexValue(digits[i]);
      int b = HexValue(digits[i + 1]);
      if (a < 0 || b < 0) Fail(where, "not a hex digit");
      r.data += static_cast<char>(a * 16 + b);
    }
  } else if (what == "ostype") {
    for (size_t i = 1; i < toks.size(); ++i) PutBE(r.data, ParseType(toks[i], where), 4);
  } else if (what == "leostype") {
    for (size_t i = 1; i < toks.size(); ++i) PutLE(r.data, ParseType(toks[i], where), 4);
  } else if (what == "zero") {
    if (toks.size() != 2) Fail(where, "zero COUNT");
    r.data.append(static_cast<size_t>(ParseNumber(toks[1].text, 0, 1 << 20, where)), '\0');
  } else if (what == "pstr" || what == "cstr" || what == "chars") {
    if (toks.size() < 2 || toks.size() > 3 || !toks[1].quoted) Fail(where, what + " \"text\" [WIDTH]");
    const std::string& s = toks[1].text;
    size_t start = r.data.size();
    std::string field;
    if (what == "pstr") {
      if (s.size() > 255) Fail(where, "a pstr holds at most 255 characters");
      field = std::string(1, static_cast<char>(s.size())) + s;
    } else if (what == "cstr") {
      field = s + std::string(1, '\0');
    } else {
      field = s;
    }
    r.data += field;
    PadTo(r.data, field, start, toks, 2, where);
  } else if (what == "invchars" || what == "invpicture") {
    if (toks.size() != 2 || !toks[1].quoted) Fail(where, what + " \"text\"");
    std::string bytes = toks[1].text;
    if (what == "invpicture") {
      const UiLine png{where, {Token{false, 0, "png"}, toks[1]}};
      bytes = CompileForm(tb::FourCC("PICT"), {png}, where, r.folder);
    }
    for (char& c : bytes) c = static_cast<char>(255 - static_cast<unsigned char>(c));
    r.data += bytes;
  } else {
    Fail(where, "unknown value kind: " + what);
  }
}

void FinishResource(Resource& r, int items, bool hotspot) {
  if (r.dump) {
    r.data = CompileAttrDump(r.type, r.dumpLines, r.where);
    return;
  }
  if (IsUiType(r.type)) {
    r.data = CompileUi(r.type, r.id, r.uiLines, r.where);
    return;
  }
  if (IsFormType(r.type)) {
    r.data = CompileForm(r.type, r.uiLines, r.where, r.folder);
    return;
  }
  Kind kind = KindOf(r.type);
  const std::string& where = r.where;
  auto bits = [&](const std::string& row, size_t width, const char* set) {
    if (row.size() != width) Fail(where, "a picture row has " + std::to_string(width) + " characters");
    uint32_t v = 0;
    for (char c : row) {
      if (std::strchr(".#ox", c) == nullptr) Fail(where, std::string("unknown picture character ") + c);
      v = (v << 1) | (std::strchr(set, c) ? 1u : 0u);
    }
    return v;
  };
  switch (kind) {
    case Kind::kStrList: {
      std::string d;
      PutBE(d, static_cast<uint32_t>(items), 2);
      r.data = d + r.data;
      break;
    }
    case Kind::kStr:
      if (items != 1) Fail(where, "a 'STR ' resource holds one string");
      break;
    case Kind::kCursor: {
      if (r.rows.size() != 16 || !hotspot) Fail(where, "a cursor has 16 rows and a hotspot");
      std::string d;
      for (const auto& row : r.rows) PutBE(d, bits(row, 16, "#x"), 2);
      for (const auto& row : r.rows) PutBE(d, bits(row, 16, "#o"), 2);
      r.data = d + r.data;
      break;
    }
    case Kind::kPattern:
    case Kind::kPatList: {
      if (r.rows.empty() || r.rows.size() % 8 != 0) Fail(where, "a pattern has 8 rows");
      if (kind == Kind::kPattern && r.rows.size() != 8) Fail(where, "a 'PAT ' resource holds one pattern");
      std::string d;
      if (kind == Kind::kPatList) PutBE(d, static_cast<uint32_t>(r.rows.size() / 8), 2);
      for (const auto& row : r.rows) d += static_cast<char>(bits(row, 8, "#"));
      r.data = d;
      break;
    }
    default:
      if (rescomp::IsTextResType(r.type)) {
        const std::string err = rescomp::FinishTextRes(r.type, &r.data);
        if (!err.empty()) Fail(where, err);
      }
      break;
  }
}

std::vector<Resource> ParseFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail(path, "cannot be read");
  std::vector<Resource> out;
  std::string line;
  int lineNo = 0;
  int items = 0;
  bool hotspot = false;
  bool open = false;
  bool inDump = false;  // inside an attribute block, up to its closing brace
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string where = path + ":" + std::to_string(lineNo);
    if (inDump) {
      size_t a = line.find_first_not_of(" \t");
      if (a != std::string::npos && line.compare(a, std::string::npos, "}") == 0 &&
          line.find_last_not_of(" \t") == a) {
        inDump = false;
      } else {
        out.back().dumpLines.push_back(DumpLine{where, line});
      }
      continue;
    }
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    if (line[first] == '#') {
      // A comment, except a picture row of a cursor or pattern, which may begin with a set pixel.
      Kind kind = open ? KindOf(out.back().type) : Kind::kValues;
      bool pictureRow = first > 0 && (kind == Kind::kCursor || kind == Kind::kPattern || kind == Kind::kPatList);
      if (!pictureRow) continue;
    }
    if (first > 0) {
      if (!open) Fail(where, "content before any resource header");
      AddContentLine(out.back(), line.substr(first), where, &items, &hotspot);
      continue;
    }
    if (open) FinishResource(out.back(), items, hotspot);
    std::vector<Token> toks = Tokenize(line, where);
    if (toks.size() < 2) Fail(where, "a header is TYPE ID [\"name\"] [attributes]");
    Resource r;
    r.where = where;
    r.type = ParseType(toks[0], where);
    if (IsAttrDumpHeader(toks)) {
      // 'TAG' ID "name" {: the lines up to the closing brace are the block's dump text.
      if (toks.size() > 4) Fail(where, "an attribute block's header is 'TAG' ID \"name\" {");
      r.id = static_cast<int16_t>(ParseNumber(toks[1].text, -32768, 32767, where));
      if (toks.size() == 4) {
        if (!toks[2].quoted || toks[2].quote != '"') Fail(where, "the name of a resource stands in double quotes");
        if (toks[2].text.size() > 255) Fail(where, "a name holds at most 255 characters");
        r.hasName = true;
        r.name = toks[2].text;
      }
      r.dump = true;
      r.folder = ".";
      out.push_back(r);
      open = true;
      inDump = true;
      items = 0;
      hotspot = false;
      continue;
    }
    r.folder = path.rfind('/') == std::string::npos ? "." : path.substr(0, path.rfind('/'));
    const long idMax = r.type == tb::FourCC("WSTR") ? 65535 : 32767;
    r.id = static_cast<int16_t>(static_cast<uint16_t>(ParseNumber(toks[1].text, -32768, idMax, where)));
    for (size_t i = 2; i < toks.size(); ++i) {
      if (toks[i].quoted) {
        if (r.hasName) Fail(where, "two names");
        r.hasName = true;
        r.name = toks[i].text;
        if (r.name.size() > 255) Fail(where, "a name holds at most 255 characters");
      } else if (toks[i].text == "purgeable") {
        r.attrs |= tb::resPurgeable;
      } else if (toks[i].text == "locked") {
        r.attrs |= tb::resLocked;
      } else if (toks[i].text == "preload") {
        r.attrs |= tb::resPreload;
      } else if (toks[i].text == "protected") {
        r.attrs |= tb::resProtected;
      } else {
        Fail(where, "unknown attribute " + toks[i].text);
      }
    }
    out.push_back(r);
    open = true;
    items = 0;
    hotspot = false;
  }
  if (inDump) Fail(out.back().where, "the attribute block is not closed with a line \"}\"");
  if (open) FinishResource(out.back(), items, hotspot);
  return out;
}

}  // namespace

#ifndef MX_RESCOMP_NO_MAIN
namespace {

std::vector<Resource> ParseAll(int first, int argc, char** argv) {
  std::vector<Resource> all;
  for (int i = first; i < argc; ++i) {
    std::vector<Resource> part = ParseFile(argv[i]);
    all.insert(all.end(), part.begin(), part.end());
  }
  for (size_t i = 0; i < all.size(); ++i) {
    for (size_t j = 0; j < i; ++j) {
      if (all[i].type == all[j].type && all[i].id == all[j].id) {
        Fail(all[i].where, "'" + TypeText(all[i].type) + "' " + std::to_string(all[i].id) + " is also defined at " +
                               all[j].where);
      }
    }
  }
  return all;
}

void AddAll(const std::vector<Resource>& all) {
  for (const Resource& r : all) {
    tb::Handle h = tb::NewHandle(static_cast<tb::Size>(r.data.size()));
    if (h == nullptr) Fail(r.where, "out of memory");
    if (!r.data.empty()) std::memcpy(*h, r.data.data(), r.data.size());
    tb::Str255 name;
    tb::CopyCStringToPascal(r.name.c_str(), name);
    if (r.hasName) {
      name[0] = static_cast<unsigned char>(r.name.size());
      std::memcpy(name + 1, r.name.data(), r.name.size());
    }
    tb::AddResource(h, r.type, r.id, r.hasName ? name : nullptr);
    if (tb::ResError() != tb::noErr) Fail(r.where, "cannot be added");
    if (r.attrs) tb::SetResAttrs(h, r.attrs);
  }
}

// rescomp --fork FILE TYPE CREATOR INPUT...
int CompileFork(int argc, char** argv) {
  if (argc < 5 || std::strlen(argv[3]) != 4 || std::strlen(argv[4]) != 4) {
    std::fprintf(stderr, "usage: rescomp --fork FILE TYPE CREATOR INPUT.txt...\n");
    return 2;
  }
  tb::SkipProgramResFiles();
  const std::vector<Resource> all = ParseAll(5, argc, argv);
  const std::string file = argv[2];
  const size_t slash = file.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : file.substr(0, slash));
  const std::string leaf = slash == std::string::npos ? file : file.substr(slash + 1);
  int16_t vRefNum = 0;
  int32_t dirID = 0;
  if (tb::HostPathToDirID(dir, &vRefNum, &dirID) != tb::noErr) Fail(file, "its folder cannot be found");
  tb::Str255 name;
  tb::CopyCStringToPascal(leaf.c_str(), name);
  // A fork left by an earlier build is replaced whole.
  std::remove((dir + "/._" + leaf).c_str());
  tb::HCreateResFile(vRefNum, dirID, name);
  if (tb::ResError() != tb::noErr) Fail(file, "its resource fork cannot be created");
  const int16_t ref = tb::HOpenResFile(vRefNum, dirID, name, tb::fsRdWrPerm);
  if (ref < 0) Fail(file, "its resource fork cannot be opened");
  AddAll(all);
  tb::CloseResFile(ref);
  if (tb::ResError() != tb::noErr) Fail(file, "its resource fork cannot be written");
  tb::FInfo info{};
  tb::HGetFInfo(vRefNum, dirID, name, &info);
  auto code = [](const char* c) {
    return static_cast<uint32_t>(static_cast<unsigned char>(c[0])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(c[1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(c[2])) << 8 | static_cast<unsigned char>(c[3]);
  };
  info.fdType = code(argv[3]);
  info.fdCreator = code(argv[4]);
  if (tb::HSetFInfo(vRefNum, dirID, name, &info) != tb::noErr) Fail(file, "its type cannot be set");
  return 0;
}

int Compile(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--fork") == 0) return CompileFork(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: rescomp OUTPUT.rsrc INPUT.txt...\n");
    return 2;
  }
  tb::SkipProgramResFiles();  // this tool writes resource files; it reads none of the program's
  const std::vector<Resource> all = ParseAll(2, argc, argv);
  std::string out = argv[1];
  size_t slash = out.rfind('/');
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : out.substr(0, slash));
  std::string leaf = slash == std::string::npos ? out : out.substr(slash + 1);
  std::string tmpLeaf = leaf + ".part";
  int16_t vRefNum = 0;
  int32_t dirID = 0;
  if (tb::HostPathToDirID(dir, &vRefNum, &dirID) != tb::noErr) Fail(out, "its folder cannot be found");
  tb::Str255 tmpName;
  tb::Str255 finalName;
  tb::CopyCStringToPascal(tmpLeaf.c_str(), tmpName);
  tb::CopyCStringToPascal(leaf.c_str(), finalName);
  tb::HDelete(vRefNum, dirID, tmpName);
  if (tb::HCreateDataResFile(vRefNum, dirID, tmpName) != tb::noErr) Fail(out, "cannot be created");
  int16_t ref = tb::HOpenDataResFile(vRefNum, dirID, tmpName, tb::fsRdWrPerm);
  if (ref < 0) Fail(out, "cannot be opened");
  AddAll(all);
  tb::CloseResFile(ref);
  if (tb::ResError() != tb::noErr) Fail(out, "cannot be written");
  tb::HDelete(vRefNum, dirID, finalName);
  if (tb::HRename(vRefNum, dirID, tmpName, finalName) != tb::noErr) Fail(out, "cannot be renamed into place");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Compile(argc, argv);
  } catch (const rescomp::Failure& f) {
    std::fprintf(stderr, "rescomp: %s\n", f.text.c_str());
    return 1;
  }
}
#endif
