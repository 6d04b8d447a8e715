// Steps shared by the program tests of the camera sets' movies: an entry of the camera palette's
// pop-ups picked with two clicks as a user does, the rendering size set through its dialog, and
// running a command-line tool (ffprobe, ffmpeg) on what the program wrote.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace camera_set_steps {

// Pops up the path palette's pop-up item and clicks its entry; false when the palette or its
// pop-up is missing.
bool PickNavEntry(int16_t item, int16_t entry);
// 3D > Rendering > Size with width and height typed into the settings dialog; then next.
void RenderSize(const char* width, const char* height, std::function<void()> next);
// The command's standard output without its last line end.
std::string RunTool(const std::string& command);
bool HaveTool(const std::string& tool);

}  // namespace camera_set_steps
