/*
 * Turns the publish settings into the two program-folder files and back, checks them, and derives
 * the default client id and topic prefix from the machine and port names. Loading parses
 * name=value lines and keeps each bad value at its default, remembering only the first problem. It
 * then reads the password file and runs the same checks as changing the settings; any problem
 * leaves publishing off. Saving writes the password file before the conf file, each replaced
 * whole.
 */
#include "monitor/publish_settings.h"

#include "platform/binary_file.h"
#include "platform/text_file.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel {

namespace {

// Only these exact lowercase spellings are accepted. Anything else, such as "Yes", gives no value,
// and the caller reports the line.
std::optional<bool> yesNo(const std::string& value)
{
    if (value == "yes" || value == "true" || value == "on" || value == "1")
        return true;
    if (value == "no" || value == "false" || value == "off" || value == "0")
        return false;
    return std::nullopt;
}

// from_chars must consume the whole string. "1883x" stops early and "+5" fails at once, so both
// are rejected, while "0080" reads as 80; values outside low..high are rejected too.
std::optional<int> number(const std::string& value, int low, int high)
{
    int n = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (ec != std::errc() || end != value.data() + value.size() || n < low || n > high)
        return std::nullopt;
    return n;
}

// A topic level may not hold the wildcards; a name with them or with a slash
// would make topics nobody meant.
std::string topicSafe(std::string name)
{
    // Characters are replaced rather than removed, so "plant/pc#1" becomes "plant_pc_1" and stays
    // one topic level. Only an empty input becomes "host".
    for (char& c : name)
        if (c == '+' || c == '#' || c == '/' || static_cast<unsigned char>(c) < 0x20)
            c = '_';
    return name.empty() ? std::string("host") : name;
}

// One bound shared by the load parser and publishSettingsProblem, so both accept the same queue
// sizes.
constexpr int kMaxQueue = 1'000'000;

} // namespace

std::string localHostName()
{
    // The zeroed buffer with its last byte held back stays NUL-terminated even if gethostname
    // truncates the name.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return "localhost";
    return name;
}

std::string topicPrefixFor(const PublishSettings& s, const std::string& hostName, const std::string& portName)
{
    if (!s.topicPrefix.empty())
        return s.topicPrefix;
    // With host "plant-pc" and port "COM1" this gives "vantrel/plant-pc/COM1". A prefix that was
    // set is returned as given, without topicSafe.
    return "vantrel/" + topicSafe(hostName) + "/" + topicSafe(portName);
}

std::string clientIdFor(const PublishSettings& s, const std::string& hostName, const std::string& portName)
{
    if (!s.clientId.empty())
        return s.clientId;
    // The same names give "vantrel-plant-pc-COM1".
    return "vantrel-" + topicSafe(hostName) + "-" + topicSafe(portName);
}

std::string publishSettingsProblem(const PublishSettings& s)
{
    // Checked on or off: a line break would make lines of its own in Publish.conf.
    for (const std::string* field : {&s.host, &s.clientId, &s.topicPrefix, &s.user, &s.caFile})
        if (field->find_first_of("\r\n") != std::string::npos)
            return "A setting cannot hold a line break.";
    // The checks below run in order and return at the first failure, so the user sees one problem
    // at a time.
    if (!s.enabled)
        return {};
    if (s.host.empty())
        return "Enter the broker's host name or address.";
    if (s.host.find_first_of(" \t/") != std::string::npos)
        return "The broker's host name \"" + s.host + "\" cannot hold spaces or slashes.";
    if (s.port < 1 || s.port > 65535)
        return "The broker's port must be a number from 1 to 65535.";
    if (s.clientId.size() > 65535 || s.topicPrefix.size() > 1000)
        return "The client id or the topic prefix is too long.";
    if (s.topicPrefix.find_first_of("+#") != std::string::npos)
        return "The topic prefix cannot hold the wildcards + or #.";
    if (!s.topicPrefix.empty() && (s.topicPrefix.front() == '/' || s.topicPrefix.back() == '/'))
        return "The topic prefix cannot begin or end with a slash.";
    // rfind starting at position 0 can only match at the start, so this is a prefix test.
    if (s.topicPrefix.rfind("$", 0) == 0)
        return "The topic prefix cannot begin with $: the broker keeps those topics for itself.";
    if (!s.password.empty() && s.user.empty())
        return "A password needs a user name.";
    if (s.tls && s.caFile.empty())
        return "With TLS on, choose the CA certificate file the broker's certificate is checked against.";
    // errno is read right after access fails, so the message carries the system's reason.
    if (s.tls && ::access(s.caFile.c_str(), R_OK) != 0)
        return "The CA certificate file " + s.caFile + " cannot be read: " + std::strerror(errno) + ".";
    if (s.queueLimit < 100 || s.queueLimit > kMaxQueue)
        return "The queue must hold from 100 to " + std::to_string(kMaxQueue) + " messages.";
    return {};
}

PublishSettingsLoad loadPublishSettings(const std::string& programFolder)
{
    PublishSettingsLoad out;
    PublishSettings& s = out.settings;
    const std::string confPath = programFolder + "/" + kPublishConfFile;
    const std::optional<std::string> conf = readWholeFile(confPath);
    // Without a conf file the result is the defaults, publishing off, with no problem. The
    // password file is not read in that case.
    if (!conf)
        return out;
    std::istringstream lines(*conf);
    std::string line;
    int lineNumber = 0;
    // Only the first problem is kept, with file and line. Later lines are still parsed, and their
    // good values are still applied.
    auto bad = [&](const std::string& what) {
        if (out.problem.empty())
            out.problem = confPath + ", line " + std::to_string(lineNumber) + ": " + what;
    };
    while (std::getline(lines, line)) {
        ++lineNumber;
        const std::string text = trimBlanks(line);
        if (text.empty() || text[0] == '#')
            continue;
        // The text is split at the first '=', so a value may itself contain '='.
        const auto eq = text.find('=');
        if (eq == std::string::npos) {
            bad("\"" + text + "\" is not a setting (name=value).");
            continue;
        }
        const std::string key = trimBlanks(std::string_view(text).substr(0, eq));
        const std::string value = trimBlanks(std::string_view(text).substr(eq + 1));
        if (key == "enabled" || key == "tls") {
            const auto flag = yesNo(value);
            if (!flag)
                bad(key + " must be yes or no, not \"" + value + "\".");
            else
                (key == "enabled" ? s.enabled : s.tls) = *flag;
        } else if (key == "port" || key == "queue") {
            // queue uses the same 100..kMaxQueue range that publishSettingsProblem checks.
            const auto n = key == "port" ? number(value, 1, 65535) : number(value, 100, kMaxQueue);
            if (!n)
                bad(key + " \"" + value + "\" is out of range.");
            else
                (key == "port" ? s.port : s.queueLimit) = *n;
        } else if (key == "host")
            s.host = value;
        else if (key == "client_id")
            s.clientId = value;
        else if (key == "topic_prefix")
            s.topicPrefix = value;
        else if (key == "user")
            s.user = value;
        else if (key == "ca_file")
            s.caFile = value;
        // Other names are left for a later version of the program.
    }

    const std::string secretPath = programFolder + "/" + kPublishSecretFile;
    if (const std::optional<std::string> secret = readWholeFile(secretPath)) {
        std::string password = *secret;
        // Trailing line ends are stripped because saving writes one newline after the password.
        while (!password.empty() && (password.back() == '\n' || password.back() == '\r'))
            password.pop_back();
        s.password = password;
        // A password others could read is made the owner's alone.
        struct stat st {};
        // Keeps only the owner's permission bits, so 0644 becomes 0600. If stat fails, the mode is
        // left as it is.
        if (::stat(secretPath.c_str(), &st) == 0 && (st.st_mode & 077) != 0)
            ::chmod(secretPath.c_str(), st.st_mode & 0700);
    }
    // The whole-settings checks run only when parsing found nothing, so a reported problem is the
    // first parse error if there was one.
    if (out.problem.empty())
        out.problem = publishSettingsProblem(s);
    // Any problem turns publishing off, even when the file said enabled=yes.
    if (!out.problem.empty())
        s.enabled = false;
    return out;
}

std::optional<std::string> savePublishSettings(const std::string& programFolder, const PublishSettings& s)
{
    std::ostringstream conf;
    conf << "# Vantrel: publishing the monitor to an MQTT broker. The password is in " << kPublishSecretFile << ".\n"
         << "enabled=" << (s.enabled ? "yes" : "no") << "\n"
         << "host=" << s.host << "\n"
         << "port=" << s.port << "\n"
         << "client_id=" << s.clientId << "\n"
         << "topic_prefix=" << s.topicPrefix << "\n"
         << "user=" << s.user << "\n"
         << "tls=" << (s.tls ? "yes" : "no") << "\n"
         << "ca_file=" << s.caFile << "\n"
         << "queue=" << s.queueLimit << "\n";
    const std::string confPath = programFolder + "/" + kPublishConfFile;
    const std::string secretPath = programFolder + "/" + kPublishSecretFile;
    // The password file is written first, and an empty password gives an empty file. If this write
    // fails, the conf file is not touched and the message is built from errno.
    if (!writeFileAtomically(secretPath, s.password.empty() ? std::string() : s.password + "\n", 0600))
        return fileFailureMessage(secretPath, errno);
    if (!writeFileAtomically(confPath, conf.str(), 0644))
        return fileFailureMessage(confPath, errno);
    return std::nullopt;
}

} // namespace vantrel
