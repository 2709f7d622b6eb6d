// String(value [, mask]) and FN_FormatData: the display text of a simple value through the
// display masks of the values (numbers, dates and times, texts), with the default mask of each
// type, the null text of a mask, blobs as their text, and the "address" mask that copies the text
// at an address an external function answered. Relies on the frame, the display formats
// (values/formats.h) and the process's memory map (VirtualQuery) for the address guard.
#include "builtins/values/builtins.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "diagnostics/ide/ide.h"
#include "values/formats.h"
#include "values/values.h"

namespace {

using namespace qw::builtins;

constexpr int kMaskBlockSize = 512;   // a compiled mask
constexpr int kFormatBufferSize = 512;
constexpr size_t kAddressTextMax = 32767;
constexpr char kAddressMask[] = "address";
constexpr char kTrue[] = "true";
constexpr char kFalse[] = "false";
constexpr char kNullText[] = "null";

constexpr char kGeneralMask[] = "[GENERAL]";
constexpr char kDateMask[] = "[SHORTDATE]";
constexpr char kTimeMask[] = "[TIME]";
constexpr char kDateTimeMask[] = "[SHORTDATE] [TIME]";

enum class Kind { None, Number, Decimal, Longlong, Text, Boolean, Time, Blob };

Kind kind_of(unsigned short type)
{
    switch (type) {
    case OT_TYPE_INT:
    case OT_TYPE_LONG:
    case OT_TYPE_REAL:
    case OT_TYPE_DOUBLE:
    case OT_TYPE_UINT:
    case OT_TYPE_ULONG:
        return Kind::Number;
    case OT_TYPE_DEC:
        return Kind::Decimal;
    case OT_TYPE_LONGLONG:
        return Kind::Longlong;
    case OT_TYPE_STRING:
        return Kind::Text;
    case OT_TYPE_BOOL:
        return Kind::Boolean;
    case OT_TYPE_DATE:
    case OT_TYPE_TIME:
    case OT_TYPE_DATETIME:
        return Kind::Time;
    case OT_TYPE_BLOB:
        return Kind::Blob;
    default:
        return Kind::None;
    }
}

const char* default_mask(unsigned short type)
{
    switch (type) {
    case OT_TYPE_DATE:
        return kDateMask;
    case OT_TYPE_TIME:
        return kTimeMask;
    case OT_TYPE_DATETIME:
        return kDateTimeMask;
    default:
        return kGeneralMask;
    }
}

// A compiled mask in its 512-byte zeroed block: empty when the mask does not compile.
class CompiledMask {
public:
    CompiledMask(Kind kind, const char* mask)
    {
        std::memset(block_, 0, sizeof block_);
        int answer = SHFORMAT_INVALID;
        if (kind == Kind::Number || kind == Kind::Decimal || kind == Kind::Longlong)
            answer = shformatCmplNumericMask(block_, mask, kMaskBlockSize);
        else if (kind == Kind::Time)
            answer = shformatCmplDateTimeMask(block_, mask, kMaskBlockSize);
        else if (kind == Kind::Text || kind == Kind::Boolean)
            answer = shformatCmplStringMask(block_, mask, kMaskBlockSize);
        ok_ = answer == SHFORMAT_OK;
    }
    bool ok() const { return ok_; }
    const void* get() const { return block_; }

private:
    unsigned char block_[kMaskBlockSize];
    bool ok_ = false;
};

// The record a date-time value is formatted from: no date fields at all read as 1900-01-01, a
// time part out of range as 00:00:00.
PSH_TIME formattable(const PSH_TIME& value)
{
    PSH_TIME t = value;
    if (t.year == 0 && t.month == 0 && t.day == 0)
        t.day = 1;
    if (t.hour > 23 || t.minute > 59 || t.second > 59 || t.usec < 0 || t.usec > 999999) {
        t.hour = t.minute = t.second = 0;
        t.usec = 0;
    }
    return t;
}

// The readable bytes from an address, at most max: committed pages that are neither guard nor
// no-access pages, so that a bad address reads nothing instead of faulting.
size_t readable_span(const void* address, size_t max)
{
    size_t span = 0;
    const char* at = static_cast<const char*>(address);
    while (span < max) {
        MEMORY_BASIC_INFORMATION info;
        if (VirtualQuery(at + span, &info, sizeof info) != sizeof info || info.State != MEM_COMMIT)
            break;
        const DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                               PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
        if (!(info.Protect & readable) || (info.Protect & (PAGE_GUARD | PAGE_NOACCESS)))
            break;
        const size_t region_left =
            static_cast<const char*>(info.BaseAddress) + info.RegionSize - (at + span);
        span += region_left;
    }
    return span < max ? span : max;
}

// The text at an address, up to 32767 bytes, read only where readable.
char* text_at(obthis* s, unsigned long address)
{
    const char* p = reinterpret_cast<const char*>(address);
    const size_t span = address ? readable_span(p, kAddressTextMax) : 0;
    const void* zero = span ? std::memchr(p, 0, span) : nullptr;
    const size_t length = zero ? static_cast<const char*>(zero) - p : span;
    char* text = new_result_text(s, length);
    if (text && length)
        std::memcpy(text, p, length);
    return text;
}

// Formats a non-blob value of a kind with the mask into out (kFormatBufferSize bytes for the
// fixed kinds; texts size their own buffer). Answers false when the mask does not compile.
char* format_value(obthis* s, OT_DATA_NODE* node, Kind kind, const char* mask, bool null)
{
    CompiledMask compiled(kind, mask);
    if (!compiled.ok())
        return new_result_text(s, 0);
    const int is_null = null ? 1 : 0;
    if (kind == Kind::Text || kind == Kind::Boolean) {
        const char* text = null ? "" : kind == Kind::Boolean ? (node->data & 0xFFFF ? kTrue : kFalse)
                                                            : static_cast<const char*>(ot_get_valptr(s, node));
        if (!text)
            text = "";
        const unsigned short size = static_cast<unsigned short>(strlen(mask) + strlen(text) + 10);
        char* out = static_cast<char*>(new_work(s, size));
        if (!out)
            return new_result_text(s, 0);
        shformatString(out, size, compiled.get(), text, is_null);
        char* result = new_result_text(s, strlen(out));
        if (result)
            std::strcpy(result, out);
        free_work(s, out);
        return result;
    }
    char out[kFormatBufferSize] = "";
    switch (kind) {
    case Kind::Number:
        shformatDouble(out, sizeof out, compiled.get(), null ? 0.0 : ot_get_double_value(s, node), is_null);
        break;
    case Kind::Decimal:
        shformatDecimal(out, sizeof out, compiled.get(),
                        null ? nullptr : static_cast<const PSH_DEC*>(ot_get_valptr(s, node)), is_null);
        break;
    case Kind::Longlong: {
        const int64_t value = null ? 0 : ot_get_longlong_value(s, node);
        shformatLonglong(out, sizeof out, compiled.get(), &value, is_null);
        break;
    }
    case Kind::Time: {
        PSH_TIME t = {};
        if (!null)
            if (const void* p = ot_get_valptr(s, node))
                std::memcpy(&t, p, sizeof t);
        t = formattable(t);
        shformatDateTime(out, sizeof out, compiled.get(), &t, is_null);
        break;
    }
    default:
        break;
    }
    char* result = new_result_text(s, strlen(out));
    if (result)
        std::strcpy(result, out);
    return result;
}

bool is_address_mask(const char* mask) { return mask && lstrcmpiA(mask, kAddressMask) == 0; }

bool takes_address(unsigned short type)
{
    return kind_of(type) == Kind::Number || type == OT_TYPE_LONGLONG;
}

}  // namespace

extern "C" {

long QWAPI fnString(obthis* s, unsigned long argc)
{
    if (!s)
        return 0;
    OT_DATA_NODE* node = ot_get_next_evaled_arg(s);
    const bool has_mask = argc >= 2;
    ArgData mask_arg = has_mask ? next_arg_data(s) : ArgData{nullptr, nullptr, false};
    const bool mask_null = has_mask && mask_arg.null;
    const char* mask = static_cast<const char*>(mask_arg.data);
    const bool value_null = !node || ot_node_is_null(node);
    const unsigned short type = node ? node->type : static_cast<unsigned short>(OT_TYPE_VOID);
    const Kind kind = node && !ot_node_is_array(node) ? kind_of(type) : Kind::None;
    char* text = nullptr;
    bool null = false;
    if (mask_null || (value_null && !has_mask) || (value_null && (kind == Kind::Blob || ot_type_is_class(type)))) {
        null = true;
    } else if (!value_null && is_address_mask(mask) && takes_address(type)) {
        if (refused_in_secured_session(s, "String")) {
            release_arg(s, mask_arg);
            release(s, node);
            return 0;
        }
        text = text_at(s, static_cast<unsigned long>(ot_get_longlong_value(s, node)));
    } else if (kind == Kind::Blob) {
        text = blob_text(s, ot_get_valptr(s, node));
    } else if (kind == Kind::Text && !value_null && (!mask || !*mask)) {
        const char* value = static_cast<const char*>(ot_get_valptr(s, node));
        text = new_result_text(s, value ? strlen(value) : 0);
        if (text && value)
            std::strcpy(text, value);
    } else if (kind == Kind::Boolean && !value_null && (!mask || !*mask)) {
        const char* value = node->data & 0xFFFF ? kTrue : kFalse;
        if ((text = new_result_text(s, strlen(value))))
            std::strcpy(text, value);
    } else if (kind != Kind::None) {
        text = format_value(s, node, kind, mask && *mask ? mask : default_mask(type), value_null);
    } else if (!value_null && ot_type_is_class(type) && !ot_node_is_array(node) && !(node->flags & OT_FLAG_ENUM)) {
        // An OLE object shows its automation object's default property.
        auto* object = static_cast<OB_RTINST*>(ot_node_ptr(node));
        const auto value_string = builtins_values_hooks().ole_value_string;
        if (object && value_string && ob_get_obinst_system_class(s, object) == FN_OLE_OBJECT_CLASS)
            text = value_string(s, object);
    }
    release_arg(s, mask_arg);
    release(s, node);
    return return_owned_string(s, text, null);
}

long QWAPI FN_FormatData(obthis* s, OT_DATA_NODE* node, char* buffer, long length)
{
    if (!buffer || length < 1)
        return 0;
    buffer[0] = 0;
    if (!s || !node)
        return 0;
    const size_t size = static_cast<size_t>(length);
    auto put = [&](const char* text) {
        const size_t n = strlen(text) < size - 1 ? strlen(text) : size - 1;
        std::memcpy(buffer, text, n);
        buffer[n] = 0;
    };
    if (ot_node_is_null(node)) {
        put(kNullText);
        return 1;
    }
    if (ot_node_is_array(node))
        return 0;
    char fixed[kFormatBufferSize] = "";
    switch (node->type) {
    case OT_TYPE_INT:
        std::snprintf(fixed, sizeof fixed, "%i", static_cast<int>(static_cast<short>(node->data)));
        break;
    case OT_TYPE_LONG:
        std::snprintf(fixed, sizeof fixed, "%li", static_cast<long>(node->data));
        break;
    case OT_TYPE_UINT:
        std::snprintf(fixed, sizeof fixed, "%u", static_cast<unsigned>(node->data & 0xFFFF));
        break;
    case OT_TYPE_ULONG:
        std::snprintf(fixed, sizeof fixed, "%lu", node->data);
        break;
    case OT_TYPE_LONGLONG:
        std::snprintf(fixed, sizeof fixed, "%lld", ot_get_longlong_value(s, node));
        break;
    case OT_TYPE_CHAR:
        std::snprintf(fixed, sizeof fixed, "%c", static_cast<char>(node->data));
        break;
    case OT_TYPE_BOOL:
        std::strcpy(fixed, node->data & 0xFFFF ? kTrue : kFalse);
        break;
    case OT_TYPE_STRING: {
        const char* text = static_cast<const char*>(ot_get_valptr(s, node));
        put(text ? text : "");
        return 1;
    }
    case OT_TYPE_REAL:
    case OT_TYPE_DOUBLE:
    case OT_TYPE_DEC:
    case OT_TYPE_DATE:
    case OT_TYPE_TIME:
    case OT_TYPE_DATETIME: {
        char* text = format_value(s, node, kind_of(node->type), default_mask(node->type), false);
        put(text ? text : "");
        give_back(s, text);
        return 1;
    }
    default:
        return 0;
    }
    put(fixed);
    return 1;
}

}  // extern "C"
