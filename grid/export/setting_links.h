/* Inside the export subsystem: the classes of the setting chains (the base link, the XML export
 * and import settings, the PDF settings) and the XML template, shared by their files. */
#ifndef QW_GRID_EXPORT_SETTING_LINKS_H
#define QW_GRID_EXPORT_SETTING_LINKS_H

#include <new>
#include "grid/export/export.h"

namespace rfexport {

/* Objects of the chains live on the shared heap. */
template <class T>
T* heapNew()
{
    void* p = QwHeap_malloc(sizeof(T));
    return p ? new (p) T() : nullptr;
}
template <class T>
void heapDelete(T* object)
{
    if (object) {
        object->~T();
        QwHeap_free(object);
    }
}

/* A held string value: released when replaced or when the holder goes. */
void setString(StringValue** slot, StringValue* value);
/* A new string value of text (null for null text or when memory runs out). */
StringValue* newString(const char* text);
/* The text of a string value ("" for none). */
const char* stringText(StringValue* value);

/* An expression attribute split into the number at the start of its constant (atol) and the
 * expression after its TAB. */
struct SplitAttr {
    const RF_ATTR_VALUE* attr; /* owned by the definition's storage */
    long value;
    StringValue* expression;
};
/* Splits attr (none: the default value and no expression); name receives the constant as a
 * string when asked for (use-template). */
void splitAttr(SplitAttr* split, const RF_ATTR_VALUE* attr, long default_value, StringValue** name);

class CRF_DataTemplateList;
/* Sets a link's use-template attribute: its name before the TAB, its expression after it. */
void applyUseTemplate(CRF_DataTemplateList* link, const RF_ATTR_VALUE* use);

class CRF_DataTemplateList : public IRF_DataTemplateList {
public:
    explicit CRF_DataTemplateList(long id) : id_(id) {}
    virtual ~CRF_DataTemplateList();

    IRF_DataTemplateList* __stdcall FindById(long id) override;
    IRF_ExportDataXMLTemplate* __stdcall GetFirstTemplate() override { return first_; }
    void __stdcall SetFirstTemplate(IRF_ExportDataXMLTemplate* first) override { first_ = first; }
    StringValue* __stdcall GetUseTemplate() override { return use_name_; }
    StringValue* __stdcall GetUseTemplateExpression() override { return use_expression_; }
    void __stdcall SetUseTemplate(StringValue* name) override { setString(&use_name_, name); }
    void __stdcall SetUseTemplateExpression(StringValue* e) override { setString(&use_expression_, e); }
    IRF_DataTemplateList* __stdcall GetNext() override { return next_; }
    IRF_DataTemplateList* __stdcall GetPrevious() override { return previous_; }
    void* __stdcall GetProperties() override { return nullptr; }
    unsigned long __stdcall AddRef() override;
    unsigned long __stdcall Release() override;
    void __stdcall DeleteThis() override = 0;
    long __stdcall CheckUseTemplate(const RF_ATTR_VALUE*) override { return 1; }

    long id() const { return id_; }
    /* Links this link directly after the chain's head. */
    void linkAfter(CRF_DataTemplateList* head);
    /* The use-template attribute as read from the syntax. */
    const RF_ATTR_VALUE* use_attr = nullptr;

protected:
    /* The XML settings' check: an attribute that names no template fails it. */
    long checkAgainstTemplates(const RF_ATTR_VALUE* attr);
    void writeUseTemplate(RF_SYNTAX_WRITER* w) const;

private:
    long id_;
    StringValue* use_name_ = nullptr;
    StringValue* use_expression_ = nullptr;
    CRF_DataTemplateList* next_ = nullptr;
    CRF_DataTemplateList* previous_ = nullptr;
    IRF_ExportDataXMLTemplate* first_ = nullptr;
    volatile LONG refs_ = 1;
};

class CRF_ExportDataXMLTemplateList : public CRF_DataTemplateList, public IRF_ExportDataXMLTemplateListProp {
public:
    CRF_ExportDataXMLTemplateList() : CRF_DataTemplateList(0) {}
    ~CRF_ExportDataXMLTemplateList() override;
    void* __stdcall GetProperties() override { return static_cast<IRF_ExportDataXMLTemplateListProp*>(this); }
    void __stdcall DeleteThis() override { heapDelete(this); }
    long __stdcall CheckUseTemplate(const RF_ATTR_VALUE* attr) override { return checkAgainstTemplates(attr); }
    long __stdcall WriteSyntax(RF_SYNTAX_WRITER* writer) override;
    long __stdcall SaveToImage(void* image, long previous) override;

    long __stdcall GetHeadGroups() override { return head_groups.value; }
    StringValue* __stdcall GetHeadGroupsExpression() override { return head_groups.expression; }
    void __stdcall SetHeadGroups(long value) override { head_groups.value = value; }
    void __stdcall SetHeadGroupsExpression(StringValue* e) override { setString(&head_groups.expression, e); }
    long __stdcall GetIncludeWhitespace() override { return whitespace.value; }
    StringValue* __stdcall GetIncludeWhitespaceExpression() override { return whitespace.expression; }
    void __stdcall SetIncludeWhitespace(long value) override { whitespace.value = value; }
    void __stdcall SetIncludeWhitespaceExpression(StringValue* e) override { setString(&whitespace.expression, e); }
    long __stdcall GetMetadataType() override { return metadata_type_; }
    void __stdcall SetMetadataType(long value) override { metadata_type_ = value; }
    long __stdcall GetSaveMetadata() override { return save_metadata_; }
    void __stdcall SetSaveMetadata(long value) override { save_metadata_ = value; }

    SplitAttr head_groups{nullptr, 1, nullptr};
    SplitAttr whitespace{nullptr, 0, nullptr};

private:
    long metadata_type_ = 0;
    long save_metadata_ = 0;
};

class CRF_ImportDataXMLTemplateList : public CRF_DataTemplateList {
public:
    CRF_ImportDataXMLTemplateList() : CRF_DataTemplateList(0) {}
    void __stdcall DeleteThis() override { heapDelete(this); }
    long __stdcall CheckUseTemplate(const RF_ATTR_VALUE* attr) override { return checkAgainstTemplates(attr); }
    long __stdcall WriteSyntax(RF_SYNTAX_WRITER* writer) override;
    long __stdcall SaveToImage(void* image, long previous) override;
    /* The export settings' templates as they are now: a copy taken when the block was read would
     * miss templates read or added later and would outlive a first template removed. */
    IRF_ExportDataXMLTemplate* __stdcall GetFirstTemplate() override;
    /* the definition whose templates the settings see, and whose import-trace switch and file
     * the block writes */
    const RF_DEFINITION* definition = nullptr;
};

class CRF_ExportDataPDF : public CRF_DataTemplateList, public IRF_ExportDataPDFProperties {
public:
    CRF_ExportDataPDF() : CRF_DataTemplateList(1) {}
    ~CRF_ExportDataPDF() override;
    void* __stdcall GetProperties() override { return static_cast<IRF_ExportDataPDFProperties*>(this); }
    void __stdcall DeleteThis() override { heapDelete(this); }
    long __stdcall WriteSyntax(RF_SYNTAX_WRITER* writer) override;
    long __stdcall SaveToImage(void* image, long previous) override;

    long __stdcall GetMethod() override { return method_; }
    void __stdcall SetMethod(long value) override { method_ = value; }
    long __stdcall GetDistillCustomPostScript() override { return distill.value; }
    StringValue* __stdcall GetDistillCustomPostScriptExpression() override { return distill.expression; }
    void __stdcall SetDistillCustomPostScript(long value) override { distill.value = value; }
    void __stdcall SetDistillCustomPostScriptExpression(StringValue* e) override { setString(&distill.expression, e); }
    long __stdcall GetXslfopPrint() override { return xslfop.value; }
    StringValue* __stdcall GetXslfopPrintExpression() override { return xslfop.expression; }
    void __stdcall SetXslfopPrint(long value) override { xslfop.value = value; }
    void __stdcall SetXslfopPrintExpression(StringValue* e) override { setString(&xslfop.expression, e); }

    SplitAttr distill{nullptr, 0, nullptr};
    SplitAttr xslfop{nullptr, 0, nullptr};

private:
    long method_ = 0;
};

/* The object model's rows of the compiled image: the chains' records written (the references of
 * the export and import settings' records) and read back into a grid read from an image. */
int saveImageChains(RF_INSTANCE* instance, RF_IMAGE_WRITER* writer, uint32_t* exports, uint32_t* imports);
int readImageChains(RF_INSTANCE* instance, RF_IMAGE_READER* reader, uint32_t exports, uint32_t imports);

/* Writes one XML template's "template=(...)" group (with its leading blank). */
void writeTemplate(IRF_ExportDataXMLTemplate* t, RF_SYNTAX_WRITER* w);
/* A template's property by keyword id (none when unset), and its setter. */
StringValue* templateProperty(IRF_ExportDataXMLTemplate* t, unsigned id);
void setTemplateProperty(IRF_ExportDataXMLTemplate* t, unsigned id, StringValue* value);
/* The keyword id of a template property name, or RF_KEYWORD_NONE. */
unsigned templatePropertyId(const char* name);

} // namespace rfexport

#endif
