// The lifetime of DirectDraw's COM objects: registration, zombies, the reset of tests, and
// the mode listener that loses every surface when the display mode changes.
#include "ddraw/ddraw_internal.h"

#include <array>
#include <cstdio>
#include <deque>
#include <unordered_map>
#include <unordered_set>

extern "C" {
// Backs the lifetime of the DirectDraw objects with one registry that maps interface pointers to
// objects. An object enters through adopt, and bury later turns it into a zombie whose pointers
// still resolve, so that a late call is reported instead of reaching freed memory. Attachable's
// query, add_ref and release check m_dead before they touch the count, and release hands over to
// die when the count reaches zero. The find functions turn the program's pointers back into
// objects, and the format_arg overloads write arguments into the trace.
const GUID IID_IUnknown = { 0x00000000, 0x0000, 0x0000, { 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 } };
const GUID IID_IDirectDraw = { 0x6C14DB80, 0xA733, 0x11CE, { 0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60 } };
const GUID IID_IDirectDraw2 = { 0xB3A6F3E0, 0x2B43, 0x11CF, { 0xA2, 0xDE, 0x00, 0xAA, 0x00, 0xB9, 0x33, 0x56 } };
const GUID IID_IDirectDrawSurface = { 0x6C14DB81, 0xA733, 0x11CE, { 0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60 } };
const GUID IID_IDirectDrawSurface2 = { 0x57805885, 0x6EEC, 0x11CF, { 0x94, 0x41, 0xA8, 0x23, 0x03, 0xC1, 0x0E, 0x27 } };
const GUID IID_IDirectDrawPalette = { 0x6C14DB84, 0xA733, 0x11CE, { 0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60 } };
const GUID IID_IDirectDrawClipper = { 0x6C14DB85, 0xA733, 0x11CE, { 0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60 } };
}

namespace ddraw {

namespace {

struct Registry {
    // Interface pointers handed to the program, of live objects and of kept zombies.
    std::unordered_map<const void*, Object*> faces;
    // The faces found last, by slot: every call that takes another object (each blit's source)
    // finds it here without hashing. Emptied whenever `faces` changes.
    struct Recent {
        const void* face = nullptr;
        Object* object = nullptr;
    };
    std::array<Recent, 16> recent {};
    std::unordered_set<Object*> all; // live and zombie
    std::deque<Object*> zombies;     // oldest first
    Shared shared;
};

void reset_all();
void on_mode_change();

// Never destroyed: the program's static destructors may release objects after exit starts.
Registry& registry()
{
    // The initializer runs on the first call only, so the reset hook and the mode listener are
    // installed once.
    static Registry* s_registry = [] {
        auto* registry = new Registry();
        rt::add_reset_hook(reset_all);
        rt::display().add_mode_listener(on_mode_change);
        return registry;
    }();
    return *s_registry;
}

void reset_all()
{
    Registry& r = registry();
    rt::display().set_front(nullptr);
    for (Object* object : r.all)
        delete object;
    r.faces.clear();
    r.recent = {};
    r.all.clear();
    r.zombies.clear();
    r.shared = Shared {};
}

// The display calls this as its mode listener. Calling lose must not change the lists walked here.
void on_mode_change()
{
    // Surfaces of every object are lost, whoever changed the mode.
    for (DirectDraw* object : registry().shared.objects)
        for (Surface* surface : object->surfaces())
            surface->lose();
}

}

Shared& shared() { return registry().shared; }

void Object::adopt(const char* kind, std::function<std::string()> describe, std::initializer_list<const void*> faces)
{
    Registry& r = registry();
    // Under the interface the program holds, so that the trace names it where it is an argument.
    m_key = *faces.begin();
    m_name = rt::register_object(m_key, kind, std::move(describe));
    r.all.insert(this);
    m_faces.assign(faces.begin(), faces.end());
    for (const void* face : m_faces)
        r.faces[face] = this;
    r.recent = {};
}

void Object::bury()
{
    Registry& r = registry();
    m_dead = true;
    rt::unregister_object(m_key);
    r.zombies.push_back(this);
    if (r.zombies.size() > kMaxZombies) {
        Object* oldest = r.zombies.front();
        r.zombies.pop_front();
        // By the faces the object keeps, so a release costs the same however many live.
        for (const void* face : oldest->m_faces)
            r.faces.erase(face);
        r.recent = {};
        r.all.erase(oldest);
        delete oldest;
    }
}

HRESULT Object::misuse(const char* call) const
{
    rt::strict_violation(std::string(call) + " through a released interface of " + m_name);
    return DDERR_INVALIDOBJECT;
}

// IUnknown and the object's own interface both yield the same face, and success adds a reference
// that the program must release. A dead object leaves the caller's pointer unwritten, while later
// failures leave it null.
HRESULT Attachable::query(const char* name, REFIID riid, LPVOID* object, const IID& own, void* face)
{
    rt::CallTrace call(name, Self { this }, &riid, object);

    if (m_dead)
        return call.hresult(misuse(name));
    if (!object)
        return call.hresult(DDERR_INVALIDPARAMS);
    *object = nullptr;
    // A requested fault looks like an unknown interface and is decided before the count rises, so
    // a failed query leaks no reference.
    if (call.fault_requested() || (riid != IID_IUnknown && riid != own))
        return call.hresult(E_NOINTERFACE);
    ++m_refs;
    *object = face;
    return call.hresult(DD_OK);
}

// A dead object reports 0 and its count stays as it is, so AddRef cannot bring a zombie back.
ULONG Attachable::add_ref(const char* name)
{
    rt::CallTrace call(name, Self { this });

    ULONG count = 0;
    if (m_dead)
        misuse(name);
    else
        count = ++m_refs;
    call.result(rt::Dec { count });
    return count;
}

// With m_refs at 3 and m_holders at 2, the first call returns 2. The next is misuse and also
// returns 2, without lowering the count. So die is reached from here only when no holder is left.
ULONG Attachable::release(const char* name)
{
    rt::CallTrace call(name, Self { this });

    ULONG count = 0;
    // The references surfaces hold are theirs to give back, not the program's.
    if (m_dead || m_refs <= m_holders) {
        misuse(name);
        count = m_dead ? 0 : m_refs;
    } else {
        count = --m_refs;
        if (count == 0)
            die();
    }
    call.result(rt::Dec { count });
    return count;
}

Object* find_object(const void* face)
{
    if (!face)
        return nullptr;
    Registry& r = registry();
    Registry::Recent& recent = r.recent[(reinterpret_cast<uintptr_t>(face) >> 4) % r.recent.size()];
    if (recent.face == face)
        return recent.object;
    auto found = r.faces.find(face);
    Object* object = found == r.faces.end() ? nullptr : found->second;
    if (object)
        recent = { face, object };
    return object;
}

Surface* find_surface(const void* face)
{
    Object* object = find_object(face);
    return object ? object->as_surface() : nullptr;
}
Clipper* find_clipper(const void* face) { return dynamic_cast<Clipper*>(find_object(face)); }
Palette* find_palette(const void* face) { return dynamic_cast<Palette*>(find_object(face)); }

void format_arg(std::string& out, const Self& self) { out += self.object->name(); }

}

// ---------------------------------------------------------------------------------------
// Records in the trace: the members that the flags say are set.

namespace {

// The format must hold exactly one conversion for unsigned long long; the parameter widens a DWORD
// to match it. The longest text used here, ",backbuffers=" with 20 digits, takes 34 bytes with its
// terminator.
void append(std::string& out, const char* format, unsigned long long value)
{
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, format, value);
    out += buffer;
}

}

// Size and flags are printed unconditionally. A 640 by 480 request with flags 0x7 and caps 0x40
// reads {size=108,flags=0x7,caps=0x40,width=640,height=480}.
void format_arg(std::string& out, const DDSURFACEDESC* desc)
{
    if (!desc) {
        out += "NULL";
        return;
    }
    append(out, "{size=%llu", desc->dwSize);
    append(out, ",flags=0x%llx", desc->dwFlags);
    if (desc->dwFlags & DDSD_CAPS)
        append(out, ",caps=0x%llx", desc->ddsCaps.dwCaps);
    if (desc->dwFlags & DDSD_WIDTH)
        append(out, ",width=%llu", desc->dwWidth);
    if (desc->dwFlags & DDSD_HEIGHT)
        append(out, ",height=%llu", desc->dwHeight);
    if (desc->dwFlags & DDSD_BACKBUFFERCOUNT)
        append(out, ",backbuffers=%llu", desc->dwBackBufferCount);
    if (desc->dwFlags & DDSD_PIXELFORMAT)
        append(out, ",bits=%llu", desc->ddpfPixelFormat.dwRGBBitCount);
    if (desc->dwFlags & DDSD_REFRESHRATE)
        append(out, ",refresh=%llu", desc->dwRefreshRate);
    out += '}';
}

// The fill value is printed whatever the blit does with it, as the blit's flags are not known
// here.
void format_arg(std::string& out, const DDBLTFX* fx)
{
    if (!fx) {
        out += "NULL";
        return;
    }
    append(out, "{size=%llu", fx->dwSize);
    append(out, ",fill=0x%llx}", fx->dwFillColor);
}

void format_arg(std::string& out, const DDSCAPS* caps)
{
    if (!caps) {
        out += "NULL";
        return;
    }
    append(out, "{0x%llx}", caps->dwCaps);
}

void format_arg(std::string& out, const DDCOLORKEY* key)
{
    if (!key) {
        out += "NULL";
        return;
    }
    append(out, "{0x%llx", key->dwColorSpaceLowValue);
    append(out, ",0x%llx}", key->dwColorSpaceHighValue);
}
