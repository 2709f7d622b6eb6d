// The component adapter's creation and lifecycle: the server's factory records, the component
// with its repository properties (read through the support library qwzor90), the instance objects
// with their own sessions, the lifecycle events (activate, deactivate, can-be-pooled) and the
// dispatch of the server's event codes. Every operation the server drives runs guarded and
// reports through the request's status word; method calls are component_invocation.cpp's.
// Relies on the process manager and session objects (sessions/), the local objects, the event
// lookup of the types layer, the support library loaded by name, and the log and policy of
// component_log.cpp.
#include "remote/component_adapter.h"

#include <mbstring.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <new>
#include <string>

#include "foundation/foundation.h"
#include "foundation/services.h"
#include "interpreter/engine/member_cache.h"
#include "objects/instances/local/local.h"
#include "remote/zor_connection.h"
#include "windows/windowlayer.h"

using namespace qw::remote;

namespace {

constexpr char kSupportLibrary[] = "qwzor90.dll";
constexpr char kPropertyEntry[] = "obGetZorRepPropertyInfo";
constexpr char kDebugNotifyEntry[] = "DebugNotify";
constexpr char kDebugNotifyEventEntry[] = "DebugNotifyEvent";
constexpr long kFailed = static_cast<long>(0x80004005);

// The repository properties the adapter recognises.
constexpr char kAppName[] = "com.corvane.zorvan.component.qw.appname";
constexpr char kClassName[] = "com.corvane.zorvan.component.qw.class";
constexpr char kLibraryList[] = "com.corvane.zorvan.component.qw.librarylist";
constexpr char kMachineCode[] = "com.corvane.zorvan.component.qw.machinecode";
constexpr char kCookie[] = "com.corvane.zorvan.component.qw.cookie";
constexpr char kLiveEdit[] = "com.corvane.zorvan.component.qw.live_edit";
constexpr char kDebug[] = "com.corvane.zorvan.component.qw.debug";

constexpr char kDeploymentRoot[] = "ZORVAN";
constexpr size_t kPrefixRoom = 512;
constexpr unsigned short kErrSharingViolation = 32, kErrFileExists = 80;

// Lifecycle kinds and their system events.
constexpr long kKindActivate = 666, kKindDeactivate = 777, kKindPooled = 888;
constexpr char kEventActivate[] = "qwm_component_activate";
constexpr char kEventDeactivate[] = "qwm_component_deactivate";
constexpr char kEventPooled[] = "qwm_component_canbepooled";

constexpr char kSourceName[] = "obzorsrv";
constexpr long kSourceLine = 1500;

// Messages of the adapter (those beginning "QW_Component::create:" or "CQW_Object::" are trace
// lines).
constexpr char kMsgNoRepository[] = "QW Unable to get component information from repository for %s";
constexpr char kMsgIncomplete[] = "QW Unable to get component class, application name or librarylist from repository for %s";
constexpr char kMsgMachineCode[] = "QW Unable to create machine code session for %s";
constexpr char kMsgNoSession[] = "QW Unable to create session for %s";
constexpr char kMsgInitFatal[] = "Fatal Error Occurs when try to initialize QW Object %s/%s.";
constexpr char kTraceCreated[] = "QW_Component::create: created QW_Object for %s";
constexpr char kTraceCreateFailed[] = "QW_Component::create: failed QW_Object creation '%.120s'";
constexpr char kTraceSession[] = "CQW_Object::Initialize: Session created.";
constexpr char kTraceInstance[] = "CQW_Object::Initialize: CreateInstance succeeded for %s";
constexpr char kTraceNoInstance[] = "CQW_Object::Initialize: CreateInstance failed for %s";

using PropertyInfoEntry = long(__stdcall*)(const char* component, QW_Property** properties, long* count);

bool same_text(const char* a, const char* b)
{
    if (IsDBCS())
        return _mbsicmp(reinterpret_cast<const unsigned char*>(a), reinterpret_cast<const unsigned char*>(b)) == 0;
    return _stricmp(a, b) == 0;
}

char* heap_copy(const char* text, size_t length)
{
    char* copy = static_cast<char*>(QwHeap_malloc(length + 1));
    if (copy) {
        memcpy(copy, text, length);
        copy[length] = '\0';
    }
    return copy;
}
char* heap_copy(const char* text) { return heap_copy(text, strlen(text)); }

// Present, or held open by another process (sharing violation, file exists).
bool library_file_exists(const char* path)
{
    OS_OPENFILE_RECORD record = {};
    if (osOpenFile(path, &record, OS_OF_EXIST) != -1)
        return true;
    return record.error == kErrSharingViolation || record.error == kErrFileExists;
}

const char* class_text(const QW_Component* c) { return c && c->class_name ? c->class_name : ""; }

// The call depth raised around script work of the adapter, lowered with the level-0 work.
class CallLevel {
public:
    explicit CallLevel(obthis* s) : s_(s)
    {
        if (s_)
            ++s_->call_depth;
    }
    ~CallLevel()
    {
        if (s_ && s_->call_depth > 0)
            rt_lower_call_depth(s_);
    }
    CallLevel(const CallLevel&) = delete;
    CallLevel& operator=(const CallLevel&) = delete;

private:
    obthis* s_;
};

ZorInstance* __stdcall create_instance_record(ZorComponent* record);
void __stdcall dispatch_instance(ZorInstance* record, ZorStream* request, void* method_info, long code);

}  // namespace

// ---- QW_Component

QW_Component::QW_Component()
{
    storage = qwstg_begin_nofast(0);
    InitializeCriticalSection(&lock);
}

QW_Component::~QW_Component()
{
    for (unsigned long i = 0; i < library_count; ++i)
        QwHeap_free(libraries[i]);
    QwHeap_free(libraries);
    for (long i = 0; i < property_count; ++i) {
        QwHeap_free(properties[i].name);
        QwHeap_free(properties[i].value);
    }
    QwHeap_free(properties);
    QwHeap_free(activate_event);
    QwHeap_free(deactivate_event);
    QwHeap_free(pooled_event);
    QwHeap_free(component_name);
    QwHeap_free(package_name);
    if (support_library)
        os_closelib(support_library);
    if (storage)
        qwstg_end(storage);
    DeleteCriticalSection(&lock);
}

void QW_Component::destroy(int flags)
{
    this->~QW_Component();
    if (flags & 1)
        QwHeap_free(this);
}

void QW_Component::release() { destroy(1); }

const char* QW_Component::property(const char* name) const
{
    for (long i = 0; i < property_count; ++i)
        if (properties[i].name && same_text(properties[i].name, name))
            return properties[i].value;
    return nullptr;
}

int QW_Component::load(const char* name)
{
    // Giving up (1) does not fail the load: missing properties show at the first initialization.
    const GuardedNames names = {package_name, component_name, nullptr};
    return guarded(GuardedOperation::load, nullptr, names, [&]() -> long { return readRepository(name); }) < 0 ? 1 : 0;
}

int QW_Component::readRepository(const char* name)
{
    HMODULE library = os_open_companion(kSupportLibrary);
    if (!library)
        return 1;
    auto get_info = reinterpret_cast<PropertyInfoEntry>(os_get_funcptr(kPropertyEntry, library));
    if (!get_info) {
        os_closelib(library);
        return 1;
    }
    QW_Property* read = nullptr;
    long count = 0;
    if (get_info(name, &read, &count) < 0) {
        QWZorLog(kMsgNoRepository, name ? name : "");
        os_closelib(library);
        return 1;
    }
    properties = read;
    property_count = read ? count : 0;

    // Only a property whose name has the exact length of a known one is compared.
    static const size_t lengths[] = {strlen(kAppName),  strlen(kClassName), strlen(kLibraryList), strlen(kMachineCode),
                                     strlen(kCookie),   strlen(kLiveEdit),  strlen(kDebug)};
    const char* list = nullptr;
    long cookie = -1;
    for (long i = 0; i < property_count; ++i) {
        const char* key = properties[i].name;
        const char* value = properties[i].value ? properties[i].value : "";
        if (!key)
            continue;
        const size_t n = strlen(key);
        if (n == lengths[0] && same_text(key, kAppName))
            application = value;
        else if (n == lengths[1] && same_text(key, kClassName))
            class_name = value;
        else if (n == lengths[2] && same_text(key, kLibraryList))
            list = value;
        else if (n == lengths[3] && same_text(key, kMachineCode))
            machine_code = same_text(value, "true");
        else if (n == lengths[4] && same_text(key, kCookie))
            cookie = atoi(value);
        else if (n == lengths[5] && same_text(key, kLiveEdit))
            live_edit = same_text(value, "true");
        else if (n == lengths[6] && same_text(key, kDebug))
            debug = same_text(value, "true");
    }

    bool have_list = list && *list;
    if (have_list) {
        // The deployment folder replaces a leading "$" of an entry.
        std::string prefix;
        if (cookie >= 0) {
            char root[kPrefixRoom] = {};
            const DWORD n = GetEnvironmentVariableA(kDeploymentRoot, root, sizeof root);
            prefix = n < sizeof root ? root : "";
            prefix += "\\Repository\\Component\\";
            std::string path = name ? name : "";
            for (char& c : path)
                if (c == '/')
                    c = '\\';
            prefix += path + "\\C" + std::to_string(cookie) + "\\";
            if (prefix.size() > kPrefixRoom - 1)
                prefix.resize(kPrefixRoom - 1);
        }
        char* copy = heap_copy(list);
        if (!copy)
            have_list = false;
        for (char* piece = copy ? (IsDBCS() ? reinterpret_cast<char*>(_mbstok(reinterpret_cast<unsigned char*>(copy),
                                                                                reinterpret_cast<const unsigned char*>(";")))
                                            : strtok(copy, ";"))
                                : nullptr;
             piece; piece = IsDBCS() ? reinterpret_cast<char*>(_mbstok(nullptr, reinterpret_cast<const unsigned char*>(";")))
                                     : strtok(nullptr, ";")) {
            char** grown = static_cast<char**>(QwHeap_realloc(libraries, (library_count + 1) * sizeof(char*)));
            char* entry = heap_copy(piece);
            if (!grown || !entry) {
                if (grown)
                    libraries = grown;
                QwHeap_free(entry);
                have_list = false;
                break;
            }
            libraries = grown;
            libraries[library_count++] = entry;
        }
        QwHeap_free(copy);
        for (unsigned long i = 0; have_list && i < library_count; ++i) {
            if (!prefix.empty() && libraries[i][0] == '$') {
                const std::string full = prefix + (libraries[i] + 1);
                char* replaced = heap_copy(full.c_str());
                if (replaced) {
                    QwHeap_free(libraries[i]);
                    libraries[i] = replaced;
                }
            }
            if (!library_file_exists(libraries[i]))
                have_list = false;
        }
        if (library_count == 0)
            have_list = false;
    }

    if (class_name && application && have_list) {
        const char* whole = name ? name : "";
        package_name = heap_copy(whole);
        component_name = heap_copy("");
        if (!package_name || !component_name || !*whole) {
            support_library = library;
            return 0;
        }
        // Position 0 is not examined: a leading "/" leaves the whole name as the package.
        for (size_t i = strlen(whole) - 1; i > 0; --i) {
            if (whole[i] == '/') {
                char* after = heap_copy(whole + i + 1);
                if (after) {
                    QwHeap_free(component_name);
                    component_name = after;
                    package_name[i] = '\0';
                }
                break;
            }
        }
        support_library = library;
        return 0;
    }
    QWZorLog(kMsgIncomplete, name ? name : "");
    os_closelib(library);
    return 1;
}

CQW_Object* QW_Component::create()
{
    CQW_Object* object = nullptr;
    const GuardedNames names = {package_name, component_name, nullptr};
    const long result = guarded(GuardedOperation::create, nullptr, names, [&]() -> long {
        void* memory = QwHeap_malloc(sizeof(CQW_Object));
        object = memory ? new (memory) CQW_Object() : nullptr;
        if (object) {
            object->component = this;
            component_trace(kTraceCreated, class_text(this));
        } else {
            component_trace(kTraceCreateFailed, class_text(this));
        }
        return 0;
    });
    return result < 0 ? nullptr : object;
}

long QW_Component::getLifecycleEvent(long kind, obthis* s, OB_RUNTIME_CLASS* c, QW_LifecycleEvent** out)
{
    *out = nullptr;
    QW_LifecycleEvent** slot = kind == kKindActivate     ? &activate_event
                               : kind == kKindDeactivate ? &deactivate_event
                               : kind == kKindPooled     ? &pooled_event
                                                         : nullptr;
    if (!slot || (kind == kKindPooled && live_edit))
        return E_FAIL;
    EnterCriticalSection(&lock);
    if (!*slot) {
        auto* entry = static_cast<QW_LifecycleEvent*>(QwHeap_malloc(sizeof(QW_LifecycleEvent)));
        if (entry) {
            entry->event_id = -1;
            const char* event = kind == kKindActivate ? kEventActivate : kind == kKindDeactivate ? kEventDeactivate : kEventPooled;
            const long system_event = FN_SysEvtSrch(event);
            if (system_event != -1 && s && c) {
                const unsigned short id =
                    ob_get_event_id_from_token(s, c->class_handle, static_cast<unsigned short>(system_event));
                // An event the class declares but has no script for counts as none.
                if (id != 0xFFFF && ob_does_event_script_exist(s, c->class_handle, id))
                    entry->event_id = id;
            }
            *slot = entry;
        }
    }
    QW_LifecycleEvent* entry = *slot;
    LeaveCriticalSection(&lock);
    if (!entry || entry->event_id == -1)
        return E_FAIL;
    *out = entry;
    return 0;
}

// ---- CQW_Object

CQW_Object::CQW_Object()
{
    ZOR_ORB_TABLE* table = nullptr;
    try {
        GetOrbTable(&table, 1);
    } catch (...) {
        // Without the ORB client library the lifecycle still runs; calls report their failure.
    }
}

CQW_Object::~CQW_Object() = default;

GuardedNames CQW_Object::names() const
{
    return {component ? component->package_name : nullptr, component ? component->component_name : nullptr,
            method ? method->operation : nullptr};
}

long CQW_Object::Initialize()
{
    OB_PROCESS_MGR* manager = nullptr;
    ob_get_process_mgr(&manager);
    if (component->machine_code) {
        QWZorLog(kMsgMachineCode, class_text(component));
        return E_FAIL;
    }
    if (!manager || !component->application ||
        manager->create_session_for(component->application, component->libraries,
                                    static_cast<long>(component->library_count), 0, &session) < 0 ||
        !session) {
        session = nullptr;
        QWZorLog(kMsgNoSession, class_text(component));
        return E_FAIL;
    }
    obthis* s = session->session();
    if (component->live_edit && s)
        s->live_edit = 1;
    component_trace(kTraceSession);
    void* memory = QwHeap_malloc(sizeof(ComponentContext));
    context = memory ? new (memory) ComponentContext(component, session) : nullptr;
    connection = ComponentConnection::Create(session, component->package_name);

    long result = E_FAIL;
    cls = component->class_name ? static_cast<OB_RUNTIME_CLASS*>(session->runtime_class_by_name(component->class_name))
                                : nullptr;
    if (cls && s) {
        CallLevel level(s);
        result = ob_create_local_object_for_ref(cls, s, &instance);
        if (result >= 0 && instance)
            instance->addReference(&instance, 0, kSourceName, kSourceLine);
        else
            instance = nullptr;
    }
    if (instance && result >= 0)
        result = session->instance_handle_for(instance, &wrapper);
    component_trace(instance ? kTraceInstance : kTraceNoInstance, class_text(component));
    return instance ? result : E_FAIL;
}

void CQW_Object::load_debug_entries()
{
    if (!support_library)
        support_library = os_open_companion(kSupportLibrary);
    if (support_library && !debug_notify) {
        debug_notify = reinterpret_cast<DebugNotifyEntry>(os_get_funcptr(kDebugNotifyEntry, support_library));
        debug_notify_event =
            reinterpret_cast<DebugNotifyEventEntry>(os_get_funcptr(kDebugNotifyEventEntry, support_library));
    }
}

void CQW_Object::notify_debugger()
{
    if (!component->debug)
        return;
    load_debug_entries();
    if (debug_notify)
        debug_notify(component->package_name, component->component_name, session, instance);
}

void CQW_Object::notify_debugger_after(long flag)
{
    if (component->debug && debug_notify_event)
        debug_notify_event(session, instance, flag);
}

// Fires the lifecycle event of the kind on the instance: E_FAIL without an event script, else the
// firing's result, with the event's value in *result.
long CQW_Object::fire_lifecycle(long kind, OT_DATA_NODE* result, bool* fired)
{
    *fired = false;
    obthis* s = session ? session->session() : nullptr;
    QW_LifecycleEvent* entry = nullptr;
    if (!s || !instance || component->getLifecycleEvent(kind, s, cls, &entry) < 0 || !entry)
        return E_FAIL;
    *fired = true;
    *result = OT_DATA_NODE{0, static_cast<unsigned short>(OT_FLAGS_INLINE32), OT_TYPE_LONG};
    CallLevel level(s);
    return instance->invokeStatic(cls, static_cast<unsigned long>(entry->event_id), 0, nullptr, result);
}

void CQW_Object::activate(ZorStream* request)
{
    long* status = &request->status;
    guarded(GuardedOperation::activate, status, names(), [&]() -> long {
        if (*status != kStatusOk)
            return 0;
        if (!instance && Initialize() < 0) {
            *status = kStatusInitFailed;
            return 0;
        }
        *status = kStatusOk;
        notify_debugger();
        OT_DATA_NODE value = {};
        bool fired = false;
        const long fire = fire_lifecycle(kKindActivate, &value, &fired);
        if (fired) {
            if (fire >= 0) {
                *status = static_cast<long>(value.data) < 0 ? kStatusHandled : kStatusOk;
                component_trace(*status ? "CQW_Object::activate failed for %s" : "CQW_Object::activate succeeded for %s",
                                class_text(component));
            }
        }
        notify_debugger_after(0);
        return 0;
    });
}

void CQW_Object::deactivate(ZorStream* request)
{
    long* status = &request->status;
    guarded(GuardedOperation::deactivate, status, names(), [&]() -> long {
        if (*status != kStatusOk)
            return 0;
        *status = kStatusOk;
        notify_debugger();
        OT_DATA_NODE value = {};
        bool fired = false;
        const long fire = fire_lifecycle(kKindDeactivate, &value, &fired);
        if (fired && fire >= 0) {
            *status = static_cast<long>(value.data) < 0 ? kStatusHandled : kStatusOk;
            component_trace(*status ? "CQW_Object::deactivate failed for %s" : "CQW_Object::deactivate succeeded for %s",
                            class_text(component));
        }
        notify_debugger_after(0);
        return 0;
    });
}

int CQW_Object::canreuse(ZorStream* request)
{
    long* status = &request->status;
    long answer = 0;
    guarded(GuardedOperation::canreuse, status, names(), [&]() -> long {
        if (*status != kStatusOk)
            return 0;
        OT_DATA_NODE value = {};
        bool fired = false;
        const long fire = fire_lifecycle(kKindPooled, &value, &fired);
        if (fired) {
            if (fire >= 0) {
                answer = value.type == OT_TYPE_LONG ? static_cast<long>(value.data)
                                                    : static_cast<short>(value.data & 0xFFFF);
                component_trace("CQW_Object::canreuse succeeded for %s", class_text(component));
            } else {
                component_trace("CQW_Object::canreuse failed for %s", class_text(component));
            }
        }
        *status = kStatusOk;
        return answer;
    });
    return static_cast<int>(answer);
}

void CQW_Object::destroy(ZorStream* request)
{
    long* status = request ? &request->status : nullptr;
    guarded(GuardedOperation::destroy, status, names(), [&]() -> long {
        if (wrapper) {
            wrapper->Release();
            wrapper = nullptr;
        }
        if (context) {
            context->Release();
            context = nullptr;
        }
        long result = 0;
        OB_RTINST* doomed = instance;
        if (doomed) {
            obthis* s = session ? session->session() : nullptr;
            doomed->removeReference(&instance);
            instance = nullptr;
            CallLevel level(s);
            result = doomed->destroy(0, 0);
            component_trace(result >= 0 ? "CQW_Object::destroy succeeded for %s" : "CQW_Object::destroy failed for %s",
                            class_text(component));
        }
        if (component->debug) {
            load_debug_entries();
            // The debugger is told which instance ended; it is not used again.
            if (debug_notify_event)
                debug_notify_event(session, doomed, 1);
        }
        if (support_library) {
            os_closelib(support_library);
            support_library = nullptr;
            debug_notify = nullptr;
            debug_notify_event = nullptr;
        }
        if (member_cache) {
            static_cast<OB_MEMBER_CACHE*>(member_cache)->Release();
            member_cache = nullptr;
        }
        if (connection) {
            connection->Release();
            connection = nullptr;
        }
        if (session) {
            session->Release();
            session = nullptr;
        }
        return result < 0 ? result : 0;
    });
}

void CQW_Object::invoke(ZorStream* request, ZorMethodInfo* info)
{
    method = info;
    long* status = &request->status;
    guarded(GuardedOperation::invoke, status, names(), [&]() -> long {
        invoke_body(request, info);
        return 0;
    });
    method = nullptr;
}

// ---- ComponentContext

ComponentContext::ComponentContext(QW_Component* c, OB_SESSION_OBJECT* s) : component(c), session(s)
{
    keywords.owner = this;
    obthis* vm = s ? s->session() : nullptr;
    if (component && vm)
        ob_set_session_icontext(vm, this);
}

ComponentContext::~ComponentContext() = default;

long __stdcall ComponentContext::QueryInterface(const GUID& id, void** out)
{
    if (!out)
        return E_POINTER;
    if (IsEqualGUID(id, IID_IUnknown)) {
        AddRef();
        *out = this;
        return 0;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

unsigned long __stdcall ComponentContext::AddRef() { return static_cast<unsigned long>(InterlockedIncrement(&references)); }

unsigned long __stdcall ComponentContext::Release()
{
    const long left = InterlockedDecrement(&references);
    if (left == 0)
        destroy(1);
    return static_cast<unsigned long>(left);
}

void __stdcall ComponentContext::destroy(long flags)
{
    this->~ComponentContext();
    if (flags & 1)
        QwHeap_free(this);
}

long __stdcall ComponentContext::CreateService(obthis* s, const char* name, OB_RTINST*, OB_RTINST** service)
{
    if (!service)
        return E_FAIL;
    *service = nullptr;
    if (!s || !name || !same_text(name, "Keyword"))
        return E_FAIL;
    OB_RTINST* made = nullptr;
    if (rt_create_obinst(s, "ContextKeyword", &made) != 1 || !made)
        return E_FAIL;
    OT_DATA_NODE host = {reinterpret_cast<unsigned long>(static_cast<ContextKeywordHost*>(&keywords)),
                         static_cast<unsigned short>(OT_FLAGS_INLINE32), OT_TYPE_ULONG};
    ob_set_field(s, made, OB_SERVICE_FIELD_HOST, &host);
    AddRef();  // given back when the keyword object lets go of its host interface
    *service = made;
    return 0;
}

long __stdcall ComponentContext::Keywords::QueryInterface(const GUID& id, void** out)
{
    return owner->QueryInterface(id, out);
}
unsigned long __stdcall ComponentContext::Keywords::AddRef() { return owner->AddRef(); }
unsigned long __stdcall ComponentContext::Keywords::Release() { return owner->Release(); }

long __stdcall ComponentContext::Keywords::GetContextKeywords(obthis* s, const char* keyword, OB_NARRAY** out)
{
    const char* value = owner->component && keyword ? owner->component->property(keyword) : nullptr;
    if (!value || !s || !out)
        return E_FAIL;
    const unsigned long handle = static_cast<unsigned long>(OT_TYPE_STRING) << 16 | OB_NO_GROUP;
    OB_NARRAY* array = ot_array_create_unbounded(s, handle, ot_get_array_item_style(s, handle));
    if (!array)
        return E_FAIL;
    ot_array_set_free_data(s, array, 1);
    if (OT_DATA_NODE* item = ot_array_index(s, array, 0)) {
        ot_free_val_ptr(s, item);
        *item = OT_DATA_NODE{reinterpret_cast<unsigned long>(qwstg_strdup(s->storage, value, nullptr)),
                             static_cast<unsigned short>(OT_FLAGS_APART), OT_TYPE_STRING};
    }
    *out = array;
    return 0;
}

// ---- the server's records and the dispatch

namespace {

ZorInstance* __stdcall create_instance_record(ZorComponent* record)
{
    auto* made = static_cast<ZorInstance*>(QwHeap_malloc(sizeof(ZorInstance)));
    if (!made)
        return nullptr;
    made->dispatch = &dispatch_instance;
    QW_Component* c = record ? record->component : nullptr;
    CQW_Object* object = c ? c->create() : nullptr;
    if (!object) {
        QwHeap_free(made);
        return nullptr;
    }
    made->object = object;
    return made;
}

void free_object(CQW_Object* object)
{
    object->~CQW_Object();
    QwHeap_free(object);
}

void __stdcall dispatch_instance(ZorInstance* record, ZorStream* request, void* method_info, long code)
{
    auto* info = static_cast<ZorMethodInfo*>(method_info);
    const char* name = info ? info->operation : nullptr;
    if (!name || !record || !record->object || !request)
        return;
    CQW_Object* object = record->object;
    if (code == kDispatchInitialize) {
        try {
            object->Initialize();
        } catch (...) {
            const GuardedNames names = object->names();
            QWZorLog(kMsgInitFatal, names.package ? names.package : "(null)",
                     names.component ? names.component : "(null)");
            component_fatal_error();
            return;
        }
    }
    if (name[0] == '$') {
        switch (code) {
        case kDispatchActivate:
        case kDispatchActivateAgain: object->activate(request); break;
        case kDispatchDeactivate:
        case kDispatchDeactivateAgain: object->deactivate(request); break;
        case kDispatchCanReuse: {
            const int answer = object->canreuse(request);
            if (request->ops && request->ops->end_arguments)
                request->ops->end_arguments(request);
            if (request->ops && request->ops->write_boolean)
                request->ops->write_boolean(request, static_cast<unsigned char>(answer & 0xFF));
            break;
        }
        default: break;
        }
    } else if (*name) {
        object->dispatch_code = code;
        object->invoke(request, info);
    }
    if (code == kDispatchDestroy) {
        object->destroy(request);
        free_object(object);
        record->object = nullptr;
        QwHeap_free(record);
    }
}

}  // namespace

extern "C" {

QW_Component* QWAPI new_QW_Component(void)
{
    void* memory = QwHeap_malloc(sizeof(QW_Component));
    return memory ? new (memory) QW_Component() : nullptr;
}

ZorComponent* QWAPI new_ZorComponent(ZorComponentDescription* description)
{
    auto* record = static_cast<ZorComponent*>(QwHeap_malloc(sizeof(ZorComponent)));
    if (!record)
        return nullptr;
    record->create_instance = &create_instance_record;
    record->component = nullptr;
    QW_Component* c = new_QW_Component();
    if (!c || c->load(description ? description->name : nullptr) != 0) {
        QwHeap_free(record);
        if (c)
            c->release();
        return nullptr;
    }
    record->component = c;
    return record;
}

}  // extern "C"
