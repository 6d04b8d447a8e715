/*
 * Runs command-line tools and turns what they or the program wrote into values a test can check:
 * pen strokes from plotter text, grey pixels from a rendered PDF page, and the page count from
 * pdfinfo's report. The PDF helpers go through RunTool, which sends a tool's output to a file, and
 * then read a file back with ReadFile. Failures come back as values rather than exceptions: -1, an
 * empty string or a default Grey.
 */
#include "program/output_readers.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "support/test_output.h"

extern char** environ;

namespace output_readers {

// A file that can't be opened reads as an empty string, just like an empty file.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int RunTool(const std::vector<std::string>& args, const std::string& outPath) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Must follow the open of descriptor 1, so that errors land in the same file as normal output.
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  std::vector<char*> argv;
  // The pointers borrow the strings in args, which outlive the spawn call.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int err = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (err != 0) return -1;
  int status = 0;
  // A tool ended by a signal also gives -1, distinct from any exit status.
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// "SP1;PU;PA0,0;PD;PA10,0;" gives one segment, pen 1 from 0,0 to 10,0. Text after the last
// semicolon is ignored.
std::vector<Segment> PenDownSegments(const std::string& text) {
  std::vector<Segment> out;
  int pen = 0, x = 0, y = 0;
  bool down = false;
  std::string cmd;
  for (char c : text) {
    if (c == '\n') continue;
    if (c != ';') {
      cmd += c;
      continue;
    }
    int a = 0, b = 0;
    if (cmd == "PU") down = false;
    if (cmd == "PD") down = true;
    if (std::sscanf(cmd.c_str(), "SP%d", &a) == 1) pen = a;
    if (std::sscanf(cmd.c_str(), "PA%d,%d", &a, &b) == 2) {
      if (down) out.push_back(Segment{pen, x, y, a, b});
      // Moves with the pen up count too, since the next stroke starts there.
      x = a;
      y = b;
    }
    cmd.clear();
  }
  return out;
}

// x1 and y1 are exclusive, and the rectangle is clipped to the image.
int Grey::Ink(int x0, int y0, int x1, int y1, int below) const {
  int n = 0;
  for (int y = std::max(0, y0); y < std::min(h, y1); ++y) {
    for (int x = std::max(0, x0); x < std::min(w, x1); ++x) n += At(x, y) < below ? 1 : 0;
  }
  return n;
}

Grey ReadPgm(const std::string& path) {
  Grey g;
  const std::string data = ReadFile(path);
  std::istringstream in(data);
  std::string magic;
  int maxv = 0;
  in >> magic >> g.w >> g.h >> maxv;
  // Takes exactly one separator byte; skipping whitespace here could swallow pixel bytes.
  in.get();
  if (magic != "P5" || g.w <= 0 || g.h <= 0 || maxv != 255) return Grey{};
  const auto at = static_cast<size_t>(in.tellg());
  if (data.size() < at + static_cast<size_t>(g.w) * g.h) return Grey{};
  g.px = data.substr(at, static_cast<size_t>(g.w) * g.h);
  return g;
}

Grey RenderPage(const std::string& pdf, int page, int dpi, const std::string& stem) {
  const std::string out = TestOutputPath(stem);
  const std::string log = TestOutputPath(stem + ".log");
  const std::string p = std::to_string(page);
  // With -singlefile the output name carries no page number, so the result is out plus ".pgm".
  if (RunTool({"pdftoppm", "-r", std::to_string(dpi), "-gray", "-f", p, "-l", p, "-singlefile", pdf, out}, log) != 0) {
    return Grey{};
  }
  return ReadPgm(out + ".pgm");
}

std::string PdfInfo(const std::string& pdf) {
  const std::string out = TestOutputPath("output_readers_pdfinfo.txt");
  if (RunTool({"pdfinfo", pdf}, out) != 0) return {};
  return ReadFile(out);
}

int Pages(const std::string& info) {
  int n = -1;
  const size_t at = info.find("Pages:");
  if (at != std::string::npos) std::sscanf(info.c_str() + at, "Pages: %d", &n);
  return n;
}

}  // namespace output_readers
