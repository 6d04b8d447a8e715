// The DXF add-on: writes the plans the program hands it as DXF text of version 12 and reads DXF text
// files (what R12 and R2000 files hold for a drawing) for the program. Built against the published
// add-on header alone; it reaches the document only through the environment's file slots.
//
// Writing: the table entries of each kind are kept until the tables section ends, then written as
// one table per kind; blocks are numbered from 1 in the order they are begun; an entity names its
// layer and line type by the entry numbers the tables gave.
#include <ctype.h>
#include <math.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include <deque>
#include <string>
#include <unordered_set>
#include <vector>

#include "dxf_format.h"
#include "murvidax_addon.h"

namespace {

constexpr int16_t kFailed = -1111;
constexpr int16_t kWriteFailed = -5057;
constexpr int16_t kTemplateUnread = -5050;   // the template file cannot be read
constexpr int16_t kTemplateDamaged = -5059;  // the template is not a DXF drawing that can be used
constexpr int32_t kMaxReadSize = 256 * 1024 * 1024;  // a larger file is refused before it is read
constexpr double kPi = 3.14159265358979323846;

// The environment record of the load: the host's record lives only for the call of SetMXEnvAddrs,
// so the add-on keeps a copy.
AddOnEnvRec gEnvCopy;
const AddOnEnvRec* gEnv = nullptr;

struct Export {
  int16_t document = 0;
  int16_t result = 0;
  double unitSize = 1.0;
  dxf::Writer out;
  std::vector<DXFTableEntry> tables[8];  // by kind 30 ... 37
  std::vector<std::string> layers, lineTypes, blocks;  // entry and block numbers to names
  std::unordered_set<std::string> blockNames;           // the names of the blocks written
  int16_t section = 0;
  int32_t handle = 0;
  // The text styles: one per font the host names before it lists them (a deque keeps the records
  // where ExchGetStyle pointed the host, which stores their entry numbers into them).
  std::deque<DXFStyleRec> styles;
  bool stylesListed = false;
  // The template drawing, and the numbers of its blocks copied into the file (by name).
  bool withTemplate = false;
  dxf::Drawing templ;
  std::vector<std::pair<std::string, int32_t>> templateBlocks;
  bool inBlock = false;
};
Export* gExport = nullptr;

struct Import {
  std::string text;
  dxf::Drawing drawing;
  const DXFReadTable* table = nullptr;
};
Import* gImport = nullptr;

void Log(const char* text, bool alert) {
  if (gEnv != nullptr && gEnv->AddOnLogLine != nullptr) gEnv->AddOnLogLine(text, alert ? 1 : 0, alert ? 1 : 0);
}

std::string Name(const char* s, size_t room) { return std::string(s, strnlen(s, room)); }

std::string NameOf(const std::vector<std::string>& names, int n, const char* fallback) {
  return n >= 0 && static_cast<size_t>(n) < names.size() ? names[static_cast<size_t>(n)] : fallback;
}

// The entity head: name, layer, line type and colour.
void Head(const char* name, const DXFEntity& e) {
  dxf::Writer& w = gExport->out;
  w.Str(0, name);
  w.Str(8, NameOf(gExport->layers, e.layer, "0"));
  if (e.lineType == -4 || e.lineType == -1 || e.lineType == -3) {
    // -1 by layer and -3 continuous need no group; -4 by block.
    if (e.lineType == -4) w.Str(6, "BYBLOCK");
  } else if (e.lineType > 0) {
    const std::string lt = NameOf(gExport->lineTypes, e.lineType, "CONTINUOUS");
    if (lt != "CONTINUOUS") w.Str(6, lt);
  }
  if (e.colour != 256) w.Int(62, e.colour);
}

double Deg(double radians) {
  double d = radians * 180.0 / kPi;
  d = fmod(d, 360.0);
  if (d < 0.0) d += 360.0;
  return d;
}

void PutText(const char* name, const DXFEntity& e) {
  dxf::Writer& w = gExport->out;
  const DXFTextData& t = e.u.text;
  Head(name, e);
  w.Point(10, t.ins[0], t.ins[1], t.ins[2]);
  w.Num(40, t.height > 0.0 ? t.height : 1.0);
  w.Str(1, Name(t.text, sizeof t.text));
  if (t.rotation != 0.0) w.Num(50, Deg(t.rotation));
  const std::vector<DXFTableEntry>& styles = gExport->tables[MX_DXF_STYLE - 30];
  if (t.style > 0 && static_cast<size_t>(t.style) < styles.size()) w.Str(7, Name(styles[static_cast<size_t>(t.style)].name, sizeof styles[0].name));
  if (t.widthFactor > 0.0 && t.widthFactor != 1.0) w.Num(41, t.widthFactor);
  if (t.oblique != 0.0) w.Num(51, Deg(t.oblique));
  if (e.kind != MX_DXF_TEXT_ENTITY) {
    if (e.kind == MX_DXF_ATTDEF) w.Str(3, Name(t.tag, sizeof t.tag));
    w.Str(2, Name(t.tag, sizeof t.tag));
    w.Int(70, 0);
  }
  const bool aligned = t.hJust != 0 || t.vJust != 0;
  if (t.hJust != 0) w.Int(72, t.hJust);
  if (aligned) w.Point(11, t.align[0], t.align[1], t.align[2]);
  if (t.vJust != 0) w.Int(e.kind == MX_DXF_ATTRIB || e.kind == MX_DXF_ATTDEF ? 74 : 73, t.vJust);
}

// Reads and checks a whole DXF drawing of the file reference: the file is parsed and every insert
// resolved (with everyBlock, every block's inserts too) before anything of it is used. A damaged drawing gives its message (starting with what,
// "The file" or "The template drawing") as the add-on's alert.
int16_t LoadDrawing(int16_t ref, dxf::Drawing* drawing, const char* what, bool everyBlock) {
  if (gEnv == nullptr || gEnv->ReadFileRef == nullptr || gEnv->GetFileRefEOF == nullptr || gEnv->SetFileRefPos == nullptr)
    return kFailed;
  int32_t size = 0;
  if (reinterpret_cast<MXGetFileRefEOFProc>(gEnv->GetFileRefEOF)(ref, &size) != 0 || size < 0) return kFailed;
  if (size > kMaxReadSize) {
    Log((std::string(what) + " is too large to be read.").c_str(), true);
    return MX_DXF_BAD_FILE;
  }
  std::string text(static_cast<size_t>(size), '\0');
  if (reinterpret_cast<MXSetFileRefPosProc>(gEnv->SetFileRefPos)(ref, 0) != 0 ||
      (size > 0 && reinterpret_cast<MXReadFileRefProc>(gEnv->ReadFileRef)(ref, size, &text[0]) != 0)) {
    return kFailed;
  }
  std::string error;
  if (!dxf::Parse(text.data(), text.size(), drawing, &error)) {
    Log((std::string(what) + " is not a DXF drawing that can be read (" + error + ").").c_str(), true);
    return MX_DXF_BAD_FILE;
  }
  class Counter : public dxf::Sink {
   public:
    int Line(const dxf::Entity&, dxf::Pt, dxf::Pt) override { return 0; }
    int Arc(const dxf::Entity&, dxf::Pt, double, double, double, bool) override { return 0; }
    int Polyline(const dxf::Entity&, const std::vector<double>&, bool) override { return 0; }
    int Text(const dxf::Entity&, dxf::Pt, double, double, const std::string&) override { return 0; }
    int Insert(const std::string&, int) override { return 0; }
  } counter;
  if (dxf::Resolve(*drawing, counter, &error) != 0) {
    Log((std::string(what) + " cannot be read (" + error + ").").c_str(), true);
    return MX_DXF_TOO_DEEP;
  }
  // A template's blocks are used by name, also those its drawing does not insert: each is checked.
  for (size_t i = 0; everyBlock && i < drawing->blocks.size(); ++i) {
    const dxf::Block& b = drawing->blocks[i];
    if (dxf::ResolveBlock(*drawing, b, counter, &error) != 0) {
      Log((std::string(what) + " cannot be read (" + error + ").").c_str(), true);
      return MX_DXF_TOO_DEEP;
    }
  }
  return 0;
}

// ---- writing ----

int16_t ExchBegin(int16_t document, int16_t templateRef, int16_t format, int16_t templateMode, double unitSize) {
  if (gEnv == nullptr || gEnv->WriteFileRef == nullptr) return kFailed;
  // DXF text and binary DXF; DWG is not written by this add-on.
  if (format != MX_DXF_TEXT && format != MX_DXF_BINARY) return kFailed;
  delete gExport;
  gExport = new Export;
  // The template drawing is read and checked whole first: a damaged one begins nothing.
  if (templateMode == 3 && templateRef != 0) {
    const int16_t r = LoadDrawing(templateRef, &gExport->templ, "The template drawing", true);
    if (r != 0) {
      delete gExport;
      gExport = nullptr;
      return r == kFailed ? kTemplateUnread : kTemplateDamaged;
    }
    gExport->withTemplate = true;
  }
  if (format == MX_DXF_BINARY) gExport->out.SetBinary();
  gExport->document = document;
  gExport->unitSize = unitSize > 0.0 && isfinite(unitSize) ? unitSize : 1.0;
  gExport->out.Str(999, "Murvidax DXF add-on");
  return 0;
}

int16_t ExchEnd() {
  if (gExport == nullptr) return 0;
  int16_t result = gExport->result;
  if (result == 0) {
    gExport->out.Str(0, "EOF");
    const std::string& text = gExport->out.Text();
    auto write = reinterpret_cast<MXWriteFileRefProc>(gEnv->WriteFileRef);
    if (text.size() > 0x7fffffff) {
      result = kWriteFailed;
    } else {
      result = write(gExport->document, static_cast<int32_t>(text.size()), text.data());
    }
  }
  delete gExport;
  gExport = nullptr;
  return result;
}

const char* SectionName(int16_t code) {
  switch (code) {
    case MX_DXF_HEADER: return "HEADER";
    case MX_DXF_TABLES: return "TABLES";
    case MX_DXF_BLOCKS: return "BLOCKS";
    case MX_DXF_ENTITIES: return "ENTITIES";
    default: return nullptr;
  }
}

int16_t ExchBeginSection(int16_t code) {
  if (gExport == nullptr || SectionName(code) == nullptr || gExport->section != 0) return kFailed;
  gExport->section = code;
  gExport->out.Str(0, "SECTION");
  gExport->out.Str(2, SectionName(code));
  return 0;
}

const char* TableName(int kind) {
  switch (kind) {
    case MX_DXF_VPORT: return "VPORT";
    case MX_DXF_LTYPE: return "LTYPE";
    case MX_DXF_LAYER: return "LAYER";
    case MX_DXF_STYLE: return "STYLE";
    case MX_DXF_VIEW: return "VIEW";
    case MX_DXF_APPID: return "APPID";
    default: return nullptr;
  }
}

void PutTableEntry(const DXFTableEntry& t) {
  dxf::Writer& w = gExport->out;
  const std::string name = Name(t.name, sizeof t.name);
  w.Str(0, TableName(t.kind));
  w.Str(2, name);
  switch (t.kind) {
    case MX_DXF_VPORT:
      w.Int(70, 0);
      w.Num(10, 0.0);
      w.Num(20, 0.0);
      w.Num(11, 1.0);
      w.Num(21, 1.0);
      w.Num(12, t.u.vport.centre[0]);
      w.Num(22, t.u.vport.centre[1]);
      w.Num(14, t.u.vport.snap[0] > 0.0 ? t.u.vport.snap[0] : 1.0);
      w.Num(24, t.u.vport.snap[1] > 0.0 ? t.u.vport.snap[1] : 1.0);
      w.Num(15, t.u.vport.grid1 > 0.0 ? t.u.vport.grid1 : 1.0);
      w.Num(25, t.u.vport.grid3 > 0.0 ? t.u.vport.grid3 : 1.0);
      w.Num(40, t.u.vport.height > 0.0 ? t.u.vport.height : 1.0);
      w.Num(41, t.u.vport.aspect > 0.0 ? t.u.vport.aspect : 1.0);
      w.Int(75, t.u.vport.snapOn != 0 ? 1 : 0);
      w.Int(76, t.u.vport.gridOn != 0 ? 1 : 0);
      break;
    case MX_DXF_LTYPE: {
      w.Int(70, 0);
      w.Str(3, Name(t.u.ltype.description, sizeof t.u.ltype.description));
      w.Int(72, 65);
      const int n = t.u.ltype.count > 0 && t.u.ltype.count <= 13 ? t.u.ltype.count : 0;
      w.Int(73, n);
      w.Num(40, n > 0 ? t.u.ltype.length : 0.0);
      for (int i = 0; i < n; ++i) w.Num(49, t.u.ltype.dashes[i]);
      break;
    }
    case MX_DXF_LAYER:
      w.Int(70, t.flags & 4);
      w.Int(62, t.u.layer.colour != 0 ? t.u.layer.colour : 7);
      w.Str(6, NameOf(gExport->lineTypes, t.u.layer.lineType, "CONTINUOUS"));
      break;
    case MX_DXF_STYLE: {
      // The default entry has no font of its own; a style of the add-on names its font's file.
      const std::string file = Name(t.u.style.fontFile, sizeof t.u.style.fontFile);
      const double width = t.u.style.widthFactor;
      w.Int(70, 0);
      w.Num(40, t.u.style.height > 0.0 && isfinite(t.u.style.height) ? t.u.style.height : 0.0);
      w.Num(41, width > 0.0 && isfinite(width) ? width : 1.0);
      w.Num(50, isfinite(t.u.style.oblique) ? Deg(t.u.style.oblique) : 0.0);
      w.Int(71, 0);
      w.Num(42, 1.0);
      w.Str(3, file.empty() ? "txt" : file);
      w.Str(4, "");
      break;
    }
    case MX_DXF_VIEW:
      w.Int(70, 0);
      w.Num(40, t.u.view.height);
      w.Num(10, t.u.view.centre[0]);
      w.Num(20, t.u.view.centre[1]);
      w.Num(41, t.u.view.width);
      w.Point(11, 0.0, 0.0, 1.0);
      w.Point(12, 0.0, 0.0, 0.0);
      w.Num(42, t.u.view.lens > 0.0 ? t.u.view.lens : 50.0);
      break;
    default:
      w.Int(70, 0);
      break;
  }
}

void ExchNewTableEntry(DXFTableEntry* e, int16_t kind);

std::string Upper(const std::string& s) {
  std::string u = s;
  for (char& c : u) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return u;
}

bool HasName(const std::vector<std::string>& names, const std::string& name) {
  const std::string u = Upper(name);
  for (const std::string& n : names) {
    if (Upper(n) == u) return true;
  }
  return false;
}

// The template drawing's line types and layers that the host did not give, after the host's: a
// template brings the layers and line types its blocks and the user's later work name. Names are
// compared as the format does, without regard to case; a line type of more dashes than an entry holds
// is left out (its layers are then continuous).
void AddTemplateTables() {
  const dxf::Drawing& t = gExport->templ;
  std::vector<DXFTableEntry>& ltypes = gExport->tables[MX_DXF_LTYPE - 30];
  for (const dxf::LineType& lt : t.lineTypes) {
    const std::string u = Upper(lt.name);
    if (lt.name.empty() || lt.name.size() > 31 || u == "CONTINUOUS" || u == "BYLAYER" || u == "BYBLOCK") continue;
    if (lt.dashes.empty() || lt.dashes.size() > 13 || HasName(gExport->lineTypes, lt.name) || ltypes.size() >= 32000) continue;
    DXFTableEntry e;
    ExchNewTableEntry(&e, MX_DXF_LTYPE);
    memcpy(e.name, lt.name.data(), lt.name.size());
    e.u.ltype.count = static_cast<int32_t>(lt.dashes.size());
    double length = 0.0;
    for (size_t i = 0; i < lt.dashes.size(); ++i) {
      e.u.ltype.dashes[i] = lt.dashes[i];
      length += fabs(lt.dashes[i]);
    }
    e.u.ltype.length = length;
    ltypes.push_back(e);
    gExport->lineTypes.push_back(lt.name);
  }
  std::vector<DXFTableEntry>& layers = gExport->tables[MX_DXF_LAYER - 30];
  for (const dxf::Layer& l : t.layers) {
    if (l.name.empty() || l.name.size() > 31 || HasName(gExport->layers, l.name) || layers.size() >= 32000) continue;
    DXFTableEntry e;
    ExchNewTableEntry(&e, MX_DXF_LAYER);
    memcpy(e.name, l.name.data(), l.name.size());
    // Off (a negative colour) and frozen layers stay off; locked ones locked.
    const int colour = l.colour >= -255 && l.colour <= 255 && l.colour != 0 ? l.colour : 7;
    e.u.layer.colour = static_cast<int16_t>((l.flags & 1) != 0 && colour > 0 ? -colour : colour);
    e.flags = l.flags & 4;
    // A line type the file's table does not hold: continuous.
    e.u.layer.lineType = -1;
    for (size_t i = 0; i < gExport->lineTypes.size(); ++i) {
      if (Upper(gExport->lineTypes[i]) == Upper(l.lineType)) e.u.layer.lineType = static_cast<int16_t>(i);
    }
    layers.push_back(e);
    gExport->layers.push_back(l.name);
  }
}

int16_t ExchEndSection() {
  if (gExport == nullptr || gExport->section == 0) return kFailed;
  if (gExport->section == MX_DXF_TABLES) {
    if (gExport->withTemplate) AddTemplateTables();
    // The tables in the order readers of version 12 expect them.
    for (int kind : {MX_DXF_VPORT, MX_DXF_LTYPE, MX_DXF_LAYER, MX_DXF_STYLE, MX_DXF_VIEW, MX_DXF_APPID}) {
      std::vector<DXFTableEntry>& entries = gExport->tables[kind - 30];
      gExport->out.Str(0, "TABLE");
      gExport->out.Str(2, TableName(kind));
      gExport->out.Int(70, static_cast<int64_t>(entries.size()));
      for (const DXFTableEntry& t : entries) PutTableEntry(t);
      gExport->out.Str(0, "ENDTAB");
    }
  }
  gExport->out.Str(0, "ENDSEC");
  gExport->section = 0;
  return 0;
}

// The header values of the template: the add-on writes version 12 whatever the template's version,
// in the template's units (one drawing unit to one unit), with the default header values; the
// template's creation date (0 when it has none) is the drawing's.
int16_t ExchGetTemplateHeader(DXFHeaderRec* h) {
  if (gExport == nullptr || !gExport->withTemplate || h == nullptr) return kFailed;
  h->version = 12;
  h->value8 = 1;
  h->value32 = 1;
  h->value36 = 1;
  h->unitFactor = 1.0;
  h->createdDay = gExport->templ.created;
  return 0;
}

double JulianOrZero(double v) { return v > 0.0 && isfinite(v) ? v : 0.0; }

int16_t ExchWriteHeader(const DXFHeaderRec* h) {
  if (gExport == nullptr || h == nullptr || gExport->section != MX_DXF_HEADER) return kFailed;
  dxf::Writer& w = gExport->out;
  w.Str(9, "$ACADVER");
  w.Str(1, "AC1009");
  w.Str(9, "$INSBASE");
  w.Point(10, h->insBase[0], h->insBase[1], 0.0);
  w.Str(9, "$EXTMIN");
  w.Point(10, h->extMin[0], h->extMin[1], 0.0);
  w.Str(9, "$EXTMAX");
  w.Point(10, h->extMax[0], h->extMax[1], 0.0);
  w.Str(9, "$LIMMIN");
  w.Num(10, h->limMin[0]);
  w.Num(20, h->limMin[1]);
  w.Str(9, "$LIMMAX");
  w.Num(10, h->limMax[0]);
  w.Num(20, h->limMax[1]);
  w.Str(9, "$TILEMODE");
  w.Int(70, h->space != 0 ? 1 : 0);
  // A drawing made from a template was created when the template was (the host gives its day);
  // every drawing is updated now.
  const bool templateDay = gExport->withTemplate && JulianOrZero(h->createdDay) > 0.0;
  w.Str(9, "$TDCREATE");
  w.Num(40, templateDay ? h->createdDay : JulianOrZero(h->created));
  w.Str(9, "$TDUPDATE");
  w.Num(40, JulianOrZero(h->created));
  return 0;
}

void ExchNewTableEntry(DXFTableEntry* e, int16_t kind) {
  if (e == nullptr) return;
  memset(e, 0, sizeof *e);
  e->kind = kind;
  if (kind == MX_DXF_LAYER) e->u.layer.colour = 7;
  if (kind == MX_DXF_VIEW) {
    e->u.view.dir[2] = 1.0;
    e->u.view.lens = 50.0;
  }
}

void ExchNewEntity(DXFEntity* e, int16_t kind) {
  if (e == nullptr) return;
  memset(e, 0, sizeof *e);
  e->kind = kind;
  e->lineType = -1;
  e->colour = 256;
  if (kind == MX_DXF_INSERT) e->u.insert.scale[0] = e->u.insert.scale[1] = e->u.insert.scale[2] = 1.0;
  if (kind == MX_DXF_TEXT_ENTITY || kind == MX_DXF_ATTDEF || kind == MX_DXF_ATTRIB) e->u.text.widthFactor = 1.0;
}

int16_t ExchAddTableEntry(const DXFTableEntry* e, int16_t* number) {
  if (gExport == nullptr || e == nullptr || TableName(e->kind) == nullptr || gExport->section != MX_DXF_TABLES) return kFailed;
  std::vector<DXFTableEntry>& entries = gExport->tables[e->kind - 30];
  if (entries.size() >= 32000) return kFailed;
  std::string name = Name(e->name, sizeof e->name);
  if (name.empty()) return kFailed;
  entries.push_back(*e);
  const auto n = static_cast<int16_t>(entries.size() - 1);
  if (e->kind == MX_DXF_LAYER) gExport->layers.push_back(name);
  if (e->kind == MX_DXF_LTYPE) gExport->lineTypes.push_back(name);
  if (number != nullptr) *number = n;
  return 0;
}

// The layer a copied template entity keeps: its own when the file's layer table has it, else "0".
std::string TemplateLayer(const std::string& layer) {
  for (const std::string& l : gExport->layers) {
    if (l == layer) return layer;
  }
  return "0";
}

int32_t CopyTemplateBlock(const dxf::Block& b, int depth);

// One entity of a template block, as the file holds it (nested inserts name blocks copied before).
void CopyTemplateEntity(const dxf::Entity& e, int depth) {
  dxf::Writer& w = gExport->out;
  auto head = [&](const char* name) {
    w.Str(0, name);
    w.Str(8, TemplateLayer(e.layer));
    if (e.colour != 256) w.Int(62, e.colour);
  };
  switch (e.kind) {
    case dxf::Kind::kLine:
      head("LINE");
      w.Point(10, e.a.x, e.a.y, e.a.z);
      w.Point(11, e.b.x, e.b.y, e.b.z);
      break;
    case dxf::Kind::kArc:
    case dxf::Kind::kCircle:
      head(e.kind == dxf::Kind::kArc ? "ARC" : "CIRCLE");
      w.Point(10, e.a.x, e.a.y, e.a.z);
      w.Num(40, e.radius);
      if (e.kind == dxf::Kind::kArc) {
        w.Num(50, e.begDeg);
        w.Num(51, e.endDeg);
      }
      break;
    case dxf::Kind::kPoint:
      head("POINT");
      w.Point(10, e.a.x, e.a.y, e.a.z);
      break;
    case dxf::Kind::kSolid:
      head("SOLID");
      for (int i = 0; i < 4; ++i) w.Point(10 + i, e.corners[i].x, e.corners[i].y, 0.0);
      break;
    case dxf::Kind::kPolyline:
      head("POLYLINE");
      w.Int(66, 1);
      w.Point(10, 0.0, 0.0, 0.0);
      w.Int(70, e.closed ? 1 : 0);
      for (size_t i = 0; i + 2 < e.xyb.size(); i += 3) {
        head("VERTEX");
        w.Point(10, e.xyb[i], e.xyb[i + 1], 0.0);
        if (e.xyb[i + 2] != 0.0) w.Num(42, e.xyb[i + 2]);
      }
      head("SEQEND");
      break;
    case dxf::Kind::kText:
      head("TEXT");
      w.Point(10, e.a.x, e.a.y, e.a.z);
      w.Num(40, e.height > 0.0 ? e.height : 1.0);
      w.Str(1, e.text);
      if (e.rotationDeg != 0.0) w.Num(50, e.rotationDeg);
      break;
    case dxf::Kind::kInsert: {
      const dxf::Block* inner = gExport->templ.FindBlock(e.text);
      if (inner == nullptr || CopyTemplateBlock(*inner, depth + 1) <= 0) break;
      head("INSERT");
      w.Str(2, e.text);
      w.Point(10, e.a.x, e.a.y, e.a.z);
      if (e.sx != 1.0) w.Num(41, e.sx);
      if (e.sy != 1.0) w.Num(42, e.sy);
      if (e.rotationDeg != 0.0) w.Num(50, e.rotationDeg);
      break;
    }
    case dxf::Kind::kAttDef:
      head("ATTDEF");
      w.Point(10, e.a.x, e.a.y, e.a.z);
      w.Num(40, e.height > 0.0 ? e.height : 1.0);
      w.Str(1, e.text);
      w.Str(3, e.prompt);
      w.Str(2, e.tag);
      w.Int(70, e.invisible ? 1 : 0);
      break;
  }
}

// Copies a block of the template into the blocks section once (the blocks it inserts before it) and
// gives its block number; 0 when it cannot be copied here.
int32_t CopyTemplateBlock(const dxf::Block& b, int depth) {
  for (const auto& [name, number] : gExport->templateBlocks) {
    if (name == b.name) return number;
  }
  // The template's inserts were checked when it was read: their nesting is bounded.
  if (depth > dxf::kMaxDepth || b.name.empty() || b.name.size() > 31) return 0;
  if (gExport->blockNames.count(b.name) != 0) return 0;  // a block of the plan has the name already
  // The blocks this one inserts are written first: a block definition cannot hold another one.
  for (const dxf::Entity& e : b.entities) {
    if (e.kind != dxf::Kind::kInsert) continue;
    const dxf::Block* inner = gExport->templ.FindBlock(e.text);
    if (inner != nullptr && CopyTemplateBlock(*inner, depth + 1) <= 0) return 0;
  }
  dxf::Writer& w = gExport->out;
  bool attribs = false;
  for (const dxf::Entity& e : b.entities) attribs = attribs || e.kind == dxf::Kind::kAttDef;
  w.Str(0, "BLOCK");
  w.Str(8, "0");
  w.Str(2, b.name);
  w.Int(70, attribs ? 2 : 0);
  w.Point(10, b.base.x, b.base.y, b.base.z);
  w.Str(3, b.name);
  for (const dxf::Entity& e : b.entities) CopyTemplateEntity(e, depth);
  w.Str(0, "ENDBLK");
  w.Str(8, "0");
  gExport->blocks.push_back(b.name);
  gExport->blockNames.insert(b.name);
  const auto number = static_cast<int32_t>(gExport->blocks.size());
  gExport->templateBlocks.emplace_back(b.name, number);
  return number;
}

// The block of the template drawing named so, copied into the file's blocks section on first use;
// 0 without a template, outside the blocks section or inside an open block, or when the template
// has no block of the name.
int32_t ExchFindTemplateBlock(const char* name) {
  if (gExport == nullptr || !gExport->withTemplate || name == nullptr) return 0;
  if (gExport->section != MX_DXF_BLOCKS || gExport->inBlock) return 0;
  const dxf::Block* b = gExport->templ.FindBlock(Name(name, 32));
  return b != nullptr ? CopyTemplateBlock(*b, 1) : 0;
}

// A name no block of the file has yet: the name itself, else the name cut to make room for "_2",
// "_3" ... after it within 31 characters. Blocks are named after elements and parts, and a part may
// carry the name of another block (a drawing's block read as a part, saved beside the element
// blocks it came from); two blocks of one name make a file no reader takes. Inserts name blocks by
// number, so a block renamed is still the one they place.
std::string UniqueBlockName(const std::string& name) {
  if (gExport->blockNames.count(name) == 0) return name;
  for (size_t n = 2;; ++n) {
    const std::string suffix = "_" + std::to_string(n);
    const std::string candidate = name.substr(0, 31 - suffix.size()) + suffix;
    if (gExport->blockNames.count(candidate) == 0) return candidate;
  }
}

int16_t ExchBeginBlock(const DXFEntity* b, int32_t* number) {
  if (gExport == nullptr || b == nullptr || gExport->section != MX_DXF_BLOCKS) return kFailed;
  const DXFBlockData& d = b->u.block;
  std::string name = Name(d.name, sizeof d.name);
  if (name.empty()) return kFailed;
  name = UniqueBlockName(name);
  dxf::Writer& w = gExport->out;
  w.Str(0, "BLOCK");
  w.Str(8, NameOf(gExport->layers, b->layer, "0"));
  w.Str(2, name);
  w.Int(70, d.flags & (1 | 2 | 4));
  w.Point(10, d.base[0], d.base[1], d.base[2]);
  // The second name: the one the host gives (a library part's name, "*X" for anonymous blocks),
  // else the block's name again.
  const std::string second = Name(d.name2, sizeof d.name2);
  w.Str(3, second.empty() ? name : second);
  if ((d.flags & 4) != 0) w.Str(1, Name(d.path, sizeof d.path));
  gExport->blocks.push_back(name);
  gExport->blockNames.insert(name);
  gExport->inBlock = true;
  if (number != nullptr) *number = static_cast<int32_t>(gExport->blocks.size());
  return 0;
}

int16_t ExchEndBlock(const DXFEntity*) {
  if (gExport == nullptr || gExport->section != MX_DXF_BLOCKS) return kFailed;
  gExport->out.Str(0, "ENDBLK");
  gExport->out.Str(8, "0");
  gExport->inBlock = false;
  return 0;
}

int16_t ExchAddEntity(const DXFEntity* e) {
  if (gExport == nullptr || e == nullptr) return kFailed;
  if (gExport->section != MX_DXF_BLOCKS && gExport->section != MX_DXF_ENTITIES) return kFailed;
  dxf::Writer& w = gExport->out;
  switch (e->kind) {
    case MX_DXF_POINT:
      Head("POINT", *e);
      w.Point(10, e->u.point.pt[0], e->u.point.pt[1], e->u.point.pt[2]);
      break;
    case MX_DXF_LINE:
      Head("LINE", *e);
      w.Point(10, e->u.line.p1[0], e->u.line.p1[1], e->u.line.p1[2]);
      w.Point(11, e->u.line.p2[0], e->u.line.p2[1], e->u.line.p2[2]);
      break;
    case MX_DXF_CIRCLE:
    case MX_DXF_ARC:
      Head(e->kind == MX_DXF_CIRCLE ? "CIRCLE" : "ARC", *e);
      w.Point(10, e->u.arc.centre[0], e->u.arc.centre[1], e->u.arc.centre[2]);
      w.Num(40, e->u.arc.radius);
      if (e->kind == MX_DXF_ARC) {
        w.Num(50, Deg(e->u.arc.begAng));
        w.Num(51, Deg(e->u.arc.endAng));
      }
      break;
    case MX_DXF_SOLID:
      Head("SOLID", *e);
      // The file lists a solid's corners 1, 2, 4, 3.
      for (int i = 0; i < 4; ++i) {
        const int c = i == 2 ? 3 : i == 3 ? 2 : i;
        w.Point(10 + i, e->u.solid.corners[c][0], e->u.solid.corners[c][1], 0.0);
      }
      break;
    case MX_DXF_TEXT_ENTITY: PutText("TEXT", *e); break;
    case MX_DXF_ATTDEF: PutText("ATTDEF", *e); break;
    case MX_DXF_ATTRIB: PutText("ATTRIB", *e); break;
    case MX_DXF_INSERT: {
      const DXFInsertData& d = e->u.insert;
      if (d.block < 1 || static_cast<size_t>(d.block) > gExport->blocks.size()) return kFailed;
      Head("INSERT", *e);
      if (d.attribsFollow != 0) w.Int(66, 1);
      w.Str(2, gExport->blocks[static_cast<size_t>(d.block - 1)]);
      w.Point(10, d.pt[0], d.pt[1], d.pt[2]);
      if (d.scale[0] != 1.0) w.Num(41, d.scale[0]);
      if (d.scale[1] != 1.0) w.Num(42, d.scale[1]);
      if (d.rotation != 0.0) w.Num(50, Deg(d.rotation));
      break;
    }
    case MX_DXF_POLYLINE:
      Head("POLYLINE", *e);
      w.Int(66, 1);
      w.Point(10, 0.0, 0.0, 0.0);
      w.Int(70, e->u.polyline.closed != 0 ? 1 : 0);
      if (e->u.polyline.startWidth != 0.0) w.Num(40, e->u.polyline.startWidth);
      if (e->u.polyline.endWidth != 0.0) w.Num(41, e->u.polyline.endWidth);
      break;
    case MX_DXF_VERTEX:
      Head("VERTEX", *e);
      w.Point(10, e->u.vertex.pt[0], e->u.vertex.pt[1], e->u.vertex.pt[2]);
      if (e->u.vertex.startWidth != 0.0) w.Num(40, e->u.vertex.startWidth);
      if (e->u.vertex.endWidth != 0.0) w.Num(41, e->u.vertex.endWidth);
      if (e->u.vertex.bulge != 0.0) w.Num(42, e->u.vertex.bulge);
      break;
    case MX_DXF_SEQEND: Head("SEQEND", *e); break;
    default: return kFailed;
  }
  return 0;
}

int16_t ExchFinish(int16_t, int16_t, int16_t result) { return result; }

void ExchLog(int16_t code, const char* text) {
  if (code == -1 && text != nullptr) Log(text, false);
}

const char* ExchSpecialName(int16_t code) {
  switch (code) {
    case 1: return "CONTINUOUS";
    case 2: return "BYBLOCK";
    case 14: return "$MODEL_SPACE";
    case 15: return "$PAPER_SPACE";
    case 16: return "ACAD";
    default: return "";
  }
}

// The nearest of the nine basic colour numbers.
int16_t ExchNearestColor(uint16_t red, uint16_t green, uint16_t blue) {
  static const int kRgb[9][3] = {{255, 0, 0},   {255, 255, 0}, {0, 255, 0},     {0, 255, 255},  {0, 0, 255},
                                 {255, 0, 255}, {255, 255, 255}, {128, 128, 128}, {192, 192, 192}};
  const int r = red >> 8, g = green >> 8, b = blue >> 8;
  int best = 7;
  long bestD = -1;
  for (int i = 0; i < 9; ++i) {
    const long d = (r - kRgb[i][0]) * (r - kRgb[i][0]) + (g - kRgb[i][1]) * (g - kRgb[i][1]) +
                   (b - kRgb[i][2]) * (b - kRgb[i][2]);
    if (bestD < 0 || d < bestD) {
      bestD = d;
      best = i + 1;
    }
  }
  // Black shows as colour 7, which is white on a dark screen and black on paper.
  return static_cast<int16_t>(best);
}

// Text styles. The host names the plan's fonts (ExchTextStyle) before it asks for the styles
// (ExchStyleCount): each font seen until then gets a style of its own, named after the font. Later
// texts of such a font name its style's entry; a font first seen after the styles were listed has
// no entry in the table and its texts keep the default style (entry 0).
constexpr size_t kMaxStyles = 250;

// The environment's font-name slot as the host fills it: the font's name into name (256 bytes).
using FontNameProc = bool (*)(bool vectorList, int16_t id, char* name);

// A table name of the font's name: upper case, letters, digits, "_" and "-" kept, any other character
// "_", at most 31 characters, made unique among the styles by a number.
std::string StyleName(const char* fontName) {
  std::string base;
  for (const char* c = fontName; *c != '\0' && base.size() < 27; ++c) {
    const unsigned char ch = static_cast<unsigned char>(*c);
    base += ch < 128 && (isalnum(ch) != 0 || ch == '-' || ch == '_') ? static_cast<char>(toupper(ch)) : '_';
  }
  if (base.empty() || base == "STANDARD") base = "FONT";
  std::string name = base;
  for (int n = 2;; ++n) {
    bool taken = false;
    for (const DXFStyleRec& r : gExport->styles) taken = taken || Name(r.name, sizeof r.name) == name;
    if (!taken) return name;
    name = base + "_" + std::to_string(n);
  }
}

const DXFStyleRec* StyleOfFont(int16_t font) {
  if (gExport == nullptr) return nullptr;
  for (const DXFStyleRec& r : gExport->styles) {
    if (r.font == font) return &r;
  }
  if (gExport->stylesListed || gExport->styles.size() >= kMaxStyles) return nullptr;
  char fontName[256] = "";
  // Negative ids are the program's vector fonts: drawn as the format's own stroke font. The others
  // are outline fonts, named by their font file. The plotter's font (-1) and a font the program does
  // not know keep the default style (the stroke font).
  const bool vector = font < 0;
  auto nameOf = gEnv != nullptr ? reinterpret_cast<FontNameProc>(gEnv->GetFontNameById) : nullptr;
  if (font == -1 || nameOf == nullptr || !nameOf(vector, font, fontName) || fontName[0] == '\0') return nullptr;
  fontName[sizeof fontName - 1] = '\0';
  DXFStyleRec r;
  memset(&r, 0, sizeof r);
  r.font = font;
  r.widthFactor = 1.0;
  snprintf(r.fontName, sizeof r.fontName, "%s", fontName);
  snprintf(r.name, sizeof r.name, "%s", StyleName(fontName).c_str());
  if (vector) {
    snprintf(r.fontFile, sizeof r.fontFile, "txt");
  } else {
    snprintf(r.fontFile, sizeof r.fontFile, "%.59s.ttf", fontName);
  }
  gExport->styles.push_back(r);
  return &gExport->styles.back();
}

int16_t ExchStyleCount() {
  if (gExport == nullptr) return 0;
  gExport->stylesListed = true;
  return static_cast<int16_t>(gExport->styles.size());
}

// The style record of number 1 ... ExchStyleCount.
void* ExchGetStyle(int16_t, int16_t style) {
  if (gExport == nullptr || style < 1 || static_cast<size_t>(style) > gExport->styles.size()) return nullptr;
  return &gExport->styles[static_cast<size_t>(style - 1)];
}

void ExchTextStyle(const char*, int16_t font, double, int16_t* style, double* widthFactor, double* oblique, double* descent) {
  const DXFStyleRec* r = StyleOfFont(font);
  if (style != nullptr) *style = r != nullptr ? r->entry : 0;
  if (widthFactor != nullptr) *widthFactor = r != nullptr && r->widthFactor > 0.0 ? r->widthFactor : 1.0;
  if (oblique != nullptr) *oblique = r != nullptr ? r->oblique : 0.0;
  if (descent != nullptr) *descent = 0.0;
}
// The extra layers of a save with the plan's layers: the doors' inserts go on the first, the windows'
// on the second, so that a reader can show or hide the openings apart from their walls.
int16_t ExchExtraLayer(char* name, const char* layer) {
  if (name != nullptr) snprintf(name, 32, "%s", layer);
  return 1;
}
int16_t ExchExtraLayer1(char* name) { return ExchExtraLayer(name, "DOORS"); }
int16_t ExchExtraLayer2(char* name) { return ExchExtraLayer(name, "WINDOWS"); }
int16_t ExchSpaceChoice() { return 1; }
void ExchPenLayer(int16_t, DXFTableEntry* e) {
  if (e != nullptr) e->ownLayer = 0;
}
void ExchPrepareEntity(void*) {}

// ---- reading ----

int16_t ExchReadBegin(int16_t document, int16_t dwg) {
  delete gImport;
  gImport = nullptr;
  if (dwg != 0) {
    Log("DWG files are not read by the DXF add-on.", true);
    return MX_DXF_BAD_FILE;
  }
  auto* im = new Import;
  const int16_t r = LoadDrawing(document, &im->drawing, "The file", false);
  if (r != 0) {
    delete im;
    return r;
  }
  gImport = im;
  return 0;
}

int16_t ExchReadSetTable(const DXFReadTable* table) {
  if (gImport == nullptr) return kFailed;
  gImport->table = table;
  return 0;
}

// Whether the host's table reaches a receiver.
#define MX_TABLE_HAS(t, field) \
  ((t).tableSize >= static_cast<int32_t>(offsetof(DXFReadTable, field) + sizeof((t).field)) && (t).field != nullptr)

class TableSink : public dxf::Sink {
 public:
  TableSink(const DXFReadTable& t, const dxf::Drawing& d) : t_(t), d_(d) {}
  int Line(const dxf::Entity& e, dxf::Pt a, dxf::Pt b) override {
    const double p1[3] = {a.x, a.y, a.z}, p2[3] = {b.x, b.y, b.z};
    if (const int r = LineTypeOf(e); r != 0) return r;
    return t_.ReadLine != nullptr ? t_.ReadLine(e.layer.c_str(), Colour(e), p1, p2) : 0;
  }
  int Arc(const dxf::Entity& e, dxf::Pt c, double r, double beg, double end, bool full) override {
    const double centre[3] = {c.x, c.y, c.z};
    if (const int lt = LineTypeOf(e); lt != 0) return lt;
    return t_.ReadArc != nullptr ? t_.ReadArc(e.layer.c_str(), Colour(e), centre, r, beg, end, full ? 1 : 0) : 0;
  }
  int Polyline(const dxf::Entity& e, const std::vector<double>& xyb, bool closed) override {
    if (t_.ReadPolyline == nullptr || xyb.size() < 6 || xyb.size() / 3 > 0x7fffffff) return 0;
    if (const int r = LineTypeOf(e); r != 0) return r;
    return t_.ReadPolyline(e.layer.c_str(), Colour(e), static_cast<int32_t>(xyb.size() / 3), xyb.data(), closed ? 1 : 0);
  }
  int Text(const dxf::Entity& e, dxf::Pt p, double h, double rot, const std::string& text) override {
    const double ins[3] = {p.x, p.y, p.z};
    return t_.ReadText != nullptr ? t_.ReadText(e.layer.c_str(), Colour(e), ins, h, rot, text.c_str()) : 0;
  }
  int Insert(const std::string& block, int depth) override {
    return t_.ReadInsert != nullptr ? t_.ReadInsert(block.c_str(), static_cast<int16_t>(depth)) : 0;
  }
  int InsertEnd(const std::string& block, int depth) override {
    return MX_TABLE_HAS(t_, ReadInsertEnd) ? t_.ReadInsertEnd(block.c_str(), static_cast<int16_t>(depth)) : 0;
  }
  int XRef(const dxf::Entity& e, const dxf::Block& b, dxf::Pt at, double sx, double sy, double rotation) override {
    if (!MX_TABLE_HAS(t_, ReadXRefInsert)) return 0;
    const double ins[3] = {at.x, at.y, at.z};
    return t_.ReadXRefInsert(e.layer.c_str(), Colour(e), b.name.c_str(), b.xrefPath.c_str(), ins, sx, sy, rotation);
  }
  int AttDef(const dxf::Entity& e, dxf::Pt p, double h, double rot) override {
    if (!MX_TABLE_HAS(t_, ReadAttribDef)) return 0;
    const double ins[3] = {p.x, p.y, p.z};
    return t_.ReadAttribDef(e.layer.c_str(), Colour(e), e.tag.c_str(), e.prompt.c_str(), e.text.c_str(), ins, h, rot,
                            e.invisible ? 1 : 0);
  }
  int Place(const dxf::Entity& e) override {
    if (!MX_TABLE_HAS(t_, ReadPlaceBlock)) return 0;
    for (const std::string& n : skipped_) {
      if (n == e.text) return 0;
    }
    const dxf::Block* b = d_.FindBlock(e.text);
    if (b == nullptr) return 0;
    // The values in the order of the block's definitions; a definition the insert has no value for
    // keeps its default.
    std::vector<std::string> values;
    for (const dxf::Entity& def : b->entities) {
      if (def.kind != dxf::Kind::kAttDef) continue;
      std::string v = def.text;
      for (const auto& a : e.attribs) {
        if (a.first == def.tag) {
          v = a.second;
          break;
        }
      }
      values.push_back(v);
    }
    std::vector<const char*> texts;
    for (const std::string& v : values) texts.push_back(v.c_str());
    const double ins[3] = {e.a.x, e.a.y, e.a.z};
    return t_.ReadPlaceBlock(e.layer.c_str(), Colour(e), e.text.c_str(), ins, e.sx, e.sy, e.rotationDeg * kPi / 180.0,
                             static_cast<int32_t>(texts.size()), texts.empty() ? nullptr : texts.data());
  }
  // A block the host did not write places nothing.
  void Skip(const std::string& name) { skipped_.push_back(name); }

 private:
  static int16_t Colour(const dxf::Entity& e) {
    return static_cast<int16_t>(e.colour >= -256 && e.colour <= 256 ? e.colour : 256);
  }
  // The entity's line type, else its layer's, to the host before the entity.
  int LineTypeOf(const dxf::Entity& e) {
    if (!MX_TABLE_HAS(t_, ReadEntityLineType)) return 0;
    std::string lt = e.lineType;
    if (lt.empty()) {
      for (const dxf::Layer& l : d_.layers) {
        if (l.name == e.layer) lt = l.lineType;
      }
    }
    std::string upper = lt;
    for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    if (upper == "CONTINUOUS" || upper == "BYBLOCK" || upper == "BYLAYER") lt.clear();
    return t_.ReadEntityLineType(lt.c_str());
  }
  const DXFReadTable& t_;
  const dxf::Drawing& d_;
  std::vector<std::string> skipped_;
};

// The blocks inserted by the drawing's own entities, in the order of the blocks section.
std::vector<std::string> InsertedBlocks(const dxf::Drawing& d) {
  std::vector<std::string> names;
  for (const dxf::Block& b : d.blocks) {
    // An external reference has nothing of its own to make a part of.
    if (b.IsXRef()) continue;
    for (const dxf::Entity& e : d.entities) {
      if (e.kind == dxf::Kind::kInsert && e.text == b.name) {
        names.push_back(b.name);
        break;
      }
    }
  }
  return names;
}

int16_t ExchReadConvert() {
  if (gImport == nullptr || gImport->table == nullptr) return kFailed;
  const DXFReadTable& t = *gImport->table;
  const dxf::Drawing& d = gImport->drawing;
  for (const dxf::Layer& l : d.layers) {
    if (t.ReadLayer == nullptr) break;
    // A layer that is off (negative colour) or frozen is hidden; bit 2 of its flags locks it.
    int32_t flags = 0;
    if (l.colour < 0 || (l.flags & 1) != 0) flags |= MX_DXF_LAYER_HIDDEN;
    if ((l.flags & 4) != 0) flags |= MX_DXF_LAYER_LOCKED;
    const int colour = l.colour < 0 ? -l.colour : l.colour;
    const int16_t r = t.ReadLayer(l.name.c_str(), static_cast<int16_t>(colour <= 256 ? colour : 7), flags);
    if (r != 0) return r;
  }
  if (MX_TABLE_HAS(t, ReadLineType)) {
    for (const dxf::LineType& lt : d.lineTypes) {
      if (lt.dashes.empty()) continue;
      const int16_t r = t.ReadLineType(lt.name.c_str(), static_cast<int32_t>(lt.dashes.size()), lt.dashes.data());
      if (r != 0) return r;
    }
  }
  TableSink sink(t, d);
  std::string error;
  std::vector<std::string> parts;
  const bool asParts = MX_TABLE_HAS(t, ReadBeginBlocks) && MX_TABLE_HAS(t, ReadBeginBlock) &&
                       MX_TABLE_HAS(t, ReadEndBlock) && MX_TABLE_HAS(t, ReadEndBlocks) && MX_TABLE_HAS(t, ReadPlaceBlock);
  if (asParts) parts = InsertedBlocks(d);
  if (!parts.empty()) {
    if (t.ReadBeginBlocks() != 0) {
      // No place for the parts: the inserts are resolved into their entities.
      parts.clear();
    } else {
      int r = 0;
      for (const std::string& name : parts) {
        const dxf::Block* b = d.FindBlock(name);
        r = t.ReadBeginBlock(name.c_str());
        if (r == 0) r = dxf::ResolveBlock(d, *b, sink, &error);
        const int16_t end = t.ReadEndBlock(name.c_str());
        if (r == 0 && end == kFailed) sink.Skip(name);
        else if (r == 0) r = end;
        if (r != 0) break;
      }
      const int16_t end = t.ReadEndBlocks();
      if (r == 0) r = end;
      if (r != 0) return static_cast<int16_t>(r == -1 ? MX_DXF_TOO_DEEP : r);
    }
  }
  const int r = dxf::Resolve(d, sink, &error, parts.empty() ? nullptr : &parts);
  if (r != 0) return static_cast<int16_t>(r == -1 ? MX_DXF_TOO_DEEP : r);
  if (MX_TABLE_HAS(t, ReadView)) {
    for (const dxf::View& v : d.views) {
      const int16_t vr = t.ReadView(v.name.c_str(), v.cx - v.width / 2.0, v.cy - v.height / 2.0, v.cx + v.width / 2.0,
                                    v.cy + v.height / 2.0);
      if (vr != 0) return vr;
    }
  }
  return 0;
}

int16_t ExchReadEnd() {
  delete gImport;
  gImport = nullptr;
  return 0;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int16_t SetMXEnvAddrs(const AddOnEnvRec* env) {
  if (env == nullptr) return -1;
  gEnvCopy = *env;
  gEnv = &gEnvCopy;
  return 0;
}

__attribute__((visibility("default"))) int16_t GetExportedFuncAddrs(void* exported) {
  if (exported == nullptr) return kFailed;
  auto* f = static_cast<DXFExchFuncs*>(exported);
  memset(f, 0, sizeof *f);
  f->ExchBegin = ExchBegin;
  f->ExchEnd = ExchEnd;
  f->ExchBeginSection = ExchBeginSection;
  f->ExchEndSection = ExchEndSection;
  f->ExchGetTemplateHeader = ExchGetTemplateHeader;
  f->ExchWriteHeader = ExchWriteHeader;
  f->ExchNewTableEntry = ExchNewTableEntry;
  f->ExchNewEntity = ExchNewEntity;
  f->ExchAddTableEntry = ExchAddTableEntry;
  f->ExchFindTemplateBlock = ExchFindTemplateBlock;
  f->ExchBeginBlock = ExchBeginBlock;
  f->ExchEndBlock = ExchEndBlock;
  f->ExchAddEntity = ExchAddEntity;
  f->ExchReadBegin = ExchReadBegin;
  f->ExchReadSetTable = ExchReadSetTable;
  f->ExchReadConvert = ExchReadConvert;
  f->ExchReadEnd = ExchReadEnd;
  f->ExchFinish = ExchFinish;
  f->ExchLog = ExchLog;
  f->ExchSpecialName = ExchSpecialName;
  f->ExchNearestColor = ExchNearestColor;
  f->ExchStyleCount = ExchStyleCount;
  f->ExchGetStyle = ExchGetStyle;
  f->ExchTextStyle = ExchTextStyle;
  f->ExchExtraLayer1 = ExchExtraLayer1;
  f->ExchExtraLayer2 = ExchExtraLayer2;
  f->ExchSpaceChoice = ExchSpaceChoice;
  f->ExchPenLayer = ExchPenLayer;
  f->ExchPrepareEntity = ExchPrepareEntity;
  return 0;
}

__attribute__((visibility("default"))) int16_t SetImportedFuncAddrs(const void*) { return 0; }

}  // extern "C"
