// Cairo surfaces as the drawing files use them.
#pragma once

#include <cairo.h>

#include "art.h"

Image ImageFromSurface(cairo_surface_t* surface);  // straight RGBA copy of an ARGB32 surface
