// The client definitions of an input form: one script block per column with the client column
// object (its conversion, type check, validation and message functions), followed by the client
// definitions of the column objects and computed fields that show or depend on the column (their
// display and edit formats, code tables and dependency links). Each object is defined once per
// page; the client mark of its dependency record says it was.
// Relies on the HTML renderer's section registry, the tag writers and the expression functions.
#include "grid/web/web.h"

#include <string.h>

#include "grid/data/data.h"
#include "grid/expr/eval/eval.h"
#include "grid/view/view.h"

namespace qw::grid::web {

namespace {

constexpr uint32_t kEditRequired = 0x00080000u;
constexpr uint32_t kEditNilIsNull = 0x00100000u;
constexpr uint32_t kEditValidateCode = 0x00400000u;
constexpr uint32_t kEditCodeTable = 0x00800000u;
constexpr uint32_t kEditAutoSelect = 0x20000000u;
constexpr uint32_t kListRequired = 0x00400000u;
constexpr uint32_t kMaskRequired = 0x80000000u;
constexpr uint32_t kMaskUseFormat = 0x04000000u;

struct TypeNames {
    const char* sections[2];
    const char* conversion;
    const char* check;
};

TypeNames namesOf(int type)
{
    switch (type) {
    case RF_COLTYPE_CHAR:
        return {{"StringManagement", "RF_FormatString"}, "RF_StringParse", "RF_IsString"};
    case RF_COLTYPE_NUMBER:
    case RF_COLTYPE_DECIMAL:
    case RF_COLTYPE_REAL:
        return {{"NumberManagement", "RF_FormatNumber"}, "RF_FloatParse", "RF_IsNumber"};
    case RF_COLTYPE_LONG:
        return {{"NumberManagement", "RF_FormatNumber"}, "RF_IntParse", "RF_IsNumber"};
    case RF_COLTYPE_ULONG:
        return {{"NumberManagement", "RF_FormatNumber"}, "RF_IntParse", "RF_IsNonNegativeNumber"};
    case RF_COLTYPE_DATETIME:
    case RF_COLTYPE_TIMESTAMP:
        return {{"DatetimeManagement", nullptr}, "RF_DatetimeParse", "RF_IsDatetime"};
    case RF_COLTYPE_DATE:
        return {{"DatetimeManagement", nullptr}, "RF_DateParse", "RF_IsDate"};
    case RF_COLTYPE_TIME:
        return {{"DatetimeManagement", nullptr}, "RF_TimeParse", "RF_IsTime"};
    default:
        return {{nullptr, nullptr}, "null", "null"};
    }
}

struct FormatRule {
    const char* function;
    const char* defaultFormat; /* quoted, or null */
    bool generalCheck;
    int mode; /* the compile mode of a computed field's expression */
};

FormatRule columnRule(int type)
{
    switch (type) {
    case RF_COLTYPE_NUMBER:
    case RF_COLTYPE_DECIMAL:
    case RF_COLTYPE_REAL:
    case RF_COLTYPE_LONG:
    case RF_COLTYPE_ULONG:
        return {"RF_FormatNumber", nullptr, true, 0};
    case RF_COLTYPE_DATETIME:
    case RF_COLTYPE_TIMESTAMP:
        return {"RF_FormatDate", "\"[SHORTDATE] [TIME]\"", false, 0};
    case RF_COLTYPE_DATE:
        return {"RF_FormatDate", "\"[SHORTDATE]\"", false, 0};
    case RF_COLTYPE_TIME:
        return {"RF_FormatDate", "\"[TIME]\"", false, 0};
    default:
        return {"RF_FormatString", nullptr, true, 0};
    }
}

FormatRule computeRule(uint16_t root)
{
    switch (root) {
    case RF_ROOT_BOOLEAN:
        return {"RF_FormatString", nullptr, true, 0};
    case RF_ROOT_NUMBER:
    case RF_ROOT_INTEGER:
        return {"RF_FormatNumber", nullptr, true, 2};
    case RF_ROOT_STRING:
    case RF_ROOT_BITMAP:
    case RF_ROOT_STRING_CONST:
    case RF_ROOT_FORMAT:
        return {"RF_FormatString", nullptr, true, 1};
    case RF_ROOT_DATE:
        return {"RF_FormatDate", "\"[SHORTDATE]\"", false, 5};
    case RF_ROOT_TIME:
        return {"RF_FormatDate", "\"[TIME]\"", false, 5};
    case RF_ROOT_DATETIME:
        return {"RF_FormatDate", "\"[SHORTDATE] [TIME]\"", false, 5};
    default:
        return {nullptr, nullptr, false, 0};
    }
}

RF_OBJECT_CACHE* cacheOf(RF_INSTANCE* g, RF_GOB* o)
{
    if (!o->size_cache)
        rfSlideListGet(g, o);
    return static_cast<RF_OBJECT_CACHE*>(o->size_cache);
}

bool marked(RF_GOB* o)
{
    auto* cache = static_cast<RF_OBJECT_CACHE*>(o->size_cache);
    return cache && (cache->flags & RF_OCACHE_CLIENT_MARK);
}

bool isNull(const std::string& s) { return _stricmp(s.c_str(), "null") == 0; }

// The text of a format that is a constant: one without an expression, or whose expression is a
// string constant (a format given as plain text); null for a format computed from the row.
const char* constantFormat(const RF_ATTR_VALUE* attr)
{
    if (!attr)
        return nullptr;
    if (!attr->expr)
        return attr->constant_text ? attr->constant_text : attr->text ? attr->text : "";
    if (attr->expr->code != RF_CONST_STRING)
        return nullptr;
    const RF_EXPR_STRING* s = reinterpret_cast<const RF_EXPR_STRCONST*>(attr->expr)->string;
    return s ? s->text : "";
}

// Whether a column object shows the column.
bool shown(const RF_COLUMN& column, int c)
{
    for (shlist_node* n = column.objects ? column.objects->first : nullptr; n; n = n->next) {
        const auto* o = static_cast<const RF_GOB*>(n->data);
        if (o && o->kind == RF_KIND_COLUMN && o->part && static_cast<const RF_GOB_COLUMN*>(o->part)->column == c)
            return true;
    }
    return false;
}

// A text as a double-quoted script literal.
std::string scriptLiteral(const char* text)
{
    RF_HTML_SCRATCH b;
    rfHtmlBufAppendChar(&b.b, '"');
    rfScriptEscape(&b.b, text ? text : "");
    rfHtmlBufAppendChar(&b.b, '"');
    return b.text();
}

}  // namespace

bool CrfHTMLRenderer::RowCarries(int c) const
{
    RF_INSTANCE* owner = rfDataOwner(instance);
    const RF_DEFINITION* d = owner->definition;
    if (c < 1 || c >= d->column_limit)
        return false;
    if (clientColumns.count(c) || shown(d->columns[c], c))
        return true;
    for (int k = 0; d->keys && k < d->keys->count; ++k)
        if (d->keys->columns[k] == c)
            return true;
    return false;
}

void CrfHTMLRenderer::BuildColumnScript(RF_HTML_BUFFER* buffer, int c)
{
    RF_DEFINITION* d = instance->definition;
    if (c < 1 || c >= d->column_limit || !tags())
        return;
    const RF_COLUMN& column = d->columns[c];
    buffer->length = 0;
    if (buffer->text)
        buffer->text[0] = 0;
    const TypeNames names = namesOf(column.coltype);
    for (const char* section : names.sections)
        if (section)
            EmitSection(buffer, section);
    const char* name = column.name ? column.name : "";
    std::string validate, message;
    // A column no object shows is never validated on the page: its rule's columns stay on the server.
    recordClientColumns = shown(column, c);
    WriteExprFunction(buffer, name, "validate", column.validation, 0, &validate);
    WriteExprFunction(buffer, name, "validateMsg", column.validation_msg, 1, &message);
    recordClientColumns = true;
    const std::string display = column.object && column.object->name ? "'" + std::string(column.object->name) + "'"
                                                                     : std::string("null");
    args.Set(-1, c, nullptr);
    Expand("ColumnCreation", buffer);
    const std::string call = "'" + std::string(name) + "'," + names.conversion + "," + names.check + "," +
                             validate + "," + message + ",null," + display + ");\r\n";
    rfHtmlBufAppendStr(buffer, call.c_str());
    if (column.objects)
        for (shlist_node* n = column.objects->first; n; n = n->next) {
            auto* o = static_cast<RF_GOB*>(n->data);
            if (!o)
                continue;
            if (o->kind == RF_KIND_COLUMN)
                DefineColumns(buffer, c, o);
            else if (o->kind == RF_KIND_COMPUTE)
                DefineComputes(buffer, c, o);
        }
    tags()->WriteScript(buffer->text ? buffer->text : "");
}

void CrfHTMLRenderer::DefineColumns(RF_HTML_BUFFER* buffer, int c, RF_GOB* o)
{
    auto* part = static_cast<RF_GOB_COLUMN*>(o->part);
    if (!part)
        return;
    if (!marked(o)) {
        RF_DEFINITION* d = instance->definition;
        const uint32_t flags = part->edit_flags;
        const uint32_t kind = flags & RF_EDIT_KIND_MASK;
        std::string function = "null", displayFormat = "null", editFormat = "null";
        if (context->clientFormatting) {
            const int type = part->column >= 1 && part->column < d->column_limit ? d->columns[part->column].coltype
                                                                                 : 0;
            const FormatRule rule = columnRule(type);
            auto formatOf = [&](RF_ATTR_VALUE* attr, const char* role) {
                std::string out = "null";
                if (const char* text = constantFormat(attr)) {
                    out = scriptLiteral(text);
                } else if (attr) {
                    WriteExprFunction(buffer, o->name ? o->name : "", role, reinterpret_cast<RF_EXPR_NODE*>(attr),
                                      3, &out);
                }
                if (out == "null")
                    out = rule.defaultFormat ? rule.defaultFormat : "null";
                if (rule.generalCheck && _stricmp(out.c_str(), "\"[general]\"") == 0)
                    out = "null";
                return out;
            };
            if (kind == RF_EDIT_EDITMASK)
                editFormat = formatOf(part->edit.mask, "editformat");
            else if (kind == RF_EDIT_EDIT)
                editFormat = formatOf(part->edit.format, "editformat");
            else
                editFormat = formatOf(nullptr, "editformat");
            if (kind != RF_EDIT_EDITMASK || (flags & kMaskUseFormat))
                displayFormat = formatOf(o->format, "dispformat");
            else
                displayFormat = editFormat;
            if (!isNull(displayFormat) || !isNull(editFormat)) {
                function = rule.function;
                EmitSection(buffer, rule.function);
            }
        }
        args.Set(-1, part->column, o->name);
        args.numbers[0] = part->row_in_detail;
        args.numbers[1] = RegionNumber(o);
        args.text = function.c_str();
        args.displayFormat = displayFormat.c_str();
        args.editFormat = editFormat.c_str();
        args.booleans[0] = (kind == RF_EDIT_EDIT && (flags & kEditRequired)) ||
                           ((kind == RF_EDIT_DDLB || kind == RF_EDIT_DDRF) && (flags & kListRequired)) ||
                           (kind == RF_EDIT_EDITMASK && (flags & kMaskRequired));
        if (kind == RF_EDIT_EDIT) {
            args.autoSelect = (flags & kEditAutoSelect) ? 1 : 0;
            args.booleans[1] = (flags & kEditNilIsNull) ? 1 : 0;
            args.booleans[2] = part->edit.focus_rectangle;
        } else if (kind == RF_EDIT_EDITMASK) {
            args.autoSelect = 1;
            args.booleans[2] = part->edit.focus_rectangle;
        }
        Expand("DefineColumnGob", buffer);
        if (kind == RF_EDIT_EDIT && (flags & kEditCodeTable)) {
            EmitSection(buffer, "RF_ShowCodeTableDisplayValue");
            const int tableColumn = o->name ? rfColumnNumberByName(instance, o->name) : 0;
            const RF_CODE_TABLE* table = tableColumn >= 1 && tableColumn < d->column_limit
                                             ? d->columns[tableColumn].code_table
                                             : nullptr;
            for (uint16_t i = 0; table && i < table->count; ++i) {
                // The entries are texts of the grid's author: double-quoted literals, never script.
                const std::string display = scriptLiteral(table->entries[i].display);
                const std::string data = scriptLiteral(table->entries[i].data);
                args.Set(-1, part->column, o->name);
                args.numbers[0] = i;
                args.displayFormat = display.c_str();
                args.editFormat = data.c_str();
                Expand("ColumnClassDisplayAndDataValues", buffer);
            }
            args.Set(-1, part->column, o->name);
            args.displayFormat = (flags & kEditValidateCode) ? "RF_IsValidDisplayOrDataValue" : "null";
            Expand("CodeTableFunctions", buffer);
        }
        if (RF_OBJECT_CACHE* cache = cacheOf(instance, o))
            cache->flags |= RF_OCACHE_CLIENT_MARK;
    }
    args.Set(-1, c, o->name);
    Expand("DependentColumn", buffer);
}

void CrfHTMLRenderer::DefineComputes(RF_HTML_BUFFER* buffer, int c, RF_GOB* o)
{
    if (!context->clientComputedFields)
        return;
    auto* part = static_cast<RF_GOB_COMPUTE*>(o->part);
    if (!marked(o)) {
        if (!part || !part->expression)
            return;
        const FormatRule rule = computeRule(part->expression->code);
        std::string function;
        WriteExprFunction(buffer, o->name ? o->name : "", "compute", part->expression, rule.mode, &function);
        if (function == "null")
            return;
        std::string format = "null", displayFormat = "null";
        if (context->clientFormatting) {
            RF_ATTR_VALUE* attr = o->format;
            if (const char* text = constantFormat(attr)) {
                displayFormat = scriptLiteral(text);
            } else if (attr) {
                WriteExprFunction(buffer, o->name ? o->name : "", "dispformat",
                                  reinterpret_cast<RF_EXPR_NODE*>(attr), 3, &displayFormat);
            }
            if (displayFormat == "null")
                displayFormat = rule.defaultFormat ? rule.defaultFormat : "null";
            if (rule.generalCheck && _stricmp(displayFormat.c_str(), "\"[general]\"") == 0)
                displayFormat = "null";
            if (!isNull(displayFormat) && rule.function) {
                format = rule.function;
                EmitSection(buffer, rule.function);
            }
        }
        args.Set(-1, -1, o->name);
        args.numbers[1] = RegionNumber(o);
        args.body = function.c_str();
        args.text = format.c_str();
        args.displayFormat = displayFormat.c_str();
        Expand("DefineComputeGob", buffer);
        if (RF_OBJECT_CACHE* cache = cacheOf(instance, o))
            cache->flags |= RF_OCACHE_CLIENT_MARK;
    }
    if (marked(o)) {
        args.Set(-1, c, o->name);
        Expand("DependentCompute", buffer);
    }
}

}  // namespace qw::grid::web
