// skelvane-glyphs <output.cpp>: renders GDI's faces with FreeType into the C++ source of the
// glyph table, so the browser shows the same glyph pixels without FreeType and the native
// build draws the sizes it holds without starting FreeType.
#include "gdi32/glyph_source.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

// Cell heights and em heights (negative) from 6 to 32 pixels cover the stock fonts and
// dialog fonts of 4 to 24 points; other sizes the browser draws with the nearest of these,
// the native build with FreeType.
constexpr int smallest = 6;
constexpr int largest = 32;

// The font file a weight class was rendered from, as the table records it.
std::string source_file(const char* name, bool bold)
{
    std::string path = gdi::sans_font_file(bold);
    struct stat st {};
    int64_t size = -1, modified = -1;
    if (!path.empty() && stat(path.c_str(), &st) == 0) {
        size = int64_t(st.st_size);
        modified = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }
    std::string quoted;
    for (char c : path) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7f) {
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", byte);
            quoted += octal;
            continue;
        }
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return "const SourceFile " + std::string(name) + " = { \"" + quoted + "\", " + std::to_string(size) + ", "
        + std::to_string(modified) + " };\n";
}

}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: skelvane-glyphs <output.cpp>\n");
        return 1;
    }
    std::string faces, glyphs;
    std::vector<uint8_t> bits;
    size_t bit_count = 0;
    int face_count = 0;
    char line[256];
    for (int sign : { 1, -1 })
        for (int size = smallest; size <= largest; ++size)
            for (bool bold : { false, true }) {
                auto face = gdi::render_with_freetype(nullptr, sign * size, bold ? 700 : 400);
                const gdi::FontMetrics& m = face->metrics;
                std::snprintf(line, sizeof line, "    { %d, %s, %s, %d, %d, %d, %d, %d, %d, %d, %d },\n", sign * size,
                              bold ? "true" : "false", face->has_font ? "true" : "false", m.height, m.ascent,
                              m.descent, m.internal_leading, m.external_leading, m.average_char_width,
                              m.max_char_width, face_count * 256);
                faces += line;
                ++face_count;
                for (const gdi::Glyph& g : face->glyphs) {
                    std::snprintf(line, sizeof line, "    { %d, %d, %d, %d, %d, %zu },\n", g.advance, g.left, g.top,
                                  g.width, g.rows, bit_count);
                    glyphs += line;
                    for (uint8_t bit : g.bits) {
                        if (bit_count % 8 == 0)
                            bits.push_back(0);
                        if (bit)
                            bits.back() |= uint8_t(0x80 >> (bit_count % 8));
                        ++bit_count;
                    }
                }
            }

    std::string out = "// Written by skelvane-glyphs; do not edit.\n#include \"gdi32/glyph_table.h\"\n\n"
                      "namespace gdi::glyph_table {\n\n"
        + source_file("regular_file", false) + source_file("bold_file", true) + "\nconst TableFace faces[] = {\n"
        + faces + "};\nconst int face_count = " + std::to_string(face_count)
        + ";\n\nconst TableGlyph glyphs[] = {\n" + glyphs + "};\n\nconst uint8_t bits[] = {";
    for (size_t i = 0; i < bits.size(); ++i) {
        std::snprintf(line, sizeof line, "%s%u,", i % 24 == 0 ? "\n    " : "", bits[i]);
        out += line;
    }
    out += "\n    0 };\n\n}\n";

    std::FILE* file = std::fopen(argv[1], "w");
    if (!file || std::fwrite(out.data(), 1, out.size(), file) != out.size() || std::fclose(file) != 0) {
        std::fprintf(stderr, "skelvane-glyphs: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
