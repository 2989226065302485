// The native glyph source: the table where it holds the very face asked for and the font
// files FreeType would read are those the table was rendered from, and FreeType itself for
// everything else. The table spares a program that draws only the sizes dialogs use the
// start of FreeType and the rendering of every glyph, milliseconds before the first frame;
// FreeType opens on the first face the table lacks.
#include "gdi32/glyph_source.h"
#include "gdi32/glyph_table.h"

#include <cstring>

#include <sys/stat.h>

namespace gdi {

namespace {

bool unchanged(const glyph_table::SourceFile& file, const char* expected_path)
{
    struct stat st {};
    if (std::strcmp(file.path, expected_path) != 0 || stat(file.path, &st) != 0)
        return false;
    int64_t modified = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return int64_t(st.st_size) == file.size && modified == file.modified_ns;
}

// FreeType takes the known files first where both are there, so the table stands for it
// exactly when it was rendered from them and they are still the same. Asked once per run.
bool table_is_current()
{
    static const bool s_current = unchanged(glyph_table::regular_file, known_regular_font)
        && unchanged(glyph_table::bold_file, known_bold_font);
    return s_current;
}

}

std::unique_ptr<RenderedFace> render_face(const char* path, int pixel_height, int weight)
{
    if (!path && table_is_current())
        if (auto face = face_from_table(pixel_height, weight, false))
            return face;
    return render_with_freetype(path, pixel_height, weight);
}

}
