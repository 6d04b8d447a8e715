/*
 * Two static tables pair the fixed file id of each clipboard format with its Windows id and name.
 * The file ids are constants, but most Windows ids are 0 until RegisterClipTypes has run, so it
 * must come before any lookup that needs them. The lookups return references into the tables.
 */
#include "planfile/clip_formats.h"

#include <cstdio>
#include <cstring>

#include "platform/emulation/clip_formats.h"

namespace {

// Rows are indexed by the kClip constants, so both orders must match.
ClipFormatRec gFormats[kClipFormatCount] = {
    {3, 3, 0, ""},
    {0, 0xD005, tb::FourCC("PICT"), ""},
    {0, 0xD001, 0, ""},
    {0, 0xD002, 0, ""},
    {0, 0xD003, tb::FourCC("PLAN"), "Murvidax Plan"},
};

// 'LAYE', 'LTYP', 'FILL', 'PEN_', 'CW55', 'MAT#', 'CWAL', in this order (entry i has file id
// 0xC001 + i). 'CW55' and 'CWAL' are registered as named; no attribute code puts them on the
// clipboard yet.
ClipFormatRec gAttrFormats[kClipAttrFormatCount] = {
    {0, 0xC001, tb::FourCC("LAYE"), ""}, {0, 0xC002, tb::FourCC("LTYP"), ""}, {0, 0xC003, tb::FourCC("FILL"), ""},
    {0, 0xC004, tb::FourCC("PEN_"), ""}, {0, 0xC005, tb::FourCC("CW55"), ""}, {0, 0xC006, tb::FourCC("MAT#"), ""},
    {0, 0xC007, tb::FourCC("CWAL"), ""},
};

// The highest byte comes first: shifts of 24, 16, 8 and 0 turn 'LAYE' into "LAYE". out needs five
// bytes.
void TypeText(tb::ResType t, char* out) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((t >> (24 - 8 * i)) & 0xFF);
  out[4] = '\0';
}

void NameOf(uint32_t winId, ClipFormatRec* rec) {
  rec->winId = static_cast<int32_t>(winId);
  w32::GetClipboardFormatNameA(winId, rec->name, static_cast<int>(sizeof rec->name));
}

}  // namespace

void RegisterClipTypes() {
  NameOf(emu::CF_PICTCOMMENT, &gFormats[kClipPictComment]);
  NameOf(emu::CF_MXDATA, &gFormats[kClipPrivate1]);
  // Both private forms share one Windows id and name; only their file ids, 0xD001 and 0xD002, tell
  // them apart.
  NameOf(emu::CF_MXDATA, &gFormats[kClipPrivate2]);
  ClipFormatRec& plan = gFormats[kClipPlanData];
  plan.winId = static_cast<int32_t>(emu::RegisterDataType(plan.scrapType, plan.name));
  for (ClipFormatRec& a : gAttrFormats) {
    char type[5];
    TypeText(a.scrapType, type);
    // The name is built first because the registration below takes it.
    std::snprintf(a.name, sizeof a.name, "Murvidax Attribute %s", type);
    a.winId = static_cast<int32_t>(emu::RegisterDataType(a.scrapType, a.name));
  }
}

const ClipFormatRec& ClipFormat(int record) {
  // An index out of range yields the metafile record.
  return gFormats[record >= 0 && record < kClipFormatCount ? record : 0];
}

const ClipFormatRec& ClipAttrFormat(int i) { return gAttrFormats[i >= 0 && i < kClipAttrFormatCount ? i : 0]; }
