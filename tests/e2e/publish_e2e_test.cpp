// Vantrel publishing to a real broker while it monitors simulated units: what
// a subscriber sees of one or two lines, over a broker outage, with a wrong
// password, and that publishing switched off opens no connection.
#include "broker.h"
#include "program_run.h"
#include "test_skip.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <netinet/in.h>
#include <set>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace vantrel::test;
using namespace std::chrono_literals;

namespace {

// A string field of one of the program's JSON payloads (written by the
// program's own escaping: these texts hold no escapes).
std::string field(const std::string& json, const std::string& name)
{
    const std::string key = "\"" + name + "\":";
    const size_t at = json.find(key);
    if (at == std::string::npos)
        return {};
    size_t from = at + key.size();
    if (json[from] != '"') {
        const size_t end = json.find_first_of(",}", from);
        return json.substr(from, end - from);
    }
    ++from;
    return json.substr(from, json.find('"', from) - from);
}

struct Line3 {
    std::string time, channel, message;
    bool operator==(const Line3&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Line3& l)
{
    return out << l.time << " | " << l.channel << " | " << l.message;
}

// The history file's event lines: "time","channel","message" after two header lines.
std::vector<Line3> historyLines(const fs::path& folder)
{
    std::vector<Line3> out;
    const auto files = filesIn(folder / "History");
    if (files.size() != 1)
        return out;
    std::istringstream text(readBytes(files[0]));
    std::string line;
    for (int n = 0; std::getline(text, line); ++n) {
        if (n < 2)
            continue;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const auto a = line.find("\",\""), b = line.find("\",\"", a + 3);
        if (line.size() < 2 || a == std::string::npos || b == std::string::npos)
            continue;
        out.push_back({line.substr(1, a - 1), line.substr(a + 3, b - a - 3), line.substr(b + 3, line.size() - b - 4)});
    }
    return out;
}

// The events a subscriber got on `topic`, each seq once (the first arrival),
// and how many came again.
struct Events {
    std::vector<Line3> lines;
    std::vector<long> seqs;
    int repeats = 0;
};
Events eventsOn(const Subscriber& sub, const std::string& topic)
{
    Events e;
    std::set<long> seen;
    for (const auto& m : sub.on(topic)) {
        const long seq = std::stol(field(m.payload, "seq"));
        if (!seen.insert(seq).second) {
            ++e.repeats;
            continue;
        }
        e.seqs.push_back(seq);
        e.lines.push_back({field(m.payload, "time"), field(m.payload, "channel"), field(m.payload, "message")});
    }
    return e;
}

void writePublishConf(const fs::path& folder, const std::string& lines) { writeBytes(folder / "Publish.conf", lines); }

std::string publishConf(int port, const std::string& prefix)
{
    return "enabled=yes\nhost=127.0.0.1\nport=" + std::to_string(port) + "\ntopic_prefix=" + prefix +
           "\nclient_id=" + prefix + "\n";
}

// Unit 0 changes mode at each of these seconds: alarm 1 goes off in program
// mode and on again in fixed-value mode.
std::string modeChanges(const std::vector<int>& seconds)
{
    std::string script;
    for (int s : seconds)
        script += "at " + std::to_string(s) + " op 0 fix\n";
    return script;
}

void endProgram(pid_t pid)
{
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    int status = 0;
    ASSERT_TRUE(endsWithin(pid, 60s, status));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

class Publishing : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!Broker::available())
            VANTREL_SKIP() << Broker::binaryPath() << " is missing (package mosquitto)";
    }
};

// One program on its own line, publishing under `prefix`.
struct Plant {
    Plant(const std::string& tag, int units, const std::string& conf, const std::string& script)
        : folder(tag), sim({"--units", std::to_string(units)})
    {
        prepareProgramFolder(folder, sim, units);
        // No settings read at start: monitoring begins at once.
        std::fstream init(folder.path() / "KV3INIT.DAT", std::ios::binary | std::ios::in | std::ios::out);
        init.seekp(6);
        init.write("\x01\x00", 2);
        init.close();
        writePublishConf(folder.path(), conf);
        scriptPath = folder.path() / "operator.txt";
        writeBytes(scriptPath, script.empty() ? "# nothing\n" : script);
    }
    void start() { pid = startProgram(folder.path(), folder.path() / "errors.txt", {"--operator-script", scriptPath}); }

    TempFolder folder;
    SimProcess sim;
    fs::path scriptPath;
    pid_t pid = -1;
};

} // namespace

// Done when two programs on two lines publish to one broker and one
// subscriber sees both chains' values and alarms: every unit's retained
// values, and each program's events exactly once, in order, with the texts
// and times of its history file.
TEST_F(Publishing, TwoLinesOneBrokerOneSubscriberSeesBothChains)
{
    Broker broker;
    Subscriber sub(broker.port(), "plant/#");
    const std::string script = modeChanges({4, 8, 12});
    Plant one("vantrel-publish-1", 2, publishConf(broker.port(), "plant/line1"), script);
    Plant two("vantrel-publish-2", 3, publishConf(broker.port(), "plant/line2"), script);
    ASSERT_FALSE(HasFailure());
    one.start();
    two.start();

    // On, off, on, off for unit 0 of each line.
    auto eventsDone = [&](const Plant& p, const std::string& prefix) {
        return historyLines(p.folder.path()).size() >= 4 && eventsOn(sub, prefix + "/event").lines.size() >= 4;
    };
    EXPECT_TRUE(waitUntil([&] { return eventsDone(one, "plant/line1") && eventsDone(two, "plant/line2"); }, 90s));
    endProgram(one.pid);
    endProgram(two.pid);

    for (const auto& [plant, prefix] : {std::pair{&one, "plant/line1"}, std::pair{&two, "plant/line2"}}) {
        SCOPED_TRACE(prefix);
        const std::vector<Line3> history = historyLines(plant->folder.path());
        const Events events = eventsOn(sub, std::string(prefix) + "/event");
        EXPECT_EQ(events.lines, history) << "the history file's lines, in order";
        EXPECT_EQ(events.repeats, 0) << "each event once";
        for (size_t i = 0; i < events.seqs.size(); ++i)
            EXPECT_EQ(events.seqs[i], static_cast<long>(i + 1));
        ASSERT_GE(history.size(), 4u);
        EXPECT_EQ(history[0].message, "Alarm 1(P.END) was turned on.");
        EXPECT_EQ(history[1].message, "Alarm 1(P.END) was turned off.");
    }

    // Afterwards, what a dashboard opening now is given: each unit's last
    // values and each program's state.
    Subscriber late(broker.port(), "plant/#");
    ASSERT_TRUE(late.waitFor([](const auto& all) { return all.size() >= 9; }, 10s));
    for (const auto& [prefix, units] : {std::pair{"plant/line1", 2}, std::pair{"plant/line2", 3}}) {
        for (int u = 0; u < units; ++u) {
            const auto got = late.on(std::string(prefix) + "/unit/" + std::to_string(u));
            ASSERT_EQ(got.size(), 1u) << prefix << " unit " << u;
            EXPECT_TRUE(got[0].retained);
            EXPECT_EQ(field(got[0].payload, "name"), seededName(u));
            EXPECT_EQ(field(got[0].payload, "read"), "true");
            EXPECT_EQ(field(got[0].payload, "failed"), "false");
            EXPECT_NE(got[0].payload.find("\"pv\":{\"text\":"), std::string::npos) << got[0].payload;
        }
        EXPECT_TRUE(late.on(std::string(prefix) + "/unit/" + std::to_string(units)).empty()) << "only connected units";
        ASSERT_EQ(late.on(std::string(prefix) + "/status").size(), 1u);
        EXPECT_EQ(field(late.on(std::string(prefix) + "/status")[0].payload, "state"), "stopped");
        ASSERT_EQ(late.on(std::string(prefix) + "/line").size(), 1u);
        EXPECT_EQ(field(late.on(std::string(prefix) + "/line")[0].payload, "state"), "open");
    }
}

// The broker goes away for 20 s while alarms come and go: the program goes on
// polling and recording, and once the broker is back the subscriber gets
// every event, in order. A program that dies is then seen as offline.
TEST_F(Publishing, ABrokerAwayFor20SecondsLosesNoEvent)
{
    Broker::Options options;
    options.persistence = true;
    Broker broker(options);
    Subscriber sub(broker.port(), "plant/#", "outage-watcher", true);
    std::vector<int> changes;
    for (int s = 4; s <= 40; s += 3)
        changes.push_back(s);
    Plant plant("vantrel-publish-outage", 2, publishConf(broker.port(), "plant/line1"), modeChanges(changes));
    ASSERT_FALSE(HasFailure());
    plant.start();

    ASSERT_TRUE(waitUntil([&] { return eventsOn(sub, "plant/line1/event").lines.size() >= 2; }, 60s));
    broker.stop(SIGTERM);
    const size_t historyBefore = historyLines(plant.folder.path()).size();
    const size_t requestsBefore = plant.sim.logLines().size();
    std::this_thread::sleep_for(20s);
    EXPECT_GT(historyLines(plant.folder.path()).size(), historyBefore + 3)
        << "alarms recorded while the broker was away";
    EXPECT_GT(plant.sim.logLines().size(), requestsBefore + 100) << "polling went on";
    broker.start();

    const size_t expected = changes.size() + 1; // the first on, then one edge per change
    ASSERT_TRUE(waitUntil([&] { return historyLines(plant.folder.path()).size() >= expected; }, 90s));
    ASSERT_TRUE(waitUntil([&] { return eventsOn(sub, "plant/line1/event").lines.size() >= expected; }, 60s))
        << eventsOn(sub, "plant/line1/event").lines.size() << " of " << expected;
    const Events events = eventsOn(sub, "plant/line1/event");
    EXPECT_EQ(events.lines, historyLines(plant.folder.path()));
    for (size_t i = 0; i < events.seqs.size(); ++i)
        EXPECT_EQ(events.seqs[i], static_cast<long>(i + 1));
    std::printf("events %zu, repeated after the outage %d\n", events.lines.size(), events.repeats);

    // Killed: the broker gives the program's last will.
    ASSERT_EQ(kill(plant.pid, SIGKILL), 0);
    int status = 0;
    ASSERT_TRUE(endsWithin(plant.pid, 10s, status));
    EXPECT_TRUE(sub.waitFor(
        [](const auto& all) {
            return !all.empty() && all.back().topic == "plant/line1/status" &&
                   all.back().payload.find("\"state\":\"offline\"") != std::string::npos;
        },
        30s))
        << "no last will";
}

TEST_F(Publishing, AWrongPasswordIsToldAndMonitoringGoesOn)
{
    Broker::Options options;
    options.user = "plant";
    options.password = "right";
    Broker broker(options);
    Plant plant("vantrel-publish-refused", 2, publishConf(broker.port(), "plant/line1") + "user=plant\n", "");
    writeBytes(plant.folder.path() / "Publish.secret", "wrong\n");
    ASSERT_FALSE(HasFailure());
    const size_t before = plant.sim.logLines().size();
    plant.start();
    // A dozen polling passes of 2 units.
    EXPECT_TRUE(plant.sim.waitForLogLines(before + 12 * 22, 60s));
    endProgram(plant.pid);
    const auto boxes = closedBoxes(plant.scriptPath.string() + ".report");
    ASSERT_FALSE(boxes.empty());
    const std::string told = "The broker 127.0.0.1:" + std::to_string(broker.port()) +
                             " refused the connection: Connection Refused: not authorised.";
    bool found = false;
    for (const auto& box : boxes)
        found = found || box.rfind(told, 0) == 0;
    EXPECT_TRUE(found) << boxes.front();
    EXPECT_EQ(boxes.size(), 1u) << "told once, not at every try";
    EXPECT_NE(broker.log().find("not authorised"), std::string::npos) << broker.log();

    // The report gives the publisher's figures: what waited at the end was
    // given up (values) or kept for the next start (events), none uncounted.
    std::map<std::string, std::string> figures;
    std::istringstream report(readBytes(plant.scriptPath.string() + ".report"));
    for (std::string line; std::getline(report, line);)
        if (const auto colon = line.find(": "); line.rfind("publish_", 0) == 0 && colon != std::string::npos)
            figures[line.substr(0, colon)] = line.substr(colon + 2);
    EXPECT_EQ(figures["publish_state"], "refused");
    const long waiting = std::stol(figures["publish_waiting"]);
    EXPECT_GE(waiting, 12 * 2) << "a dozen passes of 2 units";
    EXPECT_EQ(std::stol(figures["publish_given_up_values"]) + std::stol(figures["publish_given_up_events"]) +
                  std::stol(figures["publish_spooled_events"]),
              waiting);
}

// Switched off, the program opens no connection to the broker it names; the
// same settings switched on do (so the check can see one).
TEST_F(Publishing, SwitchedOffNoConnectionIsAttempted)
{
    for (const bool enabled : {false, true}) {
        SCOPED_TRACE(enabled ? "switched on" : "switched off");
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::listen(listener, 8), 0);
        ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
        const int port = ntohs(address.sin_port);

        std::string conf = publishConf(port, "plant/line1");
        if (!enabled)
            conf.replace(0, 11, "enabled=no\n");
        Plant plant("vantrel-publish-off", 2, conf, "");
        ASSERT_FALSE(HasFailure());
        const size_t before = plant.sim.logLines().size();
        plant.start();
        int accepted = 0;
        EXPECT_TRUE(waitUntil(
            [&] {
                const int fd = ::accept(listener, nullptr, nullptr);
                if (fd >= 0) {
                    ++accepted;
                    ::close(fd);
                }
                return plant.sim.logLines().size() >= before + 5 * 22;
            },
            60s));
        endProgram(plant.pid);
        ::close(listener);
        if (enabled)
            EXPECT_GE(accepted, 1);
        else
            EXPECT_EQ(accepted, 0);
    }
}
