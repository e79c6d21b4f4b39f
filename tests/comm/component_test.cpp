// STDComm as the program sees it: created through the class factory, called
// through its interface table, on a real pseudo-terminal.
#include "device/std_comm_client.h"
#include "korrin/korrin_comm.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using vantrel::CommError;
using vantrel::StdCommClient;

namespace {

void expectError(const std::function<void()>& f, int32_t number, const std::string& description = {})
{
    try {
        f();
        ADD_FAILURE() << "no error raised, expected " << number;
    } catch (const CommError& e) {
        EXPECT_EQ(e.number, number);
        if (!description.empty()) {
            EXPECT_EQ(e.description, description);
        }
    }
}

// A temporary program folder whose ports/COM1 is one end of a pseudo-terminal.
class PtyFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_old = fs::current_path();
        m_dir = fs::temp_directory_path() / ("korrin-" + std::to_string(getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir / "ports");
        int slave = -1;
        char name[128] = {};
        termios raw{};
        cfmakeraw(&raw); // no echo: the far end is a device, not a terminal
        ASSERT_EQ(openpty(&master, &slave, name, &raw, nullptr), 0);
        ::close(slave);
        fcntl(master, F_SETFL, O_NONBLOCK);
        fs::create_symlink(name, m_dir / "ports" / "COM1");
        fs::current_path(m_dir);
    }
    void TearDown() override
    {
        fs::current_path(m_old);
        fs::remove_all(m_dir);
        ::close(master);
    }
    void peerWrite(const std::string& bytes)
    {
        ASSERT_EQ(::write(master, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    // What the program sent: at least `count` bytes, or what came before a
    // generous deadline.
    std::string peerRead(size_t count = 1)
    {
        std::string got;
        char buf[256];
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (got.size() < count && std::chrono::steady_clock::now() < end) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0)
                break;
            got.append(buf, size_t(n));
        }
        return got;
    }
    // Until the program's end holds `count` bytes from the peer, unread.
    static void waitUntilWaiting(const StdCommClient& comm, size_t count)
    {
        const auto arrived = [&] {
            int waiting = 0;
            return ::ioctl(static_cast<int>(comm.commId()), FIONREAD, &waiting) == 0 &&
                   static_cast<size_t>(waiting) >= count;
        };
        ASSERT_TRUE(vantrel::test::waitUntil(arrived, std::chrono::seconds(10), std::chrono::milliseconds(1)))
            << "the peer's bytes never reached the program's end";
    }

    // The device comes back on the same path, as a new pseudo-terminal.
    void replug()
    {
        ::close(master);
        int slave = -1;
        char name[128] = {};
        termios raw{};
        cfmakeraw(&raw);
        ASSERT_EQ(openpty(&master, &slave, name, &raw, nullptr), 0);
        ::close(slave);
        fcntl(master, F_SETFL, O_NONBLOCK);
        fs::remove("ports/COM1");
        fs::create_symlink(name, "ports/COM1");
    }

    int master = -1;

private:
    fs::path m_old, m_dir;
};

} // namespace

TEST(Component, ClassFactoryAndLifetime)
{
    const KcGuid clsid = KORRIN_CLSID_STDCOMM;
    const KcGuid other = KORRIN_IID_STDCOMM;
    const KcGuid iidFactory = KORRIN_IID_ICLASSFACTORY;
    void* p = nullptr;
    EXPECT_EQ(DllGetClassObject(&other, &iidFactory, &p), KC_CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(DllGetClassObject(&clsid, &other, &p), KC_E_NOINTERFACE);
    EXPECT_EQ(DllCanUnloadNow(), KC_S_OK);
    {
        StdCommClient comm;
        EXPECT_EQ(DllCanUnloadNow(), KC_S_FALSE);
    }
    EXPECT_EQ(DllCanUnloadNow(), KC_S_OK);

    // Aggregation is refused; an unknown interface leaves nothing alive.
    IKcClassFactory* factory = nullptr;
    ASSERT_EQ(DllGetClassObject(&clsid, &iidFactory, reinterpret_cast<void**>(&factory)), KC_S_OK);
    int outer = 0;
    EXPECT_EQ(factory->vtbl->CreateInstance(factory, &outer, &clsid, &p), KC_CLASS_E_NOAGGREGATION);
    EXPECT_EQ(factory->vtbl->CreateInstance(factory, nullptr, &clsid, &p), KC_E_NOINTERFACE);
    factory->vtbl->Release(factory);
    EXPECT_EQ(DllCanUnloadNow(), KC_S_OK);
}

TEST(Component, DefaultsAndConversionsThroughTheInterface)
{
    StdCommClient comm;
    EXPECT_EQ(comm.port(), "COM1");
    EXPECT_EQ(comm.baudRate(), "9600");
    EXPECT_EQ(comm.dataBit(), "7");
    EXPECT_EQ(comm.pality(), "EVEN");
    EXPECT_EQ(comm.stopBit(), "1");
    EXPECT_EQ(comm.flow(), "NONE");
    EXPECT_EQ(comm.inputBufSize(), 1024);
    EXPECT_EQ(comm.outputBufSize(), 512);
    EXPECT_EQ(comm.rThreshold(), 4);
    EXPECT_FALSE(comm.eventsCheck());
    EXPECT_FALSE(comm.comMsgCheck());
    EXPECT_EQ(comm.selectProtocol(), 0);
    EXPECT_TRUE(comm.linePaced()); // a real device unless told otherwise
    comm.setLinePaced(false);
    EXPECT_FALSE(comm.linePaced());

    comm.setPort("com2");
    EXPECT_EQ(comm.port(), "COM2");
    expectError([&] { comm.setPort("COM9"); }, 30001, "このプロパティにはCOM1～COM8までの値を代入してください。");
    expectError([&] { comm.setFlow("Xon/Xoff"); }, 30006,
                "このプロパティには None, Xon/Xoff, RTS/CTS, RTSXonXoff 中の一つを代入してください");
    expectError([&] { comm.setInputBufSize(40000); }, 6);
    comm.setBaudRate("38400");
    expectError([&] { comm.PortOpen(); }, 30019, "通信コントロールの接続中に原因不明エラーが発生しました。");
    comm.setComMsgCheck(true);
    EXPECT_FALSE(comm.PortOpen());
    EXPECT_FALSE(comm.eventsCheck());

    // Counted strings carry any byte, NUL and FFh included.
    const std::string binary("\x00\xFF\x02x", 4);
    comm.setOutputBuffer(binary);
    EXPECT_EQ(comm.outputBuffer(), binary);
    EXPECT_EQ(comm.GetNData("\x06   0080ABCD00\x03", 1), "ABCD");
}

TEST(Component, BooleansAreSixteenBitMinusOne)
{
    const KcGuid clsid = KORRIN_CLSID_STDCOMM;
    const KcGuid iid = KORRIN_IID_STDCOMM;
    const KcGuid iidFactory = KORRIN_IID_ICLASSFACTORY;
    IKcClassFactory* factory = nullptr;
    ASSERT_EQ(DllGetClassObject(&clsid, &iidFactory, reinterpret_cast<void**>(&factory)), KC_S_OK);
    _STDComm* obj = nullptr;
    ASSERT_EQ(factory->vtbl->CreateInstance(factory, nullptr, &iid, reinterpret_cast<void**>(&obj)), KC_S_OK);
    factory->vtbl->Release(factory);
    KcBool b = 7;
    ASSERT_EQ(obj->vtbl->put_EventsCheck(obj, 1), KC_S_OK);
    ASSERT_EQ(obj->vtbl->get_EventsCheck(obj, &b), KC_S_OK);
    EXPECT_EQ(b, -1);
    ASSERT_EQ(obj->vtbl->get_ComMsgCheck(obj, &b), KC_S_OK);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(obj->vtbl->put_Port(obj, nullptr), KC_DISP_E_EXCEPTION); // the empty text is no port
    int32_t number = 0;
    KcString description = nullptr;
    ASSERT_EQ(KorrinGetErrorInfo(&number, &description), KC_S_OK);
    EXPECT_EQ(number, 30001);
    EXPECT_GT(KcStringLength(description), 0u);
    KcStringFree(description);
    EXPECT_EQ(KorrinGetErrorInfo(&number, nullptr), KC_S_FALSE); // fetched once
    EXPECT_EQ(obj->vtbl->Release(obj), 0u);
}

TEST(Component, RegistrationRecordsTheLibraryPath)
{
    const fs::path home = fs::temp_directory_path() / ("korrin-reg-" + std::to_string(getpid()));
    fs::create_directories(home);
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    ASSERT_EQ(DllRegisterServer(), KC_S_OK);
    const fs::path record = home / "korrin" / "classes" / "{465B2FBF-6114-48A1-8037-29208D051732}";
    std::ifstream in(record);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("libKorrinComm10.so"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("Korrin Multi Protocol Communication ActiveX DLL"), std::string::npos);
    ASSERT_EQ(DllUnregisterServer(), KC_S_OK);
    EXPECT_FALSE(fs::exists(record));
    EXPECT_EQ(DllUnregisterServer(), KC_S_OK);
    unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(home);
}

TEST_F(PtyFolder, OpensAPseudoTerminalAsSevenEvenOne)
{
    peerWrite("stale bytes from before the open");
    StdCommClient comm;
    ASSERT_TRUE(comm.PortOpen()); // a pty keeps 8 bits and has no CTS: both accepted
    EXPECT_GT(comm.commId(), 2);

    // The reply is already waiting when the request goes out; stale bytes were dropped.
    const std::string reply = "\x06   008001F4FD\x03";
    peerWrite(reply);
    waitUntilWaiting(comm, reply.size());
    comm.setTimeOut(200);
    EXPECT_EQ(comm.RWcomm(" ", " ", " ", "0080", "", 2), reply);
    EXPECT_EQ(peerRead(11), "\x02   0080D8\x03");

    // Only one program on a line.
    StdCommClient second;
    expectError([&] { second.PortOpen(); }, 30019);
    second.setComMsgCheck(true);
    EXPECT_FALSE(second.PortOpen());

    comm.PortClose();
    expectError([&] { comm.RWcomm(" ", " ", " ", "0080", "", 2); }, 8018);
    EXPECT_TRUE(second.PortOpen()); // free again
}

TEST_F(PtyFolder, SilenceTimesOutOnTheRealClock)
{
    StdCommClient comm;
    ASSERT_TRUE(comm.PortOpen());
    comm.setTimeOut(50);
    EXPECT_EQ(comm.RWcomm(" ", " ", " ", "0080", "", 2), "");
    // Both attempts were sent.
    EXPECT_EQ(peerRead(22), "\x02   0080D8\x03\x02   0080D8\x03");
}

// A line that goes away under the program is a failure of its own (30020, with
// the port and the system's reason), not a silent unit: it comes through the
// interface at once, with the port closed, and the same path opens again once
// the device is back.
TEST_F(PtyFolder, ALostLineIsReportedAndTheSamePathReopens)
{
    const std::string reply = "\x06   008001F4FD\x03";
    struct Case {
        const char* name;
        bool goneBeforeTheRequest;
    } cases[] = {
        {"the peer is gone before the request", true},
        {"the peer hangs up while the reply is awaited", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StdCommClient comm;
        ASSERT_TRUE(comm.PortOpen());
        comm.setEventsCheck(true);
        comm.setTimeOut(5000); // a time-out would be the empty text, long after the hang-up
        std::thread peer;
        if (c.goneBeforeTheRequest) {
            ::close(master);
            master = -1;
        } else {
            peer = std::thread([this] {
                peerRead();
                ::close(master);
                master = -1;
            });
        }
        try {
            const std::string got = comm.RWcomm(" ", " ", " ", "0080", "", 1);
            ADD_FAILURE() << "no error raised, got " << got.size() << " characters";
        } catch (const CommError& e) {
            EXPECT_EQ(e.number, 30020);
            const std::string where = "COM1 (ports/COM1): ";
            EXPECT_EQ(e.description.substr(0, where.size()), where);
            EXPECT_GT(e.description.size(), where.size()) << "no reason given";
        }
        if (peer.joinable())
            peer.join();
        EXPECT_EQ(comm.commId(), -1); // closed

        replug();
        ASSERT_TRUE(comm.PortOpen());
        peerWrite(reply);
        waitUntilWaiting(comm, reply.size());
        comm.setTimeOut(200);
        EXPECT_EQ(comm.RWcomm(" ", " ", " ", "0080", "", 2), reply);
    }
}

namespace {

struct OpenFailure {
    int32_t number = 0, cause = 0;
    int systemError = 0;
    std::string reason, device;
};

OpenFailure openFailure(StdCommClient& comm)
{
    try {
        comm.PortOpen();
        ADD_FAILURE() << "the port opened";
    } catch (const CommError& e) {
        return {e.number, e.cause, e.systemError, e.reason, e.device};
    }
    return {};
}

// The failure of opening ports/COM1 as a user other than its device's owner:
// root may open any device, so as root the open runs in a child process that
// has given up root; otherwise the device is made unreadable to its owner.
OpenFailure openFailureWithoutPermission(const std::string& device)
{
    if (::geteuid() != 0) {
        fs::permissions(device, fs::perms::none);
        StdCommClient comm;
        return openFailure(comm);
    }
    int out[2];
    if (::pipe(out) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        const bool dropped = ::setgid(65534) == 0 && ::setuid(65534) == 0;
        std::ostringstream text;
        if (dropped) {
            StdCommClient comm;
            const OpenFailure f = openFailure(comm);
            text << f.number << ' ' << f.cause << ' ' << f.systemError << '\n' << f.reason << '\n' << f.device;
        }
        const std::string s = text.str();
        const bool written = ::write(out[1], s.data(), s.size()) == static_cast<ssize_t>(s.size());
        ::_exit(written && dropped ? 0 : 1);
    }
    ::close(out[1]);
    std::string got;
    char buf[256];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;)
        got.append(buf, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the unprivileged child failed";
    OpenFailure f;
    std::istringstream in(got);
    in >> f.number >> f.cause >> f.systemError;
    in.ignore();
    std::getline(in, f.reason);
    std::getline(in, f.device);
    return f;
}

} // namespace

// A caller learns why a port did not open from values, not from text: the
// port's own number, the system's error and the device the port resolved to.
TEST_F(PtyFolder, AnOpenFailureSaysWhyAndWhereAsValues)
{
    const std::string pty = fs::read_symlink("ports/COM1").string();

    StdCommClient holder;
    ASSERT_TRUE(holder.PortOpen());
    StdCommClient second;
    const OpenFailure busy = openFailure(second);
    EXPECT_EQ(busy.number, KORRIN_ERR_OPEN_FAILED);
    EXPECT_EQ(busy.cause, KORRIN_ERR_PORT_BUSY);
    EXPECT_EQ(busy.systemError, EWOULDBLOCK);
    EXPECT_EQ(busy.reason, "in use by another program");
    EXPECT_EQ(busy.device, "ports/COM1");
    holder.PortClose();

    const OpenFailure denied = openFailureWithoutPermission(pty);
    EXPECT_EQ(denied.number, KORRIN_ERR_OPEN_FAILED);
    EXPECT_EQ(denied.cause, KORRIN_ERR_INVALID_PORT);
    EXPECT_EQ(denied.systemError, EACCES);
    EXPECT_EQ(denied.reason, std::strerror(EACCES));
    EXPECT_EQ(denied.device, "ports/COM1");

    fs::remove("ports/COM1");
    fs::create_symlink("/dev/pts/999999", "ports/COM1");
    StdCommClient comm;
    const OpenFailure missing = openFailure(comm);
    EXPECT_EQ(missing.number, KORRIN_ERR_OPEN_FAILED);
    EXPECT_EQ(missing.cause, KORRIN_ERR_INVALID_PORT);
    EXPECT_EQ(missing.systemError, ENOENT);
    EXPECT_EQ(missing.reason, std::strerror(ENOENT));
    EXPECT_EQ(missing.device, "ports/COM1");

    // A device given in place of the port's own is the one named.
    comm.setPortDevice("/dev/pts/999998");
    EXPECT_EQ(openFailure(comm).device, "/dev/pts/999998");
}

// The one lookup of COMn: ports/COMn when that path exists, a dangling link
// included, else the built-in default device.
TEST_F(PtyFolder, ThePortsDeviceComesFromTheLibrary)
{
    fs::create_symlink("/dev/pts/999999", "ports/COM3");
    const struct {
        int number;
        const char* device;
    } cases[] = {{1, "ports/COM1"}, {2, "/dev/ttyS1"}, {3, "ports/COM3"}, {8, "/dev/ttyS7"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(StdCommClient::deviceForPort(c.number), c.device);
    }
    KcString device = nullptr;
    EXPECT_EQ(KorrinDeviceForPort(0, &device), KC_E_FAIL);
    EXPECT_EQ(KorrinDeviceForPort(9, &device), KC_E_FAIL);
    EXPECT_EQ(KorrinDeviceForPort(1, nullptr), KC_E_POINTER);
}

// A lost line says so by its number, with the system's reason and the device.
TEST_F(PtyFolder, ALostLineCarriesItsReasonAndDevice)
{
    StdCommClient comm;
    ASSERT_TRUE(comm.PortOpen());
    ::close(master);
    master = -1;
    try {
        comm.RWcomm(" ", " ", " ", "0080", "", 1);
        ADD_FAILURE() << "no error raised";
    } catch (const CommError& e) {
        EXPECT_EQ(e.number, KORRIN_ERR_LINE_LOST);
        EXPECT_FALSE(e.reason.empty());
        EXPECT_EQ(e.description, "COM1 (ports/COM1): " + e.reason);
        EXPECT_EQ(e.device, "ports/COM1");
    }
}
