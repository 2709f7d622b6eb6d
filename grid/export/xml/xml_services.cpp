// Small services of the XML export: the shared names' count, the export template of a grid,
// metadata file names, root-name and band-marker tests, controls by name, the default encoding and
// code pages, qualified names, ISO dates, and the rows and groups the renderers walk.
// Relies on the grid's export settings chain (grid/export), its name index (grid/model), its rows
// (grid/data) and its expression evaluation (grid/expr/eval).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "database/dbi/dbi.h"
#include "grid/export/xml/xml_internal.h"

namespace qw::grid::xml {
namespace {

/* The null code of a described column that allows nulls. */
constexpr int32_t kNullsAllowed = 20;

LONG g_pool_count = 0;
std::string g_default_locale;

// The value of a numeric setting that may be an expression.
std::string evaluated(RF_INSTANCE* grid, const std::string& expression)
{
    // The evaluator is given eval_row plus one, so an eval_row of 0 asks for row 1.
    char* text = rfDescribeEvaluate(grid, expression.c_str(), grid->eval_row + 1);
    std::string out = text ? text : "";
    // The text belongs to the grid's storage and is given back there once it has been copied; a
    // null result becomes an empty string.
    if (text)
        qwstg_fee(grid->stg, text);
    return out;
}

}  // namespace

// Each acquire needs one release, as the template parser does in its constructor and destructor.
// The first one sets the locale name from the ANSI code page, for example ".1252".
long rfXMLPoolAcquire()
{
    if (g_pool_count == 0) {
        char name[16];
        snprintf(name, sizeof name, ".%u", GetACP());
        g_default_locale = name;
    }
    return InterlockedIncrement(&g_pool_count);
}

void rfXMLPoolRelease()
{
    if (InterlockedDecrement(&g_pool_count) == 0)
        g_default_locale.clear();
}

const std::string& rfXMLDefaultLocale()
{
    // Covers callers that hold no pool reference, or that come after the last release has cleared
    // the name.
    if (g_default_locale.empty()) {
        char name[16];
        snprintf(name, sizeof name, ".%u", GetACP());
        g_default_locale = name;
    }
    return g_default_locale;
}

// A null value, a failed read and a null text all become an empty string, so callers need just one
// test for "not set".
std::string rfText(StringValue* value)
{
    const char* text = nullptr;
    if (value && SUCCEEDED(value->GetText(&text)) && text)
        return text;
    return {};
}

// Strips blanks only; tabs and line breaks stay. For "  a b " the bounds end at 2 and 5, which
// gives "a b". The second loop stops at a, so a text of blanks alone gives an empty string.
std::string rfTrimBlanks(const std::string& text)
{
    size_t a = 0, b = text.size();
    while (a < b && text[a] == ' ')
        ++a;
    while (b > a && text[b - 1] == ' ')
        --b;
    return text.substr(a, b - a);
}

IRF_DataTemplateList* rfXMLGetExportTemplateList(RF_INSTANCE* grid)
{
    if (!grid || !grid->definition)
        return nullptr;
    IRF_DataTemplateList* head = rfExportChain(grid->definition);
    return head ? head->FindById(0) : nullptr;
}

IRF_ExportDataXMLTemplate* rfXMLFindExportTemplate(RF_INSTANCE* grid)
{
    IRF_DataTemplateList* list = rfXMLGetExportTemplateList(grid);
    if (!list)
        return nullptr;
    std::string name = rfText(list->GetUseTemplate());
    // An expression that is set replaces the fixed name entirely. If it evaluates to an empty
    // text, no template is found, and the fixed name is not tried again.
    if (StringValue* expression = list->GetUseTemplateExpression(); expression && !rfText(expression).empty())
        name = evaluated(grid, rfText(expression));
    if (name.empty())
        return nullptr;
    for (IRF_ExportDataXMLTemplate* t = list->GetFirstTemplate(); t;) {
        if (rfText(t->GetName()) == name)
            return t;
        IRF_ExportDataXMLTemplate* next = nullptr;
        t->GetNext(&next);
        t = next;
    }
    return nullptr;
}

std::string rfXMLMetadataFileName(const std::string& file, long type)
{
    std::string base = file;
    const size_t dot = base.rfind('.');
    if (dot != std::string::npos)
        base.erase(dot);
    if (base.size() > 259)
        base.erase(259);
    // "orders.xml" becomes "orders.xsd" for type 1 and "orders.dtd" for type 2; with another type
    // the name is left without an extension.
    if (type == 1)
        base += ".xsd";
    else if (type == 2)
        base += ".dtd";
    return base;
}

// Leaves the judgement to the document object: the name is valid if a scratch document can be
// created with it as its root.
bool rfXMLIsValidRootName(const std::string& name)
{
    if (name.empty())
        return false;
    CrfXML scratch;
    Node root;
    return scratch.CreateDocument("", name, name, "", "", &root) >= 0 && root;
}

// The name alone is not enough: a band attribute with some other value counts as ordinary data and
// is declared and exported as such.
bool rfXMLIsBandMarker(const std::string& name, const std::string& value)
{
    return name == kBand && (value == kGroup || value == kDetail);
}

RF_GOB* rfXMLFindControl(RF_INSTANCE* grid, const std::string& name)
{
    if (!grid || !grid->name_index)
        return nullptr;
    std::string key = rfTrimBlanks(name);
    if (key.empty())
        return nullptr;
    // The key is lowered before the search, so controls are found whatever the case of the name in
    // the template. The column lookups by name compare case exactly.
    for (char& c : key)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    auto* entry = static_cast<RF_NAME_ENTRY*>(shhash_search(grid->name_index, key.c_str()));
    return entry ? entry->object : nullptr;
}

// Returns an empty list whenever the source can't be described, and callers then fall back on the
// grid's own column types. The statement is prepared and described but not executed.
RF_XML_SOURCE_DESCRIPTION rfXMLDescribeSource(RF_INSTANCE* grid)
{
    RF_XML_SOURCE_DESCRIPTION out;
    RF_DEFINITION* def = grid ? grid->definition : nullptr;
    DBI_SESSION* s = def ? def->app_session : nullptr;
    if (!s || def->source_kind != RF_SOURCE_RETRIEVE || !def->select || !*def->select)
        return out;
    /* the statement as the database sees it; an argument stands as a null for the description */
    std::string text;
    for (const char* p = def->select; *p; ++p) {
        // The byte 1 marks the place of an argument. NULL keeps the statement complete without
        // needing a value for it.
        if (*p == '\x01')
            text += "NULL";
        else
            text += *p;
    }
    /* on a cursor session of its own, so that nothing the connection has open is disturbed */
    DBI_SESSION* cursor = nullptr;
    DBI_RFCursorConnect(s, &cursor);
    if (!cursor)
        return out;
    if (cursor->status == 0) {
        DBI_Prepare(cursor, text.c_str(), 0);
        shlist* columns = nullptr;
        if (cursor->status == 0)
            DBI_Describe(cursor, 0, &columns);
        if (cursor->status == 0 && cursor->columns)
            for (shlist_node* n = cursor->columns->first; n; n = n->next) {
                const auto* c = static_cast<const DBI_COLUMN*>(n->data);
                // Names are copied into the result because the column list belongs to the cursor,
                // which is disconnected before the return.
                out.push_back(RF_XML_SOURCE_COLUMN{c->name ? c->name : "", c->type, c->nulls});
            }
        DBI_Cancel(cursor);
    }
    DBI_Disconnect(cursor);
    return out;
}

// Links a control to its described column by position, not by name. Null means that the control
// shows no fetched column or that the description is too short.
const RF_XML_SOURCE_COLUMN* rfXMLSourceColumnOfControl(RF_INSTANCE* grid, const RF_XML_SOURCE_DESCRIPTION& source,
                                                       RF_GOB* control)
{
    if (!grid || !grid->definition || !control || source.empty())
        return nullptr;
    int column = 0;
    if (control->kind == RF_KIND_COLUMN && control->part)
        column = static_cast<RF_GOB_COLUMN*>(control->part)->column;
    else if (control->kind == RF_KIND_TABLEBLOB && control->part)
        column = static_cast<RF_GOB_TABLEBLOB*>(control->part)->column;
    const RF_DEFINITION* def = grid->definition;
    if (column < 1 || column >= def->column_limit)
        return nullptr;
    /* the SELECT's columns are the fetched ones, in the grid's order */
    auto fetched = [](const RF_COLUMN& c) {
        return !c.compute && c.coltype != RF_COLTYPE_BLOB && c.coltype != RF_COLTYPE_BLOB_UNTYPED &&
               !(c.flags & RF_COLF_DESTROYED);
    };
    if (!fetched(def->columns[column]))
        return nullptr;
    size_t index = 0;
    // Counts the fetched columns ahead of this one. If columns 1 and 3 are fetched and 2 is
    // computed, column 3 gets index 1, the second entry of the description.
    for (int c = 1; c < column; ++c)
        index += fetched(def->columns[c]) ? 1 : 0;
    return index < source.size() ? &source[index] : nullptr;
}

const RF_XML_SOURCE_COLUMN* rfXMLSourceColumnByName(const RF_XML_SOURCE_DESCRIPTION& source, const std::string& name)
{
    const std::string key = rfTrimBlanks(name);
    for (const RF_XML_SOURCE_COLUMN& c : source)
        if (!key.empty() && c.name == key)
            return &c;
    return nullptr;
}

// The control's column takes precedence; the name is tried only when the value leads to no
// described column. An unknown column counts as not nullable.
bool rfXMLSourceNullable(RF_INSTANCE* grid, const RF_XML_SOURCE_DESCRIPTION& source, const std::string& value)
{
    if (source.empty())
        return false;
    const RF_XML_SOURCE_COLUMN* c = rfXMLSourceColumnOfControl(grid, source, rfXMLFindControl(grid, value));
    if (!c)
        c = rfXMLSourceColumnByName(source, value);
    return c && c->nulls == kNullsAllowed;
}

bool rfIsDoubleByteCodePage()
{
    CPINFO info = {};
    // Tests for exactly 2, so a code page with longer characters, such as UTF-8, does not count as
    // double-byte.
    return GetCPInfo(CP_ACP, &info) && info.MaxCharSize == 2;
}

// UTF-8 stands unless the system runs on a double-byte code page whose registry entry names a
// charset. BodyCharset is preferred, and WebCharset is read if it is absent or not a string.
std::string rfXMLDefaultEncoding()
{
    if (!rfIsDoubleByteCodePage())
        return "UTF-8";
    char key[64];
    snprintf(key, sizeof key, "MIME\\Database\\Codepage\\%u", GetACP());
    HKEY h = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key, 0, KEY_READ, &h) != ERROR_SUCCESS)
        return "UTF-8";
    char value[1024];
    std::string out = "UTF-8";
    for (const char* name : {"BodyCharset", "WebCharset"}) {
        // One byte is held back for the terminator, because a registry string may be stored
        // without one. The size is set anew for each query, since the call overwrites it.
        DWORD size = sizeof value - 1, type = 0;
        if (RegQueryValueExA(h, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS &&
            type == REG_SZ) {
            value[size < sizeof value ? size : sizeof value - 1] = '\0';
            out = value;
            break;
        }
    }
    RegCloseKey(h);
    return out;
}

unsigned rfCodePageOfCharset(int charset)
{
    CHARSETINFO info = {};
    // With TCI_SRCCHARSET the function takes the charset number itself in the pointer argument,
    // hence the cast instead of an address.
    if (!TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<INT_PTR>(charset)), &info, TCI_SRCCHARSET))
        return 0;
    return info.ciACP;
}

int rfControlFontCharset(RF_INSTANCE* grid, RF_GOB* object)
{
    if (!object || !object->font || !object->font->charset)
        return 0;
    switch (object->kind) {
    case RF_KIND_COLUMN:
    case RF_KIND_TEXT:
    case RF_KIND_COMPUTE:
    case RF_KIND_BUTTON:
    case RF_KIND_GROUPBOX:
        return rfEvalNumericAttr(grid, object->font->charset);
    default:
        return 0;
    }
}

// Joins the parts with a colon only when both are there: "xs" and "int" give "xs:int". If either
// is empty, the other is returned alone, without a stray colon.
std::string rfXMLQualifiedName(const std::string& prefix, const std::string& name)
{
    if (!prefix.empty() && !name.empty())
        return prefix + ":" + name;
    return prefix.empty() ? name : prefix;
}

bool rfXMLFormatDate(const PSH_TIME* t, std::string* out)
{
    if (!t || t->year == PSH_TIME_NO_DATE)
        return false;
    char text[32];
    // The month is stored from 0 and the year as an offset from the base, so month 0 and day 5
    // print as "-01-05" after the year.
    snprintf(text, sizeof text, "%4.4d-%2.2d-%2.2d", t->year + PSH_TIME_YEAR_BASE, t->month + 1, t->day);
    *out = text;
    return true;
}

bool rfXMLFormatDateTime(const PSH_TIME* t, bool with_t, std::string* out)
{
    if (!t || t->year == PSH_TIME_NO_DATE)
        return false;
    // A value without a time part is written as a plain date, even when the caller asked for the T
    // separator.
    if (t->hour == PSH_TIME_NO_TIME)
        return rfXMLFormatDate(t, out);
    char text[64];
    const char sep = with_t ? 'T' : ' ';
    // The fraction appears only when it is not zero, padded to six digits: 1500 microseconds print
    // as ".001500". Without the padding the value would read as a larger fraction.
    if (t->usec)
        snprintf(text, sizeof text, "%4.4d-%2.2d-%2.2d%c%2.2d:%2.2d:%2.2d.%6.6ld", t->year + PSH_TIME_YEAR_BASE,
                 t->month + 1, t->day, sep, t->hour, t->minute, t->second, static_cast<long>(t->usec));
    else
        snprintf(text, sizeof text, "%4.4d-%2.2d-%2.2d%c%2.2d:%2.2d:%2.2d", t->year + PSH_TIME_YEAR_BASE,
                 t->month + 1, t->day, sep, t->hour, t->minute, t->second);
    *out = text;
    return true;
}

RF_DEFINITION* rfXMLRowSource(RF_INSTANCE* grid) { return grid ? rfEvalContext(grid, 0).source : nullptr; }

int32_t rfXMLRowCount(RF_INSTANCE* grid)
{
    RF_DEFINITION* source = rfXMLRowSource(grid);
    return source ? source->buffers[RF_PRIMARY].count : 0;
}

// Returns the level of the group starting at this row plus one, so that 0 can mean "no group
// starts here". A break at level 0 gives 1. Rows out of range also give 0.
int rfXMLGroupStartLevel(RF_INSTANCE* grid, int32_t row)
{
    RF_DEFINITION* source = rfXMLRowSource(grid);
    if (!source || row < 0 || row >= source->buffers[RF_PRIMARY].count)
        return 0;
    RF_ROW_HEADER* h = rfRowHeader(source->buffers[RF_PRIMARY].rows[row]);
    RF_LINE_RECORD* line = h && h->lines ? h->lines[grid->definition->line_record_index] : nullptr;
    auto* b = line ? static_cast<const RF_GROUP_BREAK*>(line->group_break) : nullptr;
    return b && b->starts ? b->starts->level + 1 : 0;
}

int rfXMLGroupCount(RF_INSTANCE* grid)
{
    int n = 0;
    for (RF_GROUP* g = grid ? grid->groups : nullptr; g; g = g->next)
        ++n;
    return n;
}

// Columns count from 1, which leaves 0 free for "not found"; resolveType uses the result directly
// as a condition. The first column of the name wins.
int rfXMLColumnByName(RF_INSTANCE* grid, const std::string& name)
{
    RF_DEFINITION* def = grid ? grid->definition : nullptr;
    if (!def || name.empty())
        return 0;
    for (int c = 1; c < def->column_limit; ++c)
        if (def->columns[c].name && name == def->columns[c].name)
            return c;
    return 0;
}

}  // namespace qw::grid::xml

extern "C" long QWAPI rfXMLGetDefaultEncoding(StringValue** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // C callers can't receive a C++ exception, so whatever is thrown becomes an error code. The
    // output was set to null beforehand and is defined on this path too.
    try {
        return CreateString(qw::grid::xml::rfXMLDefaultEncoding().c_str(), out);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}
