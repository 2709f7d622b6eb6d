/* The setting blocks of the grid syntax ("export.xml(", "import.xml(", "export.pdf("), read into
 * the definition's chains by the compiler's section dispatcher; the default links of a definition
 * without chains; the blocks that end the written syntax; the Describe properties EXPORT.* and
 * IMPORT.*; and the release of the chains with their definition. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "grid/export/messages.h"
#include "grid/export/setting_links.h"

namespace msg = qw::grid::exporting::msg;

namespace rfexport {

// Runs last in both XML block readers, once the whole block has parsed. The raw attribute stays on
// the link, where describe reads its text, while the split name and expression go through the
// setters. The two local strings are cleared afterwards, so every path through here must reach
// both setString calls.
void applyUseTemplate(CRF_DataTemplateList* link, const RF_ATTR_VALUE* use)
{
    link->use_attr = use;
    StringValue* use_name = nullptr;
    SplitAttr use_split{nullptr, 0, nullptr};
    splitAttr(&use_split, use, 0, &use_name);
    link->SetUseTemplate(use_name);
    link->SetUseTemplateExpression(use_split.expression);
    setString(&use_name, nullptr);
    setString(&use_split.expression, nullptr);
}

// Maps a property id to its setter. The default branch takes every id without a case of its own,
// so a new property added without a case here would overwrite the template's XML. The string may
// be null, because readTemplate passes on whatever newString returned.
void setTemplateProperty(IRF_ExportDataXMLTemplate* t, unsigned id, StringValue* s)
{
    switch (id) {
    case RF_TPL_COMMENT: return t->SetComment(s);
    case RF_TPL_ENCODING: return t->SetEncoding(s);
    case RF_TPL_INTERNALSUBSET: return t->SetInternalSubset(s);
    case RF_TPL_NAME: return t->SetName(s);
    case RF_TPL_OPTIONS: return t->SetOptions(s);
    case RF_TPL_PUBLICID: return t->SetPublicId(s);
    case RF_TPL_SYSTEMID: return t->SetSystemId(s);
    default: return t->SetXml(s);
    }
}

namespace {

enum XmlWord : uint16_t { XW_HEADGROUPS, XW_INCLUDEWHITESPACE, XW_METADATATYPE, XW_SAVEMETADATA, XW_TEMPLATE, XW_USETEMPLATE };
// Keep the words in alphabetical order, as rfKeywordLookup needs a sorted table. The ids are
// stored beside the words, so the order of the enum itself is free. A word added here also needs a
// case in readExportXml, whose default branch parses a template group.
constexpr RF_KEYWORD kExportXmlWords[] = {
    {"headgroups", XW_HEADGROUPS},   {"includewhitespace", XW_INCLUDEWHITESPACE}, {"metadatatype", XW_METADATATYPE},
    {"savemetadata", XW_SAVEMETADATA}, {"template", XW_TEMPLATE},               {"usetemplate", XW_USETEMPLATE},
};
/* The keyword values of metadatatype and savemetadata, as the syntax reads them and Describe
   names them; sorted without regard to case for rfKeywordLookup. */
constexpr RF_KEYWORD kMetadataTypes[] = {{"XMLDTD!", 2}, {"XMLNone!", 0}, {"XMLSchema!", 1}};
// The ids are the values stored in the link, not positions: MetaDataExternal! stands first in the
// table but means 1. Each name carries its "!" because keywordValue appends the mark to the word
// before the lookup.
constexpr RF_KEYWORD kSaveMetadata[] = {{"MetaDataExternal!", 1}, {"MetaDataInternal!", 0}};
enum ImportWord : uint16_t { IW_TRACE, IW_TRACEFILE, IW_USETEMPLATE };
constexpr RF_KEYWORD kImportXmlWords[] = {{"trace", IW_TRACE}, {"tracefile", IW_TRACEFILE}, {"usetemplate", IW_USETEMPLATE}};
enum PdfWord : uint16_t { PW_DISTILL, PW_METHOD, PW_XSLFOP };
constexpr RF_KEYWORD kPdfWords[] = {{"distill.custompostscript", PW_DISTILL}, {"method", PW_METHOD}, {"xslfop.print", PW_XSLFOP}};

// The table's length is deduced from the array, so adding a keyword cannot leave a stale count
// behind.
template <size_t N>
unsigned lookup(const char* word, const RF_KEYWORD (&table)[N])
{
    return rfKeywordLookup(word, table, N);
}

// The chain is kept as a void pointer that was stored from an IRF_DataTemplateList pointer, so it
// must be cast back to that same type first and only then down to the class. Casting straight to
// the class would skip any pointer adjustment between the two. A null chain gives null.
CRF_DataTemplateList* exportHead(const RF_DEFINITION* def)
{
    return static_cast<CRF_DataTemplateList*>(static_cast<IRF_DataTemplateList*>(def->export_chain));
}
CRF_DataTemplateList* importHead(const RF_DEFINITION* def)
{
    return static_cast<CRF_DataTemplateList*>(static_cast<IRF_DataTemplateList*>(def->import_chain));
}

/* The link of an id in a chain, made and linked in after the head when it is not there. */
template <class T>
T* linkOf(void** chain, long id)
{
    // The casts to T are unchecked, so the id has to match the class: in the export chain 0 is the
    // XML settings and 1 the PDF settings, and in the import chain 0 is the XML settings.
    auto* head = static_cast<CRF_DataTemplateList*>(static_cast<IRF_DataTemplateList*>(*chain));
    if (head)
        if (IRF_DataTemplateList* found = head->FindById(id))
            return static_cast<T*>(static_cast<CRF_DataTemplateList*>(found));
    T* link = heapNew<T>();
    if (!link)
        return nullptr;
    // An existing head keeps its place and the new link goes behind it; only an empty chain has
    // its pointer changed. Whichever link is made first therefore stays the head, which is why
    // readExportPdf makes the XML link before its own.
    if (head)
        link->linkAfter(head);
    else
        *chain = static_cast<IRF_DataTemplateList*>(link);
    return link;
}

/* The next name of the block, or null at its end (the compiler takes the ")"). */
SH_TOKEN* nextName(RF_SYNTAX_CONTEXT* ctx)
{
    // Null means either the end of the block or an error, so each loop over the names must test
    // ctx->error once it ends.
    return ctx->error ? nullptr : shtoken(ctx->tok, SHTOKEN_NAME);
}

// Takes over the token: the message needs its text, so the release comes after the report, and the
// caller must not touch the name again. The constant false lets callers return the call directly.
bool unknownWord(RF_SYNTAX_CONTEXT* ctx, SH_TOKEN* name)
{
    rfSyntaxError(ctx, msg::kUnknownKeyword, name->text, ctx->section ? ctx->section : msg::kWholeSyntax);
    shtoken_release(ctx->stg, name);
    return false;
}

/* A quoted expression attribute: a text (use-template), or a switch whose value is the number at
 * the start of its constant and whose expression is numeric; a constant that is no number keeps
 * its text (and reads as 0). */
const RF_ATTR_VALUE* attrValue(RF_SYNTAX_CONTEXT* ctx, bool numeric)
{
    unsigned kind = RF_ROOT_STRING_CONST;
    if (numeric) {
        // The token is only looked at and then handed back, because the kind has to be known
        // before rfSyntaxParseExpr reads the same token for real.
        SH_TOKEN* t = shtoken(ctx->tok, SHTOKEN_STRING);
        if (t) {
            char constant[64];
            // A tab parts the constant from the expression. For a text of 1, a tab and an
            // expression, n is 1, the constant is "1" and the kind becomes integer; with "abc"
            // before the tab the kind stays a string constant. Without a tab the whole text is
            // tested. At most 60 characters are copied, which fits the buffer of 64.
            size_t n = strcspn(t->text, "\t");
            snprintf(constant, sizeof constant, "%.*s", static_cast<int>(n < 60 ? n : 60), t->text);
            if (shIsValidReal(constant))
                kind = RF_ROOT_INTEGER;
            shtokenReject(ctx->tok, t, SHTOKEN_STRING);
        }
    }
    int failed = 0;
    RF_ATTR_VALUE* root = rfSyntaxParseExpr(ctx, &failed, kind);
    // Null stands for a failed parse, but the block readers do not test for it; they look at
    // ctx->error after each value. The value returned is kept by the link, unlike the one in
    // numberValue, so it is not freed here.
    return failed ? nullptr : root;
}

/* A number, keyword or quoted value, as a number. */
bool numberValue(RF_SYNTAX_CONTEXT* ctx, long* out)
{
    // The parsed value is only needed until its number is copied out, so it is freed here. Text
    // goes through atol: "12abc" gives 12, and text without leading digits gives 0. When parsing
    // fails, *out keeps what the caller put there.
    RF_ATTR_VALUE* root = nullptr;
    if (!rfSyntaxParseAttrValue(ctx, &root))
        return false;
    *out = root ? (root->code == RF_ROOT_INTEGER ? root->raw_value : atol(root->text ? root->text : "")) : 0;
    if (root)
        rfExprFree(ctx->stg, reinterpret_cast<RF_EXPR_NODE*>(root));
    return true;
}

/* A value of a keyword family: a number, a quoted expression or one of the family's keywords (a
 * name and "!"); any other keyword fails the block. */
template <size_t N>
bool keywordValue(RF_SYNTAX_CONTEXT* ctx, const RF_KEYWORD (&family)[N], long* out)
{
    SH_TOKEN* name = shtoken(ctx->tok, SHTOKEN_NAME);
    if (!name)
        return numberValue(ctx, out);
    // At most 64 characters of the name are copied, so the "!" and the terminator still fit in 72.
    // The copy is made before the token is released, since the lookup and the error message both
    // use the word later.
    char word[72];
    snprintf(word, sizeof word, "%.64s", name->text);
    shtoken_release(ctx->stg, name);
    // The name and its mark arrive as two tokens and are joined again: XMLSchema followed by !
    // becomes "XMLSchema!", which looks up as 1. Any other operator belongs to what follows and is
    // handed back. A name without the mark matches nothing, as every family name ends in "!".
    if (SH_TOKEN* mark = shtoken(ctx->tok, SHTOKEN_OPERATOR)) {
        if (strcmp(mark->text, "!") == 0) {
            strcat(word, "!");
            shtoken_release(ctx->stg, mark);
        } else {
            shtokenReject(ctx->tok, mark, SHTOKEN_OPERATOR);
        }
    }
    const unsigned id = lookup(word, family);
    if (id == RF_KEYWORD_NONE)
        return rfSyntaxError(ctx, msg::kUnknownKeyword, word, ctx->section ? ctx->section : msg::kWholeSyntax);
    *out = static_cast<long>(id);
    return true;
}

/* The family's name of a value; null for a value without one. */
template <size_t N>
const char* keywordName(const RF_KEYWORD (&family)[N], long value)
{
    // A linear search by value, the reverse of lookup; the tables are sorted by name, so their
    // order is no help here. On null, describe prints the plain number instead.
    for (const RF_KEYWORD& k : family)
        if (k.id == value)
            return k.name;
    return nullptr;
}

/* template=( property="text" ... ): the template is made once the group is complete. */
bool readTemplate(RF_SYNTAX_CONTEXT* ctx, IRF_ExportDataXMLTemplate** first)
{
    if (!shtokenCheck(ctx->tok, SHTOKEN_LPAREN))
        return rfSyntaxError(ctx, msg::kTemplateExpected, ctx->section);
    // One slot per property id, null until the property is read. Texts are gathered first and the
    // template is made afterwards, so a group that fails never leaves a half-filled template in
    // the chain.
    char* texts[RF_TPL_COUNT] = {};
    bool ok = true;
    while (ok && !shtokenCheck(ctx->tok, SHTOKEN_RPAREN)) {
        SH_TOKEN* name = shtoken(ctx->tok, SHTOKEN_NAME);
        unsigned id = name ? templatePropertyId(name->text) : RF_KEYWORD_NONE;
        if (!name || id == RF_KEYWORD_NONE) {
            // The two failures differ in ownership: unknownWord releases the name it is given,
            // while in the other case there is no token to release.
            ok = name ? unknownWord(ctx, name) : rfSyntaxError(ctx, msg::kTemplatePropertyExpected, ctx->section);
            break;
        }
        shtoken_release(ctx->stg, name);
        char* text = rfSyntaxExpect(ctx) ? rfSyntaxParseString(ctx) : nullptr;
        if (!text) {
            // If the parser has already raised an error, that one stands; the message about the
            // missing text is only for a null that came without one.
            ok = ctx->error ? false : rfSyntaxError(ctx, msg::kTemplateNeedsText, ctx->section);
            break;
        }
        // A property given twice keeps its last text, and the earlier one is freed here.
        qwstg_fee(ctx->stg, texts[id]);
        texts[id] = text;
    }
    IRF_ExportDataXMLTemplate* t = ok ? CreateXMLTemplate() : nullptr;
    if (ok && !t)
        ok = rfSyntaxNoMemory(ctx);
    // Runs after a failure too, because it is the one place where the gathered texts are freed.
    // With no template it sets nothing and only frees. The local reference to each string is
    // dropped once the setter has had it.
    for (unsigned id = 0; id < RF_TPL_COUNT; id++) {
        if (t && texts[id]) {
            StringValue* s = newString(texts[id]);
            setTemplateProperty(t, id, s);
            if (s)
                s->Release();
        }
        qwstg_fee(ctx->stg, texts[id]);
    }
    if (!t)
        return false;
    if (!*first) {
        *first = t;
    } else {
        IRF_ExportDataXMLTemplate* last = *first;
        // Walks to the last template so that the chain keeps the order in which the groups were
        // written. With a single template the body never runs and the new one goes right behind
        // the first.
        for (IRF_ExportDataXMLTemplate* next = nullptr; last->GetNext(&next), next; last = next) {
        }
        last->InsertAfter(t);
    }
    return true;
}

bool readExportXml(RF_SYNTAX_CONTEXT* ctx, RF_DEFINITION* def)
{
    auto* link = linkOf<CRF_ExportDataXMLTemplateList>(&def->export_chain, 0);
    if (!link)
        return rfSyntaxNoMemory(ctx);
    // The locals start from the link's present settings, so a word the block leaves out keeps its
    // value. They are written back only after the closing check, so a block that fails leaves
    // these settings of the link as they were.
    const RF_ATTR_VALUE* use = link->use_attr;
    const RF_ATTR_VALUE* head_groups = link->head_groups.attr;
    const RF_ATTR_VALUE* whitespace = link->whitespace.attr;
    long metadata = link->GetMetadataType(), save = link->GetSaveMetadata();
    IRF_ExportDataXMLTemplate* first = link->GetFirstTemplate();
    /* Templates of a block that fails go with it when the link held none before; appended to the
       link's own chain they stay with the chain. */
    const bool had_templates = first != nullptr;
    // The next template is fetched before Remove, since the current one must not be used after it.
    auto fail = [&]() {
        for (IRF_ExportDataXMLTemplate* t = had_templates ? nullptr : first; t;) {
            IRF_ExportDataXMLTemplate* next = nullptr;
            t->GetNext(&next);
            t->Remove();
            t = next;
        }
        return false;
    };
    while (SH_TOKEN* name = nextName(ctx)) {
        unsigned id = lookup(name->text, kExportXmlWords);
        if (id == RF_KEYWORD_NONE) {
            unknownWord(ctx, name);
            return fail();
        }
        shtoken_release(ctx->stg, name);
        if (!rfSyntaxExpect(ctx))
            return fail();
        // The results of these calls are dropped on purpose of the check below: a value that could
        // not be read shows in ctx->error, which has to be tested before the next name is taken.
        switch (id) {
        case XW_HEADGROUPS: head_groups = attrValue(ctx, true); break;
        case XW_INCLUDEWHITESPACE: whitespace = attrValue(ctx, true); break;
        case XW_USETEMPLATE: use = attrValue(ctx, false); break;
        case XW_METADATATYPE: keywordValue(ctx, kMetadataTypes, &metadata); break;
        case XW_SAVEMETADATA: keywordValue(ctx, kSaveMetadata, &save); break;
        default: readTemplate(ctx, &first); break;
        }
        if (ctx->error)
            return fail();
    }
    if (ctx->error)
        return fail();
    applyUseTemplate(link, use);
    splitAttr(&link->head_groups, head_groups, 1, nullptr);
    splitAttr(&link->whitespace, whitespace, 0, nullptr);
    link->SetMetadataType(metadata);
    link->SetSaveMetadata(save);
    // When templates were appended to an existing chain, first is still the head the link already
    // had; it changes only when the link held none before.
    link->SetFirstTemplate(first);
    return true;
}

bool readImportXml(RF_SYNTAX_CONTEXT* ctx, RF_DEFINITION* def)
{
    auto* link = linkOf<CRF_ImportDataXMLTemplateList>(&def->import_chain, 0);
    if (!link)
        return rfSyntaxNoMemory(ctx);
    link->definition = def;
    const RF_ATTR_VALUE* use = link->use_attr;
    // Starts from the definition's current flag, so a block that does not mention trace leaves
    // tracing as it was.
    int trace = (def->flags & RF_DEFF_IMPORT_TRACE) ? 1 : 0;
    char* trace_file = nullptr;
    while (SH_TOKEN* name = nextName(ctx)) {
        unsigned id = lookup(name->text, kImportXmlWords);
        if (id == RF_KEYWORD_NONE)
            return unknownWord(ctx, name);
        shtoken_release(ctx->stg, name);
        if (!rfSyntaxExpect(ctx))
            return false;
        int failed = 0;
        if (id == IW_TRACE)
            trace = rfSyntaxParseBoolean(ctx, &failed);
        else if (id == IW_TRACEFILE) {
            // A repeated tracefile frees the earlier name; the last one counts.
            qwstg_fee(ctx->stg, trace_file);
            if (!(trace_file = rfSyntaxParseString(ctx)) && !ctx->error)
                rfSyntaxError(ctx, msg::kTraceFileNeedsName, ctx->section);
        } else
            use = attrValue(ctx, false);
        if (ctx->error) {
            qwstg_fee(ctx->stg, trace_file);
            return false;
        }
    }
    if (ctx->error)
        return false;
    // The definition's flag and file name change only here, after the whole block has been read
    // without an error.
    def->flags = trace ? (def->flags | RF_DEFF_IMPORT_TRACE) : (def->flags & ~RF_DEFF_IMPORT_TRACE);
    // The definition takes over the new name and its old one is freed. Without a tracefile word
    // the old name stays.
    if (trace_file) {
        qwstg_fee(ctx->stg, def->import_trace_file);
        def->import_trace_file = trace_file;
    }
    applyUseTemplate(link, use);
    /* the import settings see the export settings' templates */
    if (CRF_DataTemplateList* head = exportHead(def))
        link->SetFirstTemplate(head->GetFirstTemplate());
    return true;
}

bool readExportPdf(RF_SYNTAX_CONTEXT* ctx, RF_DEFINITION* def)
{
    // The head must be the XML link, because linkOf only ever inserts behind an existing head, and
    // readImportXml and defaultLinks take the templates from the head of this chain.
    if (!def->export_chain) { /* the PDF settings follow the XML settings */
        auto* xml = linkOf<CRF_ExportDataXMLTemplateList>(&def->export_chain, 0);
        if (!xml)
            return rfSyntaxNoMemory(ctx);
    }
    auto* link = linkOf<CRF_ExportDataPDF>(&def->export_chain, 1);
    if (!link)
        return rfSyntaxNoMemory(ctx);
    // As with the XML settings, the present values are the starting point and the link is changed
    // only after the block has ended without an error.
    long method = link->GetMethod();
    const RF_ATTR_VALUE* distill = link->distill.attr;
    const RF_ATTR_VALUE* xslfop = link->xslfop.attr;
    while (SH_TOKEN* name = nextName(ctx)) {
        unsigned id = lookup(name->text, kPdfWords);
        if (id == RF_KEYWORD_NONE)
            return unknownWord(ctx, name);
        shtoken_release(ctx->stg, name);
        if (!rfSyntaxExpect(ctx))
            return false;
        // The method is a plain number and is copied out at once, while the two switches may carry
        // an expression and so keep their attribute. The last branch takes any remaining word, so
        // a new PDF keyword needs its own test before it.
        if (id == PW_METHOD)
            numberValue(ctx, &method);
        else if (id == PW_DISTILL)
            distill = attrValue(ctx, true);
        else
            xslfop = attrValue(ctx, true);
        if (ctx->error)
            return false;
    }
    if (ctx->error)
        return false;
    link->SetMethod(method);
    splitAttr(&link->distill, distill, 0, nullptr);
    splitAttr(&link->xslfop, xslfop, 0, nullptr);
    return true;
}

/* ---- the object model's rows */
int readBlock(RF_SYNTAX_CONTEXT* ctx, const char* section)
{
    // This is called through the hook table, so no exception may leave it; whatever is thrown is
    // reported as a lack of memory. Section names are compared without regard to case, and the
    // readers' true or false becomes 1 or 0.
    try {
        RF_DEFINITION* def = ctx->instance->definition;
        if (_stricmp(section, "export.xml") == 0)
            return readExportXml(ctx, def);
        if (_stricmp(section, "import.xml") == 0)
            return readImportXml(ctx, def);
        if (_stricmp(section, "export.pdf") == 0)
            return readExportPdf(ctx, def);
        return rfSyntaxError(ctx, msg::kUnknownBlock, section);
    } catch (...) {
        return rfSyntaxNoMemory(ctx);
    }
}

/* A definition without chains gets the XML export settings and the XML import settings (no PDF
 * settings: those come only from the syntax or the compiled image). */
int defaultLinks(RF_INSTANCE* inst)
{
    try {
        RF_DEFINITION* def = inst->definition;
        // The export chain has to come first: the import link below takes its first template from
        // the export head without a null test. Chains that already exist are left alone, so
        // calling this again changes nothing.
        if (!def->export_chain && !linkOf<CRF_ExportDataXMLTemplateList>(&def->export_chain, 0))
            return 0;
        if (!def->import_chain) {
            auto* import = linkOf<CRF_ImportDataXMLTemplateList>(&def->import_chain, 0);
            if (!import)
                return 0;
            import->definition = def;
            import->SetFirstTemplate(exportHead(def)->GetFirstTemplate());
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

int writeBlocks(RF_INSTANCE* inst, RF_SYNTAX_WRITER* w)
{
    const RF_DEFINITION* def = inst->definition;
    // Runs in parallel with the ids below and fixes the written order: export XML (id 0), import
    // XML (id 0), export PDF (id 1). The export chain stands twice because two of its links are
    // written, with the import settings between them. The loop's bound must follow both arrays.
    IRF_DataTemplateList* chains[] = {rfExportChain(def), rfImportChain(def), rfExportChain(def)};
    const long ids[] = {0, 0, 1};
    for (int i = 0; i < 3; i++) {
        IRF_DataTemplateList* link = chains[i] ? chains[i]->FindById(ids[i]) : nullptr;
        if (link && !link->WriteSyntax(w))
            return 0;
    }
    // The writer records its own failures, so a write that went wrong without a link returning
    // false is still caught here.
    return w->failed ? 0 : 1;
}

// The attribute's own text wins when there is one, so an expression is shown as it was given; the
// number is used only when there is no text.
void putSplit(RF_SYNTAX_WRITER* out, const SplitAttr& split)
{
    if (split.attr && split.attr->text)
        rfWriterAppend(out, split.attr->text);
    else
        rfWriterPrintf(out, "%ld", split.value);
}

// Returns 1 when the property was answered, 0 when the name is not one of these, and -1 on a
// failure. The tokenizer is used only by the template property, which hands it to
// rfDescribeTemplateItem.
int describe(RF_INSTANCE* inst, const char* property, shtokenizer* tok, RF_SYNTAX_WRITER* out)
{
    try {
        const RF_DEFINITION* def = inst->definition;
        CRF_DataTemplateList* head = exportHead(def);
        // A definition may have no chain, or a chain without one of the links, so xml and pdf can
        // each be null and every use below must allow for it.
        auto* xml = head ? static_cast<CRF_ExportDataXMLTemplateList*>(
                               static_cast<CRF_DataTemplateList*>(head->FindById(0)))
                         : nullptr;
        auto* pdf = head ? static_cast<CRF_ExportDataPDF*>(static_cast<CRF_DataTemplateList*>(head->FindById(1))) : nullptr;
        CRF_DataTemplateList* import = importHead(def);
        if (_stricmp(property, "export.xml.templatecount") == 0) {
            rfWriterPrintf(out, "%ld", rfTemplateListCount(xml ? xml->GetFirstTemplate() : nullptr));
            return 1;
        }
        if (_stricmp(property, "export.xml.template") == 0)
            return rfDescribeTemplateItem(xml ? xml->GetFirstTemplate() : nullptr, tok, out) == 0 && out->text ? 1 : -1;
        // Pairs each switch property with its split value, so the four share one loop. A null
        // split marks settings that do not exist.
        const struct {
            const char* name;
            const SplitAttr* split;
        } kSplits[] = {{"export.xml.headgroups", xml ? &xml->head_groups : nullptr},
                       {"export.xml.includewhitespace", xml ? &xml->whitespace : nullptr},
                       {"export.pdf.distill.custompostscript", pdf ? &pdf->distill : nullptr},
                       {"export.pdf.xslfop.print", pdf ? &pdf->xslfop : nullptr}};
        for (const auto& s : kSplits)
            if (_stricmp(property, s.name) == 0) {
                if (s.split)
                    putSplit(out, *s.split);
                else
                    rfWriterAppend(out, "0"); /* no PDF settings: every switch is 0 */
                return 1;
            }
        if (_stricmp(property, "export.xml.usetemplate") == 0 || _stricmp(property, "import.xml.usetemplate") == 0) {
            // Both full names have been matched already, so the first letter is enough to tell
            // export from import.
            CRF_DataTemplateList* link = property[0] == 'e' || property[0] == 'E' ? xml : import;
            rfWriterAppend(out, link && link->use_attr ? link->use_attr->text : "");
            return 1;
        }
        if (_stricmp(property, "export.xml.metadatatype") == 0 || _stricmp(property, "export.xml.savemetadata") == 0) {
            // The offset 11 is the length of "export.xml.", which leaves just the last word to
            // compare. Without XML settings the value is 0, so the answer is "XMLNone!" or
            // "MetaDataInternal!"; a value that has no keyword is printed as a number.
            const bool type = _stricmp(property + 11, "metadatatype") == 0;
            const long v = !xml ? 0 : type ? xml->GetMetadataType() : xml->GetSaveMetadata();
            if (const char* name = type ? keywordName(kMetadataTypes, v) : keywordName(kSaveMetadata, v))
                rfWriterAppend(out, name);
            else
                rfWriterPrintf(out, "%ld", v);
            return 1;
        }
        if (_stricmp(property, "export.pdf.method") == 0) {
            rfWriterPrintf(out, "%ld", pdf ? pdf->GetMethod() : 0L);
            return 1;
        }
        if (_stricmp(property, "import.xml.trace") == 0) {
            rfWriterAppend(out, (def->flags & RF_DEFF_IMPORT_TRACE) ? "yes" : "no");
            return 1;
        }
        if (_stricmp(property, "import.xml.tracefile") == 0) {
            rfWriterAppend(out, def->import_trace_file ? def->import_trace_file : "");
            return 1;
        }
        return 0;
    } catch (...) {
        return -1;
    }
}

void releaseChains(RF_DEFINITION* def)
{
    try {
        /* the import settings see the export settings' templates: they go first */
        if (IRF_DataTemplateList* import = rfImportChain(def))
            import->Release();
        if (IRF_DataTemplateList* chain = rfExportChain(def))
            chain->Release();
    } catch (...) {
    }
    // Cleared even when a release threw, since the catch above swallows it. A second call then
    // finds empty chains and does nothing.
    def->import_chain = nullptr;
    def->export_chain = nullptr;
}

} // namespace
} // namespace rfexport

using namespace rfexport;

// Accepts a null definition, unlike exportHead. No reference is added: the pointer is the
// definition's own, and releaseChains uses it to give that reference up.
IRF_DataTemplateList* rfExportChain(const RF_DEFINITION* def)
{
    return def ? static_cast<IRF_DataTemplateList*>(def->export_chain) : nullptr;
}

IRF_DataTemplateList* rfImportChain(const RF_DEFINITION* def)
{
    return def ? static_cast<IRF_DataTemplateList*>(def->import_chain) : nullptr;
}

// These pointers are how the block functions above are reached, since they sit in an unnamed
// namespace. The table must exist already; only the seven rows set here are touched.
void rfExportModelRows(RF_MODEL_HOOKS* rows)
{
    rows->read_block = readBlock;
    rows->default_links = defaultLinks;
    rows->write_blocks = writeBlocks;
    rows->describe = describe;
    rows->release_chains = releaseChains;
    rows->save_image_chains = saveImageChains;
    rows->read_image_chains = readImageChains;
}
