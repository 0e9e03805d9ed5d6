// The button sheet: four columns of 70 x 70 cells (1 : 1, Start, Level, Stop),
// resting looks in the top row, lit looks in the row below, and under them
// four rows that catch the bottom of the lit row's shadows.
//
// The program leans on this geometry. Each button draws its resting cell and
// then its lit cell on top, so a lit disc must sit on its resting disc. The
// Level and Stop buttons take their lit cell through a rectangle at y = 210,
// which wraps to sheet rows 66..135: 4 rows lower than the cell. Their lit
// discs are therefore drawn 4 rows higher in their cells.
#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

#include "canvas.h"

namespace {

constexpr int kCell = 70;
constexpr int kSheetWidth = 4 * kCell;
constexpr int kSheetHeight = 2 * kCell + 4;

struct Rgb {
  double r, g, b;
};

constexpr Rgb Hex(unsigned v) {
  return {((v >> 16) & 0xff) / 255.0, ((v >> 8) & 0xff) / 255.0, (v & 0xff) / 255.0};
}

// Pixel range covered by a disc's fully opaque pixels, inclusive, in cell
// coordinates.
struct DiscBox {
  int x0, x1, y0, y1;
};

struct Look {
  Rgb faceLight, face, faceDark;  // highlight, body and rim of the face
  Rgb ringLight, ring, ringDark;  // top-left, middle and bottom-right of the ring
  double hatchAlpha;              // strength of the light diagonal hatching
  bool lit;                       // lit looks have a white inner rim
};

struct Column {
  const char* label;
  DiscBox resting;  // opaque disc of the resting cell
  int lift;         // rows the lit disc sits higher than the resting one
  Look restingLook, litLook;
};

// The near-black ring of every resting look.
constexpr Rgb kBlackRingLight = Hex(0x5c5c5c), kBlackRing = Hex(0x1a1a1a),
              kBlackRingDark = Hex(0x000000);

const Column kColumns[4] = {
    {"1 : 1",
     {7, 64, 8, 64},
     0,
     {Hex(0xcbbd72), Hex(0x9f8f3c), Hex(0x5e5218), kBlackRingLight, kBlackRing, kBlackRingDark,
      0.10, false},
     {Hex(0xfffbc4), Hex(0xffdf1e), Hex(0xd09a00), Hex(0xfff3b0), Hex(0xd7a326), Hex(0x6e4a00),
      0.16, true}},
    {"Start",
     {3, 59, 8, 64},
     0,
     {Hex(0xb0706a), Hex(0x8a3e38), Hex(0x52201c), kBlackRingLight, kBlackRing, kBlackRingDark,
      0.10, false},
     {Hex(0xffb0a0), Hex(0xff3a28), Hex(0xb81000), Hex(0xd05050), Hex(0x801010), Hex(0x360000),
      0.16, true}},
    {"Level",
     {3, 59, 7, 63},
     4,
     {Hex(0xa8a8a8), Hex(0x7e7e7e), Hex(0x4c4c4c), kBlackRingLight, kBlackRing, kBlackRingDark,
      0.10, false},
     {Hex(0xffffff), Hex(0xdadada), Hex(0xa0a0a0), Hex(0xffffff), Hex(0xb4b6bc), Hex(0x55575e),
      0.22, true}},
    {"Stop",
     {7, 63, 8, 64},
     4,
     {Hex(0xd86a60), Hex(0xb02a20), Hex(0x6c120c), kBlackRingLight, kBlackRing, kBlackRingDark,
      0.10, false},
     {Hex(0xffa898), Hex(0xff2414), Hex(0xc00800), Hex(0xff8a78), Hex(0xd81808), Hex(0x620000),
      0.16, true}},
};

// The lit disc is the resting disc moved up by the column's lift and grown by
// one pixel on every side, so that at full strength it hides the resting
// disc's antialiased edge instead of letting a dark fringe show around it.
DiscBox LitBox(const Column& column) {
  DiscBox b = column.resting;
  return {b.x0 - 1, b.x1 + 1, b.y0 - column.lift - 1, b.y1 - column.lift + 1};
}

// How far the drawn outline lies beyond the outermost opaque pixels: enough
// to cover those pixels' outer corners fully, too little to fill the next.
constexpr double kEdgeMargin = 0.3;

// Drop shadow: light from the upper left, the shadow a little down and right.
constexpr double kShadowDx = 1.0, kShadowDy = 1.0;
constexpr double kShadowSigma = 4.5;  // softness, pixels
constexpr double kShadowAlpha = 0.62;
// The Gaussian tail is faded out to exactly nothing between these distances
// from the outline: far enough to reach the middle of every cell edge (up to
// about 8 pixels out), near enough to leave the cells' corners clear.
constexpr double kShadowFadeFrom = 7.0, kShadowFadeTo = 11.0;

// Pixels per em of the labels: the widest label ("Level") then spans about
// 39 of the resting face's 46 pixels.
constexpr double kLabelSize = 13.0;

struct Disc {
  double cx, cy;  // centre, sheet coordinates
  double rx, ry;  // outline radii
};

Disc DiscFromBox(const DiscBox& b, double originX, double originY) {
  return {originX + (b.x0 + b.x1 + 1) / 2.0, originY + (b.y0 + b.y1 + 1) / 2.0,
          (b.x1 - b.x0 + 1) / 2.0 + kEdgeMargin, (b.y1 - b.y0 + 1) / 2.0 + kEdgeMargin};
}

void SetSource(cairo_t* cr, Rgb c, double alpha = 1.0) {
  cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

void AddStop(cairo_pattern_t* p, double at, Rgb c, double alpha = 1.0) {
  cairo_pattern_add_color_stop_rgba(p, at, c.r, c.g, c.b, alpha);
}

constexpr Rgb kWhite = {1, 1, 1}, kBlack = {0, 0, 0};

// A soft shadow painted pixel by pixel: the blur of a disc's edge, as a
// Gaussian profile of the distance to the offset outline.
void PaintShadow(cairo_t* cr, const Disc& d, int clipX, int clipY, int clipW, int clipH) {
  cairo_surface_t* shadow = cairo_image_surface_create(CAIRO_FORMAT_A8, clipW, clipH);
  cairo_surface_flush(shadow);
  unsigned char* data = cairo_image_surface_get_data(shadow);
  int stride = cairo_image_surface_get_stride(shadow);
  double meanRadius = (d.rx + d.ry) / 2;
  for (int y = 0; y < clipH; ++y) {
    for (int x = 0; x < clipW; ++x) {
      double dx = (clipX + x + 0.5 - d.cx - kShadowDx) / d.rx;
      double dy = (clipY + y + 0.5 - d.cy - kShadowDy) / d.ry;
      double outside = (std::sqrt(dx * dx + dy * dy) - 1) * meanRadius;
      double a = kShadowAlpha * 0.5 * std::erfc(outside / (kShadowSigma * std::sqrt(2.0)));
      double t =
          std::clamp((outside - kShadowFadeFrom) / (kShadowFadeTo - kShadowFadeFrom), 0.0, 1.0);
      a *= 1 - t * t * (3 - 2 * t);
      data[y * stride + x] = static_cast<unsigned char>(std::lrint(a * 255));
    }
  }
  cairo_surface_mark_dirty(shadow);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_mask_surface(cr, shadow, clipX, clipY);
  cairo_surface_destroy(shadow);
}

// Face hatching: thin light lines rising to the right, 3 pixels apart, laid
// through pixel centres so that they stay crisp at 1:1. The lines run through
// the pixels whose x + y, counted from (originX, originY), is a multiple of 3:
// with the origin at the spot that lands on the screen's cell corner, a lit
// look's hatching falls exactly on its resting look's as it fades in.
void HatchFace(cairo_t* cr, const Disc& d, double faceRadius, double alpha, int originX,
               int originY) {
  cairo_save(cr);
  cairo_set_line_width(cr, 0.75);
  cairo_set_source_rgba(cr, 1, 1, 1, alpha);
  double reach = faceRadius + 4;
  double left = std::floor(d.cx - reach), right = std::ceil(d.cx + reach);
  double top = std::floor(d.cy - reach), bottom = std::ceil(d.cy + reach);
  // Lines x + y = k + 1 through the centres (x + 0.5, y + 0.5) of the pixels
  // with x + y = k.
  int phase = (originX + originY) % 3;
  int first = static_cast<int>(left + top), last = static_cast<int>(right + bottom);
  for (int k = first - ((first - phase) % 3 + 3) % 3; k <= last; k += 3) {
    cairo_move_to(cr, left, k + 1 - left);
    cairo_line_to(cr, right, k + 1 - right);
  }
  cairo_stroke(cr);
  cairo_restore(cr);
}

// Path of an ellipse given by a circle of `radius` in the disc's own frame.
void DiscPath(cairo_t* cr, const Disc& d, double radius) {
  double mean = (d.rx + d.ry) / 2;
  cairo_save(cr);
  cairo_translate(cr, d.cx, d.cy);
  cairo_scale(cr, d.rx / mean, d.ry / mean);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, radius, 0, 2 * M_PI);
  cairo_restore(cr);
}

void PaintLabel(cairo_t* cr, cairo_font_face_t* font, const char* label, double cx, double cy) {
  if (label == nullptr) return;
  cairo_save(cr);
  cairo_set_font_face(cr, font);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);

  // One size for every label, so that the buttons match and a label keeps its
  // size when the lit look fades in over the resting one.
  cairo_set_font_size(cr, kLabelSize);
  cairo_text_extents_t ink;
  cairo_text_extents(cr, label, &ink);
  // Centre the ink, not the advance, so the slant does not push it aside.
  double x = cx - ink.x_bearing - ink.width / 2;
  double y = cy - ink.y_bearing - ink.height / 2;
  cairo_move_to(cr, x, y);
  cairo_text_path(cr, label);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_width(cr, 3.0);
  SetSource(cr, kWhite);
  cairo_stroke_preserve(cr);
  SetSource(cr, kBlack);
  cairo_fill(cr);
  cairo_restore(cr);
}

// The ring and the face are drawn in the disc's own frame, where the disc is
// a circle of radius `outer` around the origin (the table's boxes make some
// discs a pixel wider than tall; the frame absorbs that).
constexpr double kRingWidth = 5.5;

void EnterDiscFrame(cairo_t* cr, const Disc& d) {
  double outer = (d.rx + d.ry) / 2;
  cairo_save(cr);
  cairo_translate(cr, d.cx, d.cy);
  cairo_scale(cr, d.rx / outer, d.ry / outer);
}

void CirclePath(cairo_t* cr, double radius) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, radius, 0, 2 * M_PI);
}

// A thick ring lit from the upper left, shaded as a rounded tube, with
// specular glints along its crest.
void PaintRing(cairo_t* cr, double outer, double face, const Look& look) {
  cairo_pattern_t* body =
      cairo_pattern_create_linear(-outer * 0.7, -outer * 0.7, outer * 0.7, outer * 0.7);
  AddStop(body, 0.0, look.ringLight);
  AddStop(body, 0.5, look.ring);
  AddStop(body, 1.0, look.ringDark);
  CirclePath(cr, outer);
  cairo_set_source(cr, body);
  cairo_fill(cr);
  cairo_pattern_destroy(body);

  // Dark at both edges, a bright band along the crest.
  cairo_pattern_t* tube = cairo_pattern_create_radial(0, 0, face, 0, 0, outer);
  AddStop(tube, 0.0, kBlack, 0.45);
  AddStop(tube, 0.30, kBlack, 0.0);
  AddStop(tube, 0.50, kWhite, look.lit ? 0.30 : 0.16);
  AddStop(tube, 0.72, kBlack, 0.0);
  AddStop(tube, 1.0, kBlack, 0.55);
  CirclePath(cr, outer);
  cairo_set_source(cr, tube);
  cairo_fill(cr);
  cairo_pattern_destroy(tube);

  // A strong glint upper left, facing the light, and a faint reflection lower
  // right. Each fades towards its ends because its colour comes from a radial
  // gradient around its middle; a wide soft stroke carries a narrow bright one.
  cairo_save(cr);
  CirclePath(cr, outer);
  CirclePath(cr, face);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_clip(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  double crest = (outer + face) / 2;
  struct Glint {
    double from, to;  // degrees, clockwise from the right
    double alpha;
  };
  struct Stroke {
    double width, alpha;  // share of the ring's width, share of the glint's alpha
  };
  for (Glint g : {Glint{190, 260, 1.0}, Glint{20, 70, look.lit ? 0.45 : 0.32}}) {
    double from = g.from * M_PI / 180, to = g.to * M_PI / 180, middle = (from + to) / 2;
    double mx = crest * std::cos(middle), my = crest * std::sin(middle);
    double reach = crest * (to - from) / 2;
    for (Stroke stroke : {Stroke{0.65, 0.5}, Stroke{0.3, 1.0}}) {
      cairo_pattern_t* glint = cairo_pattern_create_radial(mx, my, 0, mx, my, reach);
      AddStop(glint, 0.0, kWhite, g.alpha * stroke.alpha);
      AddStop(glint, 1.0, kWhite, 0.0);
      cairo_new_path(cr);
      cairo_arc(cr, 0, 0, crest, from, to);
      cairo_set_line_width(cr, kRingWidth * stroke.width);
      cairo_set_source(cr, glint);
      cairo_stroke(cr);
      cairo_pattern_destroy(glint);
    }
  }
  cairo_restore(cr);
}

// The face as a dome lit from the upper left.
void PaintFaceBody(cairo_t* cr, double face, const Look& look) {
  cairo_pattern_t* dome =
      cairo_pattern_create_radial(-face * 0.35, -face * 0.45, face * 0.1, 0, 0, face * 1.05);
  AddStop(dome, 0.0, look.faceLight);
  AddStop(dome, 0.55, look.face);
  AddStop(dome, 1.0, look.faceDark);
  CirclePath(cr, face);
  cairo_set_source(cr, dome);
  cairo_fill(cr);
  cairo_pattern_destroy(dome);
}

// A soft sheen over the upper half of the face, and a thin shade just inside
// the ring, as if the face sat below it.
void PaintFaceGloss(cairo_t* cr, double face, const Look& look) {
  cairo_save(cr);
  CirclePath(cr, face);
  cairo_clip(cr);

  cairo_save(cr);
  cairo_translate(cr, 0, -face * 0.42);
  cairo_scale(cr, 1.0, 0.58);
  CirclePath(cr, face * 0.78);
  cairo_restore(cr);
  cairo_pattern_t* sheen = cairo_pattern_create_linear(0, -face, 0, -face * 0.05);
  AddStop(sheen, 0.0, kWhite, look.lit ? 0.55 : 0.32);
  AddStop(sheen, 1.0, kWhite, 0.0);
  cairo_set_source(cr, sheen);
  cairo_fill(cr);
  cairo_pattern_destroy(sheen);

  cairo_pattern_t* inset = cairo_pattern_create_radial(0, face * 0.06, face * 0.80, 0, 0, face);
  AddStop(inset, 0.0, kBlack, 0.0);
  AddStop(inset, 1.0, kBlack, 0.35);
  cairo_set_source(cr, inset);
  cairo_paint(cr);
  cairo_pattern_destroy(inset);
  cairo_restore(cr);
}

// The rim between ring and face: white on the lit looks, a dark groove on the
// resting ones.
void PaintRim(cairo_t* cr, double face, const Look& look) {
  CirclePath(cr, face + 0.6);
  cairo_set_line_width(cr, look.lit ? 1.5 : 1.0);
  if (look.lit) {
    SetSource(cr, kWhite);
  } else {
    SetSource(cr, kBlack, 0.7);
  }
  cairo_stroke(cr);
}

// (hatchX, hatchY): the sheet pixel that the program shows at the top-left
// corner of the button.
void PaintButton(cairo_t* cr, cairo_font_face_t* font, const char* label, const Disc& d,
                 const Look& look, int hatchX, int hatchY) {
  double outer = (d.rx + d.ry) / 2;
  double face = outer - kRingWidth;

  EnterDiscFrame(cr, d);
  PaintRing(cr, outer, face, look);
  PaintFaceBody(cr, face, look);
  cairo_restore(cr);

  // Hatching is laid out in sheet pixels so that the lines hit pixel centres.
  cairo_save(cr);
  DiscPath(cr, d, face);
  cairo_clip(cr);
  HatchFace(cr, d, face, look.hatchAlpha, hatchX, hatchY);
  cairo_restore(cr);

  EnterDiscFrame(cr, d);
  PaintFaceGloss(cr, face, look);
  PaintRim(cr, face, look);
  cairo_restore(cr);

  PaintLabel(cr, font, label, d.cx, d.cy);
}

}  // namespace

Image DrawButtonSheet(const std::string& fontPath) {
  // The font file is loaded directly rather than matched through fontconfig,
  // so local font configuration cannot change the letters. Unhinted outlines
  // keep the glyph shapes independent of the pixel grid settings.
  // The library lives as long as the process: cairo may keep the face cached
  // past our last use of it.
  static FT_Library library = nullptr;
  if (!library && FT_Init_FreeType(&library) != 0) return {};
  FT_Face face;
  if (FT_New_Face(library, fontPath.c_str(), 0, &face) != 0) return {};
  cairo_font_face_t* font = cairo_ft_font_face_create_for_ft_face(face, FT_LOAD_NO_HINTING);
  static const cairo_user_data_key_t faceKey = {};
  cairo_font_face_set_user_data(font, &faceKey, face,
                                [](void* f) { FT_Done_Face(static_cast<FT_Face>(f)); });

  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSheetWidth, kSheetHeight);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_GOOD);

  for (int col = 0; col < 4; ++col) {
    const Column& column = kColumns[col];
    int x = col * kCell;
    for (int row = 0; row < 2; ++row) {
      int y = row * kCell;
      // Each look keeps to its own cell; the lit row also owns the four rows
      // below the grid, where the bottom of its shadows fades out.
      int height = row == 0 ? kCell : kSheetHeight - kCell;
      const Look& look = row == 0 ? column.restingLook : column.litLook;
      Disc disc = DiscFromBox(row == 0 ? column.resting : LitBox(column), x, y);
      cairo_save(cr);
      cairo_rectangle(cr, x, y, kCell, height);
      cairo_clip(cr);
      PaintShadow(cr, disc, x, y, kCell, height);
      // The lit look is shown from the overlay rectangle's first row.
      int shownFrom = row == 0 ? 0 : kCell - column.lift;
      PaintButton(cr, font, column.label, disc, look, x, shownFrom);
      cairo_restore(cr);
    }
  }

  cairo_destroy(cr);
  Image image = ImageFromSurface(surface);
  cairo_surface_destroy(surface);
  cairo_font_face_destroy(font);
  return image;
}

Image DrawIcon(int size) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_GOOD);
  // Drawn in a 70 x 70 cell's units, as the sheet's buttons are.
  cairo_scale(cr, size / double(kCell), size / double(kCell));

  // The lit Start button, without its label (unreadable at the small sizes),
  // a little up and left of the middle to leave its shadow room.
  const Disc disc = {34.0, 34.0, 29.5, 29.5};
  PaintShadow(cr, disc, 0, 0, kCell, kCell);
  PaintButton(cr, nullptr, nullptr, disc, kColumns[1].litLook, 0, 0);

  // The program's pointer over it, half size, outlined to stand off the face.
  cairo_save(cr);
  cairo_translate(cr, 36.0, 32.0);
  cairo_scale(cr, 0.55, 0.55);
  cairo_move_to(cr, 5.15, -0.35);
  cairo_line_to(cr, 17.6, 53.7);
  cairo_line_to(cr, 45.7, 35.6);
  cairo_close_path(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_width(cr, 5.0);
  SetSource(cr, kBlack);
  cairo_stroke_preserve(cr);
  SetSource(cr, kWhite);
  cairo_fill(cr);
  cairo_restore(cr);

  cairo_destroy(cr);
  Image image = ImageFromSurface(surface);
  cairo_surface_destroy(surface);
  return image;
}
