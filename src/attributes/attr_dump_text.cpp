/*
 * Turns attribute records into lines of resource text by walking their fields in a fixed order,
 * and completes records that were filled from such text. AttrDumpResource cuts a block into
 * records by their leading lengths and hands each with a Writer to WalkAttrRecord, where a Walk
 * takes the common head first and then the part of the record's kind. Walk holds the offsets and
 * counts, while the AttrDumpIO decides what a field becomes. A count is passed to Value before it
 * is read back from the record, because an IO that fills the record puts it there only then. After
 * such a filling walk comes FinishAttrRecord.
 */
#include "attributes/attr_dump_text.h"

#include <cinttypes>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "attributes/attr_layouts.h"

namespace {

constexpr int32_t kHeadName = offsetof(AttrRecHeader, name);
constexpr int32_t kHeadIndex = offsetof(AttrRecHeader, index);
constexpr int32_t kHeadFlags = offsetof(AttrRecHeader, flags);
// The room includes the closing zero, so a name has at most kNameRoom - 1 characters.
constexpr int32_t kNameRoom = sizeof(AttrRecHeader::name);

// Copies the bytes out because a field inside a string's buffer has no guaranteed alignment.
// Nothing is checked here: the caller must know that offset + sizeof(T) lies within rec.
template <typename T>
T Get(const std::string& rec, int32_t offset) {
  T v{};
  std::memcpy(&v, rec.data() + offset, sizeof v);
  return v;
}

// The result is cut at 127 characters, so texts of free length are joined with + instead of being
// passed through here. The attribute makes the compiler check the arguments against the format.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* fmt, ...) {
  char buf[128];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return buf;
}

// A field label with its entry number: "parameter [  0] ", the name padded to width.
std::string Sub(const char* name, int width, int32_t n) {
  // Width 9 gives 9 + 1 + 5 = 15 characters and one blank of padding; width 11 gives 17, which
  // passes the 16 columns and stays unpadded.
  return Format("%-16s", Format("%-*s [%3d]", width, name, static_cast<int>(n)).c_str());
}
// A field label without an entry number, padded as the record's own fields are.
std::string Pad(const char* name) { return Format("%-16s", name); }

// The walk of one kind's record; each returns false as soon as the IO refuses or the record is
// malformed.
class Walk {
 public:
  // Only the pointers are kept, so rec and io must outlive the walk.
  Walk(AttrKind kind, int32_t number, std::string* rec, AttrDumpIO* io)
      : kind_(kind), number_(number), rec_(rec), io_(io) {}

  // The head is walked for any kind before the switch looks at it, so an unknown kind has its head
  // passed to the IO before Bad is called. A layer has no fields beyond the head.
  bool Run() {
    if (!Head()) return false;
    switch (kind_) {
      case kAttrLayer: return true;
      case kAttrLineType: return LineType();
      case kAttrFill: return Fill();
      case kAttrPen: return Pen();
      case kAttrComposite: return Composite();
      case kAttrMaterial: return Material();
      case kAttrCity: return City();
      case kAttrLayerComb: return LayerComb();
      case kAttrDimStandard: return DimStandard();
      case kAttrRoomCat: return RoomCat();
      default: return io_->Bad("not an attribute kind");
    }
  }

 private:
  // These kinds carry the record number in each label and therefore need no opening banner.
  bool Numbered() const { return kind_ == kAttrLayer || kind_ == kAttrPen || kind_ == kAttrCity; }

  // A field of the record: its label as the kind labels it.
  bool F(const char* name, DumpForm form, int32_t offset, int32_t size) {
    // Both forms fill the same 16 columns: 5 for the bracketed number, a blank and 10 for the
    // name, or 16 for the name alone.
    const std::string label = Numbered() ? Format("[%3d] %-10s", static_cast<int>(number_), name) : Format("%-16s", name);
    return V(label, form, offset, size);
  }
  // Room has to come first: it lets a filling IO extend the record and stops a writing one at its
  // end, so Value is not called for bytes that do not exist.
  bool V(const std::string& label, DumpForm form, int32_t offset, int32_t size) {
    return io_->Room(rec_, offset + size) && io_->Value(rec_, label, form, offset, size);
  }
  // Gives the size of the forms that have a fixed one. Text gets 0, since its room depends on the
  // field; text fields must use the F that takes a size.
  static int32_t Width(DumpForm form) {
    switch (form) {
      case DumpForm::kByte: return 1;
      case DumpForm::kShort:
      case DumpForm::kFlags: return 2;
      case DumpForm::kLong:
      case DumpForm::kSingle: return 4;
      case DumpForm::kColour: return 6;
      case DumpForm::kDouble:
      case DumpForm::kPattern: return 8;
      case DumpForm::kText: return 0;
    }
    return 0;
  }
  bool F(const char* name, DumpForm form, int32_t offset) { return F(name, form, offset, Width(form)); }

  bool Head() {
    if (!Numbered()) {
      // Banners are 18 characters wide, as much as a 16-column label with a blank on either side:
      // here 1 + 4 + 1 + 5 + 7 for a number below 1000.
      const std::string rule = "==================";
      if (!io_->Banner(rule) ||
          !io_->Banner(Format(" %-4s [%3u]       ", TagText().c_str(), static_cast<unsigned>(number_))) ||
          !io_->Banner(rule)) {
        return false;
      }
    }
    if (!F("name", DumpForm::kText, kHeadName, kNameRoom) || !F("index", DumpForm::kShort, kHeadIndex)) return false;
    // For the remaining kinds the header's flags get no line, so a walk that fills a record does
    // not set them.
    const bool flags = kind_ == kAttrLayer || kind_ == kAttrFill || kind_ == kAttrMaterial ||
                       kind_ == kAttrLayerComb || kind_ == kAttrDimStandard || kind_ == kAttrRoomCat;
    return !flags || F("flags", DumpForm::kFlags, kHeadFlags);
  }

  std::string TagText() const {
    const uint32_t tag = AttrKindTag(kind_);
    std::string s;
    // The highest byte comes first, so a tag of 0x4C415932 reads LAY2.
    for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((tag >> shift) & 0xFF);
    return s;
  }

  bool LineType() {
    using R = LineTypeRec;
    if (!F("defineScale", DumpForm::kDouble, offsetof(R, defineScale)) ||
        !F("linePeriod", DumpForm::kDouble, offsetof(R, linePeriod)) ||
        !F("lineHeight", DumpForm::kDouble, offsetof(R, lineHeight)) ||
        !F("lineType", DumpForm::kShort, offsetof(R, lineType)) ||
        !F("lineFlags", DumpForm::kShort, offsetof(R, lineFlags))) {
      return false;
    }
    for (int32_t t = 0; t < kLineItemTypes; ++t) {
      // Entries are 4 bytes apart, so type 3 has its offset 12 bytes into longOffs. These values
      // are part of the text and must agree with the items below, which SetLineTypeSums checks
      // later.
      if (!V(Sub("longOffs", 8, t), DumpForm::kLong,
             static_cast<int32_t>(offsetof(R, longOffs)) + 4 * t, 4)) {
        return false;
      }
    }
    if (!F("numberOfLItems", DumpForm::kShort, offsetof(R, numberOfLItems))) return false;
    const int16_t count = Get<int16_t>(*rec_, offsetof(R, numberOfLItems));
    // The upper limit fits the rule that a line type has at most one item of each type. A count of
    // 0 passes here, although SetLineTypeSums wants at least one item.
    if (count < 0 || count > kLineItemTypes) return io_->Bad("numberOfLItems lies outside 0 to 24");
    // Items differ in length and follow each other without gaps, so their position is carried
    // along rather than computed from k.
    int32_t off = sizeof(R);
    for (int16_t k = 0; k < count; ++k) {
      // The first four bytes of an item hold its sum; they get no line, because SetLineTypeSums
      // computes them.
      if (!io_->Banner(Format("=LineItem [%3u]===", static_cast<unsigned>(k))) ||
          !V(Pad("type"), DumpForm::kShort, off + offsetof(LineItem, type), 2) ||
          !V(Pad("numOfParams"), DumpForm::kShort, off + offsetof(LineItem, numOfParams), 2)) {
        return false;
      }
      const int16_t params = Get<int16_t>(*rec_, off + offsetof(LineItem, numOfParams));
      if (params < 1) return io_->Bad("numOfParams is below 1");
      for (int16_t j = 0; j < params; ++j) {
        // The parameters begin 8 bytes into the item, behind the sum, the type and the count.
        if (!V(Sub("parameter", 9, j), DumpForm::kDouble, off + 8 + 8 * j, 8)) return false;
      }
      // An item with 2 parameters takes 8 + 16 = 24 bytes.
      off += 8 + 8 * static_cast<int32_t>(params);
    }
    return true;
  }

  bool Fill() {
    using R = FillRec;
    if (!F("bitPattern", DumpForm::kPattern, offsetof(R, bitPattern)) ||
        !F("hSpac", DumpForm::kDouble, offsetof(R, hSpac)) || !F("hAngle", DumpForm::kDouble, offsetof(R, hAngle)) ||
        !F("hLineNumb", DumpForm::kShort, offsetof(R, hLineNumb))) {
      return false;
    }
    const int16_t lines = Get<int16_t>(*rec_, offsetof(R, hLineNumb));
    // No hatch lines at all is valid; the record then ends with its fixed part.
    if (lines < 0) return io_->Bad("hLineNumb is below 0");
    int32_t off = sizeof(R);
    for (int16_t k = 0; k < lines; ++k) {
      using H = HatchLine;
      if (!io_->Banner(Format("=hLine[%3u]=======", static_cast<unsigned>(k))) ||
          !V(Pad("lFreq"), DumpForm::kDouble, off + offsetof(H, lFreq), 8) ||
          !V(Pad("lDir"), DumpForm::kDouble, off + offsetof(H, lDir), 8) ||
          !V(Pad("lOffset.x"), DumpForm::kSingle, off + offsetof(H, lOffsetX), 4) ||
          !V(Pad("lOffset.y"), DumpForm::kSingle, off + offsetof(H, lOffsetY), 4) ||
          !V(Pad("lPartNumb"), DumpForm::kShort, off + offsetof(H, lPartNumb), 2)) {
        return false;
      }
      const int16_t parts = Get<int16_t>(*rec_, off + offsetof(H, lPartNumb));
      if (parts < 0) return io_->Bad("lPartNumb is below 0");
      // From here off points at the line's part lengths, which directly follow its HatchLine.
      off += sizeof(H);
      // The last labelled field need not reach the end of HatchLine, so room for the whole
      // structure is asked for. This matters most when the line has no parts to extend the record
      // further.
      if (!io_->Room(rec_, off)) return false;
      for (int16_t j = 0; j < parts; ++j) {
        if (!V(Sub("lPartLens", 9, j), DumpForm::kDouble, off + 8 * j, 8)) return false;
      }
      // The next hatch line starts behind the last part length: 3 parts move off by 24 bytes.
      off += 8 * static_cast<int32_t>(parts);
    }
    return true;
  }

  bool Pen() {
    using R = PenRec;
    // The chain stops at the first refusal, and its order is the order of the lines in the text.
    return F("width", DumpForm::kSingle, offsetof(R, width)) && F("rgb", DumpForm::kColour, offsetof(R, rgb)) &&
           F("carousel", DumpForm::kShort, offsetof(R, carousel)) && F("stock", DumpForm::kShort, offsetof(R, stock)) &&
           F("penResID", DumpForm::kShort, offsetof(R, penResID));
  }

  bool Composite() {
    using R = CompositeRec;
    if (!F("totalThick", DumpForm::kSingle, offsetof(R, totalThick)) ||
        !F("nVariation", DumpForm::kShort, offsetof(R, nVariation))) {
      return false;
    }
    const int16_t variations = Get<int16_t>(*rec_, offsetof(R, nVariation));
    if (variations < 0) return io_->Bad("nVariation is below 0");
    for (int16_t v = 0; v < variations; ++v) {
      // Variations have a fixed size, so each position follows from v alone. The two labels below
      // use entry number 0 in every variation, as the banner already tells the variations apart.
      const int32_t at = static_cast<int32_t>(sizeof(R) + sizeof(CompVariation) * v);
      if (!io_->Banner(Format("=cwVar[%3u]=======", static_cast<unsigned>(v))) ||
          !V(Sub("variation", 9, 0), DumpForm::kShort, at + offsetof(CompVariation, variation), 2) ||
          !V(Sub("nSkins", 9, 0), DumpForm::kShort, at + offsetof(CompVariation, nSkins), 2)) {
        return false;
      }
      const int16_t skins = Get<int16_t>(*rec_, at + offsetof(CompVariation, nSkins));
      if (skins < 0 || skins > kMaxSkins) return io_->Bad("nSkins lies outside 0 to 8");
      // All slots are walked whatever nSkins says, because the structure holds them all. With 8
      // slots of five fields, a variation has 40 skin lines even if it uses two skins.
      for (int16_t s = 0; s < kMaxSkins; ++s) {
        using S = SkinSlot;
        const int32_t slot = at + static_cast<int32_t>(offsetof(CompVariation, skins) + sizeof(S) * s);
        if (!V(Sub("fillID", 9, s), DumpForm::kShort, slot + offsetof(S, fillID), 2) ||
            !V(Sub("fillPen", 9, s), DumpForm::kShort, slot + offsetof(S, fillPen), 2) ||
            !V(Sub("framePen", 9, s), DumpForm::kShort, slot + offsetof(S, framePen), 2) ||
            !V(Sub("flagBits", 9, s), DumpForm::kShort, slot + offsetof(S, flagBits), 2) ||
            !V(Sub("fillThick", 9, s), DumpForm::kSingle, slot + offsetof(S, fillThick), 4)) {
          return false;
        }
      }
      if (!io_->Room(rec_, at + static_cast<int32_t>(sizeof(CompVariation)))) return false;
    }
    return true;
  }

  bool Material() {
    using R = MaterialRec;
    // The closing Room asks for the whole MaterialRec, so that a filled record gets its full
    // length even if bytes without a label follow rotAng.
    return F("mtype", DumpForm::kShort, offsetof(R, mtype)) &&
           F("surfaceRGB", DumpForm::kColour, offsetof(R, surfaceRGB)) &&
           F("ambientPc", DumpForm::kShort, offsetof(R, ambientPc)) &&
           F("diffusePc", DumpForm::kShort, offsetof(R, diffusePc)) &&
           F("specularPc", DumpForm::kShort, offsetof(R, specularPc)) &&
           F("transpPc", DumpForm::kShort, offsetof(R, transpPc)) && F("shine", DumpForm::kShort, offsetof(R, shine)) &&
           F("transpAtt", DumpForm::kShort, offsetof(R, transpAtt)) &&
           F("specularRGB", DumpForm::kColour, offsetof(R, specularRGB)) &&
           F("emissionRGB", DumpForm::kColour, offsetof(R, emissionRGB)) &&
           F("emissionAtt", DumpForm::kShort, offsetof(R, emissionAtt)) && F("ifill", DumpForm::kShort, offsetof(R, ifill)) &&
           F("texName", DumpForm::kText, offsetof(R, texName), sizeof(R::texName)) &&
           F("texStatus", DumpForm::kShort, offsetof(R, texStatus)) &&
           F("fillCol", DumpForm::kShort, offsetof(R, fillCol)) && F("xSize", DumpForm::kDouble, offsetof(R, xSize)) &&
           F("ySize", DumpForm::kDouble, offsetof(R, ySize)) && F("rotAng", DumpForm::kDouble, offsetof(R, rotAng)) &&
           io_->Room(rec_, sizeof(R));
  }

  bool City() {
    using R = CityRec;
    return F("latitude", DumpForm::kShort, offsetof(R, latitude)) &&
           F("longitude", DumpForm::kShort, offsetof(R, longitude)) && F("zone", DumpForm::kShort, offsetof(R, zone)) &&
           io_->Room(rec_, sizeof(R));
  }

  bool LayerComb() {
    using R = LayerCombRec;
    // The entries start at sizeof(R), so the fixed part must be complete before the first of them
    // is reached, also when lNumb is 0.
    if (!F("lNumb", DumpForm::kShort, offsetof(R, lNumb)) || !io_->Room(rec_, sizeof(R))) return false;
    const int16_t n = Get<int16_t>(*rec_, offsetof(R, lNumb));
    if (n < 0) return io_->Bad("lNumb is below 0");
    for (int16_t e = 0; e < n; ++e) {
      const int32_t at = static_cast<int32_t>(sizeof(R) + sizeof(LayerCombEntry) * e);
      if (!V(Sub("lInd", 6, e), DumpForm::kShort, at + offsetof(LayerCombEntry, lInd), 2) ||
          !V(Sub("lFlags", 6, e), DumpForm::kFlags, at + offsetof(LayerCombEntry, lFlags), 2) ||
          !io_->Room(rec_, at + static_cast<int32_t>(sizeof(LayerCombEntry)))) {
        return false;
      }
    }
    return true;
  }

  bool DimStandard() {
    using R = DimStdRec;
    // The record has no count: it holds kDimStdEntries entries, and all of them are walked.
    for (int16_t e = 0; e < kDimStdEntries; ++e) {
      const int32_t at = static_cast<int32_t>(offsetof(R, entries) + sizeof(DimStdEntry) * e);
      using E = DimStdEntry;
      if (!V(Sub("norm", 11, e), DumpForm::kShort, at + offsetof(E, norm), 2) ||
          !V(Sub("roundInch", 11, e), DumpForm::kShort, at + offsetof(E, roundInch), 2) ||
          !V(Sub("lenDecimals", 11, e), DumpForm::kShort, at + offsetof(E, lenDecimals), 2) ||
          !V(Sub("show0Whole", 11, e), DumpForm::kByte, at + offsetof(E, show0Whole), 1) ||
          !V(Sub("show0Inch", 11, e), DumpForm::kByte, at + offsetof(E, show0Inch), 1) ||
          !V(Sub("showSmall5", 11, e), DumpForm::kByte, at + offsetof(E, showSmall5), 1)) {
        return false;
      }
    }
    return F("angleFormat", DumpForm::kShort, offsetof(R, angleFormat)) &&
           F("angleDecimals", DumpForm::kShort, offsetof(R, angleDecimals)) &&
           F("angleAccuracy", DumpForm::kShort, offsetof(R, angleAccuracy)) && io_->Room(rec_, sizeof(R));
  }

  bool RoomCat() {
    using R = RoomCatRec;
    if (!F("catCode", DumpForm::kText, offsetof(R, catCode), sizeof(R::catCode)) ||
        !F("stampName", DumpForm::kText, offsetof(R, stampName), sizeof(R::stampName)) ||
        !F("rgb", DumpForm::kColour, offsetof(R, rgb)) || !io_->Room(rec_, sizeof(R))) {
      return false;
    }
    constexpr int32_t kParamHead = sizeof(RoomCatParam);
    int32_t off = sizeof(R);
    // No count is stored for the parameters; the IO tells whether another follows, a writer from
    // the bytes left and a reader from its own source.
    for (int32_t k = 0; io_->MoreParams(*rec_, off); ++k) {
      if (!V(Sub("par_dataLen", 11, k), DumpForm::kLong, off + offsetof(RoomCatParam, par_dataLen), 4)) return false;
      // The length is read at off itself, which relies on par_dataLen being the first field of
      // RoomCatParam.
      const int32_t len = Get<int32_t>(*rec_, off);
      // The entry's own fields and at least the zero of its variable name lie inside it.
      if (len < kParamHead + 1 || len > (1 << 20)) return io_->Bad("par_dataLen does not fit its entry");
      // The whole entry gets its room before its fields are walked, so the text fields below can
      // be given all the bytes up to its end.
      if (!io_->Room(rec_, off + len)) return false;
      if (!V(Sub("par_dataTyp", 11, k), DumpForm::kShort, off + offsetof(RoomCatParam, par_dataTyp), 2) ||
          !V(Sub("par_value", 11, k), DumpForm::kDouble, off + offsetof(RoomCatParam, par_value), 8) ||
          !V(Sub("par_qzlVar", 11, k), DumpForm::kText, off + kParamHead, len - kParamHead)) {
        return false;
      }
      // Only a text parameter has a second text, which starts right behind the zero of the
      // variable name.
      if (Get<int16_t>(*rec_, off + offsetof(RoomCatParam, par_dataTyp)) == kRoomParamText) {
        const char* var = rec_->data() + off + kParamHead;
        // With 10 bytes behind the fields and the name "abc", used is 4 and par_str gets the other
        // 6. A name without a zero gives 10 + 1 = 11 and is turned away by the next check.
        const int32_t used = static_cast<int32_t>(strnlen(var, static_cast<size_t>(len - kParamHead))) + 1;
        if (used >= len - kParamHead) return io_->Bad("par_dataLen leaves no room for par_str");
        if (!V(Sub("par_str", 11, k), DumpForm::kText, off + kParamHead + used, len - kParamHead - used)) return false;
      }
      // Entries are chained by their stored length, not by the length of their texts, so spare
      // bytes at the end of an entry are skipped.
      off += len;
    }
    return true;
  }

  AttrKind kind_;
  int32_t number_;
  // The string is kept rather than its data pointer, because an IO may extend it and so move its
  // buffer.
  std::string* rec_;
  AttrDumpIO* io_;
};

// A real with 16 significant digits, or 17 where 16 would not read back as the same value.
std::string Real(double v, int digits) {
  std::string s = Format("%.*G", digits, v);
  // The sum 0.1 + 0.2 prints as 0.3 with 16 digits, which reads back as another value, so it is
  // written as 0.30000000000000004.
  if (digits == 16 && std::strtod(s.c_str(), nullptr) != v) s = Format("%.17G", v);
  return s;
}

// Appends each banner and value to out_ as a line and leaves the record unchanged. Room and
// MoreParams merely compare offsets with the record's size, and Bad drops its reason, so the
// caller learns only that the walk failed.
class Writer : public AttrDumpIO {
 public:
  explicit Writer(std::string* out) : out_(out) {}
  bool Banner(const std::string& text) override {
    *out_ += "/*" + text + "*/\r\n";
    return true;
  }
  bool Value(std::string* rec, const std::string& label, DumpForm form, int32_t offset, int32_t size) override {
    const char* p = rec->data() + offset;
    std::string v;
    switch (form) {
      // The search for the zero ends at the field's room, so a text that fills its field
      // completely is still read within bounds.
      case DumpForm::kText: v = QuoteDumpText(std::string(p, strnlen(p, static_cast<size_t>(size)))); break;
      // The bits are shown unsigned: a stored -1 appears as 65535.
      case DumpForm::kShort: v = Format("%hu", Get<uint16_t>(*rec, offset)); break;
      case DumpForm::kFlags: v = Format("0x%04hX", Get<uint16_t>(*rec, offset)); break;
      case DumpForm::kLong: v = Format("%" PRIu32, Get<uint32_t>(*rec, offset)); break;
      case DumpForm::kByte: v = Format("%hu", static_cast<unsigned short>(Get<uint8_t>(*rec, offset))); break;
      case DumpForm::kDouble: v = Real(Get<double>(*rec, offset), 16); break;
      // The check for reading back is made on the widened value, so a float of 0.1 is written as
      // 0.10000000149011612.
      case DumpForm::kSingle: v = Real(static_cast<double>(Get<float>(*rec, offset)), 16); break;
      case DumpForm::kColour:
        v = Format("%hu %hu %hu", Get<uint16_t>(*rec, offset), Get<uint16_t>(*rec, offset + 2),
                   Get<uint16_t>(*rec, offset + 4));
        break;
      case DumpForm::kPattern:
        // The bytes appear in memory order, with a blank before all but the first.
        for (int i = 0; i < 8; ++i) v += Format(i == 0 ? "0x%02hX" : " 0x%02hX", static_cast<unsigned short>(Get<uint8_t>(*rec, offset + i)));
        break;
    }
    *out_ += "/* " + label + " */ " + v + "\r\n";
    return true;
  }
  bool Room(std::string* rec, int32_t end) override { return end >= 0 && static_cast<size_t>(end) <= rec->size(); }
  bool MoreParams(const std::string& rec, int32_t offset) override {
    // Fewer bytes left than one RoomCatParam count as the end of the list, not as an error.
    return rec.size() >= static_cast<size_t>(offset) + sizeof(RoomCatParam);
  }
  bool Bad(const std::string&) override { return false; }

 private:
  std::string* out_;
};

}  // namespace

bool WalkAttrRecord(AttrKind kind, int32_t number, std::string* rec, AttrDumpIO* io) {
  if (rec == nullptr || io == nullptr) return false;
  return Walk(kind, number, rec, io).Run();
}

// Both rec and why must point to strings, as they are used without a null check. The record may
// already have been changed when false is returned.
bool FinishAttrRecord(AttrKind kind, std::string* rec, std::string* why) {
  if (AttrKindTag(kind) == 0) {
    *why = "not an attribute kind";
    return false;
  }
  // A record that ends early is extended with zeros to the least length of its kind; a longer one
  // keeps its size.
  if (rec->size() < static_cast<size_t>(AttrMinLength(kind))) rec->resize(static_cast<size_t>(AttrMinLength(kind)), '\0');
  // A result equal to kNameRoom means that the field holds no zero, which the next line refuses
  // together with an empty name.
  const size_t nameLen = strnlen(rec->data() + kHeadName, kNameRoom);
  if (nameLen == 0 || nameLen >= static_cast<size_t>(kNameRoom)) {
    *why = "a name has 1 to 31 characters";
    return false;
  }
  if (Get<int16_t>(*rec, kHeadIndex) < 1) {
    *why = "an index is 1 or more";
    return false;
  }
  AttrRecHeader head;
  std::memcpy(&head, rec->data(), sizeof head);
  head.length = static_cast<int32_t>(rec->size());
  head.modTime = 0;
  // The checksum field is zero in the record while CalcAttrChecksum runs below.
  head.checkSum = 0;
  head.version = kind == kAttrDimStandard ? kDimStdRecVersion : kAttrRecVersion;
  std::memcpy(rec->data(), &head, sizeof head);
  // The sums need the length written just above, since LineTypeSums reads it from the record. They
  // also change bytes of the record, so they must be in place before the checksum is taken.
  if (kind == kAttrLineType && !SetLineTypeSums(rec->data())) {
    *why = "the line items do not match longOffs (each type once, at the offset longOffs gives it)";
    return false;
  }
  head.checkSum = CalcAttrChecksum(rec->data());
  std::memcpy(rec->data(), &head, sizeof head);
  return true;
}

bool AttrDumpResource(AttrKind kind, int16_t id, const std::string& resName, const char* block, int32_t size,
                      bool last, std::string* out) {
  const uint32_t tag = AttrKindTag(kind);
  // An empty block may be null; it yields just the opening line and the closing brace.
  if (tag == 0 || out == nullptr || size < 0 || (size > 0 && block == nullptr)) return false;
  // The text is collected here and reaches out only after the last record, so a failure leaves out
  // as it was.
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) text += static_cast<char>((tag >> shift) & 0xFF);
  text = "'" + text + "' " + Format("%hd ", id) + QuoteDumpText(resName) + " {\r\n";
  int32_t off = 0;
  for (int32_t number = 0; off < size; ++number) {
    int32_t length = 0;
    if (size - off < kAttrHeadSize) return false;
    std::memcpy(&length, block + off, sizeof length);
    // The length must cover the kind's fixed part and stay within the block, so the copy below
    // cannot read past its end.
    if (length < AttrMinLength(kind) || length > size - off) return false;
    if (number > 0) text += "\r\n";
    // The walk takes a string it may write to, so it gets a copy and the block stays untouched.
    std::string rec(block + off, static_cast<size_t>(length));
    Writer writer(&text);
    if (!WalkAttrRecord(kind, number, &rec, &writer)) return false;
    off += length;
  }
  text += last ? "}\r\n" : "}\r\n\r\n";
  *out += text;
  return true;
}

std::string QuoteDumpText(const std::string& text) {
  std::string s = "\"";
  for (const char c : text) {
    // Where char is signed, a byte such as 0xE9 would be negative and pass for a control
    // character; as unsigned it is copied unchanged.
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      s += '\\';
      s += c;
    } else if (u < 0x20) {
      // A tab, for example, becomes \x09, always with two digits.
      s += Format("\\x%02X", static_cast<unsigned>(u));
    } else {
      s += c;
    }
  }
  return s + "\"";
}

// Searches the kinds through AttrKindTag, so there is no second table of tags to keep in step.
AttrKind AttrKindOfTag(uint32_t tag) {
  for (AttrKind k = 1; k <= kAttrKindCount; ++k) {
    if (AttrKindTag(k) == tag) return k;
  }
  return 0;
}
