// DirectDraw as the program sees it: the records, flags, result codes and COM interfaces of
// DirectDraw 2 with their documented values, vtable orders and 32-bit layouts.
#pragma once

#include <windows.h>

#ifdef __cplusplus
// In C++ a const object at namespace scope has internal linkage by default. The extern "C" gives
// these ids external linkage under an unmangled name, so C and C++ sources link to the same
// definition. It also makes the line a declaration that needs a definition elsewhere.
#define W32_EXTERN_GUID extern "C" const GUID
#else
#define W32_EXTERN_GUID extern const GUID
#endif

// The ids are what QueryInterface compares to choose an interface. They are declared here without
// values, so a program that names one has to link with its definition.
W32_EXTERN_GUID IID_IUnknown;
W32_EXTERN_GUID IID_IDirectDraw;
W32_EXTERN_GUID IID_IDirectDraw2;
W32_EXTERN_GUID IID_IDirectDrawSurface;
W32_EXTERN_GUID IID_IDirectDrawSurface2;
W32_EXTERN_GUID IID_IDirectDrawPalette;
W32_EXTERN_GUID IID_IDirectDrawClipper;

// Named ahead of their bodies because the records, callbacks and method lists below refer to one
// another's pointers. In C the typedefs also let the bare name stand without the word struct.
typedef struct IUnknown IUnknown;
typedef struct IDirectDraw IDirectDraw;
typedef struct IDirectDraw2 IDirectDraw2;
typedef struct IDirectDrawSurface IDirectDrawSurface;
typedef struct IDirectDrawPalette IDirectDrawPalette;
typedef struct IDirectDrawClipper IDirectDrawClipper;
// The pointer names used in the method signatures. IDirectDraw and IDirectDraw2 pointers are
// unrelated types to the compiler, so going from one to the other takes QueryInterface, not an
// assignment.
typedef struct IUnknown* LPUNKNOWN;
typedef struct IDirectDraw* LPDIRECTDRAW;
typedef struct IDirectDraw2* LPDIRECTDRAW2;
typedef struct IDirectDrawSurface* LPDIRECTDRAWSURFACE;
typedef struct IDirectDrawPalette* LPDIRECTDRAWPALETTE;
typedef struct IDirectDrawClipper* LPDIRECTDRAWCLIPPER;

/* Records. */
typedef struct _DDCOLORKEY {
    // The two values bound a range of raw pixel values, both ends included, in the surface's own
    // pixel format. A key of one colour has the same number in both: index 0 on an 8-bit surface
    // is low 0, high 0.
    DWORD dwColorSpaceLowValue;
    DWORD dwColorSpaceHighValue;
} DDCOLORKEY, *LPDDCOLORKEY;

// One DWORD of DDSCAPS_ bits. GetAttachedSurface reads it as a request and GetCaps fills it as an
// answer.
typedef struct _DDSCAPS {
    DWORD dwCaps;
} DDSCAPS, *LPDDSCAPS;

// Eight DWORDs, 32 bytes. dwFlags decides which name of each union is meaningful, so read it
// before the rest. A 16-bit 5-6-5 format has DDPF_RGB, a bit count of 16 and the masks 0xF800,
// 0x07E0 and 0x001F.
typedef struct _DDPIXELFORMAT {
    DWORD dwSize;
    DWORD dwFlags;
    // Meaningful when dwFlags has DDPF_FOURCC.
    DWORD dwFourCC;
    // Four names for one DWORD: the bits per pixel of whichever kind of surface dwFlags describes.
    union {
        DWORD dwRGBBitCount;
        DWORD dwYUVBitCount;
        DWORD dwZBufferBitDepth;
        DWORD dwAlphaBitDepth;
    };
    // The masks pick a channel out of a raw pixel. For a palette format they carry nothing, since
    // the pixel is an index and the colour comes from the palette.
    union {
        DWORD dwRBitMask;
        DWORD dwYBitMask;
    };
    union {
        DWORD dwGBitMask;
        DWORD dwUBitMask;
    };
    union {
        DWORD dwBBitMask;
        DWORD dwVBitMask;
    };
    union {
        DWORD dwRGBAlphaBitMask;
        DWORD dwYUVAlphaBitMask;
    };
} DDPIXELFORMAT, *LPDDPIXELFORMAT;

// With 4-byte pointers this is 108 bytes: nine DWORDs, the surface pointer, four 8-byte colour
// keys, the 32-byte pixel format and the 4-byte caps. A pointer of another size, or a member
// moved, changes the layout that callers built against.
typedef struct _DDSURFACEDESC {
    // The caller sets this to sizeof(DDSURFACEDESC) before passing the record in. DirectDraw uses
    // it to tell versions of the record apart.
    DWORD dwSize;
    // DDSD_ bits naming the members that hold something. A member whose bit is clear is to be
    // ignored, whatever it contains.
    DWORD dwFlags;
    // Height comes before width here, while SetDisplayMode takes width first. An initializer list
    // written in the usual order would swap them.
    DWORD dwHeight;
    DWORD dwWidth;
    // The pitch is the distance in bytes from one row to the next, and it may be larger than the
    // width needs. Row y starts at lpSurface + y * lPitch: with a pitch of 1024, row 2 of a
    // 640-wide 8-bit surface starts at byte 2048, not 1280.
    union {
        LONG lPitch;
        DWORD dwLinearSize;
    };
    // Counts the back buffers without the front one, so a double-buffered chain has 1 here and a
    // triple-buffered chain 2.
    DWORD dwBackBufferCount;
    // One DWORD with three meanings, told apart by DDSD_MIPMAPCOUNT, DDSD_ZBUFFERBITDEPTH and
    // DDSD_REFRESHRATE. No two of them can be given in the same record.
    union {
        DWORD dwMipMapCount;
        DWORD dwZBufferBitDepth;
        DWORD dwRefreshRate;
    };
    DWORD dwAlphaBitDepth;
    DWORD dwReserved;
    // Filled by Lock, and good until the matching Unlock. After that the surface may move or be
    // lost, so the address must not be kept.
    LPVOID lpSurface;
    // Four separate keys, for overlay and blit, destination and source. Each has its own DDSD_CK
    // bit in dwFlags.
    DDCOLORKEY ddckCKDestOverlay;
    DDCOLORKEY ddckCKDestBlt;
    DDCOLORKEY ddckCKSrcOverlay;
    DDCOLORKEY ddckCKSrcBlt;
    DDPIXELFORMAT ddpfPixelFormat;
    // The kind of surface wanted or described. It counts when dwFlags has DDSD_CAPS.
    DDSCAPS ddsCaps;
} DDSURFACEDESC, *LPDDSURFACEDESC;

// The extra operands of Blt, 25 DWORDs or 100 bytes with 4-byte pointers. The DDBLT_ flags passed
// to Blt choose which members are read, so a plain copy needs no record.
typedef struct _DDBLTFX {
    DWORD dwSize;
    DWORD dwDDFX;
    // A GDI raster operation such as SRCCOPY, read with DDBLT_ROP. dwDDROP below is DirectDraw's
    // own set of operations and goes with DDBLT_DDROPS.
    DWORD dwROP;
    DWORD dwDDROP;
    DWORD dwRotationAngle;
    DWORD dwZBufferOpCode;
    DWORD dwZBufferLow;
    DWORD dwZBufferHigh;
    DWORD dwZBufferBaseDest;
    DWORD dwZDestConstBitDepth;
    // Either a constant depth or a surface of depths. DDBLT_ZBUFFERDESTCONSTOVERRIDE selects the
    // first and DDBLT_ZBUFFERDESTOVERRIDE the second; the source pair below has its own two flags.
    // Setting the wrong flag would make a number be read as a pointer.
    union {
        DWORD dwZDestConst;
        LPDIRECTDRAWSURFACE lpDDSZBufferDest;
    };
    DWORD dwZSrcConstBitDepth;
    union {
        DWORD dwZSrcConst;
        LPDIRECTDRAWSURFACE lpDDSZBufferSrc;
    };
    DWORD dwAlphaEdgeBlendBitDepth;
    DWORD dwAlphaEdgeBlend;
    DWORD dwReserved;
    DWORD dwAlphaDestConstBitDepth;
    // The same choice for alpha: DDBLT_ALPHADESTCONSTOVERRIDE reads the constant and
    // DDBLT_ALPHADESTSURFACEOVERRIDE the surface.
    union {
        DWORD dwAlphaDestConst;
        LPDIRECTDRAWSURFACE lpDDSAlphaDest;
    };
    DWORD dwAlphaSrcConstBitDepth;
    union {
        DWORD dwAlphaSrcConst;
        LPDIRECTDRAWSURFACE lpDDSAlphaSrc;
    };
    // DDBLT_COLORFILL takes dwFillColor and DDBLT_DEPTHFILL dwFillDepth. The colour is a raw pixel
    // in the destination's format, not a COLORREF: full red is 0xF800 on a 5-6-5 surface and a
    // palette index on an 8-bit one.
    union {
        DWORD dwFillColor;
        DWORD dwFillDepth;
        DWORD dwFillPixel;
        LPDIRECTDRAWSURFACE lpDDSPattern;
    };
    // Keys for this one blit, read with DDBLT_KEYDESTOVERRIDE and DDBLT_KEYSRCOVERRIDE. With
    // DDBLT_KEYDEST or DDBLT_KEYSRC the key set on the surface by SetColorKey is used instead.
    DDCOLORKEY ddckDestColorkey;
    DDCOLORKEY ddckSrcColorkey;
} DDBLTFX, *LPDDBLTFX;

// One blit of a BltBatch call. The five members are the five arguments of Blt in the same order,
// and the array's length is passed beside it.
typedef struct _DDBLTBATCH {
    LPRECT lprDest;
    LPDIRECTDRAWSURFACE lpDDSSrc;
    LPRECT lprSrc;
    DWORD dwFlags;
    LPDDBLTFX lpDDBltFx;
} DDBLTBATCH, *LPDDBLTBATCH;

// The overlay counterpart of DDBLTFX, 56 bytes with 4-byte pointers. It is not a prefix of that
// record: dwDDFX sits near the end, and the colour keys are spelled dck rather than ddck.
typedef struct _DDOVERLAYFX {
    DWORD dwSize;
    DWORD dwAlphaEdgeBlendBitDepth;
    DWORD dwAlphaEdgeBlend;
    DWORD dwReserved;
    DWORD dwAlphaDestConstBitDepth;
    union {
        DWORD dwAlphaDestConst;
        LPDIRECTDRAWSURFACE lpDDSAlphaDest;
    };
    DWORD dwAlphaSrcConstBitDepth;
    union {
        DWORD dwAlphaSrcConst;
        LPDIRECTDRAWSURFACE lpDDSAlphaSrc;
    };
    DDCOLORKEY dckDestColorkey;
    DDCOLORKEY dckSrcColorkey;
    DWORD dwDDFX;
    DWORD dwFlags;
} DDOVERLAYFX, *LPDDOVERLAYFX;

// The capabilities record of DirectDraw 1 and 2 drivers; the platform fills dwSize, dwCaps,
// dwCaps2, dwCKeyCaps, dwFXCaps, dwPalCaps and ddsCaps and leaves the rest zero.
typedef struct _DDCAPS {
    // The record is 79 DWORDs, 316 bytes. It holds no pointer, so its size does not depend on the
    // pointer width.
    DWORD dwSize;
    DWORD dwCaps;
    DWORD dwCaps2;
    DWORD dwCKeyCaps;
    DWORD dwFXCaps;
    DWORD dwFXAlphaCaps;
    DWORD dwPalCaps;
    DWORD dwSVCaps;
    DWORD dwAlphaBltConstBitDepths;
    DWORD dwAlphaBltPixelBitDepths;
    DWORD dwAlphaBltSurfaceBitDepths;
    DWORD dwAlphaOverlayConstBitDepths;
    DWORD dwAlphaOverlayPixelBitDepths;
    DWORD dwAlphaOverlaySurfaceBitDepths;
    DWORD dwZBufferBitDepths;
    DWORD dwVidMemTotal;
    DWORD dwVidMemFree;
    DWORD dwMaxVisibleOverlays;
    DWORD dwCurrVisibleOverlays;
    DWORD dwNumFourCCCodes;
    DWORD dwAlignBoundarySrc;
    DWORD dwAlignSizeSrc;
    DWORD dwAlignBoundaryDest;
    DWORD dwAlignSizeDest;
    DWORD dwAlignStrideAlign;
    // A set of 256 bits, eight words of 32, one for each ternary raster operation. The bit number
    // is the third byte of the GDI code: SRCCOPY is 0x00CC0020, 0xCC is 204, so its bit is bit 12
    // of word 6.
    DWORD dwRops[8];
    DDSCAPS ddsCaps;
    DWORD dwMinOverlayStretch;
    DWORD dwMaxOverlayStretch;
    DWORD dwMinLiveVideoStretch;
    DWORD dwMaxLiveVideoStretch;
    DWORD dwMinHwCodecStretch;
    DWORD dwMaxHwCodecStretch;
    DWORD dwReserved1;
    DWORD dwReserved2;
    DWORD dwReserved3;
    // Three groups of the same shape follow: capabilities, colour keys, effects and raster
    // operations. In DirectDraw SVB is for blits from system to video memory, VSB for the way back
    // and SSB for blits within system memory.
    DWORD dwSVBCaps;
    DWORD dwSVBCKeyCaps;
    DWORD dwSVBFXCaps;
    DWORD dwSVBRops[8];
    DWORD dwVSBCaps;
    DWORD dwVSBCKeyCaps;
    DWORD dwVSBFXCaps;
    DWORD dwVSBRops[8];
    DWORD dwSSBCaps;
    DWORD dwSSBCKeyCaps;
    DWORD dwSSBFXCaps;
    DWORD dwSSBRops[8];
    DWORD dwReserved4;
    DWORD dwReserved5;
    DWORD dwReserved6;
} DDCAPS, *LPDDCAPS;

/* Callbacks. */
typedef BOOL(CALLBACK* LPDDENUMCALLBACKA)(GUID* guid, LPSTR description, LPSTR driverName, LPVOID context);
// Called once for a display mode, with a description that belongs to the enumeration. A callback
// that wants to keep the mode copies it before returning.
typedef HRESULT(CALLBACK* LPDDENUMMODESCALLBACK)(LPDDSURFACEDESC mode, LPVOID context);
// By the DirectDraw contract the surface arrives with a reference added for the callback, which
// has to Release it even when it does not keep it.
typedef HRESULT(CALLBACK* LPDDENUMSURFACESCALLBACK)(LPDIRECTDRAWSURFACE surface, LPDDSURFACEDESC desc, LPVOID context);
// What a callback returns to stop; DDENUMRET_OK goes on. Both values are non-negative, so
// SUCCEEDED is true of either and the result has to be compared with the value itself.
#define DDENUMRET_CANCEL 0
#define DDENUMRET_OK 1

/* DDSURFACEDESC.dwFlags. */
#define DDSD_CAPS 0x00000001
#define DDSD_HEIGHT 0x00000002
#define DDSD_WIDTH 0x00000004
// Shares its union with DDSD_LINEARSIZE: a surface is described by a pitch or by a total size, not
// both.
#define DDSD_PITCH 0x00000008
#define DDSD_BACKBUFFERCOUNT 0x00000020
#define DDSD_ZBUFFERBITDEPTH 0x00000040
#define DDSD_ALPHABITDEPTH 0x00000080
#define DDSD_LPSURFACE 0x00000800
#define DDSD_PIXELFORMAT 0x00001000
#define DDSD_CKDESTOVERLAY 0x00002000
#define DDSD_CKDESTBLT 0x00004000
#define DDSD_CKSRCOVERLAY 0x00008000
#define DDSD_CKSRCBLT 0x00010000
#define DDSD_MIPMAPCOUNT 0x00020000
#define DDSD_REFRESHRATE 0x00040000
#define DDSD_LINEARSIZE 0x00080000
// This is not the OR of the flags above. DDSD_CAPS, bit 0, is left out of it and 0x100 is set, so
// a test for the caps member needs DDSD_CAPS named on its own.
#define DDSD_ALL 0x000FF9EE

/* DDSCAPS.dwCaps. */
#define DDSCAPS_RESERVED1 0x00000001
#define DDSCAPS_ALPHA 0x00000002
#define DDSCAPS_BACKBUFFER 0x00000004
// Marks a surface created together with others. A flipping primary asks for
// DDSCAPS_PRIMARYSURFACE, DDSCAPS_FLIP and DDSCAPS_COMPLEX, 0x200 + 0x10 + 0x8 = 0x218, and gives
// the number of back buffers in dwBackBufferCount.
#define DDSCAPS_COMPLEX 0x00000008
#define DDSCAPS_FLIP 0x00000010
#define DDSCAPS_FRONTBUFFER 0x00000020
#define DDSCAPS_OFFSCREENPLAIN 0x00000040
#define DDSCAPS_OVERLAY 0x00000080
#define DDSCAPS_PALETTE 0x00000100
#define DDSCAPS_PRIMARYSURFACE 0x00000200
#define DDSCAPS_PRIMARYSURFACELEFT 0x00000400
// Asks for memory of the system and excludes DDSCAPS_VIDEOMEMORY. With neither bit set, DirectDraw
// chooses the place.
#define DDSCAPS_SYSTEMMEMORY 0x00000800
#define DDSCAPS_TEXTURE 0x00001000
#define DDSCAPS_3DDEVICE 0x00002000
#define DDSCAPS_VIDEOMEMORY 0x00004000
#define DDSCAPS_VISIBLE 0x00008000
#define DDSCAPS_WRITEONLY 0x00010000
#define DDSCAPS_ZBUFFER 0x00020000
#define DDSCAPS_OWNDC 0x00040000
#define DDSCAPS_LIVEVIDEO 0x00080000
#define DDSCAPS_HWCODEC 0x00100000
#define DDSCAPS_MODEX 0x00200000
#define DDSCAPS_MIPMAP 0x00400000
#define DDSCAPS_ALLOCONLOAD 0x04000000
#define DDSCAPS_VIDEOPORT 0x08000000
// Says which kind of video memory is meant, so it and DDSCAPS_NONLOCALVIDMEM go together with
// DDSCAPS_VIDEOMEMORY.
#define DDSCAPS_LOCALVIDMEM 0x10000000
#define DDSCAPS_NONLOCALVIDMEM 0x20000000
#define DDSCAPS_STANDARDVGAMODE 0x40000000
// The top bit. The constant does not fit a 32-bit int and so is unsigned; keep caps in a DWORD,
// since a signed variable would turn negative.
#define DDSCAPS_OPTIMIZED 0x80000000

/* DDPIXELFORMAT.dwFlags. */
#define DDPF_ALPHAPIXELS 0x00000001
#define DDPF_ALPHA 0x00000002
#define DDPF_FOURCC 0x00000004
#define DDPF_PALETTEINDEXED4 0x00000008
// The surface holds 1-, 2- or 4-bit indices that lead to entries of an 8-bit palette rather than
// to colours.
#define DDPF_PALETTEINDEXEDTO8 0x00000010
// A 256-colour surface reports this together with DDPF_RGB, 0x20 + 0x40 = 0x60, with a bit count
// of 8. Test for this bit before treating DDPF_RGB as a format with channel masks.
#define DDPF_PALETTEINDEXED8 0x00000020
#define DDPF_RGB 0x00000040
#define DDPF_COMPRESSED 0x00000080
#define DDPF_RGBTOYUV 0x00000100
#define DDPF_YUV 0x00000200
#define DDPF_ZBUFFER 0x00000400
// The 1- and 2-bit formats sit above the 4- and 8-bit ones, so the order of the bits is not the
// order of the depths.
#define DDPF_PALETTEINDEXED1 0x00000800
#define DDPF_PALETTEINDEXED2 0x00001000

/* SetCooperativeLevel. */
#define DDSCL_FULLSCREEN 0x00000001
#define DDSCL_ALLOWREBOOT 0x00000002
#define DDSCL_NOWINDOWCHANGES 0x00000004
// An ordinary window that shares the desktop. It is the alternative to DDSCL_EXCLUSIVE, not an
// addition to it.
#define DDSCL_NORMAL 0x00000008
// Has to be given together with DDSCL_FULLSCREEN, so the usual full-screen level is 0x10 + 0x1 =
// 0x11.
#define DDSCL_EXCLUSIVE 0x00000010
#define DDSCL_ALLOWMODEX 0x00000040
#define DDSCL_SETFOCUSWINDOW 0x00000080
#define DDSCL_SETDEVICEWINDOW 0x00000100
#define DDSCL_CREATEDEVICEWINDOW 0x00000200
#define DDSCL_MULTITHREADED 0x00000400
#define DDSCL_FPUSETUP 0x00000800

/* Blt. */
#define DDBLT_ALPHADEST 0x00000001
#define DDBLT_ALPHADESTCONSTOVERRIDE 0x00000002
#define DDBLT_ALPHADESTNEG 0x00000004
#define DDBLT_ALPHADESTSURFACEOVERRIDE 0x00000008
#define DDBLT_ALPHAEDGEBLEND 0x00000010
#define DDBLT_ALPHASRC 0x00000020
#define DDBLT_ALPHASRCCONSTOVERRIDE 0x00000040
#define DDBLT_ALPHASRCNEG 0x00000080
#define DDBLT_ALPHASRCSURFACEOVERRIDE 0x00000100
#define DDBLT_ASYNC 0x00000200
// Fills the destination rectangle with dwFillColor of the DDBLTFX. The source surface and
// rectangle are not used and may be null.
#define DDBLT_COLORFILL 0x00000400
#define DDBLT_DDFX 0x00000800
#define DDBLT_DDROPS 0x00001000
#define DDBLT_KEYDEST 0x00002000
#define DDBLT_KEYDESTOVERRIDE 0x00004000
// Source pixels within the source surface's key are skipped, so the destination shows through. The
// key must have been set with SetColorKey, or the blit fails.
#define DDBLT_KEYSRC 0x00008000
#define DDBLT_KEYSRCOVERRIDE 0x00010000
#define DDBLT_ROP 0x00020000
#define DDBLT_ROTATIONANGLE 0x00040000
#define DDBLT_ZBUFFER 0x00080000
#define DDBLT_ZBUFFERDESTCONSTOVERRIDE 0x00100000
#define DDBLT_ZBUFFERDESTOVERRIDE 0x00200000
#define DDBLT_ZBUFFERSRCCONSTOVERRIDE 0x00400000
#define DDBLT_ZBUFFERSRCOVERRIDE 0x00800000
// Makes Blt wait for a busy blitter. Without it the call can return DDERR_WASSTILLDRAWING and the
// caller has to try again.
#define DDBLT_WAIT 0x01000000
#define DDBLT_DEPTHFILL 0x02000000
// BltFast has flags of its own whose values overlap those of Blt: DDBLTFAST_WAIT is 0x10, which
// Blt reads as DDBLT_ALPHAEDGEBLEND. This one is zero, the absence of a key, and cannot be tested
// with &.
#define DDBLTFAST_NOCOLORKEY 0x00000000
#define DDBLTFAST_SRCCOLORKEY 0x00000001
#define DDBLTFAST_DESTCOLORKEY 0x00000002
#define DDBLTFAST_WAIT 0x00000010

/* Flip, Lock, colour keys, mode enumeration, vertical blank. */
#define DDFLIP_WAIT 0x00000001
#define DDFLIP_EVEN 0x00000002
#define DDFLIP_ODD 0x00000004
// Zero, the default behaviour of Lock, so it documents a call but cannot be tested for with &.
#define DDLOCK_SURFACEMEMORYPTR 0x00000000
#define DDLOCK_WAIT 0x00000001
#define DDLOCK_EVENT 0x00000002
// A promise from the caller about how the memory will be used. DDLOCK_WRITEONLY is its opposite,
// and under it what the memory holds on entry should not be relied on.
#define DDLOCK_READONLY 0x00000010
#define DDLOCK_WRITEONLY 0x00000020
#define DDLOCK_NOSYSLOCK 0x00000800
// Tells SetColorKey that the record holds a range. Without it the key is a single colour.
#define DDCKEY_COLORSPACE 0x00000001
#define DDCKEY_DESTBLT 0x00000002
#define DDCKEY_DESTOVERLAY 0x00000004
#define DDCKEY_SRCBLT 0x00000008
#define DDCKEY_SRCOVERLAY 0x00000010
// Lists modes that differ in refresh rate separately. Without it, modes of the same size and depth
// count as one.
#define DDEDM_REFRESHRATES 0x00000001
#define DDEDM_STANDARDVGAMODES 0x00000002
// For the flags argument that IDirectDraw2 adds to SetDisplayMode; the method of IDirectDraw has
// no place for it.
#define DDSDM_STANDARDVGAMODE 0x00000001
// Waits for the start of the blank, while DDWAITVB_BLOCKEND waits until the display begins drawing
// again.
#define DDWAITVB_BLOCKBEGIN 0x00000001
#define DDWAITVB_BLOCKBEGINEVENT 0x00000002
#define DDWAITVB_BLOCKEND 0x00000004
// The two status questions differ: this asks whether a new blit could start now, DDGBS_ISBLTDONE
// whether the earlier ones have finished. The DDGFS_ pair asks the same of flips.
#define DDGBS_CANBLT 0x00000001
#define DDGBS_ISBLTDONE 0x00000002
#define DDGFS_CANFLIP 0x00000001
#define DDGFS_ISFLIPDONE 0x00000002
// The number of entries follows from the depth bit: 2 for DDPCAPS_1BIT, 4 for DDPCAPS_2BIT, 16 for
// this and 256 for DDPCAPS_8BIT. CreatePalette reads that many from the caller's array.
#define DDPCAPS_4BIT 0x00000001
// The entries are single bytes, indices into an 8-bit palette, instead of PALETTEENTRY records.
// The entries pointer then has to be cast.
#define DDPCAPS_8BITENTRIES 0x00000002
#define DDPCAPS_8BIT 0x00000004
#define DDPCAPS_INITIALIZE 0x00000008
#define DDPCAPS_PRIMARYSURFACE 0x00000010
#define DDPCAPS_PRIMARYSURFACELEFT 0x00000020
// Lets the program define all 256 entries. Without it entries 0 and 255 are kept as black and
// white.
#define DDPCAPS_ALLOW256 0x00000040
#define DDPCAPS_VSYNC 0x00000080
#define DDPCAPS_1BIT 0x00000100
#define DDPCAPS_2BIT 0x00000200

/* DDCAPS members. */
#define DDCAPS_BLT 0x00000040
#define DDCAPS_BLTSTRETCH 0x00000200
#define DDCAPS_PALETTE 0x00008000
#define DDCAPS_COLORKEY 0x00400000
#define DDCAPS_BLTCOLORFILL 0x04000000
#define DDCAPS_CANCLIP 0x20000000
#define DDCAPS_CANCLIPSTRETCHED 0x40000000
// The top bit again, so dwCaps has to be tested as an unsigned value.
#define DDCAPS_CANBLTSYSMEM 0x80000000
#define DDCKEYCAPS_DESTBLT 0x00000002
// Not the same number as DDCKEY_SRCBLT, which is 0x8, although the two destination flags are both
// 0x2. Capability bits and SetColorKey flags must not be exchanged.
#define DDCKEYCAPS_SRCBLT 0x00000200
// Shrinking and stretching are reported apart, and for x and y apart, so a scaler that handles
// both directions sets all four bits.
#define DDFXCAPS_BLTSHRINKX 0x00000400
#define DDFXCAPS_BLTSHRINKY 0x00001000
#define DDFXCAPS_BLTSTRETCHX 0x00004000
#define DDFXCAPS_BLTSTRETCHY 0x00010000

/* Results. */
/* DirectDraw's own failures: facility 0x876, severity error. */
#define W32_DDERR(code) MAKE_HRESULT(SEVERITY_ERROR, 0x876, code)
#define DD_OK S_OK
// A success code: S_FALSE is 1, so SUCCEEDED accepts it. Code that cares compares with DD_OK.
#define DD_FALSE S_FALSE
// Worked out, the severity bit gives 0x80000000, the facility 0x08760000 and the code 5, together
// 0x88760005. The numbers in this list are decimal, while a debugger shows the result in
// hexadecimal.
#define DDERR_ALREADYINITIALIZED W32_DDERR(5)
#define DDERR_CANNOTATTACHSURFACE W32_DDERR(10)
#define DDERR_CANNOTDETACHSURFACE W32_DDERR(20)
#define DDERR_CURRENTLYNOTAVAIL W32_DDERR(40)
#define DDERR_EXCEPTION W32_DDERR(55)
// One of COM's general codes under a DirectDraw name. It and the other aliases, such as
// DDERR_INVALIDPARAMS and DDERR_OUTOFMEMORY, lie outside facility 0x876, so a test of the facility
// does not catch them.
#define DDERR_GENERIC E_FAIL
#define DDERR_HEIGHTALIGN W32_DDERR(90)
#define DDERR_INCOMPATIBLEPRIMARY W32_DDERR(95)
#define DDERR_INVALIDCAPS W32_DDERR(100)
#define DDERR_INVALIDCLIPLIST W32_DDERR(110)
#define DDERR_INVALIDMODE W32_DDERR(120)
#define DDERR_INVALIDOBJECT W32_DDERR(130)
#define DDERR_INVALIDPARAMS E_INVALIDARG
#define DDERR_INVALIDPIXELFORMAT W32_DDERR(145)
#define DDERR_INVALIDRECT W32_DDERR(150)
#define DDERR_LOCKEDSURFACES W32_DDERR(160)
#define DDERR_NO3D W32_DDERR(170)
#define DDERR_NOALPHAHW W32_DDERR(180)
#define DDERR_NOCLIPLIST W32_DDERR(205)
#define DDERR_NOCOLORCONVHW W32_DDERR(210)
// The result of calls such as CreateSurface made before SetCooperativeLevel.
#define DDERR_NOCOOPERATIVELEVELSET W32_DDERR(212)
#define DDERR_NOCOLORKEY W32_DDERR(215)
#define DDERR_NOCOLORKEYHW W32_DDERR(220)
#define DDERR_NODIRECTDRAWSUPPORT W32_DDERR(222)
#define DDERR_NOEXCLUSIVEMODE W32_DDERR(225)
#define DDERR_NOFLIPHW W32_DDERR(230)
#define DDERR_NOGDI W32_DDERR(240)
#define DDERR_NOMIRRORHW W32_DDERR(250)
#define DDERR_NOTFOUND W32_DDERR(255)
#define DDERR_NOOVERLAYHW W32_DDERR(260)
#define DDERR_NORASTEROPHW W32_DDERR(280)
#define DDERR_NOROTATIONHW W32_DDERR(290)
#define DDERR_NOSTRETCHHW W32_DDERR(310)
#define DDERR_NOT4BITCOLOR W32_DDERR(316)
#define DDERR_NOT4BITCOLORINDEX W32_DDERR(317)
#define DDERR_NOT8BITCOLOR W32_DDERR(320)
#define DDERR_NOTEXTUREHW W32_DDERR(330)
#define DDERR_NOVSYNCHW W32_DDERR(335)
#define DDERR_NOZBUFFERHW W32_DDERR(340)
#define DDERR_NOZOVERLAYHW W32_DDERR(350)
#define DDERR_OUTOFCAPS W32_DDERR(360)
#define DDERR_OUTOFMEMORY E_OUTOFMEMORY
#define DDERR_OUTOFVIDEOMEMORY W32_DDERR(380)
#define DDERR_OVERLAYCANTCLIP W32_DDERR(382)
#define DDERR_OVERLAYCOLORKEYONLYONEACTIVE W32_DDERR(384)
#define DDERR_PALETTEBUSY W32_DDERR(387)
#define DDERR_COLORKEYNOTSET W32_DDERR(400)
#define DDERR_SURFACEALREADYATTACHED W32_DDERR(410)
#define DDERR_SURFACEALREADYDEPENDENT W32_DDERR(420)
#define DDERR_SURFACEBUSY W32_DDERR(430)
#define DDERR_CANTLOCKSURFACE W32_DDERR(435)
#define DDERR_SURFACEISOBSCURED W32_DDERR(440)
// Decimal 450 is 0x1C2, so this is 0x887601C2. The surface object is still good but its memory is
// gone: Restore gets memory back, and the picture has to be drawn again.
#define DDERR_SURFACELOST W32_DDERR(450)
#define DDERR_SURFACENOTATTACHED W32_DDERR(460)
#define DDERR_TOOBIGHEIGHT W32_DDERR(470)
#define DDERR_TOOBIGSIZE W32_DDERR(480)
#define DDERR_TOOBIGWIDTH W32_DDERR(490)
#define DDERR_UNSUPPORTED E_NOTIMPL
#define DDERR_UNSUPPORTEDFORMAT W32_DDERR(510)
#define DDERR_UNSUPPORTEDMASK W32_DDERR(520)
#define DDERR_VERTICALBLANKINPROGRESS W32_DDERR(537)
// The work has not failed but cannot start yet. It is the answer of Blt, BltFast, Flip and Lock
// when their wait flag is absent, and the call can be repeated as it was.
#define DDERR_WASSTILLDRAWING W32_DDERR(540)
#define DDERR_XALIGN W32_DDERR(560)
#define DDERR_INVALIDDIRECTDRAWGUID W32_DDERR(561)
#define DDERR_DIRECTDRAWALREADYCREATED W32_DDERR(562)
#define DDERR_NODIRECTDRAWHW W32_DDERR(563)
#define DDERR_PRIMARYSURFACEALREADYEXISTS W32_DDERR(564)
#define DDERR_NOEMULATION W32_DDERR(565)
#define DDERR_REGIONTOOSMALL W32_DDERR(566)
// A clipper that follows a window takes its list from that window, so SetClipList is refused until
// the window is detached.
#define DDERR_CLIPPERISUSINGHWND W32_DDERR(567)
#define DDERR_NOCLIPPERATTACHED W32_DDERR(568)
#define DDERR_NOHWND W32_DDERR(569)
#define DDERR_HWNDSUBCLASSED W32_DDERR(570)
#define DDERR_HWNDALREADYSET W32_DDERR(571)
#define DDERR_NOPALETTEATTACHED W32_DDERR(572)
#define DDERR_NOPALETTEHW W32_DDERR(573)
// BltFast does not clip; a destination with a clipper attached has to be drawn to with Blt.
#define DDERR_BLTFASTCANTCLIP W32_DDERR(574)
#define DDERR_NOBLTHW W32_DDERR(575)
#define DDERR_NODDROPSHW W32_DDERR(576)
#define DDERR_OVERLAYNOTVISIBLE W32_DDERR(577)
#define DDERR_NOOVERLAYDEST W32_DDERR(578)
#define DDERR_INVALIDPOSITION W32_DDERR(579)
#define DDERR_NOTAOVERLAYSURFACE W32_DDERR(580)
#define DDERR_EXCLUSIVEMODEALREADYSET W32_DDERR(581)
#define DDERR_NOTFLIPPABLE W32_DDERR(582)
#define DDERR_CANTDUPLICATE W32_DDERR(583)
#define DDERR_NOTLOCKED W32_DDERR(584)
#define DDERR_CANTCREATEDC W32_DDERR(585)
#define DDERR_NODC W32_DDERR(586)
#define DDERR_WRONGMODE W32_DDERR(587)
// The surface came into being as part of a complex one, such as a back buffer. It is restored
// through the surface at the head of its chain.
#define DDERR_IMPLICITLYCREATED W32_DDERR(588)
#define DDERR_NOTPALETTIZED W32_DDERR(589)
#define DDERR_UNSUPPORTEDMODE W32_DDERR(590)
#define DDERR_NOMIPMAPHW W32_DDERR(591)
#define DDERR_INVALIDSURFACETYPE W32_DDERR(592)
#define DDERR_DCALREADYCREATED W32_DDERR(620)
#define DDERR_CANTPAGELOCK W32_DDERR(640)
#define DDERR_CANTPAGEUNLOCK W32_DDERR(660)
#define DDERR_NOTPAGELOCKED W32_DDERR(680)
#define DDERR_NOTINITIALIZED CO_E_NOTINITIALIZED

/* Interfaces. Each one's methods are listed once, in vtable order: C++ makes abstract classes
   of the lists and C the tables of function pointers that lpVtbl points at, so an object that
   C++ calls as p->Blt(...) is the one that C calls as p->lpVtbl->Blt(p, ...). */
#define W32_ARGS(...) __VA_ARGS__

// M receives the interface, return type, name and a parenthesised parameter list, whose
// parentheses keep its commas inside one macro argument. M0 is for methods without parameters: the
// C form writes This and a comma before the list, and an empty list would leave that comma
// hanging. These three fill slots 0 to 2 of each interface below.
#define W32_METHODS_IUnknown(M, M0, I) \
    M(I, HRESULT, QueryInterface, (REFIID riid, LPVOID* object)) \
    M0(I, ULONG, AddRef) \
    M0(I, ULONG, Release)

// Slots 3 to 8. The IUnknown methods are not repeated in the list: C++ inherits them, and the C
// table places their list first. The order is part of the binary interface, so a method must not
// be moved or inserted.
#define W32_METHODS_IDirectDrawClipper(M, M0, I) \
    M(I, HRESULT, GetClipList, (LPRECT rect, LPRGNDATA clipList, LPDWORD size)) \
    M(I, HRESULT, GetHWnd, (HWND* hwnd)) \
    M(I, HRESULT, Initialize, (LPDIRECTDRAW dd, DWORD flags)) \
    M(I, HRESULT, IsClipListChanged, (BOOL* changed)) \
    M(I, HRESULT, SetClipList, (LPRGNDATA clipList, DWORD flags)) \
    M(I, HRESULT, SetHWnd, (DWORD flags, HWND hwnd))

// Slots 3 to 6, after those of IUnknown.
#define W32_METHODS_IDirectDrawPalette(M, M0, I) \
    M(I, HRESULT, GetCaps, (LPDWORD caps)) \
    M(I, HRESULT, GetEntries, (DWORD flags, DWORD base, DWORD count, LPPALETTEENTRY entries)) \
    M(I, HRESULT, Initialize, (LPDIRECTDRAW dd, DWORD flags, LPPALETTEENTRY entries)) \
    M(I, HRESULT, SetEntries, (DWORD flags, DWORD start, DWORD count, LPPALETTEENTRY entries))

// Thirty-three methods, slots 3 to 35. Blt is the third, slot 5, at byte 20 of the table with
// 4-byte pointers; Lock is slot 25, at byte 100. Code that calls through the table depends on
// these positions, so unsupported methods still need their place.
#define W32_METHODS_IDirectDrawSurface(M, M0, I) \
    M(I, HRESULT, AddAttachedSurface, (LPDIRECTDRAWSURFACE surface)) \
    M(I, HRESULT, AddOverlayDirtyRect, (LPRECT rect)) \
    M(I, HRESULT, Blt, (LPRECT destRect, LPDIRECTDRAWSURFACE src, LPRECT srcRect, DWORD flags, LPDDBLTFX fx)) \
    M(I, HRESULT, BltBatch, (LPDDBLTBATCH batch, DWORD count, DWORD flags)) \
    M(I, HRESULT, BltFast, (DWORD x, DWORD y, LPDIRECTDRAWSURFACE src, LPRECT srcRect, DWORD trans)) \
    M(I, HRESULT, DeleteAttachedSurface, (DWORD flags, LPDIRECTDRAWSURFACE surface)) \
    M(I, HRESULT, EnumAttachedSurfaces, (LPVOID context, LPDDENUMSURFACESCALLBACK callback)) \
    M(I, HRESULT, EnumOverlayZOrders, (DWORD flags, LPVOID context, LPDDENUMSURFACESCALLBACK callback)) \
    M(I, HRESULT, Flip, (LPDIRECTDRAWSURFACE target, DWORD flags)) \
    M(I, HRESULT, GetAttachedSurface, (LPDDSCAPS caps, LPDIRECTDRAWSURFACE* surface)) \
    M(I, HRESULT, GetBltStatus, (DWORD flags)) \
    M(I, HRESULT, GetCaps, (LPDDSCAPS caps)) \
    M(I, HRESULT, GetClipper, (LPDIRECTDRAWCLIPPER* clipper)) \
    M(I, HRESULT, GetColorKey, (DWORD flags, LPDDCOLORKEY key)) \
    M(I, HRESULT, GetDC, (HDC* dc)) \
    M(I, HRESULT, GetFlipStatus, (DWORD flags)) \
    M(I, HRESULT, GetOverlayPosition, (LPLONG x, LPLONG y)) \
    M(I, HRESULT, GetPalette, (LPDIRECTDRAWPALETTE* palette)) \
    M(I, HRESULT, GetPixelFormat, (LPDDPIXELFORMAT format)) \
    M(I, HRESULT, GetSurfaceDesc, (LPDDSURFACEDESC desc)) \
    M(I, HRESULT, Initialize, (LPDIRECTDRAW dd, LPDDSURFACEDESC desc)) \
    M0(I, HRESULT, IsLost) \
    M(I, HRESULT, Lock, (LPRECT rect, LPDDSURFACEDESC desc, DWORD flags, HANDLE event)) \
    M(I, HRESULT, ReleaseDC, (HDC dc)) \
    M0(I, HRESULT, Restore) \
    M(I, HRESULT, SetClipper, (LPDIRECTDRAWCLIPPER clipper)) \
    M(I, HRESULT, SetColorKey, (DWORD flags, LPDDCOLORKEY key)) \
    M(I, HRESULT, SetOverlayPosition, (LONG x, LONG y)) \
    M(I, HRESULT, SetPalette, (LPDIRECTDRAWPALETTE palette)) \
    M(I, HRESULT, Unlock, (LPVOID data)) \
    M(I, HRESULT, UpdateOverlay, (LPRECT srcRect, LPDIRECTDRAWSURFACE dest, LPRECT destRect, DWORD flags, LPDDOVERLAYFX fx)) \
    M(I, HRESULT, UpdateOverlayDisplay, (DWORD flags)) \
    M(I, HRESULT, UpdateOverlayZOrder, (DWORD flags, LPDIRECTDRAWSURFACE reference))

// Twenty methods, slots 3 to 22. CreateSurface is slot 6 and SetDisplayMode slot 21.
#define W32_METHODS_IDirectDraw(M, M0, I) \
    M0(I, HRESULT, Compact) \
    M(I, HRESULT, CreateClipper, (DWORD flags, LPDIRECTDRAWCLIPPER* clipper, IUnknown* outer)) \
    M(I, HRESULT, CreatePalette, (DWORD flags, LPPALETTEENTRY entries, LPDIRECTDRAWPALETTE* palette, IUnknown* outer)) \
    M(I, HRESULT, CreateSurface, (LPDDSURFACEDESC desc, LPDIRECTDRAWSURFACE* surface, IUnknown* outer)) \
    M(I, HRESULT, DuplicateSurface, (LPDIRECTDRAWSURFACE surface, LPDIRECTDRAWSURFACE* copy)) \
    M(I, HRESULT, EnumDisplayModes, (DWORD flags, LPDDSURFACEDESC match, LPVOID context, LPDDENUMMODESCALLBACK callback)) \
    M(I, HRESULT, EnumSurfaces, (DWORD flags, LPDDSURFACEDESC match, LPVOID context, LPDDENUMSURFACESCALLBACK callback)) \
    M0(I, HRESULT, FlipToGDISurface) \
    M(I, HRESULT, GetCaps, (LPDDCAPS driverCaps, LPDDCAPS helCaps)) \
    M(I, HRESULT, GetDisplayMode, (LPDDSURFACEDESC desc)) \
    M(I, HRESULT, GetFourCCCodes, (LPDWORD count, LPDWORD codes)) \
    M(I, HRESULT, GetGDISurface, (LPDIRECTDRAWSURFACE* surface)) \
    M(I, HRESULT, GetMonitorFrequency, (LPDWORD frequency)) \
    M(I, HRESULT, GetScanLine, (LPDWORD line)) \
    M(I, HRESULT, GetVerticalBlankStatus, (LPBOOL inBlank)) \
    M(I, HRESULT, Initialize, (GUID* guid)) \
    M0(I, HRESULT, RestoreDisplayMode) \
    M(I, HRESULT, SetCooperativeLevel, (HWND hwnd, DWORD flags)) \
    M(I, HRESULT, SetDisplayMode, (DWORD width, DWORD height, DWORD bpp)) \
    M(I, HRESULT, WaitForVerticalBlank, (DWORD flags, HANDLE event))

// The list of IDirectDraw with two differences: SetDisplayMode takes five arguments instead of
// three, and GetAvailableVidMem is added as slot 23. Under 32-bit stdcall the callee removes its
// arguments, so calling slot 21 through the wrong interface would unbalance the stack. The two
// lists therefore stay separate.
#define W32_METHODS_IDirectDraw2(M, M0, I) \
    M0(I, HRESULT, Compact) \
    M(I, HRESULT, CreateClipper, (DWORD flags, LPDIRECTDRAWCLIPPER* clipper, IUnknown* outer)) \
    M(I, HRESULT, CreatePalette, (DWORD flags, LPPALETTEENTRY entries, LPDIRECTDRAWPALETTE* palette, IUnknown* outer)) \
    M(I, HRESULT, CreateSurface, (LPDDSURFACEDESC desc, LPDIRECTDRAWSURFACE* surface, IUnknown* outer)) \
    M(I, HRESULT, DuplicateSurface, (LPDIRECTDRAWSURFACE surface, LPDIRECTDRAWSURFACE* copy)) \
    M(I, HRESULT, EnumDisplayModes, (DWORD flags, LPDDSURFACEDESC match, LPVOID context, LPDDENUMMODESCALLBACK callback)) \
    M(I, HRESULT, EnumSurfaces, (DWORD flags, LPDDSURFACEDESC match, LPVOID context, LPDDENUMSURFACESCALLBACK callback)) \
    M0(I, HRESULT, FlipToGDISurface) \
    M(I, HRESULT, GetCaps, (LPDDCAPS driverCaps, LPDDCAPS helCaps)) \
    M(I, HRESULT, GetDisplayMode, (LPDDSURFACEDESC desc)) \
    M(I, HRESULT, GetFourCCCodes, (LPDWORD count, LPDWORD codes)) \
    M(I, HRESULT, GetGDISurface, (LPDIRECTDRAWSURFACE* surface)) \
    M(I, HRESULT, GetMonitorFrequency, (LPDWORD frequency)) \
    M(I, HRESULT, GetScanLine, (LPDWORD line)) \
    M(I, HRESULT, GetVerticalBlankStatus, (LPBOOL inBlank)) \
    M(I, HRESULT, Initialize, (GUID* guid)) \
    M0(I, HRESULT, RestoreDisplayMode) \
    M(I, HRESULT, SetCooperativeLevel, (HWND hwnd, DWORD flags)) \
    M(I, HRESULT, SetDisplayMode, (DWORD width, DWORD height, DWORD bpp, DWORD refreshRate, DWORD flags)) \
    M(I, HRESULT, WaitForVerticalBlank, (DWORD flags, HANDLE event)) \
    M(I, HRESULT, GetAvailableVidMem, (LPDDSCAPS caps, LPDWORD total, LPDWORD free))

#ifdef __cplusplus

#define W32_CXX_METHOD(I, ret, name, params) virtual ret STDMETHODCALLTYPE name params = 0;
#define W32_CXX_METHOD0(I, ret, name) virtual ret STDMETHODCALLTYPE name() = 0;

// There is no virtual destructor, because it would occupy slots and shift the methods declared
// after it. An object ends through Release, not through delete on an interface pointer.
struct IUnknown {
    W32_METHODS_IUnknown(W32_CXX_METHOD, W32_CXX_METHOD0, IUnknown)
};

// Single inheritance puts the three IUnknown methods first in the table, which is the same order
// the C branch spells out by hand.
struct IDirectDrawClipper : IUnknown {
    W32_METHODS_IDirectDrawClipper(W32_CXX_METHOD, W32_CXX_METHOD0, IDirectDrawClipper)
};

struct IDirectDrawPalette : IUnknown {
    W32_METHODS_IDirectDrawPalette(W32_CXX_METHOD, W32_CXX_METHOD0, IDirectDrawPalette)
};

struct IDirectDrawSurface : IUnknown {
    W32_METHODS_IDirectDrawSurface(W32_CXX_METHOD, W32_CXX_METHOD0, IDirectDrawSurface)
};

struct IDirectDraw : IUnknown {
    W32_METHODS_IDirectDraw(W32_CXX_METHOD, W32_CXX_METHOD0, IDirectDraw)
};

// Derived from IUnknown and not from IDirectDraw, since the signature in slot 21 differs. One
// object that serves both has to hand out a separate interface pointer for each.
struct IDirectDraw2 : IUnknown {
    W32_METHODS_IDirectDraw2(W32_CXX_METHOD, W32_CXX_METHOD0, IDirectDraw2)
};

// Lets one source line compile in both languages. Here p is evaluated once, but the C form
// evaluates it twice, so an argument with side effects, such as a call or p++, does not belong in
// it.
#define W32_CALL(p, name, ...) ((p)->name(__VA_ARGS__))
#define W32_CALL0(p, name) ((p)->name())

#else

// W32_ARGS followed by the parenthesised list drops the parentheses, so the parameters can follow
// This. GetHWnd of the clipper becomes a pointer to a function taking (IDirectDrawClipper * This,
// HWND* hwnd).
#define W32_C_SLOT(I, ret, name, params) ret(STDMETHODCALLTYPE* name)(I * This, W32_ARGS params);
#define W32_C_SLOT0(I, ret, name) ret(STDMETHODCALLTYPE* name)(I * This);

// The table as C sees it, one function pointer for a method in list order. It has to match slot
// for slot what the C++ compiler lays out for the abstract class.
typedef struct IUnknownVtbl {
    W32_METHODS_IUnknown(W32_C_SLOT, W32_C_SLOT0, IUnknown)
} IUnknownVtbl;
// The visible part of an object is its table pointer. What an implementation keeps behind it is
// not declared here, so C code holds these through pointers and does not copy or create them by
// value.
struct IUnknown {
    const IUnknownVtbl* lpVtbl;
};

// The IUnknown list is expanded again with this interface as I, so that This has the clipper's
// type in the inherited slots too and C callers need no cast.
typedef struct IDirectDrawClipperVtbl {
    W32_METHODS_IUnknown(W32_C_SLOT, W32_C_SLOT0, IDirectDrawClipper)
    W32_METHODS_IDirectDrawClipper(W32_C_SLOT, W32_C_SLOT0, IDirectDrawClipper)
} IDirectDrawClipperVtbl;
struct IDirectDrawClipper {
    const IDirectDrawClipperVtbl* lpVtbl;
};

typedef struct IDirectDrawPaletteVtbl {
    W32_METHODS_IUnknown(W32_C_SLOT, W32_C_SLOT0, IDirectDrawPalette)
    W32_METHODS_IDirectDrawPalette(W32_C_SLOT, W32_C_SLOT0, IDirectDrawPalette)
} IDirectDrawPaletteVtbl;
struct IDirectDrawPalette {
    const IDirectDrawPaletteVtbl* lpVtbl;
};

// 36 pointers: three from IUnknown and 33 of its own.
typedef struct IDirectDrawSurfaceVtbl {
    W32_METHODS_IUnknown(W32_C_SLOT, W32_C_SLOT0, IDirectDrawSurface)
    W32_METHODS_IDirectDrawSurface(W32_C_SLOT, W32_C_SLOT0, IDirectDrawSurface)
} IDirectDrawSurfaceVtbl;
struct IDirectDrawSurface {
    const IDirectDrawSurfaceVtbl* lpVtbl;
};

typedef struct IDirectDrawVtbl {
    W32_METHODS_IUnknown(W32_C_SLOT, W32_C_SLOT0, IDirectDraw)
    W32_METHODS_IDirectDraw(W32_C_SLOT, W32_C_SLOT0, IDirectDraw)
} IDirectDrawVtbl;
struct IDirectDraw {
    const IDirectDrawVtbl* lpVtbl;
};

// 24 pointers, one more than IDirectDrawVtbl, with GetAvailableVidMem last.
typedef struct IDirectDraw2Vtbl {
    W32_METHODS_IUnknown(W32_C_SLOT, W32_C_SLOT0, IDirectDraw2)
    W32_METHODS_IDirectDraw2(W32_C_SLOT, W32_C_SLOT0, IDirectDraw2)
} IDirectDraw2Vtbl;
struct IDirectDraw2 {
    const IDirectDraw2Vtbl* lpVtbl;
};

// Passes the object explicitly as the first argument, which C++ does by itself. At least one
// further argument is needed after the name, or a comma is left over; W32_CALL0 is for the methods
// without parameters.
#define W32_CALL(p, name, ...) ((p)->lpVtbl->name((p), __VA_ARGS__))
#define W32_CALL0(p, name) ((p)->lpVtbl->name(p))

#endif

/* COM calls: made by tools/ansi/names.cmake from the method lists above. */
#define IUnknown_QueryInterface(p, ...) W32_CALL(p, QueryInterface, __VA_ARGS__)
#define IUnknown_AddRef(p) W32_CALL0(p, AddRef)
#define IUnknown_Release(p) W32_CALL0(p, Release)
// The interface in a macro's name is not checked: the expansion uses the type of p alone.
// Inherited methods have a macro under each interface, so C callers need not cast to IUnknown.
#define IDirectDrawClipper_QueryInterface(p, ...) W32_CALL(p, QueryInterface, __VA_ARGS__)
#define IDirectDrawClipper_AddRef(p) W32_CALL0(p, AddRef)
#define IDirectDrawClipper_Release(p) W32_CALL0(p, Release)
#define IDirectDrawClipper_GetClipList(p, ...) W32_CALL(p, GetClipList, __VA_ARGS__)
#define IDirectDrawClipper_GetHWnd(p, ...) W32_CALL(p, GetHWnd, __VA_ARGS__)
#define IDirectDrawClipper_Initialize(p, ...) W32_CALL(p, Initialize, __VA_ARGS__)
#define IDirectDrawClipper_IsClipListChanged(p, ...) W32_CALL(p, IsClipListChanged, __VA_ARGS__)
#define IDirectDrawClipper_SetClipList(p, ...) W32_CALL(p, SetClipList, __VA_ARGS__)
#define IDirectDrawClipper_SetHWnd(p, ...) W32_CALL(p, SetHWnd, __VA_ARGS__)
#define IDirectDrawPalette_QueryInterface(p, ...) W32_CALL(p, QueryInterface, __VA_ARGS__)
#define IDirectDrawPalette_AddRef(p) W32_CALL0(p, AddRef)
#define IDirectDrawPalette_Release(p) W32_CALL0(p, Release)
#define IDirectDrawPalette_GetCaps(p, ...) W32_CALL(p, GetCaps, __VA_ARGS__)
#define IDirectDrawPalette_GetEntries(p, ...) W32_CALL(p, GetEntries, __VA_ARGS__)
#define IDirectDrawPalette_Initialize(p, ...) W32_CALL(p, Initialize, __VA_ARGS__)
#define IDirectDrawPalette_SetEntries(p, ...) W32_CALL(p, SetEntries, __VA_ARGS__)
#define IDirectDrawSurface_QueryInterface(p, ...) W32_CALL(p, QueryInterface, __VA_ARGS__)
#define IDirectDrawSurface_AddRef(p) W32_CALL0(p, AddRef)
#define IDirectDrawSurface_Release(p) W32_CALL0(p, Release)
#define IDirectDrawSurface_AddAttachedSurface(p, ...) W32_CALL(p, AddAttachedSurface, __VA_ARGS__)
#define IDirectDrawSurface_AddOverlayDirtyRect(p, ...) W32_CALL(p, AddOverlayDirtyRect, __VA_ARGS__)
// With a surface s this becomes ((s)->Blt(...)) in C++ and ((s)->lpVtbl->Blt((s), ...)) in C,
// reaching the same slot of the same table.
#define IDirectDrawSurface_Blt(p, ...) W32_CALL(p, Blt, __VA_ARGS__)
#define IDirectDrawSurface_BltBatch(p, ...) W32_CALL(p, BltBatch, __VA_ARGS__)
#define IDirectDrawSurface_BltFast(p, ...) W32_CALL(p, BltFast, __VA_ARGS__)
#define IDirectDrawSurface_DeleteAttachedSurface(p, ...) W32_CALL(p, DeleteAttachedSurface, __VA_ARGS__)
#define IDirectDrawSurface_EnumAttachedSurfaces(p, ...) W32_CALL(p, EnumAttachedSurfaces, __VA_ARGS__)
#define IDirectDrawSurface_EnumOverlayZOrders(p, ...) W32_CALL(p, EnumOverlayZOrders, __VA_ARGS__)
// A flip exchanges the memory behind the surfaces, not the objects: the program's front and back
// pointers stay as they were. A null target means the next buffer in the chain.
#define IDirectDrawSurface_Flip(p, ...) W32_CALL(p, Flip, __VA_ARGS__)
// Returns the surface with a reference added, so the caller owes it a Release.
#define IDirectDrawSurface_GetAttachedSurface(p, ...) W32_CALL(p, GetAttachedSurface, __VA_ARGS__)
#define IDirectDrawSurface_GetBltStatus(p, ...) W32_CALL(p, GetBltStatus, __VA_ARGS__)
#define IDirectDrawSurface_GetCaps(p, ...) W32_CALL(p, GetCaps, __VA_ARGS__)
#define IDirectDrawSurface_GetClipper(p, ...) W32_CALL(p, GetClipper, __VA_ARGS__)
#define IDirectDrawSurface_GetColorKey(p, ...) W32_CALL(p, GetColorKey, __VA_ARGS__)
// Has to be paired with ReleaseDC on the same surface. Until then the surface counts as locked.
#define IDirectDrawSurface_GetDC(p, ...) W32_CALL(p, GetDC, __VA_ARGS__)
#define IDirectDrawSurface_GetFlipStatus(p, ...) W32_CALL(p, GetFlipStatus, __VA_ARGS__)
#define IDirectDrawSurface_GetOverlayPosition(p, ...) W32_CALL(p, GetOverlayPosition, __VA_ARGS__)
#define IDirectDrawSurface_GetPalette(p, ...) W32_CALL(p, GetPalette, __VA_ARGS__)
#define IDirectDrawSurface_GetPixelFormat(p, ...) W32_CALL(p, GetPixelFormat, __VA_ARGS__)
#define IDirectDrawSurface_GetSurfaceDesc(p, ...) W32_CALL(p, GetSurfaceDesc, __VA_ARGS__)
#define IDirectDrawSurface_Initialize(p, ...) W32_CALL(p, Initialize, __VA_ARGS__)
#define IDirectDrawSurface_IsLost(p) W32_CALL0(p, IsLost)
// A null rectangle locks the whole surface. dwSize of the description has to be set beforehand,
// and the event argument is null.
#define IDirectDrawSurface_Lock(p, ...) W32_CALL(p, Lock, __VA_ARGS__)
#define IDirectDrawSurface_ReleaseDC(p, ...) W32_CALL(p, ReleaseDC, __VA_ARGS__)
#define IDirectDrawSurface_Restore(p) W32_CALL0(p, Restore)
#define IDirectDrawSurface_SetClipper(p, ...) W32_CALL(p, SetClipper, __VA_ARGS__)
#define IDirectDrawSurface_SetColorKey(p, ...) W32_CALL(p, SetColorKey, __VA_ARGS__)
#define IDirectDrawSurface_SetOverlayPosition(p, ...) W32_CALL(p, SetOverlayPosition, __VA_ARGS__)
#define IDirectDrawSurface_SetPalette(p, ...) W32_CALL(p, SetPalette, __VA_ARGS__)
// Takes the lpSurface address that Lock gave, which identifies the locked rectangle, or null if
// the whole surface was locked.
#define IDirectDrawSurface_Unlock(p, ...) W32_CALL(p, Unlock, __VA_ARGS__)
#define IDirectDrawSurface_UpdateOverlay(p, ...) W32_CALL(p, UpdateOverlay, __VA_ARGS__)
#define IDirectDrawSurface_UpdateOverlayDisplay(p, ...) W32_CALL(p, UpdateOverlayDisplay, __VA_ARGS__)
#define IDirectDrawSurface_UpdateOverlayZOrder(p, ...) W32_CALL(p, UpdateOverlayZOrder, __VA_ARGS__)
#define IDirectDraw_QueryInterface(p, ...) W32_CALL(p, QueryInterface, __VA_ARGS__)
#define IDirectDraw_AddRef(p) W32_CALL0(p, AddRef)
#define IDirectDraw_Release(p) W32_CALL0(p, Release)
#define IDirectDraw_Compact(p) W32_CALL0(p, Compact)
#define IDirectDraw_CreateClipper(p, ...) W32_CALL(p, CreateClipper, __VA_ARGS__)
#define IDirectDraw_CreatePalette(p, ...) W32_CALL(p, CreatePalette, __VA_ARGS__)
#define IDirectDraw_CreateSurface(p, ...) W32_CALL(p, CreateSurface, __VA_ARGS__)
#define IDirectDraw_DuplicateSurface(p, ...) W32_CALL(p, DuplicateSurface, __VA_ARGS__)
#define IDirectDraw_EnumDisplayModes(p, ...) W32_CALL(p, EnumDisplayModes, __VA_ARGS__)
#define IDirectDraw_EnumSurfaces(p, ...) W32_CALL(p, EnumSurfaces, __VA_ARGS__)
#define IDirectDraw_FlipToGDISurface(p) W32_CALL0(p, FlipToGDISurface)
#define IDirectDraw_GetCaps(p, ...) W32_CALL(p, GetCaps, __VA_ARGS__)
#define IDirectDraw_GetDisplayMode(p, ...) W32_CALL(p, GetDisplayMode, __VA_ARGS__)
#define IDirectDraw_GetFourCCCodes(p, ...) W32_CALL(p, GetFourCCCodes, __VA_ARGS__)
#define IDirectDraw_GetGDISurface(p, ...) W32_CALL(p, GetGDISurface, __VA_ARGS__)
#define IDirectDraw_GetMonitorFrequency(p, ...) W32_CALL(p, GetMonitorFrequency, __VA_ARGS__)
#define IDirectDraw_GetScanLine(p, ...) W32_CALL(p, GetScanLine, __VA_ARGS__)
#define IDirectDraw_GetVerticalBlankStatus(p, ...) W32_CALL(p, GetVerticalBlankStatus, __VA_ARGS__)
#define IDirectDraw_Initialize(p, ...) W32_CALL(p, Initialize, __VA_ARGS__)
#define IDirectDraw_RestoreDisplayMode(p) W32_CALL0(p, RestoreDisplayMode)
// Comes before CreateSurface and SetDisplayMode, which depend on the level it sets.
#define IDirectDraw_SetCooperativeLevel(p, ...) W32_CALL(p, SetCooperativeLevel, __VA_ARGS__)
// Three arguments after p: width, height and bits per pixel, for instance 640, 480, 8.
// IDirectDraw2_SetDisplayMode takes two more, the refresh rate and flags, where 0 and 0 ask for
// the default.
#define IDirectDraw_SetDisplayMode(p, ...) W32_CALL(p, SetDisplayMode, __VA_ARGS__)
#define IDirectDraw_WaitForVerticalBlank(p, ...) W32_CALL(p, WaitForVerticalBlank, __VA_ARGS__)
#define IDirectDraw2_QueryInterface(p, ...) W32_CALL(p, QueryInterface, __VA_ARGS__)
#define IDirectDraw2_AddRef(p) W32_CALL0(p, AddRef)
#define IDirectDraw2_Release(p) W32_CALL0(p, Release)
#define IDirectDraw2_Compact(p) W32_CALL0(p, Compact)
#define IDirectDraw2_CreateClipper(p, ...) W32_CALL(p, CreateClipper, __VA_ARGS__)
#define IDirectDraw2_CreatePalette(p, ...) W32_CALL(p, CreatePalette, __VA_ARGS__)
#define IDirectDraw2_CreateSurface(p, ...) W32_CALL(p, CreateSurface, __VA_ARGS__)
#define IDirectDraw2_DuplicateSurface(p, ...) W32_CALL(p, DuplicateSurface, __VA_ARGS__)
#define IDirectDraw2_EnumDisplayModes(p, ...) W32_CALL(p, EnumDisplayModes, __VA_ARGS__)
#define IDirectDraw2_EnumSurfaces(p, ...) W32_CALL(p, EnumSurfaces, __VA_ARGS__)
#define IDirectDraw2_FlipToGDISurface(p) W32_CALL0(p, FlipToGDISurface)
#define IDirectDraw2_GetCaps(p, ...) W32_CALL(p, GetCaps, __VA_ARGS__)
#define IDirectDraw2_GetDisplayMode(p, ...) W32_CALL(p, GetDisplayMode, __VA_ARGS__)
#define IDirectDraw2_GetFourCCCodes(p, ...) W32_CALL(p, GetFourCCCodes, __VA_ARGS__)
#define IDirectDraw2_GetGDISurface(p, ...) W32_CALL(p, GetGDISurface, __VA_ARGS__)
#define IDirectDraw2_GetMonitorFrequency(p, ...) W32_CALL(p, GetMonitorFrequency, __VA_ARGS__)
#define IDirectDraw2_GetScanLine(p, ...) W32_CALL(p, GetScanLine, __VA_ARGS__)
#define IDirectDraw2_GetVerticalBlankStatus(p, ...) W32_CALL(p, GetVerticalBlankStatus, __VA_ARGS__)
#define IDirectDraw2_Initialize(p, ...) W32_CALL(p, Initialize, __VA_ARGS__)
#define IDirectDraw2_RestoreDisplayMode(p) W32_CALL0(p, RestoreDisplayMode)
#define IDirectDraw2_SetCooperativeLevel(p, ...) W32_CALL(p, SetCooperativeLevel, __VA_ARGS__)
#define IDirectDraw2_SetDisplayMode(p, ...) W32_CALL(p, SetDisplayMode, __VA_ARGS__)
#define IDirectDraw2_WaitForVerticalBlank(p, ...) W32_CALL(p, WaitForVerticalBlank, __VA_ARGS__)
// Has no counterpart under IDirectDraw, so the caller first needs an IDirectDraw2 pointer from
// QueryInterface.
#define IDirectDraw2_GetAvailableVidMem(p, ...) W32_CALL(p, GetAvailableVidMem, __VA_ARGS__)
/* End of COM calls. */

W32_EXTERN_C_BEGIN
HRESULT WINAPI DirectDrawCreate(GUID* guid, LPDIRECTDRAW* dd, LPUNKNOWN outer);
// Calls back for each driver until the callback returns DDENUMRET_CANCEL. The primary display is
// reported with a null guid, which DirectDrawCreate accepts as the request for it. The A marks the
// char strings that the callback receives.
HRESULT WINAPI DirectDrawEnumerateA(LPDDENUMCALLBACKA callback, LPVOID context);
// Makes a clipper that belongs to no DirectDraw object, unlike the CreateClipper method, whose
// clippers are tied to the object that made them.
HRESULT WINAPI DirectDrawCreateClipper(DWORD flags, LPDIRECTDRAWCLIPPER* clipper, LPUNKNOWN outer);
W32_EXTERN_C_END

/* ANSI names: made by tools/ansi/names.cmake from the A forms above. */
#define DirectDrawEnumerate DirectDrawEnumerateA
typedef LPDDENUMCALLBACKA LPDDENUMCALLBACK;
/* End of ANSI names. */
