// rescomp_pict: pictures from PNG files and version resources (see rescomp_forms.h).
#include <png.h>

#include <cstring>
#include <map>
#include <vector>

#include "platform/emulation/dib_pictures.h"
#include "platform/toolbox/memory.h"
#include "rescomp_forms.h"

namespace rescomp {
namespace {

// The picture: the header, the 40-byte bitmap header, the rows from the bottom up. top holds the
// rows from the top down, three bytes per pixel in blue, green, red order.
std::string DIBPicture(uint32_t w, uint32_t h, const std::vector<uint8_t>& top, const std::string& at) {
  // Bitmap rows are padded to a multiple of four bytes: 5 pixels need 15 bytes, and (15 + 3) / 4 *
  // 4 gives 16.
  const size_t stride = (static_cast<size_t>(w) * 3 + 3) / 4 * 4;
  const size_t pixels = stride * h;
  // The positive height marks the rows as running from the bottom up, which the copy loop below
  // must match. 2835 pixels per metre is about 72 per inch.
  const w32::BITMAPINFOHEADER info{static_cast<uint32_t>(emu::kDIBInfoSize), static_cast<int32_t>(w),
                                   static_cast<int32_t>(h), 1, 24, w32::BI_RGB, static_cast<uint32_t>(pixels),
                                   2835, 2835, 0, 0};
  const auto size = static_cast<tb::Size>(emu::kDIBPictValue + pixels);
  // Cleared memory matters: the copy loop skips the padding at the row ends, which must be zero
  // for the same input to give the same bytes.
  tb::Handle pict = tb::NewHandleClear(size);
  if (pict == nullptr) Fail(at, "out of memory");
  std::memcpy(*pict + emu::kPictHeaderSize, &info, sizeof info);
  for (uint32_t y = 0; y < h; ++y) {
    // The source rows are packed without padding while the target rows are stride apart. With h =
    // 3, y = 0 copies source row 2, the lowest one.
    std::memcpy(*pict + emu::kDIBPictValue + stride * y, top.data() + static_cast<size_t>(h - 1 - y) * w * 3, w * 3);
  }
  const bool made = emu::SetDIBPictureHeader(pict, emu::kDIBPictValue) != 0;
  std::string data;
  // The bytes are copied out before the handle is disposed of, and Fail waits until after that
  // because it throws.
  if (made) data.assign(*pict, static_cast<size_t>(size));
  tb::DisposeHandle(pict);
  if (!made) Fail(at, "the picture header cannot be made");
  return data;
}

// Reads the file through libpng's simplified interface: begin fills in the size, and finish
// decodes into a buffer supplied here. CompilePicture has already made sure of exactly one quoted
// name. A name starting with a slash is used as it is; others are taken from folder.
std::string CompilePng(const UiLine& line, const std::string& folder) {
  const std::string& file = line.toks[1].text;
  const std::string path = !file.empty() && file[0] == '/' ? file : folder + "/" + file;
  const std::string& at = line.where;
  png_image image;
  // libpng requires the structure to be zeroed and its version set before the first call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    Fail(at, "cannot read the PNG file " + path + ": " + image.message);
  }
  // This format has no alpha and stores blue first, the order DIBPicture expects, so the decoded
  // bytes need no swapping.
  image.format = PNG_FORMAT_BGR;
  const uint32_t w = image.width, h = image.height;
  if (w == 0 || h == 0 || w > static_cast<uint32_t>(emu::kMaxDIBSide) || h > static_cast<uint32_t>(emu::kMaxDIBSide)) {
    png_image_free(&image);
    Fail(at, "a picture is at most 32767 pixels wide and high: " + path);
  }
  // The limit on the sides is not enough alone: 32767 x 32767 pixels make 98304 * 32767 =
  // 3221127168 bytes, beyond a signed 32-bit size. The row length is computed as in DIBPicture,
  // and the check precedes the large allocation.
  const size_t pixels = (static_cast<size_t>(w) * 3 + 3) / 4 * 4 * h;
  if (pixels > 0x7FFFFFFF - static_cast<size_t>(emu::kDIBPictValue)) {
    png_image_free(&image);
    Fail(at, "the picture is too large: " + path);
  }
  std::vector<uint8_t> top(static_cast<size_t>(w) * 3 * h);
  // The background on which libpng blends transparent pixels, since the output format drops alpha.
  png_color white{255, 255, 255};
  if (!png_image_finish_read(&image, &white, top.data(), static_cast<png_int_32>(w * 3), nullptr)) {
    const std::string msg = image.message;
    png_image_free(&image);
    Fail(at, "cannot read the PNG file " + path + ": " + msg);
  }
  return DIBPicture(w, h, top, at);
}

// The colours of the picture characters that need no colour line (see rescomp_forms.h).
std::map<char, uint32_t> DefaultPictureKey() {
  // Values are 0xRRGGBB.
  return {{'.', 0xFFFFFF}, {'w', 0xFFFFFE}, {'k', 0x000000}, {'g', 0x808080}, {'l', 0xC0C0C0},
          {'r', 0xC02020}, {'b', 0x2040C0}, {'y', 0xF0C800}, {'o', 0xB06030}, {'c', 0x00A0C8},
          {'v', 0x008000}};
}

// Works in two passes: the lines are checked and collected first, then the pixels are made, once
// the width, height and colours are settled.
std::string CompileRows(const std::vector<UiLine>& lines, const std::string& where) {
  std::map<char, uint32_t> key = DefaultPictureKey();
  std::vector<std::string> rows;
  for (const UiLine& line : lines) {
    const std::vector<Token>& t = line.toks;
    if (t[0].text == "colour" && t.size() == 3 && t[1].text.size() == 1 && !t[1].quoted && t[2].text.size() == 6) {
      // Rows are checked against the key as they arrive but coloured only at the end, so a later
      // colour line would also change rows already read.
      if (!rows.empty()) Fail(line.where, "colour lines come before the rows");
      const long rgb = ParseNumber("0x" + t[2].text, 0, 0xFFFFFF, line.where);
      // Assignment also replaces a built-in colour: after "colour k 202020", k is dark gray in
      // this picture.
      key[t[1].text[0]] = static_cast<uint32_t>(rgb);
    } else if (t[0].text == "row" && t.size() == 2 && !t[1].quoted) {
      // The first row sets the width for the others.
      if (!rows.empty() && t[1].text.size() != rows[0].size()) {
        Fail(line.where, "every row of a picture has " + std::to_string(rows[0].size()) + " characters");
      }
      if (t[1].text.size() > 256) Fail(line.where, "a picture row holds at most 256 characters");
      for (char c : t[1].text) {
        // Refusing unknown characters here matters for the pixel loop, where key[c] would silently
        // add a missing one as 0, which is black.
        if (key.find(c) == key.end()) Fail(line.where, std::string("no colour for the picture character ") + c);
      }
      rows.push_back(t[1].text);
      if (rows.size() > 256) Fail(line.where, "a picture drawn as rows has at most 256 rows");
    } else {
      Fail(line.where, "a picture drawn as rows has colour C RRGGBB lines, then row lines");
    }
  }
  if (rows.empty()) Fail(where, "a picture drawn as rows has at least one row");
  const auto w = static_cast<uint32_t>(rows[0].size());
  const auto h = static_cast<uint32_t>(rows.size());
  std::vector<uint8_t> top;
  top.reserve(static_cast<size_t>(w) * 3 * h);
  for (const std::string& row : rows) {
    for (char c : row) {
      const uint32_t rgb = key[c];
      // The lowest byte is blue and goes first: 'y', 0xF0C800, becomes 00 C8 F0.
      top.push_back(static_cast<uint8_t>(rgb & 0xFF));
      top.push_back(static_cast<uint8_t>((rgb >> 8) & 0xFF));
      top.push_back(static_cast<uint8_t>((rgb >> 16) & 0xFF));
    }
  }
  // No size check is needed as for a PNG: 256 x 256 pixels are 196608 bytes at most.
  return DIBPicture(w, h, top, where);
}

// The first word of the first line chooses the form; anything but png is handed to CompileRows,
// which reports lines it does not know.
std::string CompilePicture(const std::vector<UiLine>& lines, const std::string& where, const std::string& folder) {
  if (lines.empty()) Fail(where, "a picture is one line png \"file.png\", or colour and row lines");
  if (lines[0].toks[0].text != "png") return CompileRows(lines, where);
  if (lines.size() != 1 || lines[0].toks.size() != 2 || !lines[0].toks[1].quoted) {
    Fail(lines[0].where, "a picture is one line: png \"file.png\"");
  }
  return CompilePng(lines[0], folder);
}

std::string CompileVersion(const std::vector<UiLine>& lines, const std::string& where) {
  // The -1 values mark what must be given, as no accepted number is negative. Minor, bug and
  // revision may stay 0.
  long major = -1, minor = 0, bug = 0, stage = -1, revision = 0, region = -1;
  std::string shortText, longText;
  bool haveShort = false, haveLong = false;
  for (const UiLine& line : lines) {
    const std::vector<Token>& t = line.toks;
    const std::string& key = t[0].text;
    if (key == "version" && t.size() == 2) {
      const std::string& v = t[1].text;
      const size_t a = v.find('.');
      const size_t b = a == std::string::npos ? std::string::npos : v.find('.', a + 1);
      // For 5.1.4, a is 1 and b is 3, giving the parts 5, 1 and 4. Without a dot, substr takes the
      // whole text and the other two parts keep their values.
      major = ParseNumber(v.substr(0, a), 0, 99, line.where);
      if (a != std::string::npos) {
        minor = ParseNumber(v.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1), 0, 9, line.where);
      }
      if (b != std::string::npos) bug = ParseNumber(v.substr(b + 1), 0, 9, line.where);
    } else if (key == "stage" && t.size() == 3) {
      static const std::map<std::string, long> kStages = {
          {"development", 0x20}, {"alpha", 0x40}, {"beta", 0x60}, {"release", 0x80}};
      const auto it = kStages.find(t[1].text);
      if (it == kStages.end()) Fail(line.where, "stage development|alpha|beta|release REVISION");
      stage = it->second;
      revision = ParseNumber(t[2].text, 0, 255, line.where);
    } else if (key == "region" && t.size() == 2) {
      region = ParseNumber(t[1].text, 0, 32767, line.where);
    } else if ((key == "short" || key == "long") && t.size() == 2 && t[1].quoted) {
      // The length is written as a single byte below, so 255 is the most it can express.
      if (t[1].text.size() > 255) Fail(line.where, "a version text holds at most 255 characters");
      (key == "short" ? shortText : longText) = t[1].text;
      (key == "short" ? haveShort : haveLong) = true;
    } else {
      Fail(line.where, "unknown line of a version: " + key);
    }
  }
  // Separate flags for the texts let an empty short or long text count as given.
  if (major < 0 || stage < 0 || region < 0 || !haveShort || !haveLong) {
    Fail(where, "a version needs version, stage, region, short and long");
  }
  std::string d;
  // One decimal digit goes into each half byte: major 12 becomes 0x12, and 5.1.4 gives the bytes
  // 05 14. The ranges checked above keep each digit within its half.
  d += static_cast<char>(((major / 10) << 4) | (major % 10));
  d += static_cast<char>((minor << 4) | bug);
  d += static_cast<char>(stage);
  d += static_cast<char>(revision);
  PutBE(d, static_cast<uint32_t>(region), 2);
  // Each text follows its length byte, without a closing zero: "5.1" becomes 03 35 2E 31.
  d += static_cast<char>(shortText.size());
  d += shortText;
  d += static_cast<char>(longText.size());
  d += longText;
  return d;
}

}  // namespace

bool IsFormType(tb::ResType t) { return t == tb::FourCC("PICT") || t == tb::FourCC("vers"); }

std::string CompileForm(tb::ResType t, const std::vector<UiLine>& lines, const std::string& where,
                        const std::string& folder) {
  // Whatever is not PICT is compiled as a version, so callers must ask IsFormType first.
  return t == tb::FourCC("PICT") ? CompilePicture(lines, where, folder) : CompileVersion(lines, where);
}

}  // namespace rescomp
