// The platform's own tree view (forced): sorted insertion, deletion with the selection's moves,
// collapse-reset, vetoes and the cause of a selection change, keys, incremental search, sorting,
// label editing, the item height; and the four QWTreeView_* exports on both the own tree view and
// Wine's copy. Items carry their number as lParam, which is how the notification rows name them.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "controls/controls.h"
#include "controls/testing.h"
#include "tests/controls/notify_log.h"
#include "tests/support/message_recorder.h"

namespace {

using qw_test::Note;
using qw_test::NotifyLog;

constexpr int kId = 11;

// Shared ground for the tree tests. The derived fixtures call start from their SetUp to pick the
// implementation and the style; the log of notifications is static, so it is cleared on both sides
// of a test.
class TreeTest : public ::testing::Test {
protected:
    // The implementation is chosen first, since the registration that follows depends on it. The
    // ASSERT macros leave this function alone, so it should stay the last call in a SetUp.
    void start(bool own, DWORD style)
    {
        qw::controls::force_own_implementations(own);
        ASSERT_EQ(QWC_RegisterAllClasses(GetModuleHandleA(nullptr)), 1);
        NotifyLog::clear();
        // The control has no border, and its height of 150 is relied on by the hit test table,
        // where y = 150 is the first row below it.
        tree = CreateWindowExA(0, QW_TREEVIEW_CLASS, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 200, 150,
                               NotifyLog::parent(), reinterpret_cast<HMENU>(kId), GetModuleHandleA(nullptr),
                               nullptr);
        ASSERT_NE(tree, nullptr);
    }
    void TearDown() override
    {
        // The windows go before their classes, because a class with living windows cannot be
        // unregistered. The log is cleared after that, to drop rows the destruction brought.
        NotifyLog::destroy_children();
        NotifyLog::clear();
        QWC_UnregisterAllClasses();
        qw::controls::force_own_implementations(false);
    }
    // Inserts an item that keeps its own text and carries value as its number. Returns null when
    // the control refuses the parent or the item to insert after.
    HTREEITEM add(HTREEITEM parent, const char* text, LPARAM value, HTREEITEM after = TVI_LAST)
    {
        TVINSERTSTRUCTA ins{};
        ins.hParent = parent;
        ins.hInsertAfter = after;
        ins.item.mask = TVIF_TEXT | TVIF_PARAM;
        ins.item.pszText = const_cast<char*>(text);
        ins.item.lParam = value;
        return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&ins)));
    }
    // The item stays null for the codes that start from the tree itself, such as TVGN_ROOT and
    // TVGN_CARET.
    HTREEITEM next(UINT code, HTREEITEM item = nullptr)
    {
        return reinterpret_cast<HTREEITEM>(
            SendMessageA(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
    }
    // Asks with TVIF_HANDLE for this one item. The buffer holds 31 characters and the terminator,
    // enough for the short labels here.
    std::string text(HTREEITEM item)
    {
        char buffer[32] = "";
        TVITEMA d{};
        d.mask = TVIF_TEXT | TVIF_HANDLE;
        d.hItem = item;
        d.pszText = buffer;
        d.cchTextMax = sizeof buffer;
        SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&d));
        return buffer;
    }
    // The texts of the item's children (the roots for null), in order.
    std::string children(HTREEITEM parent)
    {
        std::string out;
        // A space follows each text, the last one too, so expected strings end in a space: "A b B
        // c ".
        for (HTREEITEM c = parent ? next(TVGN_CHILD, parent) : next(TVGN_ROOT); c; c = next(TVGN_NEXT, c))
            out += text(c) + " ";
        return out;
    }
    UINT state(HTREEITEM item)
    {
        TVITEMA d{};
        d.mask = TVIF_STATE | TVIF_HANDLE;
        d.hItem = item;
        d.stateMask = 0xFFFF;
        SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&d));
        return d.state;
    }
    // The message takes its item through the rectangle's own first bytes, where the handle is
    // copied before the call and overwritten by the answer. Use it on items that are showing,
    // since a hidden one has no rectangle. TRUE asks for the label, FALSE for the whole row.
    RECT item_rect(HTREEITEM item, BOOL text_only = TRUE)
    {
        RECT r{};
        std::memcpy(&r, &item, sizeof item);
        SendMessageA(tree, TVM_GETITEMRECT, static_cast<WPARAM>(text_only), reinterpret_cast<LPARAM>(&r));
        return r;
    }
    HWND tree = nullptr;
};

class OwnTree : public TreeTest {
protected:
    void SetUp() override { start(true, TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT); }
};

TEST_F(OwnTree, ClassDataAndInsertion)
{
    WNDCLASSA wc{};
    ASSERT_TRUE(GetClassInfoA(GetModuleHandleA(nullptr), QW_TREEVIEW_CLASS, &wc));
    EXPECT_EQ(wc.lpfnWndProc, QWTreeProc);
    EXPECT_EQ(wc.cbWndExtra, static_cast<int>(sizeof(void*)));
    EXPECT_EQ(wc.style, static_cast<UINT>(CS_GLOBALCLASS | CS_DBLCLKS));
    // 129 is DLGC_WANTCHARS (128) plus DLGC_WANTARROWS (1): in a dialog the tree keeps the arrow
    // keys and characters for itself.
    EXPECT_EQ(SendMessageA(tree, WM_GETDLGCODE, 0, 0), 129);

    // The order ignores case. "A" goes before "b", "c" to the end, and "B" counts as equal to "b"
    // and lands right behind it; a comparison by character code would have put it in front.
    add(TVI_ROOT, "b", 1, TVI_SORT);
    add(TVI_ROOT, "A", 2, TVI_SORT);
    HTREEITEM c = add(TVI_ROOT, "c", 3, TVI_SORT);
    add(TVI_ROOT, "B", 4, TVI_SORT);  // ties go after the existing item
    EXPECT_EQ(children(nullptr), "A b B c ");

    HTREEITEM child = add(c, "child", 5);
    EXPECT_NE(child, nullptr);
    EXPECT_EQ(add(TVI_ROOT, "x", 6, child), nullptr);  // after a child of another parent
    // A value that was never handed out as an item is refused with null.
    EXPECT_EQ(add(reinterpret_cast<HTREEITEM>(0x12345678), "x", 6), nullptr);
    TVITEMA d{};
    d.mask = TVIF_CHILDREN | TVIF_HANDLE;
    d.hItem = c;
    SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&d));
    // The insertion gave no child count, so this 1 comes from the child that was really added.
    EXPECT_EQ(d.cChildren, 1);
    // Four roots and one child; the two refused insertions left nothing behind.
    EXPECT_EQ(SendMessageA(tree, TVM_GETCOUNT, 0, 0), 5);

    // A size of 0 copies nothing.
    char buffer[4] = "zzz";
    TVITEMA get{};
    get.mask = TVIF_TEXT | TVIF_HANDLE;
    get.hItem = c;
    get.pszText = buffer;
    get.cchTextMax = 0;
    // The call still succeeds: a size of 0 is no error, and the buffer keeps its old content.
    EXPECT_EQ(SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&get)), TRUE);
    EXPECT_STREQ(buffer, "zzz");
}

TEST_F(OwnTree, DeletionRunsChildrenFirstAndMovesTheSelection)
{
    HTREEITEM p = add(TVI_ROOT, "p", 1);
    HTREEITEM c1 = add(p, "c1", 2);
    HTREEITEM c2 = add(p, "c2", 3);
    add(c1, "g", 4);
    HTREEITEM r2 = add(TVI_ROOT, "r2", 5);
    SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(p));
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(c1));
    // Drops the rows of the expansion and the selection, so that the deletion's own are left.
    NotifyLog::clear();
    EXPECT_EQ(SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(c1)), TRUE);
    // The grandchild g (4) is reported before c1 (2), so the parent can free what belongs to a
    // child while its parent item still exists.
    EXPECT_EQ(NotifyLog::only({TVN_DELETEITEMA}),
              (std::vector<Note>{{TVN_DELETEITEMA, 4, 0, 4}, {TVN_DELETEITEMA, 2, 0, 2}}));
    EXPECT_EQ(next(TVGN_CARET), c2);  // the next sibling
    SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(c2));
    EXPECT_EQ(next(TVGN_CARET), p);  // else the parent
    // With its last child gone the item has nothing left to show and loses its expanded state.
    EXPECT_FALSE(state(p) & TVIS_EXPANDED);
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(r2));
    // r2 is a root without a next sibling, so neither of the first two choices applies.
    SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(r2));
    EXPECT_EQ(next(TVGN_CARET), p);  // else the first visible item
    // c2 is gone already, so its handle must be recognised as stale and answered with FALSE.
    EXPECT_EQ(SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(c2)), FALSE);
}

TEST_F(OwnTree, ExpansionCollapseResetAndVetoes)
{
    HTREEITEM p = add(TVI_ROOT, "p", 1);
    add(p, "c1", 2);
    add(p, "c2", 3);
    HTREEITEM leaf = add(TVI_ROOT, "leaf", 4);
    // An item without children cannot be expanded.
    EXPECT_EQ(SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(leaf)), FALSE);

    // The log's parent returns the value stored for a notification's code, and a non-zero one
    // vetoes the action. The clear after the vetoed attempt must drop this answer too, or the
    // second expansion would fail as well.
    NotifyLog::answers[TVN_ITEMEXPANDINGA] = 1;
    EXPECT_EQ(SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(p)), FALSE);
    EXPECT_FALSE(state(p) & TVIS_EXPANDED);
    NotifyLog::clear();
    EXPECT_EQ(SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(p)), TRUE);
    EXPECT_EQ(NotifyLog::only({TVN_ITEMEXPANDINGA, TVN_ITEMEXPANDEDA}),
              (std::vector<Note>{{TVN_ITEMEXPANDINGA, 1, TVE_EXPAND}, {TVN_ITEMEXPANDEDA, 1, TVE_EXPAND}}));
    NotifyLog::clear();
    SendMessageA(tree, TVM_EXPAND, TVE_COLLAPSE | TVE_COLLAPSERESET, reinterpret_cast<LPARAM>(p));
    // The reset deletes the children from last to first: c2 (3), then c1 (2).
    EXPECT_EQ(NotifyLog::only({TVN_DELETEITEMA}),
              (std::vector<Note>{{TVN_DELETEITEMA, 3, 0, 3}, {TVN_DELETEITEMA, 2, 0, 2}}));
    EXPECT_EQ(next(TVGN_CHILD, p), nullptr);

    // The selection's cause: 0 by message, 1 by the mouse, 2 by the keyboard; a veto keeps it.
    NotifyLog::clear();
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(p));
    SetFocus(tree);
    RECT r = item_rect(leaf);
    // Two pixels inside the label's corner, so the press hits the text and selects the item.
    SendMessageA(tree, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.left + 2, r.top + 2));
    SendMessageA(tree, WM_LBUTTONUP, 0, MAKELPARAM(r.left + 2, r.top + 2));
    // p lost its children above, so the row over leaf is p itself and the key goes straight to it.
    SendMessageA(tree, WM_KEYDOWN, VK_UP, 0);
    // A row reads new item, cause, previous item. The first has 0 as its previous item because
    // nothing was selected; the mouse then goes from 1 to 4 and the key from 4 back to 1.
    EXPECT_EQ(NotifyLog::only({TVN_SELCHANGEDA}), (std::vector<Note>{{TVN_SELCHANGEDA, 1, TVC_UNKNOWN, 0},
                                                                     {TVN_SELCHANGEDA, 4, TVC_BYMOUSE, 1},
                                                                     {TVN_SELCHANGEDA, 1, TVC_BYKEYBOARD, 4}}));
    NotifyLog::answers[TVN_SELCHANGINGA] = 1;
    EXPECT_EQ(SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(leaf)), FALSE);
    EXPECT_EQ(next(TVGN_CARET), p);
}

TEST_F(OwnTree, KeysSearchAndSorting)
{
    const char* labels[] = {"b", "abd", "aa", "abc"};
    HTREEITEM items[4];
    for (int i = 0; i < 4; ++i)
        items[i] = add(TVI_ROOT, labels[i], i + 1);
    SetFocus(tree);
    NotifyLog::clear();
    // The keys that move the selection and a plain letter are all reported, one row each. The last
    // move is Home, and 'Q' as a key press leaves the selection there.
    for (WPARAM key : {WPARAM(VK_DOWN), WPARAM(VK_END), WPARAM(VK_HOME), WPARAM('Q')})
        SendMessageA(tree, WM_KEYDOWN, key, 0);
    EXPECT_EQ(NotifyLog::only({TVN_KEYDOWN}),
              (std::vector<Note>{
                  {TVN_KEYDOWN, VK_DOWN}, {TVN_KEYDOWN, VK_END}, {TVN_KEYDOWN, VK_HOME}, {TVN_KEYDOWN, 'Q'}}));
    EXPECT_EQ(next(TVGN_CARET), items[0]);

    // The search starts behind the selected "b" and takes the first match in tree order, "abd",
    // not the alphabetically first "aa".
    SendMessageA(tree, WM_CHAR, 'a', 0);
    EXPECT_EQ(next(TVGN_CARET), items[1]);  // the item after the selection starting with "a"
    // A longer search string is tried on the selected item first. Starting behind it would have
    // moved on to "abc".
    SendMessageA(tree, WM_CHAR, 'b', 0);
    EXPECT_EQ(next(TVGN_CARET), items[1]);  // "abd" starts with "ab"
    char search[8];
    // The answer is the length without the terminator. With a null buffer, as below, the length is
    // all that is asked for.
    EXPECT_EQ(SendMessageA(tree, TVM_GETISEARCHSTRINGA, 0, reinterpret_cast<LPARAM>(search)), 2);
    EXPECT_STREQ(search, "ab");
    // Timer 1000 ends the search. Sending its message stands in for the pause between key presses,
    // so the test needs no waiting.
    SendMessageA(tree, WM_TIMER, 1000, 0);
    EXPECT_EQ(SendMessageA(tree, TVM_GETISEARCHSTRINGA, 0, 0), 0);

    // With TRUE in wParam the request is refused and the order stays as inserted; FALSE sorts the
    // direct children of the given parent.
    EXPECT_EQ(SendMessageA(tree, TVM_SORTCHILDREN, TRUE, reinterpret_cast<LPARAM>(TVI_ROOT)), FALSE);
    EXPECT_EQ(children(nullptr), "b abd aa abc ");
    EXPECT_EQ(SendMessageA(tree, TVM_SORTCHILDREN, FALSE, reinterpret_cast<LPARAM>(TVI_ROOT)), TRUE);
    EXPECT_EQ(children(nullptr), "aa abc abd b ");
}

TEST_F(OwnTree, LabelEditingAndDragStart)
{
    // The fixture creates the tree without this style, so the control has to respect it when it is
    // added later.
    SetWindowLongA(tree, GWL_STYLE, GetWindowLongA(tree, GWL_STYLE) | TVS_EDITLABELS);
    HTREEITEM a = add(TVI_ROOT, "alpha", 1);
    add(TVI_ROOT, "beta", 2);
    SetFocus(tree);
    NotifyLog::clear();
    HWND edit = reinterpret_cast<HWND>(SendMessageA(tree, TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(a)));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(GetDlgCtrlID(edit), 1002);
    SetWindowTextA(edit, "gamma");
    SendMessageA(edit, WM_KEYDOWN, VK_RETURN, 0);
    // Runs whatever the Return key left in the queue before the edit window is expected to be
    // gone.
    qwt::MessageRecorder::Pump();
    EXPECT_FALSE(IsWindow(edit));
    EXPECT_EQ(NotifyLog::only({TVN_BEGINLABELEDITA, TVN_ENDLABELEDITA}),
              (std::vector<Note>{{TVN_BEGINLABELEDITA, 1, TVIF_TEXT}, {TVN_ENDLABELEDITA, 1, TVIF_TEXT}}));
    // The first notification carries the old label, the second the text typed into the edit
    // window.
    EXPECT_EQ(NotifyLog::texts, (std::vector<std::string>{"alpha", "gamma"}));

    NotifyLog::answers[TVN_BEGINLABELEDITA] = 1;
    // A non-zero answer to the begin notification stops the editing, and no edit window is
    // returned.
    EXPECT_EQ(SendMessageA(tree, TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(a)), 0);
    NotifyLog::answers.clear();

    // A press on the label and a move of 5 pixels start a drag.
    RECT r = item_rect(a);
    NotifyLog::clear();
    SendMessageA(tree, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.left + 2, r.top + 2));
    // The press was at left + 2, so this is a move of 4 pixels and still counts as a click. The
    // next one, to left + 7, makes it 5.
    SendMessageA(tree, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(r.left + 6, r.top + 2));
    EXPECT_TRUE(NotifyLog::only({TVN_BEGINDRAGA}).empty());
    SendMessageA(tree, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(r.left + 7, r.top + 2));
    EXPECT_EQ(NotifyLog::only({TVN_BEGINDRAGA}), (std::vector<Note>{{TVN_BEGINDRAGA, 1, 0}}));
    // The tree must not hold on to the mouse once the drag is announced, so that the parent can
    // capture it.
    EXPECT_EQ(GetCapture(), nullptr);
    SendMessageA(tree, WM_LBUTTONUP, 0, MAKELPARAM(r.left + 7, r.top + 2));
}

// The parent hears of the changes the control makes to parts it keeps through callbacks, before
// the notification of the action itself; items that keep their own parts bring no such row.
TEST_F(OwnTree, SetDispInfoReportsChangesToCallbackParts)
{
    SetWindowLongA(tree, GWL_STYLE, GetWindowLongA(tree, GWL_STYLE) | TVS_EDITLABELS);
    // Does what add does for items with callback parts. The item comes by value, so the extra mask
    // bit and the number do not reach the caller's structure.
    auto insert = [&](HTREEITEM parent, TVITEMA item, LPARAM value) {
        TVINSERTSTRUCTA ins{};
        ins.hParent = parent;
        ins.hInsertAfter = TVI_LAST;
        ins.item = item;
        ins.item.mask |= TVIF_PARAM;
        ins.item.lParam = value;
        return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&ins)));
    };
    TVITEMA callback_text{};
    callback_text.mask = TVIF_TEXT;
    callback_text.pszText = LPSTR_TEXTCALLBACKA;
    TVITEMA callback_children{};
    callback_children.mask = TVIF_TEXT | TVIF_CHILDREN;
    callback_children.pszText = const_cast<char*>("kids");
    callback_children.cChildren = I_CHILDRENCALLBACK;
    TVITEMA callback_image{};
    callback_image.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    callback_image.pszText = const_cast<char*>("pic");
    // The normal image is the control's own and just the selected one is a callback, so the rows
    // further down come from the selected image.
    callback_image.iImage = 0;
    callback_image.iSelectedImage = I_IMAGECALLBACK;
    HTREEITEM cb = insert(TVI_ROOT, callback_text, 1);
    HTREEITEM own = add(TVI_ROOT, "own", 2);
    HTREEITEM kids = insert(TVI_ROOT, callback_children, 3);
    add(kids, "child", 4);
    HTREEITEM owned_kids = add(TVI_ROOT, "owned", 5);
    add(owned_kids, "child", 6);
    HTREEITEM pic = insert(TVI_ROOT, callback_image, 7);
    // Plays the parent that keeps the parts: it fills in what the mask asks for and nothing else.
    // The text is copied within the size that the control gives.
    NotifyLog::on_dispinfo = [](NMHDR* hdr) {
        auto* di = reinterpret_cast<NMTVDISPINFOA*>(hdr);
        if (di->item.mask & TVIF_TEXT)
            lstrcpynA(di->item.pszText, "asked", di->item.cchTextMax);
        if (di->item.mask & TVIF_CHILDREN)
            di->item.cChildren = 1;
        if (di->item.mask & TVIF_SELECTEDIMAGE)
            di->item.iSelectedImage = 0;
    };
    SetFocus(tree);
    // Ends the edit by message, not by key: wParam TRUE throws the typed text away, FALSE takes
    // it. A failed ASSERT leaves this lambda alone and the test goes on after the call.
    auto edit_to = [&](HTREEITEM item, const char* text, bool cancel) {
        HWND edit = reinterpret_cast<HWND>(SendMessageA(tree, TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(item)));
        ASSERT_NE(edit, nullptr);
        SetWindowTextA(edit, text);
        SendMessageA(tree, TVM_ENDEDITLABELNOW, cancel, 0);
        qwt::MessageRecorder::Pump();
    };
    // As a named variable the list keeps its values alive for all the comparisons below.
    const std::initializer_list<UINT> rows{TVN_SETDISPINFOA, TVN_ENDLABELEDITA, TVN_ITEMEXPANDEDA, TVN_SELCHANGEDA};

    NotifyLog::clear();
    edit_to(cb, "new", false);
    EXPECT_EQ(NotifyLog::only(rows), (std::vector<Note>{{TVN_SETDISPINFOA, 1, TVIF_TEXT},
                                                        {TVN_ENDLABELEDITA, 1, TVIF_TEXT}}));
    // The control holds no text for this item, so the begin notification is logged without one.
    EXPECT_EQ(NotifyLog::texts, (std::vector<std::string>{"<none>", "new", "new"}));  // begin, set, end
    NotifyLog::notes.clear();
    edit_to(cb, "dropped", true);  // a cancelled edit changed nothing
    EXPECT_EQ(NotifyLog::only({TVN_SETDISPINFOA}), std::vector<Note>{});
    NotifyLog::notes.clear();
    // The control keeps this label itself, so there is no part of the parent's to report.
    edit_to(own, "mine", false);
    EXPECT_EQ(NotifyLog::only({TVN_SETDISPINFOA}), std::vector<Note>{});

    // Expanding and collapsing an item whose child count the parent keeps (a collapse by message after
    // the first expansion is not told as a collapse); an item with its own count brings none.
    constexpr UINT kOpen = TVIS_EXPANDED | TVIS_EXPANDEDONCE;
    NotifyLog::notes.clear();
    SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(kids));
    SendMessageA(tree, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(kids));
    SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(owned_kids));
    // In the state rows the last two numbers are the new state and the bits that the change
    // covers. Expanding sets both bits of kOpen. Collapsing clears TVIS_EXPANDED but leaves
    // TVIS_EXPANDEDONCE, with both bits still in the mask. Item 5 was expanded too and shows no
    // state row.
    EXPECT_EQ(NotifyLog::only(rows), (std::vector<Note>{{TVN_SETDISPINFOA, 3, TVIF_STATE, int(kOpen), int(kOpen)},
                                                        {TVN_ITEMEXPANDEDA, 3, TVE_EXPAND},
                                                        {TVN_SETDISPINFOA, 3, TVIF_STATE, TVIS_EXPANDEDONCE, int(kOpen)},
                                                        {TVN_ITEMEXPANDEDA, 5, TVE_EXPAND}}));

    // Selecting an item whose selected image is a callback, then another: both of its state changes.
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(own));
    NotifyLog::notes.clear();
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(pic));
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(own));
    // The selection bit is reported when it is set and again when it is cleared, both times ahead
    // of TVN_SELCHANGEDA. "own" changes state as well, but it has no callback image and so brings
    // no row.
    EXPECT_EQ(NotifyLog::only(rows), (std::vector<Note>{{TVN_SETDISPINFOA, 7, TVIF_STATE, TVIS_SELECTED, TVIS_SELECTED},
                                                        {TVN_SELCHANGEDA, 7, 0, 2},
                                                        {TVN_SETDISPINFOA, 7, TVIF_STATE, 0, TVIS_SELECTED},
                                                        {TVN_SELCHANGEDA, 2, 0, 7}}));
}

// A three-level tree painted with lines and buttons: the glyphs' boxes, minus and plus, the dotted
// lines in the button-shadow colour (every second pixel from the row's top or the glyph's centre)
// and the selected label's highlight, read back from the screen.
TEST_F(OwnTree, PaintingDrawsTheGlyphsAndLinesOfThreeLevels)
{
    HTREEITEM r1 = add(TVI_ROOT, "r1", 1);
    HTREEITEM c1 = add(r1, "c1", 2);
    add(c1, "g1", 3);
    HTREEITEM c2 = add(r1, "c2", 4);
    HTREEITEM r2 = add(TVI_ROOT, "r2", 5);
    // r2 gets a child but is never expanded, which makes it the one item here with a plus.
    add(r2, "d", 6);
    SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(r1));
    SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(c1));
    SetFocus(tree);
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(c2));
    // Paints at once, since the samples below are read from the window itself and not from a
    // queued redraw.
    RedrawWindow(tree, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    RECT row = item_rect(r1, FALSE);
    const int h = row.bottom - row.top;  // rows: r1, c1, g1, c2, r2
    // The glyph's measures follow from the row height by integer division. For rows 16 high, e =
    // min(17, 17) = 17, half = 136 / 33 = 4 and arm = 85 / 33 = 2.
    const int e = std::min(h + 1, 19 - 2), half = 8 * e / 33, arm = 5 * e / 33;
    const COLORREF line = GetSysColor(COLOR_BTNSHADOW), ink = GetSysColor(COLOR_WINDOWTEXT),
                   paper = GetSysColor(COLOR_WINDOW);
    auto at = [&](int x, int y) {
        HDC dc = GetDC(tree);
        COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(tree, dc);
        return c;
    };
    // A glyph of level L spans [19 L, 19 L + 19) with its centre 9 pixels in, half a row down.
    auto cx = [](int level) { return 19 * level + 9; };
    auto top = [&](int r) { return r * h; };
    auto cy = [&](int r) { return r * h + h / 2; };
    // With rows of 16 the centre of r1's glyph is (9, 8): its box has the left side at x = 5 and
    // the minus starts at x = 7. The samples that expect paper 2 pixels below a centre lie where a
    // dotted line going on would have ink, so they prove that the line ends there.
    const struct {
        int x, y;
        COLORREF colour;
        const char* what;
    } samples[] = {
        {cx(0), cy(0), ink, "r1's minus, centre"},
        {cx(0) - arm, cy(0), ink, "r1's minus, left end"},
        {cx(0), cy(0) - arm, paper, "a minus has no upright"},
        {cx(0) - half, cy(0), line, "r1's box, left side"},
        {cx(0), cy(0) - half, line, "r1's box, top side"},
        {cx(0), cy(4) - arm, ink, "r2's plus, upright"},
        {cx(0), top(2), line, "r1's line past g1 (r2 follows)"},
        {cx(0), top(2) + 1, paper, "dotted: every second pixel"},
        {cx(1), top(2), line, "c1's line past g1 (c2 follows)"},
        {cx(2), top(2), line, "g1's line up"},
        {cx(2), cy(2) + 2, paper, "g1 is last: no line down"},
        {cx(2) + 2, cy(2), line, "g1's line right"},
        {cx(2) + 3, cy(2), paper, "dotted to the right"},
        {cx(1), cy(3) + 2, paper, "c2 is last: no line down"},
    };
    for (const auto& k : samples)
        EXPECT_EQ(at(k.x, k.y), k.colour) << k.what << " at " << k.x << "," << k.y;
    RECT selected = item_rect(c2), other = item_rect(c1);
    // Sampled close to the label's upper right corner, where the background shows and not the
    // letters.
    EXPECT_EQ(at(selected.right - 2, selected.top + 2), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(at(other.right - 2, other.top + 2), paper);
}

// The drag image: one image of the icon's width plus 3 and the label's, a row high, with a mask
// that lets the background through everywhere but the label's ink.
TEST_F(OwnTree, TheDragImageIsTheIconAndLabelWithAMask)
{
    QWImageList images = QWImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 1, 1);
    {
        HDC screen = GetDC(nullptr);
        HDC mem = CreateCompatibleDC(screen);
        // Made from the screen's context: a fresh memory context holds a monochrome bitmap, and a
        // bitmap compatible with it would have no colour.
        HBITMAP blue = CreateCompatibleBitmap(screen, 16, 16);
        HGDIOBJ was = SelectObject(mem, blue);
        RECT square{0, 0, 16, 16};
        HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
        FillRect(mem, &square, brush);
        DeleteObject(brush);
        // The bitmap has to leave this context before the image list can use it in one of its own.
        SelectObject(mem, was);
        // The mask colour occurs nowhere in the blue square, so the whole icon is opaque. The
        // count of 16 * 16 pixels below rests on that.
        QWImageList_AddMasked(images, blue, RGB(255, 0, 255));
        DeleteObject(blue);
        DeleteDC(mem);
        ReleaseDC(nullptr, screen);
    }
    SendMessageA(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images));
    HTREEITEM a = add(TVI_ROOT, "Wide", 1);
    RECT label = item_rect(a), row = item_rect(a, FALSE);
    // The tree hands over a new image list, which the caller has to destroy.
    auto drag = reinterpret_cast<QWImageList>(SendMessageA(tree, TVM_CREATEDRAGIMAGE, 0, reinterpret_cast<LPARAM>(a)));
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(QWImageList_GetImageCount(drag), 1);
    int w = 0, h = 0;
    QWImageList_GetIconSize(drag, &w, &h);
    // A label 30 pixels wide would give 16 + 3 + 30 = 49.
    EXPECT_EQ(w, 16 + 3 + (label.right - label.left));
    EXPECT_EQ(h, row.bottom - row.top);
    IMAGEINFO info{};
    ASSERT_TRUE(QWImageList_GetImageInfo(drag, 0, &info));
    EXPECT_NE(info.hbmMask, nullptr);

    // Drawn transparently on red: the red shows round the label's black ink.
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    // A negative height puts row 0 at the top, the same way up as the drawing.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, dib);
    RECT all{0, 0, w, h};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &all, red);
    DeleteObject(red);
    QWImageList_Draw(drag, 0, dc, 0, 0, ILD_TRANSPARENT);
    int icon = 0, gap = 0, ink = 0, other = 0;
    // Sorts the pixels by region: the 16 by 16 icon, the 3 columns of gap (with any rows below the
    // icon), and the label from x = 19 on. Red means the background came through, so the first two
    // counts take whatever is not red.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            COLORREF c = GetPixel(dc, x, y);
            if (x < 16 && y < 16)
                icon += c != RGB(255, 0, 0);
            else if (x < 19)
                gap += c != RGB(255, 0, 0);
            else if (c == RGB(0, 0, 0))
                ++ink;
            else if (c != RGB(255, 0, 0))
                ++other;
        }
    EXPECT_EQ(icon, 16 * 16);  // the icon is opaque
    EXPECT_EQ(gap, 0);
    EXPECT_GT(ink, 0);
    EXPECT_EQ(other, 0);  // the label is black ink on nothing
    EXPECT_EQ(GetPixel(dc, w - 1, 0), RGB(255, 0, 0));
    // A bitmap cannot be deleted while it is selected into a context, so the old one goes back
    // first.
    SelectObject(dc, old);
    DeleteObject(dib);
    DeleteDC(dc);
    QWImageList_Destroy(drag);
    // The tree must let go of the image list before the list is destroyed.
    SendMessageA(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, 0);
    QWImageList_Destroy(images);
}

TEST_F(OwnTree, HitTestTable)
{
    HTREEITEM p = add(TVI_ROOT, "parent", 1);
    HTREEITEM c = add(p, "child", 2);
    SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(p));
    RECT pl = item_rect(p), cl = item_rect(c);
    EXPECT_EQ(pl.left, 19);  // lines at root: one indent
    EXPECT_EQ(cl.left, 2 * 19);
    // The root's glyph column covers x = 0 to 18, so x = 5 hits p's button. In the child's row
    // both x = 5 and x = 25 are mere indent, because the child has no children and so no button in
    // its own column. A point under the last item but inside the window is nowhere; y = 150 is
    // already below it.
    const struct {
        int x, y;
        UINT flags;
        HTREEITEM item;
    } cases[] = {
        {5, pl.top + 2, TVHT_ONITEMBUTTON, p},          {pl.left + 2, pl.top + 2, TVHT_ONITEMLABEL, p},
        {pl.right + 3, pl.top + 2, TVHT_ONITEMRIGHT, p}, {5, cl.top + 2, TVHT_ONITEMINDENT, c},
        {25, cl.top + 2, TVHT_ONITEMINDENT, c},          {5, cl.bottom + 40, TVHT_NOWHERE, nullptr},
        {-1, 5, TVHT_TOLEFT, nullptr},                   {5, 150, TVHT_BELOW, nullptr},
    };
    for (const auto& k : cases) {
        TVHITTESTINFO info{{k.x, k.y}, 0, nullptr};
        EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info))), k.item)
            << k.x << "," << k.y;
        EXPECT_EQ(info.flags, k.flags) << k.x << "," << k.y;
    }
    // A double click on the button's row toggles the item unless the parent answers non-zero.
    SendMessageA(tree, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(pl.left + 2, pl.top + 2));
    // p was expanded before the double click, so the toggle has closed it.
    EXPECT_FALSE(state(p) & TVIS_EXPANDED);
    NotifyLog::answers[NM_DBLCLK] = 1;
    SendMessageA(tree, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(pl.left + 2, pl.top + 2));
    // Still collapsed: a second toggle would have opened it again, so the parent's answer did stop
    // it.
    EXPECT_FALSE(state(p) & TVIS_EXPANDED);
}

TEST_F(OwnTree, ItemHeightIsTheFontsPlusTwoAtLeastEachImageRoundedToEven)
{
    HTREEITEM a = add(TVI_ROOT, "alpha", 1);
    HDC dc = GetDC(tree);
    // The tree was never given a font, so the stock font measured here is the one it must be
    // using.
    HGDIOBJ old = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(tree, dc);
    RECT r = item_rect(a, FALSE);
    // Adding 1 and clearing the lowest bit rounds up to even: a font 13 high gives 15, rounded to
    // 16, and one 14 high gives exactly 16.
    EXPECT_EQ(r.bottom - r.top, (tm.tmHeight + 2 + 1) & ~1);
    // No image is ever added; the list's image height alone counts. At 5 more than the font's
    // height plus 2 it decides the row: for a font 14 high, 21 is rounded to 22.
    QWImageList images = QWImageList_Create(16, tm.tmHeight + 7, ILC_COLOR, 1, 1);
    SendMessageA(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images));
    r = item_rect(a, FALSE);
    EXPECT_EQ(r.bottom - r.top, (tm.tmHeight + 7 + 1) & ~1);
    SendMessageA(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, 0);
    QWImageList_Destroy(images);
}

// The exports on both implementations.
class TreeExports : public TreeTest, public ::testing::WithParamInterface<bool> {
protected:
    // The parameter picks the implementation: true for the platform's own tree view, false for
    // Wine's copy. Both have to meet the same expectations.
    void SetUp() override { start(GetParam(), TVS_HASLINES | TVS_HASBUTTONS); }
};

// Puts the larger number first by returning 1 when a is the smaller. The third argument, the value
// given with the sort request, is not needed.
int CALLBACK by_value_descending(LPARAM a, LPARAM b, LPARAM) { return a < b ? 1 : a > b ? -1 : 0; }

TEST_P(TreeExports, ExpandAllLevelsIntegralHeightAndSortAll)
{
    HTREEITEM r1 = add(TVI_ROOT, "r1", 1);
    HTREEITEM c1 = add(r1, "c1", 2);
    HTREEITEM c2 = add(r1, "c2", 3);
    HTREEITEM g = add(c1, "g", 4);
    add(c1, "h", 5);
    HTREEITEM r2 = add(TVI_ROOT, "r2", 6);
    add(r2, "d", 7);

    // The level counts the parents above an item: g has c1 and r1, a root has none. A null window
    // gives 0 too.
    EXPECT_EQ(QWTreeView_GetLevel(tree, g), 2);
    EXPECT_EQ(QWTreeView_GetLevel(tree, r1), 0);
    EXPECT_EQ(QWTreeView_GetLevel(nullptr, g), 0);

    // Given an item, the expansion covers that item's branch and leaves r2 closed; given null it
    // covers the whole tree.
    QWTreeView_ExpandAll(tree, c1);
    EXPECT_TRUE(state(c1) & TVIS_EXPANDED);
    EXPECT_FALSE(state(r2) & TVIS_EXPANDED);
    QWTreeView_ExpandAll(tree, nullptr);
    for (HTREEITEM item : {r1, c1, r2})
        EXPECT_TRUE(state(item) & TVIS_EXPANDED);
    EXPECT_FALSE(state(c2) & TVIS_EXPANDED);  // no children
    // Expanding everything may scroll the view, so the first root has to be back at the top
    // afterwards.
    EXPECT_EQ(next(TVGN_FIRSTVISIBLE), r1);

    int before = static_cast<int>(SendMessageA(tree, TVM_GETVISIBLECOUNT, 0, 0));
    // Fits the window's height to whole rows: with rows of 16, a height of 150 holds 9 of them and
    // becomes 144.
    EXPECT_EQ(QWTreeView_SetIntegralHeight(tree), 1);
    RECT client;
    GetClientRect(tree, &client);
    RECT row = item_rect(r1, FALSE);
    int h = row.bottom - row.top;
    ASSERT_GT(h, 0);
    EXPECT_EQ(client.bottom % h, 0);
    // Whole items; Wine's copy may drop a scroll bar on the way, which frees one more row.
    EXPECT_GE(client.bottom / h, before);
    EXPECT_LE(client.bottom / h, before + 1);

    TVSORTCB sort{TVI_ROOT, by_value_descending, 0};
    EXPECT_TRUE(QWTreeView_SortAllCB(tree, &sort));
    // The request names the roots, yet the levels below are sorted by the same callback: roots 6,
    // 1, then r1's children 3, 2, then c1's 5, 4.
    EXPECT_EQ(children(nullptr), "r2 r1 ");
    EXPECT_EQ(children(r1), "c2 c1 ");
    EXPECT_EQ(children(c1), "h g ");
}

// Runs the test once per implementation and names the runs, so a failure tells at once which of
// the two differs.
INSTANTIATE_TEST_SUITE_P(OwnAndCopy, TreeExports, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Own" : "WinesCopy";
                         });

}  // namespace
