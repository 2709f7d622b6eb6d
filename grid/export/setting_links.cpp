/* The links of the export and import setting chains: the base link (chain, reference counts,
 * use-template), the XML export settings, the XML import settings and the PDF export settings,
 * with the syntax block each writes, and the exported factories. */
#include <stdlib.h>
#include <string.h>
#include "grid/export/setting_links.h"
#include "grid/expr/eval/eval.h"

namespace rfexport {

// The new value is referenced before the old one is released, so setting a slot to the value it
// already holds can't destroy that value in between. A null value just empties the slot.
void setString(StringValue** slot, StringValue* value)
{
    if (value)
        value->AddRef();
    if (*slot)
        (*slot)->Release();
    *slot = value;
}

// The caller owns the reference returned and releases it after setString has taken its own, as
// splitAttr does.
StringValue* newString(const char* text)
{
    StringValue* s = nullptr;
    if (!text || FAILED(CreateString(text, &s)))
        return nullptr;
    return s;
}

const char* stringText(StringValue* value)
{
    const char* text = nullptr;
    if (!value || FAILED(value->GetText(&text)) || !text)
        return "";
    return text;
}

// A text of "2", TAB, "=x" gives value 2, expression "=x" and name "2". The old expression and
// name are released first, so both slots must hold null or a live value on entry. The attribute
// itself is kept by pointer, not copied.
void splitAttr(SplitAttr* split, const RF_ATTR_VALUE* attr, long default_value, StringValue** name)
{
    split->attr = attr;
    setString(&split->expression, nullptr);
    if (name)
        setString(name, nullptr);
    if (!attr || !attr->text) {
        split->value = default_value;
        return;
    }
    // The text is cut at the TAB in place, so this works on a copy and leaves the attribute whole
    // for the syntax and image writers.
    char* constant = qwstg_strdup_malloc(attr->text);
    if (!constant) {
        split->value = default_value;
        return;
    }
    char* tab = strchr(constant, '\t'); /* a TAB never is a trail byte */
    if (tab) {
        *tab = 0;
        StringValue* e = newString(tab + 1);
        setString(&split->expression, e);
        if (e)
            e->Release();
    }
    // default_value stands in only for a missing attribute or a failed copy: a text without a
    // leading number gives 0, even where the default is 1.
    split->value = atol(constant);
    if (name) {
        StringValue* n = newString(constant);
        setString(name, n);
        if (n)
            n->Release();
    }
    QwHeap_free(constant);
}

/* ---- the base link */
CRF_DataTemplateList::~CRF_DataTemplateList()
{
    setString(&use_name_, nullptr);
    setString(&use_expression_, nullptr);
}

// Searches from this link onward and never backward, so only a call on the head covers the whole
// chain.
IRF_DataTemplateList* __stdcall CRF_DataTemplateList::FindById(long id)
{
    for (CRF_DataTemplateList* l = this; l; l = l->next_)
        if (l->id_ == id)
            return l;
    return nullptr;
}

// A reference to a link also counts on each link after it: with both counts at 1, AddRef on the
// head makes them 2 and 2.
unsigned long __stdcall CRF_DataTemplateList::AddRef()
{
    LONG count = InterlockedIncrement(&refs_);
    if (next_)
        next_->AddRef();
    return static_cast<unsigned long>(count);
}

unsigned long __stdcall CRF_DataTemplateList::Release()
{
    // The later links go first, while next_ is still valid. If the next link reaches zero here, it
    // clears this link's next_ through its previous_. If it survives on a reference of its own,
    // its previous_ is cleared below before this link is deleted.
    if (next_)
        next_->Release();
    LONG count = InterlockedDecrement(&refs_);
    if (count == 0) {
        if (next_)
            next_->previous_ = nullptr;
        if (previous_)
            previous_->next_ = nullptr;
        DeleteThis();
        return 0;
    }
    return static_cast<unsigned long>(count);
}

// Expects a fresh link with count 1, which becomes the chain's own reference. With the head at 3,
// the loop adds 2, so three releases of the head bring both to zero.
void CRF_DataTemplateList::linkAfter(CRF_DataTemplateList* head)
{
    next_ = head->next_;
    if (next_)
        next_->previous_ = this;
    previous_ = head;
    head->next_ = this;
    /* the head's count holds the whole chain: it now holds this link's too */
    for (LONG i = 1; i < head->refs_; i++)
        InterlockedIncrement(&refs_);
}

// Returns 1 for no attribute, an empty text or one with an expression, whose result is not known
// here. A plain name must match a template, so it fails when there are none.
long CRF_DataTemplateList::checkAgainstTemplates(const RF_ATTR_VALUE* attr)
{
    if (!attr || !attr->text || !*attr->text || strchr(attr->text, '\t'))
        return 1;
    // This call is virtual: import settings tied to a definition are checked against the export
    // settings' templates.
    IRF_ExportDataXMLTemplate* first = GetFirstTemplate();
    if (!first)
        return 0;
    StringValue* name = newString(attr->text);
    if (!name)
        return 0;
    IRF_ExportDataXMLTemplate* found = nullptr;
    first->FindByName(name, &found);
    name->Release();
    return found ? 1 : 0;
}

// Writes the attribute as read, not the name and expression that the setters change.
void CRF_DataTemplateList::writeUseTemplate(RF_SYNTAX_WRITER* w) const
{
    if (use_attr)
        rfSyntaxWriteQuotedAttr(w, use_attr, "useTemplate");
}

/* ---- XML export settings */
CRF_ExportDataXMLTemplateList::~CRF_ExportDataXMLTemplateList()
{
    /* the chain's templates go with their settings */
    while (IRF_ExportDataXMLTemplate* t = GetFirstTemplate()) {
        // The successor is fetched before Remove, after which t is not touched again. Storing it
        // as the first template is what moves the loop on.
        IRF_ExportDataXMLTemplate* next = nullptr;
        t->GetNext(&next);
        t->Remove();
        SetFirstTemplate(next);
    }
    setString(&head_groups.expression, nullptr);
    setString(&whitespace.expression, nullptr);
}

long __stdcall CRF_ExportDataXMLTemplateList::WriteSyntax(RF_SYNTAX_WRITER* w)
{
    try {
        rfWriterAppend(w, "export.xml(");
        writeUseTemplate(w);
        if (head_groups.attr)
            rfSyntaxWriteQuotedAttr(w, head_groups.attr, "headGroups");
        if (whitespace.attr)
            rfSyntaxWriteQuotedAttr(w, whitespace.attr, "includewhitespace");
        // Both numbers are written even when 0, unlike the attributes above, which appear only
        // when present.
        rfWriterPrintf(w, "metadatatype=%ld savemetadata=%ld ", metadata_type_, save_metadata_);
        IRF_ExportDataXMLTemplate* t = GetFirstTemplate();
        while (t) {
            writeTemplate(t, w);
            IRF_ExportDataXMLTemplate* next = nullptr;
            t->GetNext(&next);
            t = next;
        }
        rfWriterAppend(w, ")\r\n");
        return w->failed ? 0 : 1;
    } catch (...) {
        return 0;
    }
}

/* ---- XML import settings */
IRF_ExportDataXMLTemplate* __stdcall CRF_ImportDataXMLTemplateList::GetFirstTemplate()
{
    if (!definition)
        return CRF_DataTemplateList::GetFirstTemplate(); /* a link of the factory's: what it was given */
    IRF_DataTemplateList* head = rfExportChain(definition);
    // The lookup runs on each call, and gives null when the chain or its XML link is absent.
    IRF_DataTemplateList* xml = head ? head->FindById(0) : nullptr;
    return xml ? xml->GetFirstTemplate() : nullptr;
}

long __stdcall CRF_ImportDataXMLTemplateList::WriteSyntax(RF_SYNTAX_WRITER* w)
{
    try {
        rfWriterAppend(w, "import.xml(");
        writeUseTemplate(w);
        if (definition && (definition->flags & RF_DEFF_IMPORT_TRACE))
            rfWriterAppend(w, " trace=yes");
        if (definition && definition->import_trace_file && *definition->import_trace_file) {
            rfWriterAppend(w, " tracefile=\"");
            rfSyntaxEscapeString(w, definition->import_trace_file);
            rfWriterAppend(w, "\" ");
        }
        rfWriterAppend(w, ")\r\n");
        return w->failed ? 0 : 1;
    } catch (...) {
        return 0;
    }
}

/* ---- PDF export settings */

CRF_ExportDataPDF::~CRF_ExportDataPDF()
{
    // Only the expressions are held references; the attr pointers belong to the definition's
    // storage and are not released.
    setString(&distill.expression, nullptr);
    setString(&xslfop.expression, nullptr);
}

long __stdcall CRF_ExportDataPDF::WriteSyntax(RF_SYNTAX_WRITER* w)
{
    try {
        /* no blank after the method: the tokenizer ends the number at the next letter */
        rfWriterPrintf(w, "export.pdf(method=%ld", method_);
        if (distill.attr)
            rfSyntaxWriteQuotedAttr(w, distill.attr, "distill.customPostScript");
        if (xslfop.attr)
            rfSyntaxWriteQuotedAttr(w, xslfop.attr, "xslfop.print");
        rfWriterAppend(w, ")\r\n");
        return w->failed ? 0 : 1;
    } catch (...) {
        return 0;
    }
}

} // namespace rfexport

using namespace rfexport;

QW_EXTERN_C IRF_DataTemplateList* QWAPI CreateExportDataList(void)
{
    try {
        auto* xml = heapNew<CRF_ExportDataXMLTemplateList>();
        auto* pdf = heapNew<CRF_ExportDataPDF>();
        if (!xml || !pdf) {
            // The two are not linked yet, so each is deleted directly; heapDelete accepts the null
            // one.
            heapDelete(xml);
            heapDelete(pdf);
            return nullptr;
        }
        // From here the caller's single reference to the XML link holds both.
        pdf->linkAfter(xml);
        return xml;
    } catch (...) {
        return nullptr;
    }
}

QW_EXTERN_C IRF_DataTemplateList* QWAPI CreateImportDataList(void)
{
    try {
        return heapNew<CRF_ImportDataXMLTemplateList>();
    } catch (...) {
        return nullptr;
    }
}

long rfPdfSwitch(RF_INSTANCE* grid, IRF_DataTemplateList* link, RF_PDF_SWITCH which)
{
    // FindById returns the link itself only if its own id is 1. The XML head would yield the PDF
    // link after it, which differs, and so gives 0. The cast below relies on this.
    if (!link || link->FindById(1) != link)
        return 0;
    auto* pdf = static_cast<rfexport::CRF_ExportDataPDF*>(link);
    const rfexport::SplitAttr& split = which == RF_PDF_DISTILL_CUSTOM_POSTSCRIPT ? pdf->distill : pdf->xslfop;
    // A dynamic attribute is evaluated against the grid; without a grid, the constant before the
    // TAB is the answer.
    if (split.attr && split.attr->dynamic && grid)
        return rfEvalNumericAttr(grid, const_cast<RF_ATTR_VALUE*>(split.attr));
    return split.value;
}
