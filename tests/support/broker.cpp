/*
 * Runs a mosquitto broker as a child process from a private temporary folder, and provides a
 * libmosquitto subscriber that records what it receives. The constructor writes broker.conf from
 * Options and fixes the port; start() forks and execs the broker, then polls until a TCP connect
 * to that port succeeds. stop() signals and reaps the child, and the destructor kills it and
 * deletes the folder. The Subscriber's callbacks run on libmosquitto's network thread and share
 * m_messages and m_connected with the caller under m_mutex.
 */
#include "broker.h"

#include "wait.h"

#include <mosquitto.h>

#include <arpa/inet.h>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <signal.h>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vantrel::test {

namespace {

bool listening(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

} // namespace

bool Broker::available() { return ::access(binaryPath().c_str(), X_OK) == 0; }

// Binds to port 0 so the kernel picks a port, then reads it back with getsockname. The socket is
// closed before returning, so the broker can bind that port afterwards.
int Broker::freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        throw std::runtime_error("no free port");
    }
    ::close(fd);
    // sin_port is in network byte order.
    return ntohs(address.sin_port);
}

Broker::Broker(Options options) : m_options(std::move(options))
{
    // mkdtemp replaces the XXXXXX in place, which is why a writable buffer is passed.
    std::string pattern = "/tmp/vantrel-broker-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_folder = pattern;
    // The port is fixed once here, so a later stop() and start() reuse the same port, folder and
    // store.
    m_port = m_options.port > 0 ? m_options.port : freePort();
    std::ostringstream conf;
    conf << "listener " << m_port << " 127.0.0.1\n";
    // Started by root, the broker would become the user mosquitto and lose its folder.
    if (::geteuid() == 0)
        conf << "user root\n";
    // The broker's own log goes to broker.log, while start() sends its stdout and stderr to
    // broker.out. log() returns both.
    conf << "log_dest file " << m_folder << "/broker.log\n"
         << "log_type all\n"
         << "max_queued_messages 100000\n"
         << "max_inflight_messages 100\n";
    if (m_options.persistence)
        conf << "persistence true\npersistence_location " << m_folder << "/\n";
    if (!m_options.user.empty()) {
        const std::string passwords = m_folder + "/passwords";
        // mosquitto_passwd -b -c creates the password file without prompting. Its output is
        // discarded, so only a nonzero exit status reports failure.
        const std::string command = "mosquitto_passwd -b -c '" + passwords + "' '" + m_options.user + "' '" +
                                    m_options.password + "' > /dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error("mosquitto_passwd failed");
        conf << "allow_anonymous false\npassword_file " << passwords << "\n";
    } else {
        conf << "allow_anonymous true\n";
    }
    if (!m_options.certFile.empty())
        conf << "certfile " << m_options.certFile << "\nkeyfile " << m_options.keyFile << "\n";
    // The temporary ofstream is flushed and closed at the end of this statement, so the file is
    // complete before start() reads it.
    std::ofstream(m_folder + "/broker.conf") << conf.str();
    if (m_options.startNow)
        start();
}

Broker::~Broker()
{
    // SIGKILL rather than the default SIGTERM, so the broker gets no graceful shutdown before its
    // folder, store included, is removed.
    stop(SIGKILL);
    std::system(("rm -rf '" + m_folder + "'").c_str());
}

void Broker::start()
{
    // No-op while a child is recorded, so start() never launches a second broker.
    if (m_pid > 0)
        return;
    const std::string conf = m_folder + "/broker.conf";
    const std::string out = m_folder + "/broker.out";
    m_pid = ::fork();
    if (m_pid == 0) {
        // The child appends to broker.out, so the output of successive starts accumulates. If exec
        // fails, _exit(127) ends the child without running the parent's destructors.
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        ::execl(binaryPath().c_str(), "mosquitto", "-c", conf.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // If fork failed, m_pid is -1, the probe times out, and this path throws with the log.
    if (!waitUntil([this] { return listening(m_port); }, std::chrono::seconds(10))) {
        stop(SIGKILL);
        throw std::runtime_error("the broker did not listen on " + std::to_string(m_port) + ":\n" + log());
    }
}

void Broker::stop(int signal)
{
    // With no child recorded, nothing is signalled, so stop() after stop(), or the destructor
    // after stop(), is a no-op.
    if (m_pid <= 0)
        return;
    ::kill(m_pid, signal);
    int status = 0;
    // Polls waitpid without blocking until the child is reaped. After 10 s it escalates to SIGKILL
    // and a blocking wait.
    if (!waitUntil([&] { return ::waitpid(m_pid, &status, WNOHANG) == m_pid; }, std::chrono::seconds(10))) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, &status, 0);
    }
    // Resetting the pid makes running() false and lets start() fork again.
    m_pid = -1;
}

std::string Broker::log() const { return readFile(m_folder + "/broker.out") + readFile(m_folder + "/broker.log"); }

Subscriber::Subscriber(int port, std::string filter, std::string clientId, bool persistent)
    : m_filter(std::move(filter))
{
    mosquitto_lib_init();
    // An empty clientId passes nullptr so the library chooses one. clean_session is the inverse of
    // persistent, and `this` becomes the userdata handed to every callback.
    m_mosq = mosquitto_new(clientId.empty() ? nullptr : clientId.c_str(), !persistent, this);
    if (!m_mosq)
        throw std::runtime_error("mosquitto_new failed");
    mosquitto_connect_callback_set(m_mosq, &Subscriber::onConnect);
    mosquitto_message_callback_set(m_mosq, &Subscriber::onMessage);
    mosquitto_subscribe_callback_set(m_mosq, &Subscriber::onSubscribe);
    mosquitto_disconnect_callback_set(m_mosq, &Subscriber::onDisconnect);
    // Reconnects after a fixed 1 s delay, without exponential backoff.
    mosquitto_reconnect_delay_set(m_mosq, 1, 1, false);
    // The connect itself completes on the loop thread; 20 is the keepalive in seconds. The wait
    // below succeeds only after onSubscribe, not merely on connect.
    if (mosquitto_connect_async(m_mosq, "127.0.0.1", port, 20) != MOSQ_ERR_SUCCESS ||
        mosquitto_loop_start(m_mosq) != MOSQ_ERR_SUCCESS)
        throw std::runtime_error("the subscriber could not start");
    if (!waitUntil([this] { return connected(); }, std::chrono::seconds(10)))
        throw std::runtime_error("the subscriber did not connect");
}

Subscriber::~Subscriber()
{
    // loop_stop with force false waits for the network thread to exit after this disconnect.
    mosquitto_disconnect(m_mosq);
    // The loop ends by itself once disconnected: no thread is cancelled.
    mosquitto_loop_stop(m_mosq, false);
    mosquitto_destroy(m_mosq);
}

void Subscriber::onConnect(mosquitto* mosq, void* self, int rc)
{
    auto& s = *static_cast<Subscriber*>(self);
    // A refused connection subscribes to nothing, so connected() stays false.
    if (rc != 0)
        return;
    // Subscribing on every successful connect restores the subscription after each reconnection.
    mosquitto_subscribe(mosq, nullptr, s.m_filter.c_str(), 1);
}

// Connected once the broker has granted the subscription: nothing published
// after connected() turned true is missed.
void Subscriber::onSubscribe(mosquitto*, void* self, int, int, const int*)
{
    auto& s = *static_cast<Subscriber*>(self);
    std::lock_guard lock(s.m_mutex);
    s.m_connected = true;
}

void Subscriber::onDisconnect(mosquitto*, void* self, int)
{
    auto& s = *static_cast<Subscriber*>(self);
    std::lock_guard lock(s.m_mutex);
    // Cleared on every disconnect; it turns true again only when the resubscription is
    // acknowledged.
    s.m_connected = false;
}

void Subscriber::onMessage(mosquitto*, void* self, const mosquitto_message* message)
{
    auto& s = *static_cast<Subscriber*>(self);
    std::lock_guard lock(s.m_mutex);
    // The payload is copied with its explicit length, so zero bytes inside it are kept.
    s.m_messages.push_back(
        {message->topic,
         std::string(static_cast<const char*>(message->payload), static_cast<size_t>(message->payloadlen)),
         message->retain});
}

std::vector<Subscriber::Message> Subscriber::messages() const
{
    std::lock_guard lock(m_mutex);
    // A copy taken under the lock, so callers iterate without holding the mutex while the network
    // thread appends.
    return m_messages;
}

std::vector<Subscriber::Message> Subscriber::on(const std::string& topic) const
{
    std::vector<Message> out;
    // Iterates over a temporary copy, so moving entries out of it leaves the stored list intact.
    for (Message& m : messages())
        if (m.topic == topic)
            out.push_back(std::move(m));
    return out;
}

bool Subscriber::waitFor(const std::function<bool(const std::vector<Message>&)>& done,
                         std::chrono::milliseconds deadline) const
{
    // Every 50 ms, `done` gets a fresh snapshot of all messages so far, not only new ones.
    return waitUntil([&] { return done(messages()); }, deadline, std::chrono::milliseconds(50));
}

bool Subscriber::connected() const
{
    std::lock_guard lock(m_mutex);
    return m_connected;
}

} // namespace vantrel::test
