// The pointer: a solid white arrow head pointing up and to the left, its tip
// on pixel (5, 0). The program draws the image's top-left corner at the
// pointer position, so everything the user sees must stay near that corner.
#include "canvas.h"

Image DrawPointer() {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 59, 109);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_GOOD);

  // Corners in pixel-edge coordinates: pixel (x, y) covers [x, x+1) x [y, y+1).
  // The tip sits a little above the canvas so that pixel (5, 0) is clearly
  // visible instead of a faint sliver; the other two corners stay inside
  // columns 4..45 and rows 0..53.
  const double tip[2] = {5.15, -0.35};
  const double leftBottom[2] = {17.6, 53.7};
  const double rightCorner[2] = {45.7, 35.6};
  cairo_move_to(cr, tip[0], tip[1]);
  cairo_line_to(cr, leftBottom[0], leftBottom[1]);
  cairo_line_to(cr, rightCorner[0], rightCorner[1]);
  cairo_close_path(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_fill(cr);

  cairo_destroy(cr);
  Image image = ImageFromSurface(surface);
  cairo_surface_destroy(surface);
  return image;
}
