/* The XML export template: a chain member with its eight string properties and a read-only
 * view for the import settings; its "template=(...)" group of the export.xml block; the count and
 * the Describe item EXPORT.XML.TEMPLATE[i].<property>. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "grid/export/setting_links.h"

namespace rfexport {
namespace {

/* Template property words, sorted (their ids are RF_TEMPLATE_PROPERTY). */
constexpr RF_KEYWORD kTemplateWords[] = {
    {"comment", RF_TPL_COMMENT},   {"encoding", RF_TPL_ENCODING}, {"internalsubset", RF_TPL_INTERNALSUBSET},
    {"name", RF_TPL_NAME},         {"options", RF_TPL_OPTIONS},   {"publicid", RF_TPL_PUBLICID},
    {"systemid", RF_TPL_SYSTEMID}, {"xml", RF_TPL_XML},
};
/* The order in which the syntax writer writes them. */
constexpr unsigned kWriteOrder[] = {RF_TPL_COMMENT,  RF_TPL_ENCODING, RF_TPL_INTERNALSUBSET, RF_TPL_NAME,
                                    RF_TPL_PUBLICID, RF_TPL_SYSTEMID, RF_TPL_XML,            RF_TPL_OPTIONS};

// ImportView holds a pointer to this class, and this class holds an ImportView by value, so the
// name is declared first and the view's methods are defined after both classes.
class CRF_ExportDataXMLTemplate;

// The view keeps no strings of its own: each getter reads the owner's property at the time of the
// call, so a later Set on the template shows through at once. It lives inside its template as
// view_, so a pointer to it dies with the template.
class ImportView : public IRF_ImportDataXMLTemplate {
public:
    explicit ImportView(CRF_ExportDataXMLTemplate* owner) : owner_(owner) {}
    void __stdcall FindByName(StringValue* name, IRF_ImportDataXMLTemplate** found) override;
    void __stdcall GetNext(IRF_ImportDataXMLTemplate** next) override;
    void __stdcall GetPrevious(IRF_ImportDataXMLTemplate** previous) override;
    StringValue* __stdcall GetName() override;
    StringValue* __stdcall GetComment() override;
    StringValue* __stdcall GetXml() override;
    StringValue* __stdcall GetEncoding() override;
    StringValue* __stdcall GetPublicId() override;
    StringValue* __stdcall GetSystemId() override;
    StringValue* __stdcall GetInternalSubset() override;
    StringValue* __stdcall GetOptions() override;

private:
    CRF_ExportDataXMLTemplate* owner_;
};

// Steps from a template to its embedded view. Null stays null, which is how the end of the chain
// and a name not found reach the import side.
IRF_ImportDataXMLTemplate* viewOf(IRF_ExportDataXMLTemplate* t)
{
    return t ? t->GetImportInterface() : nullptr;
}

// A link of a doubly linked chain without a separate list object. The raw casts in the insert
// methods and SetNextRaw need the links to be objects of this class, not of another implementation
// of the interface.
class CRF_ExportDataXMLTemplate : public IRF_ExportDataXMLTemplate {
public:
    CRF_ExportDataXMLTemplate() : view_(this) {}
    ~CRF_ExportDataXMLTemplate()
    {
        // Setting each property to null goes through the same setString as the setters, so a
        // stored string is given up in one way only.
        for (StringValue*& p : props_)
            setString(&p, nullptr);
    }

    // The search starts at this template and runs forward, so templates before it are not seen;
    // start from the first one to cover the chain. A null name finds nothing, and unnamed
    // templates are passed over.
    void __stdcall FindByName(StringValue* name, IRF_ExportDataXMLTemplate** found) override
    {
        *found = nullptr;
        for (CRF_ExportDataXMLTemplate* t = this; t && name; t = t->next_) {
            // Starting at 1 means that only a Compare that succeeds and writes 0 counts as a
            // match.
            long order = 1;
            if (t->props_[RF_TPL_NAME] && SUCCEEDED(t->props_[RF_TPL_NAME]->Compare(name, &order)) && order == 0) {
                *found = t;
                return;
            }
        }
    }
    void __stdcall GetNext(IRF_ExportDataXMLTemplate** next) override { *next = next_; }
    void __stdcall GetPrevious(IRF_ExportDataXMLTemplate** previous) override { *previous = previous_; }
    // The new link takes over the old next_ before next_ is overwritten; in the other order the
    // rest of the chain would be lost. For A-C, inserting B after A sets B's two links, then C's
    // previous, then A's next. The links B had before are overwritten.
    void __stdcall InsertAfter(IRF_ExportDataXMLTemplate* added) override
    {
        if (!added)
            return;
        added->SetNextRaw(next_);
        added->SetPreviousRaw(this);
        if (next_)
            next_->SetPreviousRaw(added);
        next_ = static_cast<CRF_ExportDataXMLTemplate*>(added);
    }
    void __stdcall InsertBefore(IRF_ExportDataXMLTemplate* added) override
    {
        if (!added)
            return;
        added->SetPreviousRaw(previous_);
        added->SetNextRaw(this);
        if (previous_)
            previous_->SetNextRaw(added);
        previous_ = static_cast<CRF_ExportDataXMLTemplate*>(added);
    }
    // Joins the two neighbours and then destroys this object, so the caller must not touch it or
    // its view afterwards. Whoever holds it as the first link must read GetNext before this call,
    // since no list head is updated here.
    void __stdcall Remove() override
    {
        if (previous_)
            previous_->next_ = next_;
        if (next_)
            next_->previous_ = previous_;
        heapDelete(this);
    }
// The getter hands out the stored pointer itself, not a copy, and null for a property that was not
// set.
#define RF_TEMPLATE_PAIR(Name, id)                                                                 \
    StringValue* __stdcall Get##Name() override { return props_[id]; }                             \
    void __stdcall Set##Name(StringValue* value) override { setString(&props_[id], value); }
    RF_TEMPLATE_PAIR(Name, RF_TPL_NAME)
    RF_TEMPLATE_PAIR(Comment, RF_TPL_COMMENT)
    RF_TEMPLATE_PAIR(Xml, RF_TPL_XML)
    RF_TEMPLATE_PAIR(Encoding, RF_TPL_ENCODING)
    RF_TEMPLATE_PAIR(PublicId, RF_TPL_PUBLICID)
    RF_TEMPLATE_PAIR(SystemId, RF_TPL_SYSTEMID)
    RF_TEMPLATE_PAIR(InternalSubset, RF_TPL_INTERNALSUBSET)
    RF_TEMPLATE_PAIR(Options, RF_TPL_OPTIONS)
#undef RF_TEMPLATE_PAIR
    IRF_ImportDataXMLTemplate* __stdcall GetImportInterface() override { return &view_; }
    // The raw setters change one side of a link only; the insert methods call them in pairs to
    // keep next_ and previous_ in step.
    void __stdcall SetNextRaw(IRF_ExportDataXMLTemplate* next) override
    {
        next_ = static_cast<CRF_ExportDataXMLTemplate*>(next);
    }
    void __stdcall SetPreviousRaw(IRF_ExportDataXMLTemplate* previous) override
    {
        previous_ = static_cast<CRF_ExportDataXMLTemplate*>(previous);
    }

    // The range check turns an unknown id into null instead of a read past props_.
    StringValue* property(unsigned id) const { return id < RF_TPL_COUNT ? props_[id] : nullptr; }

private:
    ImportView view_;
    StringValue* props_[RF_TPL_COUNT] = {};
    CRF_ExportDataXMLTemplate* next_ = nullptr;
    CRF_ExportDataXMLTemplate* previous_ = nullptr;
};

void __stdcall ImportView::FindByName(StringValue* name, IRF_ImportDataXMLTemplate** found)
{
    // The local starts as null, and the owner's answer is turned into a view before it reaches the
    // caller, so the import side does not get the writable interface.
    IRF_ExportDataXMLTemplate* t = nullptr;
    owner_->FindByName(name, &t);
    *found = viewOf(t);
}
void __stdcall ImportView::GetNext(IRF_ImportDataXMLTemplate** next)
{
    IRF_ExportDataXMLTemplate* t = nullptr;
    owner_->GetNext(&t);
    *next = viewOf(t);
}
void __stdcall ImportView::GetPrevious(IRF_ImportDataXMLTemplate** previous)
{
    IRF_ExportDataXMLTemplate* t = nullptr;
    owner_->GetPrevious(&t);
    *previous = viewOf(t);
}
StringValue* __stdcall ImportView::GetName() { return owner_->property(RF_TPL_NAME); }
StringValue* __stdcall ImportView::GetComment() { return owner_->property(RF_TPL_COMMENT); }
StringValue* __stdcall ImportView::GetXml() { return owner_->property(RF_TPL_XML); }
StringValue* __stdcall ImportView::GetEncoding() { return owner_->property(RF_TPL_ENCODING); }
StringValue* __stdcall ImportView::GetPublicId() { return owner_->property(RF_TPL_PUBLICID); }
StringValue* __stdcall ImportView::GetSystemId() { return owner_->property(RF_TPL_SYSTEMID); }
StringValue* __stdcall ImportView::GetInternalSubset() { return owner_->property(RF_TPL_INTERNALSUBSET); }
StringValue* __stdcall ImportView::GetOptions() { return owner_->property(RF_TPL_OPTIONS); }

} // namespace

StringValue* templateProperty(IRF_ExportDataXMLTemplate* t, unsigned id)
{
    return t ? static_cast<CRF_ExportDataXMLTemplate*>(t)->property(id) : nullptr;
}

unsigned templatePropertyId(const char* name)
{
    return rfKeywordLookup(name, kTemplateWords, sizeof kTemplateWords / sizeof kTemplateWords[0]);
}

// Properties that were not set are left out, while the group itself is written even when empty. A
// template with only the name t gives: template=(name="t" ).
void writeTemplate(IRF_ExportDataXMLTemplate* t, RF_SYNTAX_WRITER* w)
{
    rfWriterAppend(w, " template=(");
    for (unsigned id : kWriteOrder) {
        StringValue* value = templateProperty(t, id);
        if (!value)
            continue;
        // The id serves as the index here, so kTemplateWords must keep each word at the position
        // of its id; a new property has to be placed with that in mind.
        rfWriterAppend(w, kTemplateWords[id].name);
        rfWriterAppend(w, "=\"");
        rfSyntaxEscapeString(w, stringText(value));
        rfWriterAppend(w, id == RF_TPL_XML ? "\"" : "\" ");
    }
    rfWriterAppend(w, ")");
}

} // namespace rfexport

using namespace rfexport;

// Callers come through a C interface, which an exception must not cross, so a failed creation is
// reported as null.
QW_EXTERN_C IRF_ExportDataXMLTemplate* QWAPI CreateXMLTemplate(void)
{
    try {
        return heapNew<CRF_ExportDataXMLTemplate>();
    } catch (...) {
        return nullptr;
    }
}

// Counts from the given link forward; null gives 0.
long rfTemplateListCount(IRF_ExportDataXMLTemplate* first)
{
    long count = 0;
    for (IRF_ExportDataXMLTemplate* t = first; t;) {
        count++;
        IRF_ExportDataXMLTemplate* next = nullptr;
        t->GetNext(&next);
        t = next;
    }
    return count;
}

// Reads "[i].property" from the tokenizer and appends the value as a line. The result is 0 on
// success and 1 on an error.
int rfDescribeTemplateItem(IRF_ExportDataXMLTemplate* first, shtokenizer* tok, RF_SYNTAX_WRITER* out)
{
    SH_TOKEN* t = shtoken(tok, SHTOKEN_OPERATOR);
    if (!t || strcmp(t->text, "[") != 0) {
        // A token of another kind is put back for the next reader and the call ends with 0, having
        // written nothing. Once "[" has been taken, tokens are no longer put back.
        if (t)
            shtokenReject(tok, t, SHTOKEN_OPERATOR);
        return 0;
    }
    shtoken_release(out->stg, t);
    SH_TOKEN* number = shtoken(tok, SHTOKEN_INTEGER);
    if (!number)
        return 1;
    // Ten digits and the terminator fill the buffer; the precision in the format cuts a longer
    // number.
    char digits[11];
    snprintf(digits, sizeof digits, "%.10s", number->text);
    shtoken_release(out->stg, number);
    long index = atol(digits);
    SH_TOKEN* close = shtoken(tok, SHTOKEN_OPERATOR);
    bool closed = close && strcmp(close->text, "]") == 0;
    shtoken_release(out->stg, close);
    if (!closed)
        return 1;
    IRF_ExportDataXMLTemplate* item = first;
    // The index counts from 1: for [3] the loop takes two steps. A chain that ends earlier leaves
    // item null, which is an error.
    for (long i = 1; item && i < index; i++) {
        IRF_ExportDataXMLTemplate* next = nullptr;
        item->GetNext(&next);
        item = next;
    }
    if (!item)
        return 1;
    SH_TOKEN* period = shtoken(tok, SHTOKEN_PERIOD);
    // The name is read only after a period, so a missing period and an unknown word both end as
    // RF_KEYWORD_NONE. The id is looked up before the tokens are released, because it needs the
    // name's text.
    SH_TOKEN* name = period ? shtoken(tok, SHTOKEN_NAME) : nullptr;
    unsigned id = name ? templatePropertyId(name->text) : RF_KEYWORD_NONE;
    shtoken_release(out->stg, period);
    shtoken_release(out->stg, name);
    if (id == RF_KEYWORD_NONE)
        return 1;
    rfSyntaxAppendLine(out, stringText(templateProperty(item, id)));
    return 0;
}
