// The constants a resource script may name are the system header's own: each entry takes
// its value from windows.h as the compiler reads it, so the two cannot disagree.
#include "preprocessor.h"

#include <windows.h>

// The # operator takes the argument exactly as written, while the second use expands it, so
// W32_RC_NAME(WS_CHILD) becomes the text "WS_CHILD" paired with the header's number. Use it
// directly: passed through another macro, the argument would be expanded first and the key would
// hold the number's spelling instead of the name. The cast gives entries of different header types
// one type, and keeps the sign each value has there: IDC_STATIC stays -1, while WS_POPUP, an
// unsigned long, becomes 2147483648.
#define W32_RC_NAME(name) { #name, static_cast<int64_t>(name) }

namespace rc {

// Preprocessor's constructor walks this whole map and turns each entry into a macro, so adding a
// line here is enough to make a name usable in expressions and visible to #ifdef. The reference
// stays valid until the program ends, and callers share the one map; what a script redefines or
// undefines changes only the macro table of its own Preprocessor.
const std::map<std::string, int64_t>& builtin_constants()
{
    // Built on the first call and kept, since the initialiser would otherwise run again for each
    // script. A name that windows.h does not define stops the build here, so an entry can never
    // end up with a made-up value. Combined styles need no special care, as the compiler folds
    // them first: WS_OVERLAPPEDWINDOW arrives as 0xCF0000. If a name were listed twice, the map
    // would keep the first entry and drop the other without a message. RC_INVOKED takes its value
    // from this table, not from the header.
    static const std::map<std::string, int64_t> s_constants = {
        // Window styles.
        W32_RC_NAME(WS_OVERLAPPED),
        W32_RC_NAME(WS_TILED),
        W32_RC_NAME(WS_POPUP),
        W32_RC_NAME(WS_CHILD),
        W32_RC_NAME(WS_CHILDWINDOW),
        W32_RC_NAME(WS_MINIMIZE),
        W32_RC_NAME(WS_ICONIC),
        W32_RC_NAME(WS_VISIBLE),
        W32_RC_NAME(WS_DISABLED),
        W32_RC_NAME(WS_CLIPSIBLINGS),
        W32_RC_NAME(WS_CLIPCHILDREN),
        W32_RC_NAME(WS_MAXIMIZE),
        W32_RC_NAME(WS_CAPTION),
        W32_RC_NAME(WS_BORDER),
        W32_RC_NAME(WS_DLGFRAME),
        W32_RC_NAME(WS_VSCROLL),
        W32_RC_NAME(WS_HSCROLL),
        W32_RC_NAME(WS_SYSMENU),
        W32_RC_NAME(WS_THICKFRAME),
        W32_RC_NAME(WS_SIZEBOX),
        W32_RC_NAME(WS_GROUP),
        W32_RC_NAME(WS_TABSTOP),
        W32_RC_NAME(WS_MINIMIZEBOX),
        W32_RC_NAME(WS_MAXIMIZEBOX),
        W32_RC_NAME(WS_OVERLAPPEDWINDOW),
        W32_RC_NAME(WS_TILEDWINDOW),
        W32_RC_NAME(WS_POPUPWINDOW),

        // Extended window styles.
        W32_RC_NAME(WS_EX_DLGMODALFRAME),
        W32_RC_NAME(WS_EX_NOPARENTNOTIFY),
        W32_RC_NAME(WS_EX_TOPMOST),
        W32_RC_NAME(WS_EX_ACCEPTFILES),
        W32_RC_NAME(WS_EX_TRANSPARENT),
        W32_RC_NAME(WS_EX_MDICHILD),
        W32_RC_NAME(WS_EX_TOOLWINDOW),
        W32_RC_NAME(WS_EX_WINDOWEDGE),
        W32_RC_NAME(WS_EX_CLIENTEDGE),
        W32_RC_NAME(WS_EX_CONTEXTHELP),
        W32_RC_NAME(WS_EX_RIGHT),
        W32_RC_NAME(WS_EX_LEFT),
        W32_RC_NAME(WS_EX_RTLREADING),
        W32_RC_NAME(WS_EX_LTRREADING),
        W32_RC_NAME(WS_EX_LEFTSCROLLBAR),
        W32_RC_NAME(WS_EX_RIGHTSCROLLBAR),
        W32_RC_NAME(WS_EX_CONTROLPARENT),
        W32_RC_NAME(WS_EX_STATICEDGE),
        W32_RC_NAME(WS_EX_APPWINDOW),
        W32_RC_NAME(WS_EX_OVERLAPPEDWINDOW),
        W32_RC_NAME(WS_EX_PALETTEWINDOW),
        W32_RC_NAME(WS_EX_LAYERED),
        W32_RC_NAME(WS_EX_NOINHERITLAYOUT),
        W32_RC_NAME(WS_EX_LAYOUTRTL),
        W32_RC_NAME(WS_EX_COMPOSITED),
        W32_RC_NAME(WS_EX_NOACTIVATE),

        // Dialog styles.
        W32_RC_NAME(DS_ABSALIGN),
        W32_RC_NAME(DS_SYSMODAL),
        W32_RC_NAME(DS_3DLOOK),
        W32_RC_NAME(DS_FIXEDSYS),
        W32_RC_NAME(DS_NOFAILCREATE),
        W32_RC_NAME(DS_LOCALEDIT),
        W32_RC_NAME(DS_SETFONT),
        W32_RC_NAME(DS_SHELLFONT),
        W32_RC_NAME(DS_MODALFRAME),
        W32_RC_NAME(DS_NOIDLEMSG),
        W32_RC_NAME(DS_SETFOREGROUND),
        W32_RC_NAME(DS_CONTROL),
        W32_RC_NAME(DS_CENTER),
        W32_RC_NAME(DS_CENTERMOUSE),
        W32_RC_NAME(DS_CONTEXTHELP),

        // Button styles.
        W32_RC_NAME(BS_PUSHBUTTON),
        W32_RC_NAME(BS_DEFPUSHBUTTON),
        W32_RC_NAME(BS_CHECKBOX),
        W32_RC_NAME(BS_AUTOCHECKBOX),
        W32_RC_NAME(BS_RADIOBUTTON),
        W32_RC_NAME(BS_3STATE),
        W32_RC_NAME(BS_AUTO3STATE),
        W32_RC_NAME(BS_GROUPBOX),
        W32_RC_NAME(BS_USERBUTTON),
        W32_RC_NAME(BS_AUTORADIOBUTTON),
        W32_RC_NAME(BS_PUSHBOX),
        W32_RC_NAME(BS_OWNERDRAW),
        W32_RC_NAME(BS_TYPEMASK),
        W32_RC_NAME(BS_LEFTTEXT),
        W32_RC_NAME(BS_RIGHTBUTTON),
        W32_RC_NAME(BS_TEXT),
        W32_RC_NAME(BS_ICON),
        W32_RC_NAME(BS_BITMAP),
        W32_RC_NAME(BS_LEFT),
        W32_RC_NAME(BS_RIGHT),
        W32_RC_NAME(BS_CENTER),
        W32_RC_NAME(BS_TOP),
        W32_RC_NAME(BS_BOTTOM),
        W32_RC_NAME(BS_VCENTER),
        W32_RC_NAME(BS_PUSHLIKE),
        W32_RC_NAME(BS_MULTILINE),
        W32_RC_NAME(BS_NOTIFY),
        W32_RC_NAME(BS_FLAT),

        // Combo box styles.
        W32_RC_NAME(CBS_SIMPLE),
        W32_RC_NAME(CBS_DROPDOWN),
        W32_RC_NAME(CBS_DROPDOWNLIST),
        W32_RC_NAME(CBS_OWNERDRAWFIXED),
        W32_RC_NAME(CBS_OWNERDRAWVARIABLE),
        W32_RC_NAME(CBS_AUTOHSCROLL),
        W32_RC_NAME(CBS_OEMCONVERT),
        W32_RC_NAME(CBS_SORT),
        W32_RC_NAME(CBS_HASSTRINGS),
        W32_RC_NAME(CBS_NOINTEGRALHEIGHT),
        W32_RC_NAME(CBS_DISABLENOSCROLL),
        W32_RC_NAME(CBS_UPPERCASE),
        W32_RC_NAME(CBS_LOWERCASE),

        // List box styles.
        W32_RC_NAME(LBS_NOTIFY),
        W32_RC_NAME(LBS_SORT),
        W32_RC_NAME(LBS_NOREDRAW),
        W32_RC_NAME(LBS_MULTIPLESEL),
        W32_RC_NAME(LBS_OWNERDRAWFIXED),
        W32_RC_NAME(LBS_OWNERDRAWVARIABLE),
        W32_RC_NAME(LBS_HASSTRINGS),
        W32_RC_NAME(LBS_USETABSTOPS),
        W32_RC_NAME(LBS_NOINTEGRALHEIGHT),
        W32_RC_NAME(LBS_MULTICOLUMN),
        W32_RC_NAME(LBS_WANTKEYBOARDINPUT),
        W32_RC_NAME(LBS_EXTENDEDSEL),
        W32_RC_NAME(LBS_DISABLENOSCROLL),
        W32_RC_NAME(LBS_NODATA),
        W32_RC_NAME(LBS_NOSEL),
        W32_RC_NAME(LBS_COMBOBOX),
        W32_RC_NAME(LBS_STANDARD),

        // Edit control styles.
        W32_RC_NAME(ES_LEFT),
        W32_RC_NAME(ES_CENTER),
        W32_RC_NAME(ES_RIGHT),
        W32_RC_NAME(ES_MULTILINE),
        W32_RC_NAME(ES_UPPERCASE),
        W32_RC_NAME(ES_LOWERCASE),
        W32_RC_NAME(ES_PASSWORD),
        W32_RC_NAME(ES_AUTOVSCROLL),
        W32_RC_NAME(ES_AUTOHSCROLL),
        W32_RC_NAME(ES_NOHIDESEL),
        W32_RC_NAME(ES_OEMCONVERT),
        W32_RC_NAME(ES_READONLY),
        W32_RC_NAME(ES_WANTRETURN),
        W32_RC_NAME(ES_NUMBER),

        // Static control styles.
        W32_RC_NAME(SS_LEFT),
        W32_RC_NAME(SS_CENTER),
        W32_RC_NAME(SS_RIGHT),
        W32_RC_NAME(SS_ICON),
        W32_RC_NAME(SS_BLACKRECT),
        W32_RC_NAME(SS_GRAYRECT),
        W32_RC_NAME(SS_WHITERECT),
        W32_RC_NAME(SS_BLACKFRAME),
        W32_RC_NAME(SS_GRAYFRAME),
        W32_RC_NAME(SS_WHITEFRAME),
        W32_RC_NAME(SS_USERITEM),
        W32_RC_NAME(SS_SIMPLE),
        W32_RC_NAME(SS_LEFTNOWORDWRAP),
        W32_RC_NAME(SS_OWNERDRAW),
        W32_RC_NAME(SS_BITMAP),
        W32_RC_NAME(SS_ENHMETAFILE),
        W32_RC_NAME(SS_ETCHEDHORZ),
        W32_RC_NAME(SS_ETCHEDVERT),
        W32_RC_NAME(SS_ETCHEDFRAME),
        W32_RC_NAME(SS_TYPEMASK),
        W32_RC_NAME(SS_REALSIZECONTROL),
        W32_RC_NAME(SS_NOPREFIX),
        W32_RC_NAME(SS_NOTIFY),
        W32_RC_NAME(SS_CENTERIMAGE),
        W32_RC_NAME(SS_RIGHTJUST),
        W32_RC_NAME(SS_REALSIZEIMAGE),
        W32_RC_NAME(SS_SUNKEN),
        W32_RC_NAME(SS_EDITCONTROL),
        W32_RC_NAME(SS_ENDELLIPSIS),
        W32_RC_NAME(SS_PATHELLIPSIS),
        W32_RC_NAME(SS_WORDELLIPSIS),
        W32_RC_NAME(SS_ELLIPSISMASK),

        // Dialog box command ids, and the id of controls nobody addresses.
        W32_RC_NAME(IDOK),
        W32_RC_NAME(IDCANCEL),
        W32_RC_NAME(IDABORT),
        W32_RC_NAME(IDRETRY),
        W32_RC_NAME(IDIGNORE),
        W32_RC_NAME(IDYES),
        W32_RC_NAME(IDNO),
        W32_RC_NAME(IDCLOSE),
        W32_RC_NAME(IDHELP),
        W32_RC_NAME(IDC_STATIC),

        // Languages for LANGUAGE statements.
        W32_RC_NAME(LANG_NEUTRAL),
        W32_RC_NAME(LANG_INVARIANT),
        W32_RC_NAME(LANG_DANISH),
        W32_RC_NAME(LANG_GERMAN),
        W32_RC_NAME(LANG_ENGLISH),
        W32_RC_NAME(LANG_SPANISH),
        W32_RC_NAME(LANG_FINNISH),
        W32_RC_NAME(LANG_FRENCH),
        W32_RC_NAME(LANG_ICELANDIC),
        W32_RC_NAME(LANG_ITALIAN),
        W32_RC_NAME(LANG_DUTCH),
        W32_RC_NAME(LANG_NORWEGIAN),
        W32_RC_NAME(LANG_SWEDISH),
        W32_RC_NAME(SUBLANG_NEUTRAL),
        W32_RC_NAME(SUBLANG_DEFAULT),
        W32_RC_NAME(SUBLANG_SYS_DEFAULT),
        W32_RC_NAME(SUBLANG_ENGLISH_US),
        W32_RC_NAME(SUBLANG_ENGLISH_UK),
        W32_RC_NAME(SUBLANG_GERMAN),
        W32_RC_NAME(SUBLANG_FRENCH),

        // Font weights and character sets for FONT in DIALOGEX.
        W32_RC_NAME(FW_DONTCARE),
        W32_RC_NAME(FW_THIN),
        W32_RC_NAME(FW_EXTRALIGHT),
        W32_RC_NAME(FW_LIGHT),
        W32_RC_NAME(FW_NORMAL),
        W32_RC_NAME(FW_MEDIUM),
        W32_RC_NAME(FW_SEMIBOLD),
        W32_RC_NAME(FW_BOLD),
        W32_RC_NAME(FW_EXTRABOLD),
        W32_RC_NAME(FW_HEAVY),
        W32_RC_NAME(ANSI_CHARSET),
        W32_RC_NAME(DEFAULT_CHARSET),
        W32_RC_NAME(SYMBOL_CHARSET),
        W32_RC_NAME(OEM_CHARSET),

        // Defined by every resource compiler, so headers can leave out what only C needs.
        { "RC_INVOKED", 1 },
    };
    return s_constants;
}

// Gives the UTF-16 unit for one byte of code page 1252. It has an answer for all 256 bytes, so
// callers need no error path. One unit is enough for each of them, because the code page has no
// character beyond U+FFFF. Lexer uses it for the plain bytes of a string and for the escapes of
// narrow strings.
char16_t cp1252_to_utf16(unsigned char byte)
{
    // Indexed by byte minus 0x80, so the order matters and there must be 32 entries. Bytes without
    // a character of their own map to the control code of the same number, such as 0x81 to 0x0081,
    // which keeps the mapping reversible.
    static constexpr char16_t k_high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    // Only this range differs from Unicode's first 256 code points: 0x80 takes entry 0 and gives
    // 0x20AC, 0x9F takes entry 31 and gives 0x0178. The upper bound is exclusive, because 0xA0
    // would index past the table.
    if (byte >= 0x80 && byte < 0xA0)
        return k_high[byte - 0x80];
    // Here the byte is its own code point, so 0xE9 becomes 0x00E9.
    return byte;
}

// The inverse of cp1252_to_utf16: the byte for a UTF-16 unit, or -1 if the code page lacks it.
// Byte 0 is a valid answer, for U+0000, so test the result against -1 and not for being zero.
int cp1252_from_utf16(char16_t c)
{
    // Searching through the forward function avoids a second table that could drift from the
    // first. No two bytes give the same unit, so the first match is the only one; 0x20AC is found
    // at byte 128.
    for (int byte = 0; byte < 256; ++byte)
        if (cp1252_to_utf16(static_cast<unsigned char>(byte)) == c)
            return byte;
    // Reached for units above 0xFF that the table lacks, and for the control codes its entries
    // displace: 0x0080 has no byte, since byte 0x80 means 0x20AC.
    return -1;
}

}
