// Draws the program's two bitmaps from code, so the artwork is our own and the committed
// files can be made again byte for byte: mkbitmaps <outdir> writes dx.bmp and tarnovel.bmp.
//
// dx.bmp is the logo, keyed on pure white: the art never uses 0xFFFFFF, and its outer edge
// is hard, so no half-white fringe shows once the white is keyed away. tarnovel.bmp is drawn
// opaque, and its black field is meant to be seen although black is its stored key.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double pi = 3.14159265358979323846;

struct Color {
    double r, g, b; // 0..255
};

Color rgb(uint32_t value)
{
    return { double(value >> 16 & 0xFF), double(value >> 8 & 0xFF), double(value & 0xFF) };
}

Color mix(Color a, Color b, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return { a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t };
}

Color scaled(Color c, double f)
{
    return { std::clamp(c.r * f, 0.0, 255.0), std::clamp(c.g * f, 0.0, 255.0), std::clamp(c.b * f, 0.0, 255.0) };
}

struct Image {
    int width;
    int height;
    std::vector<uint32_t> pixels; // 0x00RRGGBB, rows from the top

    Image(int w, int h, uint32_t fill) : width(w), height(h), pixels(size_t(w) * size_t(h), fill) {}
    void set(int x, int y, uint32_t value)
    {
        if (x >= 0 && y >= 0 && x < width && y < height)
            pixels[size_t(y) * size_t(width) + size_t(x)] = value;
    }
    uint32_t get(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

uint32_t pack(Color c)
{
    auto channel = [](double v) { return uint32_t(std::lround(std::clamp(v, 0.0, 255.0))); };
    return channel(c.r) << 16 | channel(c.g) << 8 | channel(c.b);
}

// The average of 4 x 4 samples of a scene over one pixel.
template <typename Scene>
Color supersample(const Scene& scene, int x, int y)
{
    constexpr int n = 4;
    Color sum { 0, 0, 0 };
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            Color c = scene(x + (i + 0.5) / n, y + (j + 0.5) / n);
            sum.r += c.r;
            sum.g += c.g;
            sum.b += c.b;
        }
    return { sum.r / (n * n), sum.g / (n * n), sum.b / (n * n) };
}

// --- geometry --------------------------------------------------------------------------

struct Point {
    double x, y;
};

double segment_distance(Point p, Point a, Point b)
{
    double dx = b.x - a.x, dy = b.y - a.y;
    double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0) : 0.0;
    double ex = p.x - (a.x + t * dx), ey = p.y - (a.y + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}

// Signed distance to a simple polygon: negative inside.
double polygon_distance(Point p, const std::vector<Point>& poly)
{
    double distance = 1e9;
    bool inside = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Point& a = poly[i];
        const Point& b = poly[j];
        distance = std::min(distance, segment_distance(p, a, b));
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside ? -distance : distance;
}

// --- blocky letters ---------------------------------------------------------------------

// Five by seven cells per letter, drawn as square blocks: the wordmark needs no font.
struct Letter {
    char name;
    const char* rows[7];
};

constexpr Letter letters[] = {
    { 'S', { ".####", "#....", "#....", ".###.", "....#", "....#", "####." } },
    { 'K', { "#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#" } },
    { 'E', { "#####", "#....", "#....", "####.", "#....", "#....", "#####" } },
    { 'L', { "#....", "#....", "#....", "#....", "#....", "#....", "#####" } },
    { 'V', { "#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.." } },
    { 'A', { ".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#" } },
    { 'N', { "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#" } },
    { 'W', { "#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#" } },
};

const Letter& letter(char name)
{
    for (const Letter& l : letters)
        if (l.name == name)
            return l;
    return letters[0];
}

// Whether the point falls on a block of the letter whose top-left is at origin.
bool on_letter(const Letter& l, Point origin, double block, Point p)
{
    double cx = (p.x - origin.x) / block, cy = (p.y - origin.y) / block;
    if (cx < 0 || cy < 0 || cx >= 5 || cy >= 7)
        return false;
    return l.rows[int(cy)][int(cx)] == '#';
}

// --- dx.bmp: the Skelvane logo ----------------------------------------------------------

constexpr int logo_width = 260;
constexpr int logo_height = 290;
constexpr Point emblem_center { 130, 116 };
constexpr double emblem_radius = 108;

const Color outline = rgb(0x141B2E);
const Color gold_light = rgb(0xF7D774);
const Color gold = rgb(0xE2AE3A);
const Color gold_dark = rgb(0xA87420);
const Color band = rgb(0x1E3358);
const Color sky_top = rgb(0x9CD2F2);
const Color sky_bottom = rgb(0x2F6DB0);
const Color rose_light = rgb(0xF6F2E6);
const Color rose_shade = rgb(0xA9BCD0);
const Color rose_back_light = rgb(0x6A93BD);
const Color rose_back_shade = rgb(0x4A6E98);
const Color word_face = rgb(0x1E3358);
const Color word_face_low = rgb(0x14223E);
const Color word_shadow = rgb(0x9AA6B8);

// A four-pointed compass star: tips on the axes at `tip`, waists at 45 degrees at `waist`,
// turned by `turn`. Each point is lit on one side of its spine and shaded on the other.
bool compass_star(Point p, double tip, double waist, double turn, bool& lit)
{
    std::vector<Point> poly;
    for (int k = 0; k < 8; ++k) {
        double angle = turn + k * pi / 4 - pi / 2;
        double r = k % 2 == 0 ? tip : waist;
        poly.push_back({ r * std::cos(angle), r * std::sin(angle) });
    }
    if (polygon_distance(p, poly) > 0)
        return false;
    double angle = std::atan2(p.y, p.x) - turn + pi / 2; // 0 along the first tip
    double sector = std::fmod(angle + 4 * pi, pi / 2);    // position within a quarter
    lit = sector < pi / 4;
    return true;
}

// The vane: an arrow with a barbed tail on a pivot, in emblem coordinates centred at 0.
// Gives the signed distance to its outline and whether the point is on the lit upper half.
double vane_distance(Point p, double& across)
{
    constexpr double heading = -18 * pi / 180; // pointing a little north of east
    double c = std::cos(heading), s = std::sin(heading);
    double u = p.x * c + p.y * s;
    double v = -p.x * s + p.y * c;
    across = v;
    static const std::vector<Point> shaft { { -50, -3 }, { 50, -3 }, { 50, 3 }, { -50, 3 } };
    static const std::vector<Point> head { { 72, 0 }, { 44, -15 }, { 50, 0 }, { 44, 15 } };
    static const std::vector<Point> tail {
        { -40, 0 }, { -54, -16 }, { -72, -16 }, { -60, 0 }, { -72, 16 }, { -54, 16 },
    };
    Point q { u, v };
    double d = std::min({ polygon_distance(q, shaft), polygon_distance(q, head), polygon_distance(q, tail) });
    return d;
}

// Everything of the emblem but its hard outer edge, at a point relative to its centre.
Color emblem(double x, double y)
{
    Point p { x - emblem_center.x, y - emblem_center.y };
    double r = std::sqrt(p.x * p.x + p.y * p.y);
    double height = (p.y + emblem_radius) / (2 * emblem_radius); // 0 at the top, 1 at the bottom

    if (r > 104)
        return outline;
    if (r > 97)
        return mix(gold_light, gold_dark, height * 1.2 - 0.1);
    if (r > 95)
        return outline;
    if (r > 79) {
        // The band carries the compass letters and a stud at each diagonal.
        static const struct { char name; double angle; } marks[] = {
            { 'N', -pi / 2 }, { 'E', 0 }, { 'S', pi / 2 }, { 'W', pi },
        };
        for (const auto& mark : marks) {
            constexpr double block = 2;
            Point centre { 87 * std::cos(mark.angle), 87 * std::sin(mark.angle) };
            Point origin { centre.x - 2.5 * block, centre.y - 3.5 * block };
            if (on_letter(letter(mark.name), origin, block, p))
                return mix(gold_light, gold, height);
        }
        for (int k = 0; k < 4; ++k) {
            double angle = pi / 4 + k * pi / 2;
            double dx = p.x - 87 * std::cos(angle), dy = p.y - 87 * std::sin(angle);
            double stud = std::sqrt(dx * dx + dy * dy);
            if (stud < 3.2)
                return stud < 1.6 ? gold_light : gold;
        }
        return mix(scaled(band, 1.25), band, height);
    }
    if (r > 77)
        return gold_dark;

    // The vane and its shadow lie over the rose, which lies over the sky.
    double across = 0;
    double vane = vane_distance(p, across);
    double pivot = r - 7;
    if (pivot < 0)
        return r < 2.5 ? outline : mix(gold_light, gold, (p.y + 7) / 14);
    if (pivot < 2)
        return outline;
    if (vane < 0)
        return across < 0 ? gold_light : mix(gold, gold_dark, across / 16);
    if (vane < 2)
        return outline;

    Color c = mix(sky_top, sky_bottom, (p.y + 77) / 154);
    bool lit = false;
    if (compass_star(p, 74, 15, 0, lit))
        c = lit ? rose_light : rose_shade;
    else if (compass_star(p, 46, 11, pi / 4, lit))
        c = lit ? rose_back_light : rose_back_shade;
    double shadow_across = 0;
    if (vane_distance({ p.x - 3, p.y - 4 }, shadow_across) < 1 || std::hypot(p.x - 3, p.y - 4) < 9)
        c = scaled(c, 0.72);
    return c;
}

// White is the logo's key: an art pixel that came out as white would vanish.
uint32_t not_white(uint32_t value)
{
    return value == 0xFFFFFF ? 0xFEFEFE : value;
}

Image make_logo()
{
    Image image(logo_width, logo_height, 0xFFFFFF);

    // The emblem: smooth inside, but its edge against the white is decided per pixel centre.
    for (int y = 0; y < logo_height; ++y)
        for (int x = 0; x < logo_width; ++x) {
            double dx = x + 0.5 - emblem_center.x, dy = y + 0.5 - emblem_center.y;
            if (dx * dx + dy * dy <= emblem_radius * emblem_radius)
                image.set(x, y, not_white(pack(supersample(emblem, x, y))));
        }

    // The wordmark: blocks of 5 by 6 pixels with a hard drop shadow, centred below.
    const char* word = "SKELVANE";
    constexpr int block_w = 5, block_h = 6, gap = 5, shadow = 2, top = 236;
    const int count = 8;
    const int word_width = count * 5 * block_w + (count - 1) * gap;
    const int left = (logo_width - word_width) / 2;
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < count; ++i) {
            const Letter& l = letter(word[i]);
            for (int row = 0; row < 7; ++row)
                for (int col = 0; col < 5; ++col) {
                    if (l.rows[row][col] != '#')
                        continue;
                    int x0 = left + i * (5 * block_w + gap) + col * block_w;
                    int y0 = top + row * block_h;
                    for (int y = 0; y < block_h; ++y)
                        for (int x = 0; x < block_w; ++x) {
                            if (pass == 0) {
                                image.set(x0 + x + shadow, y0 + y + shadow, not_white(pack(word_shadow)));
                                continue;
                            }
                            // Lighter on the top row of each block, so the letters read as
                            // laid from bricks.
                            Color c = mix(word_face, word_face_low, double(row) / 6);
                            if (y == 0)
                                c = scaled(c, 1.5);
                            image.set(x0 + x, y0 + y, not_white(pack(c)));
                        }
                }
        }

    return image;
}

// --- tarnovel.bmp: the orbiter ----------------------------------------------------------

constexpr int orbiter_size = 80;
constexpr Point planet_center { 40, 40 };
constexpr double planet_radius = 19;
constexpr double ring_tilt = -22 * pi / 180;

const Color frame_outer = rgb(0x5A6B8C);
const Color frame_inner = rgb(0x2A3450);
const Color ring_light = rgb(0xD8C8A4);
const Color ring_dark = rgb(0x8C7A5C);

// Ring coordinates: u along the ring's long axis, v across it, both scaled to the ellipse.
double ring_radius(Point p, bool& front)
{
    double dx = p.x - planet_center.x, dy = p.y - planet_center.y;
    double c = std::cos(ring_tilt), s = std::sin(ring_tilt);
    double u = dx * c + dy * s;
    double v = -dx * s + dy * c;
    front = v > 0; // the near half of the ring passes below the planet's centre
    return std::sqrt(u * u + (v * 4) * (v * 4));
}

Color ring_color(double radius)
{
    if (radius > 35 || radius < 24)
        return { -1, 0, 0 };
    if (radius > 30.5 && radius < 31.5) // the gap between the two rings
        return { -1, 0, 0 };
    double t = (radius - 24) / 11;
    return mix(ring_light, ring_dark, std::fabs(std::sin(t * 9)) * 0.6 + (radius > 31 ? 0.3 : 0));
}

Color planet_color(Point p)
{
    double dx = (p.x - planet_center.x) / planet_radius, dy = (p.y - planet_center.y) / planet_radius;
    double z = std::sqrt(std::max(0.0, 1 - dx * dx - dy * dy));
    // Lit from the upper left; the bands follow latitude, tilted with the ring.
    double light = std::clamp(-0.55 * dx - 0.5 * dy + 0.67 * z, 0.0, 1.0);
    double latitude = -dx * std::sin(ring_tilt) + dy * std::cos(ring_tilt);
    static const Color bands[] = { rgb(0xEAD2A0), rgb(0xD9A066), rgb(0xB8643A), rgb(0xD9A066), rgb(0xEAD2A0),
                                   rgb(0xC47A48), rgb(0xE2B980) };
    double position = (latitude + 1) / 2 * 6.999;
    int index = std::clamp(int(position), 0, 6);
    Color base = mix(bands[index], bands[std::min(index + 1, 6)], position - index);
    return scaled(base, 0.18 + 0.95 * light);
}

Color orbiter(double x, double y)
{
    Point p { x, y };
    if (x < 2 || y < 2 || x >= orbiter_size - 2 || y >= orbiter_size - 2)
        return (x < 1 || y < 1 || x >= orbiter_size - 1 || y >= orbiter_size - 1) ? frame_outer : frame_inner;

    bool front = false;
    Color ring = ring_color(ring_radius(p, front));
    double dx = x - planet_center.x, dy = y - planet_center.y;
    bool on_planet = dx * dx + dy * dy <= planet_radius * planet_radius;
    if (ring.r >= 0 && (front || !on_planet))
        return front ? ring : scaled(ring, 0.8);
    if (on_planet)
        return planet_color(p);
    return { 0, 0, 0 };
}

Image make_orbiter()
{
    Image image(orbiter_size, orbiter_size, 0);
    for (int y = 0; y < orbiter_size; ++y)
        for (int x = 0; x < orbiter_size; ++x)
            image.set(x, y, pack(supersample(orbiter, x, y)));

    // Stars on the black field, from a fixed seed, only where the field is still black.
    uint32_t state = 0x5EE1u;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    for (int i = 0; i < 40; ++i) {
        int x = 3 + int(next() % (orbiter_size - 6));
        int y = 3 + int(next() % (orbiter_size - 6));
        uint32_t level = 0x60 + next() % 0x90;
        bool big = next() % 7 == 0;
        auto place = [&](int px, int py, uint32_t l) {
            if (image.get(px, py) == 0)
                image.set(px, py, l << 16 | l << 8 | std::min<uint32_t>(0xFF, l + 0x18));
        };
        place(x, y, level);
        if (big) {
            uint32_t arm = level / 2;
            place(x - 1, y, arm);
            place(x + 1, y, arm);
            place(x, y - 1, arm);
            place(x, y + 1, arm);
        }
    }
    return image;
}

// --- output -----------------------------------------------------------------------------

void put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// A 24-bit BI_RGB file, rows bottom-up and padded to four bytes, as LoadImageA expects.
bool write_bmp(const std::string& path, const Image& image)
{
    uint32_t stride = (uint32_t(image.width) * 3 + 3) & ~3u;
    uint32_t data_size = stride * uint32_t(image.height);
    std::vector<uint8_t> out;
    out.reserve(54 + data_size);
    out.push_back('B');
    out.push_back('M');
    put32(out, 54 + data_size); // file size
    put32(out, 0);              // reserved
    put32(out, 54);             // offset of the pixels
    put32(out, 40);             // BITMAPINFOHEADER
    put32(out, uint32_t(image.width));
    put32(out, uint32_t(image.height)); // positive: bottom-up
    put16(out, 1);                      // planes
    put16(out, 24);                     // bits per pixel
    put32(out, 0);                      // BI_RGB
    put32(out, data_size);
    put32(out, 2835); // 72 dots per inch
    put32(out, 2835);
    put32(out, 0); // colours used
    put32(out, 0); // colours important
    for (int y = image.height - 1; y >= 0; --y) {
        for (int x = 0; x < image.width; ++x) {
            uint32_t p = image.get(x, y);
            out.push_back(uint8_t(p));
            out.push_back(uint8_t(p >> 8));
            out.push_back(uint8_t(p >> 16));
        }
        for (uint32_t pad = uint32_t(image.width) * 3; pad < stride; ++pad)
            out.push_back(0);
    }

    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::perror(path.c_str());
        return false;
    }
    bool ok = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    ok = std::fclose(file) == 0 && ok;
    if (!ok)
        std::perror(path.c_str());
    return ok;
}

}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkbitmaps <outdir>\n");
        return 2;
    }
    std::string dir = argv[1];
    bool ok = write_bmp(dir + "/dx.bmp", make_logo());
    ok = write_bmp(dir + "/tarnovel.bmp", make_orbiter()) && ok;
    return ok ? 0 : 1;
}
