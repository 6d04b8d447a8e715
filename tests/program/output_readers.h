// What the program tests read back of the plotted and printed files with outside programs: files
// whole, a tool run with its output into a file, the pen-down segments of an HP-GL text, and the
// pages of a PDF through poppler (pdfinfo, pdftoppm's grey maps).
#pragma once

#include <string>
#include <vector>

namespace output_readers {

std::string ReadFile(const std::string& path);

// Runs a program with its arguments, its output and errors into a file; the exit status (-1 when it
// could not run).
int RunTool(const std::vector<std::string>& args, const std::string& outPath);

struct Segment {
  int pen, x1, y1, x2, y2;
};
// The segments an HP-GL text draws with the pen down (absolute moves only, as the drivers write).
std::vector<Segment> PenDownSegments(const std::string& text);

// A grey map read from pdftoppm's PGM output.
struct Grey {
  int w = 0, h = 0;
  std::string px;
  int At(int x, int y) const { return static_cast<unsigned char>(px[static_cast<size_t>(y) * w + x]); }
  // Pixels darker than below in the rectangle (clamped to the map).
  int Ink(int x0, int y0, int x1, int y1, int below = 128) const;
};
// An empty map when the file is not an 8-bit binary PGM or is cut short.
Grey ReadPgm(const std::string& path);
// Page `page` of a PDF rendered at dpi into a grey map (stem names the files under the test output).
Grey RenderPage(const std::string& pdf, int page, int dpi, const std::string& stem);
// pdfinfo's report of a PDF, and the page count it gives (-1 when it gives none).
std::string PdfInfo(const std::string& pdf);
int Pages(const std::string& info);

}  // namespace output_readers
