// The host pieces a benchmark needs without windows: messages go to stderr,
// questions are answered No, the clock is the system's local time.
#pragma once

#include "monitor/polling_cycle.h"
#include "monitor/publishing.h"
#include "platform/host.h"

#include <cstdio>
#include <ctime>

namespace vantrel::bench {

class StderrPrompter final : public Prompter {
public:
    void message(const std::string& text, const std::string&) override { std::fprintf(stderr, "%s\n", text.c_str()); }
    bool askYesNo(const std::string&, const std::string&, QuestionIcon) override { return false; }
    std::optional<std::string> saveFileName(const FileDialogRequest&) override { return std::nullopt; }
    std::optional<std::string> openFileName(const FileDialogRequest&) override { return std::nullopt; }
};

class SystemWallClock final : public WallClock {
public:
    LocalDateTime now() override
    {
        const std::time_t t = std::time(nullptr);
        std::tm tm{};
        localtime_r(&t, &tm);
        return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    }
};

// --publish PORT: the values and events of `polling` go to the broker on
// 127.0.0.1:PORT, as the program sends them.
inline void publishToLocalBroker(Publishing& publishing, PollingCycle& polling, int port)
{
    PublishSettings settings;
    settings.enabled = true;
    settings.host = "127.0.0.1";
    settings.port = port;
    publishing.apply(settings);
    polling.historyRecorded = [&publishing](const HistoryEntry& entry) { publishing.recorded(entry); };
}

} // namespace vantrel::bench
