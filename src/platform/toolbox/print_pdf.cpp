// Printed documents as PDF: the printing port's bottleneck procedures draw into a cairo PDF surface.
//
// The page is laid out in printer pixels (the record's resolution): pixel (h, v) of the page
// rectangle lies at (h - rPaper.left, v - rPaper.top) pixels from the paper's top-left corner, and a
// pixel is 72 / resolution points. Every shape is clipped to the port's clip and visible regions
// (their bounding rectangles) and drawn in the port's foreground colour (erasing in its background
// colour); patterns print solid.
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/emulation/print_state.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/fonts.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/print.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/quickdraw_glyphs.h"
#include "platform/toolbox/quickdraw_pixels.h"
#include "platform/toolbox/quickdraw_rgncodec.h"
#include "platform/toolbox/quickdraw_spans.h"
#include "platform/toolbox/text.h"
#include "platform/win32/serial_ports.h"

namespace tb {
namespace pdfdoc {

// State of the one print job that can exist at a time. PrOpenDoc fills it, PrOpenPage and
// PrClosePage toggle pageOpen, and PrCloseDoc puts it back to a default Doc. The drawing
// procedures take no document argument, so they reach the cairo context and the port through gDoc.
struct Doc {
  bool open = false;
  bool pageOpen = false;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  TPPrPort port = nullptr;
  // True when PrOpenDoc allocated the port itself, in which case PrCloseDoc deletes it. A port
  // supplied by the caller is closed but its storage is left to the caller.
  bool ownPort = false;
  // The PDF is written under this name first and is renamed or queued only once it has been
  // finished without error.
  std::string tempPath;
  std::string target;  // the print-to-file name; empty: the printer queue
  int16_t res = 300;
  Rect paper{};
  int32_t pages = 0;
};
Doc gDoc;
// Kept outside gDoc because closing a document resets gDoc; it holds 0 after a close that failed.
int32_t gLastPages = 0;
// Null selects RunLp.
PrQueueRunner gRunner = nullptr;
FT_Library gFt = nullptr;
// Keyed by font file path and kept from one document to the next. A null value records a file that
// could not be loaded, so it is not tried again for every string.
std::map<std::string, cairo_font_face_t*> gFaces;

// PrGeneral reports the first and last entries as the range limits, so keep the values in
// ascending order.
constexpr int16_t kResolutions[] = {300, 600};

// The "--" ends lp's options, so the path is taken as a file name whatever it starts with. Only a
// result of 0 counts as success.
bool RunLp(const std::string& queue, const std::string& path) {
  return w32::RunProgramWithin({"lp", "-d", queue, "--", path}, -1, w32::kSpoolerJobSeconds) == 0;
}

// Maps 16-bit channels onto cairo's 0 to 1 range, so 65535 becomes exactly 1.0.
void SetColour(const RGBColor& c) {
  cairo_set_source_rgb(gDoc.cr, c.red / 65535.0, c.green / 65535.0, c.blue / 65535.0);
}

// Clips to the port's regions and picks the colour of the verb; false when nothing can show.
bool Begin(GrafVerb verb) {
  if (!gDoc.pageOpen || gDoc.port == nullptr) return false;
  GrafPtr port = &gDoc.port->gPort;
  // Drawing reaches the PDF only while the printing port is the current port.
  if (qd.thePort != port) return false;
  // The clip starts as the port rectangle and shrinks to the overlap with each region's bounds:
  // left edges 0 and 40 give 40, right edges 500 and 300 give 300.
  Rect clip = port->portRect;
  for (RgnHandle r : {port->clipRgn, port->visRgn}) {
    if (r == nullptr || *r == nullptr) continue;
    Rect b{};
    GetRegionBounds(r, &b);
    clip.top = std::max(clip.top, b.top);
    clip.left = std::max(clip.left, b.left);
    clip.bottom = std::min(clip.bottom, b.bottom);
    clip.right = std::min(clip.right, b.right);
  }
  if (clip.bottom <= clip.top || clip.right <= clip.left) return false;
  // Inverting draws nothing. Every false return comes before cairo_save, so a caller must call End
  // only after Begin returned true.
  if (verb == kQDGrafVerbInvert) return false;
  cairo_save(gDoc.cr);
  // cairo_save does not save or clear the current path, so leftovers must be dropped or they would
  // become part of the clip.
  cairo_new_path(gDoc.cr);
  cairo_rectangle(gDoc.cr, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top);
  cairo_clip(gDoc.cr);
  cairo_new_path(gDoc.cr);
  SetColour(verb == kQDGrafVerbErase ? port->rgbBkColor : port->rgbFgColor);
  return true;
}

// Undoes the clip, colour, fill rule and any transform set since the matching Begin.
void End() { cairo_restore(gDoc.cr); }

GrafPtr Port() { return &gDoc.port->gPort; }

// The pen's footprint moved from a to b: the convex hull of the pen rectangle at both ends.
void PenSweep(Point a, Point b) {
  // Negative pen sizes count as zero, and a pen with no width or no height paints nothing.
  const double w = std::max<int16_t>(Port()->pnSize.h, 0), h = std::max<int16_t>(Port()->pnSize.v, 0);
  if (w <= 0 || h <= 0) return;
  struct P {
    double x, y;
  };
  // Corners of the pen rectangle at both ends, eight points in all. For a = (0,0), b = (10,0) and
  // a 2 by 2 pen, the hull comes out as (0,0), (12,0), (12,2), (0,2). If a equals b, it is a
  // single dot the size of the pen.
  std::vector<P> pts;
  for (Point q : {a, b}) {
    pts.push_back({double(q.h), double(q.v)});
    pts.push_back({q.h + w, double(q.v)});
    pts.push_back({q.h + w, q.v + h});
    pts.push_back({double(q.h), q.v + h});
  }
  // The hull is built as two chains over the points in x order, with y breaking ties; both passes
  // below depend on this order.
  std::sort(pts.begin(), pts.end(), [](const P& l, const P& r) { return l.x < r.x || (l.x == r.x && l.y < r.y); });
  auto cross = [](const P& o, const P& p, const P& q) { return (p.x - o.x) * (q.y - o.y) - (p.y - o.y) * (q.x - o.x); };
  std::vector<P> hull(2 * pts.size());
  size_t k = 0;
  // First chain, left to right. A cross product of zero or less removes the middle point, which
  // also drops duplicates and points along a straight edge.
  for (const P& p : pts) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], p) <= 0) --k;
    hull[k++] = p;
  }
  // Second chain, right to left. The limit t keeps this pass from removing points that belong to
  // the finished first chain.
  for (size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && cross(hull[k - 2], hull[k - 1], pts[i - 1]) <= 0) --k;
    hull[k++] = pts[i - 1];
  }
  // The second chain ends on the starting point again, so that repeat is cut off.
  hull.resize(k > 1 ? k - 1 : k);
  for (size_t i = 0; i < hull.size(); ++i) {
    if (i == 0) cairo_move_to(gDoc.cr, hull[i].x, hull[i].y);
    else cairo_line_to(gDoc.cr, hull[i].x, hull[i].y);
  }
  cairo_close_path(gDoc.cr);
  cairo_fill(gDoc.cr);
}

void LineProc(Point newPt) {
  // With the pen hidden (a region or polygon being recorded hides it) the standard procedure takes
  // the line: it records the shape's edges and paints nothing.
  if (Port()->pnVis < 0) {
    StdLine(newPt);
    return;
  }
  const Point from = Port()->pnLoc;
  if (Port()->pnVis >= 0 && Begin(kQDGrafVerbPaint)) {
    PenSweep(from, newPt);
    End();
  }
  // The pen moves even when Begin refused to draw, so the next line starts from the right place.
  Port()->pnLoc = newPt;
}

// A frame: the shape's path minus the same path inset by the pen, filled even-odd.
template <class MakePath>
void FrameOrFill(GrafVerb verb, const Rect& r, MakePath path) {
  if (r.bottom <= r.top || r.right <= r.left) return;
  // A hidden pen suppresses frames only; painting and erasing go on.
  if (verb == kQDGrafVerbFrame && Port()->pnVis < 0) return;
  if (!Begin(verb)) return;
  path(double(r.left), double(r.top), double(r.right), double(r.bottom));
  if (verb == kQDGrafVerbFrame) {
    const double ph = std::max<int16_t>(Port()->pnSize.h, 0), pv = std::max<int16_t>(Port()->pnSize.v, 0);
    // If the pen leaves no interior, the inner path is omitted and the shape fills solid. With a
    // pen of 2, a shape 3 pixels high fails 0 + 4 < 3, while one 10 high gets a hole from 2 to 8.
    if (r.left + 2 * ph < r.right && r.top + 2 * pv < r.bottom) {
      path(r.left + ph, r.top + pv, r.right - ph, r.bottom - pv);
    }
    // Both paths run in the same direction, so the winding rule would fill the hole as well.
    cairo_set_fill_rule(gDoc.cr, CAIRO_FILL_RULE_EVEN_ODD);
  }
  cairo_fill(gDoc.cr);
  End();
}

void RectPath(double l, double t, double r, double b) {
  cairo_new_sub_path(gDoc.cr);
  cairo_rectangle(gDoc.cr, l, t, r - l, b - t);
}

void OvalPath(double l, double t, double r, double b) {
  // Without a new sub-path, cairo would join the previous path's current point to the start of the
  // arc, which would spoil the second oval of a frame.
  cairo_new_sub_path(gDoc.cr);
  cairo_save(gDoc.cr);
  cairo_translate(gDoc.cr, (l + r) / 2, (t + b) / 2);
  // The lower limit keeps the matrix invertible; a zero scale would put the cairo context into an
  // error state. The path survives the restore below, because cairo fixes points in place as they
  // are added.
  cairo_scale(gDoc.cr, std::max((r - l) / 2, 1e-6), std::max((b - t) / 2, 1e-6));
  cairo_arc(gDoc.cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(gDoc.cr);
}

void RectProc(GrafVerb verb, const Rect* r) {
  if (r != nullptr) FrameOrFill(verb, *r, RectPath);
}

void OvalProc(GrafVerb verb, const Rect* r) {
  if (r != nullptr) FrameOrFill(verb, *r, OvalPath);
}

void RRectProc(GrafVerb verb, const Rect* r, int16_t ovalWidth, int16_t ovalHeight) {
  if (r == nullptr) return;
  // The oval sizes are diameters, halved here in whole numbers: a width of 9 gives a radius of 4.
  const double rw = std::max(0, ovalWidth / 2), rh = std::max(0, ovalHeight / 2);
  FrameOrFill(verb, *r, [rw, rh](double l, double t, double rr, double b) {
    // Radii are limited to half of the rectangle being drawn, so opposite corners cannot overlap.
    // This is worked out anew for the smaller inner path of a frame.
    const double a = std::min(rw, (rr - l) / 2), c = std::min(rh, (b - t) / 2);
    if (a <= 0 || c <= 0) return RectPath(l, t, rr, b);
    cairo_new_sub_path(gDoc.cr);
    // Corner centres in clockwise order from the top right. Arc i runs from (i - 1) * 90 to i * 90
    // degrees, so i = 0 goes from 12 to 3 o'clock, and cairo adds the straight sides between
    // consecutive arcs.
    const double cx[4] = {rr - a, rr - a, l + a, l + a}, cy[4] = {t + c, b - c, b - c, t + c};
    for (int i = 0; i < 4; ++i) {
      cairo_save(gDoc.cr);
      cairo_translate(gDoc.cr, cx[i], cy[i]);
      cairo_scale(gDoc.cr, a, c);
      cairo_arc(gDoc.cr, 0, 0, 1, (i - 1) * M_PI / 2, i * M_PI / 2);
      cairo_restore(gDoc.cr);
    }
    cairo_close_path(gDoc.cr);
  });
}

void ArcProc(GrafVerb verb, const Rect* r, int16_t startAngle, int16_t arcAngle) {
  if (r == nullptr || r->bottom <= r->top || r->right <= r->left) return;
  if (verb == kQDGrafVerbFrame && Port()->pnVis < 0) return;
  if (!Begin(verb)) return;
  // Angles clockwise from 12 o'clock; cairo's run clockwise (y down) from 3 o'clock.
  const double a0 = (startAngle - 90) * M_PI / 180.0;
  // A start of 0 and a sweep of 90 give -90 and 0 degrees in cairo's terms, the quarter from 12 to
  // 3 o'clock.
  const double a1 = (startAngle + arcAngle - 90) * M_PI / 180.0;
  cairo_save(gDoc.cr);
  cairo_translate(gDoc.cr, (r->left + r->right) / 2.0, (r->top + r->bottom) / 2.0);
  // Drawing a unit circle under this scale measures the angles on the rectangle squashed to a
  // square.
  cairo_scale(gDoc.cr, (r->right - r->left) / 2.0, (r->bottom - r->top) / 2.0);
  // Starting at the centre makes a filled arc a wedge; a frame follows the curve alone.
  if (verb != kQDGrafVerbFrame) cairo_move_to(gDoc.cr, 0, 0);
  // cairo_arc raises an end angle that is below the start by full turns, so a negative sweep needs
  // the other call to go anticlockwise.
  if (arcAngle >= 0) cairo_arc(gDoc.cr, 0, 0, 1, a0, a1);
  else cairo_arc_negative(gDoc.cr, 0, 0, 1, a0, a1);
  // The scale is removed before stroking, otherwise the line width would be stretched along with
  // the oval.
  cairo_restore(gDoc.cr);
  if (verb == kQDGrafVerbFrame) {
    cairo_set_line_width(gDoc.cr, std::max<int16_t>(Port()->pnSize.h, 1));
    cairo_stroke(gDoc.cr);
  } else {
    cairo_close_path(gDoc.cr);
    cairo_fill(gDoc.cr);
  }
  End();
}

void PolyProc(GrafVerb verb, PolyHandle poly) {
  if (poly == nullptr || *poly == nullptr) return;
  const auto size = static_cast<int32_t>(GetHandleSize(reinterpret_cast<Handle>(poly)));
  const int32_t declared = (*poly)->polySize;
  // The smaller of the real block size and the declared size is used, so a wrong polySize cannot
  // cause a read past the handle's block.
  const int32_t bytes = std::min(size, declared);
  // Points follow a 10-byte header: with 4-byte points, 26 bytes hold (26 - 10) / 4 = 4 of them.
  const int32_t n = bytes > 10 ? (bytes - 10) / static_cast<int32_t>(sizeof(Point)) : 0;
  if (n < 2) return;
  std::vector<Point> pts(static_cast<size_t>(n));
  std::memcpy(pts.data(), reinterpret_cast<const uint8_t*>(*poly) + 10, pts.size() * sizeof(Point));
  if (verb == kQDGrafVerbFrame) {
    if (Port()->pnVis < 0 || !Begin(verb)) return;
    // Edges are swept one by one and no closing edge is added, so a frame is closed only if the
    // last point repeats the first. Fills close the path themselves.
    for (int32_t i = 1; i < n; ++i) PenSweep(pts[i - 1], pts[i]);
    End();
    return;
  }
  if (!Begin(verb)) return;
  cairo_move_to(gDoc.cr, pts[0].h, pts[0].v);
  for (int32_t i = 1; i < n; ++i) cairo_line_to(gDoc.cr, pts[i].h, pts[i].v);
  cairo_close_path(gDoc.cr);
  cairo_set_fill_rule(gDoc.cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_fill(gDoc.cr);
  End();
}

void RgnProc(GrafVerb verb, RgnHandle rgn) {
  if (rgn == nullptr || *rgn == nullptr) return;
  if (verb == kQDGrafVerbFrame) {
    // A region's frame: the region minus the region inset by the pen.
    RgnHandle inner = NewRgn();
    if (inner == nullptr) return;
    CopyRgn(rgn, inner);
    InsetRgn(inner, Port()->pnSize.h, Port()->pnSize.v);
    RgnHandle ring = NewRgn();
    if (ring != nullptr) {
      DiffRgn(rgn, inner, ring);
      // Recurses with the paint verb, so it goes just one level deep and the ring comes out in the
      // foreground colour.
      RgnProc(kQDGrafVerbPaint, ring);
      DisposeRgn(ring);
    }
    DisposeRgn(inner);
    return;
  }
  qdraw::SpanSet s;
  // Begin is tested last, so no return here can follow a successful Begin and leave its cairo_save
  // unmatched.
  if (!qdraw::DecodeRgn(rgn, &s) || s.Empty() || !Begin(verb)) return;
  for (const qdraw::Band& b : s.bands) {
    for (int32_t i = 0; i < b.count; ++i) {
      // xs stores left and right edges in pairs and b.first counts pairs: with first = 3 and i =
      // 1, the span's edges are at indexes 8 and 9.
      const size_t at = static_cast<size_t>(b.first + i) * 2;
      if (at + 1 >= s.xs.size()) break;
      cairo_rectangle(gDoc.cr, s.xs[at], b.top, s.xs[at + 1] - s.xs[at], b.bottom - b.top);
    }
  }
  cairo_fill(gDoc.cr);
  End();
}

void BitsProc(const BitMap* srcBits, const Rect* srcRect, const Rect* dstRect, int16_t mode, RgnHandle maskRgn) {
  (void)mode;
  (void)maskRgn;
  qdraw::PixView v;
  if (srcBits == nullptr || srcRect == nullptr || dstRect == nullptr || !qdraw::ViewOfBitMap(srcBits, &v)) return;
  // The source is cut to the bitmap's bounds, so the copy loop reads only pixels that exist.
  const qdraw::IRect s = qdraw::SectIRect(qdraw::ToIRect(*srcRect), v.bounds);
  if (s.Empty() || dstRect->right <= dstRect->left || dstRect->bottom <= dstRect->top) return;
  const int32_t w = s.right - s.left, h = s.bottom - s.top;
  cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  if (cairo_surface_status(img) != CAIRO_STATUS_SUCCESS) {
    // cairo returns an error object instead of null, and that object has to be destroyed too.
    cairo_surface_destroy(img);
    return;
  }
  // cairo requires a flush before its pixels are touched directly and a mark_dirty afterwards.
  cairo_surface_flush(img);
  uint8_t* data = cairo_image_surface_get_data(img);
  const int stride = cairo_image_surface_get_stride(img);
  for (int32_t y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int32_t x = 0; x < w; ++x) {
      const RGBColor c = qdraw::PixelToRGB(v, qdraw::GetPixel(v, s.left - v.bounds.left + x, s.top - v.bounds.top + y));
      // Packs the high byte of each channel as 0x00RRGGBB, the layout of CAIRO_FORMAT_RGB24.
      row[x] = (static_cast<uint32_t>(c.red >> 8) << 16) | (static_cast<uint32_t>(c.green >> 8) << 8) |
               static_cast<uint32_t>(c.blue >> 8);
    }
  }
  cairo_surface_mark_dirty(img);
  if (Begin(kQDGrafVerbPaint)) {
    cairo_translate(gDoc.cr, dstRect->left, dstRect->top);
    // The scale comes from the whole source rectangle, not the cut one, so a cropped image keeps
    // its place. With a source 100 wide, a destination 200 wide and s.left 10 past srcRect's left,
    // the image starts 20 pixels in.
    cairo_scale(gDoc.cr, double(dstRect->right - dstRect->left) / (srcRect->right - srcRect->left),
                double(dstRect->bottom - dstRect->top) / (srcRect->bottom - srcRect->top));
    cairo_set_source_surface(gDoc.cr, img, s.left - srcRect->left, s.top - srcRect->top);
    cairo_paint(gDoc.cr);
    End();
  }
  cairo_surface_destroy(img);
}

cairo_font_face_t* FaceOf(int16_t font, Style face) {
  bool synthBold = false;
  const char* path = FontFileFor(font, face, &synthBold);
  if (path == nullptr) return nullptr;
  auto it = gFaces.find(path);
  if (it != gFaces.end()) return it->second;
  cairo_font_face_t* cf = nullptr;
  // FreeType is initialised on first use and then kept for later faces.
  if (gFt != nullptr || FT_Init_FreeType(&gFt) == 0) {
    FT_Face ft = nullptr;
    if (FT_New_Face(gFt, path, 0, &ft) == 0) {
      cf = cairo_ft_font_face_create_for_ft_face(ft, 0);
      if (cairo_font_face_status(cf) != CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(cf);
        // The FreeType face is closed only after the cairo face that refers to it. When loading
        // succeeds it stays open, because the cached cairo face goes on using it.
        FT_Done_Face(ft);
        cf = nullptr;
      }
    }
  }
  gFaces.emplace(path, cf);
  return cf;
}

void TextProc(int16_t byteCount, const void* textBuf, Point numer, Point denom) {
  (void)numer;
  (void)denom;
  if (textBuf == nullptr || byteCount <= 0) return;
  GrafPtr port = Port();
  const Point at = port->pnLoc;
  // The pen advances by the toolbox's own measure, not cairo's, and does so even when no face was
  // found or Begin refused.
  const int16_t advance = TextWidth(textBuf, 0, byteCount);
  cairo_font_face_t* face = FaceOf(port->txFont, port->txFace);
  if (face != nullptr && Begin(kQDGrafVerbPaint)) {
    // The bytes are the program's 8-bit character set; cairo takes UTF-8.
    std::string utf8;
    const auto* p = static_cast<const uint8_t*>(textBuf);
    for (int16_t i = 0; i < byteCount; ++i) {
      const uint32_t u = qdraw::CharToUnicode(p[i]);
      if (u < 0x80) {
        // Control characters become spaces.
        utf8 += static_cast<char>(u < 0x20 ? ' ' : u);
      } else if (u < 0x800) {
        // Two-byte form: U+00E9 gives C3 A9.
        utf8 += static_cast<char>(0xC0 | (u >> 6));
        utf8 += static_cast<char>(0x80 | (u & 0x3F));
      } else {
        // Three-byte form: U+2022 gives E2 80 A2.
        utf8 += static_cast<char>(0xE0 | (u >> 12));
        utf8 += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (u & 0x3F));
      }
    }
    cairo_set_font_face(gDoc.cr, face);
    cairo_set_font_size(gDoc.cr, qdraw::EffectiveTextSize(port->txSize));
    cairo_move_to(gDoc.cr, at.h, at.v);
    const double angle = GetTextDrawAngle();
    // Rotating after the move turns the text about the pen position. The sign is flipped because
    // cairo's positive angles run clockwise when y points down.
    if (angle != 0.0) cairo_rotate(gDoc.cr, -angle);
    cairo_show_text(gDoc.cr, utf8.c_str());
    End();
  }
  const double angle = GetTextDrawAngle();
  // At angle 0 the pen moves right by the advance; at a quarter turn it moves up, hence the minus
  // on v. Clamping keeps the result within 16 bits.
  port->pnLoc.h = static_cast<int16_t>(std::clamp<double>(at.h + advance * std::cos(angle), -32768, 32767));
  port->pnLoc.v = static_cast<int16_t>(std::clamp<double>(at.v - advance * std::sin(angle), -32768, 32767));
}

void CommentProc(int16_t, int16_t, Handle) {}

// Releases only the cairo objects and leaves the rest of gDoc, so callers can still use tempPath.
// The null tests cover a document whose context was not created yet.
void Discard() {
  if (gDoc.cr != nullptr) cairo_destroy(gDoc.cr);
  if (gDoc.surface != nullptr) cairo_surface_destroy(gDoc.surface);
  gDoc.cr = nullptr;
  gDoc.surface = nullptr;
}

}  // namespace pdfdoc

using pdfdoc::gDoc;

// Starts a document: validates the print record, creates the temporary PDF and prepares a port
// whose bottleneck table leads here. On failure it returns null with the print error set and
// gDoc.open still false.
TPPrPort PrOpenDoc(THPrint hPrint, TPPrPort pPrPort, Ptr pIOBuf) {
  (void)pIOBuf;
  if (gDoc.open) {
    PrSetError(iPrAbort);
    return nullptr;
  }
  if (hPrint == nullptr || *hPrint == nullptr ||
      GetHandleSize(reinterpret_cast<Handle>(hPrint)) < static_cast<Size>(sizeof(TPrint))) {
    PrSetError(nilHandleErr);
    return nullptr;
  }
  PrValidate(hPrint);
  const TPrint rec = **hPrint;
  unsigned char name[256];
  GetPrFileName(hPrint, name);
  // The name is a Pascal string, with its length in byte 0.
  std::string target(reinterpret_cast<const char*>(name + 1), name[0]);
  if (target.empty() && std::strcmp(emu::deviceName, emu::kFilePrinter) == 0) {
    // The file printer without a file to print to.
    PrSetError(iPrAbort);
    return nullptr;
  }
  char tmp[] = "/tmp/mx_print_XXXXXX";
  std::string dir;
  if (!target.empty()) {
    // For print-to-file the temporary file goes in the target's own directory, so the final rename
    // stays on one file system. "out.pdf" gives ".", "/a.pdf" gives "/" and "/x/y/a.pdf" gives
    // "/x/y".
    const size_t slash = target.rfind('/');
    dir = slash == std::string::npos ? std::string(".") : target.substr(0, slash == 0 ? 1 : slash);
  }
  std::string pattern = target.empty() ? std::string(tmp) : dir + "/.mx_print_XXXXXX";
  // mkstemp writes the chosen name into its argument, so it needs a writable, zero-terminated
  // buffer.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  const int fd = mkstemp(buf.data());
  if (fd < 0) {
    PrSetError(ioErr);
    return nullptr;
  }
  // Only the reserved name is needed; cairo opens the file again by path.
  close(fd);
  gDoc = pdfdoc::Doc{};
  gDoc.tempPath = buf.data();
  gDoc.target = target;
  gDoc.res = rec.prInfo.iHRes;
  gDoc.paper = rec.rPaper;
  // Points per printer pixel: at 300 dots per inch this is 0.24, so paper 2550 pixels wide becomes
  // 612 points.
  const double k = 72.0 / gDoc.res;
  gDoc.surface = cairo_pdf_surface_create(gDoc.tempPath.c_str(), (rec.rPaper.right - rec.rPaper.left) * k,
                                          (rec.rPaper.bottom - rec.rPaper.top) * k);
  if (cairo_surface_status(gDoc.surface) != CAIRO_STATUS_SUCCESS) {
    pdfdoc::Discard();
    unlink(gDoc.tempPath.c_str());
    PrSetError(ioErr);
    return nullptr;
  }
  gDoc.cr = cairo_create(gDoc.surface);
  TPPrPort port = pPrPort;
  if (port == nullptr) {
    port = new TPrPort{};
    gDoc.ownPort = true;
  }
  // Wipes a port supplied by the caller as well, so nothing set in it beforehand survives.
  std::memset(static_cast<void*>(port), 0, sizeof *port);
  OpenCPort(&port->gPort);
  port->gPort.portRect = rec.prInfo.rPage;
  RectRgn(port->gPort.visRgn, &rec.prInfo.rPage);
  CQDProcs& p = port->gProcs;
  p.textProc = pdfdoc::TextProc;
  p.lineProc = pdfdoc::LineProc;
  p.rectProc = pdfdoc::RectProc;
  p.rRectProc = pdfdoc::RRectProc;
  p.ovalProc = pdfdoc::OvalProc;
  p.arcProc = pdfdoc::ArcProc;
  p.polyProc = pdfdoc::PolyProc;
  p.rgnProc = pdfdoc::RgnProc;
  p.bitsProc = pdfdoc::BitsProc;
  p.commentProc = pdfdoc::CommentProc;
  // The table sits inside the port record itself, so it lives exactly as long as the port.
  port->gPort.grafProcs = &p;
  port->fOurPtr = gDoc.ownPort ? kTrue : kFalse;
  gDoc.port = port;
  gDoc.open = true;
  SetPort(&port->gPort);
  // Clears errors left from earlier work; PrOpenPage refuses to start a page while one is set.
  PrSetError(noErr);
  return port;
}

void PrOpenPage(TPPrPort pPrPort, const Rect* pPageFrame) {
  (void)pPageFrame;
  if (!gDoc.open || pPrPort != gDoc.port || gDoc.pageOpen) {
    PrSetError(iPrAbort);
    return;
  }
  // After an earlier error the page stays closed, and Begin then drops all drawing for it.
  if (PrError() != noErr) return;
  cairo_save(gDoc.cr);
  const double k = 72.0 / gDoc.res;
  cairo_scale(gDoc.cr, k, k);
  // Translation is given in pixels because the scale is already in force. With paper.left at -75
  // and 300 dots per inch, pixel 0 lands 75 * 0.24 = 18 points from the paper's left edge.
  cairo_translate(gDoc.cr, -gDoc.paper.left, -gDoc.paper.top);
  gDoc.pageOpen = true;
  SetPort(&pPrPort->gPort);
}

void PrClosePage(TPPrPort pPrPort) {
  if (!gDoc.open || pPrPort != gDoc.port || !gDoc.pageOpen) {
    PrSetError(iPrAbort);
    return;
  }
  // Balances the save in PrOpenPage, so the next page does not scale on top of this one's
  // transform.
  cairo_restore(gDoc.cr);
  cairo_show_page(gDoc.cr);
  gDoc.pageOpen = false;
  ++gDoc.pages;
}

void PrCloseDoc(TPPrPort pPrPort) {
  if (!gDoc.open || pPrPort != gDoc.port) {
    PrSetError(iPrAbort);
    return;
  }
  if (gDoc.pageOpen) PrClosePage(pPrPort);
  // A document without a page printed nothing: it is not put in place.
  if (PrError() == noErr && gDoc.pages == 0) PrSetError(iPrAbort);
  bool ok = PrError() == noErr;
  // Finishing writes out the rest of the PDF, so the status is read only after it in order to
  // include write errors.
  cairo_surface_finish(gDoc.surface);
  if (cairo_surface_status(gDoc.surface) != CAIRO_STATUS_SUCCESS) ok = false;
  pdfdoc::Discard();
  // The current port is detached before its record is closed and perhaps deleted.
  if (qd.thePort == &gDoc.port->gPort) SetPort(nullptr);
  CloseCPort(&gDoc.port->gPort);
  if (gDoc.ownPort) delete gDoc.port;
  if (ok) {
    if (!gDoc.target.empty()) {
      ok = std::rename(gDoc.tempPath.c_str(), gDoc.target.c_str()) == 0;
    } else {
      const PrQueueRunner run = pdfdoc::gRunner != nullptr ? pdfdoc::gRunner : pdfdoc::RunLp;
      // The temporary file is removed right after this call, so a runner must have finished with
      // the path when it returns.
      ok = run(emu::deviceName, gDoc.tempPath);
    }
    if (!ok) PrSetError(ioErr);
  }
  // After a successful rename the temporary name no longer exists and this does nothing; otherwise
  // it removes the file.
  unlink(gDoc.tempPath.c_str());
  // Must come before the reset below, which clears the page count.
  pdfdoc::gLastPages = ok ? gDoc.pages : 0;
  gDoc = pdfdoc::Doc{};
}

void PrPicFile(THPrint hPrint, TPPrPort pPrPort, Ptr pIOBuf, Ptr pDevBuf, TPrStatus* prStatus) {
  (void)hPrint;
  (void)pPrPort;
  (void)pIOBuf;
  (void)pDevBuf;
  // No spool file is processed here; the caller just gets a zeroed status.
  if (prStatus != nullptr) std::memset(static_cast<void*>(prStatus), 0, sizeof *prStatus);
}

void PrGeneral(Ptr pData) {
  if (pData == nullptr) return;
  int16_t op = 0;
  // Each request block starts with a 16-bit operation code. The blocks are copied in and out
  // whole, so pData must have room for the full block of its operation.
  std::memcpy(&op, pData, sizeof op);
  if (op == getRslDataOp) {
    TGetRslBlk b{};
    b.iOpCode = op;
    b.iRgType = 1;
    b.xRslRg = TRslRg{pdfdoc::kResolutions[0], pdfdoc::kResolutions[1]};
    b.yRslRg = b.xRslRg;
    b.iRslRecCnt = static_cast<int16_t>(std::size(pdfdoc::kResolutions));
    for (int16_t i = 0; i < b.iRslRecCnt; ++i) b.rgRslRec[i] = TRslRec{pdfdoc::kResolutions[i], pdfdoc::kResolutions[i]};
    std::memcpy(pData, &b, sizeof b);
    return;
  }
  if (op == setRslOp) {
    TSetRslBlk b;
    std::memcpy(&b, pData, sizeof b);
    b.iError = noErr;
    // Only equal horizontal and vertical values from the table are accepted: 600 by 600 passes,
    // 300 by 600 gives noSuchRsl.
    const bool offered = b.iXRsl == b.iYRsl && std::find(std::begin(pdfdoc::kResolutions), std::end(pdfdoc::kResolutions),
                                                         b.iXRsl) != std::end(pdfdoc::kResolutions);
    if (!offered || b.hPrint == nullptr || *b.hPrint == nullptr) {
      b.iError = noSuchRsl;
    } else {
      emu::PrintPrefsRecord prefs = emu::CurrentPrintPrefs();
      prefs.resolution = b.iXRsl;
      emu::SetPrintPrefs(static_cast<int32_t>(sizeof prefs), &prefs);
      // The job settings are saved and put back around PrintDefault, so choosing a resolution does
      // not disturb them.
      const TPrJob job = (*b.hPrint)->prJob;
      PrintDefault(b.hPrint);
      (*b.hPrint)->prJob = job;
    }
    std::memcpy(pData, &b, sizeof b);
    PrSetError(b.iError == noErr ? noErr : static_cast<OSErr>(b.iError));
    return;
  }
  int16_t err = opNotImpl;
  // An unknown operation gets its error in the two bytes after the code; the rest of the block and
  // the print error stay as they were.
  std::memcpy(pData + 2, &err, sizeof err);
}

int16_t CountPrinterResolutions() { return static_cast<int16_t>(std::size(pdfdoc::kResolutions)); }
// Indexes start at 0, and one outside the table yields 0.
int16_t GetPrinterResolution(int16_t index) {
  return index >= 0 && index < CountPrinterResolutions() ? pdfdoc::kResolutions[index] : 0;
}
int32_t GetLastDocPageCount() { return pdfdoc::gLastPages; }
// The runner is looked up when a document closes, so a change also affects one already open; null
// brings back lp.
void SetPrQueueRunner(PrQueueRunner runner) { pdfdoc::gRunner = runner; }

}  // namespace tb
