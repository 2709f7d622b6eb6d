/* Inside ole/: the OLE classes installed on the machine as the Insert Object dialog and the class
 * browser list them (insertable OLE 2 classes, OLE 1 servers, ActiveX controls, programmable
 * classes, all read from HKEY_CLASSES_ROOT), the list entries of the two dialog pages, the
 * per-user cache of control toolbox bitmaps and the bitmap routines, the registration and
 * unregistration of control libraries, and the class-id collector. Relies on the OS layer's file
 * test and file dialog and on the thread's OLE record for the collector's memory. */
#ifndef QW_OLE_CLASS_LISTS_H
#define QW_OLE_CLASS_LISTS_H

#include <windows.h>

#include <string>

#include "ole/utility.h"

namespace qw::ole {

/* Kinds of the CLSID scan: the subkey a class must have. */
enum ScanKind : int { kScanControls = 1, kScanInsertable = 2, kScanProgrammable = 3 };

/* List boxes of the two pages that show classes. */
constexpr int kCreateNewList = 2103;
constexpr int kInsertControlList = 2114;
constexpr int kRegisterNewButton = 2115;
constexpr int kUnregisterButton = 2116;

/* What a scan hands its callback for one class. */
struct ScanRecord {
    const char* category_key = nullptr; /* "\\Control", "\\Insertable", ... (empty for OLE 1) */
    const char* name = nullptr;         /* the class key's default value */
    const wchar_t* server = nullptr;    /* the server's registered path */
    const wchar_t* class_id = nullptr;  /* "{...}" */
    HKEY key = nullptr;                 /* the key being enumerated (CLSID or the root) */
    HWND list = nullptr;
};

/* Where a scan's classes go: the list (emptied first where the scan says so; may be null) and
 * the callback with its own word. A negative answer ends the scan. */
struct ScanTarget {
    HWND list = nullptr;
    long (*callback)(const ScanRecord& record, void* value) = nullptr;
    void* value = nullptr;
};

/* QWOLECLSIDITERATOR: the class ids a scan found, in the thread's OLE memory. */
class ClassIdIterator : public StorageObject {
public:
    static constexpr long kStep = 20;
    /* Slots for capacity ids (20 for 0 or less); false when the memory cannot be had. */
    bool Init(long capacity = kStep);
    ~ClassIdIterator() override;
    /* 0, or -1 when the array cannot grow (the iterator is left as it was). */
    long Append(const CLSID& id);
    long Count() const { return count_; }
    long Capacity() const { return capacity_; }
    const CLSID& At(long index) const { return ids_[index]; }

private:
    CLSID* ids_ = nullptr;
    long capacity_ = 0;
    long count_ = 0;
};

/* The CLSID scan: the largest non-negative callback answer (0 when none), -1 for a bad kind. */
long ScanClassIds(const ScanTarget& target, int kind, const CLSID* excluded, unsigned long excluded_count,
                  ClassIdIterator* iterator = nullptr);
/* The scan of the OLE 1 servers (every key of HKEY_CLASSES_ROOT that names a server). */
void ScanOle1Servers(const ScanTarget& target, const CLSID* excluded, unsigned long excluded_count,
                     ClassIdIterator* iterator = nullptr);
/* The server test of the scans: the value names an existing file, or does once its trailing
 * blank-separated words (arguments) are dropped. */
bool ServerFileExists(std::string value);

/* The two page lists: "name\t{id}" for Create New (OLE 1 servers, then insertable classes);
 * "name\t{id}\tserver\tbitmap" for Insert Control, owner-drawn with each item's bitmap. */
long CreateNewCallback(const ScanRecord& record, void* value);
long InsertControlCallback(const ScanRecord& record, void* value);
void FillCreateNewList(HWND page, const CLSID* excluded, unsigned long excluded_count);
void FillInsertControlList(HWND page, const CLSID* excluded, unsigned long excluded_count);
void DrawControlItem(HWND page, const DRAWITEMSTRUCT* item);
/* The class id text of the active page's selected item (the field between the first and second
 * tab); false with nothing selected or an unreadable item. */
bool SelectedClassIdText(HWND page, bool control_page, char* buffer, int size);
/* The text of a list item, empty when it cannot be read. */
std::string ListItemText(HWND list, LRESULT index);
/* The field of a tab-separated entry (0 the name). */
std::string EntryField(const std::string& entry, int field);

/* Bitmaps: a record is a 32-bit size followed by a packed DIB of that many bytes, in a block of
 * GlobalAlloc (freed with GlobalFree). */
struct BitmapRecord {
    DWORD size;
    BITMAPINFOHEADER* Dib() { return reinterpret_cast<BITMAPINFOHEADER*>(this + 1); }
};
/* The size of a packed DIB from its header (header, colour table, bits). */
DWORD PackedDibSize(const BITMAPINFOHEADER* header);
/* An HBITMAP of a packed DIB whose first-pixel colour becomes background; with a size record
 * that is empty it is filled, otherwise the bitmap is fitted to it. */
HBITMAP MakeBitmap(const BITMAPINFOHEADER* dib, RECT* size, COLORREF background);
/* The bitmap of a "file,id" location; the record is handed out when record is not null. */
HBITMAP BitmapFromLocation(const char* location, RECT* size, BitmapRecord** record);
/* Stores a toolbox bitmap in the per-user cache; the registry's answer. */
LONG StoreCachedBitmap(const char* class_id, const BitmapRecord* record);
/* The cache key's path below HKEY_CURRENT_USER. */
std::string BitmapCacheKey(const char* class_id);

/* The Insert Control page's commands. */
void RegisterNewControl(HWND page, const CLSID* excluded, unsigned long excluded_count);
void UnregisterControl(HWND page, const CLSID* excluded, unsigned long excluded_count);

/* The open-file dialog of the pages: filter from a '|'-separated text (null: none), the title
 * "Browse", OFN_HIDEREADONLY plus flags; true when a file was chosen. */
bool OpenFileDialog(HWND owner, char* path, const char* directory, DWORD size, const char* filter, DWORD flags);

} // namespace qw::ole

#endif
