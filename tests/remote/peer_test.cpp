// Messages to a listener in a second process (qwremotepeer): the test starts the peer, which
// listens on a named pipe and echoes each request's body with its own process id, and talks to it
// through a line of this process.
#include <winsock2.h>
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "remote/remote.h"
#include "tests/support/process_threads.h"

namespace {

// The peer process, with its standard input and output on pipes of ours; it ends when its input
// closes.
class Peer {
public:
    // Starts the peer and blocks until its first line is complete or its output ends. On failure
    // process_ stays null or output_ holds the reason, so callers check Listening() first.
    Peer(const char* driver, const std::string& name)
    {
        // TRUE makes both ends of each pipe inheritable, which the child needs for its standard
        // handles.
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
        HANDLE child_in = nullptr, child_out = nullptr;
        if (!CreatePipe(&child_in, &to_peer_, &inherit, 0) || !CreatePipe(&from_peer_, &child_out, &inherit, 0))
            return;
        // Our own ends must not be inherited. If the child held a copy of the writing end of its
        // own input, closing ours in Stop would not end that input, and the peer would read on
        // forever.
        SetHandleInformation(to_peer_, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(from_peer_, HANDLE_FLAG_INHERIT, 0);
        char module[MAX_PATH];
        GetModuleFileNameA(nullptr, module, MAX_PATH);
        std::string folder = module;
        // Keeps the folder with its backslash: "C:\out\tests.exe" becomes "C:\out\", so the peer
        // is expected beside the test program.
        folder.erase(folder.find_last_of('\\') + 1);
        // The path is quoted because a folder may contain spaces. Driver and name are not quoted,
        // so they must be free of them.
        std::string command = "\"" + folder + "qwremotepeer.exe\" " + driver + " " + name;
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = child_in;
        startup.hStdOutput = child_out;
        // Errors share the output pipe, so the usage text of a wrongly started peer ends up in
        // output() too.
        startup.hStdError = child_out;
        PROCESS_INFORMATION made = {};
        // CreateProcess may write into the command line, hence the pointer into the string's own
        // buffer. The TRUE lets the child inherit the pipe ends.
        if (CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &made)) {
            process_ = made.hProcess;
            id_ = made.dwProcessId;
            CloseHandle(made.hThread);
        }
        // The child has its own copies by now. While this process kept child_out open, reading
        // from_peer_ would not end if the peer died early.
        CloseHandle(child_in);
        CloseHandle(child_out);
        // Its first line says whether it listens.
        char c = 0;
        DWORD got = 0;
        // Reading byte by byte stops right at the line's end. Without a process the loop is
        // skipped.
        while (process_ && ReadFile(from_peer_, &c, 1, &got, nullptr) && got && c != '\n')
            output_ += c;
    }
    // Also covers an ASSERT that leaves a test early. After an explicit Stop the handles are null
    // and this call does nothing.
    ~Peer() { Stop(); }
    // Compares the beginning alone, because text-mode output ends the line with a carriage return,
    // which stays in output_.
    bool Listening() const { return output_.rfind("listening", 0) == 0; }
    const std::string& output() const { return output_; }
    DWORD id() const { return id_; }
    // Closes its input and waits for its end: its exit code, or -1.
    long Stop()
    {
        // The closed input is the peer's signal to leave its read loop and stop listening.
        if (to_peer_) {
            CloseHandle(to_peer_);
            to_peer_ = nullptr;
        }
        // Stays -1 when there is no process, when its code cannot be read, or when it has not
        // ended within 20 seconds. In the latter two cases it is terminated, so no peer survives
        // the test.
        long code = -1;
        if (process_) {
            DWORD exit = 0;
            if (WaitForSingleObject(process_, 20000) == WAIT_OBJECT_0 && GetExitCodeProcess(process_, &exit))
                code = static_cast<long>(exit);
            else
                TerminateProcess(process_, 9);
            CloseHandle(process_);
            process_ = nullptr;
        }
        // Closed after the wait, so the peer can still write while it shuts down.
        if (from_peer_) {
            CloseHandle(from_peer_);
            from_peer_ = nullptr;
        }
        return code;
    }

private:
    HANDLE to_peer_ = nullptr;
    HANDLE from_peer_ = nullptr;
    HANDLE process_ = nullptr;
    DWORD id_ = 0;
    std::string output_;
};

}  // namespace

TEST(SecondProcess, NamedPipesCarryMessagesOfManyPiecesBothWays)
{
    // The process id and the tick count keep runs side by side or shortly after each other from
    // sharing a pipe.
    const std::string name = "qwpeer" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(GetTickCount());
    Peer peer("NamedPipes", name);
    ASSERT_TRUE(peer.Listening()) << peer.output();

    SMI_SERVICE_MANAGER* manager = nullptr;
    smi_get_service_manager(&manager);
    SMI_CONNECTION* line = nullptr;
    ASSERT_EQ(manager->CreateConnection(&line), 0);
    line->SetProperty("__DriverName", "NamedPipes");
    line->SetProperty("__ApplicationName", name.c_str());
    // At 100 bytes a piece the 3000-byte body needs at least 30 pieces, while the 10-byte body is
    // far below that size.
    line->SetProperty("BufSize", "100");  // the request goes in pieces of 100 bytes
    ASSERT_EQ(line->Connect(), 0) << line->GetErrorText();

    // Twice: the line stays usable after a long message.
    for (unsigned long size : {3000UL, 10UL}) {
        SCOPED_TRACE(size);
        std::vector<unsigned char> body(size);
        // The pattern runs 1, 8, 15 and so on, modulo 256, and repeats after 256 bytes. Two pieces
        // of 100 bytes swapped or lost would therefore change the comparison.
        for (size_t i = 0; i < body.size(); ++i)
            body[i] = static_cast<unsigned char>(i * 7 + 1);
        SMI_MESSAGE* request = nullptr;
        ASSERT_EQ(line->CreateMessage(&request), 0);
        request->InitRequest(7, 0);
        request->AddBytes(body.data(), static_cast<unsigned long>(body.size()));
        // Taken while the request is still held; WaitForReply finds the answer by this number
        // after the request has been released.
        unsigned long sequence = 0;
        request->GetSequenceNumber(&sequence);
        ASSERT_EQ(line->Send(request, 1), 0) << line->GetErrorText();
        request->Release();
        SMI_MESSAGE* reply = nullptr;
        ASSERT_EQ(line->WaitForReply(sequence, &reply), 0);
        ASSERT_NE(reply, nullptr);
        DataIter* in = nullptr;
        reply->GetBodyIterator(&in);
        // Four bytes more than were sent: the peer's process id. The check comes before the
        // comparison, which reads size bytes through a raw pointer.
        ASSERT_EQ(in->GetSize() - in->GetCurrentPosition(), size + 4);
        const unsigned char* bytes = in->GetBlockPointer();
        EXPECT_TRUE(std::equal(body.begin(), body.end(), bytes)) << "the body came back as it went";
        // The block pointer does not move the iterator, so the echoed body is skipped before the
        // id is read.
        in->Advance(static_cast<unsigned long>(size));
        unsigned long pid = 0;
        EXPECT_EQ(in->GetULong(&pid), 0);
        EXPECT_EQ(pid, peer.id()) << "answered by the other process";
        // Rules out an answer from a service inside this process.
        EXPECT_NE(pid, GetCurrentProcessId());
        in->Release();
        reply->Release();
    }
    line->Disconnect();
    line->Release();
    // Zero shows that the peer left through its regular end and was not terminated.
    EXPECT_EQ(peer.Stop(), 0);
}

TEST(SecondProcess, APipeNobodyListensOnIsAServerNotFound)
{
    SMI_SERVICE_MANAGER* manager = nullptr;
    smi_get_service_manager(&manager);
    SMI_CONNECTION* line = nullptr;
    ASSERT_EQ(manager->CreateConnection(&line), 0);
    line->SetProperty("__DriverName", "NamedPipes");
    line->SetProperty("__ApplicationName", "qwnobody_here");
    // Compared as a signed long, because Connect returns failures as negative values.
    EXPECT_EQ(line->Connect(), static_cast<long>(0x80042005));
    // Unescaped, the text looked for is \\.\PIPE\qwnobody_here: the message names the full pipe
    // and not just the property.
    EXPECT_NE(std::string(line->GetErrorText()).find("\\\\.\\PIPE\\qwnobody_here"), std::string::npos)
        << line->GetErrorText();
    // Without a pipe name: the driver's own text.
    line->SetProperty("__ApplicationName", nullptr);
    // The same line is tried again after its failure; with the name cleared, Connect must fail
    // before there is any pipe to look for.
    EXPECT_LT(line->Connect(), 0);
    EXPECT_NE(std::string(line->GetErrorText()).find("Adequate connection information was not provided."),
              std::string::npos)
        << line->GetErrorText();
    line->Release();
}

// A free port of the loopback interface, for a listener of the peer.
std::string free_port()
{
    // Winsock must be started before the first socket call, and each successful start is matched
    // by the cleanup below.
    WSADATA data;
    if (WSAStartup(MAKEWORD(1, 1), &data) != 0)
        return "";
    // The port in local is zero, so bind lets the system choose one, and getsockname reads which
    // it was. If either call fails, port stays empty and the caller's assertion reports it.
    SOCKET probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof local;
    std::string port;
    if (bind(probe, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
        getsockname(probe, reinterpret_cast<sockaddr*>(&local), &size) == 0)
        port = std::to_string(ntohs(local.sin_port));
    // The probe is closed before the port is returned, so that the peer can bind it.
    closesocket(probe);
    WSACleanup();
    return port;
}

// The line's reader runs on a thread of this process; when the close returns it has ended, for the
// pipe and the socket drivers alike.
TEST(SecondProcess, ClosingALineLeavesNoReaderBehind)
{
    const std::string pipe = "qwpeer" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(GetTickCount());
    const std::string port = free_port();
    ASSERT_FALSE(port.empty());
    // The name is a pipe for one driver and a port number for the other; the location is set just
    // for the socket driver.
    const struct {
        const char* driver;
        std::string name;
        const char* location;
    } cases[] = {{"NamedPipes", pipe, nullptr}, {"Winsock", port, "127.0.0.1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.driver);
        // Each case has its own peer, and the destructor ends it even when an assertion leaves the
        // loop.
        Peer peer(c.driver, c.name);
        ASSERT_TRUE(peer.Listening()) << peer.output();
        SMI_SERVICE_MANAGER* manager = nullptr;
        smi_get_service_manager(&manager);
        SMI_CONNECTION* line = nullptr;
        ASSERT_EQ(manager->CreateConnection(&line), 0);
        line->SetProperty("__DriverName", c.driver);
        line->SetProperty("__ApplicationName", c.name.c_str());
        if (c.location)
            line->SetProperty("__Location", c.location);
        // Taken after the connection object exists and right before Connect, so that the
        // difference shows just what connecting started.
        const std::set<DWORD> before = process_threads();
        ASSERT_EQ(line->Connect(), 0) << line->GetErrorText();
        // Exactly one new thread is expected, for either driver.
        EXPECT_EQ(threads_added(before, process_threads()).size(), 1u) << "the line's reader";
        // One exchange, so that the reader has delivered something before the close.
        SMI_MESSAGE* request = nullptr;
        ASSERT_EQ(line->CreateMessage(&request), 0);
        request->InitRequest(7, 0);
        request->AddULong(5);
        unsigned long sequence = 0;
        request->GetSequenceNumber(&sequence);
        ASSERT_EQ(line->Send(request, 1), 0) << line->GetErrorText();
        request->Release();
        SMI_MESSAGE* reply = nullptr;
        ASSERT_EQ(line->WaitForReply(sequence, &reply), 0);
        reply->Release();

        line->Disconnect();
        // Looks straight after Disconnect without any wait, so a reader that ended a little later
        // would fail here.
        EXPECT_TRUE(threads_added(before, process_threads()).empty()) << "a reader still runs";
        line->Release();
        EXPECT_EQ(peer.Stop(), 0);
    }
}
