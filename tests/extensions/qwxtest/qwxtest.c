/* An extension library of the tests, written in C against the front door alone. It serves one
 * nonvisual class whose routines reach the session and value interfaces by slot, fault on request
 * and misbehave on request, a visual class whose native object makes an edit control, a global
 * function, and entries of its own through which the tests read what it saw. Built twice: qwxtest.dll with every entry, qwxmin.dll (QWXTEST_MINIMAL) without the
 * notify and nonvisual-create entries. */
#include <windows.h>

#include "sessions/extensions/extensions.h"

/* What the tests read back (qwxtest_counts). */
enum { SEEN_ATTACH, SEEN_DETACH, SEEN_CREATE, SEEN_DESTROY, SEEN_LIVE, SEEN_COUNT };
static long g_seen[SEEN_COUNT];

/* The routines of the class, by method (vtable) id. */
enum {
    M_CONSTRUCTOR = 0,
    M_DESTRUCTOR = 1,
    M_ADD = 2,          /* (long, long) -> long */
    M_FAULT_NULL = 3,   /* () -> long: a null dereference */
    M_FAULT_RAISE = 4,  /* () -> long: RaiseException */
    M_SET_REF = 5,      /* (ref string) -> long: SetStringText's answer */
    M_SET_READONLY = 6, /* (readonly string) -> long: SetStringText's answer */
    M_MAKE_OBJECT = 7,  /* () -> long: a new object stored nowhere; 1 when made */
    M_MISBEHAVE = 8     /* (long what) -> long: the answer of the misbehaving operation */
};

typedef struct NativeObject {
    const struct IQW_ExtNativeObjectVtbl* lpVtbl;
    long id;
} NativeObject;

static long arg_long(OB_EXT_CALLINFO* info, long i)
{
    IQW_ExtValue* v = info->arguments->lpVtbl->Argument(info->arguments, i);
    return v ? v->lpVtbl->GetLong(v) : 0;
}

static long answer(OB_EXT_CALLINFO* info, long value)
{
    return info->return_value->lpVtbl->SetLong(info->return_value, value);
}

static long misbehave(IQW_ExtSession* x, QWX_OBJECT* object, long what)
{
    const struct IQW_ExtSessionVtbl* s = x->lpVtbl;
    switch (what) {
    case 1: { /* a handle used after its frame was popped */
        QWX_HANDLE h;
        s->PushLocalFrame(x);
        h = s->NewString(x, "gone");
        s->PopLocalFrame(x);
        return s->SetString(x, h, "again");
    }
    case 2: { /* ReleaseString twice */
        QWX_HANDLE h = s->NewString(x, "twice");
        s->ReleaseString(x, h);
        return s->ReleaseString(x, h) == 0 && s->GetString(x, h) == NULL ? 0 : 1;
    }
    case 3: { /* ReleaseStorage1 of a pointer the session never handed out */
        char mine[16];
        return s->ReleaseStorage1(x, mine);
    }
    case 4: { /* SetString on a blob handle */
        QWX_HANDLE b = s->NewBlob(x, "ab", 2);
        return s->SetString(x, b, "text");
    }
    case 5: { /* PopLocalFrame past the call's first frame: the depth stays */
        long first = s->PopLocalFrame(x);
        long second = s->PopLocalFrame(x);
        return first == second ? 0 : 1;
    }
    case 6: /* Release of a session interface it was not given */
        return s->Release(x);
    case 7: { /* an indirect field that does not exist */
        short is_null = 0;
        long value = s->GetLongField(x, object, 0x8005, &is_null);
        return value == 0 && is_null == 1 ? 0 : 1;
    }
    case 8: { /* a value object and a class it never got */
        char fake[64] = {0};
        return s->SetValue(x, (IQW_ExtValue*)fake, (IQW_ExtValue*)fake) + (s->GetClassName(x, (QWX_CLASS*)fake) ? 100 : 0);
    }
    default:
        return -1;
    }
}

/* The routine names of the methods: an imported class has its routines after its ancestors', so a
 * method id is matched by the name of the routine at it. */
static const char* const kMethodNames[] = {"", "", "add", "fault_null", "fault_raise", "set_ref", "set_readonly",
                                           "make_object", "misbehave"};

static long method_of(IQW_ExtSession* x, QWX_OBJECT* object, long method)
{
    const struct IQW_ExtSessionVtbl* s = x->lpVtbl;
    QWX_CLASS* cls = s->GetClassOfObject(x, object);
    long m;
    for (m = M_ADD; m < (long)(sizeof kMethodNames / sizeof kMethodNames[0]); ++m)
        if (s->GetMethodIdBySignature(x, cls, kMethodNames[m], 0, "", 0) == method)
            return m;
    return method;
}

static long QWAPI Invoke(IQW_ExtNativeObject* This, IQW_ExtSession* x, QWX_OBJECT* object, long method,
                         OB_EXT_CALLINFO* info)
{
    const struct IQW_ExtSessionVtbl* s = x->lpVtbl;
    (void)This;
    switch (method_of(x, object, method)) {
    case M_ADD:
        return answer(info, arg_long(info, 0) + arg_long(info, 1));
    case M_FAULT_NULL: {
        volatile long* nowhere = NULL;
        return *nowhere;
    }
    case M_FAULT_RAISE:
        RaiseException(0xE0515758, 0, 0, NULL);
        return 0;
    case M_SET_REF:
    case M_SET_READONLY: {
        IQW_ExtValue* v = info->arguments->lpVtbl->Argument(info->arguments, 0);
        return answer(info, v->lpVtbl->SetStringText(v, "from native"));
    }
    case M_MAKE_OBJECT: {
        QWX_CLASS* cls = s->GetClassOfObject(x, object);
        return answer(info, s->NewObject(x, cls) ? 1 : 0);
    }
    case M_MISBEHAVE:
        return answer(info, misbehave(x, object, arg_long(info, 0)));
    default:
        return -1;
    }
}

static void QWAPI Destroy(IQW_ExtNativeObject* This)
{
    ++g_seen[SEEN_DESTROY];
    --g_seen[SEEN_LIVE];
    HeapFree(GetProcessHeap(), 0, This);
}

static long QWAPI Reserved2(IQW_ExtNativeObject* This)
{
    (void)This;
    return 0;
}

static const struct IQW_ExtNativeObjectVtbl kNativeVtbl = {Invoke, Destroy, Reserved2};

/* The visual class u_edit: its native object makes an edit control and maps the control's
 * EN_CHANGE, as its parent receives it, to the system event qwm_enchange, and the control's own
 * message WM_USER+9 to qwm_custom01 (where the window layer's table has qwm_custom10). The routines
 * the window layer runs on it (its events) are told to the test's watcher by method id. */
#define QWXTEST_QWM_ENCHANGE 260
#define QWXTEST_QWM_CUSTOM01 79
#define QWXTEST_NO_EVENT 0xFFFF

typedef void(QWAPI* VisualWatcher)(long method);
static VisualWatcher g_visual_watcher;

void QWAPI qwxtest_watch_visual(VisualWatcher watcher) { g_visual_watcher = watcher; }

static const char* QWAPI GetWindowClassName(IQW_ExtVisualObject* This)
{
    (void)This;
    return "EDIT";
}

static void* QWAPI CreateControl(IQW_ExtVisualObject* This, unsigned long ex_style, const char* text,
                                 unsigned long style, long x, long y, long width, long height, void* parent,
                                 void* instance)
{
    (void)This;
    return CreateWindowExA(ex_style, "EDIT", text, style | WS_CHILD, x, y, width, height, (HWND)parent, NULL,
                           (HINSTANCE)instance, NULL);
}

static long QWAPI GetEventId(IQW_ExtVisualObject* This, void* window, unsigned long message, unsigned long wparam,
                             long lparam)
{
    (void)This;
    if (message == WM_COMMAND && HIWORD(wparam) == EN_CHANGE && lparam && GetParent((HWND)lparam) == (HWND)window)
        return QWXTEST_QWM_ENCHANGE;
    if (message == WM_USER + 9)
        return QWXTEST_QWM_CUSTOM01;
    return QWXTEST_NO_EVENT;
}

static long QWAPI VisualInvoke(IQW_ExtVisualObject* This, IQW_ExtSession* x, QWX_OBJECT* object, long method,
                               OB_EXT_CALLINFO* info)
{
    (void)This;
    (void)x;
    (void)object;
    (void)info;
    if (g_visual_watcher)
        g_visual_watcher(method);
    return 0;
}

static void QWAPI VisualDestroy(IQW_ExtVisualObject* This) { Destroy((IQW_ExtNativeObject*)This); }

static long QWAPI VisualReserved2(IQW_ExtVisualObject* This)
{
    (void)This;
    return 0;
}

static const struct IQW_ExtVisualObjectVtbl kVisualVtbl = {VisualInvoke,        VisualDestroy, VisualReserved2,
                                                           GetWindowClassName, CreateControl, GetEventId};

static long create(QWX_OBJECT* object, const char* class_name, IQW_ExtNativeObject** out)
{
    NativeObject* o;
    (void)object;
    if (lstrcmpiA(class_name, "n_refused") == 0)
        return -1;
    o = (NativeObject*)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof *o);
    if (!o)
        return -1;
    o->lpVtbl = lstrcmpiA(class_name, "u_edit") == 0 ? (const struct IQW_ExtNativeObjectVtbl*)(const void*)&kVisualVtbl
                                                      : &kNativeVtbl;
    o->id = ++g_seen[SEEN_CREATE];
    ++g_seen[SEEN_LIVE];
    *out = (IQW_ExtNativeObject*)o;
    return 0;
}

/* The description the import reads; the tests may hand another one (kept by pointer). */
static const char* g_description = "class n_counter from nonvisualobject\n"
                                   "function long add(long a, long b)\n"
                                   "function long fault_null()\n"
                                   "function long fault_raise()\n"
                                   "function long set_ref(ref string text)\n"
                                   "function long set_readonly(readonly string text)\n"
                                   "function long make_object()\n"
                                   "function long misbehave(long what)\n"
                                   "function long total(long values[], long grid[2, 0 to 3])\n"
                                   "end class\n"
                                   "globalfunctions\n"
                                   "function long twice(long n)\n"
                                   "end globalfunctions\n";

const char* QWAPI QWX_GetDescription(void) { return g_description; }

void QWAPI qwxtest_describe(const char* text) { g_description = text; }

#ifndef QWXTEST_MINIMAL
long QWAPI QWX_CreateNonVisualObject(IQW_ExtSession* x, QWX_OBJECT* object, const char* class_name,
                                     IQW_ExtNativeObject** out)
{
    (void)x;
    return create(object, class_name, out);
}

void QWAPI QWX_Notify(IQW_ExtSession* x, long code)
{
    (void)x;
    if (code == QWX_NOTIFY_ATTACH)
        ++g_seen[SEEN_ATTACH];
    else if (code == QWX_NOTIFY_DETACH)
        ++g_seen[SEEN_DETACH];
}
#endif

long QWAPI QWX_CreateVisualObject(IQW_ExtSession* x, QWX_OBJECT* object, const char* class_name,
                                  IQW_ExtNativeObject** out)
{
    (void)x;
    return create(object, class_name, out);
}

long QWAPI QWX_InvokeGlobalFunction(IQW_ExtSession* x, const char* name, OB_EXT_CALLINFO* info)
{
    (void)x;
    if (lstrcmpiA(name, "twice") == 0)
        return answer(info, 2 * arg_long(info, 0));
    return -1;
}

void QWAPI QWX_DrawVisualObject(void* dc, const char* class_name, OB_EXT_DRAWINFO* info)
{
    (void)dc;
    (void)class_name;
    (void)info;
}

/* A native object bound to proxies: serves "add" (long, long) -> long by routine name and nothing
 * else; counts its calls and releases (qwxtest_proxy_counts). One bound by qwxtest_bind_replacing_proxy
 * first stores another value into its argument 0, an object passed by value. */
enum { PROXY_CALLS, PROXY_RELEASES, PROXY_COUNT };
static long g_proxy[PROXY_COUNT];

enum {
    REPLACE_NONE,
    REPLACE_WITH_NULL,       /* SetToNull */
    REPLACE_WITH_NEW,        /* SetObject of a new object of the proxy's class */
    REPLACE_AND_PUT_BACK     /* SetObject of a new object, then of the object passed */
};

typedef struct ProxyObject {
    const struct IQW_ExtProxyObjectVtbl* lpVtbl;
    long replace;
} ProxyObject;

static void replace_argument(IQW_ExtSession* x, QWX_OBJECT* proxy, OB_EXT_CALLINFO* info, long how)
{
    const struct IQW_ExtSessionVtbl* s = x->lpVtbl;
    IQW_ExtValue* v = info->arguments->lpVtbl->Argument(info->arguments, 0);
    QWX_OBJECT* passed = v ? v->lpVtbl->GetObject(v) : NULL;
    if (!passed)
        return;
    if (how == REPLACE_WITH_NULL) {
        v->lpVtbl->SetToNull(v);
        return;
    }
    v->lpVtbl->SetObject(v, s->NewObject(x, s->GetClassOfObject(x, proxy)));
    if (how == REPLACE_AND_PUT_BACK)
        v->lpVtbl->SetObject(v, passed);
}

static long QWAPI ProxyInvoke(IQW_ExtProxyObject* This, IQW_ExtSession* x, QWX_OBJECT* proxy, const char* routine,
                              OB_EXT_CALLINFO* info)
{
    ++g_proxy[PROXY_CALLS];
    if (lstrcmpiA(routine, "add") == 0) {
        if (((ProxyObject*)This)->replace != REPLACE_NONE)
            replace_argument(x, proxy, info, ((ProxyObject*)This)->replace);
        return answer(info, arg_long(info, 0) + arg_long(info, 1));
    }
    return -1;
}

static void* QWAPI ProxyGetModule(IQW_ExtProxyObject* This)
{
    HMODULE module = NULL;
    (void)This;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       (LPCSTR)(void*)g_proxy, &module);
    return module;
}

static void QWAPI ProxyRelease(IQW_ExtProxyObject* This)
{
    ++g_proxy[PROXY_RELEASES];
    HeapFree(GetProcessHeap(), 0, This);
}

static const struct IQW_ExtProxyObjectVtbl kProxyVtbl = {ProxyInvoke, ProxyGetModule, ProxyRelease};

static long bind_proxy(IQW_ExtSession* x, QWX_OBJECT* proxy, long replace)
{
    ProxyObject* o = (ProxyObject*)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof *o);
    if (!o)
        return -1;
    o->lpVtbl = &kProxyVtbl;
    o->replace = replace;
    return x->lpVtbl->SetNativeObject(x, proxy, (IQW_ExtProxyObject*)o);
}

/* Binds a new native object to the proxy: SetNativeObject's answer. */
long QWAPI qwxtest_bind_proxy(IQW_ExtSession* x, QWX_OBJECT* proxy) { return bind_proxy(x, proxy, REPLACE_NONE); }

/* The same with a native object whose "add" replaces its argument 0 as `replace` says (1 null,
 * 2 a new object, 3 a new object and then the object passed again). */
long QWAPI qwxtest_bind_replacing_proxy(IQW_ExtSession* x, QWX_OBJECT* proxy, long replace)
{
    return bind_proxy(x, proxy, replace);
}

void QWAPI qwxtest_proxy_counts(long* out)
{
    out[PROXY_CALLS] = g_proxy[PROXY_CALLS];
    out[PROXY_RELEASES] = g_proxy[PROXY_RELEASES];
}

void QWAPI qwxtest_counts(long* out)
{
    int i;
    for (i = 0; i < SEEN_COUNT; ++i)
        out[i] = g_seen[i];
}
