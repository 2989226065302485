// Text for GDI: every face name resolves to one sans-serif font (see glyph_source.h),
// rendered one bit per pixel with hinting, so system text is crisp and the same on every run.
#pragma once

#include "pixels/canvas.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace gdi {

struct FontMetrics {
    int height;             // ascent + descent: the cell, as TEXTMETRIC's tmHeight
    int ascent;
    int descent;
    int internal_leading;   // the part of the cell above the em square
    int external_leading;   // spacing the font asks for between lines
    int average_char_width; // rounded average of the Latin letters, as dialog units use it
    int max_char_width;     // widest advance among the code page's characters
    int weight;             // 400 normal, 700 bold
};

class Face;

// The face for a LOGFONT-like request. A positive pixel_height asks for that cell height,
// a negative one for that em height (the character height, as lfHeight < 0 does), and 0 for
// the default of 13 pixels. The name is only a wish: every name, and a null one, gets the
// nearest sans font there is. Weights of 600 and more are bold, 0 is normal. Never null,
// cached by size and weight, and alive until exit. When no font at all can be loaded the
// face still has a cell of the asked size, but text measures and draws as nothing.
const Face* find_face(const char* face_name, int pixel_height, int weight);

// As find_face, from one font file and nothing else; a file that is missing or is not a font
// gives the face that measures and draws nothing.
const Face* find_face_in_file(const char* path, int pixel_height, int weight);

FontMetrics metrics(const Face& face);

// The advance of the text in pixels: what TextOut moves the pen by, without kerning.
int text_width(const Face& face, const char* cp1252, int length);

// Draws the text with the top of its cell at (x, y), as TA_TOP places it, setting only
// pixels inside both the clip rectangle and the canvas. Glyph pixels are opaque, set to the
// raw pixel `ink` of the canvas's format; nothing else is touched. Returns a rectangle that
// holds every pixel set (empty when none).
px::Rect draw_text(const px::Canvas& canvas, const px::Rect& clip, int x, int y, const Face& face,
                   const char* cp1252, int length, uint32_t ink);

}
