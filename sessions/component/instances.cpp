// The instance object: a counted reference on an object instance of a component session's
// runtime, through which a host reads and writes properties and invokes routines by name or by
// member id. Every such operation binds the runtime to the calling thread for its duration (the
// previous binding kept on the call's own stack and put back on every path), serializes the
// instance's routine runs with its critical section, and registers the instance as the one running
// in its runtime, so that the component error hook records a runtime error on it; the call then
// fails with an exception and COM error information, never a message box. Also the exception
// object.
#include <windows.h>

#include <mbstring.h>
#include <oleauto.h>
#include <stdio.h>
#include <string.h>

#include <mutex>
#include <vector>

#include "diagnostics/ide/ide.h"
#include "objects/instances/local/local.h"
#include "sessions/component/hooks.h"
#include "sessions/component/messages.h"
#include "sessions/component/runtime_objects.h"

namespace qw::component {
namespace {

constexpr unsigned short kResultSetClasses[] = {16522, 16627};  // ADO result sets
constexpr size_t kErrorDescriptionChars = 256;

bool is_result_set(obthis* vm, OB_RTINST* instance)
{
    const unsigned short code = ob_get_obinst_system_class(vm, instance);
    for (unsigned short c : kResultSetClasses)
        if (code == c)
            return true;
    return false;
}

// The COM object a result set wraps, in its pointer field 1.
IUnknown* result_set_object(obthis* vm, OB_RTINST* instance)
{
    return is_result_set(vm, instance) ? static_cast<IUnknown*>(ob_get_ptr_field(vm, instance, 1)) : nullptr;
}

class Instance;

// The instances running a call, per runtime, innermost last.
class Running {
public:
    void enter(obthis* vm, Instance* instance)
    {
        std::lock_guard<std::mutex> hold(mutex_);
        calls_.push_back({vm, instance});
    }
    void leave(obthis* vm, Instance* instance)
    {
        std::lock_guard<std::mutex> hold(mutex_);
        for (size_t i = calls_.size(); i-- > 0;)
            if (calls_[i].vm == vm && calls_[i].instance == instance) {
                calls_.erase(calls_.begin() + static_cast<long>(i));
                return;
            }
    }
    template <class Record>
    void record_on_innermost(obthis* vm, Record record)
    {
        std::lock_guard<std::mutex> hold(mutex_);
        for (size_t i = calls_.size(); i-- > 0;)
            if (calls_[i].vm == vm) {
                record(calls_[i].instance);
                return;
            }
    }

private:
    struct Call {
        obthis* vm;
        Instance* instance;
    };
    std::mutex mutex_;
    std::vector<Call> calls_;
};
Running g_running;

using Binding = ScopedBinding;

struct Member {
    const char* name = nullptr;
    bool property = false;
    bool method = false;
    bool accessor = false;
    long id = 0;
    unsigned long field = 0;
    const char* get_accessor = nullptr;
    const char* set_accessor = nullptr;
};

QWRESULT put_exception(QWIException** out, const char* message)
{
    if (!out)
        return QWRESULT_FAIL;
    Ref<QWIString> text;
    if (new_string(message, text.put()) >= 0)
        CreateQWIException(text.get(), out);
    return QWRESULT_FAIL;
}

// The error information of a runtime error for the component's client.
void set_error_info(const char* text, unsigned short number)
{
    ICreateErrorInfo* create = nullptr;
    if (FAILED(CreateErrorInfo(&create)) || !create)
        return;
    char description[kErrorDescriptionChars];
    snprintf(description, sizeof description, "%s : %u :", text && *text ? text : messages::kUnknownError, number);
    wchar_t wide[kErrorDescriptionChars];
    MultiByteToWideChar(CP_ACP, 0, description, -1, wide, static_cast<int>(kErrorDescriptionChars));
    wchar_t source[64];
    MultiByteToWideChar(CP_ACP, 0, messages::kErrorSource, -1, source, 64);
    create->SetDescription(wide);
    create->SetSource(source);
    create->SetGUID(IID_IUnknown);
    IErrorInfo* info = nullptr;
    if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info))) && info) {
        SetErrorInfo(0, info);
        info->Release();
    }
    create->Release();
}

class Instance final : public Object<Instance, Count::Interlocked, QWIInstance, QWIInstanceRuntime> {
public:
    Instance(QWISession* session, obthis* vm, OB_RTINST* instance, long line) : session_(session), vm_(vm)
    {
        InitializeCriticalSection(&lock_);
        if (!vm_ || !instance)
            return;
        // An object that copies on assignment is held as a copy of its own; every other wrapper
        // shares the object itself, so all of them see the same fields.
        instance_ = ob_is_rtinst_autoinstantiate(vm_, instance) ? ob_copy_rtinst(vm_, instance) : instance;
        if (!instance_)
            return;
        ob_insert_inst_ref_dbg(vm_, instance_, &instance_, "qwgrunim", line);
        if (IUnknown* wrapped = result_set_object(vm_, instance_))
            wrapped->AddRef();
    }
    ~Instance()
    {
        if (instance_) {
            Binding binding(vm_);
            if (IUnknown* wrapped = result_set_object(vm_, instance_))
                wrapped->Release();
            ob_clear_instance_ref(vm_, &instance_);
        }
        QwHeap_free(error_text_);
        DeleteCriticalSection(&lock_);
    }
    bool built() const { return instance_ != nullptr; }
    void* face(const QWIID& id)
    {
        if (same_id(&id, QWIID_QWIInstance))
            return primary();
        if (same_id(&id, QWIID_QWIInstanceRuntime))
            return static_cast<QWIInstanceRuntime*>(this);
        return nullptr;
    }
    // The IDispatch of a result set's recordset, through the OLE layer.
    QWRESULT QWAPI QueryInterface(const QWIID* id, void** out) override
    {
        if (id && out && same_id(id, QWIID_RecordSetDispatch)) {
            auto dispatch = qwi_component_hooks().recordset_dispatch;
            void* found = nullptr;
            if (!dispatch || !is_result_set(vm_, instance_) || !dispatch(vm_, instance_, &found) || !found)
                return QWRESULT_FAIL;
            *out = found;
            return QWRESULT_OK;
        }
        return Object::QueryInterface(id, out);
    }

    // What the error hook records while a call of this instance runs.
    void record_error(const char* text, unsigned short number)
    {
        QwHeap_free(error_text_);
        error_text_ = nullptr;
        if (text) {
            size_t n = strlen(text) + 1;
            if ((error_text_ = static_cast<char*>(QwHeap_malloc(n))) != nullptr)
                memcpy(error_text_, text, n);
        }
        error_number_ = number;
        error_ = true;
    }

    QWRESULT QWAPI GetProperty(QWIString* name, QWIValue** out) override
    {
        const char* text = text_of(name);
        if (!text || !out)
            return QWRESULT_FAIL;
        Binding binding(vm_);
        const Member* m = build() ? by_name(text) : nullptr;
        return m ? read_property(*m, out) : QWRESULT_FAIL;
    }
    QWRESULT QWAPI SetProperty(QWIString* name, QWIValue* value) override
    {
        const char* text = text_of(name);
        if (!text || !value)
            return QWRESULT_FAIL;
        Binding binding(vm_);
        const Member* m = build() ? by_name(text) : nullptr;
        return m ? write_property(*m, value) : QWRESULT_FAIL;
    }
    QWRESULT QWAPI GetPropertyById(long id, QWIValue** out) override
    {
        if (!out)
            return QWRESULT_FAIL;
        Binding binding(vm_);
        const Member* m = build() ? by_id(id) : nullptr;
        return m ? read_property(*m, out) : QWRESULT_FAIL;
    }
    QWRESULT QWAPI SetPropertyById(long id, QWIValue* value) override
    {
        if (!value)
            return QWRESULT_FAIL;
        Binding binding(vm_);
        const Member* m = build() ? by_id(id) : nullptr;
        return m ? write_property(*m, value) : QWRESULT_FAIL;
    }
    QWRESULT QWAPI EnterCallLevel() override
    {
        ++vm_->call_depth;
        return QWRESULT_OK;
    }
    QWRESULT QWAPI LeaveCallLevel() override
    {
        if (vm_->call_depth > 0) {
            Binding binding(vm_);
            rt_lower_call_depth(vm_);
        }
        return QWRESULT_OK;
    }
    QWRESULT QWAPI InvokeByName(QWIString* name, QWIArgument** arguments, unsigned long count, QWIValue** result,
                                QWIException** exception, unsigned long* failed) override
    {
        Binding binding(vm_);
        if (!build())
            return put_exception(exception, messages::kBuildSymbolTable);
        const char* text = text_of(name);
        if (!text)
            return put_exception(exception, messages::kBadMemberName);
        const Member* m = by_name(text);
        if (!m)
            return put_exception(exception, messages::kNoMethodForName);
        return invoke(*m, arguments, count, result, exception, failed);
    }
    QWRESULT QWAPI InvokeById(long id, QWIArgument** arguments, unsigned long count, QWIValue** result,
                              QWIException** exception, unsigned long* failed) override
    {
        Binding binding(vm_);
        if (!build())
            return put_exception(exception, messages::kBuildSymbolTable);
        const Member* m = by_id(id);
        if (!m)
            return put_exception(exception, messages::kNoMethodForId);
        return invoke(*m, arguments, count, result, exception, failed);
    }
    // The member of the first name, then 3, 4, 5 ... for the names that follow.
    QWRESULT QWAPI GetIdsOfNames(QWIString** names, unsigned long count, long* ids) override
    {
        if (!names || !ids || !count)
            return QWRESULT_FAIL;
        Binding binding(vm_);
        const char* text = text_of(names[0]);
        const Member* m = text && build() ? by_name(text) : nullptr;
        if (!m)
            return QWRESULT_FAIL;
        ids[0] = m->id;
        for (unsigned long i = 1; i < count; ++i)
            ids[i] = static_cast<long>(i + 2);
        return QWRESULT_OK;
    }
    QWRESULT QWAPI GetSession(QWISession** out) override
    {
        if (!out || !session_)
            return QWRESULT_FAIL;
        *out = session_.get();
        (*out)->AddRef();
        return QWRESULT_OK;
    }
    QWRESULT QWAPI Reserved13(long* out) override
    {
        if (out)
            *out = 0;
        return QWRESULT_OK;
    }
    QWRESULT QWAPI GetContext(QWIContext** out) override
    {
        if (!out || !session_)
            return QWRESULT_FAIL;
        return session_->GetContext(out);
    }
    QWRESULT QWAPI Clone(QWIInstance** out) override
    {
        if (!out)
            return QWRESULT_FAIL;
        QWIInstanceRuntime* face = nullptr;
        QWRESULT r = CreateQWIInstanceRuntime(instance_, session_.get(), &face);
        *out = nullptr;
        if (r < 0)
            return r;
        r = face->QueryInterface(&QWIID_QWIInstance, reinterpret_cast<void**>(out));
        face->Release();
        return r;
    }
    QWRESULT QWAPI IsInSession(obthis* runtime, long* in_session) override
    {
        if (!in_session || !vm_)
            return QWRESULT_FAIL;
        *in_session = runtime == vm_ ? 1 : 0;
        return QWRESULT_OK;
    }
    QWRESULT QWAPI GetInstance(OB_RTINST** out) override
    {
        if (!out)
            return QWRESULT_FAIL;
        *out = instance_;
        return QWRESULT_OK;
    }

private:
    bool build();
    const Member* by_name(const char* name) const
    {
        for (const Member& m : members_)
            if (m.name && (IsDBCS() ? _mbscmp(reinterpret_cast<const unsigned char*>(m.name),
                                              reinterpret_cast<const unsigned char*>(name)) == 0
                                    : strcmp(m.name, name) == 0))
                return &m;
        return nullptr;
    }
    const Member* by_id(long id) const
    {
        for (const Member& m : members_)
            if (m.name && m.id == id)
                return &m;
        return nullptr;
    }
    // Runs a routine of the instance by name inside the registration, the lock and a guard;
    // the run's result, 3 for an exception the guard caught.
    long run(const char* routine, OT_DATA_NODE* args, unsigned long count)
    {
        g_running.enter(vm_, this);
        long result;
        EnterCriticalSection(&lock_);
        try {
            result = rtRoutineExecByName(vm_, routine, 0, instance_, 0, 1, args, count, 0, 1);
            // An error the routine left pending reaches the host hook now, while this instance is
            // the one running, instead of at the runtime's next return to depth 0.
            if (RT_ERROR_STRUCT* pending = rt_take_pending_error(vm_)) {
                long answer = 0, action = 0;
                component_error_hook(pending, &answer, &action);
                rt_free_error_struct(vm_, pending);
            }
        } catch (...) {
            result = 3;
        }
        LeaveCriticalSection(&lock_);
        g_running.leave(vm_, this);
        return result;
    }
    // A recorded runtime error becomes the client's error information (and, for an invocation,
    // the exception's message), then the record is cleared.
    bool take_error(QWIException** exception = nullptr)
    {
        if (!error_)
            return false;
        set_error_info(error_text_, error_number_);
        if (exception)
            put_exception(exception, error_text_ && *error_text_ ? error_text_ : messages::kUnknownError);
        QwHeap_free(error_text_);
        error_text_ = nullptr;
        error_ = false;
        return true;
    }
    // An accessor's run: the call depth raised around it.
    long run_accessor(const char* routine, OT_DATA_NODE* args, unsigned long count)
    {
        ++vm_->call_depth;
        long result = run(routine, args, count);
        rt_lower_call_depth(vm_);
        return result;
    }
    QWRESULT read_property(const Member& m, QWIValue** out)
    {
        if (!m.property)
            return QWRESULT_FAIL;
        const OT_DATA_NODE* node = nullptr;
        bool returned = false;
        if (m.accessor) {
            if (!m.get_accessor)
                return QWRESULT_FAIL;
            long result = run_accessor(m.get_accessor, nullptr, 0);
            bool failed = take_error() || result != 0;
            if (failed) {
                rtReturnValFree(vm_);
                return QWRESULT_FAIL;
            }
            node = rtReturnValGet(vm_);
            returned = true;
        } else {
            node = ob_get_field_data(vm_, instance_, m.field);
        }
        QWRESULT r = node ? new_value_over(node, session_.get(), out) : QWRESULT_FAIL;
        if (returned)
            rtReturnValFree(vm_);
        return r;
    }
    QWRESULT write_property(const Member& m, QWIValue* value)
    {
        OT_DATA_NODE* source = node_of_value(value);
        if (!m.property || !source)
            return QWRESULT_FAIL;
        if (m.accessor && !m.set_accessor)
            return QWRESULT_OK;  // nothing to write through
        OT_DATA_NODE copy = {};
        rtDataCopy(vm_, &copy, source, 1);
        QWRESULT r = QWRESULT_OK;
        if (m.accessor) {
            long result = run_accessor(m.set_accessor, &copy, 1);
            if (take_error() || result != 0)
                r = QWRESULT_FAIL;
            rtReturnValFree(vm_);
            copy.data = 0;  // the routine consumed the copy's data
        } else if (!ot_set_obinst_var(vm_, instance_, m.field, &copy)) {
            r = QWRESULT_FAIL;
        }
        rtDataFree(vm_, &copy);
        return r;
    }
    QWRESULT invoke(const Member& m, QWIArgument** arguments, unsigned long count, QWIValue** result,
                    QWIException** exception, unsigned long* failed);

    Ref<QWISession> session_;
    obthis* vm_;
    OB_RTINST* instance_ = nullptr;
    std::vector<Member> members_;
    bool built_table_ = false;
    bool error_ = false;
    char* error_text_ = nullptr;
    unsigned short error_number_ = 0;
    CRITICAL_SECTION lock_;
};

// The member table, built once: the user fields open to components (the first access word 0 and
// one of the other two 0), accessor properties numbered down from the field count, then the
// routines without either exclusion flag, one entry per name; member id = entry index + 1.
bool Instance::build()
{
    if (built_table_)
        return true;
    unsigned long field_count = 0;
    OB_VARIABLE_INFO* fields = ob_get_obinst_field_info(vm_, instance_, &field_count, 0);
    const unsigned long first_user = ob_get_first_user_field(vm_, instance_);
    unsigned short rows = 0, functions = 0, events = 0;
    rtRoutineCount(vm_, 0, instance_, RT_BY_INSTANCE, 0, &rows, &functions, &events);
    std::vector<Member> table(field_count + rows);
    unsigned long used = 0;
    bool complete = true;
    unsigned long accessor_index = field_count;
    for (unsigned long i = 0; fields && i < field_count; ++i) {
        const OB_VARIABLE_INFO& f = fields[i];
        const bool accessor = (f.flags & OB_VARINFO_INDIRECT) != 0;
        unsigned long index = accessor ? accessor_index-- : f.index;
        if (!accessor && (f.index == 0xFFFF || f.index < first_user))
            continue;
        if (index >= table.size()) {
            complete = false;
            break;
        }
        if (f.access != 0 || (f.readAccess != 0 && f.writeAccess != 0))
            continue;
        Member& m = table[index];
        m.name = f.name;
        m.property = true;
        m.accessor = accessor;
        m.id = static_cast<long>(index + 1);
        m.field = f.index;
        if (accessor) {
            m.get_accessor = f.getFunctionName;
            m.set_accessor = f.setFunctionName;
        }
        used = index + 1 > used ? index + 1 : used;
    }
    for (unsigned short row = 0; complete && row < rows; ++row) {
        RT_ROUTINE_INFO info;
        if (!rtRoutineInfo(vm_, 0, instance_, RT_BY_INSTANCE, 0, row, &info))
            continue;
        if (!info.is_event && info.access == 0 && info.name) {
            Member* m = nullptr;
            for (unsigned long i = 0; i < used && !m; ++i)
                if (table[i].name && strcmp(table[i].name, info.name) == 0)
                    m = &table[i];
            if (!m && used < table.size()) {
                m = &table[used];
                m->name = info.name;
                m->id = static_cast<long>(++used);
            }
            if (m)
                m->method = true;
        }
        rt_free_call_info_values(vm_, &info);
    }
    if (fields)
        ob_free_memory(vm_, fields);
    members_ = std::move(table);
    built_table_ = true;
    return true;
}

// Converts the arguments, runs the routine, answers its result; every argument is undone
// afterwards: a by-reference pack freed, a by-value argument's value set null (the call consumed
// its data).
QWRESULT Instance::invoke(const Member& m, QWIArgument** arguments, unsigned long count, QWIValue** result,
                          QWIException** exception, unsigned long* failed)
{
    if (!m.method)
        return QWRESULT_FAIL;
    if (count && !arguments)
        return put_exception(exception, messages::kArgumentConversion);
    struct Passed {
        Ref<QWIValue> value;
        OT_REFPAK* pack;
    };
    std::vector<OT_DATA_NODE> args;
    std::vector<Passed> passed;
    try {
        args.resize(count);
        passed.resize(count);
    } catch (...) {
        return put_exception(exception, messages::kMemoryAllocation);
    }
    auto undo = [&](unsigned long upto) {
        for (unsigned long i = upto; i-- > 0;) {
            if (passed[i].pack) {
                ot_free_refpak(vm_, passed[i].pack);
            } else if (OT_DATA_NODE* node = node_of_value(passed[i].value.get())) {
                node->data = 0;
                node->flags |= OT_FLAG_NULL;
            }
        }
    };
    for (unsigned long i = 0; i < count; ++i) {
        long mode = QWI_PASS_BY_VALUE;
        OT_DATA_NODE* node = nullptr;
        if (!arguments[i] || arguments[i]->GetValue(passed[i].value.put()) < 0 ||
            arguments[i]->GetPassMode(&mode) < 0 || !(node = node_of_value(passed[i].value.get()))) {
            if (failed)
                *failed = i;
            undo(i);
            return put_exception(exception, messages::kArgumentConversion);
        }
        if (mode == QWI_PASS_BY_REFERENCE) {
            passed[i].pack = ot_build_simple_refpak(vm_, node, 0xFFFF);
            if (!passed[i].pack) {
                if (failed)
                    *failed = i;
                undo(i);
                return put_exception(exception, messages::kArgumentConversion);
            }
            args[i].data = reinterpret_cast<unsigned long>(passed[i].pack);
            args[i].flags = static_cast<unsigned short>((node->flags & ~OT_PASS_MASK) | OT_PASS_BYREF);
            args[i].type = node->type;
        } else {
            passed[i].pack = nullptr;
            args[i] = *node;
        }
    }
    const long ran = run(m.name, args.empty() ? nullptr : args.data(), count);
    QWRESULT r = QWRESULT_OK;
    if (ran == 0 && take_error(exception)) {
        r = QWRESULT_FAIL;  // a routine that ran into a runtime error hands out no result
    } else if (ran == 0) {
        const OT_DATA_NODE* value = rtReturnValGet(vm_);
        if (result && value && value->type != 0)
            r = new_value_over(value, session_.get(), result);
    } else if (ran == 1 || ran == 4) {
        r = put_exception(exception, messages::kNoMatchingMethod);
    } else {
        r = put_exception(exception, messages::kUnexpectedError);
    }
    if (ran == 0)
        rtReturnValFree(vm_);
    else if (take_error())
        r = QWRESULT_FAIL;
    undo(count);
    return r;
}

QWRESULT wrap(OB_RTINST* instance, QWISession* session, long line, QWIInstance** out)
{
    if (!out)
        return QWRESULT_FAIL;
    *out = nullptr;
    obthis* vm = vm_session_of(session);
    if (!instance || !vm)
        return QWRESULT_FAIL;
    Binding binding(vm);
    return hand_out<Instance>(out, session, vm, instance, line);
}

class Exception final : public Object<Exception, Count::Interlocked, QWIException> {
public:
    explicit Exception(QWIString* message) : message_(message) {}
    void* face(const QWIID& id) { return same_id(&id, QWIID_QWIException) ? primary() : nullptr; }
    QWRESULT QWAPI GetMessageText(QWIString** message) override
    {
        if (!message || !message_)
            return QWRESULT_FAIL;
        if (*message)
            (*message)->Release();
        *message = message_.get();
        (*message)->AddRef();
        return QWRESULT_OK;
    }
    QWRESULT QWAPI SetMessage(QWIString* message) override
    {
        if (!message)
            return QWRESULT_FAIL;
        message_ = Ref<QWIString>(message);
        return QWRESULT_OK;
    }
    QWRESULT QWAPI Clone(QWIException** out) override { return CreateQWIException(message_.get(), out); }

private:
    Ref<QWIString> message_;
};

}  // namespace

void QWAPI component_error_hook(RT_ERROR_STRUCT* record, long* answer, long* action)
{
    if (answer)
        *answer = 0;  // no message
    if (action)
        *action = 1;  // no halt
    if (!record || !record->session)
        return;
    g_running.record_on_innermost(record->session,
                                  [&](Instance* instance) { instance->record_error(record->text, record->number); });
}

void add_result_set_reference(obthis* vm, OB_RTINST* instance)
{
    if (IUnknown* wrapped = result_set_object(vm, instance))
        wrapped->AddRef();
}

}  // namespace qw::component

using namespace qw::component;

extern "C" {

QWRESULT QWAPI CreateQWIInstanceByName(QWIString* class_name, QWISession* session, QWIInstance** out)
{
    if (!out)
        return QWRESULT_FAIL;
    *out = nullptr;
    const char* name = text_of(class_name);
    obthis* vm = vm_session_of(session);
    if (!name || !vm)
        return QWRESULT_FAIL;
    OB_RTINST* instance = nullptr;
    {
        // The class looked up among the globals of the library list, then an instance of it (the
        // two steps of the interpreter's creation by name, whose lookup lies a floor above it).
        Binding binding(vm);
        unsigned short group = 0;
        const OB_CLASS_HNDL handle = ob_global_reference(vm, name, &group);
        const unsigned short type = static_cast<unsigned short>(handle >> 16);
        if ((type & OT_CLASS_SPACE_MASK) == OT_NO_CLASS || !(type & OT_CLASS_SPACE_MASK))
            return QWRESULT_FAIL;
        if (!(instance = ob_create_obinst(vm, handle)))
            return QWRESULT_FAIL;
    }
    return wrap(instance, session, 1049, out);
}

QWRESULT QWAPI CreateQWIInstanceByID(OB_RTINST* instance, QWISession* session, QWIInstance** out)
{
    return wrap(instance, session, 1168, out);
}

QWRESULT QWAPI CreateQWIInstanceRuntime(OB_RTINST* instance, QWISession* session, QWIInstanceRuntime** out)
{
    if (!out)
        return QWRESULT_FAIL;
    QWIInstance* made = nullptr;
    QWRESULT r = wrap(instance, session, 1168, &made);
    *out = nullptr;
    if (r < 0)
        return r;
    r = made->QueryInterface(&QWIID_QWIInstanceRuntime, reinterpret_cast<void**>(out));
    made->Release();
    return r;
}

QWRESULT QWAPI CreateQWIException(QWIString* message, QWIException** out)
{
    if (!out)
        return QWRESULT_FAIL;
    *out = nullptr;
    Ref<QWIString> text(message);
    if (!text && new_string("", text.put()) < 0)
        return QWRESULT_FAIL;
    return hand_out<Exception>(out, text.get());
}

}  // extern "C"
