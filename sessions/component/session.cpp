// The component session: the entry of a host into the virtual machine. It owns (or borrows) a
// runtime session, created the first time an operation needs it over the session's library
// list, sharing the system type group of a template runtime made once per process and
// machine-code flag. A session has no thread of its own: its last release binds its runtime to
// the calling thread and restores the thread's previous binding afterwards. Also the instance
// factory (QWIContext) over a runtime's service factory.
#include <mbstring.h>
#include <string.h>

#include <condition_variable>
#include <mutex>

#include "objects/instances/local/local.h"
#include "objects/objects.h"
#include "sessions/component/hooks.h"
#include "sessions/component/runtime_objects.h"
#include "sessions/reflection/reflection.h"
#include "sessions/services/context_services.h"
#include "sessions/window_hooks.h"

namespace qw::component {
namespace {

constexpr unsigned long kComponentStorageFlags = 0x2002;  // 8194
constexpr long kOptionCount = 7;                           // bits 0 to 6 of the restriction mask

// The template runtimes, one per machine-code flag, made once per process and published with
// one exchange; never destroyed: new sessions share their system type group. One thread makes a
// template; the others asking meanwhile wait until it is settled, made or not.
enum class TemplateState { NotMade, Making, Settled };
struct Template {
    obthis* volatile runtime = nullptr;
    qwstg_context* storage = nullptr;
    TemplateState state = TemplateState::NotMade;  // a template that could not be made is not tried again
    std::mutex lock;
    std::condition_variable settled;
};
Template g_templates[2];

obthis* make_template(long machine_code)
{
    auto create = ob_window_hooks().runtime_create;
    qwstg_context* storage = qwstg_begin_allocflags(0, kComponentStorageFlags);
    if (!storage)
        return nullptr;
    long status = 0;
    obthis* runtime = create(os_get_instance(), nullptr, nullptr, 0, storage, machine_code, nullptr, &status);
    if (!runtime) {
        qwstg_end(storage);
        return nullptr;
    }
    runtime->flags |= OB_FLAG_COMPONENT;
    g_templates[machine_code ? 1 : 0].storage = storage;
    return runtime;
}

}  // namespace

void (*template_wait_observer)(long machine_code) = nullptr;

obthis* template_runtime(long machine_code)
{
    Template& t = g_templates[machine_code ? 1 : 0];
    if (obthis* made = t.runtime)
        return made;
    std::unique_lock<std::mutex> hold(t.lock);
    if (t.state == TemplateState::Making) {
        if (template_wait_observer)
            template_wait_observer(machine_code);
        t.settled.wait(hold, [&] { return t.state == TemplateState::Settled; });
    }
    if (t.state == TemplateState::Settled)
        return t.runtime;
    if (!ob_window_hooks().runtime_create)
        return nullptr;  // tried again once the row is filled
    // Made outside the lock; the others asking meanwhile wait for it to be settled.
    t.state = TemplateState::Making;
    hold.unlock();
    obthis* runtime = nullptr;
    try {
        runtime = make_template(machine_code);
    } catch (...) {
        runtime = nullptr;
    }
    hold.lock();
    if (runtime)
        InterlockedExchangePointer(reinterpret_cast<void* volatile*>(&t.runtime), runtime);
    t.state = TemplateState::Settled;
    hold.unlock();
    t.settled.notify_all();
    return runtime;
}

namespace {

// Where the calling thread was bound before an operation, put back on every path.
class ThreadBinding {
public:
    explicit ThreadBinding(obthis* runtime) : previous_(static_cast<obthis*>(rt_get_current_this()))
    {
        if (runtime)
            rt_move_thread(runtime);
    }
    ~ThreadBinding()
    {
        if (destroyed_ && previous_ == destroyed_)
            rt_clear_thread();
        else
            rt_move_thread(previous_);
    }
    // The runtime was destroyed meanwhile: a thread bound to it before is left unbound.
    void destroyed(obthis* runtime) { destroyed_ = runtime; }

private:
    obthis* previous_;
    obthis* destroyed_ = nullptr;
};

class Context final : public Object<Context, Count::Interlocked, QWIContext, QWIContextRuntime> {
public:
    explicit Context(OB_SERVICE_FACTORY* factory) : factory_(factory)
    {
        if (factory_)
            factory_->AddRef();
    }
    ~Context()
    {
        if (factory_)
            factory_->Release();
    }
    void* face(const QWIID& id)
    {
        if (same_id(&id, QWIID_QWIContext))
            return primary();
        if (same_id(&id, QWIID_QWIContextRuntime))
            return static_cast<QWIContextRuntime*>(this);
        return nullptr;
    }
    // The factory makes the service in the session's runtime, on behalf of the current instance;
    // the host gets it wrapped as an instance of that session.
    QWRESULT QWAPI CreateServiceInstance(QWISession* session, QWIString* name, QWIInstance* current,
                                         QWIInstance** out) override
    {
        if (!out || !session || !name || !current || !factory_)
            return QWRESULT_FAIL;
        const char* text = text_of(name);
        obthis* vm = vm_session_of(session);
        Ref<QWIInstanceRuntime> caller = query<QWIInstanceRuntime>(current, QWIID_QWIInstanceRuntime);
        OB_RTINST* instance = nullptr;
        if (!text || !vm || !caller || caller->GetInstance(&instance) < 0 || !instance)
            return QWRESULT_FAIL;
        OB_RTINST* service = nullptr;
        {
            ScopedBinding binding(vm);
            if (factory_->CreateService(vm, text, instance, &service) < 0 || !service)
                return QWRESULT_FAIL;
        }
        QWIInstanceRuntime* made = nullptr;
        if (CreateQWIInstanceRuntime(service, session, &made) < 0) {
            ScopedBinding binding(vm);
            ob_destroy_obinst(vm, service);
            return QWRESULT_FAIL;
        }
        QWIInstance* wrapped = nullptr;
        QWRESULT r = made->QueryInterface(&QWIID_QWIInstance, reinterpret_cast<void**>(&wrapped));
        made->Release();
        if (r < 0)
            return r;
        *out = wrapped;
        return QWRESULT_OK;
    }
    QWRESULT QWAPI GetFactory(OB_SERVICE_FACTORY** out) override
    {
        if (!out)
            return QWRESULT_FAIL;
        *out = factory_;
        if (factory_)
            factory_->AddRef();
        return QWRESULT_OK;
    }

private:
    OB_SERVICE_FACTORY* factory_;  // one reference, or null
};

class Session final
    : public Object<Session, Count::Interlocked, QWISession, QWISessionOptions, QWISessionRuntime> {
public:
    // A session that makes and owns its runtime.
    Session(QWIString* application, QWIString* libraries, long flag, QWIContext* context)
        : application_(application), libraries_(libraries), flag_(flag), context_(context), owns_(true)
    {
        split_libraries();
    }
    // A session over a runtime that someone else owns.
    Session(obthis* runtime, QWIString* libraries) : libraries_(libraries), owns_(false), runtime_(runtime)
    {
        split_libraries();
    }
    ~Session()
    {
        Stop();
        QwHeap_free(library_text_);
        QwHeap_free(library_array_);
    }
    bool built() const { return library_count_ > 0; }
    void* face(const QWIID& id)
    {
        if (same_id(&id, QWIID_QWISession))
            return primary();
        if (same_id(&id, QWIID_QWISessionOptions))
            return static_cast<QWISessionOptions*>(this);
        if (same_id(&id, QWIID_QWISessionRuntime))
            return static_cast<QWISessionRuntime*>(this);
        return nullptr;
    }

    // The last release runs with the runtime bound to the calling thread.
    unsigned long QWAPI Release() override
    {
        ThreadBinding binding(runtime_);
        obthis* runtime = runtime_;
        bool owned = owns_;
        unsigned long left = Object::Release();
        if (left == 0 && owned)
            binding.destroyed(runtime);
        return left;
    }

    // ---- QWISession
    QWRESULT QWAPI CreateInstanceByName(QWIString* class_name, QWIInstance** out) override;
    QWRESULT QWAPI FindClassDefinition(QWIString* name, QWIClassDefinition** out) override
    {
        return find(name, reinterpret_cast<void**>(out), OBFindClassDefinition);
    }
    QWRESULT QWAPI FindTypeDefinition(QWIString* name, QWITypeDefinition** out) override
    {
        return find(name, reinterpret_cast<void**>(out), OBFindTypeDefinition);
    }
    QWRESULT QWAPI FindScriptDefinition(QWIString* name, QWIScriptDefinition** out) override
    {
        return find(name, reinterpret_cast<void**>(out), OBFindScriptDefinition);
    }
    QWRESULT QWAPI GetContext(QWIContext** out) override
    {
        if (!out || Start() < 0)
            return QWRESULT_FAIL;
        return hand_out<Context>(out, runtime_->host_context);
    }
    QWRESULT QWAPI GetLibraryList(QWIString** out) override
    {
        if (!out || !libraries_)
            return QWRESULT_FAIL;
        *out = libraries_.get();
        (*out)->AddRef();
        return QWRESULT_OK;
    }
    QWRESULT QWAPI GetVMSession(obthis** out) override
    {
        if (!out || Start() < 0)
            return QWRESULT_FAIL;
        *out = runtime_;
        return QWRESULT_OK;
    }

    // ---- QWISessionOptions: bits of the runtime's restriction mask; never start the runtime
    QWRESULT QWAPI GetOption(long index, long* value) override
    {
        if (!value || !runtime_ || index < 0 || index >= kOptionCount)
            return QWRESULT_FAIL;
        *value = (runtime_->security >> index) & 1u;
        return QWRESULT_OK;
    }
    QWRESULT QWAPI SetOption(long index, long flag) override
    {
        if (!runtime_ || index < 0 || index >= kOptionCount)
            return QWRESULT_FAIL;
        if (flag)
            runtime_->security |= 1ul << index;
        else
            runtime_->security &= ~(1ul << index);
        return QWRESULT_OK;
    }

    // ---- QWISessionRuntime
    QWRESULT QWAPI CreateInstanceFor(OB_RTINST* instance, QWIInstance** out) override;
    QWRESULT QWAPI Start() override;
    QWRESULT QWAPI Stop() override
    {
        if (!owns_ || !runtime_)
            return QWRESULT_OK;
        if (auto destroy = ob_window_hooks().runtime_destroy)
            destroy(runtime_);
        runtime_ = nullptr;
        if (storage_)
            qwstg_end(storage_);
        storage_ = nullptr;
        return QWRESULT_OK;
    }

private:
    // One private copy of the list text, cut at every ";" (multibyte-aware), one entry more than
    // separators.
    void split_libraries()
    {
        const char* text = text_of(libraries_.get());
        if (!text || !*text)
            return;
        size_t length = strlen(text);
        library_text_ = static_cast<char*>(QwHeap_malloc(length + 1));
        if (!library_text_)
            return;
        memcpy(library_text_, text, length + 1);
        long count = 1;
        for (char* at = library_text_; (at = next_separator(at)) != nullptr; ++at)
            ++count;
        library_array_ = static_cast<char**>(QwHeap_malloc(sizeof(char*) * size_t(count)));
        if (!library_array_)
            return;
        char* piece = library_text_;
        for (long i = 0; i < count; ++i) {
            library_array_[i] = piece;
            char* end = next_separator(piece);
            if (!end)
                break;
            *end = 0;
            piece = end + 1;
        }
        library_count_ = count;
    }
    static char* next_separator(char* text)
    {
        if (IsDBCS())
            return reinterpret_cast<char*>(_mbschr(reinterpret_cast<unsigned char*>(text), ';'));
        return strchr(text, ';');
    }
    using Finder = long(QWAPI*)(obthis*, void*, const char*, void**);
    QWRESULT find(QWIString* name, void** out, Finder finder)
    {
        const char* text = text_of(name);
        if (!out || !text || Start() < 0)
            return QWRESULT_FAIL;
        void* found = nullptr;
        if (finder(runtime_, primary(), text, &found) < 0 || !found)
            return QWRESULT_FAIL;
        adopt_definition_face(found);
        static_cast<QWIUnknown*>(found)->AddRef();
        *out = found;
        return QWRESULT_OK;
    }

    Ref<QWIString> application_;
    Ref<QWIString> libraries_;
    long flag_ = 0;
    Ref<QWIContext> context_;
    bool owns_;
    obthis* runtime_ = nullptr;
    qwstg_context* storage_ = nullptr;
    char* library_text_ = nullptr;
    char** library_array_ = nullptr;
    long library_count_ = 0;
};

// Starting the runtime: a failure leaves the session unstarted, so that the next operation that
// needs it tries again.
QWRESULT QWAPI Session::Start()
{
    if (runtime_)
        return QWRESULT_OK;
    if (!owns_ || library_count_ <= 0)
        return QWRESULT_FAIL;
    const char* application = nullptr;
    if (application_ && !(application = text_of(application_.get())))
        return QWRESULT_FAIL;
    auto create = ob_window_hooks().runtime_create;
    if (!create)
        return QWRESULT_FAIL;
    const long machine_code = flag_ ? 0 : 1;
    obthis* share = template_runtime(machine_code);
    qwstg_context* storage = qwstg_begin_allocflags(0, kComponentStorageFlags);
    if (!storage)
        return QWRESULT_FAIL;
    long status = 0;
    obthis* runtime = create(os_get_instance(), application, library_array_, library_count_, storage, machine_code,
                             share, &status);
    if (!runtime) {
        qwstg_end(storage);
        return QWRESULT_FAIL;
    }
    runtime->host_error_hook = reinterpret_cast<void*>(&component_error_hook);
    runtime->flags |= OB_FLAG_COMPONENT;
    if (context_) {
        Ref<QWIContextRuntime> face = query<QWIContextRuntime>(context_.get(), QWIID_QWIContextRuntime);
        OB_SERVICE_FACTORY* factory = nullptr;
        if (face && face->GetFactory(&factory) >= 0 && factory) {
            ob_set_session_icontext(runtime, factory);
            factory->Release();
        }
    }
    runtime_ = runtime;
    storage_ = storage;
    if (auto ole_init = qwi_component_hooks().ole_init)
        ole_init();
    return QWRESULT_OK;
}

QWRESULT QWAPI Session::CreateInstanceByName(QWIString* class_name, QWIInstance** out)
{
    if (!out || Start() < 0)
        return QWRESULT_FAIL;
    return CreateQWIInstanceByName(class_name, primary(), out);
}

QWRESULT QWAPI Session::CreateInstanceFor(OB_RTINST* instance, QWIInstance** out)
{
    if (!out || Start() < 0)
        return QWRESULT_FAIL;
    QWIInstanceRuntime* face = nullptr;
    QWRESULT r = CreateQWIInstanceRuntime(instance, primary(), &face);
    if (r < 0)
        return r;
    r = face->QueryInterface(&QWIID_QWIInstance, reinterpret_cast<void**>(out));
    face->Release();
    return r;
}

// The runtime's library list joined with ";".
char* joined_library_list(obthis* runtime)
{
    unsigned long count = 0;
    char** names = ob_get_liblist(runtime, &count);
    if (!names)
        return nullptr;
    size_t length = 0;
    for (unsigned long i = 0; i < count; ++i)
        length += strlen(names[i]) + 1;
    char* text = static_cast<char*>(QwHeap_malloc(length + 1));
    if (text) {
        text[0] = 0;
        for (unsigned long i = 0; i < count; ++i) {
            if (i)
                strcat(text, ";");
            strcat(text, names[i]);
        }
    }
    qwstg_fee(runtime->storage, names);
    return text;
}

}  // namespace

obthis* vm_session_of(QWISession* session)
{
    Ref<QWISessionRuntime> face = query<QWISessionRuntime>(session, QWIID_QWISessionRuntime);
    obthis* runtime = nullptr;
    if (!face || face->GetVMSession(&runtime) < 0)
        return nullptr;
    return runtime;
}

}  // namespace qw::component

using namespace qw::component;

extern "C" {

QWRESULT QWAPI CreateQWISession(QWIString* application, QWIString* libraries, long flag, QWIContext* context,
                                QWISession** out)
{
    if (!out)
        return QWRESULT_FAIL;
    *out = nullptr;
    if (!libraries)
        return QWRESULT_FAIL;
    return hand_out<Session>(out, application, libraries, flag, context);
}

QWRESULT QWAPI CreateQWISessionRuntime(obthis* runtime, QWISessionRuntime** out)
{
    if (!out)
        return QWRESULT_FAIL;
    *out = nullptr;
    if (!runtime)
        return QWRESULT_FAIL;
    char* joined = joined_library_list(runtime);
    QWIString* libraries = nullptr;
    QWRESULT r = joined && *joined ? new_string(joined, &libraries) : QWRESULT_FAIL;
    QwHeap_free(joined);
    if (r < 0)
        return r;
    r = hand_out<Session>(out, runtime, libraries);
    libraries->Release();
    return r;
}

QWRESULT QWAPI CreateQWIContextRuntime(OB_SERVICE_FACTORY* factory, QWIContextRuntime** out)
{
    return hand_out<Context>(out, factory);
}

}  // extern "C"
