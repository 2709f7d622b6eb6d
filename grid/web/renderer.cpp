// The HTML renderer's page: the row range of a page, the script block at its top (the submit form
// with the post-back fields, the client object's creation, the context text, the locale's formats
// and the column definitions of an input form), the data form, each row's client data, and the
// completion block after the form. Template sections that hold client functions are written once
// per page, or replaced by the client script file of their group.
// Relies on the generation context, the tag writers, the template arguments, the context writer
// and the locale masks of this folder.
#include "grid/web/web.h"

#include <stdio.h>
#include <string.h>

#include "grid/data/data.h"
#include "grid/expr/eval/eval.h"
#include "grid/view/view.h"

namespace qw::grid::web {

namespace {

constexpr const char* kNoSelfLink = "****** ERROR NO SELF LINK SPECIFIED! ******";

// The template sections of client functions and the script file group that may stand in for each.
enum Group { kCommon, kDate, kNumber, kString };
struct SectionGroup {
    const char* section;
    Group group;
};
// EmitSection looks names up here by exact match. A section that is not in the table has no script
// file to stand in for it, so its text goes into the page.
constexpr SectionGroup kSectionGroups[] = {
    {"RF_ShowCodeTableDisplayValue", kCommon},
    {"DatetimeManagement", kDate},
    {"RF_FormatDate", kDate},
    {"NumberManagement", kNumber},
    {"RF_FormatNumber", kNumber},
    {"StringManagement", kString},
    {"RF_FormatString", kString},
    {"RF_DatetimeCompare", kDate},
    {"CommonClass", kCommon},
    {"RF_Between", kCommon},
    {"RF_BetweenByFunc", kCommon},
    {"RF_In", kCommon},
    {"RF_InByFunc", kCommon},
    {"RF_DaysAfter", kDate},
    {"RF_SecondsAfter", kDate},
    {"RF_DatetimeToDate", kDate},
    {"RF_DatetimeToTime", kDate},
    {"RF_RelativeDate", kDate},
    {"RF_RelativeTime", kDate},
    {"RF_DateCompare", kDate},
    {"RF_TimeCompare", kDate},
    {"RF_DayNumber", kDate},
    {"RF_DayName", kDate},
    {"RF_Fact", kNumber},
    {"RF_Sign", kNumber},
    {"RF_Truncate", kNumber},
    {"RF_LeftTrim", kString},
    {"RF_RightTrim", kString},
    {"RF_ConvertLike", kString},
    {"RF_Fill", kString},
    {"RF_Mid", kString},
    {"RF_Replace", kString},
    {"RF_Right", kString},
    {"RF_Space", kString},
    {"RF_WordCap", kString},
};
static_assert(sizeof kSectionGroups / sizeof kSectionGroups[0] == 35, "35 client function sections");

// Clears only the client mark and keeps the other cache flags. An object without a size cache
// carries no mark, so it is passed over.
int32_t clearClientMark(RF_INSTANCE*, RF_GOB* object, void*)
{
    if (auto* cache = static_cast<RF_OBJECT_CACHE*>(object->size_cache))
        cache->flags &= static_cast<uint16_t>(~RF_OCACHE_CLIENT_MARK);
    return 0;
}

// Counts rows in the data owner's buffers, which need not be those of the grid passed in. Without
// an owner or a definition the count is 0.
int32_t bufferCount(RF_INSTANCE* g, int buffer)
{
    RF_INSTANCE* owner = rfDataOwner(g);
    return owner && owner->definition ? rfBufferRowCount(owner->definition, buffer) : 0;
}

}  // namespace

void rfHtmlClearClientMarks(RF_INSTANCE* grid) { rfForEachObject(grid, nullptr, clearClientMark, 0); }

// The form name is fixed here: object name "orders" gives "orders_dataForm", and a null context
// gives "Default_dataForm". A context made later in Begin does not change it.
CrfHTMLRenderer::CrfHTMLRenderer(CrfHTMLGenContext* c)
    : context(c), templateText(rfHtmlClientTemplate()), args(c),
      formName(std::string(c ? c->objectName : "Default") + "_dataForm")
{
}

// The renderer owns its context, whether it was handed to the constructor or made in Begin, so a
// caller must not delete it as well.
CrfHTMLRenderer::~CrfHTMLRenderer() { delete context; }

void CrfHTMLRenderer::Begin(RF_INSTANCE* grid)
{
    instance = grid;
    if (!context) {
        context = new (std::nothrow) CrfHTMLGenContext(grid);
        // The arguments were built with the null context, so they have to be given the new one
        // too.
        args.SetContext(context);
    }
}

// The end is exclusive. The range is also kept in firstRow and lastRow, which
// WriteControlCompletion writes out, so this has to run before EndDocument.
int32_t CrfHTMLRenderer::GetRowRange(int32_t* first, int32_t* end, int32_t* step)
{
    const int32_t rows = rfPrimaryRowCount(instance);
    *step = instance->rows_per_detail > 1 ? instance->rows_per_detail : 1;
    if (Web() && context->pageSize != 0) {
        firstRow = context->firstRowOnPage;
        // A page counts detail bands, not rows. With 3 rows per detail and a page size of 10, a
        // page starting at row 30 ends at 60; if the grid has only 50 rows, the end is cut to 50.
        lastRow = firstRow + *step * context->pageSize;
        if (lastRow > rows)
            lastRow = rows;
    } else if (InputForm() && context->firstRow != -1) {
        // In the context, -1 means "not set": without a first row the whole buffer is shown, and
        // without a last row the range runs to the end of the buffer.
        firstRow = context->firstRow;
        lastRow = context->lastRow != -1 ? context->lastRow : rows;
    } else {
        firstRow = 0;
        lastRow = rows;
    }
    *first = firstRow;
    *end = lastRow;
    // What this generation's page shows: a post-back from it may change these rows and no others.
    if (RF_HTMLGEN* state = instance->htmlgen) {
        state->page_shown_first = firstRow;
        state->page_shown_end = lastRow;
    }
    return lastRow;
}

void CrfHTMLRenderer::BeginDocument()
{
    // Done before the check for a tag writer, so marks from an earlier generation are dropped even
    // when nothing is written.
    rfHtmlClearClientMarks(instance);
    if (!tags())
        return;
    if (Web()) {
        // No row is current yet. WritePageScript evaluates the self link arguments against this
        // value, so it must be set first.
        currentRow = -1;
        if (Script())
            WritePageScript();
        // The handler returns false, so the browser does not submit the data form itself; posting
        // back is left to the submit form. That form is already closed inside WritePageScript,
        // since HTML forms cannot nest.
        if (!context->fourGLWeb)
            tags()->Form(formName.c_str(), "", "", " onSubmit=\"{return false;}\"");
    } else if (context->formAction) {
        // EndDocument tests the same condition to close this form, so the two must change
        // together.
        tags()->Form("", "POST", context->formAction, nullptr);
    }
}

void CrfHTMLRenderer::BeginRow(int32_t row, int pass)
{
    // Row 0 of an empty grid is no real row, so it is recorded as -1.
    currentRow = row == 0 && rfPrimaryRowCount(instance) == 0 ? -1 : row;
    bandPass = pass;
    // Client data is written on pass 0 only, so that a row rendered in several passes gets one
    // record.
    if (Web() && InputForm() && pass == 0 && tags()) {
        RF_HTML_SCRATCH script;
        BuildRowScript(&script.b, row);
        tags()->Span(nullptr, nullptr, nullptr);
        tags()->Script("JavaScript", nullptr);
        tags()->WriteScript(script.text());
        tags()->ScriptEnd();
        tags()->SpanEnd();
    }
}

void CrfHTMLRenderer::EndDocument(RF_HTML_BUFFER* out)
{
    if (!tags())
        return;
    if (Web()) {
        if (!context->fourGLWeb)
            tags()->FormEnd();
        // The completion script follows the end of the form, so the browser has parsed the form's
        // fields by the time it runs.
        if (Script())
            WriteControlCompletion();
    } else if (context->formAction) {
        tags()->FormEnd();
    }
    tags()->CopyTo(out);
}

// The section is filled from the shared args, so a caller must set those before calling.
void CrfHTMLRenderer::Expand(const char* section, RF_HTML_BUFFER* buffer)
{
    if (tags() && templateText)
        tags()->ExpandSection(templateText, section, &args, buffer);
}

void CrfHTMLRenderer::ScriptBlock(const char* section)
{
    tags()->Script("JavaScript", nullptr);
    Expand(section, nullptr);
    tags()->ScriptEnd();
}

void CrfHTMLRenderer::WritePageScript()
{
    CrfHTML32* t = tags();
    RF_INSTANCE* g = instance;
    // The args are shared by all sections. They are reset before each group of values so that
    // nothing set for one section shows up in the next.
    args.Set(-1, -1, nullptr);
    args.SetContext(context);
    context->IncludeUserJSFile(0);
    if (context->IncludeCommonJSFile(0) != 0) {
        t->Script("JavaScript", nullptr);
        Expand("CommonClassHeader", nullptr);
        Expand("CommonClass", nullptr);
        t->ScriptEnd();
    }
    const std::string name = context->objectName;
    if (!context->fourGLWeb) {
        // A null link and an empty one are treated alike: the error text becomes the form's
        // action, which makes the missing setting visible in the page.
        const char* self = context->selfLink && *context->selfLink ? context->selfLink : kNoSelfLink;
        t->Form((name + "_submitForm").c_str(), "POST", self, nullptr);
        for (const RF_LINK_ARG& a : rfHtmlLinkArgs(g, context->selfLinkArgs, currentRow)) {
            t->InputHidden(a.name.c_str(), a.isNull ? "NULL" : a.value.c_str(), nullptr, nullptr,
                           context->encodeSelfLinkArgs ? 1 : 0);
            t->NewLine();
        }
        // Field names carry the object name, as in "orders_action", so grids with different names
        // can share a page.
        t->InputHidden((name + "_action").c_str(), "none", nullptr, nullptr, 1);
        t->NewLine();
        t->InputHidden((name + "_context").c_str(), "", nullptr, nullptr, 1);
        t->NewLine();
        t->FormEnd();
    }

    t->Script("JavaScript", nullptr);
    args.Set(-1, -1, nullptr);
    args.numbers[0] = bufferCount(g, RF_PRIMARY);
    args.numbers[1] = bufferCount(g, RF_DELETE);
    args.numbers[2] = bufferCount(g, RF_FILTER);
    args.numbers[3] = rfOpModifiedCount(g);
    char* sort = rfDescribeGrid(g, "rowframe.table.sort");
    // The description is copied before its storage is given back to the grid's pool; only the copy
    // is used from here on.
    std::string sortText = sort ? sort : "";
    if (sort)
        qwstg_fee(g->stg, sort);
    // Strips one pair of enclosing quotes, so "name A" in quotes becomes name A. The length test
    // keeps a single quote character from counting as both ends.
    if (sortText.size() >= 2 && sortText.front() == '"' && sortText.back() == '"')
        sortText = sortText.substr(1, sortText.size() - 2);
    RF_HTML_SCRATCH sortEscaped;
    t->ScriptEncode(&sortEscaped.b, sortText.c_str());
    // The argument fields are general slots whose names do not describe their use here: action
    // carries the sort, body the HTML 4 flag and displayFormat the 4GL web flag.
    args.action = sortEscaped.text();
    args.body = context->html40 ? "true" : "false";
    args.displayFormat = context->fourGLWeb ? "true" : "false";
    Expand("ControlCreation", nullptr);

    RF_HTML_SCRATCH contextText, escaped;
    rfBuildContext(&contextText.b, g, context);
    // The context goes into script source, so it is escaped first. The assignment comes after
    // ControlCreation because it needs the client object.
    t->ScriptEncode(&escaped.b, contextText.text());
    args.Set(-1, -1, nullptr);
    args.action = escaped.text();
    Expand("AssignContext", nullptr);

    char shortDate[100] = {}, longDate[100] = {}, time[100] = {};
    rfHtmlDateMask(shortDate, 0);
    rfHtmlDateMask(longDate, 1);
    rfHtmlTimeMask(time);
    args.Set(-1, -1, nullptr);
    args.action = shortDate;
    args.body = longDate;
    args.displayFormat = time;
    Expand("IntlDateFormats", nullptr);

    char currency[100] = {}, negative[100] = {}, decimal[10] = {}, thousand[10] = {};
    rfHtmlCurrencyMask(currency);
    rfHtmlNegCurrencyMask(negative);
    // The separators come from the regional settings of the machine that generates the page, not
    // from the visitor's browser. A point and a comma are used where none is set.
    GetProfileStringA("intl", "sDecimal", ".", decimal, sizeof decimal);
    GetProfileStringA("intl", "sThousand", ",", thousand, sizeof thousand);
    args.Set(-1, -1, nullptr);
    args.action = currency;
    args.body = negative;
    args.displayFormat = decimal;
    args.editFormat = thousand;
    Expand("IntlNumberFormats", nullptr);
    t->ScriptEnd();

    if (InputForm()) {
        t->Script("JavaScript", nullptr);
        RF_DEFINITION* d = g->definition;
        for (int c = 1; c < d->column_limit; ++c) {
            RF_HTML_SCRATCH column;
            BuildColumnScript(&column.b, c);
        }
        t->ScriptEnd();
    }
    args.Set(-1, -1, nullptr);
}

// Writes the row range left by the last GetRowRange call.
void CrfHTMLRenderer::WriteControlCompletion()
{
    args.Set(-1, -1, nullptr);
    args.numbers[0] = firstRow;
    args.numbers[1] = lastRow;
    ScriptBlock("ControlCompletion");
}

// Each call takes the next number, so several layer forms on one page stay distinct.
void CrfHTMLRenderer::WriteLayerFormControl()
{
    args.Set(-1, -1, nullptr);
    args.numbers[4] = layerFormCount++;
    ScriptBlock("NSLayerFormCtrl");
}

// Writes a client function section at most once per page. A null name is ignored.
void CrfHTMLRenderer::EmitSection(RF_HTML_BUFFER* buffer, const char* name)
{
    if (!name || emittedSections.count(name))
        return;
    bool replaced = false;
    for (const SectionGroup& row : kSectionGroups) {
        if (strcmp(row.section, name) != 0)
            continue;
        // Starts nonzero, so a group without a case below would count as not replaced and its
        // section would still be written.
        long included = static_cast<long>(0x80000000u);
        switch (row.group) {
        case kCommon:
            included = context->IncludeCommonJSFile(1);
            break;
        case kDate:
            included = context->IncludeDateJSFile(1);
            break;
        case kNumber:
            included = context->IncludeNumberJSFile(1);
            break;
        case kString:
            included = context->IncludeStringJSFile(1);
            break;
        }
        // Zero means the script file stands in for the section; any other result puts the text
        // into the page.
        replaced = included == 0;
        break;
    }
    if (!replaced)
        Expand(name, buffer);
    // Recorded even when the file replaced it, so a later request for the same name ends at the
    // first test.
    emittedSections.insert(name);
}

// Builds one client call: the RowCreation text, the quoted key values, a row state, then one value
// per column. With a column limit of 4, three values follow the state.
void CrfHTMLRenderer::BuildRowScript(RF_HTML_BUFFER* buffer, int32_t row)
{
    RF_INSTANCE* owner = rfDataOwner(instance);
    RF_DEFINITION* d = owner->definition;
    // This also covers row 0 of an empty grid, for which nothing is appended.
    if (row < 0 || row >= d->buffers[RF_PRIMARY].count)
        return;
    // One date or time column is enough to need these functions. They must go in before
    // RowCreation, whose argument list stays open until the closing bracket at the end.
    for (int c = 1; c < d->column_limit; ++c) {
        const uint8_t type = d->columns[c].coltype;
        if (type == RF_COLTYPE_DATETIME || type == RF_COLTYPE_DATE || type == RF_COLTYPE_TIME) {
            EmitSection(buffer, "DatetimeManagement");
            break;
        }
    }
    args.Set(row, -1, nullptr);
    Expand("RowCreation", buffer);
    RF_ROW* r = d->buffers[RF_PRIMARY].rows[row];
    RF_HTML_SCRATCH keys;
    rfAppendKeyValues(&keys.b, owner, r);
    rfHtmlBufAppendChar(buffer, '"');
    tags()->ScriptEncode(buffer, keys.text());
    rfHtmlBufAppendStr(buffer, "\",");
    // Item 0 of a row is its header, which is why column loops start at 1. A new row is sent as 2;
    // any other row, or one without a header, as 0.
    const auto* header = reinterpret_cast<const RF_ROW_HEADER*>(r->items[0]);
    rfHtmlBufAppendStr(buffer, header && (header->status() & RF_ROWF_NEW) ? "2" : "0");
    const int mode = d->storage_mode;
    for (int c = 1; c < d->column_limit; ++c) {
        rfHtmlBufAppendChar(buffer, ',');
        // A column the page neither shows nor reads goes to no visitor.
        if (!RowCarries(c)) {
            // The null holds the column's place. Leaving it out would shift every later value to
            // the wrong column.
            rfHtmlBufAppendStr(buffer, "null");
            continue;
        }
        void* value = rfItemValueFetch(owner, c, mode, r->items[c]);
        // A password's record says only whether there is one.
        if (value && rfPasswordColumn(owner, c))
            rfHtmlBufAppendStr(buffer, "\"\"");
        else
            rfAppendScriptValue(buffer, owner, c, value);
        // Both branches above lead here, so each fetched value is released with the mode it was
        // fetched with. Skipped columns leave the loop before the fetch.
        rfItemValueRelease(owner, c, mode, value);
    }
    rfHtmlBufAppendStr(buffer, ");\r\n");
}

// Maps an object's band to a number: 0 detail, 1 header, foreground or background, 2 footer, 3
// summary. A null object, or one without a band, matches none of the tests and gets 4.
int CrfHTMLRenderer::RegionNumber(RF_GOB* object)
{
    RF_INSTANCE* g = instance;
    RF_BAND* band = object ? object->band : nullptr;
    if (band && band == g->detail_band)
        return 0;
    for (RF_BAND* h = g->header_bands; h; h = h->next)
        if (h == band)
            return 1;
    if (band && (band == g->foreground_band || band == g->background_band))
        return 1;
    if (band && band == g->footer_band)
        return 2;
    if (band && band == g->summary_band)
        return 3;
    return 4;
}

}  // namespace qw::grid::web
