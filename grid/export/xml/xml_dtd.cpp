// The document type definition of the data an export template describes, written as text: an
// element declaration per template element (each before its descendants, sibling subtrees in
// reverse order, the leaves with #PCDATA content last), attribute lists with CDATA #REQUIRED for
// the plain attributes, and the repeating children starred.
// Relies on the leaf records of the schema model's base.
#include "grid/export/xml/xml_internal.h"

namespace qw::grid::xml {

// Turns the template's element tree into DTD text in two phases. DeclareElement recurses from the
// document element and sorts what it meets into records_, for elements with element children and
// for the ready text of nested reports, and into the inherited leaves_. writeRecord then appends
// the records and after them the leaves to text_, which is copied out at the end. leaves_ and
// text_ are not cleared, so an object serves one Generate.
long CrfXMLDTD::Generate(CrfXML* templ, const Node&, long, std::string* text)
{
    Node root;
    templ->GetDocumentElement(&root);
    DeclareElement(root);
    while (!records_.empty()) {
        Record record = std::move(records_.front());
        records_.erase(records_.begin());
        writeRecord(record);
    }
    for (const CrfXMLSchemaInfo& leaf : leaves_) {
        Record record;
        record.name = leaf.name;
        // With no mark and no mixed flag this takes the plain sequence branch of writeRecord and
        // comes out as (#PCDATA).
        record.children.emplace_back("#PCDATA", 0);
        record.attributes = leaf.attributes;
        writeRecord(record);
    }
    *text = text_;
    return 0;
}

// Children are declared before the node's own record goes to the front of the list, which puts a
// parent ahead of its descendants. For a root with inner elements a and b the list grows as a,
// then b a, then root b a.
void CrfXMLDTD::DeclareElement(const Node& node)
{
    if (!node.hasChildren()) {
        RegisterLeaf(node);
        return;
    }
    Record record;
    record.name = node.name();
    long elements = 0;
    for (Node c = node.firstChild(); c; c = c.nextSibling()) {
        if (c.type() == kNodeElement) {
            ++elements;
            // The position is 1-based and counts element children only; if several are marked, the
            // last one stands.
            if (HasBandMarker(c))
                record.marked = elements;
        } else if (c.type() == kNodeText) {
            record.mixed = true;
        }
    }
    if (!elements) {
        RF_GOB* report = nestedReport(node);
        if (!report) {
            RegisterLeaf(node);
            return;
        }
        RF_INSTANCE* child = rfNestResolve(grid_, 0, report);
        if (!child)
            return;
        const auto nested = rfXMLNestedSettings(settings_, child, 2, node.name());
        Record raw;
        {
            CrfDTDRenderer renderer(nested.get());
            CrfRenderScope(&renderer, child).Run();
            raw.raw = nested->dtd_text;
        }
        rfNestRelease(child);
        // Ready text goes to the back while element records go to the front, so nested DTDs follow
        // this grid's own records in the order they were met.
        records_.push_back(std::move(raw));
        return;
    }
    const int occurrence = groupedRoot(node) ? 2 : 0;
    for (Node c = node.firstChild(); c; c = c.nextSibling()) {
        if (c.type() != kNodeElement)
            continue;
        record.children.emplace_back(c.name(), occurrence);
        DeclareElement(c);
    }
    const long n = node.attributeCount();
    for (long i = 0; i < n; ++i) {
        const Node a = node.attribute(i);
        // The band marker steers the export and is not an attribute of the data, so it is not
        // declared.
        if (!rfXMLIsBandMarker(a.name(), a.value()))
            record.attributes.push_back(a.name());
    }
    records_.insert(records_.begin(), std::move(record));
}

void CrfXMLDTD::writeRecord(const Record& r)
{
    if (!r.children.empty()) {
        text_ += "<!ELEMENT " + r.name + " (";
        // A DTD allows mixed content only as a starred choice, so child order and the band mark
        // have no effect here: (#PCDATA | a | b)*.
        if (r.mixed) {
            text_ += "#PCDATA";
            for (const auto& c : r.children)
                text_ += " | " + c.first;
            text_ += ")*>";
        } else if (r.marked == 0) {
            for (size_t i = 0; i < r.children.size(); ++i) {
                if (i)
                    text_ += ", ";
                text_ += r.children[i].first;
                if (r.children[i].second == 2)
                    text_ += "*";
            }
            text_ += ")>";
        } else if (r.children.size() == 1) {
            text_ += r.children[0].first + "*)>";
        } else {
            // The repeating part runs from the marked child to the last one: children h, d, f with
            // marked 2 give (h, (d, f)*).
            for (size_t i = 0; i < r.children.size(); ++i) {
                if (i)
                    text_ += ", ";
                if (static_cast<long>(i) + 1 == r.marked)
                    text_ += "(";
                text_ += r.children[i].first;
            }
            text_ += ")*)>";
        }
        text_ += "\r\n";
    }
    if (!r.attributes.empty()) {
        text_ += "<!ATTLIST " + r.name + "\r\n";
        for (size_t i = 0; i < r.attributes.size(); ++i) {
            text_ += "\t" + r.attributes[i] + " CDATA #REQUIRED";
            if (i + 1 == r.attributes.size())
                text_ += ">";
            text_ += "\r\n";
        }
    }
    // Empty for element records; a nested report's record has only this part, so the two blocks
    // above write nothing for it.
    text_ += r.raw;
}

}  // namespace qw::grid::xml
