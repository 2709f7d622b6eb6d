// The value object: a typed value over a private copy of a value node of a component session's
// runtime, with its typed getters and setters, Assign and Clone. The getters and setters move
// data between the node and the data objects by copying records; the node's data lives in the
// runtime's value pool and is freed through the interpreter.
#include <string.h>

#include "diagnostics/ide/ide.h"
#include "sessions/component/runtime_objects.h"

namespace qw::component {
namespace {

constexpr unsigned short kStyleMask = OT_STYLE_MASK;
constexpr unsigned short kApart = OT_STYLE_FLAGS(OT_STYLE_APART);
constexpr unsigned short kDecimalModifiers = OT_FLAG_MODIFIER_MASK;  // the five flag bits 0x3E
constexpr unsigned short kRootClass = 0x4060;                          // QuillObject
constexpr unsigned long kRealNullBits = 0x7CF0BDC2;                    // the float 1e37
constexpr float kRealNull = 1e37f;
constexpr double kDoubleNull = 1e37;

// A new value of each kind: its simple type, data word and flags word. Codes 2 and above 20
// make no value.
struct NewValue {
    bool made;
    unsigned short type;
    unsigned long data;
    unsigned short flags;
};
constexpr NewValue kNewValues[] = {
    {true, OT_TYPE_ANY, 0, 0x0D01},             // 0 none: a null any
    {true, OT_TYPE_ANY, 0, 0x0D01},             // 1 any
    {false, 0, 0, 0},                           // 2 the VM's type 19
    {true, OT_TYPE_CHAR, 255, 0x0501},          // 3 char
    {true, OT_TYPE_INT, 0xFFFF, 0x0501},        // 4 int
    {true, OT_TYPE_UINT, 0xFFFF, 0x0501},       // 5 uint
    {true, OT_TYPE_INT, 0x7FFF, 0x0501},        // 6 short
    {true, OT_TYPE_UINT, 0xFFFF, 0x0501},       // 7 unsigned short
    {true, OT_TYPE_LONG, 0x7FFFFFFF, 0x1D01},   // 8 long
    {true, OT_TYPE_ULONG, 0xFFFFFFFF, 0x1D01},  // 9 unsigned long
    {true, OT_TYPE_DEC, 0, 0x0D01},             // 10 decimal
    {true, OT_TYPE_REAL, kRealNullBits, 0x0901},// 11 real
    {true, OT_TYPE_DOUBLE, 0, 0x0D01},          // 12 double
    {true, OT_TYPE_BOOL, 0, 0x0500},            // 13 boolean, not null
    {true, OT_TYPE_DATE, 0, 0x0D01},            // 14 date
    {true, OT_TYPE_TIME, 0, 0x0D01},            // 15 time
    {true, OT_TYPE_DATETIME, 0, 0x0D01},        // 16 datetime
    {true, OT_TYPE_STRING, 0, 0x0D01},          // 17 string
    {true, OT_TYPE_BLOB, 0, 0x0D01},            // 18 blob
    {true, kRootClass, 0, 0x0D01},              // 19 object
    {true, OT_TYPE_ANY, 0, 0x2D01},             // 20 array of any
};

// The code GetType reports for each simple type (0: a type the API cannot express).
constexpr long kCodeOfSimpleType[OT_SIMPLE_TYPE_COUNT] = {
    0,                     // void
    QWI_TYPE_INT,          // int
    QWI_TYPE_LONG,         // long
    QWI_TYPE_REAL,         // real
    QWI_TYPE_DOUBLE,       // double
    QWI_TYPE_DECIMAL,      // decimal
    QWI_TYPE_STRING,       // string
    QWI_TYPE_BOOLEAN,      // boolean
    QWI_TYPE_ANY,          // any
    QWI_TYPE_UINT,         // uint
    QWI_TYPE_ULONG,        // ulong
    QWI_TYPE_BLOB,         // blob
    QWI_TYPE_DATE,         // date
    QWI_TYPE_TIME,         // time
    QWI_TYPE_DATETIME,     // datetime
    0, 0, 0,               // cursor, dbproc, basic type
    QWI_TYPE_CHAR,         // char
    QWI_TYPE_VM19,         // object handle
    0,                     // longlong
};

bool holds_object(const OT_DATA_NODE& n)
{
    return n.type >= OT_CLASS_SYSTEM && (n.flags & kStyleMask) == kApart && (n.flags & OT_PASS_MASK) != OT_PASS_BYREF;
}

long code_of(const OT_DATA_NODE& n)
{
    if (n.flags & OT_FLAG_ARRAY)
        return QWI_TYPE_ARRAY;
    if (holds_object(n))
        return QWI_TYPE_OBJECT;
    return n.type < OT_SIMPLE_TYPE_COUNT ? kCodeOfSimpleType[n.type] : 0;
}

// The node a designating node (both mark bits set) refers to; the node itself otherwise.
const OT_DATA_NODE* resolved(obthis* vm, const OT_DATA_NODE* node)
{
    if ((node->flags & OT_PASS_MASK) != OT_PASS_MASK)
        return node;
    const auto* pack = static_cast<const OT_REFPAK*>(ot_node_ptr(node));
    if (!pack || !pack->target)
        return nullptr;
    switch (pack->kind) {
    case OT_REFPAK_SIMPLE:
        return static_cast<const OT_DATA_NODE*>(pack->target);
    case OT_REFPAK_FIELD:
        return ot_get_field_lv(vm, static_cast<OB_RTINST*>(pack->target), pack->field);
    case OT_REFPAK_FIELD_ITEM:
        return ot_get_field_item_lv(vm, static_cast<OB_RTINST*>(pack->target), pack->field, pack->item);
    default:
        return nullptr;
    }
}

class Value final : public Object<Value, Count::Plain, QWIValue, QWIValueRuntime> {
public:
    Value(QWISession* session, obthis* vm) : session_(session), vm_(vm) {}
    ~Value()
    {
        if (!vm_)
            return;
        if (counted_)
            ob_clear_instance_ref(vm_, &node_.data);
        else
            rtDataFree(vm_, &node_);
    }
    bool built() const { return ok_; }
    void* face(const QWIID& id)
    {
        if (same_id(&id, QWIID_QWIValue))
            return primary();
        if (same_id(&id, QWIID_QWIValueRuntime))
            return static_cast<QWIValueRuntime*>(this);
        return nullptr;
    }
    // Made as a new null value of a kind, or over a deep copy of a node.
    void make(const NewValue& v)
    {
        node_.data = v.data;
        node_.flags = v.flags;
        node_.type = v.type;
        ok_ = true;
    }
    void copy_of(const OT_DATA_NODE* node)
    {
        const OT_DATA_NODE* from = resolved(vm_, node);
        if (!from)
            return;
        if (holds_object(*from) && !(from->flags & (OT_FLAG_NULL | OT_FLAG_ARRAY)) && from->data) {
            // The value holds a reference of its own: an object the routine made and answered
            // (a definition's script object, say) has no other holder once its call ends.
            OB_RTINST* instance = static_cast<OB_RTINST*>(ot_node_ptr(from));
            node_.data = from->data;
            node_.flags = from->flags;
            node_.type = from->type;
            ob_insert_inst_ref_dbg(vm_, instance, &node_.data, "qwgruni2", 3454);
            counted_ = true;
            ok_ = true;
            return;
        }
        rtDataCopy(vm_, &node_, from, 1);
        ok_ = true;
    }

    QWRESULT QWAPI IsNull(long* out) override
    {
        if (!out)
            return QWRESULT_FAIL;
        *out = null() ? 1 : 0;
        return QWRESULT_OK;
    }
    QWRESULT QWAPI SetNull(long flag) override
    {
        if (flag) {
            if (holds_object(node_) && !null() && node_.data && counted_) {
                ob_clear_instance_ref(vm_, &node_.data);
                counted_ = false;
            }
            node_.flags |= OT_FLAG_NULL;
        } else {
            node_.flags &= static_cast<unsigned short>(~OT_FLAG_NULL);
        }
        return QWRESULT_OK;
    }
    QWRESULT QWAPI GetType(long* out) override
    {
        if (!out)
            return QWRESULT_FAIL;
        *out = code_of(node_);
        return QWRESULT_OK;
    }

    // ---- the number getters: a null value of any type answers the sentinel
    QWRESULT QWAPI GetChar(char* out) override
    {
        return number(out, static_cast<char>(-1), OT_TYPE_CHAR, [&] { return static_cast<char>(node_.data); });
    }
    QWRESULT QWAPI GetInt(long* out) override
    {
        return number(out, 0x7FFFFFFFL, OT_TYPE_INT, [&] { return long(static_cast<short>(node_.data)); });
    }
    QWRESULT QWAPI GetUInt(unsigned long* out) override
    {
        return number(out, 0xFFFFFFFFul, OT_TYPE_UINT,
                      [&] { return static_cast<unsigned long>(long(static_cast<short>(node_.data))); });
    }
    QWRESULT QWAPI GetShort(short* out) override
    {
        return number(out, short(0x7FFF), OT_TYPE_INT, [&] { return static_cast<short>(node_.data); });
    }
    QWRESULT QWAPI GetUShort(unsigned short* out) override
    {
        return number(out, static_cast<unsigned short>(0xFFFF), OT_TYPE_UINT,
                      [&] { return static_cast<unsigned short>(node_.data); });
    }
    QWRESULT QWAPI GetLong(long* out) override
    {
        return number(out, 0x7FFFFFFFL, OT_TYPE_LONG, [&] { return static_cast<long>(node_.data); });
    }
    QWRESULT QWAPI GetULong(unsigned long* out) override
    {
        return number(out, 0xFFFFFFFFul, OT_TYPE_ULONG, [&] { return node_.data; });
    }
    QWRESULT QWAPI GetReal(float* out) override
    {
        return number(out, kRealNull, OT_TYPE_REAL, [&] {
            float f;
            memcpy(&f, &node_.data, sizeof f);
            return f;
        });
    }
    QWRESULT QWAPI GetDouble(double* out) override
    {
        return number(out, kDoubleNull, OT_TYPE_DOUBLE, [&] {
            const double* d = static_cast<const double*>(ot_node_ptr(&node_));
            return d ? *d : 0.0;
        });
    }
    QWRESULT QWAPI GetBoolean(long* out) override
    {
        if (!out || array() || null() || (node_.type != OT_TYPE_BOOL && node_.type != OT_TYPE_INT))
            return QWRESULT_FAIL;
        if (node_.type == OT_TYPE_BOOL)
            *out = static_cast<short>(node_.data);
        else
            *out = static_cast<short>(node_.data) != 0 ? 1 : 0;
        return QWRESULT_OK;
    }

    // ---- the object getters: the type first; a null value gives an object without data
    QWRESULT QWAPI GetDecimal(QWIDecimal** out) override
    {
        if (!typed(out, OT_TYPE_DEC))
            return QWRESULT_FAIL;
        return new_decimal(static_cast<const PSH_DEC*>(data()), out);
    }
    QWRESULT QWAPI GetDate(QWIDate** out) override
    {
        if (!typed(out, OT_TYPE_DATE))
            return QWRESULT_FAIL;
        return new_date(static_cast<const PSH_TIME*>(data()), out);
    }
    QWRESULT QWAPI GetTime(QWITime** out) override
    {
        if (!typed(out, OT_TYPE_TIME))
            return QWRESULT_FAIL;
        return new_time(static_cast<const PSH_TIME*>(data()), out);
    }
    QWRESULT QWAPI GetDateTime(QWIDateTime** out) override
    {
        if (!typed(out, OT_TYPE_DATETIME))
            return QWRESULT_FAIL;
        return new_datetime(static_cast<const PSH_TIME*>(data()), out);
    }
    QWRESULT QWAPI GetString(QWIString** out) override
    {
        if (!typed(out, OT_TYPE_STRING))
            return QWRESULT_FAIL;
        return new_string(static_cast<const char*>(data()), out);
    }
    QWRESULT QWAPI GetBlob(QWIBlob** out) override
    {
        if (!typed(out, OT_TYPE_BLOB))
            return QWRESULT_FAIL;
        return new_blob_from_record(data(), out);
    }
    QWRESULT QWAPI GetObjectValue(QWIInstance** out) override
    {
        if (!out || array() || !holds_object(node_) || null() || !node_.data)
            return QWRESULT_FAIL;
        Ref<QWISessionRuntime> face = query<QWISessionRuntime>(session_.get(), QWIID_QWISessionRuntime);
        if (!face)
            return QWRESULT_FAIL;
        return face->CreateInstanceFor(static_cast<OB_RTINST*>(ot_node_ptr(&node_)), out);
    }
    QWRESULT QWAPI GetArray(QWIArray** out) override
    {
        if (!out || !array())
            return QWRESULT_FAIL;
        return new_array_over(&node_, session_.get(), out);
    }

    // ---- the setters: the current type is checked before anything is allocated
    QWRESULT QWAPI SetChar(char value) override
    {
        return inline16(OT_TYPE_CHAR, static_cast<unsigned char>(value), false);
    }
    QWRESULT QWAPI SetInt(long value) override { return inline16(OT_TYPE_INT, static_cast<unsigned short>(value), false); }
    QWRESULT QWAPI SetUInt(unsigned long value) override
    {
        return inline16(OT_TYPE_UINT, static_cast<unsigned short>(value), false);
    }
    QWRESULT QWAPI SetShort(short value) override
    {
        return inline16(OT_TYPE_INT, static_cast<unsigned short>(value), false);
    }
    QWRESULT QWAPI SetUShort(unsigned short value) override { return inline16(OT_TYPE_UINT, value, false); }
    QWRESULT QWAPI SetLong(long value) override
    {
        if (!settable(OT_TYPE_LONG))
            return QWRESULT_FAIL;
        store(static_cast<unsigned long>(value), OT_FLAGS_INLINE32, OT_TYPE_LONG);
        return QWRESULT_OK;
    }
    QWRESULT QWAPI SetULong(unsigned long value) override
    {
        if (!settable(OT_TYPE_ULONG))
            return QWRESULT_FAIL;
        store(value, OT_FLAGS_INLINE32, OT_TYPE_ULONG);
        return QWRESULT_OK;
    }
    QWRESULT QWAPI SetReal(float value) override
    {
        if (!settable(OT_TYPE_REAL))
            return QWRESULT_FAIL;
        unsigned long bits;
        memcpy(&bits, &value, sizeof bits);
        store(bits, OT_FLAGS_REAL, OT_TYPE_REAL);
        return QWRESULT_OK;
    }
    // Answers 1 on success.
    QWRESULT QWAPI SetDouble(double value) override
    {
        if (!settable(OT_TYPE_DOUBLE))
            return QWRESULT_FAIL;
        double* copy = ob_alloc_double(vm_);
        if (!copy)
            return QWRESULT_FAIL;
        *copy = value;
        store(reinterpret_cast<unsigned long>(copy), OT_FLAGS_APART, OT_TYPE_DOUBLE);
        return 1;
    }
    QWRESULT QWAPI SetBoolean(long value) override
    {
        if (array() || (node_.type != OT_TYPE_BOOL && node_.type != OT_TYPE_ANY && node_.type != OT_TYPE_INT))
            return QWRESULT_FAIL;
        store(value ? 1u : 0u, OT_FLAGS_INLINE16, node_.type == OT_TYPE_INT ? OT_TYPE_INT : OT_TYPE_BOOL);
        return QWRESULT_OK;
    }
    QWRESULT QWAPI SetDecimal(QWIDecimal* value) override
    {
        const PSH_DEC* record = nullptr;
        if (!settable(OT_TYPE_DEC) || !decimal_record(value, &record))
            return QWRESULT_FAIL;
        if (!record) {
            store(0, OT_FLAGS_APART | OT_FLAG_NULL | kDecimalModifiers, OT_TYPE_DEC);
            return QWRESULT_OK;
        }
        PSH_DEC* copy = ob_alloc_dec(vm_);
        if (!copy)
            return QWRESULT_FAIL;
        *copy = *record;
        store(reinterpret_cast<unsigned long>(copy), OT_FLAGS_APART | kDecimalModifiers, OT_TYPE_DEC);
        return QWRESULT_OK;
    }
    QWRESULT QWAPI SetDate(QWIDate* value) override { return set_time_record(value, OT_TYPE_DATE, date_record); }
    QWRESULT QWAPI SetTime(QWITime* value) override { return set_time_record(value, OT_TYPE_TIME, time_record); }
    QWRESULT QWAPI SetDateTime(QWIDateTime* value) override
    {
        return set_time_record(value, OT_TYPE_DATETIME, datetime_record);
    }
    QWRESULT QWAPI SetString(QWIString* value) override
    {
        if (!settable(OT_TYPE_STRING) || !value)
            return QWRESULT_FAIL;
        const char* text = text_of(value);
        if (!text) {
            store(0, OT_FLAGS_APART | OT_FLAG_NULL, OT_TYPE_STRING);
            return QWRESULT_OK;
        }
        size_t length = strlen(text);
        char* copy = ob_alloc_string(vm_, static_cast<unsigned long>(length + 1));
        if (!copy)
            return QWRESULT_FAIL;
        memcpy(copy, text, length + 1);
        store(reinterpret_cast<unsigned long>(copy), OT_FLAGS_APART, OT_TYPE_STRING);
        return QWRESULT_OK;
    }
    QWRESULT QWAPI SetBlob(QWIBlob* value) override
    {
        const unsigned char* record = nullptr;
        if (!settable(OT_TYPE_BLOB) || !blob_record(value, &record))
            return QWRESULT_FAIL;
        if (!record) {
            store(0, OT_FLAGS_APART | OT_FLAG_NULL, OT_TYPE_BLOB);
            return QWRESULT_OK;
        }
        unsigned long length;
        memcpy(&length, record, sizeof length);
        void* copy = ob_alloc_blob(vm_, length);
        if (!copy)
            return QWRESULT_FAIL;
        memcpy(copy, record, OB_BLOB_COUNT_SIZE + size_t(length));
        store(reinterpret_cast<unsigned long>(copy), OT_FLAGS_APART, OT_TYPE_BLOB);
        return QWRESULT_OK;
    }
    QWRESULT QWAPI SetObject(QWIInstance* value) override;
    QWRESULT QWAPI SetArray(QWIArray* value) override
    {
        if (!value || !array())
            return QWRESULT_FAIL;
        OT_DATA_NODE* source = node_of_array(value);
        if (!source) {
            store(0, OT_FLAGS_ARRAY | OT_FLAG_NULL, node_.type);
            return QWRESULT_OK;
        }
        OT_DATA_NODE copy;
        rtDataCopy(vm_, &copy, source, 1);
        rtDataFree(vm_, &node_);
        node_ = copy;
        return QWRESULT_OK;
    }
    QWRESULT QWAPI Assign(QWIValue* other) override;
    QWRESULT QWAPI GetSession(QWISession** out) override
    {
        if (!out || !session_)
            return QWRESULT_FAIL;
        *out = session_.get();
        (*out)->AddRef();
        return QWRESULT_OK;
    }
    QWRESULT QWAPI Clone(QWIValue** out) override { return new_value_over(&node_, session_.get(), out); }
    QWRESULT QWAPI GetNode(OT_DATA_NODE** out) override
    {
        if (!out)
            return QWRESULT_FAIL;
        *out = &node_;
        return QWRESULT_OK;
    }

private:
    bool null() const { return (node_.flags & OT_FLAG_NULL) != 0; }
    bool array() const { return (node_.flags & OT_FLAG_ARRAY) != 0; }
    const void* data() const { return null() ? nullptr : ot_node_ptr(&node_); }
    template <class T, class Read>
    QWRESULT number(T* out, T sentinel, unsigned short type, Read read)
    {
        if (!out || array())
            return QWRESULT_FAIL;
        if (null()) {
            *out = sentinel;
            return QWRESULT_OK;
        }
        if (node_.type != type)
            return QWRESULT_FAIL;
        *out = read();
        return QWRESULT_OK;
    }
    template <class T>
    bool typed(T** out, unsigned short type) const
    {
        return out && !array() && node_.type == type;
    }
    // The setters accept their own type and any.
    bool settable(unsigned short type) const
    {
        return !array() && (node_.type == type || node_.type == OT_TYPE_ANY);
    }
    void store(unsigned long data, unsigned short flags, unsigned short type)
    {
        rtDataFree(vm_, &node_);
        node_.data = data;
        node_.flags = flags;
        node_.type = type;
    }
    QWRESULT inline16(unsigned short type, unsigned short value, bool)
    {
        if (!settable(type))
            return QWRESULT_FAIL;
        store(value, OT_FLAGS_INLINE16, type);
        return QWRESULT_OK;
    }
    QWRESULT set_time_record(QWIUnknown* value, unsigned short type, bool (*record_of)(QWIUnknown*, const PSH_TIME**))
    {
        const PSH_TIME* record = nullptr;
        if (!settable(type) || !record_of(value, &record))
            return QWRESULT_FAIL;
        if (!record) {
            store(0, OT_FLAGS_APART | OT_FLAG_NULL, type);
            return QWRESULT_OK;
        }
        PSH_TIME* copy = ob_alloc_time(vm_);
        if (!copy)
            return QWRESULT_FAIL;
        *copy = *record;
        store(reinterpret_cast<unsigned long>(copy), OT_FLAGS_APART, type);
        return QWRESULT_OK;
    }

    OT_DATA_NODE node_ = {0, OT_FLAGS_APART | OT_FLAG_NULL, OT_TYPE_ANY};
    Ref<QWISession> session_;
    obthis* vm_;
    bool ok_ = false;
    bool counted_ = false;  // the node's instance holds a reference entered by SetObject or a copy
};

// The other value's reading of this value's kind, then this value's setter.
QWRESULT QWAPI Value::Assign(QWIValue* other)
{
    if (!other)
        return QWRESULT_FAIL;
    long code = 0;
    GetType(&code);
    QWRESULT r = QWRESULT_FAIL;
    switch (code) {
    case QWI_TYPE_CHAR: {
        char v;
        if ((r = other->GetChar(&v)) >= 0)
            r = SetChar(v);
        break;
    }
    case QWI_TYPE_INT: {
        long v;
        if ((r = other->GetInt(&v)) >= 0)
            r = SetInt(v);
        break;
    }
    case QWI_TYPE_UINT: {
        unsigned long v;
        if ((r = other->GetUInt(&v)) >= 0)
            r = SetUInt(v);
        break;
    }
    case QWI_TYPE_LONG: {
        long v;
        if ((r = other->GetLong(&v)) >= 0)
            r = SetLong(v);
        break;
    }
    case QWI_TYPE_ULONG: {
        unsigned long v;
        if ((r = other->GetULong(&v)) >= 0)
            r = SetULong(v);
        break;
    }
    case QWI_TYPE_REAL: {
        float v;
        if ((r = other->GetReal(&v)) >= 0)
            r = SetReal(v);
        break;
    }
    case QWI_TYPE_DOUBLE: {
        double v;
        if ((r = other->GetDouble(&v)) >= 0)
            r = SetDouble(v);
        break;
    }
    case QWI_TYPE_BOOLEAN: {
        long v;
        if ((r = other->GetBoolean(&v)) >= 0)
            r = SetBoolean(v);
        break;
    }
#define QWI_ASSIGN_THROUGH(code, Type, getter, setter) \
    case code: {                                       \
        Ref<Type> v;                                   \
        if ((r = other->getter(v.put())) >= 0)         \
            r = setter(v.get());                       \
        break;                                         \
    }
        QWI_ASSIGN_THROUGH(QWI_TYPE_DECIMAL, QWIDecimal, GetDecimal, SetDecimal)
        QWI_ASSIGN_THROUGH(QWI_TYPE_DATE, QWIDate, GetDate, SetDate)
        QWI_ASSIGN_THROUGH(QWI_TYPE_TIME, QWITime, GetTime, SetTime)
        QWI_ASSIGN_THROUGH(QWI_TYPE_DATETIME, QWIDateTime, GetDateTime, SetDateTime)
        QWI_ASSIGN_THROUGH(QWI_TYPE_STRING, QWIString, GetString, SetString)
        QWI_ASSIGN_THROUGH(QWI_TYPE_BLOB, QWIBlob, GetBlob, SetBlob)
        QWI_ASSIGN_THROUGH(QWI_TYPE_OBJECT, QWIInstance, GetObjectValue, SetObject)
        QWI_ASSIGN_THROUGH(QWI_TYPE_ARRAY, QWIArray, GetArray, SetArray)
#undef QWI_ASSIGN_THROUGH
    case QWI_TYPE_NONE:
    case QWI_TYPE_ANY:
        store(0, OT_FLAGS_APART | OT_FLAG_NULL, OT_TYPE_ANY);
        return QWRESULT_FAIL;
    default:
        return QWRESULT_FAIL;
    }
    return r < 0 ? r : QWRESULT_OK;
}

// The instance must live in this value's runtime; its reference is counted for the node.
QWRESULT QWAPI Value::SetObject(QWIInstance* value)
{
    if (!value || array() || !holds_object(node_))
        return QWRESULT_FAIL;
    Ref<QWISession> theirs;
    if (value->GetSession(theirs.put()) < 0 || vm_session_of(theirs.get()) != vm_)
        return QWRESULT_FAIL;
    Ref<QWIInstanceRuntime> face = query<QWIInstanceRuntime>(value, QWIID_QWIInstanceRuntime);
    OB_RTINST* instance = nullptr;
    if (!face || face->GetInstance(&instance) < 0)
        return QWRESULT_FAIL;
    if (!null() && node_.data && counted_)
        ob_clear_instance_ref(vm_, &node_.data);
    counted_ = false;
    if (!instance) {
        node_.data = 0;
        node_.flags = OT_FLAGS_APART | OT_FLAG_NULL;
        node_.type = kRootClass;
        return QWRESULT_OK;
    }
    node_.data = reinterpret_cast<unsigned long>(instance);
    node_.flags = OT_FLAGS_APART;
    node_.type = static_cast<unsigned short>(ob_get_obinst_class_hndl(vm_, instance) >> 16);
    ob_insert_inst_ref_dbg(vm_, instance, &node_.data, "qwgruni2", 3453);
    counted_ = true;
    add_result_set_reference(vm_, instance);
    return QWRESULT_OK;
}

}  // namespace

QWRESULT new_value_over(const OT_DATA_NODE* node, QWISession* session, QWIValue** out)
{
    if (!out)
        return QWRESULT_FAIL;
    *out = nullptr;
    obthis* vm = vm_session_of(session);
    if (!node || !vm)
        return QWRESULT_FAIL;
    Value* value = new Value(session, vm);
    if (!value)
        return QWRESULT_FAIL;
    value->copy_of(node);
    if (!value->built()) {
        delete value;
        return QWRESULT_FAIL;
    }
    *out = value->primary();
    value->AddRef();
    return QWRESULT_OK;
}

OT_DATA_NODE* node_of_value(QWIUnknown* value)
{
    Ref<QWIValueRuntime> face = query<QWIValueRuntime>(value, QWIID_QWIValueRuntime);
    OT_DATA_NODE* node = nullptr;
    if (face)
        face->GetNode(&node);
    return node;
}

}  // namespace qw::component

using namespace qw::component;

extern "C" {

QWRESULT QWAPI CreateQWIValue(long type, QWISession* session, QWIValue** out)
{
    if (!out)
        return QWRESULT_FAIL;
    *out = nullptr;
    if (type < 0 || type > QWI_TYPE_ARRAY || !kNewValues[type].made || !session)
        return QWRESULT_FAIL;
    obthis* vm = vm_session_of(session);
    if (!vm)
        return QWRESULT_FAIL;
    Value* value = new Value(session, vm);
    if (!value)
        return QWRESULT_FAIL;
    value->make(kNewValues[type]);
    *out = value->primary();
    value->AddRef();
    return QWRESULT_OK;
}

QWRESULT QWAPI CreateQWIValueRuntime(const OT_DATA_NODE* node, QWISession* session, QWIValueRuntime** out)
{
    if (!out)
        return QWRESULT_FAIL;
    QWIValue* value = nullptr;
    QWRESULT r = new_value_over(node, session, &value);
    *out = nullptr;
    if (r < 0)
        return r;
    r = value->QueryInterface(&QWIID_QWIValueRuntime, reinterpret_cast<void**>(out));
    value->Release();
    return r;
}

}  // extern "C"
