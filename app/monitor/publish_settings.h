// Publishing to an MQTT broker: its settings, kept in two small files of the
// program folder beside (not inside) the KV3*.DAT files. Publish.conf holds
// everything but the password, which goes to Publish.secret, readable by its
// owner only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vantrel {

inline constexpr const char* kPublishConfFile = "Publish.conf";
inline constexpr const char* kPublishSecretFile = "Publish.secret";
inline constexpr int kDefaultBrokerPort = 1883;
inline constexpr int kDefaultPublishQueue = 10000;

struct PublishSettings {
    bool enabled = false;
    std::string host = "localhost";
    int port = kDefaultBrokerPort;
    std::string clientId;    // empty: vantrel-<host name>-<port name>
    std::string topicPrefix; // empty: vantrel/<host name>/<port name>
    std::string user;        // empty: no user name sent
    std::string password;
    bool tls = false;
    std::string caFile; // with tls: the CA certificates the broker's certificate is checked against
    int queueLimit = kDefaultPublishQueue;
    bool operator==(const PublishSettings&) const = default;
};

// This machine's name as the default topic and client id carry it ("plant-pc").
std::string localHostName();

// The prefix and client id in use: the given ones, else the defaults for
// this host and port ("COM1").
std::string topicPrefixFor(const PublishSettings& s, const std::string& hostName, const std::string& portName);
std::string clientIdFor(const PublishSettings& s, const std::string& hostName, const std::string& portName);

// What is wrong with the settings, as the user is told; empty when they can
// be used. Disabled settings are judged only for what would break the file.
std::string publishSettingsProblem(const PublishSettings& s);

struct PublishSettingsLoad {
    PublishSettings settings;
    // The files were there but something in them could not be used (it is
    // named here and was left at its default; publishing stays off).
    std::string problem;
};

// Missing files give the defaults (publishing off), without a problem.
PublishSettingsLoad loadPublishSettings(const std::string& programFolder);

// Both files, each replaced whole. An empty optional when both were
// written; else the message naming the file and the system's reason.
std::optional<std::string> savePublishSettings(const std::string& programFolder, const PublishSettings& s);

} // namespace vantrel
