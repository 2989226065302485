// How arguments and results are spelled in the trace.
#include "runtime/rt.h"

#include <cstdio>

namespace rt {

namespace {

// The value is widened to 64 bits, so a negative 32-bit one must be made unsigned first, as
// format_hresult() does, or it would print with sixteen digits.
void append_hex(std::string& out, uint64_t value)
{
    // Room for "0x", sixteen digits and the terminator, 19 characters.
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "0x%llx", static_cast<unsigned long long>(value));
    out += buffer;
}

void append_dec(std::string& out, long long value)
{
    // The longest value is a minus sign and nineteen digits, 21 characters with the terminator.
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%lld", value);
    out += buffer;
}

// A negative `length` reads up to the zero byte; otherwise exactly `length` bytes are read, and
// zero bytes among them show as \x00. Control characters are escaped, so an argument cannot break
// the trace line in two.
void append_quoted(std::string& out, const char* text, int length)
{
    out += '"';
    for (int i = 0; length < 0 ? text[i] != '\0' : i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02x", c);
            out += buffer;
        } else {
            // The rest is read as Windows-1252 and written as UTF-8: the single byte 0xE9 becomes
            // the two bytes C3 A9.
            append_utf8(out, cp1252_to_unicode(c));
        }
    }
    out += '"';
}

// Spells a handle as its kind and slot, such as a kind name followed by #3, and falls back to the
// raw value.
void format_handle(std::string& out, const void* handle)
{
    if (!handle) {
        out += "NULL";
        return;
    }
    HandleKind kind = kind_of_handle(handle);
    // Kind 0 is taken as not a known handle. The raw number is then shown, so a stale or made-up
    // value can still be seen in the trace.
    if (static_cast<int>(kind) == 0) {
        append_hex(out, reinterpret_cast<uintptr_t>(handle));
        return;
    }
    out += handle_kind_name(kind);
    out += '#';
    append_dec(out, slot_of_handle(handle));
}

}

// The argument's type picks the spelling: signed integers print in decimal and unsigned ones in
// hex, so 16 gives 16 and 16u gives 0x10.
void format_arg(std::string& out, int value) { append_dec(out, value); }
void format_arg(std::string& out, unsigned value) { append_hex(out, value); }
void format_arg(std::string& out, long value) { append_dec(out, value); }
void format_arg(std::string& out, unsigned long value) { append_hex(out, value); }
void format_arg(std::string& out, long long value) { append_dec(out, value); }
void format_arg(std::string& out, unsigned long long value) { append_hex(out, value); }
void format_arg(std::string& out, short value) { append_dec(out, value); }
// Without its own overload an unsigned short would be promoted to int and print in decimal.
void format_arg(std::string& out, unsigned short value) { append_hex(out, value); }
void format_arg(std::string& out, bool value) { out += value ? "TRUE" : "FALSE"; }
// Hex and Dec let a caller choose the base whatever the integer's own type is.
void format_arg(std::string& out, const Hex& value) { append_hex(out, value.value); }
void format_arg(std::string& out, const Dec& value) { append_dec(out, value.value); }
// Added with no quotes or escapes, so the caller must supply text that fits on one line.
void format_arg(std::string& out, const Raw& value) { out += value.text; }
// A literal nullptr would convert equally well to several pointer overloads; this one keeps such a
// call from being ambiguous.
void format_arg(std::string& out, std::nullptr_t) { out += "NULL"; }

void format_arg(std::string& out, double value)
{
    char buffer[32];
    // %g keeps six significant digits: 0.5 prints as 0.5 and 1234567.0 as 1.23457e+06.
    std::snprintf(buffer, sizeof buffer, "%g", value);
    out += buffer;
}

// A null text prints as NULL without quotes, which tells it from an empty string, printed as "".
void format_arg(std::string& out, const Text& value)
{
    if (!value.text)
        out += "NULL";
    else
        append_quoted(out, value.text, value.length);
}

// Without this overload a string would convert to const void* and be spelled as a pointer.
void format_arg(std::string& out, const char* text) { format_arg(out, Text { text }); }

void format_arg(std::string& out, const ResourceName& value)
{
    // Null is tested first, since it would also pass as an integer resource of 0. An integer
    // resource is a small number carried in the pointer and must not be read as text:
    // MAKEINTRESOURCE(101) prints 101.
    if (!value.name)
        out += "NULL";
    else if (IS_INTRESOURCE(value.name))
        append_dec(out, static_cast<long long>(reinterpret_cast<uintptr_t>(value.name)));
    else
        append_quoted(out, value.name, -1);
}

// For pointers with no overload of their own. A registered object name comes first, then the
// handle spelling; anything else is a bare '&', with no address, so the line does not change with
// where memory was allocated.
void format_arg(std::string& out, const void* pointer)
{
    if (!pointer) {
        out += "NULL";
        return;
    }
    const std::string& name = object_name(pointer);
    if (!name.empty())
        out += name;
    else if (static_cast<int>(kind_of_handle(pointer)) != 0)
        format_handle(out, pointer);
    else
        out += '&';
}

// The four edges in the order left, top, right, bottom, not a position and size.
void format_arg(std::string& out, const RECT& r)
{
    out += '(';
    append_dec(out, r.left);
    out += ',';
    append_dec(out, r.top);
    out += ',';
    append_dec(out, r.right);
    out += ',';
    append_dec(out, r.bottom);
    out += ')';
}

// Prints the rectangle pointed to, read at the time of the call, where the const void* overload
// would give no contents.
void format_arg(std::string& out, const RECT* rect)
{
    if (!rect)
        out += "NULL";
    else
        format_arg(out, *rect);
}

void format_arg(std::string& out, const POINT& point)
{
    out += '(';
    append_dec(out, point.x);
    out += ',';
    append_dec(out, point.y);
    out += ')';
}

void format_arg(std::string& out, const GUID* guid)
{
    if (!guid) {
        out += "NULL";
        return;
    }
    // The braces, four dashes and 32 digits take 38 characters, 39 with the terminator.
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid->Data1,
                  guid->Data2, guid->Data3, guid->Data4[0], guid->Data4[1], guid->Data4[2], guid->Data4[3],
                  guid->Data4[4], guid->Data4[5], guid->Data4[6], guid->Data4[7]);
    out += buffer;
}

// The handle types have their own overloads because the const void* one would look for an object
// name first and reduce an unknown value to '&'. Here an unknown value is printed in hex.
void format_arg(std::string& out, HWND handle) { format_handle(out, handle); }
void format_arg(std::string& out, HDC handle) { format_handle(out, handle); }
void format_arg(std::string& out, HBITMAP handle) { format_handle(out, handle); }
void format_arg(std::string& out, HBRUSH handle) { format_handle(out, handle); }
void format_arg(std::string& out, HFONT handle) { format_handle(out, handle); }
void format_arg(std::string& out, HPEN handle) { format_handle(out, handle); }
void format_arg(std::string& out, HMENU handle) { format_handle(out, handle); }
void format_arg(std::string& out, HICON handle) { format_handle(out, handle); }
void format_arg(std::string& out, HRGN handle) { format_handle(out, handle); }
void format_arg(std::string& out, HPALETTE handle) { format_handle(out, handle); }
// Printed as its raw value without asking for a handle kind.
void format_arg(std::string& out, HINSTANCE handle)
{
    if (!handle)
        out += "NULL";
    else
        append_hex(out, reinterpret_cast<uintptr_t>(handle));
}

// Gives a name for the codes in the table and hex for the rest. Some values have several standard
// names: E_FAIL is also 0x80004005 and prints as DDERR_GENERIC.
std::string format_hresult(HRESULT hr)
{
    struct Name {
        unsigned code;
        const char* name;
    };
    static const Name names[] = {
        { 0x00000000u, "DD_OK" },
        { 0x00000001u, "S_FALSE" },
        { 0x80004001u, "DDERR_UNSUPPORTED" },
        { 0x80004002u, "E_NOINTERFACE" },
        { 0x80004003u, "E_POINTER" },
        { 0x80004005u, "DDERR_GENERIC" },
        { 0x80040110u, "CLASS_E_NOAGGREGATION" },
        { 0x800401F0u, "DDERR_NOTINITIALIZED" },
        { 0x8007000Eu, "DDERR_OUTOFMEMORY" },
        { 0x80070057u, "DDERR_INVALIDPARAMS" },
        { 0x88760005u, "DDERR_ALREADYINITIALIZED" },
        { 0x88760064u, "DDERR_INVALIDCAPS" },
        { 0x8876006Eu, "DDERR_INVALIDCLIPLIST" },
        { 0x88760078u, "DDERR_INVALIDMODE" },
        { 0x88760082u, "DDERR_INVALIDOBJECT" },
        { 0x88760091u, "DDERR_INVALIDPIXELFORMAT" },
        { 0x88760096u, "DDERR_INVALIDRECT" },
        { 0x887600A0u, "DDERR_LOCKEDSURFACES" },
        { 0x887600CDu, "DDERR_NOCLIPLIST" },
        { 0x887600D4u, "DDERR_NOCOOPERATIVELEVELSET" },
        { 0x887600D7u, "DDERR_NOCOLORKEY" },
        { 0x887600DCu, "DDERR_NOCOLORKEYHW" },
        { 0x887600E1u, "DDERR_NOEXCLUSIVEMODE" },
        { 0x887600FFu, "DDERR_NOTFOUND" },
        { 0x88760118u, "DDERR_NORASTEROPHW" },
        { 0x8876017Cu, "DDERR_OUTOFVIDEOMEMORY" },
        { 0x88760190u, "DDERR_COLORKEYNOTSET" },
        { 0x887601AEu, "DDERR_SURFACEBUSY" },
        { 0x887601C2u, "DDERR_SURFACELOST" },
        { 0x887601CCu, "DDERR_SURFACENOTATTACHED" },
        { 0x887601E0u, "DDERR_TOOBIGSIZE" },
        { 0x887601FEu, "DDERR_UNSUPPORTEDFORMAT" },
        { 0x8876021Cu, "DDERR_WASSTILLDRAWING" },
        { 0x88760231u, "DDERR_INVALIDDIRECTDRAWGUID" },
        { 0x88760232u, "DDERR_DIRECTDRAWALREADYCREATED" },
        { 0x88760233u, "DDERR_NODIRECTDRAWHW" },
        { 0x88760234u, "DDERR_PRIMARYSURFACEALREADYEXISTS" },
        { 0x88760236u, "DDERR_REGIONTOOSMALL" },
        { 0x88760237u, "DDERR_CLIPPERISUSINGHWND" },
        { 0x88760238u, "DDERR_NOCLIPPERATTACHED" },
        { 0x88760239u, "DDERR_NOHWND" },
        { 0x8876023Bu, "DDERR_HWNDALREADYSET" },
        { 0x8876023Cu, "DDERR_NOPALETTEATTACHED" },
        { 0x8876023Eu, "DDERR_BLTFASTCANTCLIP" },
        { 0x88760244u, "DDERR_NOTAOVERLAYSURFACE" },
        { 0x88760245u, "DDERR_EXCLUSIVEMODEALREADYSET" },
        { 0x88760246u, "DDERR_NOTFLIPPABLE" },
        { 0x88760248u, "DDERR_NOTLOCKED" },
        { 0x88760249u, "DDERR_CANTCREATEDC" },
        { 0x8876024Au, "DDERR_NODC" },
        { 0x8876024Bu, "DDERR_WRONGMODE" },
        { 0x8876024Cu, "DDERR_IMPLICITLYCREATED" },
        { 0x8876024Du, "DDERR_NOTPALETTIZED" },
        { 0x8876024Eu, "DDERR_UNSUPPORTEDMODE" },
        { 0x8876026Cu, "DDERR_DCALREADYCREATED" },
    };
    // Failure codes are negative as an HRESULT, so the value is compared as unsigned: -2147467259
    // is 0x80004005.
    for (const Name& n : names)
        if (n.code == static_cast<unsigned>(hr))
            return n.name;
    std::string out;
    append_hex(out, static_cast<unsigned>(hr));
    return out;
}

}
