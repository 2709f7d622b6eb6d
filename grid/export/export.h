/* Front door of the grid export, import and storage subsystem. So far: the export and import
 * setting chains that a grid definition carries (the XML export settings with their XML
 * templates, the PDF export settings, the XML import settings), their syntax blocks
 * "export.xml(", "import.xml(" and "export.pdf(", their Describe properties, the exported
 * factories, and the rows this folder fills in the object model's table of upward calls.
 * The links and templates are COM-like objects from the shared heap (QwHeap): no C++ exception
 * leaves one of their methods, and reference counts change with interlocked operations.
 * The own storage objects and report images in memory are in grid/export/storage (storage.h), the
 * saved grid with the load and save entries in grid/export/saved (saved.h), the save-as of the
 * rows in grid/export/saveas (saveas.h).
 * Relies on the object model (grid/model) and the string value objects (values/values.h). */
#ifndef QW_GRID_EXPORT_EXPORT_H
#define QW_GRID_EXPORT_EXPORT_H

#include "grid/export/import/import.h"
#include "grid/export/saveas/saveas.h"
#include "grid/export/saved/saved.h"
#include "grid/export/storage/storage.h"
#include "grid/export/xml/xml.h"
#include "grid/model/hooks.h"
#include "values/values.h"

struct IRF_ExportDataXMLTemplate;
struct IRF_ImportDataXMLTemplate;

/* One link of an export or import chain. Ids: 0 the XML export or import settings, 1 the PDF
 * export settings. AddRef and Release pass on to the next link, so the head's count holds the
 * whole chain. */
struct IRF_DataTemplateList {
    virtual IRF_DataTemplateList* __stdcall FindById(long id) = 0;                 // 1
    virtual IRF_ExportDataXMLTemplate* __stdcall GetFirstTemplate() = 0;           // 2
    virtual void __stdcall SetFirstTemplate(IRF_ExportDataXMLTemplate* first) = 0; // 3
    virtual StringValue* __stdcall GetUseTemplate() = 0;                           // 4
    virtual StringValue* __stdcall GetUseTemplateExpression() = 0;                 // 5
    virtual void __stdcall SetUseTemplate(StringValue* name) = 0;                  // 6
    virtual void __stdcall SetUseTemplateExpression(StringValue* expression) = 0;  // 7
    virtual IRF_DataTemplateList* __stdcall GetNext() = 0;                         // 8
    virtual IRF_DataTemplateList* __stdcall GetPrevious() = 0;                     // 9
    virtual void* __stdcall GetProperties() = 0;                                   // 10
    virtual unsigned long __stdcall AddRef() = 0;                                  // 11
    virtual unsigned long __stdcall Release() = 0;                                 // 12
    virtual void __stdcall DeleteThis() = 0;                                       // 13: the deleting destructor
    /* 1 when the attribute names an existing template (or cannot be checked), else 0. */
    virtual long __stdcall CheckUseTemplate(const RF_ATTR_VALUE* attr) = 0;        // 14
    /* Appends the link's syntax block; 1, or 0 when memory ran out. */
    virtual long __stdcall WriteSyntax(RF_SYNTAX_WRITER* writer) = 0;              // 15
    /* Writes the link's compiled-image record (with the compiled image); its reference or 0. */
    virtual long __stdcall SaveToImage(void* image, long previous) = 0;            // 16
};

/* The property interface of the XML export settings. */
struct IRF_ExportDataXMLTemplateListProp {
    virtual long __stdcall GetHeadGroups() = 0;
    virtual StringValue* __stdcall GetHeadGroupsExpression() = 0;
    virtual void __stdcall SetHeadGroups(long value) = 0;
    virtual void __stdcall SetHeadGroupsExpression(StringValue* expression) = 0;
    virtual long __stdcall GetIncludeWhitespace() = 0;
    virtual StringValue* __stdcall GetIncludeWhitespaceExpression() = 0;
    virtual void __stdcall SetIncludeWhitespace(long value) = 0;
    virtual void __stdcall SetIncludeWhitespaceExpression(StringValue* expression) = 0;
    virtual long __stdcall GetMetadataType() = 0;
    virtual void __stdcall SetMetadataType(long value) = 0;
    virtual long __stdcall GetSaveMetadata() = 0;
    virtual void __stdcall SetSaveMetadata(long value) = 0;
};

/* The property interface of the PDF export settings. Method 0 distills PostScript, 1 formats
 * XSL-FO. */
struct IRF_ExportDataPDFProperties {
    virtual long __stdcall GetMethod() = 0;
    virtual void __stdcall SetMethod(long value) = 0;
    virtual long __stdcall GetDistillCustomPostScript() = 0;
    virtual StringValue* __stdcall GetDistillCustomPostScriptExpression() = 0;
    virtual void __stdcall SetDistillCustomPostScript(long value) = 0;
    virtual void __stdcall SetDistillCustomPostScriptExpression(StringValue* expression) = 0;
    virtual long __stdcall GetXslfopPrint() = 0;
    virtual StringValue* __stdcall GetXslfopPrintExpression() = 0;
    virtual void __stdcall SetXslfopPrint(long value) = 0;
    virtual void __stdcall SetXslfopPrintExpression(StringValue* expression) = 0;
};

/* Template properties, by their keyword ids. */
enum RF_TEMPLATE_PROPERTY {
    RF_TPL_COMMENT = 0,
    RF_TPL_ENCODING = 1,
    RF_TPL_INTERNALSUBSET = 2,
    RF_TPL_NAME = 3,
    RF_TPL_OPTIONS = 4,
    RF_TPL_PUBLICID = 5,
    RF_TPL_SYSTEMID = 6,
    RF_TPL_XML = 7,
    RF_TPL_COUNT = 8
};

/* An XML export template: a member of a doubly linked chain that owns it. Getters answer the
 * stored string without AddRef; setters release the old one and AddRef the new one. */
struct IRF_ExportDataXMLTemplate {
    virtual void __stdcall FindByName(StringValue* name, IRF_ExportDataXMLTemplate** found) = 0; // 1
    virtual void __stdcall GetNext(IRF_ExportDataXMLTemplate** next) = 0;                        // 2
    virtual void __stdcall GetPrevious(IRF_ExportDataXMLTemplate** previous) = 0;                // 3
    virtual void __stdcall InsertAfter(IRF_ExportDataXMLTemplate* added) = 0;                    // 4
    virtual void __stdcall InsertBefore(IRF_ExportDataXMLTemplate* added) = 0;                   // 5
    virtual void __stdcall Remove() = 0;                                                         // 6
    virtual StringValue* __stdcall GetName() = 0;                                                // 7
    virtual void __stdcall SetName(StringValue* value) = 0;
    virtual StringValue* __stdcall GetComment() = 0;
    virtual void __stdcall SetComment(StringValue* value) = 0;
    virtual StringValue* __stdcall GetXml() = 0;
    virtual void __stdcall SetXml(StringValue* value) = 0;
    virtual StringValue* __stdcall GetEncoding() = 0;
    virtual void __stdcall SetEncoding(StringValue* value) = 0;
    virtual StringValue* __stdcall GetPublicId() = 0;
    virtual void __stdcall SetPublicId(StringValue* value) = 0;
    virtual StringValue* __stdcall GetSystemId() = 0;
    virtual void __stdcall SetSystemId(StringValue* value) = 0;
    virtual StringValue* __stdcall GetInternalSubset() = 0;
    virtual void __stdcall SetInternalSubset(StringValue* value) = 0;
    virtual StringValue* __stdcall GetOptions() = 0;
    virtual void __stdcall SetOptions(StringValue* value) = 0;                                   // 22
    virtual IRF_ImportDataXMLTemplate* __stdcall GetImportInterface() = 0;                       // 23
    virtual void __stdcall SetNextRaw(IRF_ExportDataXMLTemplate* next) = 0;                      // 24
    virtual void __stdcall SetPreviousRaw(IRF_ExportDataXMLTemplate* previous) = 0;              // 25
};

/* The read-only view of a template that the import settings see. */
struct IRF_ImportDataXMLTemplate {
    virtual void __stdcall FindByName(StringValue* name, IRF_ImportDataXMLTemplate** found) = 0;
    virtual void __stdcall GetNext(IRF_ImportDataXMLTemplate** next) = 0;
    virtual void __stdcall GetPrevious(IRF_ImportDataXMLTemplate** previous) = 0;
    virtual StringValue* __stdcall GetName() = 0;
    virtual StringValue* __stdcall GetComment() = 0;
    virtual StringValue* __stdcall GetXml() = 0;
    virtual StringValue* __stdcall GetEncoding() = 0;
    virtual StringValue* __stdcall GetPublicId() = 0;
    virtual StringValue* __stdcall GetSystemId() = 0;
    virtual StringValue* __stdcall GetInternalSubset() = 0;
    virtual StringValue* __stdcall GetOptions() = 0;
};

QW_EXTERN_C_BEGIN
/* The XML export settings (id 0, the chain head) with the PDF settings (id 1) linked after them;
 * null when memory runs out. */
IRF_DataTemplateList* QWAPI CreateExportDataList(void);
/* The XML import settings (id 0); null when memory runs out. */
IRF_DataTemplateList* QWAPI CreateImportDataList(void);
/* An empty XML template; null when memory runs out. */
IRF_ExportDataXMLTemplate* QWAPI CreateXMLTemplate(void);
QW_EXTERN_C_END

/* The number of templates from first to the end of its chain (0 for none). */
long rfTemplateListCount(IRF_ExportDataXMLTemplate* first);
/* Answers "[i].property" of EXPORT.XML.TEMPLATE from the request's tokenizer, appending the text
 * as a line to out: 0 answered (or nothing there to answer: no "["), 1 a malformed request or an
 * index past the end of the chain. */
int rfDescribeTemplateItem(IRF_ExportDataXMLTemplate* first, shtokenizer* tok, RF_SYNTAX_WRITER* out);

/* The links of a definition's chains (null when there is none). */
IRF_DataTemplateList* rfExportChain(const RF_DEFINITION* definition);
IRF_DataTemplateList* rfImportChain(const RF_DEFINITION* definition);

/* The PDF settings' switches as they evaluate for the grid now: an expression through the grid's
 * evaluator, else the stored value (0 without settings). */
enum RF_PDF_SWITCH { RF_PDF_DISTILL_CUSTOM_POSTSCRIPT = 0, RF_PDF_XSLFOP_PRINT = 1 };
long rfPdfSwitch(RF_INSTANCE* grid, IRF_DataTemplateList* pdf_link, RF_PDF_SWITCH which);

/* Fills this folder's rows of the object model's upward calls. */
void rfExportModelRows(RF_MODEL_HOOKS* rows);

#endif
