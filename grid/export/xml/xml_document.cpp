// The XML document object over the platform's XML DOM server (its version 3 document class,
// reached through COM), and the node operations the export uses.
// The server keeps the XML declaration as an instruction named "xml" and cannot give a document
// type declaration an internal subset: the object keeps the subset itself and writes it into the
// declaration when it serialises. Serialising goes through the server's save into a memory stream,
// so a file and a text hold the same document; the bytes are then turned into the asked encoding
// by our own writer.
#include "grid/export/xml/xml.h"

#include <windows.h>
#include <msxml2.h>
#include <objbase.h>
#include <oleauto.h>
#include <stdio.h>
#include <string.h>

#include <new>
#include <vector>

namespace qw::grid::xml {
namespace {

// {F5078F32-C551-11D3-89B9-0000F81FE221}: the DOM server's version 3 document.
constexpr CLSID kDocumentClass = {0xf5078f32, 0xc551, 0x11d3, {0x89, 0xb9, 0x00, 0x00, 0xf8, 0x1f, 0xe2, 0x21}};
// {2933BF95-7B36-11D2-B20E-00C04F983E60}: IXMLDOMDocument2.
constexpr IID kDocumentInterface = {0x2933bf95, 0x7b36, 0x11d2, {0xb2, 0x0e, 0x00, 0xc0, 0x4f, 0x98, 0x3e, 0x60}};
// {2933BF80-7B36-11D2-B20E-00C04F983E60}: IXMLDOMNode.
constexpr IID kNodeInterface = {0x2933bf80, 0x7b36, 0x11d2, {0xb2, 0x0e, 0x00, 0xc0, 0x4f, 0x98, 0x3e, 0x60}};
// {2933BF86-7B36-11D2-B20E-00C04F983E60}: IXMLDOMElement.
constexpr IID kElementInterface = {0x2933bf86, 0x7b36, 0x11d2, {0xb2, 0x0e, 0x00, 0xc0, 0x4f, 0x98, 0x3e, 0x60}};
// {2933BF8B-7B36-11D2-B20E-00C04F983E60}: IXMLDOMDocumentType.
constexpr IID kDocumentTypeInterface = {
    0x2933bf8b, 0x7b36, 0x11d2, {0xb2, 0x0e, 0x00, 0xc0, 0x4f, 0x98, 0x3e, 0x60}};
// {2933BF85-7B36-11D2-B20E-00C04F983E60}: IXMLDOMAttribute.
constexpr IID kAttributeInterface = {0x2933bf85, 0x7b36, 0x11d2, {0xb2, 0x0e, 0x00, 0xc0, 0x4f, 0x98, 0x3e, 0x60}};

// The conversion code page of texts (0: the ANSI code page), set by SetLocale.
unsigned g_code_page = 0;

unsigned codePage() { return g_code_page ? g_code_page : GetACP(); }

std::wstring widen(const std::string& text, unsigned cp)
{
    if (text.empty())
        return {};
    const int n = MultiByteToWideChar(cp, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0)
        MultiByteToWideChar(cp, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

std::string narrow(const wchar_t* text, size_t length, unsigned cp)
{
    if (!text || !length)
        return {};
    const int n = WideCharToMultiByte(cp, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(cp, 0, text, static_cast<int>(length), out.data(), n, nullptr, nullptr);
    return out;
}

// A BSTR of a text, freed with the holder.
class Bstr {
public:
    explicit Bstr(const std::string& text)
    {
        const std::wstring w = widen(text, codePage());
        b_ = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
        if (!b_)
            throw std::bad_alloc();
    }
    Bstr() = default;
    ~Bstr() { SysFreeString(b_); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR get() const { return b_; }
    BSTR* put()
    {
        SysFreeString(b_);
        b_ = nullptr;
        return &b_;
    }
    std::string text() const { return b_ ? narrow(b_, SysStringLen(b_), codePage()) : std::string(); }

private:
    BSTR b_ = nullptr;
};

Node asNode(IUnknown* object)
{
    Node node;
    if (object)
        object->QueryInterface(kNodeInterface, reinterpret_cast<void**>(node.put()));
    return node;
}

template <typename T>
T* query(const Node& node, const IID& iid)
{
    T* out = nullptr;
    if (node)
        node.get()->QueryInterface(iid, reinterpret_cast<void**>(&out));
    return out;
}

// One pseudo-attribute of an XML declaration's text (version="1.0" encoding='x').
std::string pseudoAttribute(const std::string& data, const char* name)
{
    const size_t n = strlen(name);
    for (size_t at = data.find(name); at != std::string::npos; at = data.find(name, at + 1)) {
        if (at > 0 && !isspace(static_cast<unsigned char>(data[at - 1])))
            continue;
        size_t i = at + n;
        while (i < data.size() && isspace(static_cast<unsigned char>(data[i])))
            ++i;
        if (i >= data.size() || data[i] != '=')
            continue;
        ++i;
        while (i < data.size() && isspace(static_cast<unsigned char>(data[i])))
            ++i;
        if (i >= data.size() || (data[i] != '"' && data[i] != '\''))
            continue;
        const char quote = data[i];
        const size_t end = data.find(quote, i + 1);
        if (end == std::string::npos)
            return {};
        return data.substr(i + 1, end - i - 1);
    }
    return {};
}

struct NamedPage {
    const char* name;
    unsigned cp;
};
constexpr NamedPage kPages[] = {
    {"UTF-8", 65001},       {"UTF-16", 1200},        {"UTF-16LE", 1200},    {"UCS-2", 1200},
    {"UTF-16BE", 1201},     {"US-ASCII", 20127},     {"ASCII", 20127},      {"ISO-8859-1", 28591},
    {"ISO-8859-2", 28592},  {"ISO-8859-3", 28593},   {"ISO-8859-4", 28594}, {"ISO-8859-5", 28595},
    {"ISO-8859-6", 28596},  {"ISO-8859-7", 28597},   {"ISO-8859-8", 28598}, {"ISO-8859-9", 28599},
    {"ISO-8859-15", 28605}, {"LATIN1", 28591},       {"SHIFT_JIS", 932},    {"SHIFT-JIS", 932},
    {"EUC-JP", 20932},      {"GB2312", 936},         {"GBK", 936},          {"BIG5", 950},
    {"EUC-KR", 949},        {"KS_C_5601-1987", 949}, {"KOI8-R", 20866},     {"KOI8-U", 21866},
};

// The document's own encoding: that of its XML declaration, else UTF-8 (the server's default).
std::string declaredEncoding(IXMLDOMDocument2* doc)
{
    Node first;
    doc->get_firstChild(reinterpret_cast<IXMLDOMNode**>(first.put()));
    if (first && first.type() == kNodeInstruction && first.name() == "xml") {
        const std::string e = pseudoAttribute(first.value(), "encoding");
        if (!e.empty())
            return e;
    }
    return "UTF-8";
}

// Bytes of a text in an encoding (UTF-16 with its byte-order mark, as the server writes it).
bool encodeText(const std::wstring& text, unsigned cp, std::string* out)
{
    out->clear();
    if (cp == 1200 || cp == 1201) {
        out->reserve(2 + text.size() * 2);
        const bool big = cp == 1201;
        out->append(big ? "\xFE\xFF" : "\xFF\xFE", 2);
        for (wchar_t c : text) {
            const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>((c >> 8) & 0xFF);
            out->push_back(big ? hi : lo);
            out->push_back(big ? lo : hi);
        }
        return true;
    }
    if (text.empty())
        return true;
    const int n = WideCharToMultiByte(cp, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                      nullptr);
    if (n <= 0)
        return false;
    out->resize(static_cast<size_t>(n));
    WideCharToMultiByte(cp, 0, text.data(), static_cast<int>(text.size()), out->data(), n, nullptr, nullptr);
    return true;
}

// Text of bytes the server wrote in an encoding (a byte-order mark is dropped).
std::wstring decodeBytes(const char* bytes, size_t n, unsigned cp)
{
    if (n >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        std::wstring out;
        for (size_t i = 2; i + 1 < n; i += 2)
            out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) |
                                               (static_cast<unsigned char>(bytes[i + 1]) << 8)));
        return out;
    }
    if (n >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE && static_cast<unsigned char>(bytes[1]) == 0xFF) {
        std::wstring out;
        for (size_t i = 2; i + 1 < n; i += 2)
            out.push_back(static_cast<wchar_t>((static_cast<unsigned char>(bytes[i]) << 8) |
                                               static_cast<unsigned char>(bytes[i + 1])));
        return out;
    }
    if (n >= 3 && memcmp(bytes, "\xEF\xBB\xBF", 3) == 0) {
        bytes += 3;
        n -= 3;
        cp = 65001;
    }
    if (cp == 1200 || cp == 1201 || !IsValidCodePage(cp))
        cp = 65001;
    const int w = MultiByteToWideChar(cp, 0, bytes, static_cast<int>(n), nullptr, 0);
    std::wstring out(static_cast<size_t>(w > 0 ? w : 0), L'\0');
    if (w > 0)
        MultiByteToWideChar(cp, 0, bytes, static_cast<int>(n), out.data(), w);
    return out;
}

// The end of the document type declaration that starts at `at` (the index after its ">"), with
// quoted texts and a bracketed subset skipped.
size_t doctypeEnd(const std::wstring& text, size_t at)
{
    wchar_t quote = 0;
    int depth = 0;
    for (size_t i = at; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == L'"' || c == L'\'') {
            quote = c;
        } else if (c == L'[') {
            ++depth;
        } else if (c == L']') {
            --depth;
        } else if (c == L'>' && depth <= 0) {
            return i + 1;
        }
    }
    return std::wstring::npos;
}

bool writeFile(const std::string& path, const std::string& bytes)
{
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const BOOL ok = bytes.empty() ||
                    WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(f);
    return ok && written == bytes.size();
}

}  // namespace

unsigned rfXMLConversionCodePage() { return g_code_page; }

unsigned rfXMLCodePageOfEncoding(const std::string& encoding)
{
    if (encoding.empty())
        return 0;
    std::string upper = encoding;
    for (char& c : upper)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    for (const NamedPage& p : kPages)
        if (upper == p.name)
            return p.cp;
    unsigned cp = 0;
    char rest = 0;
    if ((sscanf(upper.c_str(), "WINDOWS-%u%c", &cp, &rest) == 1 ||
         sscanf(upper.c_str(), "CP%u%c", &cp, &rest) == 1) &&
        IsValidCodePage(cp))
        return cp;
    return 0;
}

// ---- Node operations.

Node::Node(const Node& other) : p_(other.p_)
{
    if (p_)
        p_->AddRef();
}

void Node::reset()
{
    if (p_)
        p_->Release();
    p_ = nullptr;
}

int Node::type() const
{
    DOMNodeType t = NODE_INVALID;
    if (p_)
        p_->get_nodeType(&t);
    return static_cast<int>(t);
}

std::string Node::name() const
{
    Bstr b;
    if (p_)
        p_->get_nodeName(b.put());
    return b.text();
}

std::string Node::value() const
{
    if (!p_)
        return {};
    VARIANT v;
    VariantInit(&v);
    std::string out;
    if (SUCCEEDED(p_->get_nodeValue(&v)) && v.vt == VT_BSTR && v.bstrVal)
        out = narrow(v.bstrVal, SysStringLen(v.bstrVal), codePage());
    VariantClear(&v);
    return out;
}

Node Node::parent() const
{
    Node n;
    if (p_)
        p_->get_parentNode(n.put());
    return n;
}

Node Node::firstChild() const
{
    Node n;
    if (p_)
        p_->get_firstChild(n.put());
    return n;
}

Node Node::nextSibling() const
{
    Node n;
    if (p_)
        p_->get_nextSibling(n.put());
    return n;
}

Node Node::previousSibling() const
{
    Node n;
    if (p_)
        p_->get_previousSibling(n.put());
    return n;
}

bool Node::hasChildren() const
{
    VARIANT_BOOL has = VARIANT_FALSE;
    if (p_)
        p_->hasChildNodes(&has);
    return has != VARIANT_FALSE;
}

long Node::attributeCount() const
{
    IXMLDOMNamedNodeMap* map = nullptr;
    long n = 0;
    if (p_ && SUCCEEDED(p_->get_attributes(&map)) && map) {
        map->get_length(&n);
        map->Release();
    }
    return n;
}

Node Node::attribute(long index) const
{
    IXMLDOMNamedNodeMap* map = nullptr;
    Node n;
    if (p_ && SUCCEEDED(p_->get_attributes(&map)) && map) {
        map->get_item(index, n.put());
        map->Release();
    }
    return n;
}

long Node::append(const Node& child) const
{
    if (!p_ || !child)
        return kFail;
    Node added;
    return p_->appendChild(child.get(), added.put());
}

long Node::insertBefore(const Node& child, const Node& before) const
{
    if (!p_ || !child)
        return kFail;
    VARIANT ref;
    VariantInit(&ref);
    if (before) {
        ref.vt = VT_UNKNOWN;
        ref.punkVal = before.get();
    }
    Node added;
    return p_->insertBefore(child.get(), ref, added.put());
}

long Node::remove(const Node& child) const
{
    if (!p_ || !child)
        return kFail;
    Node removed;
    return p_->removeChild(child.get(), removed.put());
}

// ---- The document object.

CrfXML::CrfXML()
{
    HRESULT hr = CoCreateInstance(kDocumentClass, nullptr, CLSCTX_INPROC_SERVER, kDocumentInterface,
                                  reinterpret_cast<void**>(&doc_));
    if (hr == CO_E_NOTINITIALIZED && SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        com_started_ = true;
        hr = CoCreateInstance(kDocumentClass, nullptr, CLSCTX_INPROC_SERVER, kDocumentInterface,
                              reinterpret_cast<void**>(&doc_));
    }
    if (FAILED(hr))
        doc_ = nullptr;
    if (doc_) {
        doc_->put_async(VARIANT_FALSE);
        doc_->put_validateOnParse(VARIANT_FALSE);
        doc_->put_resolveExternals(VARIANT_FALSE);
        doc_->put_preserveWhiteSpace(VARIANT_FALSE);
    }
}

CrfXML::~CrfXML()
{
    if (doc_)
        doc_->Release();
    if (com_started_)
        CoUninitialize();
}

long CrfXML::CreateDocument(const std::string&, const std::string& root, const std::string& doctype,
                            const std::string& publicId, const std::string& systemId, Node* outRoot)
{
    outRoot->reset();
    if (!doc_)
        return kFail;
    has_subset_ = false;
    subset_.clear();
    // The server makes a document type declaration only by parsing one.
    std::string text;
    if (!doctype.empty()) {
        text = "<!DOCTYPE " + doctype;
        if (!publicId.empty())
            text += " PUBLIC \"" + publicId + "\" \"" + systemId + "\"";
        else if (!systemId.empty())
            text += " SYSTEM \"" + systemId + "\"";
        text += ">";
    }
    // A prefixed name parses only with its namespace declared: its local part stands in while the
    // text is parsed, and the element of the whole name takes its place.
    const size_t colon = root.find(':');
    const std::string parsed = colon == std::string::npos ? root : root.substr(colon + 1);
    if (colon == 0 || parsed.empty())
        return kFail;
    text += "<" + parsed + "/>";
    Bstr source(text);
    VARIANT_BOOL ok = VARIANT_FALSE;
    HRESULT hr = doc_->loadXML(source.get(), &ok);
    if (FAILED(hr) || ok == VARIANT_FALSE)
        return FAILED(hr) ? hr : kFail;  // not a name an element can have
    if (colon != std::string::npos) {
        Node placeholder, element, document;
        GetDocumentElement(&placeholder);
        GetDocumentNode(&document);
        if (CreateElement(root, &element) < 0 || !element)
            return kFail;
        Node replaced;
        hr = document.get()->replaceChild(element.get(), placeholder.get(), replaced.put());
        if (FAILED(hr))
            return hr;
    }
    return GetDocumentElement(outRoot);
}

namespace {

/* A node the document's factory made through create, held by out (cleared first). */
template <class T, class Create>
HRESULT madeNode(Node* out, Create create)
{
    T* node = nullptr;
    const HRESULT hr = create(&node);
    if (SUCCEEDED(hr) && node) {
        *out = asNode(node);
        node->Release();
    }
    return hr;
}

}  // namespace

long CrfXML::CreateElement(const std::string& name, Node* out)
{
    out->reset();
    if (!doc_)
        return kFail;
    Bstr n(name);
    return madeNode<IXMLDOMElement>(out, [&](IXMLDOMElement** e) { return doc_->createElement(n.get(), e); });
}

long CrfXML::CreateAttribute(const std::string& name, Node* out)
{
    out->reset();
    if (!doc_)
        return kFail;
    Bstr n(name);
    return madeNode<IXMLDOMAttribute>(out, [&](IXMLDOMAttribute** a) { return doc_->createAttribute(n.get(), a); });
}

long CrfXML::CreateTextNode(const std::string& text, Node* out)
{
    out->reset();
    if (!doc_)
        return kFail;
    Bstr t(text);
    return madeNode<IXMLDOMText>(out, [&](IXMLDOMText** node) { return doc_->createTextNode(t.get(), node); });
}

long CrfXML::CreateXMLDecl(const std::string& version, const std::string& encoding, const std::string& standalone,
                           Node* out)
{
    std::string data = "version=\"" + (version.empty() ? std::string("1.0") : version) + "\"";
    if (!encoding.empty())
        data += " encoding=\"" + encoding + "\"";
    if (!standalone.empty())
        data += " standalone=\"" + standalone + "\"";
    return CreateProcessingInstruction("xml", data, out);
}

long CrfXML::CreateProcessingInstruction(const std::string& target, const std::string& data, Node* out)
{
    out->reset();
    if (!doc_)
        return kFail;
    Bstr t(target), d(data);
    return madeNode<IXMLDOMProcessingInstruction>(out, [&](IXMLDOMProcessingInstruction** node) {
        return doc_->createProcessingInstruction(t.get(), d.get(), node);
    });
}

long CrfXML::CreateCDATASection(const std::string& text, Node* out)
{
    out->reset();
    if (!doc_)
        return kFail;
    Bstr t(text);
    return madeNode<IXMLDOMCDATASection>(
        out, [&](IXMLDOMCDATASection** node) { return doc_->createCDATASection(t.get(), node); });
}

long CrfXML::CreateComment(const std::string& text, Node* out)
{
    out->reset();
    if (!doc_)
        return kFail;
    Bstr t(text);
    return madeNode<IXMLDOMComment>(out, [&](IXMLDOMComment** node) { return doc_->createComment(t.get(), node); });
}

long CrfXML::CreateDocumentFragment(Node* out)
{
    out->reset();
    if (!doc_)
        return kFail;
    return madeNode<IXMLDOMDocumentFragment>(
        out, [&](IXMLDOMDocumentFragment** node) { return doc_->createDocumentFragment(node); });
}

long CrfXML::GetXMLDeclInfo(const Node& node, std::string* version, std::string* encoding, std::string* standalone)
{
    version->clear();
    encoding->clear();
    standalone->clear();
    if (!doc_)
        return kFail;
    if (node.type() != kNodeInstruction || node.name() != "xml")
        return 0;
    const std::string data = node.value();
    *version = pseudoAttribute(data, "version");
    *encoding = pseudoAttribute(data, "encoding");
    *standalone = pseudoAttribute(data, "standalone");
    return 0;
}

long CrfXML::GetDocumentTypeInfo(const Node& node, std::string* name, std::string* publicId, std::string* systemId,
                                 std::string* subset)
{
    name->clear();
    publicId->clear();
    systemId->clear();
    subset->clear();
    if (!doc_)
        return kFail;
    IXMLDOMDocumentType* type = query<IXMLDOMDocumentType>(node, kDocumentTypeInterface);
    if (!type)
        return 0;
    Bstr n;
    type->get_name(n.put());
    *name = n.text();
    type->Release();
    return 0;
}

long CrfXML::GetProcessingInstructionInfo(const Node& node, std::string* target, std::string* data)
{
    target->clear();
    data->clear();
    if (!doc_)
        return kFail;
    if (node.type() != kNodeInstruction)
        return 0;
    *target = node.name();
    *data = node.value();
    return 0;
}

long CrfXML::GetCharacterData(const Node& node, std::string* text)
{
    text->clear();
    if (!doc_)
        return kFail;
    const int t = node.type();
    if (t == kNodeText || t == kNodeComment || t == kNodeCData)
        *text = node.value();
    return 0;
}

long CrfXML::AppendText(const Node& parent, const std::string& text)
{
    Node t;
    const long hr = CreateTextNode(text, &t);
    if (hr < 0)
        return hr;
    return parent.append(t);
}

long CrfXML::GetElementText(const Node& node, std::string* text, bool* found)
{
    text->clear();
    if (found)
        *found = false;
    if (!doc_)
        return kFail;
    for (Node c = node.firstChild(); c; c = c.nextSibling())
        if (c.type() == kNodeText) {
            *text = c.value();
            if (found)
                *found = true;
            break;
        }
    return 0;
}

long CrfXML::SetAttribute(const Node& element, const std::string& name, const std::string& value)
{
    if (!doc_)
        return kFail;
    IXMLDOMElement* e = query<IXMLDOMElement>(element, kElementInterface);
    if (!e)
        return kFail;
    Bstr n(name), v(value);
    VARIANT var;
    VariantInit(&var);
    var.vt = VT_BSTR;
    var.bstrVal = v.get();
    const HRESULT hr = e->setAttribute(n.get(), var);
    e->Release();
    return hr;
}

long CrfXML::GetAttribute(const Node& element, const std::string& name, std::string* value)
{
    value->clear();
    if (!doc_)
        return kFail;
    IXMLDOMElement* e = query<IXMLDOMElement>(element, kElementInterface);
    if (!e)
        return kFail;
    Bstr n(name);
    VARIANT var;
    VariantInit(&var);
    const HRESULT hr = e->getAttribute(n.get(), &var);
    if (SUCCEEDED(hr) && var.vt == VT_BSTR && var.bstrVal)
        *value = narrow(var.bstrVal, SysStringLen(var.bstrVal), codePage());
    VariantClear(&var);
    e->Release();
    return hr;
}

namespace {

/* An attribute-node operation of the element (set or remove), the attribute it hands back
 * released. */
HRESULT attributeNodeCall(const Node& element, const Node& attribute,
                          HRESULT (STDMETHODCALLTYPE IXMLDOMElement::*operation)(IXMLDOMAttribute*, IXMLDOMAttribute**))
{
    IXMLDOMElement* e = query<IXMLDOMElement>(element, kElementInterface);
    IXMLDOMAttribute* a = query<IXMLDOMAttribute>(attribute, kAttributeInterface);
    HRESULT hr = kFail;
    if (e && a) {
        IXMLDOMAttribute* out = nullptr;
        hr = (e->*operation)(a, &out);
        if (out)
            out->Release();
    }
    if (a)
        a->Release();
    if (e)
        e->Release();
    return hr;
}

}  // namespace

long CrfXML::SetAttributeNode(const Node& element, const Node& attribute)
{
    return doc_ ? attributeNodeCall(element, attribute, &IXMLDOMElement::setAttributeNode) : kFail;
}

long CrfXML::RemoveAttributeNode(const Node& element, const Node& attribute)
{
    return doc_ ? attributeNodeCall(element, attribute, &IXMLDOMElement::removeAttributeNode) : kFail;
}

long CrfXML::RemoveAttribute(const Node& element, const std::string& name)
{
    if (!doc_)
        return kFail;
    IXMLDOMElement* e = query<IXMLDOMElement>(element, kElementInterface);
    if (!e)
        return kFail;
    Bstr n(name);
    const HRESULT hr = e->removeAttribute(n.get());
    e->Release();
    return hr;
}

long CrfXML::LoadFromFile(const std::string& path)
{
    if (!doc_)
        return kFail;
    has_subset_ = false;
    Bstr p(path);
    VARIANT var;
    VariantInit(&var);
    var.vt = VT_BSTR;
    var.bstrVal = p.get();
    VARIANT_BOOL ok = VARIANT_FALSE;
    const HRESULT hr = doc_->load(var, &ok);
    if (FAILED(hr))
        return hr;
    return ok == VARIANT_FALSE ? kFail : 0;  // the server records its errors and answers S_FALSE
}

long CrfXML::LoadFromString(const std::string& text)
{
    if (!doc_)
        return kFail;
    has_subset_ = false;
    Bstr t(text);
    VARIANT_BOOL ok = VARIANT_FALSE;
    const HRESULT hr = doc_->loadXML(t.get(), &ok);
    if (FAILED(hr))
        return hr;
    return ok == VARIANT_FALSE ? kFail : 0;
}

long CrfXML::serialise(long whitespace, std::wstring* out)
{
    out->clear();
    if (!doc_)
        return kFail;
    doc_->put_preserveWhiteSpace(whitespace ? VARIANT_TRUE : VARIANT_FALSE);
    IStream* stream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream)) || !stream)
        return kFail;
    VARIANT var;
    VariantInit(&var);
    var.vt = VT_UNKNOWN;
    var.punkVal = stream;
    HRESULT hr = doc_->save(var);
    if (SUCCEEDED(hr)) {
        HGLOBAL memory = nullptr;
        GetHGlobalFromStream(stream, &memory);
        STATSTG stat = {};
        stream->Stat(&stat, STATFLAG_NONAME);
        const size_t n = static_cast<size_t>(stat.cbSize.QuadPart);
        const char* bytes = memory ? static_cast<const char*>(GlobalLock(memory)) : nullptr;
        if (bytes || n == 0) {
            *out = decodeBytes(bytes ? bytes : "", n, rfXMLCodePageOfEncoding(declaredEncoding(doc_)));
            if (bytes)
                GlobalUnlock(memory);
        } else {
            hr = kFail;
        }
    }
    stream->Release();
    if (FAILED(hr))
        return hr;
    // The subset the server cannot hold goes into the document type declaration.
    if (has_subset_) {
        const size_t at = out->find(L"<!DOCTYPE");
        const size_t end = at == std::wstring::npos ? at : doctypeEnd(*out, at);
        if (end != std::wstring::npos) {
            std::wstring head = out->substr(at, end - at - 1);
            const size_t bracket = head.find(L'[');
            if (bracket != std::wstring::npos)
                head.erase(bracket);
            while (!head.empty() && iswspace(head.back()))
                head.pop_back();
            const std::wstring replaced = head + L" " + widen(subset_, codePage()) + L">";
            out->replace(at, end - at, replaced);
        }
    }
    return 0;
}

long CrfXML::SaveToFile(const std::string& path, const std::string& encoding, long whitespace)
{
    std::wstring text;
    long hr = serialise(whitespace, &text);
    if (hr < 0)
        return hr;
    unsigned cp = rfXMLCodePageOfEncoding(encoding.empty() ? declaredEncoding(doc_) : encoding);
    if (!cp)
        cp = 65001;
    std::string bytes;
    if (!encodeText(text, cp, &bytes))
        return kFail;
    return writeFile(path, bytes) ? 0 : kFail;
}

long CrfXML::SaveToString(long whitespace, std::string* text)
{
    text->clear();
    std::wstring w;
    const long hr = serialise(whitespace, &w);
    if (hr < 0)
        return hr;
    // The server ends the document with a line end of its own.
    while (!w.empty() && (w.back() == L'\n' || w.back() == L'\r'))
        w.pop_back();
    *text = narrow(w.data(), w.size(), codePage());
    return 0;
}

long CrfXML::GetDocumentElement(Node* out)
{
    out->reset();
    if (!doc_)
        return kFail;
    IXMLDOMElement* e = nullptr;
    const HRESULT hr = doc_->get_documentElement(&e);
    if (SUCCEEDED(hr) && e) {
        *out = asNode(e);
        e->Release();
    }
    return FAILED(hr) ? hr : 0;
}

long CrfXML::GetDocumentNode(Node* out)
{
    out->reset();
    if (!doc_)
        return kFail;
    *out = asNode(doc_);
    return 0;
}

long CrfXML::GetErrorText(std::string* text)
{
    if (!doc_)
        return kFail;
    IXMLDOMParseError* error = nullptr;
    HRESULT hr = doc_->get_parseError(&error);
    if (FAILED(hr) || !error)
        return FAILED(hr) ? hr : kFail;
    long code = 0;
    error->get_errorCode(&code);
    if (code != 0) {
        Bstr reason;
        error->get_reason(reason.put());
        long line = 0, position = 0;
        error->get_line(&line);
        error->get_linepos(&position);
        std::string t = reason.text();
        while (!t.empty() && (t.back() == '\n' || t.back() == '\r'))
            t.pop_back();
        if (line > 0) {
            char where[64];
            snprintf(where, sizeof where, " (line %ld, position %ld)", line, position);
            t += where;
        }
        *text = t;
    }
    error->Release();
    return 0;
}

bool CrfXML::GetParseError(std::string* reason, std::string* source, long* line, long* position)
{
    reason->clear();
    source->clear();
    *line = *position = 0;
    IXMLDOMParseError* error = nullptr;
    if (!doc_ || FAILED(doc_->get_parseError(&error)) || !error)
        return false;
    long code = 0;
    error->get_errorCode(&code);
    if (code) {
        Bstr r, u;
        error->get_reason(r.put());
        error->get_url(u.put());
        error->get_line(line);
        error->get_linepos(position);
        *reason = r.text();
        while (!reason->empty() && (reason->back() == '\n' || reason->back() == '\r'))
            reason->pop_back();
        *source = u.text();
    }
    error->Release();
    return code != 0;
}

long CrfXML::SetInternalSubset(const std::string& subset, Node* out)
{
    out->reset();
    if (!doc_)
        return kFail;
    Node documentNode;
    GetDocumentNode(&documentNode);
    for (Node c = documentNode.firstChild(); c; c = c.nextSibling())
        if (c.type() == kNodeDocumentType) {
            *out = c;
            subset_ = subset;
            has_subset_ = true;
            break;
        }
    return 0;
}

long CrfXML::StringToFileEncoded(const std::string& text, const std::string& file, const std::string& encoding)
{
    unsigned cp = rfXMLCodePageOfEncoding(encoding);
    if (!cp)
        cp = 65001;
    const std::wstring w = widen(text, codePage());
    std::string bytes;
    if (!encodeText(w, cp, &bytes))
        return kFail;
    return writeFile(file, bytes) ? 0 : kFail;
}

long CrfXML::IsEncodingSupported(const std::string& encoding, long* flag)
{
    *flag = 0;
    if (encoding.empty())
        return kFail;
    CPINFO info = {};
    if (GetCPInfo(CP_ACP, &info) && info.MaxCharSize == 2) {
        *flag = encoding == "UTF-8" || encoding == "UTF-16LE" || encoding == "UTF-16BE";
        return 0;
    }
    *flag = rfXMLCodePageOfEncoding(encoding) != 0;
    return 0;
}

long CrfXML::SetLocale(long, const std::string& locale)
{
    unsigned cp = 0;
    if (sscanf(locale.c_str(), ".%u", &cp) != 1 || !IsValidCodePage(cp))
        return kFail;
    g_code_page = cp == GetACP() ? 0 : cp;
    return 0;
}

}  // namespace qw::grid::xml
