/* The nodes of an own storage tree and the tree record they share. All nodes and their ANSI names
 * and stream data live in the tree's storage context ("NewStorage"); the wide names are on the
 * process heap. Reference counting: each node counts its own caller references, and the tree counts
 * the references on all of its nodes; a node that is linked into its parent's list stays while the
 * tree lives, an unlinked one (replaced by a create of the same name) ends at its last release, and
 * the tree ends, with every linked node, its backing and its context, when no node of it is held.
 * Relies on the foundation's storage contexts, buffered files and data blob. */
#ifndef QW_GRID_EXPORT_STORAGE_TREE_H
#define QW_GRID_EXPORT_STORAGE_TREE_H

#include "grid/export/storage/storage.h"
#include "foundation/foundation.h"
#include "foundation/services.h"

namespace qw::grid::storage {

class OwnStorage;
class OwnStream;

struct Tree {
    volatile long handles; /* references held on any node of the tree */
    qwstg_context* context;
    OwnStorage* root;
    unsigned long kind; /* RF_STG_FILE or RF_STG_MEMORY */
    OS_FILE file;       /* file-backed: open from creation until the first Commit */
    bool file_open;
    DataBlob* blob; /* memory-backed: where the image is written */
};

/* What the nodes have in common: names, the tree, the parent link. */
struct NodeHead {
    Tree* tree;
    OwnStorage* parent; /* null for the root and for an unlinked node */
    char* name;         /* ANSI, in the context */
    WCHAR* wide;        /* process heap */
    volatile long refs;
};

class OwnStream final : public IStream {
public:
    NodeHead head;
    OwnStream* next;
    unsigned char* data; /* in the context */
    unsigned long length;
    unsigned long capacity;
    unsigned long position; /* of Read */

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG count, ULONG* done) override;
    HRESULT STDMETHODCALLTYPE Write(const void* buffer, ULONG count, ULONG* done) override;
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override;
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override;
    HRESULT STDMETHODCALLTYPE CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read,
                                     ULARGE_INTEGER* written) override;
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override;
    HRESULT STDMETHODCALLTYPE Revert() override;
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override;
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override;
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE Clone(IStream**) override;

    /* Appends bytes to the data: false when memory runs out or the length would pass 2 GB. */
    bool Append(const void* bytes, unsigned long count);
};

class OwnStorage final : public IStorage {
public:
    NodeHead head;
    OwnStorage* next;
    OwnStorage* first_child;
    OwnStream* first_stream;
    unsigned long child_count;
    unsigned long stream_count;
    CLSID clsid;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE CreateStream(const OLECHAR* name, DWORD mode, DWORD reserved1, DWORD reserved2,
                                           IStream** out) override;
    HRESULT STDMETHODCALLTYPE OpenStream(const OLECHAR* name, void* reserved1, DWORD mode, DWORD reserved2,
                                         IStream** out) override;
    HRESULT STDMETHODCALLTYPE CreateStorage(const OLECHAR* name, DWORD mode, DWORD reserved1, DWORD reserved2,
                                            IStorage** out) override;
    HRESULT STDMETHODCALLTYPE OpenStorage(const OLECHAR* name, IStorage* priority, DWORD mode, SNB exclude,
                                          DWORD reserved, IStorage** out) override;
    HRESULT STDMETHODCALLTYPE CopyTo(DWORD excluded_count, const IID* excluded, SNB exclude,
                                     IStorage* target) override;
    HRESULT STDMETHODCALLTYPE MoveElementTo(const OLECHAR*, IStorage*, const OLECHAR*, DWORD) override;
    HRESULT STDMETHODCALLTYPE Commit(DWORD flags) override;
    HRESULT STDMETHODCALLTYPE Revert() override;
    HRESULT STDMETHODCALLTYPE EnumElements(DWORD, void*, DWORD, IEnumSTATSTG**) override;
    HRESULT STDMETHODCALLTYPE DestroyElement(const OLECHAR*) override;
    HRESULT STDMETHODCALLTYPE RenameElement(const OLECHAR*, const OLECHAR*) override;
    HRESULT STDMETHODCALLTYPE SetElementTimes(const OLECHAR*, const FILETIME*, const FILETIME*,
                                              const FILETIME*) override;
    HRESULT STDMETHODCALLTYPE SetClass(REFCLSID clsid) override;
    HRESULT STDMETHODCALLTYPE SetStateBits(DWORD, DWORD) override;
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override;

    bool IsRoot() const { return head.tree->root == this; }
    /* New elements (the caller's reference is the first), appended to the lists and replacing one
     * of the same name; null when memory runs out. The name is ANSI or wide, the other null. */
    OwnStream* AddStream(const char* ansi, const WCHAR* wide);
    OwnStorage* AddChild(const char* ansi, const WCHAR* wide);
};

/* A new tree with its root (one reference, for the creator), named by ansi or wide; null when
 * memory runs out. */
OwnStorage* NewTree(unsigned long kind, const char* ansi, const WCHAR* wide);
/* The own storage behind an interface pointer, or null for any other object. */
OwnStorage* AsOwn(IStorage* storage);

/* The format: the writer puts the banner, the tree and the end tag through the root's backing
 * (false on a failed write); the reader fills an empty root from bytes (memory) or an open file
 * record, and answers false for anything damaged or truncated. */
bool WriteTree(OwnStorage* root);
bool ReadTree(OwnStorage* root, const unsigned char* bytes, unsigned long size, OS_FILE* file);

}  // namespace qw::grid::storage

#endif
