/* The change words of library files: one table of 32-bit words shared by every process on the
 * machine (a named section in the global namespace, open to every user), one word per file by
 * its cache key. A writer raises its file's word after every header it writes; a reader whose
 * handle stayed open since its last check, and whose word has not moved, knows the header on
 * disk is the one it read, and skips reading it again.
 *
 * The word is trusted only where it sees every writer: a file on a local volume (a writer on
 * another machine raises no word here) and a table every process can reach. Where the table
 * cannot be had, readers read the header as before. A writer raises its word after the header is
 * on disk, and a writer that had no table tries again at each header, so a reader that made the
 * table meanwhile either sees the raise or read the new header itself. Two files may share a
 * word: a reader then only reads its header more often. Relies on Win32 file mappings. */
#include "objects/libfiles/library.h"

namespace {

const char kTableName[] = "Global\\QwLibraryChangeWords";
constexpr uint32_t kWords = 4096;

volatile LONG* table_words()
{
    static void* volatile words = nullptr;
    if (words) return static_cast<volatile LONG*>(words);
    /* Every user may open and raise the words: a writer that could not would go unseen. */
    SECURITY_DESCRIPTOR open_to_all;
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, &open_to_all, FALSE};
    bool described = InitializeSecurityDescriptor(&open_to_all, SECURITY_DESCRIPTOR_REVISION) &&
                     SetSecurityDescriptorDacl(&open_to_all, TRUE, nullptr, FALSE);
    HANDLE section = CreateFileMappingA(INVALID_HANDLE_VALUE, described ? &attributes : nullptr, PAGE_READWRITE, 0,
                                        kWords * sizeof(LONG), kTableName);
    if (!section) section = OpenFileMappingA(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, kTableName);
    if (!section) return nullptr;
    void* view = MapViewOfFile(section, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, kWords * sizeof(LONG));
    if (!view) {
        CloseHandle(section);
        return nullptr;
    }
    void* before = InterlockedCompareExchangePointer(&words, view, nullptr);
    if (before) {
        UnmapViewOfFile(view);
        CloseHandle(section);
        return static_cast<volatile LONG*>(before);
    }
    /* The handle stays open for the process: the name lasts only while a handle to it does. */
    return static_cast<volatile LONG*>(view);
}

uint32_t word_index(const char* key)
{
    uint32_t hash = 2166136261u;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(key); *c; ++c) hash = (hash ^ *c) * 16777619u;
    return hash % kWords;
}

/* The volume of the path is this machine's own. */
bool volume_is_local(const char* path)
{
    char volume[MAX_PATH];
    if (!GetVolumePathNameA(path, volume, MAX_PATH)) return false;
    switch (GetDriveTypeA(volume)) {
    case DRIVE_FIXED:
    case DRIVE_REMOVABLE:
    case DRIVE_CDROM:
    case DRIVE_RAMDISK:
        return true;
    default:
        return false;
    }
}

/* The answers for the last folders asked about (asking the system costs as much as opening a
 * small library): a folder stays on its volume while the process runs. */
struct FolderAnswer {
    char folder[MAX_PATH];
    bool local;
};
constexpr int kFolderAnswers = 8;
FolderAnswer g_folders[kFolderAnswers];
int g_next_folder = 0;

CRITICAL_SECTION* folders_lock()
{
    static CRITICAL_SECTION lock;
    static const bool ready = (InitializeCriticalSection(&lock), true);
    (void)ready;
    return &lock;
}

bool on_local_volume(const char* path)
{
    char folder[MAX_PATH];
    lstrcpynA(folder, path, MAX_PATH);
    char* slash = strrchr(folder, '\\');
    if (!slash) return volume_is_local(path);
    slash[1] = '\0';
    EnterCriticalSection(folders_lock());
    for (const FolderAnswer& a : g_folders) {
        if (a.folder[0] && lstrcmpiA(a.folder, folder) == 0) {
            bool local = a.local;
            LeaveCriticalSection(folders_lock());
            return local;
        }
    }
    LeaveCriticalSection(folders_lock());
    bool local = volume_is_local(folder);
    EnterCriticalSection(folders_lock());
    FolderAnswer& slot = g_folders[g_next_folder];
    g_next_folder = (g_next_folder + 1) % kFolderAnswers;
    lstrcpynA(slot.folder, folder, MAX_PATH);
    slot.local = local;
    LeaveCriticalSection(folders_lock());
    return local;
}

} // namespace

void lmi_attach_change_word(LMI_LIBRARY* library)
{
    library->change_seen_valid = false;
    library->change_local = on_local_volume(library->path);
    volatile LONG* words = library->change_local ? table_words() : nullptr;
    library->change_word = words ? words + word_index(library->key) : nullptr;
}

void lmi_signal_change(LMI_LIBRARY* library)
{
    if (!library->change_word && library->change_local) {
        volatile LONG* words = table_words();
        if (words) library->change_word = words + word_index(library->key);
    }
    if (library->change_word) InterlockedIncrement(library->change_word);
}

bool lmi_change_word_read(const LMI_LIBRARY* library, LONG* word)
{
    if (!library->change_word) return false;
    *word = *library->change_word;
    MemoryBarrier(); /* read before the header it vouches for */
    return true;
}
