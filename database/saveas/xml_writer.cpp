// The XML document writer: one root element named after the output file, one row element per
// row and one element per value named after its column. Texts are converted from the ANSI code
// page to the UTF-8 the document declares; bytes XML cannot carry are left out, every markup
// character and the carriage return (which a reader would make a line feed) are escaped; names
// are made valid element names.
// Relies on: the writer frame (internal.h), osFileGetFileName, the code page conversions.
#include <windows.h>

#include <cstring>

#include "database/saveas/guard.h"
#include "database/saveas/internal.h"

namespace qw::saveas {

namespace {

constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
constexpr const char* kNoneColumn = "(None)";
constexpr const char* kNoneElement = "column";
constexpr const char* kRowSuffix = "_row";
constexpr size_t kRowStemLength = 96;

bool name_char(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
}

// A valid element name of at most limit bytes from any text.
std::string element_name(const char* text, size_t limit)
{
    std::string out;
    const auto first = static_cast<unsigned char>(text[0]);
    if (first == '\0' || (first >= '0' && first <= '9') || first == '-' || first == '.')
        out += '_';
    for (const char* p = text; *p != '\0' && out.size() < limit; ++p)
        out += name_char(static_cast<unsigned char>(*p)) ? *p : '_';
    return out;
}

// ANSI text as escaped UTF-8 character data.
std::string character_data(const char* text)
{
    const int wide_length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (wide_length <= 1)
        return {};
    std::wstring wide(static_cast<size_t>(wide_length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), wide_length);
    wide.resize(static_cast<size_t>(wide_length - 1));
    std::wstring escaped;
    for (wchar_t c : wide) {
        switch (c) {
        case L'&':
            escaped += L"&amp;";
            break;
        case L'<':
            escaped += L"&lt;";
            break;
        case L'>':
            escaped += L"&gt;";
            break;
        case L'"':
            escaped += L"&quot;";
            break;
        case L'\r':
            escaped += L"&#13;"; /* a reader turns a written CR into a line feed */
            break;
        default:
            if (c >= 0x20 || c == L'\t' || c == L'\n')
                escaped += c;
            break;
        }
    }
    if (escaped.empty())
        return {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, escaped.data(), static_cast<int>(escaped.size()), nullptr,
                                           0, nullptr, nullptr);
    std::string out(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, escaped.data(), static_cast<int>(escaped.size()), out.data(), length, nullptr,
                        nullptr);
    return out;
}

std::string column_element(const osSaveSlot& slot)
{
    const char* name = slot.name != nullptr ? slot.name : "";
    if (std::strcmp(name, kNoneColumn) == 0)
        return kNoneElement;
    return element_name(name, kXmlNameSize - 1);
}

osSaveContext* QWAPI Begin(FileType* writer, qwstg_context* context, qwstg_subpool* pool, const char* file_name,
                           long rows, long columns, unsigned long flags)
{
    return guarded<osSaveContext*>(nullptr, [&]() -> osSaveContext* {
        auto* xml = reinterpret_cast<XmlWriter*>(writer);
        osSaveContext* record = osSaveBegin(context, pool, file_name, rows, columns, flags);
        if (record == nullptr)
            return nullptr;
        char last[MAX_PATH] = "";
        if (file_name != nullptr && osFileGetFileName(file_name, last, sizeof last) < 0)
            last[0] = '\0';
        if (char* point = std::strchr(last, '.'))
            *point = '\0';
        const std::string root = element_name(last, kXmlNameSize - 1);
        std::strcpy(xml->root, root.c_str());
        const std::string row = root.substr(0, kRowStemLength) + kRowSuffix;
        std::strcpy(xml->row, row.c_str());
        if (!put(record, kDeclaration) || !put(record, "<" + root + ">\r\n")) {
            abandon(record);
            return nullptr;
        }
        return record;
    });
}

int QWAPI Header(FileType*, osSaveContext* record, const char* name, long width, int type)
{
    return guarded(0, [&] {
        store_slot(record, name, width, type, false);
        return 1;
    });
}

int QWAPI Cell(FileType* writer, osSaveContext* record, const void* value)
{
    return guarded(0, [&] {
        const auto* xml = reinterpret_cast<const XmlWriter*>(writer);
        const osSaveSlot& slot = current_slot(record);
        std::string text;
        if (record->current_column == 0)
            text = std::string("\t<") + xml->row + ">\r\n";
        const std::string element = column_element(slot);
        text += "\t\t<" + element + ">";
        if (value != nullptr) {
            if (slot.type == QW_SAVE_CHAR)
                text += character_data(static_cast<const char*>(value));
            else
                text += character_data(text_form(record, slot.type, value, time_separator(record)).c_str());
        }
        text += "</" + element + ">\r\n";
        if (last_column(record))
            text += std::string("\t</") + xml->row + ">\r\n";
        return put_cell(record, text);
    });
}

int QWAPI End(FileType* writer, osSaveContext* record)
{
    return guarded(0, [&] {
        const auto* xml = reinterpret_cast<const XmlWriter*>(writer);
        const int written = put(record, std::string("</") + xml->root + ">\r\n");
        const int closed = osFileClose(&record->file, written) != 0 ? 1 : 0;
        osSaveEnd(record);
        return written && closed ? 1 : 0;
    });
}

}  // namespace

const FileTypeOps kXmlOps{Begin, Header, Cell, End};

}  // namespace qw::saveas
