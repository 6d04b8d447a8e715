/*
 * Keeps one symbol block for the default room stamp and rewrites its text record in place for each
 * room. GetRoomSym2D builds the block on first use, has FillRoomStamp put in the room's lines, and
 * then has the box computed from the new text. FillRoomStamp gathers the parameter values, lays
 * them out within the bytes the record already has, and writes the record's counts and extents
 * last. Because the block is shared, an uncopied result holds its text only until the next fill.
 */
#include "library/room_sym2d.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "base/text_measure.h"
#include "database/heap_blocks.h"
#include "database/par_records.h"
#include "database/sym2d_layout.h"
#include "dimensions/dim_texts.h"
#include "library/sym2d_data.h"
#include "plandraw/symbol_data.h"

namespace {

tb::Handle gRoomSym = nullptr;

constexpr double kDefaultStampSize = 3.0;
constexpr double kUpright = 1.5707963267948966;  // the slant of upright letters

// The offset of the first text record of the data, 0 when there is none.
int32_t FirstTextRecord(tb::Handle data) {
  // Records start after the header, so offset 0 can stand for "none". A record length of zero or
  // less ends the walk, which keeps damaged data from looping forever.
  const int32_t size = GetHdlSize(data);
  int32_t at = kSym2DHeaderSize;
  while (at + 8 <= size) {
    const auto kind = static_cast<uint8_t>((*data)[at + 4]);
    if (kind == kSym2DEnd) return 0;
    const int32_t length = CheckSym2DRecord(*data, size, at);
    if (length <= 0) return 0;
    if (kind == kSym2DText) return at;
    at += length;
  }
  return 0;
}

std::string TextValue(tb::Handle list, const char* name) {
  char text[256] = {};
  double value = 0.0;
  if (list == nullptr || *list == nullptr || !GetParValue(list, GetHdlSize(list), name, text, &value)) return {};
  text[sizeof text - 1] = 0;
  return text;
}

// The area with its unit, as the area texts of the plan write it ("20.00 m" and a raised "2").
std::string AreaText(double area) {
  DimStandard standard;
  GetCurDimStandard(&standard);
  Note note;
  std::memset(&note, 0, sizeof note);
  FormatAreaValue(&standard.entries[kDimUseArea], &note, area);
  // strnlen bounds both reads, so a field filled to its last byte needs no terminator.
  std::string text(note.text, strnlen(note.text, sizeof note.text));
  text.append(note.suffix, strnlen(note.suffix, sizeof note.suffix));
  return text;
}

}  // namespace

int16_t FillRoomStamp(tb::Handle data, const Room* room, tb::Handle params, int16_t stampKind) {
  if (data == nullptr || *data == nullptr) return -1;
  Sym2DHold hold(data);
  const int32_t at = FirstTextRecord(data);
  if (at == 0) return -1;
  Sym2DTextRec t;
  std::memcpy(&t, *data + at, sizeof t);
  const int32_t length = CheckSym2DRecord(*data, GetHdlSize(data), at);
  // The record keeps its size: the characters and line starts go into the room it has.
  const int32_t charRoom = t.startsOffset - t.charsOffset;
  const int32_t startsRoom = length - t.startsOffset;
  // Four bytes of line starts are the least that serve one line: its start and the total length,
  // two bytes each.
  if (charRoom <= 0 || startsRoom < 4 || t.charsOffset < static_cast<int32_t>(sizeof t)) return -1;
  // Clearing the whole space keeps a longer text of the previous room from showing behind a
  // shorter one.
  std::memset(*data + at + t.charsOffset, 0, static_cast<size_t>(charRoom));
  std::memset(*data + at + t.startsOffset, 0, static_cast<size_t>(startsRoom));

  // Set only when the list is fetched here, so the KillHandle below never frees the caller's
  // params.
  tb::Handle own = nullptr;
  tb::Handle list = params;
  if (list == nullptr && room != nullptr && room->addPar > 0) {
    int32_t count = 0;
    if (GetAddParMemo(room->addPar, &own, &count, false)) list = own;
  }
  // With a room, its libInd decides and stampKind is ignored.
  const int16_t kind = room != nullptr ? (room->libInd == 0 ? kRoomStampFull : kRoomStampNameOnly) : stampKind;

  double size = kDefaultStampSize;
  {
    char text[256] = {};
    double value = 0.0;
    // A size above 1000 is also refused and leaves the default of 3.0.
    if (list != nullptr && *list != nullptr && GetParValue(list, GetHdlSize(list), "ROOM_LSIZE", text, &value) &&
        value >= 0.0001 && value <= 1000.0) {
      size = value;
    }
  }
  std::vector<std::string> lines;
  auto add = [&lines](std::string s) {
    if (!s.empty()) lines.push_back(std::move(s));
  };
  add(TextValue(list, "ROOM_NAME"));
  if (kind == kRoomStampFull) {
    add(TextValue(list, "ROOM_NUMBER"));
    char text[256] = {};
    double area = 0.0;
    if (list != nullptr && *list != nullptr && GetParValue(list, GetHdlSize(list), "ROOM_AREA", text, &area)) {
      add(AreaText(area));
    }
  }
  // The values are already copied into strings, so nothing below needs the list.
  KillHandle(&own);

  // As many lines as the record holds characters and line starts for. Line starts: 0, the start of
  // each following line, the total length.
  const int32_t maxLines = std::min(startsRoom / 2 - 1, 32766);
  std::string chars;
  // For "Hall" and "12" the characters become "Hall\n12" and the table 0, 5, 7. With no lines it
  // stays a single 0.
  std::vector<int16_t> table{0};
  double lineHeight = 0.0, baseline = 0.0, widest = 0.0;
  MeasureTextLine(t.font, 0, kUpright, size, -1.0, &lineHeight, &baseline);
  for (const std::string& line : lines) {
    const size_t extra = (chars.empty() ? 0 : 1) + line.size();
    // The table has one entry more than the lines taken: 8 bytes of starts allow 3 lines, whose 4
    // entries fill them.
    if (static_cast<int32_t>(table.size()) > maxLines) break;
    if (chars.size() + extra > static_cast<size_t>(charRoom)) continue;  // a later, shorter line may fit
    if (!chars.empty()) {
      chars += '\n';
      // The last entry was the previous line's end; it moves past the newline to become this
      // line's start.
      table.back() = static_cast<int16_t>(chars.size());
    }
    chars += line;
    table.push_back(static_cast<int16_t>(chars.size()));
    widest = std::max(widest, MeasureTextWidth(t.font, 0, kUpright, size, line.c_str()));
  }
  const auto nLines = static_cast<int32_t>(table.size()) - 1;

  std::memcpy(*data + at + t.charsOffset, chars.data(), chars.size());
  std::memcpy(*data + at + t.startsOffset, table.data(), table.size() * sizeof(int16_t));
  t.charCount = static_cast<int32_t>(chars.size());
  t.lineCount = nLines;
  t.startsBytes = static_cast<int32_t>(table.size() * sizeof(int16_t));
  t.size = static_cast<float>(size);
  t.width = static_cast<float>(widest);
  t.height = static_cast<float>(nLines * lineHeight);
  std::memcpy(*data + at, &t, sizeof t);
  return 0;
}

tb::Handle GetRoomSym2D(const Room* room, tb::Handle params, int16_t stampKind, bool copy) {
  if (room == nullptr && params == nullptr) return nullptr;
  if (gRoomSym == nullptr || *gRoomSym == nullptr) {
    KillHandle(&gRoomSym);
    gRoomSym = NewHdl(0);
    // A block that could not be built is dropped, so the next call starts again.
    if (gRoomSym == nullptr || NewSym2DData(gRoomSym, true, true) != 0) {
      KillHandle(&gRoomSym);
      return nullptr;
    }
  }
  if (FillRoomStamp(gRoomSym, room, params, stampKind) != 0) return nullptr;
  // Must follow the fill, which changes the text's width and height.
  CalcSym2DBox(gRoomSym);
  return copy ? CopySym2DData(gRoomSym) : gRoomSym;
}

void DisposeRoomSym2D() { KillHandle(&gRoomSym); }
