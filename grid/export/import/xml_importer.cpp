/* The XML importer: rows from an XML document in a file, a string or the clipboard. The whole
 * document is read at Open through the XML document object, so every XML error is reported there.
 * Default import: the root element's element children are the rows, the texts of their leaf
 * elements (in document order, up to the grid's importable column count) the values, assigned to
 * the columns in order. Template import: the grid's import template names the row element (the
 * one marked __qwband="detail", else the template root's first element child) and, by element
 * texts and attribute values, the grid columns its items fill; every element of the row element's
 * name in the document is a row. Every step can be traced into the grid's trace file.
 * Relies on the import base (this folder), the document object (grid/export/xml) and the grid's
 * import settings (grid/export). */
#include <stdio.h>
#include <string.h>

#include <new>
#include <string>
#include <vector>

#include "grid/export/export.h"
#include "grid/export/import/import.h"
#include "grid/export/messages.h"
#include "grid/expr/eval/eval.h"

namespace msg = qw::grid::exporting::msg;
using qw::grid::xml::CrfXML;
using qw::grid::xml::Node;

namespace {

// Reads a whole XML document into lists of rows and values at Open, then hands them to the row
// loop one value at a time. Open looks for a template, sets the column limits and the mapping,
// loads the source and builds the rows, in that order, because template rows are built from the
// mapping. A row number and a value index form the cursor that the later calls share. With a
// template each value carries its own grid column; without one the base class counts columns.
// Failures go to a message box, the trace file or both, and Close drops the rows, the mapping and
// the trace.
constexpr long kServiceFailed = -11;
constexpr long kTemplateFailed = -12;
constexpr char kBand[] = "__qwband";

// Fills a message with a number, a text or both, by the markers it holds. With both, the number
// must come first in the message. The result is cut at 639 characters.
std::string format(const char* f, long n, const std::string& a = {})
{
    char text[640];
    if (strstr(f, "%d") && strstr(f, "%s"))
        snprintf(text, sizeof text, f, static_cast<int>(n), a.c_str());
    else if (strstr(f, "%d"))
        snprintf(text, sizeof text, f, static_cast<int>(n));
    else
        snprintf(text, sizeof text, f, a.c_str());
    return text;
}

std::string cut(const std::string& text, size_t bytes)
{
    return text.size() > bytes ? text.substr(0, bytes) : text;
}

// Text made only of white space becomes empty. The casts are needed because isspace is undefined
// for negative char values.
std::string trimmed(const std::string& text)
{
    size_t a = 0, b = text.size();
    while (a < b && isspace(static_cast<unsigned char>(text[a])))
        ++a;
    while (b > a && isspace(static_cast<unsigned char>(text[b - 1])))
        --b;
    return text.substr(a, b - a);
}

// Joins the element's own text and CDATA pieces and leaves out text inside child elements:
// <a>x<b>y</b>z</a> gives xz.
std::string textOf(const Node& element)
{
    std::string out;
    for (Node c = element.firstChild(); c; c = c.nextSibling())
        if (c.type() == qw::grid::xml::kNodeText || c.type() == qw::grid::xml::kNodeCData)
            out += c.value();
    return out;
}

bool hasElementChild(const Node& node)
{
    for (Node c = node.firstChild(); c; c = c.nextSibling())
        if (c.type() == qw::grid::xml::kNodeElement)
            return true;
    return false;
}

// Goes down until an element has no element children. <r><a>1</a><b><c>2</c><d/></b></r> gives 1,
// 2 and an empty text; the empty one holds its place so that later values don't move to the wrong
// column. Text beside child elements is not collected.
void leafTexts(const Node& node, std::vector<std::string>* out)
{
    for (Node c = node.firstChild(); c; c = c.nextSibling()) {
        if (c.type() != qw::grid::xml::kNodeElement)
            continue;
        if (hasElementChild(c))
            leafTexts(c, out);
        else
            out->push_back(textOf(c));
    }
}

// The elements of a name below a node, in document order.
void elementsNamed(const Node& node, const std::string& name, std::vector<Node>* out)
{
    for (Node c = node.firstChild(); c; c = c.nextSibling()) {
        if (c.type() != qw::grid::xml::kNodeElement)
            continue;
        // A match is not searched further, so an element of the same name nested inside it does
        // not become a second row.
        if (c.name() == name)
            out->push_back(c);
        else
            elementsNamed(c, name, out);
    }
}

// Gives an empty node when nothing matches, which callers test before use.
Node firstNamed(const Node& node, const std::string& name)
{
    std::vector<Node> found;
    elementsNamed(node, name, &found);
    return found.empty() ? Node() : found.front();
}

// A missing attribute and an empty one both give an empty text; hasAttribute tells them apart.
std::string attributeOf(const Node& element, const std::string& name)
{
    const long n = element.attributeCount();
    for (long i = 0; i < n; ++i) {
        const Node a = element.attribute(i);
        if (a.name() == name)
            return a.value();
    }
    return {};
}

bool hasAttribute(const Node& element, const std::string& name)
{
    const long n = element.attributeCount();
    for (long i = 0; i < n; ++i)
        if (element.attribute(i).name() == name)
            return true;
    return false;
}

}  // namespace

/* One item of the import template: an element whose text, or an attribute whose value, names a
 * grid column. column: 0 unmapped, -1 reserved, -2 a duplicate, else the grid column. */
struct CRF_ImportDataXML::Mapping {
    std::string name;
    std::string label; /* the element that holds the item */
    std::string column_ref;
    int16_t column = 0;
    int16_t kind = 1; /* 1 element, 2 attribute */
};

/* The trace file of an import. */
class CRF_ImportDataXML::Trace {
public:
    explicit Trace(const char* file)
    {
        // With no file name, or when the file can't be created, the handle stays invalid and lines
        // are dropped, so a failed trace doesn't stop the import.
        if (file && *file)
            file_ = CreateFileA(file, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    ~Trace()
    {
        if (file_ != INVALID_HANDLE_VALUE)
            CloseHandle(file_);
    }
    // A copy would close the same handle a second time.
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;
    void line(const std::string& text)
    {
        if (file_ == INVALID_HANDLE_VALUE)
            return;
        const std::string out = text + "\r\n";
        DWORD written = 0;
        WriteFile(file_, out.data(), static_cast<DWORD>(out.size()), &written, nullptr);
    }

private:
    HANDLE file_ = INVALID_HANDLE_VALUE;
};

CRF_ImportDataXML::CRF_ImportDataXML(RF_INSTANCE* grid, qwstg_context* stg, qwstg_subpool* pool,
                                     const RF_IMPORT_REQUEST* request)
    : CRF_ImportData(grid, stg, pool, request)
{
    format_ = RF_IMPORT_XML;
}

// The row loop returns without calling Close when Open fails, so this frees what such an Open left
// behind.
CRF_ImportDataXML::~CRF_ImportDataXML() { Close(); }

void CRF_ImportDataXML::Close()
{
    mapping_.clear();
    rows_.clear();
    row_ = 0;
    value_ = 0;
    delete trace_;
    trace_ = nullptr;
    // Open frees this text once it is parsed; this covers an Open that ended before that. Clearing
    // the pointers lets Close run twice, from the row loop and from the destructor.
    if (source_kind_ == RF_IMPORT_CLIPBOARD && clipboard_) {
        qwstg_fee(stg_, clipboard_);
        clipboard_ = nullptr;
    }
}

void CRF_ImportDataXML::trace(const std::string& line)
{
    if (trace_)
        trace_->line(line);
}

// Tells the user and the trace about a failure, with the parser's reason and place when a document
// is passed and holds an error. The result is always 0, so callers return their own error code.
long CRF_ImportDataXML::report(const char* text, CrfXML* parsed)
{
    std::string reason, source;
    long line = 0, position = 0;
    const bool parse_error = parsed && parsed->GetParseError(&reason, &source, &line, &position);
    // With no box to show and no trace to write, the message isn't built.
    if (!ask_on_error_ && !trace_)
        return 0;
    std::string message = std::string(text) + "\r\n\r\n";
    if (parse_error) {
        message += reason + "\r\n" + source + ", ";
        if (line && position) {
            char where[96];
            snprintf(where, sizeof where, msg::kXmlPosition, static_cast<int>(line), static_cast<int>(position));
            message += where;
        }
    }
    const char* caption = parse_error ? msg::kXmlParsingCaption : msg::kXmlImportCaption;
    if (ask_on_error_)
        osMessageBox(message.c_str(), caption, MB_OK | MB_ICONSTOP | MB_TASKMODAL);
    trace(caption);
    trace(message);
    return 0;
}

long CRF_ImportDataXML::findTemplate(std::string* xml)
{
    xml->clear();
    IRF_DataTemplateList* head = grid_ && grid_->definition ? rfImportChain(grid_->definition) : nullptr;
    IRF_DataTemplateList* list = head ? head->FindById(0) : nullptr;
    // No template list, like an empty template name below, means default import: the answer is 0
    // and template_found_ is not set.
    if (!list)
        return 0;
    std::string name;
    const char* text = nullptr;
    if (StringValue* use = list->GetUseTemplate(); use && SUCCEEDED(use->GetText(&text)) && text)
        name = text;
    // A non-empty expression replaces the fixed name. If it evaluates to null the name becomes
    // empty, which leads to default import even when a fixed name was set.
    if (StringValue* e = list->GetUseTemplateExpression(); e && SUCCEEDED(e->GetText(&text)) && text && *text) {
        char* value = rfDescribeEvaluate(grid_, text, grid_->eval_row + 1);
        name = value ? value : "";
        if (value)
            qwstg_fee(grid_->stg, value);
    }
    if (name.empty())
        return 0;
    trace(format(msg::kTraceUsingTemplate, 0, cut(name, 256)));
    for (IRF_ExportDataXMLTemplate* t = list->GetFirstTemplate(); t;) {
        const char* n = nullptr;
        if (StringValue* tn = t->GetName(); tn && SUCCEEDED(tn->GetText(&n)) && n && name == n) {
            const char* x = nullptr;
            if (StringValue* tx = t->GetXml(); tx && SUCCEEDED(tx->GetText(&x)) && x)
                *xml = x;
            // Set even when the template's XML is empty, so setUpHandler reports an error for it
            // and doesn't fall back to default import.
            template_found_ = true;
            return 0;
        }
        IRF_ExportDataXMLTemplate* next = nullptr;
        t->GetNext(&next);
        t = next;
    }
    // A template that was asked for by name but isn't in the list is an error.
    report(msg::kXmlNoTemplate, nullptr);
    return kTemplateFailed;
}

// The template source handler: the template's items and its row element.
void CRF_ImportDataXML::readTemplate(CrfXML* templ)
{
    Node root;
    templ->GetDocumentElement(&root);
    // An explicit stack walks the elements in document order, so mapping_ lists the items as they
    // stand in the template, an element's attributes before its own text.
    std::vector<Node> stack{root};
    Node detail;
    while (!stack.empty()) {
        Node e = stack.back();
        stack.pop_back();
        const long n = e.attributeCount();
        for (long i = 0; i < n; ++i) {
            const Node a = e.attribute(i);
            Mapping m;
            m.kind = 2;
            m.name = a.name();
            m.label = e.name();
            m.column_ref = trimmed(a.value());
            // The first marked element wins. The marker is stored like other attributes, and
            // mapTemplate drops it as reserved.
            if (m.name == kBand && m.column_ref == "detail" && !detail)
                detail = e;
            mapping_.push_back(std::move(m));
        }
        // Only a leaf with visible text can name a column; text beside child elements is ignored.
        if (!hasElementChild(e) && !trimmed(textOf(e)).empty()) {
            Mapping m;
            m.name = m.label = e.name();
            m.column_ref = trimmed(textOf(e));
            mapping_.push_back(std::move(m));
        }
        std::vector<Node> children;
        for (Node c = e.firstChild(); c; c = c.nextSibling())
            if (c.type() == qw::grid::xml::kNodeElement)
                children.push_back(c);
        // Pushed last to first, so the first child is taken off the stack next.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back(*it);
    }
    if (!detail)
        for (Node c = root.firstChild(); c && !detail; c = c.nextSibling())
            if (c.type() == qw::grid::xml::kNodeElement)
                detail = c;
    // A template whose root has no element children uses the root itself as the row element.
    row_element_ = detail ? detail.name() : root.name();
}

// Matches each template item to an importable grid column by exact name and returns how many were
// kept. The grid is not checked, because a template can be found only through its definition.
long CRF_ImportDataXML::mapTemplate()
{
    trace(msg::kTraceMapping);
    RF_DEFINITION* def = grid_->definition;
    long kept = 0;
    std::vector<Mapping> mapped;
    for (Mapping& m : mapping_) {
        if (m.name == kBand) {
            m.column = -1;
        } else {
            for (int c = 1; c < def->column_limit; ++c) {
                if (!importable(grid_, c) || !def->columns[c].name || m.column_ref != def->columns[c].name)
                    continue;
                bool taken = false;
                for (const Mapping& other : mapped)
                    taken = taken || other.column == c;
                // If two items name column 4, the first gets 4 and the second gets -2 and is
                // dropped, so a row doesn't fill one column twice.
                m.column = static_cast<int16_t>(taken ? -2 : c);
                break;
            }
        }
        if (m.kind == 1)
            trace(format(msg::kTraceElement, 0, cut(m.label, 256)));
        else {
            char line[700];
            snprintf(line, sizeof line, msg::kTraceAttribute, cut(m.label, 256).c_str(), cut(m.name, 128).c_str());
            trace(line);
        }
        // This drops unmapped, reserved and duplicate items, and also real columns before the
        // first target column.
        if (m.column < 1 || m.column < grid_start_column_) {
            if (m.column == -2) {
                int c = rfColumnNumberByName(grid_, m.column_ref.c_str());
                trace(format(msg::kTraceDuplicate, c, cut(m.column_ref, 256)));
            } else if (m.column == -1) {
                trace(msg::kTraceReserved);
            } else {
                trace(format(msg::kTraceNotAColumn, 0, cut(m.column_ref, 256)));
            }
            continue;
        }
        trace(format(msg::kTraceColumn, m.column, def->columns[m.column].name));
        mapped.push_back(m);
        ++kept;
    }
    // From here on mapping_ holds only items with a usable column, which readTemplateRows and the
    // row loop rely on.
    mapping_ = std::move(mapped);
    return kept;
}

// The template import handler: the rows of the document by the template's items.
void CRF_ImportDataXML::readTemplateRows(CrfXML* document)
{
    Node root;
    document->GetDocumentElement(&root);
    std::vector<Node> rows;
    // When the root itself is the row element, the document has just one row and nothing below the
    // root is searched for more.
    if (root && root.name() == row_element_)
        rows.push_back(root);
    else
        elementsNamed(root, row_element_, &rows);
    for (const Node& row : rows) {
        std::vector<Value> values;
        for (const Mapping& m : mapping_) {
            Value v;
            v.column = m.column;
            if (m.kind == 1) {
                // An item may be the row element's own text; otherwise the first descendant of
                // that name gives the value, and further ones are ignored.
                const Node e = m.name == row.name() ? row : firstNamed(row, m.name);
                // A missing element adds no value. Nothing shifts, since each value carries its
                // own column.
                if (!e)
                    continue;
                v.text = textOf(e);
            } else {
                const Node holder = m.label == row.name() ? row : firstNamed(row, m.label);
                if (!holder || !hasAttribute(holder, m.name))
                    continue;
                v.text = attributeOf(holder, m.name);
            }
            // Marks the first value found, not the first item mapped: with items for columns 2 and
            // 5 and no value for 2, the value for 5 is the row's start.
            v.row_start = values.empty();
            values.push_back(std::move(v));
        }
        // A row without values is kept too, so the start and end rows count every row element of
        // the document.
        rows_.push_back(std::move(values));
    }
}

// The default import handler: the root's element children as rows of leaf texts.
void CRF_ImportDataXML::readDefaultRows(CrfXML* document, int16_t size)
{
    Node root;
    document->GetDocumentElement(&root);
    for (Node r = root.firstChild(); r; r = r.nextSibling()) {
        if (r.type() != qw::grid::xml::kNodeElement)
            continue;
        std::vector<std::string> texts;
        leafTexts(r, &texts);
        std::vector<Value> values;
        // Values beyond the importable column count are dropped: with 3 such columns, a row of 5
        // leaf texts keeps the first 3.
        for (size_t i = 0; i < texts.size() && static_cast<long>(i) < size; ++i) {
            Value v;
            v.text = texts[i];
            v.row_start = i == 0;
            values.push_back(std::move(v));
        }
        rows_.push_back(std::move(values));
    }
}

long CRF_ImportDataXML::setUpHandler(CrfXML* document, const std::string& templ)
{
    if (!template_found_) {
        trace(msg::kTraceDefaultImport);
        template_mode_ = false;
        if (end_column_ < 1 || start_column_ > end_column_ || grid_start_column_ > importable_count_) {
            report(msg::kXmlColumnArgument, nullptr);
            return RF_IMPORT_E_RANGE;
        }
        trace(format(msg::kTraceRowSize, importable_count_));
        row_size_ = importable_count_;
        return 0;
    }
    template_mode_ = true;
    if (templ.empty()) {
        report(msg::kXmlNoTemplate, nullptr);
        return kTemplateFailed;
    }
    // The requested source columns don't apply to a template, whose items are found by name. The
    // first target column still does, in mapTemplate.
    start_column_ = 1;
    end_column_ = importable_count_;
    // The template gets a document object of its own that lives only in this call; readTemplate
    // copies the names and texts it needs.
    CrfXML parsed;
    if (!parsed.ready()) {
        report(msg::kXmlSourceHandler, nullptr);
        return kServiceFailed;
    }
    if (parsed.LoadFromString(templ) < 0) {
        report(msg::kXmlParseTemplate, &parsed);
        return kTemplateFailed;
    }
    // Must come before mapTemplate, which works on the items collected here, and before the rows
    // are read, since it sets the row element's name.
    readTemplate(&parsed);
    if (grid_start_column_ > importable_count_) {
        report(msg::kXmlColumnArgument, nullptr);
        return RF_IMPORT_E_RANGE;
    }
    row_size_ = static_cast<int16_t>(mapTemplate());
    if (row_size_ == 0) {
        report(msg::kXmlNoColumnReference, nullptr);
        return kTemplateFailed;
    }
    (void)document;
    return 0;
}

long CRF_ImportDataXML::Open()
{
    try {
        if (end_row_ < start_row_)
            return RF_IMPORT_E_RANGE;
        // Opened before the other steps, so that their messages reach the file.
        if (grid_ && grid_->definition && (grid_->definition->flags & RF_DEFF_IMPORT_TRACE))
            trace_ = new Trace(grid_->definition->import_trace_file);
        trace(msg::kTraceCreatingParser);
        CrfXML document;
        if (!document.ready()) {
            report(msg::kXmlService, nullptr);
            return kServiceFailed;
        }
        std::string templ;
        if (long found = findTemplate(&templ))
            return found;
        // Done before the source is touched, so a bad template or column range fails without
        // reading the clipboard or the file.
        if (long set = setUpHandler(&document, templ))
            return set;
        long parsed = 0;
        if (source_kind_ == RF_IMPORT_CLIPBOARD) {
            if (long read = rfImportClipboardText(stg_, pool_, &clipboard_))
                return read;
            parsed = document.LoadFromString(clipboard_);
        } else if (source_kind_ == RF_IMPORT_STRING) {
            parsed = document.LoadFromString(source_ ? source_ : "");
        } else if (source_kind_ == RF_IMPORT_FILE) {
            parsed = document.LoadFromFile(source_ ? source_ : "");
        } else {
            report(msg::kXmlColumnArgument, nullptr);
            return RF_IMPORT_E_RANGE;
        }
        // The text is no longer needed once it has been loaded, whether or not the parse
        // succeeded.
        if (clipboard_) {
            qwstg_fee(stg_, clipboard_);
            clipboard_ = nullptr;
        }
        if (parsed < 0) {
            report(msg::kXmlParseDocument, &document);
            return kServiceFailed;
        }
        if (template_mode_)
            readTemplateRows(&document);
        else
            readDefaultRows(&document, row_size_);
        // The cursor still stands before the first row; this moves it to the start row, or fails
        // when there are too few rows.
        return SkipRows();
    } catch (const std::bad_alloc&) {
        return kServiceFailed;
    }
}

// Rows count from 1, with 0 meaning before the first, while values count from 0. Null means that
// the cursor is outside the rows or past the row's last value.
const CRF_ImportDataXML::Value* CRF_ImportDataXML::current() const
{
    if (row_ == 0 || row_ > rows_.size())
        return nullptr;
    const std::vector<Value>& values = rows_[row_ - 1];
    return value_ < values.size() ? &values[value_] : nullptr;
}

long CRF_ImportDataXML::NextColumn(int16_t* column)
{
    if (!template_mode_)
        return CRF_ImportData::NextColumn(column);
    const Value* v = current();
    if (!v)
        return -1;
    *column = v->column;
    // The value isn't consumed here: repeated calls give the same column until ReadValue moves on.
    return v->row_start ? RF_IMPORT_E_END_COLUMNS : 0;
}

long CRF_ImportDataXML::NextRecord()
{
    // At the end the cursor stays on the last row. With two rows, row_ goes 0, 1, 2 and a third
    // call fails.
    if (row_ >= rows_.size())
        return -1;
    ++row_;
    value_ = 0;
    return 0;
}

// Copies the current value with its NUL into new storage, which the caller then owns, and moves to
// the next value. With a null text it only moves on, and a failed allocation leaves the cursor
// where it was.
long CRF_ImportDataXML::ReadValue(char** text)
{
    const Value* v = current();
    if (!v)
        return RF_IMPORT_E_EMPTY;
    if (text) {
        const size_t n = v->text.size() + 1;
        char* copy = static_cast<char*>(qwstg_alc(stg_, n, pool_));
        if (!copy)
            return RF_IMPORT_E_READ;
        memcpy(copy, v->text.c_str(), n);
        *text = copy;
    }
    ++value_;
    return 0;
}

// Template values bring their own columns, so there are no leading fields to pass over.
long CRF_ImportDataXML::SkipColumns() { return template_mode_ ? 0 : CRF_ImportData::SkipColumns(); }

long CRF_ImportDataXML::SkipRows()
{
    // The first step goes from before the rows to row 1, so start row 3 takes three steps in all.
    long last = NextRecord();
    for (int32_t i = 1; i < start_row_ && last == 0; ++i) {
        ReadValue(nullptr);
        last = NextRecord();
    }
    return last;
}
