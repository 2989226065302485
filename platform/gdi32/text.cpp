// Text: TextOutA, ExtTextOutA, DrawTextA (a USER call that lives here so every painter shares
// one text path), GetTextExtentPoint32A and GetTextMetricsA. Text is code page 1252 and
// draws with the DC's font through gdi::draw_text.
//
// DrawTextA lays out with the documented flags except DT_END_ELLIPSIS and DT_TABSTOP, which
// are accepted and ignored (tabs stop every eight average character widths). Word breaks
// fall at spaces only; a word wider than the rectangle gets a line of its own and is clipped.
#include "gdi32/objects.h"

#include "pixels/kernels.h"

#include <climits>
#include <cstring>

using namespace gdi;

namespace {

// Unbounded, for text drawn without a clip rectangle of its own.
constexpr px::Rect everywhere { INT_MIN / 2, INT_MIN / 2, INT_MAX / 2, INT_MAX / 2 };

// Draws one run with the top of its cell at canvas (x, y), inside `clip` (canvas
// coordinates) and what the DC may draw on.
void draw_run(const Dc& dc, const Face& face, const FontMetrics& m, const px::Rect& clip, int64_t x, int64_t y,
              const char* text, int length, bool underline, bool strike)
{
    if (length <= 0 || !dc.canvas)
        return;
    const uint32_t ink = raw_color(dc, dc.text_color);
    int left = clamp_coordinate(x), top = clamp_coordinate(y);
    for_each_visible(dc, clip, [&](const px::Rect& piece) {
        wrote(dc, draw_text(*dc.canvas, piece, left, top, face, text, length, ink));
    });
    if (!underline && !strike)
        return;
    int64_t width = text_width(face, text, length);
    auto line = [&](int64_t line_y) {
        px::Rect bar { left, clamp_coordinate(line_y), clamp_coordinate(x + width), clamp_coordinate(line_y + 1) };
        fill_area(dc, intersect(bar, clip), dc.text_color);
    };
    if (underline)
        line(y + m.ascent + (m.descent > 1 ? 1 : 0));
    if (strike)
        line(y + m.ascent - m.ascent / 3);
}

// ---------------------------------------------------------------------------------------
// ExtTextOutA and TextOutA.

BOOL text_out(Dc& dc, int x, int y, UINT options, const RECT* rect, const char* text, int length, const INT* dx)
{
    if (!dc.canvas || !dc.canvas->bits)
        return TRUE;
    const Face& face = face_of(*dc.font);
    FontMetrics m = metrics(face);
    int64_t width = 0;
    if (dx)
        for (int i = 0; i < length; ++i)
            width += dx[i];
    else
        width = text_width(face, text, length);

    int64_t left = x, top = y;
    if (dc.text_align & TA_UPDATECP) {
        left = dc.position.x;
        top = dc.position.y;
    }
    UINT horizontal = dc.text_align & TA_CENTER;
    if (horizontal == TA_CENTER)
        left -= width / 2;
    else if (horizontal == TA_RIGHT)
        left -= width;
    UINT vertical = dc.text_align & TA_BASELINE;
    if (vertical == TA_BASELINE)
        top -= m.ascent;
    else if (vertical == TA_BOTTOM)
        top -= m.height;
    if (dc.text_align & TA_UPDATECP) {
        if (horizontal == TA_RIGHT)
            dc.position.x = clamp_coordinate(int64_t { dc.position.x } - width);
        else if (horizontal != TA_CENTER)
            dc.position.x = clamp_coordinate(int64_t { dc.position.x } + width);
    }

    px::Rect clip = everywhere;
    if (rect) {
        px::Rect r = to_canvas(dc, *rect);
        if (options & ETO_OPAQUE)
            fill_area(dc, r, dc.bk_color);
        if (options & ETO_CLIPPED)
            clip = r;
    }
    px::Rect cell = to_canvas(dc, left, top, left + width, top + m.height);
    if (dc.bk_mode == OPAQUE && !(rect && (options & ETO_OPAQUE)))
        fill_area(dc, intersect(cell, clip), dc.bk_color);

    bool underline = dc.font->log.lfUnderline, strike = dc.font->log.lfStrikeOut;
    if (!dx) {
        draw_run(dc, face, m, clip, cell.left, cell.top, text, length, underline, strike);
        return TRUE;
    }
    // Explicit advances: each character at its own place.
    int64_t pen = cell.left;
    for (int i = 0; i < length; ++i) {
        draw_run(dc, face, m, clip, pen, cell.top, text + i, 1, underline, strike);
        pen += dx[i];
    }
    return TRUE;
}

// ---------------------------------------------------------------------------------------
// DrawTextA.

struct Layout {
    const Face& face;
    bool prefix;      // '&' underlines the next character, "&&" is a literal '&'
    bool expand_tabs;
    int tab_width;
};

// Walks the displayed form of [begin, end), which starts `from` pixels into its line: calls
// run(text, length, x, underlined) for each piece to draw, x measured from the line's start.
// Returns where the text ends, from the line's start.
template <class Run>
int64_t walk_line(const Layout& layout, const char* begin, const char* end, Run&& run, int64_t from = 0)
{
    int64_t x = from;
    const char* start = begin;
    int64_t start_x = from;
    auto flush = [&](const char* upto) {
        if (upto > start) {
            int length = int(upto - start);
            run(start, length, start_x, false);
            x = start_x + text_width(layout.face, start, length);
        } else {
            x = start_x;
        }
    };
    const char* p = begin;
    while (p < end) {
        if (layout.prefix && *p == '&') {
            flush(p);
            ++p;
            if (p < end && *p != '&') {
                run(p, 1, x, true);
                x += text_width(layout.face, p, 1);
                ++p;
            }
            start = p;
            start_x = x;
            if (p < end && *p == '&')
                ++p; // the literal '&' of "&&" begins the next run
            continue;
        }
        if (layout.expand_tabs && *p == '\t') {
            flush(p);
            x = layout.tab_width > 0 ? (x / layout.tab_width + 1) * layout.tab_width : x;
            ++p;
            start = p;
            start_x = x;
            continue;
        }
        ++p;
    }
    flush(end);
    return x;
}

int64_t line_width(const Layout& layout, const char* begin, const char* end, int64_t from = 0)
{
    return walk_line(layout, begin, end, [](const char*, int, int64_t, bool) {}, from);
}

bool is_break(char c) { return c == '\r' || c == '\n'; }

// Finds the end of the line that starts at p and where the next one starts. Every line
// costs its own length, however long the text after it.
void next_line(const Layout& layout, UINT format, int64_t max_width, const char* p, const char* end,
               const char*& line_end, const char*& next)
{
    bool multiline = !(format & DT_SINGLELINE);
    auto at_break = [&](const char* q) { return multiline && is_break(*q); };
    bool wrapping = multiline && (format & DT_WORDBREAK);
    if (!wrapping) {
        line_end = p;
        while (line_end < end && !at_break(line_end))
            ++line_end;
    } else {
        // Word by word, each measured on from where the last ended. Pieces end before a
        // space, so no prefix or "&&" is split between two of them.
        const char* fit = nullptr;
        const char* q = p;
        int64_t width = 0;
        while (q < end && !at_break(q)) {
            const char* w = q;
            while (w < end && *w == ' ')
                ++w;
            while (w < end && *w != ' ' && !at_break(w))
                ++w;
            int64_t extended = line_width(layout, q, w, width);
            if (fit && extended > max_width)
                break;
            fit = w;
            q = w;
            width = extended;
            if (extended > max_width)
                break; // a word wider than the rectangle stands alone
        }
        line_end = fit ? fit : q;
    }
    next = line_end;
    if (wrapping)
        while (next < end && *next == ' ')
            ++next;
    if (next < end && at_break(next)) {
        // "\r\n" is one break, as is a lone '\r' or '\n'.
        if (*next == '\r' && next + 1 < end && next[1] == '\n')
            next += 2;
        else
            ++next;
    }
}

int draw_text_lines(Dc& dc, const char* text, int length, RECT& rect, UINT format)
{
    const Face& face = face_of(*dc.font);
    FontMetrics m = metrics(face);
    Layout layout { face, !(format & DT_NOPREFIX), (format & DT_EXPANDTABS) != 0, 8 * std::max(m.average_char_width, 1) };
    int line_height = m.height + ((format & DT_EXTERNALLEADING) ? m.external_leading : 0);
    int64_t rect_width = int64_t { rect.right } - rect.left;
    int64_t rect_height = int64_t { rect.bottom } - rect.top;
    bool single = format & DT_SINGLELINE;
    bool calc = format & DT_CALCRECT;

    int64_t top = rect.top;
    if (single && (format & DT_VCENTER))
        top = rect.top + (rect_height - line_height) / 2;
    else if (single && (format & DT_BOTTOM))
        top = int64_t { rect.bottom } - line_height;

    px::Rect clip = (format & DT_NOCLIP) ? everywhere : to_canvas(dc, rect);
    bool draw = !calc && dc.canvas && dc.canvas->bits;
    int lines = 0;
    int64_t widest = 0;
    const char* end = text + length;
    const char* p = text;
    do {
        const char* line_end;
        const char* next;
        next_line(layout, format, rect_width, p, end, line_end, next);
        int64_t width = line_width(layout, p, line_end);
        widest = std::max<int64_t>(widest, width);
        if (draw) {
            int64_t left = rect.left;
            if (format & DT_CENTER)
                left = rect.left + (rect_width - width) / 2;
            else if (format & DT_RIGHT)
                left = int64_t { rect.right } - width;
            int64_t y = top + int64_t { lines } * line_height;
            px::Rect cell = to_canvas(dc, left, y, left + width, y + m.height);
            if (dc.bk_mode == OPAQUE)
                fill_area(dc, intersect(cell, clip), dc.bk_color);
            walk_line(layout, p, line_end, [&](const char* run, int run_length, int64_t x, bool underline) {
                draw_run(dc, face, m, clip, cell.left + x, cell.top, run, run_length, underline, false);
            });
        }
        ++lines;
        p = next;
    } while (p < end);

    int64_t height = int64_t { lines } * line_height;
    if (calc) {
        int64_t width = widest;
        if ((format & DT_WORDBREAK) && lines > 1)
            width = std::max(widest, rect_width);
        rect.right = clamp_coordinate(int64_t { rect.left } + width);
        rect.bottom = clamp_coordinate(int64_t { rect.top } + height);
    }
    // With vertical alignment the answer is where the text ends below the rectangle's top.
    if (single && (format & (DT_VCENTER | DT_BOTTOM)) && !calc)
        return int(std::clamp<int64_t>(top - rect.top + line_height, INT_MIN, INT_MAX));
    return int(std::min<int64_t>(height, INT_MAX));
}

}

BOOL WINAPI ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text,
                        UINT length, const INT* dx)
{
    rt::CallTrace call("ExtTextOutA", hdc, x, y, options, rect, rt::Text { text, int(length) }, rt::Dec { length },
                       dx);

    Dc* dc = find_dc(hdc);
    if (!dc)
        return call.fail(FALSE, ERROR_INVALID_HANDLE);
    if ((length > 0 && !text) || length > INT_MAX)
        return call.fail(FALSE, ERROR_INVALID_PARAMETER);
    if (call.fault_requested())
        return call.fail(FALSE, ERROR_INVALID_PARAMETER);
    return call.result(text_out(*dc, x, y, options, rect, text, int(length), dx));
}

BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR text, int length)
{
    rt::CallTrace call("TextOutA", hdc, x, y, rt::Text { text, length }, length);

    Dc* dc = find_dc(hdc);
    if (!dc)
        return call.fail(FALSE, ERROR_INVALID_HANDLE);
    if (length < 0 || (length > 0 && !text))
        return call.fail(FALSE, ERROR_INVALID_PARAMETER);
    if (call.fault_requested())
        return call.fail(FALSE, ERROR_INVALID_PARAMETER);
    if (length == 0)
        return call.result(TRUE);
    return call.result(text_out(*dc, x, y, 0, nullptr, text, length, nullptr));
}

int WINAPI DrawTextA(HDC hdc, LPCSTR text, int length, LPRECT rect, UINT format)
{
    rt::CallTrace call("DrawTextA", hdc, rt::Text { text, length }, length, rect, format);

    Dc* dc = find_dc(hdc);
    if (!dc)
        return call.fail(0, ERROR_INVALID_HANDLE);
    if (!rect || (!text && length != 0))
        return call.fail(0, ERROR_INVALID_PARAMETER);
    if (call.fault_requested())
        return call.fail(0, ERROR_INVALID_PARAMETER);
    if (length < 0)
        length = int(std::strlen(text));
    return call.result(draw_text_lines(*dc, text ? text : "", length, *rect, format));
}

BOOL WINAPI GetTextExtentPoint32A(HDC hdc, LPCSTR text, int length, LPSIZE size)
{
    rt::CallTrace call("GetTextExtentPoint32A", hdc, rt::Text { text, length }, length, size);

    Dc* dc = find_dc(hdc);
    if (!dc)
        return call.fail(FALSE, ERROR_INVALID_HANDLE);
    if (!size || length < 0 || (length > 0 && !text))
        return call.fail(FALSE, ERROR_INVALID_PARAMETER);
    if (call.fault_requested())
        return call.fail(FALSE, ERROR_INVALID_PARAMETER);
    const Face& face = face_of(*dc->font);
    size->cx = length > 0 ? text_width(face, text, length) : 0;
    size->cy = metrics(face).height;
    return call.result(TRUE);
}

BOOL WINAPI GetTextMetricsA(HDC hdc, LPTEXTMETRICA tm)
{
    rt::CallTrace call("GetTextMetricsA", hdc, tm);

    Dc* dc = find_dc(hdc);
    if (!dc)
        return call.fail(FALSE, ERROR_INVALID_HANDLE);
    if (!tm)
        return call.fail(FALSE, ERROR_INVALID_PARAMETER);
    if (call.fault_requested())
        return call.fail(FALSE, ERROR_INVALID_PARAMETER);
    const LOGFONTA& log = dc->font->log;
    FontMetrics m = metrics(face_of(*dc->font));
    *tm = {};
    tm->tmHeight = m.height;
    tm->tmAscent = m.ascent;
    tm->tmDescent = m.descent;
    tm->tmInternalLeading = m.internal_leading;
    tm->tmExternalLeading = m.external_leading;
    tm->tmAveCharWidth = m.average_char_width;
    tm->tmMaxCharWidth = m.max_char_width;
    tm->tmWeight = m.weight;
    tm->tmDigitizedAspectX = 96;
    tm->tmDigitizedAspectY = 96;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFF;
    tm->tmDefaultChar = 0x1F;
    tm->tmBreakChar = 0x20;
    tm->tmItalic = log.lfItalic;
    tm->tmUnderlined = log.lfUnderline;
    tm->tmStruckOut = log.lfStrikeOut;
    // A variable-pitch (the bit set means variable), outline, TrueType, Swiss face.
    tm->tmPitchAndFamily = 0x01 | 0x02 | 0x04 | FF_SWISS;
    tm->tmCharSet = ANSI_CHARSET;
    return call.result(TRUE);
}
