// The own storage and stream objects: the 18 IStorage and 14 IStream operations over a tree held
// in memory, their reference counting and the life of the tree (see tree.h). One thread uses a
// tree at a time; only the reference counts are interlocked.
#include "grid/export/storage/tree.h"

#include <new>
#include <string.h>

namespace qw::grid::storage {
namespace {

// Upper bound of a stream's length. While length stays within it, kMaxLength - length cannot wrap,
// and a sum that passes that test still fits a signed 32-bit long, which WriteTree's sink compares
// against.
constexpr unsigned long kMaxLength = 0x7FFFFFFFUL;
// An own target ignores these modes. They matter when CopyTo writes into a platform storage, which
// demands exclusive sharing for its elements and replaces an element of the same name only with
// STGM_CREATE.
constexpr DWORD kCopyStreamMode = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_WRITE;
constexpr DWORD kCopyStorageMode = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE;

/* The vtable of the own storages, taken from the first one made: how AsOwn recognises them. */
const void* g_storage_vtable = nullptr;

/* Fills head's names from one of the two forms; false when memory runs out. */
bool SetNames(NodeHead& head, const char* ansi, const WCHAR* wide)
{
    qwstg_context* context = head.tree->context;
    if (ansi) {
        // The length -1 makes the count include the terminator: "Temp" gives n = 5, so ten bytes
        // for the wide form. When both forms are passed, the ANSI one wins.
        int n = MultiByteToWideChar(CP_ACP, 0, ansi, -1, nullptr, 0);
        head.name = qwstg_strdup(context, ansi, nullptr);
        head.wide = n > 0 ? static_cast<WCHAR*>(QwHeap_malloc(n * sizeof(WCHAR))) : nullptr;
        // Whatever was allocated stays in head on failure. NewNode then calls FreeHead, so nothing
        // is released here.
        if (!head.name || !head.wide)
            return false;
        MultiByteToWideChar(CP_ACP, 0, ansi, -1, head.wide, n);
        return true;
    }
    size_t n = wcslen(wide) + 1;
    head.wide = static_cast<WCHAR*>(QwHeap_malloc(n * sizeof(WCHAR)));
    int bytes = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    head.name = bytes > 0 ? static_cast<char*>(qwstg_alc(context, bytes, nullptr)) : nullptr;
    if (!head.wide || !head.name)
        return false;
    memcpy(head.wide, wide, n * sizeof(WCHAR));
    WideCharToMultiByte(CP_ACP, 0, wide, -1, head.name, bytes, nullptr, nullptr);
    return true;
}

// Must run before SetNames, which reads head.tree, and before any FreeHead, which reads both name
// pointers. A new node starts with no references: being linked in the tree is not counted in refs.
void InitHead(NodeHead& head, Tree* tree, OwnStorage* parent)
{
    head.tree = tree;
    head.parent = parent;
    head.name = nullptr;
    head.wide = nullptr;
    head.refs = 0;
}

void FreeHead(NodeHead& head)
{
    // The two names come from different allocators, the wide one from the process heap and the
    // ANSI one from the tree's context. Ending the context therefore does not replace this call.
    QwHeap_free(head.wide);
    qwstg_fee(head.tree->context, head.name);
}

// The stream must already be off its storage's list and have no references left. The context is
// fetched first because the node that leads to it is destroyed before its block is given back.
void FreeStream(OwnStream* stream)
{
    qwstg_context* context = stream->head.tree->context;
    FreeHead(stream->head);
    qwstg_fee(context, stream->data);
    stream->~OwnStream();
    qwstg_fee(context, stream);
}

/* Frees a storage that nobody holds and that no parent links; its elements lose their parent and
 * go with it unless a caller still holds them (they then end at their own last release). */
void FreeStorage(OwnStorage* storage)
{
    qwstg_context* context = storage->head.tree->context;
    for (OwnStream* s = storage->first_stream; s;) {
        // The successor is saved and the link cut before the node may be freed. A node that is
        // still held survives with a null parent, which is what later tells its Release to free
        // it.
        OwnStream* next = s->next;
        s->head.parent = nullptr;
        s->next = nullptr;
        if (s->head.refs == 0)
            FreeStream(s);
        s = next;
    }
    for (OwnStorage* c = storage->first_child; c;) {
        OwnStorage* next = c->next;
        c->head.parent = nullptr;
        c->next = nullptr;
        // Recursion stops at a held child: that child keeps its own streams and children linked
        // until its last release, and only then does its subtree go.
        if (c->head.refs == 0)
            FreeStorage(c);
        c = next;
    }
    FreeHead(storage->head);
    storage->~OwnStorage();
    qwstg_fee(context, storage);
}

/* The end of a tree: every linked node, the backing and the context. */
void EndTree(Tree* tree)
{
    // Nodes go first, because freeing them needs the context. Nothing is written here, so changes
    // to a file-backed tree since its last Commit are dropped.
    FreeStorage(tree->root);
    if (tree->file_open)
        osFileClose(&tree->file, 1);
    if (tree->blob)
        tree->blob->Release();
    // The Tree record is itself a block of this context, so tree must not be touched after this
    // call.
    qwstg_end(tree->context);
}

void HoldTree(Tree* tree) { InterlockedIncrement(&tree->handles); }

// Each node reference also raised handles once, so at zero no node is held any more and EndTree
// reaches every remaining node through the root. The caller must not use the tree or its nodes
// afterwards.
void DropTree(Tree* tree)
{
    if (InterlockedDecrement(&tree->handles) == 0)
        EndTree(tree);
}

template <typename Node>
Node* NewNode(Tree* tree, OwnStorage* parent, const char* ansi, const WCHAR* wide)
{
    void* block = qwstg_alc(tree->context, sizeof(Node), nullptr);
    if (!block)
        return nullptr;
    // The block comes from the context, not from operator new, so the object is built in place and
    // later needs an explicit destructor call followed by qwstg_fee, as FreeStream and FreeStorage
    // do.
    Node* node = new (block) Node();
    InitHead(node->head, tree, parent);
    if (!SetNames(node->head, ansi, wide)) {
        FreeHead(node->head);
        node->~Node();
        qwstg_fee(tree->context, node);
        return nullptr;
    }
    return node;
}

/* Links node at the end of a list. */
template <typename Node>
void Append(Node*& first, Node* node)
{
    // link points at the pointer to change, first the list head and then each node's next, so an
    // empty list needs no special case. Adding at the end keeps creation order, which is also the
    // order WriteStorage writes.
    Node** link = &first;
    while (*link)
        link = &(*link)->next;
    node->next = nullptr;
    *link = node;
}

/* Unlinks the node of that wide name from a list (and answers it), or answers null. */
template <typename Node>
Node* Unlink(Node*& first, const WCHAR* wide)
{
    for (Node** link = &first; *link; link = &(*link)->next) {
        Node* node = *link;
        // Names match exactly, case included.
        if (wcscmp(node->head.wide, wide) == 0) {
            *link = node->next;
            node->next = nullptr;
            // Clearing the parent marks the node as detached. The caller of Unlink must free it if
            // refs is 0; otherwise the holder's last Release does.
            node->head.parent = nullptr;
            return node;
        }
    }
    return nullptr;
}

template <typename Node>
Node* Find(Node* first, const WCHAR* wide)
{
    for (Node* node = first; node; node = node->next)
        if (wcscmp(node->head.wide, wide) == 0)
            return node;
    return nullptr;
}

/* A caller's reference on a node that the tree already counts. */
template <typename Node>
void Hand(Node* node)
{
    // Both counts rise together, as in AddRef, and one Release by the caller lowers both.
    InterlockedIncrement(&node->head.refs);
    HoldTree(node->head.tree);
}

/* Fills a status record with a copy of the name from the task allocator unless NONAME is set. */
HRESULT FillStat(STATSTG* stat, DWORD flags, const WCHAR* wide, DWORD type, unsigned long size)
{
    if (!stat)
        return STG_E_INVALIDPOINTER;
    memset(stat, 0, sizeof *stat);
    if (!(flags & STATFLAG_NONAME)) {
        size_t bytes = (wcslen(wide) + 1) * sizeof(WCHAR);
        // The name belongs to the caller, who frees it with CoTaskMemFree, as COM requires for
        // STATSTG.
        stat->pwcsName = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
        if (!stat->pwcsName)
            return STG_E_INSUFFICIENTMEMORY;
        memcpy(stat->pwcsName, wide, bytes);
    }
    stat->type = type;
    stat->cbSize.QuadPart = size;
    return S_OK;
}

// Climbs from the second storage to the top. With C inside B inside A, asking whether A is above C
// visits C, B, then A and answers true. A detached storage has no parent, so the climb ends there.
bool IsAncestorOrSelf(const OwnStorage* storage, const OwnStorage* of)
{
    for (; of; of = of->head.parent)
        if (of == storage)
            return true;
    return false;
}

}  // namespace

// Answers a root that carries one reference for the caller, or null. At least one name form must
// be given. A file-backed tree gets no blob and its file is not opened here; the caller does that
// and sets file_open.
OwnStorage* NewTree(unsigned long kind, const char* ansi, const WCHAR* wide)
{
    qwstg_context* context = qwstg_begin(0);
    if (!context)
        return nullptr;
    context->name = "NewStorage";
    Tree* tree = static_cast<Tree*>(qwstg_alc(context, sizeof(Tree), nullptr));
    if (!tree) {
        qwstg_end(context);
        return nullptr;
    }
    // The zeros matter to EndTree: a null blob and a false file_open tell it there is nothing to
    // release or close.
    memset(tree, 0, sizeof *tree);
    tree->context = context;
    tree->kind = kind;
    if (kind == RF_STG_MEMORY) {
        tree->blob = shmi_CreateDataBlob();
        if (!tree->blob) {
            qwstg_end(context);
            return nullptr;
        }
    }
    OwnStorage* root = NewNode<OwnStorage>(tree, nullptr, ansi, wide);
    if (!root) {
        if (tree->blob)
            tree->blob->Release();
        qwstg_end(context);
        return nullptr;
    }
    tree->root = root;
    // The root's first reference is set by hand in both counts, matching what Hand does for other
    // elements.
    root->head.refs = 1;
    tree->handles = 1;
    // A COM object begins with its vtable pointer, so its first word identifies the class. Each
    // new tree stores the same value again.
    g_storage_vtable = *reinterpret_cast<void* const*>(static_cast<IStorage*>(root));
    return root;
}

// Adds no reference. The pointer must be null or a live COM object, since its first word is read.
// Until a first tree has been made, nothing is recognised.
OwnStorage* AsOwn(IStorage* storage)
{
    if (!storage || !g_storage_vtable || *reinterpret_cast<void* const*>(storage) != g_storage_vtable)
        return nullptr;
    return static_cast<OwnStorage*>(storage);
}

// ---- Streams.

HRESULT OwnStream::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IStream)) {
        AddRef();
        *out = static_cast<IStream*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOTIMPL;
}

ULONG OwnStream::AddRef()
{
    ULONG refs = InterlockedIncrement(&head.refs);
    HoldTree(head.tree);
    return refs;
}

ULONG OwnStream::Release()
{
    // The tree is remembered first because FreeStream destroys this object. DropTree comes last
    // because FreeStream still needs the context that DropTree may end. A stream that is still
    // linked stays in the tree at zero references and can be opened again.
    Tree* tree = head.tree;
    ULONG refs = InterlockedDecrement(&head.refs);
    if (refs == 0 && !head.parent)
        FreeStream(this);
    DropTree(tree);
    return refs;
}

// Adds all the bytes or none. The bytes must not lie in this stream's own buffer, because growing
// may move it.
bool OwnStream::Append(const void* bytes, unsigned long count)
{
    if (count == 0)
        return true;
    if (count > kMaxLength - length)
        return false;
    if (length + count > capacity) {
        // Doubles from at least 256. With length 200, capacity 256 and count 400, want goes 256,
        // 512, 1024 and stops, as 600 bytes fit. Above half the limit it jumps to kMaxLength,
        // which covers any sum that passed the check above, so the loop ends without overflow.
        unsigned long want = capacity < 256 ? 256 : capacity;
        while (want < length + count)
            want = want > kMaxLength / 2 ? kMaxLength : want * 2;
        void* grown = qwstg_realc(head.tree->context, data, want, nullptr);
        if (!grown)
            return false;
        data = static_cast<unsigned char*>(grown);
        capacity = want;
    }
    memcpy(data + length, bytes, count);
    length += count;
    return true;
}

HRESULT OwnStream::Read(void* buffer, ULONG count, ULONG* done)
{
    if (done)
        *done = 0;
    if (!buffer)
        return STG_E_INVALIDPOINTER;
    // The position can lie beyond the end after SetSize has shortened the stream; that counts as
    // nothing left. A short read is still S_OK: length 10, position 8 and count 5 give 2 bytes, so
    // callers must look at done.
    unsigned long left = position < length ? length - position : 0;
    unsigned long n = count < left ? count : left;
    memcpy(buffer, data + position, n);
    position += n;
    if (done)
        *done = n;
    return S_OK;
}

HRESULT OwnStream::Write(const void* buffer, ULONG count, ULONG* done)
{
    if (done)
        *done = 0;
    if (!buffer && count)
        return STG_E_INVALIDPOINTER;
    // Writing goes to the end of the data, whatever the read position is, and does not move that
    // position. Reaching the length limit and running out of memory give the same error.
    if (!Append(buffer, count))
        return STG_E_MEDIUMFULL;
    if (done)
        *done = count;
    return S_OK;
}

HRESULT OwnStream::Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) { return E_NOTIMPL; }

HRESULT OwnStream::SetSize(ULARGE_INTEGER size)
{
    // Sizes of 4 GB and more are not kept: refused rather than cut to their low half.
    if (size.HighPart != 0 || size.LowPart > kMaxLength)
        return STG_E_MEDIUMFULL;
    unsigned long n = size.LowPart;
    if (n <= length) {
        // Shrinking keeps the buffer and its capacity. The old bytes do not reappear, because
        // growing again copies zeros over them: 100 cut to 40 and then set to 60 has zeros in
        // bytes 40 to 59.
        length = n;
        return S_OK;
    }
    unsigned long added = n - length;
    unsigned long at = length;
    void* zeros = QwHeap_calloc(1, added);
    bool ok = zeros && Append(zeros, added);
    QwHeap_free(zeros);
    if (!ok) {
        length = at;
        return STG_E_MEDIUMFULL;
    }
    return S_OK;
}

// Copies from the first byte, not from the read position, and leaves that position alone.
HRESULT OwnStream::CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read, ULARGE_INTEGER* written)
{
    if (read)
        read->QuadPart = 0;
    if (written)
        written->QuadPart = 0;
    if (!target)
        return STG_E_INVALIDPOINTER;
    // The full 64-bit count is compared, and its low half is used only when it is below length. A
    // count of 0x100000005 on a 10-byte stream thus copies 10 bytes, not 5.
    unsigned long n = count.QuadPart < length ? count.LowPart : length;
    ULONG put = 0;
    HRESULT hr = S_OK;
    if (target == static_cast<IStream*>(this)) {
        // Appending to itself moves the data: copy the bytes out first.
        void* copy = n ? QwHeap_malloc(n) : nullptr;
        if (n && !copy)
            return STG_E_INSUFFICIENTMEMORY;
        if (n)
            memcpy(copy, data, n);
        hr = Write(copy, n, &put);
        QwHeap_free(copy);
    } else if (n) {
        hr = target->Write(data, n, &put);
    }
    if (read)
        read->QuadPart = n;
    if (written)
        written->QuadPart = put;
    return hr;
}

HRESULT OwnStream::Commit(DWORD) { return E_NOTIMPL; }
HRESULT OwnStream::Revert() { return E_NOTIMPL; }
HRESULT OwnStream::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) { return STG_E_INVALIDFUNCTION; }
HRESULT OwnStream::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) { return STG_E_INVALIDFUNCTION; }

HRESULT OwnStream::Stat(STATSTG* stat, DWORD flags)
{
    return FillStat(stat, flags, head.wide, STGTY_STREAM, length);
}

HRESULT OwnStream::Clone(IStream** out)
{
    if (out)
        *out = nullptr;
    return E_NOTIMPL;
}

// ---- Storages.

OwnStream* OwnStorage::AddStream(const char* ansi, const WCHAR* wide)
{
    // The new node is made before the old one is looked for: a failed allocation leaves the
    // existing stream untouched, and the wide name to compare exists even when only the ANSI form
    // was given.
    OwnStream* stream = NewNode<OwnStream>(head.tree, this, ansi, wide);
    if (!stream)
        return nullptr;
    // A stream of the same name is replaced, and the new one goes to the end of the list. A caller
    // still holding the old stream keeps its data. Child storages have a separate list, so one may
    // share the stream's name.
    if (OwnStream* old = Unlink(first_stream, stream->head.wide)) {
        stream_count--;
        if (old->head.refs == 0)
            FreeStream(old);
    }
    Append(first_stream, stream);
    stream_count++;
    return stream;
}

OwnStorage* OwnStorage::AddChild(const char* ansi, const WCHAR* wide)
{
    OwnStorage* child = NewNode<OwnStorage>(head.tree, this, ansi, wide);
    if (!child)
        return nullptr;
    if (OwnStorage* old = Unlink(first_child, child->head.wide)) {
        child_count--;
        // Frees the replaced storage with everything below it that nobody holds. If the storage
        // itself is held, its whole subtree stays usable through it.
        if (old->head.refs == 0)
            FreeStorage(old);
    }
    Append(first_child, child);
    child_count++;
    return child;
}

HRESULT OwnStorage::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IStorage)) {
        AddRef();
        *out = static_cast<IStorage*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOTIMPL;
}

ULONG OwnStorage::AddRef()
{
    ULONG refs = InterlockedIncrement(&head.refs);
    HoldTree(head.tree);
    return refs;
}

ULONG OwnStorage::Release()
{
    Tree* tree = head.tree;
    ULONG refs = InterlockedDecrement(&head.refs);
    // A root has no parent either, so it is excluded explicitly: it must outlive its own last
    // reference while another element is still held, and EndTree frees it.
    if (refs == 0 && !head.parent && !IsRoot())
        FreeStorage(this);
    DropTree(tree);
    return refs;
}

HRESULT OwnStorage::CreateStream(const OLECHAR* name, DWORD, DWORD reserved1, DWORD reserved2, IStream** out)
{
    if (out)
        *out = nullptr;
    if (!name || reserved1 || reserved2)
        return STG_E_INVALIDPARAMETER;
    if (!out)
        return STG_E_INVALIDPOINTER;
    // The mode is ignored, so an existing stream of this name is replaced even without
    // STGM_CREATE.
    OwnStream* stream = AddStream(nullptr, name);
    if (!stream)
        return STG_E_INSUFFICIENTMEMORY;
    Hand(stream);
    *out = stream;
    return S_OK;
}

HRESULT OwnStorage::OpenStream(const OLECHAR* name, void* reserved1, DWORD, DWORD reserved2, IStream** out)
{
    if (out)
        *out = nullptr;
    if (!name || reserved1 || reserved2)
        return STG_E_INVALIDPARAMETER;
    if (!out)
        return STG_E_INVALIDPOINTER;
    OwnStream* stream = Find(first_stream, name);
    if (!stream)
        return STG_E_FILENOTFOUND;
    // An open reads from the start, as the platform's streams do: there is no Seek to rewind.
    stream->position = 0;
    Hand(stream);
    *out = stream;
    return S_OK;
}

HRESULT OwnStorage::CreateStorage(const OLECHAR* name, DWORD, DWORD reserved1, DWORD reserved2, IStorage** out)
{
    if (out)
        *out = nullptr;
    if (!name)
        return STG_E_INVALIDNAME;
    if (reserved1 || reserved2)
        return STG_E_INVALIDPARAMETER;
    if (!out)
        return STG_E_INVALIDPOINTER;
    OwnStorage* child = AddChild(nullptr, name);
    if (!child)
        return STG_E_INSUFFICIENTMEMORY;
    Hand(child);
    *out = child;
    return S_OK;
}

HRESULT OwnStorage::OpenStorage(const OLECHAR* name, IStorage* priority, DWORD, SNB exclude, DWORD reserved,
                                IStorage** out)
{
    if (out)
        *out = nullptr;
    if (!name || priority || exclude || reserved)
        return STG_E_INVALIDPARAMETER;
    if (!out)
        return STG_E_INVALIDPOINTER;
    OwnStorage* child = Find(first_child, name);
    if (!child)
        return STG_E_FILENOTFOUND;
    Hand(child);
    *out = child;
    return S_OK;
}

HRESULT OwnStorage::CopyTo(DWORD excluded_count, const IID* excluded, SNB exclude, IStorage* target)
{
    if (!target)
        return STG_E_INVALIDPOINTER;
    // Onto itself or into its own subtree the copy would never end.
    OwnStorage* own = AsOwn(target);
    // Copying A into C, where C lies inside A, is refused here. A platform storage gives a null
    // own and passes.
    if (own && IsAncestorOrSelf(this, own))
        return E_FAIL;
    if (excluded_count || excluded || exclude)
        return STG_E_INVALIDPARAMETER;
    for (OwnStream* s = first_stream; s; s = s->next) {
        IStream* copy = nullptr;
        // Only interface calls are made on the target, so it may be an own or a platform storage.
        // A failure ends the copy at once and leaves the elements already copied in the target.
        HRESULT hr = target->CreateStream(s->head.wide, kCopyStreamMode, 0, 0, &copy);
        if (FAILED(hr))
            return hr;
        ULARGE_INTEGER all;
        all.QuadPart = s->length;
        hr = s->CopyTo(copy, all, nullptr, nullptr);
        copy->Release();
        if (FAILED(hr))
            return hr;
    }
    for (OwnStorage* c = first_child; c; c = c->next) {
        IStorage* copy = nullptr;
        HRESULT hr = target->CreateStorage(c->head.wide, kCopyStorageMode, 0, 0, &copy);
        if (FAILED(hr))
            return hr;
        hr = c->CopyTo(0, nullptr, nullptr, copy);
        // Released before the result is tested, so the reference is given up on failure too.
        copy->Release();
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT OwnStorage::MoveElementTo(const OLECHAR*, IStorage*, const OLECHAR*, DWORD) { return E_NOTIMPL; }

HRESULT OwnStorage::Commit(DWORD)
{
    if (!IsRoot())
        return E_FAIL;
    // A memory-backed root has no file to write; its bytes are obtained through rfStgMemoryImage.
    if (head.tree->kind != RF_STG_FILE)
        return E_NOTIMPL;
    return WriteTree(this) ? S_OK : STG_E_WRITEFAULT;
}

HRESULT OwnStorage::Revert() { return E_NOTIMPL; }

HRESULT OwnStorage::EnumElements(DWORD, void*, DWORD, IEnumSTATSTG** out)
{
    if (out)
        *out = nullptr;
    return E_NOTIMPL;
}

HRESULT OwnStorage::DestroyElement(const OLECHAR*) { return E_NOTIMPL; }
HRESULT OwnStorage::RenameElement(const OLECHAR*, const OLECHAR*) { return E_NOTIMPL; }
HRESULT OwnStorage::SetElementTimes(const OLECHAR*, const FILETIME*, const FILETIME*, const FILETIME*)
{
    return E_NOTIMPL;
}

// The class id lives only in memory for Stat to report; the written format has no field for it.
HRESULT OwnStorage::SetClass(REFCLSID id)
{
    clsid = id;
    return S_OK;
}

// Answers success but keeps nothing, so Stat reports the state bits as zero.
HRESULT OwnStorage::SetStateBits(DWORD, DWORD) { return S_OK; }

HRESULT OwnStorage::Stat(STATSTG* stat, DWORD flags)
{
    // The type word of a root is its backing kind, as its record in the format has it.
    HRESULT hr = FillStat(stat, flags, head.wide, IsRoot() ? head.tree->kind : RF_STG_FILE, 0);
    if (SUCCEEDED(hr))
        stat->clsid = clsid;
    return hr;
}

}  // namespace qw::grid::storage
