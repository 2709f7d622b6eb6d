// The object and class built-ins: TypeOf from the object-kind table of the system classes,
// ClassName of any value and of an object, the application and parent objects, SetActionCode
// (the grid engine's action code for grids, the Message object's return value otherwise), Drag
// (the window layer's drag of a control, the OLE layer's for OLE and ActiveX controls), the
// location filled into a new RuntimeError object, and FindClass, FindFunctionDefinition and
// FindType through the sessions layer's reflection.
// Relies on the frame, the information queries (diagnostics/ide), the window layer's records,
// the reflection of the sessions layer and this folder's hook rows.
#include "builtins/values/builtins.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "diagnostics/ide/ide.h"
#include "sessions/sessions.h"
#include "windows/windowlayer.h"

namespace {

using namespace qw::builtins;

struct ObjectKind {
    unsigned short system_class;
    unsigned short kind;
};

// The object kind TypeOf answers for each system class code, ascending by code; codes not listed
// have none.
constexpr ObjectKind kObjectKinds[] = {
    {16480, 80}, {16481, 34}, {16482, 101}, {16483, 59}, {16485, 0}, {16486, 36}, {16487, 136}, {16488, 20},
    {16489, 21}, {16490, 38}, {16491, 129}, {16492, 2}, {16493, 37}, {16494, 52}, {16495, 30}, {16496, 50},
    {16497, 51}, {16498, 18}, {16499, 17}, {16500, 135}, {16501, 124}, {16502, 25}, {16503, 26}, {16504, 31},
    {16505, 33}, {16506, 57}, {16507, 53}, {16508, 69}, {16509, 70}, {16510, 71}, {16511, 79}, {16512, 62},
    {16513, 63}, {16514, 64}, {16515, 65}, {16516, 19}, {16517, 75}, {16518, 100}, {16519, 4}, {16520, 7},
    {16521, 24}, {16523, 22}, {16524, 23}, {16525, 35}, {16526, 39}, {16527, 40}, {16528, 41}, {16529, 42},
    {16530, 46}, {16531, 47}, {16532, 78}, {16533, 49}, {16534, 48}, {16535, 54}, {16536, 55}, {16537, 56},
    {16538, 58}, {16539, 73}, {16540, 66}, {16541, 68}, {16542, 67}, {16543, 60}, {16544, 61}, {16545, 86},
    {16546, 87}, {16547, 91}, {16548, 92}, {16549, 96}, {16550, 99}, {16551, 103}, {16552, 127},
    {16553, 126}, {16554, 132}, {16555, 133}, {16556, 134}, {16557, 27}, {16558, 76}, {16559, 77},
    {16564, 74}, {16565, 6}, {16566, 93}, {16567, 128}, {16568, 5}, {16569, 102}, {16570, 16}, {16571, 10},
    {16572, 9}, {16573, 8}, {16574, 88}, {16575, 82}, {16576, 81}, {16577, 84}, {16579, 83}, {16580, 85},
    {16581, 119}, {16582, 121}, {16583, 117}, {16584, 118}, {16585, 120}, {16586, 116}, {16587, 122},
    {16588, 115}, {16589, 114}, {16590, 105}, {16591, 109}, {16592, 108}, {16593, 113}, {16594, 111},
    {16595, 112}, {16596, 123}, {16597, 107}, {16598, 106}, {16599, 110}, {16606, 131}, {16607, 3},
    {16608, 29}, {16609, 95}, {16610, 28}, {16611, 130}, {16612, 44}, {16613, 94}, {16614, 12}, {16615, 43},
    {16616, 11}, {16617, 125}, {16618, 32}, {16619, 104}, {16620, 14}, {16621, 15}, {16623, 72}, {16624, 45},
    {16625, 98}, {16626, 97}, {16628, 13}
};
static_assert(std::size(kObjectKinds) == 134, "one object kind per listed system class");

constexpr bool ascending()
{
    for (size_t i = 1; i < std::size(kObjectKinds); ++i)
        if (kObjectKinds[i - 1].system_class >= kObjectKinds[i].system_class)
            return false;
    return true;
}
static_assert(ascending(), "the object kinds are searched by code");

// Drag's answer for an OLE or ActiveX control without a control site.
constexpr long kNoControlSite = -99;

// The Message object's fields that answer the current Windows message.
constexpr unsigned long kMessageProcessedField = 5;
constexpr unsigned long kMessageReturnField = 6;

// The RuntimeError object's fields of the creating script's location.
constexpr unsigned long kErrorWindowField = 2;
constexpr unsigned long kErrorObjectField = 3;
constexpr unsigned long kErrorRoutineField = 4;
constexpr unsigned long kErrorLineField = 5;

long return_text(obthis* s, const char* text, bool null) { return return_string(s, text ? text : "", null); }

// An object reference of the class, never null: an empty one when there is no instance.
long return_reference(obthis* s, unsigned short type, OB_RTINST* instance)
{
    OT_DATA_NODE node = {reinterpret_cast<unsigned long>(instance), kFlagsApart, type};
    ot_set_return_val(s, &node);
    return 1;
}

// Writes an inline number into an object's field, keeping the field's width.
void set_number_field(OB_RTINST* object, unsigned long field, long value)
{
    OT_DATA_NODE* node = nullptr;
    if (!object || object->getFieldAddress(field, &node) != 0 || !node)
        return;
    const unsigned short type = node->type;
    const bool narrow = type == OT_TYPE_INT || type == OT_TYPE_UINT || type == OT_TYPE_BOOL || type == OT_TYPE_CHAR;
    node->data = narrow ? static_cast<unsigned long>(value) & 0xFFFF : static_cast<unsigned long>(value);
    node->flags = narrow ? kFlagsShort : kFlagsLong;
}

void set_text_field(obthis* s, OB_RTINST* object, unsigned long field, const char* text)
{
    char* copy = new_result_text(s, strlen(text));
    if (!copy)
        return;
    std::strcpy(copy, text);
    OT_DATA_NODE value = {reinterpret_cast<unsigned long>(copy), kFlagsApart, OT_TYPE_STRING};
    if (object->setField(field, &value) != 0)
        qwstg_fee(s->storage, copy);
}

using Lookup = OB_RTINST*(QWAPI*)(obthis*, const char*, char**, long);

// FindClass, FindFunctionDefinition, FindType: the name, the optional library list copied item by
// item (a null item or one that is no string gives null), then the lookup.
long find_definition(obthis* s, unsigned long argc, Lookup lookup, unsigned short result_class)
{
    ArgData name = next_arg_data(s);
    std::vector<char*> libraries;
    bool refused = name.null;
    OT_DATA_NODE* list = argc > 1 ? ot_get_next_evaled_arg_no_convert(s) : nullptr;
    if (list && !refused) {
        OB_NARRAY* array = ot_node_is_array(list) && !ot_node_is_null(list)
                               ? static_cast<OB_NARRAY*>(ot_node_ptr(list))
                               : nullptr;
        const unsigned long count = array ? ot_array_num_items(s, array) : 0;
        refused = !array;
        for (unsigned long i = 1; i <= count && !refused; ++i) {
            OT_DATA_NODE* item = ob_array_item(s, array, i);
            const char* text = item && item->type == OT_TYPE_STRING && !ot_node_is_null(item)
                                   ? static_cast<const char*>(ot_get_valptr(s, item))
                                   : nullptr;
            char* owned = text ? static_cast<char*>(new_work(s, strlen(text) + 1)) : nullptr;
            if (!owned) {
                refused = true;
                break;
            }
            std::strcpy(owned, text);
            libraries.push_back(owned);
        }
    }
    OB_RTINST* found = nullptr;
    if (!refused)
        found = lookup(s, static_cast<const char*>(name.data), libraries.empty() ? nullptr : libraries.data(),
                       static_cast<long>(libraries.size()));
    for (char* library : libraries)
        free_work(s, library);
    release_arg(s, name);
    return return_object(s, result_class, found, found == nullptr);
}

}  // namespace

extern "C" {

long QWAPI FN_ObjectKindOfClass(unsigned short system_class)
{
    const auto* end = std::end(kObjectKinds);
    const auto* at = std::lower_bound(std::begin(kObjectKinds), end, system_class,
                                      [](const ObjectKind& k, unsigned short code) { return k.system_class < code; });
    return at != end && at->system_class == system_class ? at->kind : -1;
}

long QWAPI fnTypeOf(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    OB_RTINST* object = current_object(s);
    const long kind = object ? FN_ObjectKindOfClass(ob_get_obinst_system_class(s, object)) : -1;
    return return_enum(s, FN_OBJECT_KIND_ENUM, kind < 0 ? 0 : kind, kind < 0);
}

long QWAPI fnClassName(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    OT_DATA_NODE* node = ot_get_next_evaled_arg_no_convert(s);
    if (!node)
        return return_text(s, "", true);
    const bool null = ot_node_is_null(node);
    const char* name = "";
    if (ot_node_is_array(node)) {
        // an array: no class name
    } else if (!ot_type_is_class(node->type) || (node->flags & OT_FLAG_ENUM)) {
        name = ot_get_class_name(s, s->current_group, node->type);
        if (name && name[0] == '\x01')
            name = "";
    } else if (!null && (node->flags & OT_STYLE_MASK) == OT_STYLE_FLAGS(OT_STYLE_APART)) {
        auto* instance = static_cast<OB_RTINST*>(ot_node_ptr(node));
        if (instance)
            name = ob_get_obinst_class_name(s, instance);
        else
            rt_error(s, kErrNullObject);
    }
    const long answer = return_text(s, name, null);
    release(s, node);
    return answer;
}

long QWAPI fnObjClassName(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    OB_RTINST* object = current_object(s);
    return return_text(s, object ? ob_get_obinst_class_name(s, object) : "", object == nullptr);
}

long QWAPI fnGetApplication(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    // Before the application object exists the reference is empty.
    return return_reference(s, FN_APPLICATION_OBJECT_CLASS, FN_GetApplicationObInst(s));
}

long QWAPI fnGetParent(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    OB_RTINST* object = current_object(s);
    if (!object)
        return return_object(s, FN_ROOT_CLASS, nullptr, true);
    return return_reference(s, FN_ROOT_CLASS, ob_get_parent_obinst(s, object));
}

long QWAPI fnSetActionCode(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    OB_RTINST* object = current_object(s);
    int code_null = 0;
    const long code = ot_get_longarg(s, &code_null);
    if (!object || code_null)
        return return_null_with(s, OT_TYPE_INT, static_cast<unsigned short>(-1));
    const unsigned short system_class = ob_get_obinst_system_class(s, object);
    if (system_class == FN_GRID_CONTROL_CLASS || system_class == FN_DATA_STORE_CLASS ||
        system_class == FN_GRID_CHILD_CLASS) {
        // The grid's window (a nested grid has no control record, only its window); a data store
        // made without a window is found by its grid instance, as its notifications find their
        // return code, so that its events refuse through SetActionCode as a windowed store's do.
        HWND window = FN_RFGetHandle(s, object);
        void* grid = window ? nullptr : ob_get_underlying_object(s, object);
        if (!window && !grid)
            return return_int(s, -1, false);
        return return_int(s, FN_RFSetRC(window, code, grid) >= 0 ? 1 : -1, false);
    }
    FN_RUNTIME_REC* record = s->window_record;
    if (!record || !FN_GetApplicationObInst(s))
        return return_int(s, -1, false);
    set_number_field(record->message_object, kMessageProcessedField, 1);
    set_number_field(record->message_object, kMessageReturnField, code);
    return return_int(s, 1, false);
}

long QWAPI fnDrag(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    OB_RTINST* object = current_object(s);
    int mode_null = 0;
    const long mode = ot_get_simple_intarg(s, &mode_null);
    if (!object)
        return return_int(s, 0, true);
    const unsigned short system_class = ob_get_obinst_system_class(s, object);
    if (system_class == FN_OLE_CONTROL_CLASS || system_class == FN_ACTIVEX_CONTROL_CLASS) {
        const auto ole_drag = builtins_values_hooks().ole_drag;
        return return_int(s, ole_drag ? ole_drag(s, object) : kNoControlSite, false);
    }
    if (mode_null)
        return return_int(s, -1, false);
    return return_int(s, FN_DragControl(s, object, mode), false);
}

long QWAPI fnRuntimeErrorCreate(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    OB_RTINST* object = current_object(s);
    if (object) {
        const unsigned long saved = s->flags;
        s->flags |= OB_FLAG_RAW_ERRORS;
        RT_ERROR_LOCATION location = {};
        rt_error_location(s, &location);
        set_text_field(s, object, kErrorWindowField, location.window ? location.window : "");
        set_text_field(s, object, kErrorObjectField, location.object ? location.object : "");
        set_text_field(s, object, kErrorRoutineField, location.routine ? location.routine : "");
        set_number_field(object, kErrorLineField, static_cast<long>(location.line));
        s->flags = saved;
    }
    ot_no_return_val(s);
    return 1;
}

long QWAPI fnFindClass(obthis* s, unsigned long argc)
{
    return s ? find_definition(s, argc, ob_class_definition_from_name, FN_CLASS_DEFINITION_CLASS) : 0;
}

long QWAPI fnFindFunctionDefinition(obthis* s, unsigned long argc)
{
    return s ? find_definition(s, argc, ob_script_definition_from_name, FN_SCRIPT_DEFINITION_CLASS) : 0;
}

long QWAPI fnFindType(obthis* s, unsigned long argc)
{
    return s ? find_definition(s, argc, ob_type_definition_from_name, FN_TYPE_DEFINITION_CLASS) : 0;
}

}  // extern "C"
