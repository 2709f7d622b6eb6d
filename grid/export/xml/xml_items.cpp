// The items of an export template's tree: literal elements, attributes, CDATA sections, comments
// and instructions, control references written as text or as an attribute value, expressions
// written as text, CDATA or an attribute value. Each makes its node in the output document; the
// value items count rows of their own when no row is given (so a header shows the first row).
// Relies on the value texts and the document object of this folder.
#include <stdio.h>

#include "grid/export/xml/xml_internal.h"

namespace qw::grid::xml {
namespace {

// Turns the items of a template tree into nodes of the output document. rfXMLRenderElementChildren
// walks the tree: it has each child make its node through CreateNode, appends that node, goes down
// into element children and finishes with the attributes of the element. The value items get their
// text from valueText or result, which share one row rule: a row pointer overwrites the item's own
// row_, and a null pointer continues from the row_ left by the previous call. The caller's row is
// read but not changed by these items.
bool advancesRows(const RF_GOB* control)
{
    const uint16_t k = control->kind;
    return k == RF_KIND_COLUMN || k == RF_KIND_COMPUTE || k == RF_KIND_TABLEBLOB || k == RF_KIND_REPORT;
}

// Converts a control's text under the code page of its font's character set, when it has one.
class LocaleScope {
public:
    // An empty locale name makes the whole scope a no-op. Otherwise the destructor sets the
    // default locale, not the one in force before, so these scopes must not be nested.
    LocaleScope(CrfXML* xml, const std::string& locale) : xml_(xml), on_(!locale.empty())
    {
        if (on_)
            xml_->SetLocale(0, locale);
    }
    ~LocaleScope()
    {
        if (on_)
            xml_->SetLocale(0, rfXMLDefaultLocale());
    }

private:
    CrfXML* xml_;
    bool on_;
};

}  // namespace

// The element owns its children and attributes. An item must therefore sit in one list of one
// element only, or it would be deleted twice.
CrfXMLElementItem::~CrfXMLElementItem()
{
    for (CrfXMLItem* item : children)
        delete item;
    for (CrfXMLItem* item : attributes)
        delete item;
}

// Hands the last child over to the caller, who then has to delete it, because the destructor no
// longer sees it. Returns null when there are no children.
CrfXMLItem* CrfXMLElementItem::TakeLastChild()
{
    if (children.empty())
        return nullptr;
    CrfXMLItem* last = children.back();
    children.pop_back();
    return last;
}

long CrfXMLElementItem::CreateNode(CrfXML* xml, const Node&, int32_t*, Node* out)
{
    return xml->CreateElement(name_, out);
}

long CrfXMLAttributeItem::CreateNode(CrfXML* xml, const Node&, int32_t*, Node* out)
{
    long hr = xml->CreateAttribute(name_, out);
    if (hr >= 0) {
        // The value of the attribute is a text node appended to it, so both nodes must succeed for
        // the call to report success.
        Node text;
        hr = xml->CreateTextNode(value_, &text);
        if (hr >= 0)
            hr = out->append(text);
    }
    return hr;
}

long CrfXMLCDATASectionItem::CreateNode(CrfXML* xml, const Node&, int32_t*, Node* out)
{
    return xml->CreateCDATASection(text_, out);
}

long CrfXMLCommentItem::CreateNode(CrfXML* xml, const Node&, int32_t*, Node* out)
{
    return xml->CreateComment(text_, out);
}

long CrfXMLProcessingInstructionItem::CreateNode(CrfXML* xml, const Node&, int32_t*, Node* out)
{
    return xml->CreateProcessingInstruction(target_, data_, out);
}

CrfXMLRFControlItem::CrfXMLRFControlItem(RF_INSTANCE* grid, RF_GOB* control, long t)
    : control_(control), grid_(grid), t_(t)
{
    const int charset = rfControlFontCharset(grid, control);
    // A charset of 0, or one without a code page, leaves locale_ empty and the locale untouched.
    // Code page 1252 gives ".1252".
    if (charset) {
        if (const unsigned cp = rfCodePageOfCharset(charset)) {
            char name[16];
            snprintf(name, sizeof name, ".%u", cp);
            locale_ = name;
        }
    }
}

std::string CrfXMLRFControlItem::valueText(int32_t* row)
{
    if (row)
        row_ = *row;
    std::string text = rfXMLControlText(grid_, control_, row_, t_ != 0, settings_, parent_);
    // Only row_ moves on, never *row. With *row at 5 the text is that of row 5 and row_ becomes 6,
    // so a following call with a null pointer writes row 6. Controls of other kinds stay on their
    // row.
    if (advancesRows(control_))
        ++row_;
    return text;
}

long CrfXMLRFControlItem::CreateNode(CrfXML* xml, const Node& parent, int32_t* row, Node* out)
{
    out->reset();
    // valueText passes parent_ on to the control's text, so it has to be set before that call.
    parent_ = parent;
    const std::string text = valueText(row);
    LocaleScope locale(xml, locale_);
    return xml->CreateTextNode(text, out);
}

long CrfXMLRFAttributeItem::CreateNode(CrfXML* xml, const Node&, int32_t* row, Node* out)
{
    out->reset();
    // An attribute value has no parent element to offer; the reset keeps a node of an earlier call
    // from being passed on.
    parent_.reset();
    const std::string text = valueText(row);
    LocaleScope locale(xml, locale_);
    if (xml->CreateAttribute(name_, out) >= 0) {
        Node value;
        if (xml->CreateTextNode(text, &value) >= 0)
            out->append(value);
    }
    // Reports success even when a node could not be made; callers have to look at the node itself.
    return 0;
}

CrfXMLRFExprTextItem::CrfXMLRFExprTextItem(RF_XML_ITEM_CONTEXT* context, RF_INSTANCE* grid, std::string text,
                                           long t)
    : grid_(grid), text_(std::move(text)), t_(t)
{
    expression_ = rfXMLCompile(context, text_);
}

CrfXMLRFExprTextItem::~CrfXMLRFExprTextItem()
{
    // The compiled expression belongs to this item and is freed from the grid's storage, so the
    // grid must outlive the item.
    if (expression_)
        rfExprFree(grid_->stg, expression_);
}

std::string CrfXMLRFExprTextItem::result(int32_t* row)
{
    if (row)
        row_ = *row;
    // Literal text returns before the increment, so it does not use up a row.
    if (!expression_)
        return text_;  // a text that is no expression is written as it stands
    std::string text = rfXMLExprText(grid_, expression_, row_, t_ != 0);
    ++row_;
    return text;
}

long CrfXMLRFExprTextItem::CreateNode(CrfXML* xml, const Node&, int32_t* row, Node* out)
{
    return xml->CreateTextNode(result(row), out);
}

long CrfXMLRFExprCDATASectionItem::CreateNode(CrfXML* xml, const Node&, int32_t* row, Node* out)
{
    return xml->CreateCDATASection(result(row), out);
}

long CrfXMLRFExprAttributeItem::CreateNode(CrfXML* xml, const Node&, int32_t* row, Node* out)
{
    long hr = xml->CreateAttribute(name_, out);
    const std::string text = result(row);  // the row advances also without an attribute
    if (hr >= 0) {
        Node value;
        hr = xml->CreateTextNode(text, &value);
        if (hr >= 0)
            hr = out->append(value);
    }
    return hr;
}

// Only a control or expression text can count as empty; literal items and elements never do,
// whatever their content.
bool rfXMLIsEmptyValueNode(const CrfXMLItem* item, const Node& node)
{
    const long type = item->GetItemType();
    return (type == kItemControl || type == kItemExprText) && node.value().empty();
}

bool rfXMLSplitExpressionValue(const std::string& text, std::string* prefix, std::string* expression)
{
    // Splits at the first separator, a tilde followed by the letter t. "id~tqty" gives the prefix
    // "id" and the expression "qty"; in "a~tb~tc" the expression is "b~tc". Without a separator
    // the whole text is the prefix.
    const size_t at = text.find("~t");
    if (at == std::string::npos) {
        *prefix = text;
        expression->clear();
        return false;
    }
    *prefix = text.substr(0, at);
    *expression = text.substr(at + 2);
    return true;
}

long rfXMLRenderAttributes(CrfXML* xml, CrfXMLElementItem* item, const Node& node, bool single_empty, int32_t row)
{
    for (CrfXMLItem* a : item->attributes) {
        // Each attribute gets a fresh copy, so all of them start from the same row.
        int32_t copy = row;
        Node attr;
        a->CreateNode(xml, Node(), &copy, &attr);
        if (attr)
            xml->SetAttributeNode(node, attr);
    }
    if (item->nillable && item->children.size() == 1 && single_empty)
        xml->SetAttribute(node, "xsi:nil", "true");
    return 0;
}

long rfXMLRenderElementChildren(CrfXML* xml, CrfXMLElementItem* item, const Node& node, int32_t* row)
{
    // Remembered before the children receive the pointer, so that the attributes are rendered for
    // the row on which the element began.
    const int32_t r = *row;
    bool single_empty = false;
    for (CrfXMLItem* child : item->children) {
        Node made;
        child->CreateNode(xml, node, row, &made);
        if (made)
            node.append(made);
        // The child is already appended at this point, so its own children are built beneath a
        // node that has its place in the document.
        if (child->GetItemType() == kItemElement)
            rfXMLRenderElementChildren(xml, static_cast<CrfXMLElementItem*>(child), made, row);
        if (item->children.size() == 1)
            single_empty = rfXMLIsEmptyValueNode(child, made);
    }
    return rfXMLRenderAttributes(xml, item, node, single_empty, r);
}

}  // namespace qw::grid::xml
