// The group template parser of grids with groups: an element marked "__qwband" (group or detail)
// is a band that repeats. The first band of the header repeats per row, or per outermost group
// when it holds a nested band; a band nested k deep repeats inside the current group of level k,
// per row or per group of level k + 1, and ends at the next row that begins a group of level k or
// lower. Content around the bands is written once per repetition of the band that holds it.
// Relies on the plain template parser, whose walk, output document and rendering it reuses.
#include <new>

#include "grid/export/xml/xml_internal.h"

namespace qw::grid::xml {

// Renders a grouped grid by splitting the template at its first band. CopyGroupHeader writes the
// content around that band straight to the output and mirrors it in header_; at the marker,
// BuildBandTemplate turns the band into items under root_, and RenderGroupRows repeats them over
// the rows. Deeper bands become group detail items that run a row loop of their own. The loops
// pass one row number along by pointer, which is how an inner band tells the outer one how far it
// got. Markers are removed on the way, so parsing changes the template document.
CrfXMLRFGroupTemplateParser::CrfXMLRFGroupTemplateParser(RF_XML_EXPORT_SETTINGS* settings)
    : CrfXMLRFTemplateParser(settings), header_(new CrfXMLElementItem(settings->document_name))
{
}

CrfXMLRFGroupTemplateParser::~CrfXMLRFGroupTemplateParser() { delete header_; }

long CrfXMLRFGroupTemplateParser::Generate(CrfXML* templ)
{
    try {
        return walk(templ, &content_);
    } catch (const std::bad_alloc&) {
        return kFail;
    }
}

// header_ stands for the root element itself, so the root's children are added directly to it.
long CrfXMLRFGroupTemplateParser::copyRootContent(CrfXML* templ, CrfXML* output, const Node& root,
                                                  const Node& content)
{
    return CopyGroupHeader(templ, output, header_, root, content);
}

// output may be null: then only the element items and the band structure are built, while
// attributes and other content are skipped.
long CrfXMLRFGroupTemplateParser::CopyGroupHeader(CrfXML* templ, CrfXML* output, CrfXMLElementItem* header,
                                                  const Node& element, const Node& out)
{
    long index = -1;
    for (Node n = element.firstChild(); n; n = n.nextSibling()) {
        // Counts nodes of every kind, as position does in BuildBandTemplate, so that index can be
        // passed there as the start.
        ++index;
        switch (n.type()) {
        case kNodeElement: {
            const std::string name = elementName(n.name());
            Node made;
            if (output) {
                output->CreateElement(name, &made);
                if (out)
                    out.append(made);
            }
            auto* item = new CrfXMLElementItem(name);
            header->AddChild(item);
            long marker = -1;
            const long count = n.attributeCount();
            for (long i = 0; i < count; ++i) {
                const Node a = n.attribute(i);
                const std::string an = a.name(), av = a.value();
                if (rfXMLIsBandMarker(an, av)) {
                    marker = i;
                    continue;
                }
                if (!output)
                    continue;
                // With false a plain literal gives no item; it is copied unchanged in the else
                // branch.
                if (CrfXMLItem* valued = attributeItem(an, av, false)) {
                    Node attr;
                    valued->CreateNode(output, Node(), nullptr, &attr);
                    if (attr)
                        output->SetAttributeNode(made, attr);
                    item->AddAttribute(valued);
                } else {
                    output->SetAttribute(made, an, av);
                    item->AddAttribute(new CrfXMLAttributeItem(an, av));
                }
            }
            // Done after the loop because removing an attribute would shift the indexes. It must
            // come before BuildBandTemplate, which visits this element again and would otherwise
            // take it for a nested band.
            if (marker >= 0)
                templ->RemoveAttribute(n, kBand);
            if (marker < 0) {
                CopyGroupHeader(templ, output, item, n, made);
                break;
            }
            // The first band of the template: it and its following siblings repeat.
            BuildBandTemplate(templ, root_, element, index);
            // The element was created and appended before its marker was seen. The row loop makes
            // its own copy per repetition, so this one and its header item are taken back.
            if (out)
                out.remove(made);
            delete header->TakeLastChild();
            header->holds_band = 1;
            if (output)
                RenderGroupRows(output, out);
            // The remaining siblings now belong to the band and must not be copied once more as
            // header content; the calling level goes on with what follows the enclosing element.
            return 0;
        }
        case kNodeText: {
            if (!output)
                break;
            const std::string value = n.value();
            CrfXMLItem* item = textItem(value);
            Node made;
            // Only a control item is told which output element it goes into. The null row shows
            // that header content is made outside the row loop.
            if (item->GetItemType() == kItemControl)
                item->CreateNode(output, out, nullptr, &made);
            else
                item->CreateNode(output, Node(), nullptr, &made);
            if (made)
                out.append(made);
            header->AddChild(item);
            // In XML Schema mode a value that may be null makes the enclosing element nillable,
            // and an empty text is then written as xsi:nil on that element.
            if (settings_->metadata_type == 1 && nullable(value)) {
                header->nillable = 1;
                if (made.value().empty())
                    output->SetAttribute(out, "xsi:nil", "true");
            }
            break;
        }
        case kNodeCData: {
            if (!output)
                break;
            std::string text;
            templ->GetCharacterData(n, &text);
            auto* item = new CrfXMLRFExprCDATASectionItem(&context_, grid_, text, 0);
            Node made;
            item->CreateNode(output, Node(), nullptr, &made);
            out.append(made);
            header->AddChild(item);
            break;
        }
        case kNodeInstruction: {
            if (!output)
                break;
            std::string target, data;
            templ->GetProcessingInstructionInfo(n, &target, &data);
            Node made;
            output->CreateProcessingInstruction(target, data, &made);
            out.append(made);
            header->AddChild(new CrfXMLProcessingInstructionItem(target, data));
            break;
        }
        case kNodeComment: {
            if (!output)
                break;
            std::string text;
            templ->GetCharacterData(n, &text);
            Node made;
            output->CreateComment(text, &made);
            out.append(made);
            header->AddChild(new CrfXMLCommentItem(text));
            break;
        }
        default:
            break;
        }
    }
    return 0;
}

// Builds items only and writes no output. Children before start are skipped, which lets a band
// begin in the middle of its parent.
long CrfXMLRFGroupTemplateParser::BuildBandTemplate(CrfXML* templ, CrfXMLElementItem* parent, const Node& element,
                                                    long start)
{
    long position = 0;
    for (Node n = element.firstChild(); n; n = n.nextSibling()) {
        if (position++ < start)
            continue;
        switch (n.type()) {
        case kNodeElement: {
            auto* item = new CrfXMLElementItem(elementName(n.name()));
            parent->AddChild(item);
            long marker = -1;
            const long count = n.attributeCount();
            for (long i = 0; i < count; ++i) {
                const Node a = n.attribute(i);
                const std::string an = a.name(), av = a.value();
                if (rfXMLIsBandMarker(an, av)) {
                    // The first band had its marker removed by CopyGroupHeader and is not counted,
                    // so the first band nested in it gets level 1 and one nested in that gets
                    // level 2.
                    ++band_counter_;
                    marker = i;
                    continue;
                }
                item->AddAttribute(attributeItem(an, av, true));
            }
            if (marker >= 0)
                templ->RemoveAttribute(n, kBand);
            if (marker < 0) {
                BuildBandTemplate(templ, item, n, 0);
                break;
            }
            // Read before the recursion below, which raises the counter for deeper bands.
            const long level = band_counter_;
            // The item built so far is dropped and the band rebuilt in a container, from the
            // marked element (position is already one past it) through its last sibling. With the
            // marker gone, the second visit treats the element as plain; otherwise the recursion
            // would not end. The container only holds children, and its own name is not rendered.
            delete parent->TakeLastChild();
            auto* container = new CrfXMLElementItem(n.name());
            BuildBandTemplate(templ, container, element, position - 1);
            parent->AddChild(new CrfXMLGroupDetailItem(grid_, container, level));
            return 0;
        }
        default:
            AddLeafItem(parent, n);
            break;
        }
    }
    return 0;
}

// i counts the rows already used and row is the 1-based current row. A nested band may move row
// forward: if it returns 3, the next repetition starts with i = 3, that is, at row 4.
long CrfXMLRFGroupTemplateParser::RenderGroupRows(CrfXML* output, const Node& parent)
{
    // A composite grid gets no repetitions at all.
    const int32_t last = grid_->presentation_style == RF_STYLE_COMPOSITE ? 0 : rfXMLRowCount(grid_);
    int32_t i = 0;
    while (i < last) {
        int32_t row = i + 1;
        for (CrfXMLItem* item : root_->children) {
            Node node;
            item->CreateNode(output, parent, &row, &node);
            if (node)
                parent.append(node);
            if (item->GetItemType() == kItemElement)
                rfXMLRenderElementChildren(output, static_cast<CrfXMLElementItem*>(item), node, &row);
        }
        i = row > i ? row : i + 1;  // a band that consumed no row still moves on
    }
    return 0;
}

// On entry *row is the 1-based row at which the enclosing band stands, and it must not be null. On
// return it is the number of rows used. With five rows and level 1 groups beginning at 0-based
// rows 0 and 3, a level 1 band entered with 1 renders three rows and returns 3.
long CrfXMLGroupDetailItem::CreateNode(CrfXML* xml, const Node& parent, int32_t* row, Node* out)
{
    // The band appends its nodes to parent itself, so the caller gets an empty node and has
    // nothing to append.
    out->reset();
    const int32_t n = rfXMLRowCount(grid_);
    int32_t i = *row - 1;
    const int32_t first = i;
    while (i < n) {
        // The first row usually begins the very group being rendered, so testing it would end the
        // band before any output.
        if (i != first) {
            const int level = rfXMLGroupStartLevel(grid_, i);
            // A smaller number is an outer group. For level 2, a row that begins a group of level
            // 1 or 2 ends the band, while one that begins level 3 stays inside.
            if (level && level <= level_) {
                *row = i;
                return 0;
            }
        }
        *row = i + 1;
        for (CrfXMLItem* item : container_->children) {
            Node node;
            item->CreateNode(xml, parent, row, &node);
            if (item->GetItemType() == kItemElement)
                rfXMLRenderElementChildren(xml, static_cast<CrfXMLElementItem*>(item), node, row);
            if (node)
                parent.append(node);
        }
        // A deeper band has moved *row to the end of its group; without one *row is still i + 1,
        // so the loop steps a single row.
        i = *row > i ? *row : i + 1;
    }
    *row = n + 1;
    // One past the last row, which also ends the loops of the enclosing bands.
    return 0;
}

}  // namespace qw::grid::xml
