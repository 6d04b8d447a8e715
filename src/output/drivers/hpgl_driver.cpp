#include "output/drivers/hpgl_driver.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "platform/win32/modules.h"

namespace {

// Work area bytes the driver keeps between calls.
constexpr int kWorkInPolygon = 0;  // 1 while a polygon is being defined
constexpr int kWorkLabelTerm = 1;  // the label terminator set with DT

class HpglOut {
 public:
  explicit HpglOut(char* out) : out_(out) {}
  void Text(const char* s) {
    while (*s != 0 && n_ < kPlotOutMax) out_[n_++] = *s++;
  }
  void Char(char c) {
    if (n_ < kPlotOutMax) out_[n_++] = c;
  }
  template <typename... A>
  void Fmt(const char* f, A... a) {
    char buf[160];
    const int k = std::snprintf(buf, sizeof buf, f, a...);
    if (k > 0) Text(buf);
  }
  int32_t Length() const { return n_; }

 private:
  char* out_;
  int32_t n_ = 0;
};

int ClampColour(int32_t c) {
  if (c < 0) return 0;
  if (c > 65535) return 255;
  return static_cast<int>(std::lround(c / 257.0));
}

}  // namespace

int32_t HpglPldbin(PlotCallBlock* b, const char* data, char* out, uint8_t* work) {
  HpglOut o(out);
  const int32_t* a = b->args;
  switch (b->selector) {
    case 1:  // the plot opens: handshake and initialisation strings, then absolute plotting
      if (data != nullptr) o.Text(data);
      o.Text("PA;");
      work[kWorkInPolygon] = 0;
      work[kWorkLabelTerm] = 3;
      o.Text("DT\x03;");
      break;
    case 2:  // the plot closes: put the pen back, then the end string
      o.Text("PU;SP0;");
      if (data != nullptr) o.Text(data);
      break;
    case 3:
      o.Fmt("SP%d;", a[0]);
      break;
    case 4:
      o.Fmt("PW%.3f,%d;", static_cast<double>(CallFloat(b, 1)), a[0]);
      break;
    case 5:
      o.Fmt("PC%d,%d,%d,%d;", a[0], ClampColour(a[1]), ClampColour(a[2]), ClampColour(a[3]));
      break;
    case 6:  // pen parameters: this language has none
      break;
    case 7:
      o.Text("PU;");
      break;
    case 8:
      o.Text("PD;");
      break;
    case 9:
      o.Fmt("PA%d,%d;", a[0], a[1]);
      break;
    case 10:
      o.Fmt("PA%d,%d;CI%d,%d;", a[0], a[1], a[2], static_cast<int>(std::lround(CallFloat(b, 3))));
      break;
    case 11:  // from the start point counter-clockwise about the centre
      o.Fmt("PA%d,%d;PD;AA%d,%d,%.4f,%d;PU;", a[2], a[3], a[0], a[1], static_cast<double>(CallFloat(b, 7)),
            static_cast<int>(std::lround(CallFloat(b, 8))));
      break;
    case 12: {  // direction, size (centimetres) and slant of labels
      const double w = CallFloat(b, 3) / 10.0, h = CallFloat(b, 2) / 10.0;
      o.Fmt("DI%.4f,%.4f;SI%.4f,%.4f;SL%.4f;", static_cast<double>(CallFloat(b, 7)),
            static_cast<double>(CallFloat(b, 6)), w, h, static_cast<double>(CallFloat(b, 8)));
      break;
    }
    case 13: {
      const char term = static_cast<char>(a[2] != 0 ? a[2] : 3);
      if (static_cast<uint8_t>(term) != work[kWorkLabelTerm]) {
        o.Text("DT");
        o.Char(term);
        o.Text(";");
        work[kWorkLabelTerm] = static_cast<uint8_t>(term);
      }
      o.Fmt("PA%d,%d;LB", a[0], a[1]);
      // A terminator inside the text would end the label early and send the rest as commands.
      for (const char* s = data != nullptr ? data : ""; *s != 0; ++s) o.Char(*s == term ? ' ' : *s);
      o.Char(term);
      break;
    }
    case 14:
      o.Fmt("PU;PA%d,%d;PM0;PD;", a[0], a[1]);
      work[kWorkInPolygon] = 1;
      break;
    case 15:
      o.Fmt("PM1;PU;PA%d,%d;PD;", a[0], a[1]);
      break;
    case 16:
      o.Text(work[kWorkInPolygon] != 0 ? "PM2;PU;FP;" : "PU;");
      work[kWorkInPolygon] = 0;
      break;
    case 17:
      o.Fmt("FT10,%d;", a[0] < 0 ? 0 : (a[0] > 100 ? 100 : a[0]));
      break;
    case 18:  // media options: A is the media type, B the quality level (0 draft ... 100 best)
      if (a[0] != 0) o.Fmt("MT%d;", a[2]);
      if (a[1] != 0) o.Fmt("QL%d;", a[3] < 0 ? 0 : (a[3] > 100 ? 100 : a[3]));
      break;
    default:
      break;
  }
  b->outLength = o.Length();
  return 0;
}

void RegisterHpglDriver() {
  static const w32::BuiltInProc kProcs[] = {{"pldbin", reinterpret_cast<w32::FARPROC>(&HpglPldbin)}};
  w32::RegisterBuiltInLibrary(kHpglDriverName, kProcs, 1);
}
