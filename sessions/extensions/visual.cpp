// Visual extension classes: the window class and the control window a native visual object
// creates, the event its control's messages map to, and DrawMtppObject, through which a visual
// class paints itself without an instance. Every call into the extension runs in the foreign-call guard.
// Relies on the library registry and the class objects (libraries.cpp).
#include "sessions/extensions/foreign_guard.h"
#include "sessions/extensions/libraries.h"

using namespace qw::ext;

QW_EXTERN_C_BEGIN

const char* QWAPI ob_ext_get_visual_class_name(IQW_ExtVisualObject* native)
{
    if (!native)
        return nullptr;
    const char* name = nullptr;
    RtForeignCallScope foreign;
    if (guarded([&] { name = native->GetWindowClassName(); }))
        return nullptr;
    return name;
}

void* QWAPI ob_ext_create_visual_object(IQW_ExtVisualObject* native, unsigned long ex_style, const char* text,
                                        unsigned long style, long x, long y, long width, long height, void* parent,
                                        void* instance)
{
    if (!native)
        return nullptr;
    void* window = nullptr;
    RtForeignCallScope foreign;
    if (guarded([&] { window = native->CreateControl(ex_style, text, style, x, y, width, height, parent, instance); }))
        return nullptr;
    return window;
}

long QWAPI ob_ext_call_visual_event(IQW_ExtVisualObject* native, void* window, unsigned long message,
                                    unsigned long wparam, long lparam)
{
    if (!native)
        return -1;
    long id = -1;
    RtForeignCallScope foreign;
    if (guarded([&] { id = native->GetEventId(window, message, wparam, lparam); }))
        return -1;
    return id;
}

void QWAPI DrawMtppObject(obthis* s, void* dc, unsigned long a2, unsigned long a3, unsigned long a4, unsigned long a5,
                          unsigned long group_id, unsigned long class_handle, unsigned long a8, unsigned long a9,
                          unsigned long a10, unsigned long a11, unsigned long a12, unsigned long a13)
{
    try {
        if (!s)
            return;
        const unsigned short gid = static_cast<unsigned short>(group_id & 0xFFFF);
        OB_GROUP* group = gid == kNoGroup ? nullptr : rt_group_by_id(s, gid);
        if (!group)
            return;
        const unsigned short class_id = static_cast<unsigned short>(class_handle >> 16);
        OB_RUNTIME_CLASS* rc = ob_get_runtime_class(s, group, class_id);
        NativeClass* c = cached_class(rc);
        if (!c) {
            OB_GROUP* g = group;
            unsigned short id = class_id;
            const unsigned short index = ob_type_vtable_module_srch(s, &g, &id, 0);
            OB_CLASS_ENTRY* e = index != OB_NO_INDEX && g ? ob_get_class_entry(s, &g, &id) : nullptr;
            if (e && e->record && e->protos && index < e->record->protos)
                c = class_object(s, g, id, &e->protos[index]);
        }
        if (!group->extension || !c || !c->library->draw)
            return;
        OB_EXT_DRAWINFO info = {{a2, a3, a4, a5, a8, a9, a11 ? 1ul : 0ul, a12 ? 1ul : 0ul, a13, a10}};
        QWX_DrawVisualObject_fn draw = c->library->draw;
        const char* name = c->name.c_str();
        RtForeignCallScope foreign;
        guarded([&] { draw(dc, name, &info); });
    } catch (...) {
    }
}

QW_EXTERN_C_END
