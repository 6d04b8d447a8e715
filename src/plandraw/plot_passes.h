// Plotting the front window pen pass by pen pass: the plan (with the construction grid in a pass of
// its own) and the 3D window through the vector output, and the assignment of the pens to the
// plotter's carousel.
#pragma once

#include <cstdint>
#include <string>

#include "M/store/vect_out_opts.h"
#include "platform/toolbox/quickdraw_types.h"

// The plot's name: the file name, then "-" and the story's name when the whole stays within 31
// characters; the file name alone otherwise.
std::string MakePlotName(const std::string& fileName, const std::string& storyName);
// Plots the front plan or section window; a grid pen above 0 plots the construction grid with it.
void PlotPlanWindow(int16_t gridPen);
// Plots the front 3D window through the vector output; refused for the pixel-image method.
void Plot3DWindow();
// The vector-output options a plot or print of the 3D window runs with, from the view's method and
// option bits: hidden-line polygons (fill mode 3) for method 16 with parameter 2, else lines and
// polygons (4), or lines only (2) when the output cannot fill areas; contours like the fills with
// view flag 0x80, shades by material with 0x40; lines drawn, no hatch, line mode 3.
VectOutSettings View3DOutputOptions(bool fillsAreas);
// Pens 1 to 99 go to carousel 1, on the physical pens 1 to n in turn (n: the carousel's pen count),
// for the running plot only: the plan's pens and the document stay as they are. With n 0 the pens
// keep their own carousels and places.
void AssignPensToCarousel();
