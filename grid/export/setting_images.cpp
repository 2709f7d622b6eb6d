/* The records of the setting chains in the compiled image of a grid: each link's SaveToImage and
 * the readers that make fresh links from the records of an image read back. All numbers are in
 * the writer's byte order (the image reader swaps them); references are the image's, 0 for none.
 *   XML export settings, 24 bytes: next link's record, useTemplate, headGroups and
 *     includewhitespace attribute records (u32 each), metadatatype and savemetadata (u16 each),
 *     the first template's record (u32).
 *   XML import settings, 8 bytes: next link's record (0), useTemplate attribute record.
 *   PDF export settings, 18 bytes, packed: next link's record, previous record (the XML export
 *     settings'), method (u16), distill.customPostScript and xslfop.print attribute records.
 *   XML template, 40 bytes: next and previous template records, then the strings name, comment,
 *     xml, encoding, publicid, systemid, internalsubset and options. */
#include <string.h>
#include "grid/export/setting_links.h"

namespace rfexport {
namespace {

constexpr size_t kExportXmlRecord = 24;
constexpr size_t kImportXmlRecord = 8;
constexpr size_t kPdfRecord = 18;
constexpr size_t kTemplateRecord = 40;
/* The template properties in the order of their record's strings. */
constexpr unsigned kRecordOrder[] = {RF_TPL_NAME,     RF_TPL_COMMENT,  RF_TPL_XML,            RF_TPL_ENCODING,
                                     RF_TPL_PUBLICID, RF_TPL_SYSTEMID, RF_TPL_INTERNALSUBSET, RF_TPL_OPTIONS};

RF_IMAGE_WRITER* writerOf(void* image)
{
    return static_cast<RF_IMAGE_WRITER*>(image);
}

/* A new record for the link (a block once per address): its block, or reference 0 on failure. The
 * block holds a copy of the object's bytes, which the caller overwrites completely. */
bool newRecord(RF_IMAGE_WRITER* w, RF_IMAGE_BLOCK* b, const void* link, size_t length)
{
    if (!rfImageWriteBlock(w, b, link, length, RF_IMAGE_OPAQUE))
        return false;
    if (b->pointer)
        memset(b->pointer, 0, length);
    return true;
}

/* The template chain from first; the reference of the first template's record, 0 for none or a
 * failed write (the writer then failed). */
uint32_t saveTemplates(RF_IMAGE_WRITER* w, IRF_ExportDataXMLTemplate* first)
{
    uint32_t first_ref = 0;
    RF_IMAGE_BLOCK previous{};
    for (IRF_ExportDataXMLTemplate* t = first; t && !w->failed;) {
        RF_IMAGE_BLOCK b;
        if (!newRecord(w, &b, t, kTemplateRecord) || !b.pointer) {
            w->failed = 1; /* a chain never holds one template twice */
            return 0;
        }
        uint32_t strings[8];
        for (size_t i = 0; i < 8; i++) {
            StringValue* s = templateProperty(t, kRecordOrder[i]);
            strings[i] = s ? rfImageWriteString(w, stringText(s)) : 0;
            if (s && !strings[i])
                return 0;
        }
        char* at = static_cast<char*>(rfImageWriterPayload(w, &b));
        if (!at)
            return 0;
        rfImagePut32(at + 4, previous.reference);
        for (size_t i = 0; i < 8; i++)
            rfImagePut32(at + 8 + 4 * i, strings[i]);
        if (char* before = previous.reference ? static_cast<char*>(rfImageWriterPayload(w, &previous)) : nullptr)
            rfImagePut32(before, b.reference);
        if (!first_ref)
            first_ref = b.reference;
        previous = b;
        IRF_ExportDataXMLTemplate* next = nullptr;
        t->GetNext(&next);
        t = next;
    }
    return w->failed ? 0 : first_ref;
}

/* The templates of a chain of records, in their order; false for a damaged record (nothing made). */
bool readTemplates(RF_IMAGE_READER* r, uint32_t ref, IRF_ExportDataXMLTemplate** first)
{
    *first = nullptr;
    IRF_ExportDataXMLTemplate* last = nullptr;
    bool ok = true;
    for (uint32_t before = 0; ok && ref;) {
        /* the writer writes each template after the one before it: a reference that does not grow
         * is damage (and would loop) */
        const char* at = ref > before ? rfImageRecordOf(r, ref, RF_IMAGE_OPAQUE, kTemplateRecord) : nullptr;
        IRF_ExportDataXMLTemplate* t = at ? CreateXMLTemplate() : nullptr;
        if (!t) {
            ok = false;
            break;
        }
        if (last)
            last->InsertAfter(t);
        else
            *first = t;
        last = t;
        for (size_t i = 0; ok && i < 8; i++) {
            uint32_t s = rfImageGet32(r, at + 8 + 4 * i);
            if (!s)
                continue;
            const char* text = rfImageReadString(r, s);
            StringValue* value = text ? newString(text) : nullptr;
            ok = value != nullptr;
            setTemplateProperty(t, kRecordOrder[i], value);
            if (value)
                value->Release();
        }
        before = ref;
        ref = rfImageGet32(r, at);
    }
    if (!ok) {
        while (IRF_ExportDataXMLTemplate* t = *first) {
            IRF_ExportDataXMLTemplate* next = nullptr;
            t->GetNext(&next);
            t->Remove();
            *first = next;
        }
    }
    return ok;
}

/* The XML export settings with the PDF settings after them, fresh from their records. */
CRF_ExportDataXMLTemplateList* readExports(RF_INSTANCE* inst, RF_IMAGE_READER* r, uint32_t ref)
{
    const char* at = rfImageRecordOf(r, ref, RF_IMAGE_OPAQUE, kExportXmlRecord);
    auto* xml = at ? heapNew<CRF_ExportDataXMLTemplateList>() : nullptr;
    if (!xml)
        return nullptr;
    int failed = 0;
    const RF_ATTR_VALUE* use = rfImageReadAttr(r, inst, rfImageGet32(r, at + 4), &failed);
    const RF_ATTR_VALUE* head_groups = rfImageReadAttr(r, inst, rfImageGet32(r, at + 8), &failed);
    const RF_ATTR_VALUE* whitespace = rfImageReadAttr(r, inst, rfImageGet32(r, at + 12), &failed);
    IRF_ExportDataXMLTemplate* first = nullptr;
    if (!failed && readTemplates(r, rfImageGet32(r, at + 20), &first)) {
        applyUseTemplate(xml, use);
        splitAttr(&xml->head_groups, head_groups, 1, nullptr);
        splitAttr(&xml->whitespace, whitespace, 0, nullptr);
        /* 16-bit in the record: sign-extended, so that -1 stays -1 */
        xml->SetMetadataType(static_cast<int16_t>(rfImageGet16(r, at + 16)));
        xml->SetSaveMetadata(static_cast<int16_t>(rfImageGet16(r, at + 18)));
        xml->SetFirstTemplate(first);
    } else {
        failed = 1;
    }
    uint32_t next = rfImageGet32(r, at);
    if (!failed && next) {
        const char* pdf_at = next > ref ? rfImageRecordOf(r, next, RF_IMAGE_OPAQUE, kPdfRecord) : nullptr;
        auto* pdf = pdf_at ? heapNew<CRF_ExportDataPDF>() : nullptr;
        if (pdf) {
            pdf->linkAfter(xml);
            pdf->SetMethod(static_cast<int16_t>(rfImageGet16(r, pdf_at + 8)));
            const RF_ATTR_VALUE* distill = rfImageReadAttr(r, inst, rfImageGet32(r, pdf_at + 10), &failed);
            const RF_ATTR_VALUE* xslfop = rfImageReadAttr(r, inst, rfImageGet32(r, pdf_at + 14), &failed);
            splitAttr(&pdf->distill, distill, 0, nullptr);
            splitAttr(&pdf->xslfop, xslfop, 0, nullptr);
        } else {
            failed = 1;
        }
    }
    if (failed) {
        xml->Release();
        return nullptr;
    }
    return xml;
}

CRF_ImportDataXMLTemplateList* readImports(RF_INSTANCE* inst, RF_IMAGE_READER* r, uint32_t ref)
{
    const char* at = rfImageRecordOf(r, ref, RF_IMAGE_OPAQUE, kImportXmlRecord);
    int failed = 0;
    const RF_ATTR_VALUE* use = at ? rfImageReadAttr(r, inst, rfImageGet32(r, at + 4), &failed) : nullptr;
    auto* import = at && !failed ? heapNew<CRF_ImportDataXMLTemplateList>() : nullptr;
    if (!import)
        return nullptr;
    import->definition = inst->definition;
    applyUseTemplate(import, use);
    return import;
}

} // namespace

long __stdcall CRF_ExportDataXMLTemplateList::SaveToImage(void* image, long)
{
    try {
        RF_IMAGE_WRITER* w = writerOf(image);
        RF_IMAGE_BLOCK b;
        if (!newRecord(w, &b, this, kExportXmlRecord))
            return 0;
        if (!b.pointer)
            return static_cast<long>(b.reference); /* written before */
        uint32_t use = rfImageWriteAttr(w, use_attr);
        uint32_t groups = rfImageWriteAttr(w, head_groups.attr);
        uint32_t space = rfImageWriteAttr(w, whitespace.attr);
        uint32_t first = saveTemplates(w, GetFirstTemplate());
        IRF_DataTemplateList* next = GetNext();
        uint32_t next_ref = next && !w->failed ? static_cast<uint32_t>(next->SaveToImage(w, static_cast<long>(b.reference))) : 0;
        char* at = static_cast<char*>(rfImageWriterPayload(w, &b));
        if (!at)
            return 0;
        rfImagePut32(at, next_ref);
        rfImagePut32(at + 4, use);
        rfImagePut32(at + 8, groups);
        rfImagePut32(at + 12, space);
        rfImagePut16(at + 16, static_cast<uint16_t>(GetMetadataType()));
        rfImagePut16(at + 18, static_cast<uint16_t>(GetSaveMetadata()));
        rfImagePut32(at + 20, first);
        return static_cast<long>(b.reference);
    } catch (...) {
        return 0;
    }
}

long __stdcall CRF_ImportDataXMLTemplateList::SaveToImage(void* image, long)
{
    try {
        RF_IMAGE_WRITER* w = writerOf(image);
        RF_IMAGE_BLOCK b;
        if (!newRecord(w, &b, this, kImportXmlRecord))
            return 0;
        if (!b.pointer)
            return static_cast<long>(b.reference);
        uint32_t use = rfImageWriteAttr(w, use_attr);
        char* at = static_cast<char*>(rfImageWriterPayload(w, &b));
        if (!at)
            return 0;
        rfImagePut32(at + 4, use); /* the import chain has no further link */
        return static_cast<long>(b.reference);
    } catch (...) {
        return 0;
    }
}

long __stdcall CRF_ExportDataPDF::SaveToImage(void* image, long previous)
{
    try {
        RF_IMAGE_WRITER* w = writerOf(image);
        RF_IMAGE_BLOCK b;
        if (!newRecord(w, &b, this, kPdfRecord))
            return 0;
        if (!b.pointer)
            return static_cast<long>(b.reference);
        uint32_t distill_ref = rfImageWriteAttr(w, distill.attr);
        uint32_t xslfop_ref = rfImageWriteAttr(w, xslfop.attr);
        char* at = static_cast<char*>(rfImageWriterPayload(w, &b));
        if (!at)
            return 0;
        rfImagePut32(at + 4, static_cast<uint32_t>(previous));
        rfImagePut16(at + 8, static_cast<uint16_t>(GetMethod()));
        rfImagePut32(at + 10, distill_ref);
        rfImagePut32(at + 14, xslfop_ref);
        return static_cast<long>(b.reference);
    } catch (...) {
        return 0;
    }
}

int saveImageChains(RF_INSTANCE* inst, RF_IMAGE_WRITER* w, uint32_t* exports, uint32_t* imports)
{
    *exports = *imports = 0;
    try {
        IRF_DataTemplateList* head = rfExportChain(inst->definition);
        IRF_DataTemplateList* xml = head ? head->FindById(0) : nullptr;
        if (xml)
            *exports = static_cast<uint32_t>(xml->SaveToImage(w, 0));
        IRF_DataTemplateList* import = rfImportChain(inst->definition);
        import = import ? import->FindById(0) : nullptr;
        if (import && !w->failed)
            *imports = static_cast<uint32_t>(import->SaveToImage(w, 0));
        return w->failed ? 0 : 1;
    } catch (...) {
        return 0;
    }
}

int readImageChains(RF_INSTANCE* inst, RF_IMAGE_READER* r, uint32_t exports, uint32_t imports)
{
    try {
        RF_DEFINITION* def = inst->definition;
        CRF_ExportDataXMLTemplateList* xml = exports ? readExports(inst, r, exports) : nullptr;
        CRF_ImportDataXMLTemplateList* import = imports ? readImports(inst, r, imports) : nullptr;
        if ((exports && !xml) || (imports && !import)) {
            if (xml)
                xml->Release();
            if (import)
                import->Release();
            return 0;
        }
        /* the fresh links replace what the compile gave (the import settings see the export
         * settings' templates through the definition: they go first) */
        if (import) {
            if (IRF_DataTemplateList* old = rfImportChain(def))
                old->Release();
            def->import_chain = static_cast<IRF_DataTemplateList*>(import);
        }
        if (xml) {
            if (IRF_DataTemplateList* old = rfExportChain(def))
                old->Release();
            def->export_chain = static_cast<IRF_DataTemplateList*>(xml);
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

} // namespace rfexport
