/* Inside remote/: the component adapter through which the application server hosts a script class
 * as a component. The server gets one ZorComponent record per component (new_ZorComponent), asks
 * it for ZorInstance records and drives each instance through its dispatch function with numeric
 * event codes. QW_Component holds the component's repository properties and caches, CQW_Object
 * one instance with its own session; ComponentContext answers the component's properties as
 * context keywords in that session. Every operation reports through the request's status word and
 * the server's log (remote/appserver.h); nothing shows a window. */
#ifndef QW_REMOTE_COMPONENT_ADAPTER_H
#define QW_REMOTE_COMPONENT_ADAPTER_H

#include <windows.h>

#include "remote/appserver.h"
#include "remote/orb_client_library.h"
#include "remote/orb_entries.h"
#include "sessions/sessions.h"

struct QW_Component;
struct CQW_Object;

/* The records that cross to the server (8 bytes each, from QwHeap). */
struct ZorComponent {
    struct ZorInstance*(__stdcall* create_instance)(ZorComponent* record);
    QW_Component* component;
};
struct ZorInstance {
    void(__stdcall* dispatch)(ZorInstance* record, ZorStream* request, void* method_info, long code);
    CQW_Object* object;
};
static_assert(sizeof(ZorComponent) == 8 && sizeof(ZorInstance) == 8, "records of the server");

/* What the adapter reads of the server's records: their second pointer-sized field. */
struct ZorComponentDescription {
    void* first;
    const char* name;  /* package "/" component */
};
struct ZorMethodInfo {
    void* first;
    const char* operation;
};

/* Dispatch codes of the server that the adapter acts on. */
enum ZorDispatchCode : long {
    kDispatchInvoke = 0,
    kDispatchInitialize = 1,
    kDispatchActivate = 4,
    kDispatchActivateAgain = 6,
    kDispatchDeactivate = 5,
    kDispatchDeactivateAgain = 8,
    kDispatchCanReuse = 9,
    kDispatchDestroy = 16,
};

/* A lifecycle event of the component's class: the event's vtable id in the class, -1 when the
 * class has no script for it. Fired without arguments. */
struct QW_LifecycleEvent {
    long event_id;
};

/* One repository property: heap texts of the support library. */
struct QW_Property {
    char* name;
    char* value;
};

struct QW_Component {
    virtual int load(const char* name);
    virtual CQW_Object* create();
    virtual void release();
    virtual void destroy(int flags);  /* the deleting destructor: bit 0 frees the memory */

    const char* application = nullptr;  /* into the property array */
    char** libraries = nullptr;         /* heap texts */
    unsigned long library_count = 0;
    const char* class_name = nullptr;   /* into the property array */
    void* method_cache = nullptr;       /* made on first lookup */
    void* property_cache = nullptr;
    QW_Property* properties = nullptr;
    long property_count = 0;
    QW_LifecycleEvent* activate_event = nullptr;
    QW_LifecycleEvent* deactivate_event = nullptr;
    QW_LifecycleEvent* pooled_event = nullptr;
    BOOL machine_code = FALSE;
    BOOL live_edit = FALSE;
    BOOL debug = FALSE;
    char* component_name = nullptr;  /* after the last "/" */
    char* package_name = nullptr;    /* before it */
    qwstg_context* storage = nullptr;
    CRITICAL_SECTION lock;

    QW_Component();
    /* The body of load: 0 when it read the properties, 1 when it gave up. */
    int readRepository(const char* name);
    /* The entry of a lifecycle kind (666 activate, 777 deactivate, 888 can-be-pooled): 0 and the
     * entry, or E_FAIL when the class has no script for it. */
    long getLifecycleEvent(long kind, obthis* s, OB_RUNTIME_CLASS* cls, QW_LifecycleEvent** entry);
    /* The value of the first property of that name (case ignored), or null. */
    const char* property(const char* name) const;

    HMODULE support_library = nullptr;

private:
    ~QW_Component();
};

/* The support library's debug notifications. */
using DebugNotifyEntry = void(__stdcall*)(const char* package, const char* component, OB_SESSION_OBJECT* session,
                                          OB_RTINST* instance);
using DebugNotifyEventEntry = void(__stdcall*)(OB_SESSION_OBJECT* session, OB_RTINST* instance, long flag);

struct ComponentContext;

struct CQW_Object {
    virtual void invoke(ZorStream* request, ZorMethodInfo* method);
    virtual void activate(ZorStream* request);
    virtual void deactivate(ZorStream* request);
    virtual int canreuse(ZorStream* request);
    virtual void destroy(ZorStream* request);
    virtual long Initialize();

    long dispatch_code = 0;
    QW_Component* component = nullptr;
    OB_SESSION_OBJECT* session = nullptr;
    IUnknown* connection = nullptr;  /* the session's component connection, when one is made */
    OB_RUNTIME_CLASS* cls = nullptr;
    OB_RTINST* instance = nullptr;   /* recorded as a counted reference of the instance */
    OB_INSTANCE_HANDLE* wrapper = nullptr;
    HMODULE support_library = nullptr;
    DebugNotifyEntry debug_notify = nullptr;
    DebugNotifyEventEntry debug_notify_event = nullptr;
    ComponentContext* context = nullptr;
    ZorMethodInfo* method = nullptr;
    void* member_cache = nullptr;  /* the instance's routines and fields by operation name */

    CQW_Object();
    virtual ~CQW_Object();
    /* The package, component and method names the messages print. */
    qw::remote::GuardedNames names() const;

private:
    void notify_debugger();
    void notify_debugger_after(long flag);
    void load_debug_entries();
    long fire_lifecycle(long kind, OT_DATA_NODE* result, bool* fired);
    void invoke_body(ZorStream* request, ZorMethodInfo* method);
};

/* The session's host context: the component's repository properties as context keywords
 * ("Keyword" is the only service it makes). Installed at construction, removed at destruction. */
struct ComponentContext final : OB_SERVICE_FACTORY {
    ComponentContext(QW_Component* component, OB_SESSION_OBJECT* session);
    long __stdcall QueryInterface(const GUID& id, void** out) override;
    unsigned long __stdcall AddRef() override;
    unsigned long __stdcall Release() override;
    long __stdcall CreateService(obthis* s, const char* name, OB_RTINST* current, OB_RTINST** service) override;
    void __stdcall destroy(long flags) override;
    /* The keyword interface kept in the Keyword service object's field 2. */
    struct Keywords final : ContextKeywordHost {
        ComponentContext* owner = nullptr;
        long __stdcall QueryInterface(const GUID& id, void** out) override;
        unsigned long __stdcall AddRef() override;
        unsigned long __stdcall Release() override;
        long __stdcall GetContextKeywords(obthis* s, const char* keyword, OB_NARRAY** out) override;
    } keywords;
    QW_Component* component;
    OB_SESSION_OBJECT* session;
    volatile long references = 1;

private:
    ~ComponentContext();
};

QW_EXTERN_C_BEGIN
/* The factory of a component: null when the component cannot be made or its properties cannot be
 * read. */
ZorComponent* QWAPI new_ZorComponent(ZorComponentDescription* description);
QW_Component* QWAPI new_QW_Component(void);
QW_EXTERN_C_END

#endif
