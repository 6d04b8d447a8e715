#include "addons/exchange_text_sinks.h"

#include <cstring>

#include "base/standin_calls.h"
#include "database/element_tables.h"

namespace {

DxfExportOptsRec gOpts{};
std::vector<ExportedText> gTexts;

}  // namespace

DxfExportOptsRec& DxfExportOpts() { return gOpts; }

void DxfPutText(const char* text, int16_t pen, Coord origin, int16_t, double size, double, double angle, uint8_t,
                int16_t, int16_t alignment) {
  RecordStandInCall("DxfPutText", pen);
  gTexts.push_back({"DxfPutText", text != nullptr ? text : "", origin, size, angle, alignment});
}

void DxfPutLabel(int32_t labelIndex) { RecordStandInCall("DxfPutLabel", labelIndex); }
void DxfPutWinDim(int32_t winDimIndex) { RecordStandInCall("DxfPutWinDim", winDimIndex); }

void PutPQNoteText(const char* text, const Note& note) {
  RecordStandInCall("PutPQNoteText", note.head.state);
  gTexts.push_back({"PutPQNoteText", text != nullptr ? text : "", note.pos, note.size, note.angle, 0});
}

void PutPQText(const Word& word, const Coord corners[4], const char* chars, int32_t textLen) {
  RecordStandInCall("PutPQText", word.head.state);
  std::string text;
  if (chars != nullptr && textLen > 0) text.assign(chars, static_cast<size_t>(textLen));
  gTexts.push_back({"PutPQText", text, corners != nullptr ? corners[0] : word.anchor, word.textSize, word.angle, 0});
}


const std::vector<ExportedText>& GetExportedTexts() { return gTexts; }

void ResetExchangeTextSinks() {
  gTexts.clear();
  gOpts = DxfExportOptsRec{};
}
