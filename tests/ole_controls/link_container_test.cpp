// The link container the Links dialogs walk: one link of key 1, its source set from a display
// name (as a file moniker composed with an item, or as the name itself), read back in ANSI with
// the length of its file part, updated and cancelled; and the update-links operation that runs
// the dialogs.
#include <gtest/gtest.h>

#include "ole/control.h"
#include "tests/ole_controls/host.h"
#include "tests/support/dialog_watchdog.h"

namespace qwt {
namespace {

using LinkContainer = OleControlTest;

// Points at the link_container member inside the control object and takes no reference, so the
// pointer is good only while the host keeps its control, and the tests don't release it.
IOleUILinkContainerA* ContainerOf(Host& host) { return &qw::ole::ControlOf(host.control)->link_container; }

// Asks the server's own IOleLink for the source rather than the container under test, so it shows
// what really arrived at the link. "(none)" covers three cases alike: no link interface, a failed
// call and a null name.
std::string SourceName(Host& host)
{
    IOleLink* link = host.Object<IOleLink>(IID_IOleLink);
    LPOLESTR name = nullptr;
    std::string text = "(none)";
    if (link && SUCCEEDED(link->GetSourceDisplayName(&name)) && name) {
        char out[MAX_PATH];
        // The length of -1 converts the terminator too, which the assignment to text below relies
        // on.
        WideCharToMultiByte(CP_ACP, 0, name, -1, out, sizeof out, nullptr, nullptr);
        text = out;
        // GetSourceDisplayName hands out task memory that the caller has to free.
        CoTaskMemFree(name);
    }
    if (link)
        link->Release();
    return text;
}

TEST_F(LinkContainer, TheDialogsSeeExactlyOneLinkAndNoneOfAnEmbeddedObject)
{
    Host host(QWS_LINK_PROGID);
    IOleUILinkContainerA* links = ContainerOf(host);
    // The walk starts from key 0 and ends when 0 comes back: 0 gives 1, then 1 gives 0.
    EXPECT_EQ(links->GetNextLink(0), 1u);
    EXPECT_EQ(links->GetNextLink(1), 0u);
    DWORD options = 0;
    EXPECT_EQ(links->SetLinkUpdateOptions(1, OLEUPDATE_ONCALL), S_OK);
    EXPECT_EQ(links->GetLinkUpdateOptions(1, &options), S_OK);
    EXPECT_EQ(options, static_cast<DWORD>(OLEUPDATE_ONCALL));
    EXPECT_EQ(links->GetLinkUpdateOptions(2, &options), E_FAIL) << "only key 1 names the link";

    Host embedded(QWS_PICTURE_PROGID);
    IOleUILinkContainerA* none = ContainerOf(embedded);
    // The same key 1 that works for the link above fails here, so the key alone is not enough: the
    // object behind the control has to be a link.
    EXPECT_EQ(none->SetLinkUpdateOptions(1, OLEUPDATE_ONCALL), E_FAIL);
    EXPECT_EQ(none->UpdateLink(1, FALSE, FALSE), E_FAIL);
    EXPECT_EQ(none->CancelLink(1), E_FAIL);
}

// The length argument decides where the file part ends: with 10 of the 17 characters the rest
// becomes an item, with 10 of 10 nothing is left over and the name is passed on whole.
TEST_F(LinkContainer, ASourceWithAnItemBecomesAFileMonikerComposedWithTheItem)
{
    Host host(QWS_LINK_PROGID);
    IOleUILinkContainerA* links = ContainerOf(host);
    // "C:\data.qw" is the 10-character file part, "!" the separator, "Sheet1" the item
    char name[] = "C:\\data.qw!Sheet1";
    EXPECT_EQ(links->SetLinkSource(1, name, 10, nullptr, FALSE), S_FALSE) << "no source was validated";
    // The "!" only separates the input. In the composed moniker's display name the item follows a
    // backslash instead.
    EXPECT_NE(host.ServerLog().find("SetSourceMoniker C:\\data.qw\\Sheet1\n"), std::string::npos)
        << host.ServerLog();

    LPSTR shown = nullptr, full = nullptr, brief = nullptr;
    // The outputs start with values the call must not return (99, TRUE, TRUE), so an output left
    // unwritten fails the checks below.
    ULONG file_length = 99;
    BOOL available = TRUE, selected = TRUE;
    ASSERT_EQ(links->GetLinkSource(1, &shown, &file_length, &full, &brief, &available, &selected), S_OK);
    EXPECT_STREQ(shown, "C:\\data.qw\\Sheet1");
    // The file length counts only the leading file moniker: 10 of the 17 characters in
    // "C:\data.qw\Sheet1".
    EXPECT_EQ(file_length, 10u);
    EXPECT_STREQ(full, QWS_LINK_TYPE);
    EXPECT_STREQ(brief, QWS_LINK_TYPE);
    // The source was set without validation, so nothing has shown it to be available.
    EXPECT_FALSE(available);
    EXPECT_FALSE(selected);
    // The three strings are separate task allocations owned by the caller, even though full and
    // brief hold the same text.
    CoTaskMemFree(shown);
    CoTaskMemFree(full);
    CoTaskMemFree(brief);

    // exactly the file part: the display name itself
    char file_only[] = "C:\\data.qw";
    EXPECT_EQ(links->SetLinkSource(1, file_only, 10, nullptr, FALSE), S_FALSE);
    EXPECT_NE(host.ServerLog().find("SetSourceDisplayName C:\\data.qw\n"), std::string::npos) << host.ServerLog();
}

// The source is set directly on the server's link, so the container has to describe a moniker that
// it did not build itself and that contains no file moniker.
TEST_F(LinkContainer, ASourceThatIsNoFileReportsNoFilePart)
{
    Host host(QWS_LINK_PROGID);
    IMoniker* item = nullptr;
    // An item moniker's display name is its delimiter followed by the item, hence "!R1C1" below.
    ASSERT_EQ(CreateItemMoniker(L"!", L"R1C1", &item), S_OK);
    IOleLink* link = host.Object<IOleLink>(IID_IOleLink);
    ASSERT_EQ(link->SetSourceMoniker(item, CLSID_NULL), S_OK);
    link->Release();
    item->Release();
    LPSTR shown = nullptr;
    ULONG file_length = 99;
    // Outputs the caller does not want may be null; the call still succeeds and fills the other
    // two.
    ASSERT_EQ(ContainerOf(host)->GetLinkSource(1, &shown, &file_length, nullptr, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(file_length, 0u);
    EXPECT_STREQ(shown, "!R1C1");
    CoTaskMemFree(shown);
}

// With validation on, a source that cannot be bound gives S_FALSE, not an error: the link keeps
// the new name and only the availability flag stays 0.
TEST_F(LinkContainer, AValidatedSourceThatDoesNotBindStillNamesTheLink)
{
    Host host(QWS_LINK_PROGID);
    char name[] = "C:\\no\\such\\file.qw";
    ULONG eaten = 0;
    // 18 is the length of the whole name, so there is no item part.
    EXPECT_EQ(ContainerOf(host)->SetLinkSource(1, name, 18, &eaten, TRUE), S_FALSE);
    EXPECT_EQ(qw::ole::ControlOf(host.control)->link_source_available, 0);
    EXPECT_EQ(SourceName(host), "C:\\no\\such\\file.qw");
}

TEST_F(LinkContainer, UpdateRunsOnlyForALinkThatIsNotUpToDateAndCancelDropsTheSource)
{
    Host host(QWS_LINK_PROGID);
    IOleUILinkContainerA* links = ContainerOf(host);
    char name[] = "C:\\data.qw";
    links->SetLinkSource(1, name, 10, nullptr, FALSE);
    // The first FALSE asks for no error message and the second is the reserved argument of the
    // interface.
    EXPECT_EQ(links->UpdateLink(1, FALSE, FALSE), S_OK);
    EXPECT_NE(host.ServerLog().find("Update\n"), std::string::npos) << "the stand-in link is never up to date";
    EXPECT_EQ(links->CancelLink(1), S_OK);
    // Cancelling shows up at the server as a source moniker set to none, and the link's own
    // display name is gone afterwards as well.
    EXPECT_NE(host.ServerLog().find("SetSourceMoniker (none)\n"), std::string::npos);
    EXPECT_EQ(SourceName(host), "(none)");
}

TEST_F(LinkContainer, LinksThatCannotBeUpdatedOfferTheLinksDialog)
{
    Host host(QWS_LINK_PROGID);
    // The system dialog cannot update the stand-in's link: our own box follows.
    DialogWatchdog dog({100, 1, 2133}, 2133);
    // The message box is modal and holds this call until it is answered, so the watchdog has to be
    // in place beforehand.
    EXPECT_EQ(qw::ole::ControlOf(host.control)->UpdateLinksDialog(), 0);
    ASSERT_TRUE(dog.Wait());
    EXPECT_EQ(dog.Caption(), "Link Connection Invalid");
    // Controls are looked up by the ids given to the watchdog above, so an id to be checked here
    // must be in that list.
    EXPECT_EQ(dog.Control(100).text,
              "Some links could not be updated because their sources are presently unavailable.");
    EXPECT_EQ(dog.Control(2133).text, "&Links...");

    Host embedded(QWS_PICTURE_PROGID);
    EXPECT_EQ(qw::ole::ControlOf(embedded.control)->UpdateLinksDialog(), 0) << "nothing to update, no dialog";
}

}  // namespace
}  // namespace qwt
