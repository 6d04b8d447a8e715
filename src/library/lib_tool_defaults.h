// The library parts that the door, window, object and lamp tools place by default. After a library
// load, a tool whose default names no present part of its kind takes the first present part of that
// kind in list order, with the part's A and B as the opening's width and height (doors, windows) or
// the part's own parameters as the new elements' values (objects, lamps).
#pragma once

#include <cstdint>

void ChooseLibToolDefaults();
