/* A component host written in C against the front door alone: it reaches every object through
 * the C view (obj->lpVtbl->Operation(obj, ...)), linked to qwcore.dll. It reports the first check
 * that fails and exits with 0 only when all passed. */
#include <windows.h>

#include <oleauto.h>
#include <stdio.h>
#include <string.h>

#include "sessions/component/component.h"

/* The runtime's switch for its message boxes (not part of the component API): a box would block
 * the test, so every box is counted and answered instead. */
typedef int(__stdcall* BoxHook)(const char* text, const char* caption, unsigned int type);
BoxHook __stdcall osSetMessageBoxHook(BoxHook hook);
static int boxes;
static int __stdcall count_box(const char* text, const char* caption, unsigned int type)
{
    (void)type;
    fprintf(stderr, "message box: %s: %s\n", caption ? caption : "", text ? text : "");
    ++boxes;
    return IDOK;
}

static int failures;

#define CHECK(condition)                                                          \
    do {                                                                          \
        if (!(condition)) {                                                       \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            return ++failures;                                                    \
        }                                                                         \
    } while (0)

static const char* text_of(QWIString* s)
{
    const char* t = NULL;
    if (!s || s->lpVtbl->GetText(s, &t) < 0)
        return NULL;
    return t;
}

/* Strings, ids and the list: the C view reaches the same slots as the C++ one. */
static int strings_and_ids(void)
{
    QWIString *s = NULL, *part = NULL, *id_text = NULL;
    QWIStringList* list = NULL;
    QWIID parsed;
    unsigned long count = 0;
    CHECK(CreateQWIString("abcdef", &s) == QWRESULT_OK);
    CHECK(s->lpVtbl->Substring(s, 1, 4, &part) == QWRESULT_OK);
    CHECK(strcmp(text_of(part), "bcd") == 0);
    CHECK(QWUtil_StringForQWIID(&QWIID_QWIValue, &id_text) == QWRESULT_OK);
    CHECK(strcmp(text_of(id_text), "{08851B34-9A48-11D0-98B6-00805F8A0DA5}") == 0);
    CHECK(QWUtil_QWIIDForString(id_text, &parsed) == QWRESULT_OK);
    CHECK(QWUtil_IsEqualQWIID(&parsed, &QWIID_QWIValue) == 1);
    CHECK(CreateQWIStringList(&list) == QWRESULT_OK);
    CHECK(list->lpVtbl->Add(list, s) == QWRESULT_OK);
    CHECK(list->lpVtbl->Add(list, part) == QWRESULT_OK);
    CHECK(list->lpVtbl->Count(list, &count) == QWRESULT_OK && count == 2);
    CHECK(list->lpVtbl->Release(list) == 0);
    CHECK(id_text->lpVtbl->Release(id_text) == 0);
    CHECK(part->lpVtbl->Release(part) == 0);
    CHECK(s->lpVtbl->Release(s) == 0);
    return 0;
}

/* A date's faces through QueryInterface, and a datetime shown as text. */
static int dates(void)
{
    QWIDate* date = NULL;
    QWITime* time = NULL;
    QWIDateTime* both = NULL;
    QWIDateTimeText* text_face = NULL;
    QWIString* shown = NULL;
    QWIDateRuntime* runtime = NULL;
    PSH_TIME* record = NULL;
    CHECK(CreateQWIDate(103, 0, 15, &date) == QWRESULT_OK);
    CHECK(date->lpVtbl->QueryInterface(date, &QWIID_QWIDateRuntime, (void**)&runtime) == QWRESULT_OK);
    CHECK(runtime->lpVtbl->GetRecord(runtime, &record) == QWRESULT_OK && record && record->day == 15);
    CHECK(CreateQWITime(10, 20, 30, &time) == QWRESULT_OK);
    CHECK(CreateQWIDateTime(date, time, &both) == QWRESULT_OK);
    CHECK(both->lpVtbl->QueryInterface(both, &QWIID_QWIDateTimeText, (void**)&text_face) == QWRESULT_OK);
    CHECK(text_face->lpVtbl->ToString(text_face, &shown) == QWRESULT_OK);
    CHECK(strcmp(text_of(shown), "103/0/15 10:20:30") == 0);
    CHECK(shown->lpVtbl->Release(shown) == 0);
    CHECK(text_face->lpVtbl->Release(text_face) == 1);
    CHECK(both->lpVtbl->Release(both) == 0);
    CHECK(runtime->lpVtbl->Release(runtime) == 1);
    CHECK(date->lpVtbl->Release(date) == 0);
    CHECK(time->lpVtbl->Release(time) == 0);
    return 0;
}

/* A bounds object written in C: one dimension's two bounds behind the QWIArrayBounds table. */
typedef struct Bounds {
    QWIArrayBounds face;
    unsigned long count;
    long lower, upper;
} Bounds;
static QWRESULT __stdcall b_query(QWIArrayBounds* self, const QWIID* id, void** out)
{
    if (!QWUtil_IsEqualQWIID(id, &QWIID_QWIArrayBounds) && !QWUtil_IsEqualQWIID(id, &QWIID_QWIUnknown))
        return QWRESULT_FAIL;
    self->lpVtbl->AddRef(self);
    *out = self;
    return QWRESULT_OK;
}
static unsigned long __stdcall b_add(QWIArrayBounds* self) { return ++((Bounds*)self)->count; }
static unsigned long __stdcall b_release(QWIArrayBounds* self) { return --((Bounds*)self)->count; }
static QWRESULT __stdcall b_get_lower(QWIArrayBounds* self, long* v) { *v = ((Bounds*)self)->lower; return 0; }
static QWRESULT __stdcall b_set_lower(QWIArrayBounds* self, long v) { ((Bounds*)self)->lower = v; return 0; }
static QWRESULT __stdcall b_get_upper(QWIArrayBounds* self, long* v) { *v = ((Bounds*)self)->upper; return 0; }
static QWRESULT __stdcall b_set_upper(QWIArrayBounds* self, long v) { ((Bounds*)self)->upper = v; return 0; }
static const struct QWIArrayBoundsVtbl bounds_table = {b_query,     b_add,       b_release, b_get_lower,
                                                       b_set_lower, b_get_upper, b_set_upper};

/* Invokes one routine in the web grid component's order: a value per argument made by type and
 * setter, passed in mode 2, the call inside a call level. */
static QWRESULT invoke(QWIInstance* instance, const char* routine, QWIValue** args, unsigned long count,
                       QWIValue** result, QWIException** exception)
{
    QWISession* session = NULL;
    QWIString* name = NULL;
    QWIArgument* arguments[4] = {NULL, NULL, NULL, NULL};
    unsigned long i, failed = 0;
    QWRESULT r;
    instance->lpVtbl->GetSession(instance, &session);
    CreateQWIString(routine, &name);
    for (i = 0; i < count; ++i)
        CreateQWIArgument(args[i], QWI_PASS_BY_VALUE, &arguments[i]);
    instance->lpVtbl->EnterCallLevel(instance);
    r = instance->lpVtbl->InvokeByName(instance, name, arguments, count, result, exception, &failed);
    for (i = 0; i < count; ++i)
        arguments[i]->lpVtbl->Release(arguments[i]);
    name->lpVtbl->Release(name);
    session->lpVtbl->Release(session);
    instance->lpVtbl->LeaveCallLevel(instance);
    return r;
}

static int session_and_calls(const char* library)
{
    QWIString *list = NULL, *application = NULL, *class_name = NULL, *text = NULL, *back = NULL, *message = NULL;
    QWISession* session = NULL;
    QWIInstance* instance = NULL;
    QWIValue *arg = NULL, *arg2 = NULL, *result = NULL;
    QWIException* exception = NULL;
    QWIArrayBoundsList* list_of_bounds = NULL;
    QWIArray* array = NULL;
    IErrorInfo* info = NULL;
    BSTR description = NULL, source = NULL;
    Bounds first = {{&bounds_table}, 1, 1, 3}, second = {{&bounds_table}, 1, 0, 1};
    const long at[2] = {2, 1};
    unsigned long dims = 0;
    long l = 0;
    double d = 0;
    size_t n;
    wchar_t tail[16];

    CHECK(CreateQWIString(library, &list) == QWRESULT_OK);
    CHECK(CreateQWIString("compapp", &application) == QWRESULT_OK);
    CHECK(CreateQWISession(application, list, 1, NULL, &session) == QWRESULT_OK);
    CHECK(CreateQWIString("comp", &class_name) == QWRESULT_OK);
    CHECK(CreateQWIInstanceByName(class_name, session, &instance) == QWRESULT_OK);
    /* The template runtime (made without an application) does not start while the default
     * application does not; its box is shown once, at the session's start. */
    boxes = 0;

    /* a long routine: its argument plus 1 */
    CHECK(CreateQWIValue(QWI_TYPE_LONG, session, &arg) == QWRESULT_OK);
    CHECK(arg->lpVtbl->SetLong(arg, 41) == QWRESULT_OK);
    CHECK(invoke(instance, "of_long", &arg, 1, &result, &exception) == QWRESULT_OK);
    CHECK(result->lpVtbl->GetLong(result, &l) == QWRESULT_OK && l == 42);
    CHECK(result->lpVtbl->Release(result) == 0);
    CHECK(arg->lpVtbl->Release(arg) == 0);

    /* a string routine */
    CHECK(CreateQWIValue(QWI_TYPE_STRING, session, &arg) == QWRESULT_OK);
    CHECK(CreateQWIString("web", &text) == QWRESULT_OK);
    CHECK(arg->lpVtbl->SetString(arg, text) == QWRESULT_OK);
    CHECK(invoke(instance, "of_string", &arg, 1, &result, &exception) == QWRESULT_OK);
    CHECK(result->lpVtbl->GetString(result, &back) == QWRESULT_OK && strcmp(text_of(back), "web") == 0);
    CHECK(back->lpVtbl->Release(back) == 0);
    CHECK(result->lpVtbl->Release(result) == 0);
    CHECK(arg->lpVtbl->Release(arg) == 0);
    CHECK(text->lpVtbl->Release(text) == 0);

    /* a runtime error: a failure, an exception, COM error information and no message box */
    CHECK(CreateQWIValue(QWI_TYPE_DOUBLE, session, &arg) == QWRESULT_OK);
    CHECK(CreateQWIValue(QWI_TYPE_DOUBLE, session, &arg2) == QWRESULT_OK);
    CHECK(arg->lpVtbl->SetDouble(arg, 1.0) >= 0 && arg2->lpVtbl->SetDouble(arg2, 0.0) >= 0);
    {
        QWIValue* both[2];
        both[0] = arg;
        both[1] = arg2;
        result = NULL;
        SetErrorInfo(0, NULL);
        CHECK(invoke(instance, "of_fail", both, 2, &result, &exception) == QWRESULT_FAIL);
    }
    CHECK(result == NULL);
    CHECK(exception != NULL);
    CHECK(exception->lpVtbl->GetMessageText(exception, &message) == QWRESULT_OK && text_of(message));
    CHECK(message->lpVtbl->Release(message) == 1);
    CHECK(exception->lpVtbl->Release(exception) == 0);
    CHECK(boxes == 0);
    CHECK(GetErrorInfo(0, &info) == S_OK && info != NULL);
    CHECK(info->lpVtbl->GetDescription(info, &description) == S_OK && description);
    CHECK(info->lpVtbl->GetSource(info, &source) == S_OK && source);
    swprintf(tail, 16, L" : %u :", 1u);
    n = wcslen(description);
    CHECK(n > wcslen(tail) && wcscmp(description + n - wcslen(tail), tail) == 0);
    CHECK(wcscmp(source, L"Quillenworks Generated Component") == 0);
    SysFreeString(description);
    SysFreeString(source);
    info->lpVtbl->Release(info);
    CHECK(arg->lpVtbl->Release(arg) == 0);
    CHECK(arg2->lpVtbl->Release(arg2) == 0);

    /* a two-dimensional bounded array through a bounds list, written and read back */
    CHECK(CreateQWIArrayBoundsList(&list_of_bounds) == QWRESULT_OK);
    CHECK(list_of_bounds->lpVtbl->Add(list_of_bounds, &first.face) == QWRESULT_OK);
    CHECK(list_of_bounds->lpVtbl->Add(list_of_bounds, &second.face) == QWRESULT_OK);
    CHECK(CreateQWIArray(list_of_bounds, QWI_TYPE_LONG, session, &array) == QWRESULT_OK);
    CHECK(array->lpVtbl->GetDimensionCount(array, &dims) == QWRESULT_OK && dims == 2);
    CHECK(CreateQWIValue(QWI_TYPE_LONG, session, &arg) == QWRESULT_OK);
    CHECK(arg->lpVtbl->SetLong(arg, 5) == QWRESULT_OK);
    CHECK(array->lpVtbl->SetItem(array, 2, at, arg) == QWRESULT_OK);
    CHECK(array->lpVtbl->GetItem(array, 2, at, &result) == QWRESULT_OK);
    CHECK(result->lpVtbl->GetLong(result, &l) == QWRESULT_OK && l == 5);
    CHECK(result->lpVtbl->Release(result) == 0);
    CHECK(arg->lpVtbl->Release(arg) == 0);
    CHECK(array->lpVtbl->Release(array) == 0);
    CHECK(list_of_bounds->lpVtbl->Release(list_of_bounds) == 0);
    CHECK(first.count == 1 && second.count == 1);

    (void)d;
    CHECK(instance->lpVtbl->Release(instance) == 0);
    CHECK(class_name->lpVtbl->Release(class_name) == 0);
    CHECK(session->lpVtbl->Release(session) == 0);
    CHECK(list->lpVtbl->Release(list) == 0);
    CHECK(application->lpVtbl->Release(application) == 0);
    return 0;
}

/* Definitions through their faces: a class found along a library list of its own, its
 * variables walked through a list, an initial value, the binary entry, a type's common id, and a
 * bounds object of a session in a bounds list; every reference given back ends at 0. */
static int definitions(const char* library)
{
    QWIString *list = NULL, *name = NULL, *text = NULL, *application = NULL;
    QWIClassDefinition* cls = NULL;
    QWITypeDefinition* type = NULL;
    QWIVariableDefinitionList* variables = NULL;
    QWIVariableDefinition *v = NULL, *next = NULL;
    QWIValue* initial = NULL;
    QWISession* session = NULL;
    QWIArrayBounds* bounds = NULL;
    QWIArrayBoundsList* bounds_list = NULL;
    void* face = NULL;
    const QWIID definition_id = {0x7EF297F0, 0x95A5, 0x11D0, {0x8E, 0xCF, 0x00, 0x80, 0x5F, 0x8A, 0x5E, 0x23}};
    unsigned long count = 0;
    long value = 0, found = 0;

    CHECK(CreateQWIString(library, &list) == QWRESULT_OK);
    CHECK(CreateQWIString("comp", &name) == QWRESULT_OK);
    CHECK(CreateQWIClassDef(name, list, &cls) == QWRESULT_OK);
    CHECK(cls->lpVtbl->GetName(cls, &text) == QWRESULT_OK && strcmp(text_of(text), "comp") == 0);
    CHECK(text->lpVtbl->Release(text) == 0);
    CHECK(cls->lpVtbl->GetBinaryEntryText(cls, &text) == QWRESULT_OK && strcmp(text_of(text), "001FA0FF") == 0);
    CHECK(text->lpVtbl->Release(text) == 0);
    CHECK(cls->lpVtbl->GetVariableList(cls, &variables) == QWRESULT_OK);
    CHECK(variables->lpVtbl->Count(variables, &count) == QWRESULT_OK && count > 0);
    CHECK(variables->lpVtbl->First(variables, &v) == QWRESULT_OK);
    for (; v; v = next) {
        CHECK(v->lpVtbl->GetName(v, &text) == QWRESULT_OK);
        if (strcmp(text_of(text), "il_start") == 0) {
            found = 1;
            CHECK(v->lpVtbl->GetInitialValue(v, &initial) == QWRESULT_OK);
            CHECK(initial->lpVtbl->GetLong(initial, &value) == QWRESULT_OK && value == 77);
            CHECK(initial->lpVtbl->Release(initial) == 0);
        }
        text->lpVtbl->Release(text);
        next = NULL;
        if (variables->lpVtbl->Next(variables, &next) < 0)
            next = NULL;
        v->lpVtbl->Release(v);
    }
    CHECK(found);
    CHECK(variables->lpVtbl->Release(variables) == 0);
    CHECK(cls->lpVtbl->Release(cls) == 0);

    CHECK(name->lpVtbl->Release(name) == 0);
    CHECK(CreateQWIString("long", &name) == QWRESULT_OK);
    CHECK(CreateQWITypeDef(name, list, &type) == QWRESULT_OK);
    CHECK(type->lpVtbl->QueryInterface(type, &definition_id, &face) == QWRESULT_OK && face == type);
    CHECK(type->lpVtbl->Release(type) == 1);
    CHECK(type->lpVtbl->GetCategory(type, &value) == QWRESULT_OK && value == 0);
    CHECK(type->lpVtbl->Release(type) == 0);

    CHECK(CreateQWIString("compapp", &application) == QWRESULT_OK);
    CHECK(CreateQWISession(application, list, 1, NULL, &session) == QWRESULT_OK);
    CHECK(CreateQWIArrayBounds(0, 4, session, &bounds) == QWRESULT_OK);
    CHECK(bounds->lpVtbl->GetUpperBound(bounds, &value) == QWRESULT_OK && value == 4);
    CHECK(CreateQWIArrayBoundsList(&bounds_list) == QWRESULT_OK);
    CHECK(bounds_list->lpVtbl->Add(bounds_list, bounds) == QWRESULT_OK);
    CHECK(bounds_list->lpVtbl->Release(bounds_list) == 0);
    CHECK(bounds->lpVtbl->Release(bounds) == 0);
    CHECK(session->lpVtbl->Release(session) == 0);
    CHECK(application->lpVtbl->Release(application) == 0);
    CHECK(name->lpVtbl->Release(name) == 0);
    CHECK(list->lpVtbl->Release(list) == 0);
    return 0;
}

int main(int argc, char** argv)
{
    char library[MAX_PATH];
    osSetMessageBoxHook(count_box);
    if (argc < 2 || !GetFullPathNameA(argv[1], MAX_PATH, library, NULL)) {
        fprintf(stderr, "usage: test_component_c_client <fixture library>\n");
        return 2;
    }
    if (strings_and_ids() || dates() || session_and_calls(library) || definitions(library))
        return 1;
    printf("component C client: all checks passed\n");
    return 0;
}
