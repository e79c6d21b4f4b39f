// Publishing without a broker: the settings files and their checks, the
// topics' defaults, the queue's policy when the broker is away, and the JSON
// the monitor, the history and the line are published as.
#include "monitor/alarm_history.h"
#include "monitor/mqtt_publisher.h"
#include "monitor/publish_messages.h"
#include "monitor/publish_queue.h"
#include "monitor/publish_settings.h"
#include "monitor/publish_spool.h"

#include "core/unit_bits.h"
#include "fakes/fake_host.h"
#include "file_bytes.h"
#include "temp_folder.h"
#include "unprivileged.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <utility>
#include <vector>

using namespace vantrel;
using vantrel::test::readBytes;
using vantrel::test::TempFolder;
using vantrel::test::writeBytes;

namespace {

// --- A strict reader of JSON, as a subscriber's library would be ---------

// Well-formed UTF-8 as Unicode defines it: no overlong forms, no surrogates,
// nothing above U+10FFFF.
bool validUtf8(std::string_view s)
{
    // Walks the text one sequence at a time, checking the lead byte and its continuation bytes
    // against the well-formed ranges of the Unicode standard. b() gives 0 past the end, and 0 is
    // in no continuation range, so a sequence cut short by the end of the text fails.
    for (size_t i = 0; i < s.size();) {
        const auto b = [&](size_t k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u; };
        const auto in = [](unsigned v, unsigned lo, unsigned hi) { return v >= lo && v <= hi; };
        const unsigned c = b(i);
        if (c < 0x80) {
            i += 1;
        } else if (in(c, 0xC2, 0xDF) && in(b(i + 1), 0x80, 0xBF)) {
            i += 2;
        } else if ((c == 0xE0 && in(b(i + 1), 0xA0, 0xBF)) || (in(c, 0xE1, 0xEC) && in(b(i + 1), 0x80, 0xBF)) ||
                   (c == 0xED && in(b(i + 1), 0x80, 0x9F)) || (in(c, 0xEE, 0xEF) && in(b(i + 1), 0x80, 0xBF))) {
            if (!in(b(i + 2), 0x80, 0xBF))
                return false;
            i += 3;
        } else if ((c == 0xF0 && in(b(i + 1), 0x90, 0xBF)) || (in(c, 0xF1, 0xF3) && in(b(i + 1), 0x80, 0xBF)) ||
                   (c == 0xF4 && in(b(i + 1), 0x80, 0x8F))) {
            if (!in(b(i + 2), 0x80, 0xBF) || !in(b(i + 3), 0x80, 0xBF))
                return false;
            i += 4;
        } else {
            return false;
        }
    }
    return true;
}

// Holds one parsed value, and only the member its type names is meaningful. Objects keep their
// fields as a vector in the order read, so names() lets a test check the exact field order of a
// payload.
struct Json {
    enum class Type { Null, Bool, Number, String, Object }; // no arrays in a payload
    Type type = Type::Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    struct Field;              // a name and its value: a vector may hold a type not yet complete, a pair may not
    std::vector<Field> fields; // in the order written

    const Json& operator[](const std::string& name) const;
    std::vector<std::string> names() const;
    bool isNull() const { return type == Type::Null; }
};

struct Json::Field {
    std::string name;
    Json value;
};

std::vector<std::string> Json::names() const
{
    std::vector<std::string> out;
    for (const auto& field : fields)
        out.push_back(field.name);
    return out;
}

// Looks a field up by name and returns the first match. A miss, or a lookup on a non-object,
// records a test failure and returns a static null. A chain like j["a"]["b"] therefore goes on and
// reports each missing field instead of crashing.
const Json& Json::operator[](const std::string& name) const
{
    static const Json missing;
    if (type != Type::Object) {
        ADD_FAILURE() << "not an object, looking for \"" << name << "\"";
        return missing;
    }
    for (const auto& [key, value] : fields)
        if (key == name)
            return value;
    ADD_FAILURE() << "no field \"" << name << "\"";
    return missing;
}

// These comparisons make EXPECT_EQ check the type as well as the value: the string "2" never
// equals the number 2, and a Bool never equals a Number.
bool operator==(const Json& j, const std::string& s) { return j.type == Json::Type::String && j.text == s; }
bool operator==(const Json& j, const char* s) { return j == std::string(s); }
bool operator==(const Json& j, bool b) { return j.type == Json::Type::Bool && j.boolean == b; }
// The int becomes a double for the comparison, so a raw word such as 0x8084 compares exactly
// against 32900.
bool operator==(const Json& j, int n) { return j.type == Json::Type::Number && j.number == n; }

// Prints a value in gtest's failure messages. An object is shown only as {...}.
std::ostream& operator<<(std::ostream& out, const Json& j)
{
    switch (j.type) {
    case Json::Type::Null: return out << "null";
    case Json::Type::Bool: return out << (j.boolean ? "true" : "false");
    case Json::Type::Number: return out << j.number;
    case Json::Type::String: return out << '"' << j.text << '"';
    case Json::Type::Object: return out << "{...}";
    }
    return out;
}

// A recursive-descent reader in which m_at is the one cursor shared by every step. A step returns
// false at the first byte it does not accept, and the whole document then fails, so a half-read
// cursor is never reused.
class JsonReader {
public:
    explicit JsonReader(std::string_view text) : m_text(text) {}

    // Accepts only a whole document. The bytes must be well-formed UTF-8, one value must parse,
    // and after trailing whitespace nothing may remain, so "{} x" is rejected.
    std::optional<Json> document()
    {
        Json value;
        if (!validUtf8(m_text) || !parse(value))
            return std::nullopt;
        space();
        if (m_at != m_text.size())
            return std::nullopt;
        return value;
    }

private:
    void space()
    {
        while (m_at < m_text.size() && std::strchr(" \t\r\n", m_text[m_at]))
            ++m_at;
    }
    bool eat(char c)
    {
        space();
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }
    // Matches a literal at the cursor without skipping space first, and moves the cursor only on a
    // match. substr clamps at the end, so a short tail simply fails to compare.
    bool word(std::string_view w)
    {
        if (m_text.substr(m_at, w.size()) != w)
            return false;
        m_at += w.size();
        return true;
    }
    bool parse(Json& out)
    {
        space();
        if (m_at >= m_text.size())
            return false;
        const char c = m_text[m_at];
        if (c == '{')
            return object(out);
        if (c == '"') {
            out.type = Json::Type::String;
            return string(out.text);
        }
        // The literal's first character decides the value. A failed match has not moved the
        // cursor, so the next test starts from the same place.
        if (word("true") || word("false")) {
            out.type = Json::Type::Bool;
            out.boolean = c == 't';
            return true;
        }
        // null leaves the value's default type, Null.
        if (word("null"))
            return true;
        // Anything else must be a number. number() fails on a letter, so a bare word is rejected.
        return number(out);
    }
    // Called with the cursor on '{'. Each member needs a quoted key, a colon and a value, with
    // commas between members. A trailing comma before '}' fails because the key after it is
    // missing, and "{}" is taken by the early eat('}').
    bool object(Json& out)
    {
        out.type = Json::Type::Object;
        ++m_at;
        if (eat('}'))
            return true;
        do {
            std::string key;
            Json value;
            space();
            if (m_at >= m_text.size() || m_text[m_at] != '"' || !string(key) || !eat(':') || !parse(value))
                return false;
            out.fields.push_back({std::move(key), std::move(value)});
        } while (eat(','));
        return eat('}');
    }
    // Follows JSON's number grammar: an optional minus, then either a lone 0 or a run of digits,
    // then an optional fraction with at least one digit and an optional signed exponent. A leading
    // 0 is taken alone, so in "01" the 1 is left over and the document is rejected. Only the
    // matched span goes to strtod.
    bool number(Json& out)
    {
        const size_t from = m_at;
        const auto digits = [&] {
            const size_t start = m_at;
            while (m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9')
                ++m_at;
            return m_at > start;
        };
        word("-");
        if (!word("0") && !digits())
            return false;
        if (word(".") && !digits())
            return false;
        if (word("e") || word("E")) {
            if (!word("+"))
                word("-");
            if (!digits())
                return false;
        }
        out.type = Json::Type::Number;
        out.number = std::strtod(std::string(m_text.substr(from, m_at - from)).c_str(), nullptr);
        return true;
    }
    // Called with the cursor on the opening quote. Raw bytes below 0x20 are refused, since JSON
    // requires them escaped. Other bytes are copied as they are, because document() has already
    // checked them as UTF-8.
    bool string(std::string& out)
    {
        ++m_at; // the opening quote
        while (m_at < m_text.size()) {
            const auto c = static_cast<unsigned char>(m_text[m_at++]);
            if (c == '"')
                return true;
            if (c < 0x20)
                return false;
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (m_at >= m_text.size())
                return false;
            const char e = m_text[m_at++];
            const char* plain = std::strchr("\"\\/bfnrt", e);
            // strchr also finds the terminating NUL of its set, so a NUL after a backslash is
            // ruled out here. Otherwise the escape's index in the first set picks the character at
            // the same index in the second set.
            if (plain && e != '\0') {
                out += "\"\\/\b\f\n\r\t"[plain - "\"\\/bfnrt"];
                continue;
            }
            if (e != 'u' || m_at + 4 > m_text.size())
                return false;
            unsigned code = 0;
            for (int k = 0; k < 4; ++k) {
                const char h = m_text[m_at++];
                if (!std::isxdigit(static_cast<unsigned char>(h)))
                    return false;
                // (h | 0x20) folds A–F to a–f, so 'F' and 'f' both give 15. Four digits build the
                // code, for example "20ac" gives 0x20AC.
                code = code * 16 + static_cast<unsigned>(std::isdigit(h) ? h - '0' : (h | 0x20) - 'a' + 10);
            }
            if (code >= 0xD800 && code <= 0xDFFF) // jsonString never splits a character
                return false;
            // The code point is written back as UTF-8: 0xA9 becomes 0xC2 0xA9, and 0x20AC becomes
            // 0xE2 0x82 0xAC. Surrogate escapes are refused, so every escaped code fits three
            // bytes, and four-byte characters can only arrive as raw bytes.
            if (code < 0x80) {
                out += static_cast<char>(code);
            } else if (code < 0x800) {
                out += static_cast<char>(0xC0 | (code >> 6));
                out += static_cast<char>(0x80 | (code & 0x3F));
            } else {
                out += static_cast<char>(0xE0 | (code >> 12));
                out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (code & 0x3F));
            }
        }
        // Reaching the end before the closing quote is a failure.
        return false;
    }

    std::string_view m_text;
    size_t m_at = 0;
};

// The payload read back; an empty object (and a failure) when it is not JSON.
Json parsed(const std::string& payload)
{
    // A failed parse returns an empty object rather than null. Later field lookups then report
    // each missing field by name instead of "not an object".
    auto value = JsonReader(payload).document();
    if (!value) {
        ADD_FAILURE() << "not JSON: " << payload;
        Json empty;
        empty.type = Json::Type::Object;
        return empty;
    }
    return *value;
}

// Gives the permission bits, set-id and sticky bits included but not the file type. It gives ~0u
// when stat fails, which matches no expected mode.
unsigned modeOf(const std::filesystem::path& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return ~0u;
    return st.st_mode & 07777;
}

const std::string kReplacement = "\xEF\xBF\xBD"; // U+FFFD

// --- The settings files ----------------------------------------------------

class PublishSettingsFiles : public ::testing::Test {
protected:
    std::string dir() const { return folder.path().string(); }
    std::filesystem::path conf() const { return folder.path() / kPublishConfFile; }
    std::filesystem::path secret() const { return folder.path() / kPublishSecretFile; }

    // Everything away from its default; TLS on needs a CA file that is there.
    PublishSettings everything() const
    {
        // Writes a CA file into the folder on every call, because TLS on is only usable with a
        // file that can be read. Two calls give equal settings.
        writeBytes(folder.path() / "ca.pem", "-----BEGIN CERTIFICATE-----\n");
        PublishSettings s;
        s.enabled = true;
        s.host = "broker.plant.example";
        s.port = 8883;
        s.clientId = "line-2";
        s.topicPrefix = "plant/hall 3/line2";
        s.user = "operator";
        // Leading and trailing spaces, '=' signs and non-ASCII bytes check that the password is
        // stored and read back byte for byte.
        s.password = " p=ss w\xC3\xB6rd=\xE7\x82\x89 ";
        s.tls = true;
        s.caFile = (folder.path() / "ca.pem").string();
        s.queueLimit = 2500;
        return s;
    }

    TempFolder folder{"publish-settings"};
};

TEST_F(PublishSettingsFiles, SavedSettingsLoadBackWhole)
{
    const PublishSettings s = everything();
    // savePublishSettings gives nullopt on success and a message naming the file otherwise.
    ASSERT_EQ(savePublishSettings(dir(), s), std::nullopt);
    const PublishSettingsLoad loaded = loadPublishSettings(dir());
    EXPECT_EQ(loaded.problem, "");
    EXPECT_EQ(loaded.settings, s);

    // The password lives in the owner's file only.
    EXPECT_EQ(modeOf(secret()), 0600u);
    // "p=ss" is a piece of the password, so it must not appear in the conf file, while the secret
    // file holds the password whole.
    EXPECT_EQ(readBytes(conf()).find("p=ss"), std::string::npos);
    EXPECT_NE(readBytes(secret()).find(s.password), std::string::npos);

    // Off and back to the defaults: nothing of the old settings survives.
    ASSERT_EQ(savePublishSettings(dir(), PublishSettings{}), std::nullopt);
    // Both files are rewritten, or the old host and password would load back.
    EXPECT_EQ(loadPublishSettings(dir()).settings, PublishSettings{});
}

TEST_F(PublishSettingsFiles, ASecretOthersCanReadIsMadeTheOwnersAlone)
{
    ASSERT_EQ(savePublishSettings(dir(), everything()), std::nullopt);
    // Each mode lets group or others read the secret. Loading must still return the password and
    // leave the file at 0600.
    for (unsigned mode : {0644u, 0640u, 0604u, 0666u}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(secret().c_str(), mode), 0);
        EXPECT_EQ(loadPublishSettings(dir()).settings.password, everything().password);
        EXPECT_EQ(modeOf(secret()), 0600u);
    }
}

TEST_F(PublishSettingsFiles, MissingFilesGiveTheDefaultsWithoutAProblem)
{
    const PublishSettingsLoad loaded = loadPublishSettings(dir());
    EXPECT_EQ(loaded.problem, "");
    EXPECT_FALSE(loaded.settings.enabled);
    EXPECT_EQ(loaded.settings.port, 1883);
    EXPECT_EQ(loaded.settings.queueLimit, 10000);
    EXPECT_EQ(loaded.settings, PublishSettings{});

    // A password alone does not switch anything on.
    writeBytes(secret(), "secret\n");
    // A secret file with no conf gives exactly the defaults, so even the password in it is not
    // taken.
    EXPECT_EQ(loadPublishSettings(dir()).settings, PublishSettings{});
}

TEST_F(PublishSettingsFiles, AHandEditedConfIsRead)
{
    // Comment and blank lines are skipped, spaces around names and values are trimmed, and CRLF
    // endings are read. A name the reader does not know is ignored without a problem, and a
    // setting left out keeps its default.
    writeBytes(conf(), "# edited by hand\r\n"
                       "\r\n"
                       "  enabled = yes \r\n"
                       "host=10.0.0.7\r\n"
                       "port = 1884\r\n"
                       "keepalive=30\r\n" // a later version's setting
                       "topic_prefix=plant/a\r\n");
    const PublishSettingsLoad loaded = loadPublishSettings(dir());
    EXPECT_EQ(loaded.problem, "");
    EXPECT_TRUE(loaded.settings.enabled);
    EXPECT_EQ(loaded.settings.host, "10.0.0.7");
    EXPECT_EQ(loaded.settings.port, 1884);
    EXPECT_EQ(loaded.settings.topicPrefix, "plant/a");
    EXPECT_EQ(loaded.settings.queueLimit, kDefaultPublishQueue);
}

struct MalformedConf {
    const char* conf;
    int line;
    const char* says;
};

// Each case gives a conf, the line its first fault is on, and a phrase the message must hold.
// rfind(where, 0) == 0 checks that the problem begins with the conf path and that line number.
TEST_F(PublishSettingsFiles, AMalformedConfNamesItsLineAndKeepsPublishingOff)
{
    const MalformedConf cases[] = {
        {"enabled=perhaps\n", 1, "enabled must be yes or no"},
        {"enabled=yes\ntls=sometimes\n", 2, "tls must be yes or no"},
        {"enabled=yes\nport=70000\n", 2, "port \"70000\" is out of range"},
        {"enabled=yes\nport=0\n", 2, "port \"0\" is out of range"},
        {"enabled=yes\nport=18 83\n", 2, "port"},
        {"enabled=yes\n# note\n\nhost broker.plant\n", 4, "\"host broker.plant\" is not a setting"},
        {"enabled=yes\nqueue=99\n", 2, "queue \"99\" is out of range"},
        {"enabled=yes\nqueue=1000001\n", 2, "queue"},
        // The first fault is the one named.
        {"enabled=yes\nport=x\nqueue=5\n", 2, "port"},
        // Settings after a bad line are still read, and still do not switch publishing on.
        {"port=x\nenabled=yes\n", 1, "port"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.conf);
        writeBytes(conf(), c.conf);
        const PublishSettingsLoad loaded = loadPublishSettings(dir());
        const std::string where = conf().string() + ", line " + std::to_string(c.line) + ": ";
        EXPECT_EQ(loaded.problem.rfind(where, 0), 0u) << loaded.problem;
        EXPECT_NE(loaded.problem.find(c.says), std::string::npos) << loaded.problem;
        // Whatever the fault or its line, publishing is never switched on, even when enabled=yes
        // comes after the bad line.
        EXPECT_FALSE(loaded.settings.enabled);
    }

    // Lines that read well but make settings that cannot be used: the settings' own problem.
    writeBytes(conf(), "enabled=yes\ntls=yes\n");
    const PublishSettingsLoad loaded = loadPublishSettings(dir());
    PublishSettings wanted;
    wanted.enabled = true;
    wanted.tls = true;
    // The problem is the very text publishSettingsProblem gives for the same values. Publishing is
    // forced off, but the other values read, such as tls, are kept.
    EXPECT_EQ(loaded.problem, publishSettingsProblem(wanted));
    EXPECT_NE(loaded.problem, "");
    EXPECT_FALSE(loaded.settings.enabled);
    EXPECT_TRUE(loaded.settings.tls);
}

TEST_F(PublishSettingsFiles, SavingWhereItCannotWriteSaysWhichFileAndWhy)
{
    // Root may write anywhere; the folder must stop an ordinary user.
    const PublishSettings s = everything();
    const std::filesystem::path locked = folder.path() / "locked";
    std::filesystem::create_directory(locked);
    // Mode 0555 lets the folder be listed and searched but not written.
    ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
    // The refusal must name the secret file together with the system's text for EACCES. The folder
    // must still be empty afterwards, so neither file was written even in part.
    const auto refused = [&] {
        const auto failure = savePublishSettings(locked.string(), s);
        ASSERT_TRUE(failure.has_value());
        EXPECT_NE(failure->find((locked / kPublishSecretFile).string()), std::string::npos) << *failure;
        EXPECT_NE(failure->find(std::strerror(EACCES)), std::string::npos) << *failure;
        EXPECT_TRUE(std::filesystem::is_empty(locked));
    };
    EXPECT_TRUE(test::passesAsUnprivilegedUser(folder.path(), refused));

    // The other file failing alone is named too (here a folder stands in its way).
    std::filesystem::create_directories(conf() / "in-the-way");
    // A folder at the conf path makes only the conf write fail, and the message names the conf
    // path followed by a colon.
    const auto failure = savePublishSettings(dir(), s);
    ASSERT_TRUE(failure.has_value());
    EXPECT_NE(failure->find(conf().string() + ":"), std::string::npos) << *failure;
}

// --- What makes settings unusable -------------------------------------------

struct ProblemCase {
    const char* name;
    // Each case's change is a capture-less lambda, which converts to this function pointer, so the
    // table stays a plain aggregate.
    void (*change)(PublishSettings&);
    const char* says; // "" for usable settings
};

TEST(PublishSettingsProblem, NamesWhatIsWrong)
{
    TempFolder folder{"publish-problem"};
    writeBytes(folder.path() / "ca.pem", "-----BEGIN CERTIFICATE-----\n");
    // good is a usable base. Each case changes one thing, and an empty says means the result must
    // be no problem at all.
    PublishSettings good;
    good.enabled = true;
    good.host = "broker.plant";
    good.user = "op";
    good.password = "pw";
    good.topicPrefix = "plant/line2";

    // clang-format off
    const ProblemCase cases[] = {
        {"usable", [](PublishSettings&) {}, ""},
        {"defaults switched on", [](PublishSettings& s) { s = PublishSettings{}; s.enabled = true; }, ""},
        {"off: not judged for use", [](PublishSettings& s) { s.enabled = false; s.host = ""; s.tls = true; s.queueLimit = 1; }, ""},
        {"empty host", [](PublishSettings& s) { s.host = ""; }, "Enter the broker's host name"},
        {"host with a space", [](PublishSettings& s) { s.host = "broker plant"; }, "cannot hold spaces"},
        {"host with a slash", [](PublishSettings& s) { s.host = "mqtt://broker"; }, "cannot hold spaces or slashes"},
        {"port 0", [](PublishSettings& s) { s.port = 0; }, "from 1 to 65535"},
        {"port 65536", [](PublishSettings& s) { s.port = 65536; }, "from 1 to 65535"},
        {"+ in the prefix", [](PublishSettings& s) { s.topicPrefix = "plant/+/a"; }, "wildcards"},
        {"# in the prefix", [](PublishSettings& s) { s.topicPrefix = "plant/#"; }, "wildcards"},
        {"prefix starts with /", [](PublishSettings& s) { s.topicPrefix = "/plant"; }, "begin or end with a slash"},
        {"prefix ends with /", [](PublishSettings& s) { s.topicPrefix = "plant/"; }, "begin or end with a slash"},
        {"prefix starts with $", [](PublishSettings& s) { s.topicPrefix = "$SYS/plant"; }, "cannot begin with $"},
        {"$ inside the prefix", [](PublishSettings& s) { s.topicPrefix = "plant/$a"; }, ""},
        {"password without user", [](PublishSettings& s) { s.user = ""; }, "A password needs a user name"},
        {"user without password", [](PublishSettings& s) { s.password = ""; }, ""},
        {"TLS without CA file", [](PublishSettings& s) { s.tls = true; }, "choose the CA certificate file"},
        {"TLS with a missing CA file", [](PublishSettings& s) { s.tls = true; s.caFile = "/nonexistent/ca.pem"; },
         "/nonexistent/ca.pem cannot be read: No such file or directory"},
        {"TLS with a CA file", [](PublishSettings& s) { s.tls = true; s.caFile = "ca.pem"; }, ""},
        {"line break in the host", [](PublishSettings& s) { s.host = "broker\nenabled=no"; }, "line break"},
        {"line break in the user", [](PublishSettings& s) { s.user = "op\r"; }, "line break"},
        {"line break in the prefix", [](PublishSettings& s) { s.topicPrefix = "a\nb"; }, "line break"},
        {"line break in the client id", [](PublishSettings& s) { s.clientId = "a\n"; }, "line break"},
        {"line break in the CA file", [](PublishSettings& s) { s.caFile = "ca\n.pem"; }, "line break"},
        {"off with a line break", [](PublishSettings& s) { s.enabled = false; s.host = "a\nenabled=yes"; }, "line break"},
        {"queue of 99", [](PublishSettings& s) { s.queueLimit = 99; }, "from 100 to 1000000 messages"},
        {"queue of 100", [](PublishSettings& s) { s.queueLimit = 100; }, ""},
        {"queue of 1000000", [](PublishSettings& s) { s.queueLimit = 1'000'000; }, ""},
        {"queue of 1000001", [](PublishSettings& s) { s.queueLimit = 1'000'001; }, "from 100 to 1000000 messages"},
    };
    // clang-format on
    for (const auto& c : cases) {
        // The cases show the rules. Settings switched off are not judged for use, yet a line break
        // counts in any field, on or off. The conf file is read line by line, so a host such as
        // "a\nenabled=yes" would read back as a further line. A '$' is refused only at the
        // prefix's start, and a user may go without a password but not the reverse.
        SCOPED_TRACE(c.name);
        PublishSettings s = good;
        c.change(s);
        const std::string problem = publishSettingsProblem(s);
        // *c.says is the first character, so '\0' means an empty string and no problem is
        // expected.
        if (*c.says == '\0')
            EXPECT_EQ(problem, "");
        else
            EXPECT_NE(problem.find(c.says), std::string::npos) << problem;
    }
}

TEST(PublishSettingsProblem, ACaFileTheUserCannotReadIsAProblem)
{
    TempFolder folder{"publish-ca"};
    const std::filesystem::path ca = folder.path() / "ca.pem";
    writeBytes(ca, "-----BEGIN CERTIFICATE-----\n");
    // Mode 0 takes every permission away. Run as an unprivileged user, the check must name the
    // file together with the system's text for EACCES.
    ASSERT_EQ(::chmod(ca.c_str(), 0), 0);
    PublishSettings s;
    s.enabled = true;
    s.tls = true;
    s.caFile = ca.string();
    EXPECT_TRUE(test::passesAsUnprivilegedUser(folder.path(), [&] {
        const std::string problem = publishSettingsProblem(s);
        EXPECT_NE(problem.find(ca.string() + " cannot be read: " + std::strerror(EACCES)), std::string::npos)
            << problem;
    }));
}

// --- Topics and client id ---------------------------------------------------------

TEST(PublishTopicsDefaults, FollowTheHostAndPortUnlessGiven)
{
    struct Case {
        const char* host;
        const char* port;
        const char* prefix;
        const char* clientId;
    };
    // The default prefix and client id put the host name between the program's name and the port.
    // '+', '#', '/' and the tab each become '_', and an empty host name becomes "host".
    const Case cases[] = {
        {"plant-pc", "COM1", "vantrel/plant-pc/COM1", "vantrel-plant-pc-COM1"},
        {"a+b#c/d", "COM2", "vantrel/a_b_c_d/COM2", "vantrel-a_b_c_d-COM2"},
        {"pc\tone", "COM3", "vantrel/pc_one/COM3", "vantrel-pc_one-COM3"},
        {"", "COM1", "vantrel/host/COM1", "vantrel-host-COM1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(topicPrefixFor(PublishSettings{}, c.host, c.port), c.prefix);
        EXPECT_EQ(clientIdFor(PublishSettings{}, c.host, c.port), c.clientId);
    }

    // A prefix or client id that is given is used as it stands, whatever the host name.
    PublishSettings given;
    given.topicPrefix = "plant/line2";
    given.clientId = "line2-publisher";
    EXPECT_EQ(topicPrefixFor(given, "a+b", "COM1"), "plant/line2");
    EXPECT_EQ(clientIdFor(given, "a+b", "COM1"), "line2-publisher");

    // Each topic is the prefix with /unit/<n>, /event, /line or /status after it.
    const PublishTopics topics{"plant/line2"};
    EXPECT_EQ(topics.unit(31), "plant/line2/unit/31");
    EXPECT_EQ(topics.event(), "plant/line2/event");
    EXPECT_EQ(topics.line(), "plant/line2/line");
    EXPECT_EQ(topics.status(), "plant/line2/status");
}

// --- The queue while the broker is away ---------------------------------------

// A message named "v..." is a value, "e..." an event.
PublishMessage message(const std::string& name)
{
    // The name becomes the topic and the payload is always {}. A leading 'v' makes a value, with
    // the third field set to true; any other name makes an event. Test tables can therefore be
    // plain lists of names.
    return {name, "{}", name[0] == 'v', name[0] == 'v' ? MessageKind::Value : MessageKind::Event};
}

// Pops until the queue returns nothing and collects the topics in pop order.
std::vector<std::string> drain(PublishQueue& queue)
{
    std::vector<std::string> out;
    while (auto m = queue.pop())
        out.push_back(m->topic);
    return out;
}

using Names = std::vector<std::string>;

struct QueueCase {
    const char* name;
    size_t limit;
    Names pushed;
    Names refused; // pushes that returned false
    Names popped;
    uint64_t droppedValues, droppedEvents;
};

TEST(PublishQueuePolicy, GivesUpOldValuesBeforeAnyEvent)
{
    // Trace of the third row, with limit 3: e1, v1 and v2 fill the queue. e2 pushes out the oldest
    // value, v1, and e3 then pushes out v2, leaving e1 e2 e3 with two values dropped. Only when no
    // value is left does an event drop the oldest event. A new value into a queue of events is
    // refused and counted as a dropped value.
    const QueueCase cases[] = {
        {"room for all: order kept", 10, {"v1", "e1", "v2", "e2", "v3"}, {}, {"v1", "e1", "v2", "e2", "v3"}, 0, 0},
        {"full: the oldest value goes", 3, {"v1", "e1", "v2", "v3"}, {}, {"e1", "v2", "v3"}, 1, 0},
        {"full: values go before older events", 3, {"e1", "v1", "v2", "e2", "e3"}, {}, {"e1", "e2", "e3"}, 2, 0},
        {"only events: a new value is given up", 2, {"e1", "e2", "v1"}, {"v1"}, {"e1", "e2"}, 1, 0},
        {"only events: a new event drops the oldest", 2, {"e1", "e2", "e3", "e4"}, {}, {"e3", "e4"}, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PublishQueue queue(c.limit);
        Names refused;
        for (const auto& name : c.pushed) {
            if (!queue.push(message(name)))
                refused.push_back(name);
            // The limit must hold after every single push, not just at the end.
            EXPECT_LE(queue.size(), c.limit);
        }
        EXPECT_EQ(refused, c.refused);
        EXPECT_EQ(queue.droppedValues(), c.droppedValues);
        EXPECT_EQ(queue.droppedEvents(), c.droppedEvents);
        EXPECT_EQ(drain(queue), c.popped);
        EXPECT_TRUE(queue.empty());
    }
}

TEST(PublishQueuePolicy, MessagesGivenBackGoBeforeNewerOnesInTheirOrder)
{
    PublishQueue queue(10);
    for (const char* name : {"v1", "e1", "v2"})
        queue.push(message(name));
    // v1 and e1 are taken out as a sender would take them, and v3 and e2 then arrive while they
    // are out.
    std::vector<PublishMessage> taken{*queue.pop(), *queue.pop()};
    ASSERT_EQ(taken[0].topic, "v1");
    queue.push(message("v3"));
    queue.push(message("e2"));
    // Handed back in any order, they take their old places.
    std::swap(taken[0], taken[1]);
    queue.giveBack(taken);
    // They come out ahead of v2, v3 and e2. Nothing was dropped, because the five messages never
    // pass the limit of 10.
    EXPECT_EQ(drain(queue), (Names{"v1", "e1", "v2", "v3", "e2"}));
    EXPECT_EQ(queue.droppedValues() + queue.droppedEvents(), 0u);
}

TEST(PublishQueuePolicy, MessagesGivenBackToAFullQueueFollowThePolicy)
{
    struct Case {
        const char* name;
        Names before; // pushed, then all taken out
        Names after;  // pushed while they were out: fills the queue
        Names popped;
        uint64_t droppedValues, droppedEvents;
    };
    // First row traced, with limit 3: v1 and e1 are taken out, then v2, e2 and v3 fill the queue.
    // Giving both back needs two places, so v1, the oldest value, is dropped, and e1 takes v2's
    // place. That leaves e1 e2 v3 with two values dropped.
    const Case cases[] = {
        // The values given back are the oldest, and an event given back takes a value's place.
        {"values queued", {"v1", "e1"}, {"v2", "e2", "v3"}, {"e1", "e2", "v3"}, 2, 0},
        // Only events: the oldest events go, as for a push.
        {"only events queued", {"e1", "e2"}, {"e3", "e4", "e5"}, {"e3", "e4", "e5"}, 0, 2},
        {"a value back among events", {"v1"}, {"e1", "e2", "e3"}, {"e1", "e2", "e3"}, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PublishQueue queue(3);
        for (const auto& name : c.before)
            queue.push(message(name));
        std::vector<PublishMessage> taken;
        while (auto m = queue.pop())
            taken.push_back(*m);
        for (const auto& name : c.after)
            queue.push(message(name));
        queue.giveBack(taken);
        EXPECT_EQ(queue.droppedValues(), c.droppedValues);
        EXPECT_EQ(queue.droppedEvents(), c.droppedEvents);
        EXPECT_EQ(drain(queue), c.popped);
    }
}

// Another queue's messages (a replaced publisher's, the last run's spool) go
// before everything queued here, in their order; over the limit values go first.
TEST(PublishQueuePolicy, MessagesPutFirstGoBeforeAllAndValuesMakeRoom)
{
    struct Case {
        const char* name;
        size_t limit;
        Names queued;
        Names putFirst;
        Names popped;
        uint64_t droppedValues, droppedEvents;
    };
    // Third row traced, with limit 3: v3 and e3 are queued, and putting e1, v1 and v2 first makes
    // five, two over. The two dropped are values, the handed v1 and v2 before the queued v3, which
    // leaves e1 v3 e3. In the last row only events remain, so the oldest, e1, goes.
    const Case cases[] = {
        {"room for all", 10, {"v3", "e3"}, {"e1", "e2", "v1"}, {"e1", "e2", "v1", "v3", "e3"}, 0, 0},
        {"into an empty queue", 10, {}, {"e1", "v1"}, {"e1", "v1"}, 0, 0},
        {"full: values go, the handed ones first", 3, {"v3", "e3"}, {"e1", "v1", "v2"}, {"e1", "v3", "e3"}, 2, 0},
        {"only events: the oldest go", 2, {"e3"}, {"e1", "e2"}, {"e2", "e3"}, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PublishQueue queue(c.limit);
        for (const auto& name : c.queued)
            queue.push(message(name));
        std::vector<PublishMessage> handed;
        for (const auto& name : c.putFirst)
            handed.push_back(message(name));
        queue.putFirst(std::move(handed));
        EXPECT_EQ(queue.droppedValues(), c.droppedValues);
        EXPECT_EQ(queue.droppedEvents(), c.droppedEvents);
        EXPECT_EQ(drain(queue), c.popped);
    }
    // Taken out whole: events first, each kind in its order.
    PublishQueue queue(10);
    for (const char* name : {"v1", "e1", "v2", "e2"})
        queue.push(message(name));
    Names all;
    for (const auto& m : queue.takeAll())
        all.push_back(m.topic);
    EXPECT_EQ(all, (Names{"e1", "e2", "v1", "v2"}));
    EXPECT_TRUE(queue.empty());
}

// --- The spool of undelivered events ----------------------------------------------

class PublishSpool : public ::testing::Test {
protected:
    std::string folderPath() const { return folder.path().string(); }
    std::filesystem::path spool() const { return folder.path() / kPublishSpoolFile; }
    test::TempFolder folder{"publish-spool"};
};

TEST_F(PublishSpool, EventsKeptAreTakenBackOnceInTheirOrder)
{
    // takeSpool on a folder with no spool file gives no events.
    EXPECT_TRUE(takeSpool(folderPath()).events.empty()) << "no file: nothing, no problem";
    // keepInSpool appends one line for each event that is a single JSON object. Anything else is
    // counted as not kept, as the second call shows.
    const SpoolKept first = keepInSpool(folderPath(), {R"({"seq":1})", R"({"seq":2})"});
    EXPECT_EQ(first.kept, 2u);
    const SpoolKept second = keepInSpool(folderPath(), {R"({"seq":3})", "not one object"});
    EXPECT_EQ(second.kept, 1u);
    EXPECT_EQ(second.notKept, 1u);
    // Each kept event is one line ending in LF, and the second call's line follows the first
    // call's lines.
    EXPECT_EQ(readBytes(spool().string()), "{\"seq\":1}\n{\"seq\":2}\n{\"seq\":3}\n");

    const SpoolTaken taken = takeSpool(folderPath());
    EXPECT_EQ(taken.events, (Names{R"({"seq":1})", R"({"seq":2})", R"({"seq":3})"}));
    EXPECT_EQ(taken.damaged, 0u);
    EXPECT_EQ(taken.problem, "");
    // Taking the spool removes its file, so the same events cannot be taken twice.
    EXPECT_FALSE(std::filesystem::exists(spool())) << "taken once: not sent again at the next start";
    EXPECT_TRUE(takeSpool(folderPath()).events.empty());
}

TEST_F(PublishSpool, DamagedAndPartialLinesAreGivenUpAndTheFileKept)
{
    // The lines are a good one, one of control bytes and text, an empty one, one ending in CR LF,
    // a good one, and a last one cut off with no LF.
    const std::string bytes = "{\"seq\":1}\n\x01\x02garbage\n\n{\"seq\":2}\r\n{\"seq\":3}\n{\"seq\":4,\"mess";
    writeBytes(spool().string(), bytes);
    const SpoolTaken taken = takeSpool(folderPath());
    // Only the two whole, clean lines come back. The empty line is skipped without being counted
    // as damaged.
    EXPECT_EQ(taken.events, (Names{R"({"seq":1})", R"({"seq":3})"}));
    EXPECT_EQ(taken.damaged, 3u) << "the garbage, the line with a CR and the cut last line";
    EXPECT_FALSE(std::filesystem::exists(spool()));
    // A damaged spool is not lost: its bytes move whole to the same name with .damaged appended,
    // and the spool file itself is gone.
    EXPECT_EQ(readBytes(spool().string() + ".damaged"), bytes);

    // Appending after a damaged file keeps only its whole lines, and counts the rest.
    writeBytes(spool().string(), "{\"seq\":1}\n{\"cut");
    // notKept is 1 for the old file's cut tail, not for the new event, which is written after the
    // last whole line.
    const SpoolKept kept = keepInSpool(folderPath(), {R"({"seq":2})"});
    EXPECT_EQ(kept.kept, 1u);
    EXPECT_EQ(kept.notKept, 1u);
    EXPECT_EQ(readBytes(spool().string()), "{\"seq\":1}\n{\"seq\":2}\n");
}

TEST_F(PublishSpool, EventsThatCannotBeWrittenAreCounted)
{
    const auto readOnly = folder.path() / "read-only";
    std::filesystem::create_directory(readOnly);
    // With only owner read and execute, the folder can be listed, but an unprivileged user can
    // make no file in it.
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_TRUE(test::passesAsUnprivilegedUser(folder.path(), [&] {
        // Neither event can be written, so both are counted as not kept, and the problem names the
        // spool file.
        const SpoolKept kept = keepInSpool(readOnly.string(), {R"({"seq":1})", R"({"seq":2})"});
        EXPECT_EQ(kept.kept, 0u);
        EXPECT_EQ(kept.notKept, 2u);
        EXPECT_NE(kept.problem.find(kPublishSpoolFile), std::string::npos) << kept.problem;
    }));
    // Write permission is given back once the check has run.
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_all);
}

// --- JSON strings ------------------------------------------------------------------

TEST(PublishJsonString, EscapesAndRepairsWhatItIsGiven)
{
    struct Case {
        const char* name;
        std::string in, out;
    };
    const Case cases[] = {
        {"plain", "Oven A", "\"Oven A\""},
        {"quote and backslash", "say \"hi\" C:\\x", "\"say \\\"hi\\\" C:\\\\x\""},
        {"control characters", std::string("a\nb\tc\x01\x1f\x7f", 8) + '\0' + "z",
         "\"a\\u000ab\\u0009c\\u0001\\u001f\\u007f\\u0000z\""},
        {"valid UTF-8 kept", "\xC3\xA9 \xE7\x82\x89 \xF0\x9F\x94\xA5", "\"\xC3\xA9 \xE7\x82\x89 \xF0\x9F\x94\xA5\""},
        {"lone continuation byte", "a\x80z", "\"a" + kReplacement + "z\""},
        {"truncated sequence", "a\xE7\x82z", "\"a" + kReplacement + kReplacement + "z\""},
        {"truncated at the end", "a\xF0\x9F\x94", "\"a" + kReplacement + kReplacement + kReplacement + "\""},
        {"overlong NUL", "a\xC0\x80z", "\"a" + kReplacement + kReplacement + "z\""},
        {"overlong slash", "\xE0\x80\xAF", "\"" + kReplacement + kReplacement + kReplacement + "\""},
        {"surrogate", "\xED\xA0\x80", "\"" + kReplacement + kReplacement + kReplacement + "\""},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "\"" + kReplacement + kReplacement + kReplacement + kReplacement + "\""},
        {"Latin-1 byte", "caf\xE9", "\"caf" + kReplacement + "\""},
        {"empty", "", "\"\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string json = jsonString(c.in);
        EXPECT_EQ(json, c.out);
        // A strict reader takes it, and reads back what was meant.
        const auto value = JsonReader(json).document();
        ASSERT_TRUE(value.has_value()) << json;
        EXPECT_EQ(value->type, Json::Type::String);
        EXPECT_TRUE(validUtf8(value->text));
        // Only input that was valid UTF-8 must read back unchanged. Repaired input is checked only
        // for being well formed.
        if (validUtf8(c.in)) {
            EXPECT_EQ(value->text, c.in);
        }
    }
}

// --- A unit's monitor ---------------------------------------------------------------

class PublishUnitPayload : public ::testing::Test {
protected:
    PublishUnitPayload()
    {
        // Names with quotes, a backslash, a tab and a byte that is not valid UTF-8 test the
        // escaping and the repair in each payload that carries them.
        state.names[2].unit = "Kiln \"B\"\\2";
        state.names[2].timeSignal[0] = "Fan\tmain";
        state.names[2].timeSignal[7] = "Door \xC3\xA9\xFF";
        state.types[2].InputType = 6; // a tenths input: PV and SV with one decimal
    }
    DeviceRow& row() { return state.devices[2]; }
    // Builds unit 2's payload at kNow and parses it with the strict reader.
    Json payload() { return parsed(unitPayload(state, 2, kNow)); }

    static constexpr LocalDateTime kNow{2026, 12, 13, 22, 30, 1};
    ProgramState state;
};

// These are the payload's fields in the order they must be written. From index 5, valuesTime,
// onward they hold values, and they are null when there are none.
const Names kUnitFields = {"unit",     "name", "time", "failed", "read",    "valuesTime",
                           "pv",       "sv",   "mv1",  "mv2",    "pattern", "step",
                           "stepTime", "mode", "run",  "status", "alarms",  "timeSignals"};

TEST_F(PublishUnitPayload, AUnitNeverReadHasNoValues)
{
    // A unit never read gives null for every value, whatever the row holds. read is false, and
    // time is kNow in ISO form.
    row().NeverRead = true;
    row().PV = 1234; // the start's values are not the unit's
    const Json j = payload();
    EXPECT_EQ(j.names(), kUnitFields);
    EXPECT_EQ(j["unit"], 2);
    EXPECT_EQ(j["name"], "Kiln \"B\"\\2");
    EXPECT_EQ(j["time"], "2026-12-13T22:30:01");
    EXPECT_EQ(j["read"], false);
    EXPECT_EQ(j["failed"], false);
    for (size_t i = 5; i < kUnitFields.size(); ++i)
        EXPECT_TRUE(j[kUnitFields[i]].isNull()) << kUnitFields[i];

    row().CommFailed = true;
    EXPECT_EQ(payload()["failed"], true);
    // A unit number out of range, above or below, gives an empty payload rather than JSON.
    EXPECT_EQ(unitPayload(state, 32, kNow), "");
    EXPECT_EQ(unitPayload(state, -1, kNow), "");
}

TEST_F(PublishUnitPayload, AReadUnitHasTheMonitorsTextsAndRawValues)
{
    // With the tenths input, 1234 shows as 123.4 and -50 as -5.0. The outputs show one decimal
    // too, so 455 shows as 45.5. The step time 125 shows as 02:05, since 125 = 2 × 60 + 5.
    row().PV = 1234;
    row().SV = -50;
    row().MV1 = 455;
    row().MV2 = 1000;
    row().StepTime = 125;
    row().PatternStep = (3 << 4) | 2; // step 3 of pattern 2
    row().RunPattern = 5;
    row().Status = StatusBit::ProgramMode | StatusBit::Running;
    row().AlarmBits = static_cast<int16_t>(0x8000 | (1 << AlarmBit::Alarm1) | (1 << AlarmBit::OverScale));
    row().TimeSignalBits = static_cast<int16_t>(0x81); // time signals 1 and 8
    const Json j = payload();
    EXPECT_EQ(j.names(), kUnitFields);
    EXPECT_EQ(j["read"], true);
    EXPECT_EQ(j["failed"], false);
    EXPECT_EQ(j["valuesTime"], "2026-12-13T22:30:01");

    struct Shown {
        const char* field;
        const char* text;
        int raw;
    };
    // Each shown value is an object holding the text and the raw number. For PatternStep, the
    // pattern comes from the low four bits and the step from the next four.
    const Shown shown[] = {
        {"pv", "123.4", 1234}, {"sv", "-5.0", -50}, {"mv1", "45.5", 455},       {"mv2", "100.0", 1000},
        {"pattern", "2", 2},   {"step", "3", 3},    {"stepTime", "02:05", 125},
    };
    for (const auto& s : shown) {
        SCOPED_TRACE(s.field);
        EXPECT_EQ(j[s.field].names(), (Names{"text", "raw"}));
        EXPECT_EQ(j[s.field]["text"], s.text);
        EXPECT_EQ(j[s.field]["raw"], s.raw);
    }
    EXPECT_EQ(j["mode"], "PROGRAM");
    EXPECT_EQ(j["run"], "RUN");
    EXPECT_EQ(j["status"]["raw"], 9);
    EXPECT_EQ(j["alarms"]["raw"], 0x8084); // the word as the unit sent it, not negative
    EXPECT_EQ(j["timeSignals"]["raw"], 0x81);

    // Stopped at a step's end: the chosen pattern and a time of 00:00 are shown,
    // the raw time stays what the unit sent.
    row().Status = StatusBit::StepMark;
    // failed and read are separate: a unit that was read keeps read true when it fails later.
    row().CommFailed = true;
    const Json stopped = payload();
    EXPECT_EQ(stopped["failed"], true);
    EXPECT_EQ(stopped["read"], true);
    EXPECT_EQ(stopped["pattern"]["text"], "5");
    EXPECT_EQ(stopped["stepTime"]["text"], "00:00");
    EXPECT_EQ(stopped["stepTime"]["raw"], 125);
    EXPECT_EQ(stopped["mode"], "FIX MODE");
    EXPECT_EQ(stopped["run"], "STOP");
}

// Values read earlier are told with their own time, whatever the row holds now.
TEST_F(PublishUnitPayload, ValuesGivenCarryTheTimeTheyWereRead)
{
    row().PV = 1234;
    const LocalDateTime readAt{2026, 12, 13, 22, 0, 0};
    // unitValuesJson captures the row's values as they are now and pairs them with the time they
    // were read. Changing the row afterwards must not change what is published from them.
    const UnitValues before{unitValuesJson(state, 2), readAt};
    row().PV = 999; // not what was read then

    // Given stored values, a failed unit's payload uses them and takes their time as valuesTime,
    // while time stays the moment of publishing.
    const Json failed = parsed(unitPayload(state, 2, kNow, true, &before));
    EXPECT_EQ(failed.names(), kUnitFields);
    EXPECT_EQ(failed["failed"], true);
    EXPECT_EQ(failed["time"], "2026-12-13T22:30:01");
    EXPECT_EQ(failed["valuesTime"], "2026-12-13T22:00:00");
    EXPECT_EQ(failed["pv"]["raw"], 1234);

    // No values known: nulls, though the unit was read once.
    const Json none = parsed(unitPayload(state, 2, kNow, true, nullptr));
    EXPECT_EQ(none.names(), kUnitFields);
    EXPECT_EQ(none["read"], true);
    for (size_t i = 5; i < kUnitFields.size(); ++i)
        EXPECT_TRUE(none[kUnitFields[i]].isNull()) << kUnitFields[i];
}

TEST_F(PublishUnitPayload, EachBitHasItsOwnMeaning)
{
    struct Bit {
        const char* word; // status, alarms or timeSignals
        int16_t value;
        const char* flag;
    };
    // clang-format off
    const Bit bits[] = {
        {"status", StatusBit::ProgramMode, "programMode"}, {"status", StatusBit::Manual, "manual"},
        {"status", StatusBit::AutoTuning, "autoTuning"},   {"status", StatusBit::Running, "running"},
        {"status", StatusBit::Holding, "holding"},         {"status", StatusBit::StepMark, "stepEnd"},
        {"alarms", 1 << AlarmBit::Output1, "output1"},     {"alarms", 1 << AlarmBit::Output2, "output2"},
        {"alarms", 1 << AlarmBit::Alarm1, "alarm1"},       {"alarms", 1 << AlarmBit::Alarm2, "alarm2"},
        {"alarms", 1 << AlarmBit::Alarm3, "alarm3"},       {"alarms", 1 << AlarmBit::Alarm4, "alarm4"},
        {"alarms", 1 << AlarmBit::LoopBreak, "loopBreak"}, {"alarms", 1 << AlarmBit::OverScale, "overScale"},
        {"alarms", 1 << AlarmBit::UnderScale, "underScale"},
        {"timeSignals", 1 << 0, "ts1"}, {"timeSignals", 1 << 1, "ts2"}, {"timeSignals", 1 << 2, "ts3"},
        {"timeSignals", 1 << 3, "ts4"}, {"timeSignals", 1 << 4, "ts5"}, {"timeSignals", 1 << 5, "ts6"},
        {"timeSignals", 1 << 6, "ts7"}, {"timeSignals", static_cast<int16_t>(1 << 7), "ts8"},
    };
    // clang-format on
    for (const auto& bit : bits) {
        SCOPED_TRACE(bit.flag);
        // The row is cleared for each bit, so only the one under test is set.
        row() = {};
        // The conditional below picks which int16_t field of the row to set, and the assignment
        // goes to that field.
        const std::string word = bit.word;
        (word == "status" ? row().Status : word == "alarms" ? row().AlarmBits : row().TimeSignalBits) = bit.value;
        const Json j = payload();
        // Exactly the one flag is set, in all three words.
        for (const char* w : {"status", "alarms", "timeSignals"}) {
            // Every flag but raw is checked, so a bit that set two flags, or the wrong one, shows
            // as a failure. Time signal flags are objects with on and name, while the other flags
            // are plain booleans.
            const Json& flags = j[w];
            for (const auto& [name, value] : flags.fields) {
                if (name == "raw")
                    continue;
                const bool expected = name == bit.flag;
                if (std::string(w) == "timeSignals")
                    EXPECT_EQ(value["on"], expected) << w << "." << name;
                else
                    EXPECT_EQ(value, expected) << w << "." << name;
            }
        }
    }
    // Every time signal carries its name, whatever its state.
    const Json j = payload();
    // The unnamed ts2 gives an empty string, and the byte that is not UTF-8 in ts8's name comes
    // out as U+FFFD.
    EXPECT_EQ(j["timeSignals"]["ts1"]["name"], "Fan\tmain");
    EXPECT_EQ(j["timeSignals"]["ts2"]["name"], "");
    EXPECT_EQ(j["timeSignals"]["ts8"]["name"], "Door \xC3\xA9" + kReplacement);
}

// --- History entries as events --------------------------------------------------

class PublishEvents : public ::testing::Test {
protected:
    PublishEvents()
    {
        std::setlocale(LC_ALL, "C");
        std::filesystem::create_directory("History");
        // The fake clock is set before the history file is made and before any event, so every
        // entry's time is known.
        host.clock.set(2026, 12, 12, 21, 7, 5);
        state.names[4].unit = "Zone 5";
        createHistoryFile(state, host.host, folder.path().string());
    }
    std::vector<std::string> fileEvents() const
    {
        // The first two lines of the file are left out, and the rest hold one event per line.
        // std::min keeps a shorter file from running past its end.
        const auto all = test::crlfLines(readBytes(state.history.HistoryFileName));
        return {all.begin() + std::min<size_t>(2, all.size()), all.end()};
    }
    // Runs AlarmChk on unit 4 with the given bits, collecting what it records.
    std::vector<HistoryEntry> check(int16_t alarmBits, int16_t timeSignalBits)
    {
        // AlarmChk compares these bits with what it last saw on unit 4 and hands each change to
        // the callback. A bit that stays on gives no new entry.
        state.devices[4].AlarmBits = alarmBits;
        state.devices[4].TimeSignalBits = timeSignalBits;
        std::vector<HistoryEntry> entries;
        AlarmChk(state, host.host, 4, [&](const HistoryEntry& e) { entries.push_back(e); });
        return entries;
    }

    TempFolder folder{"publish-events"};
    test::FakeHost host;
    ProgramState state;
};

TEST_F(PublishEvents, EachRecordedEntryIsTheRingRowAndTheFileLine)
{
    // Alarm1 and time signal 8 come on at 21:07:05, which gives two entries in that order.
    const auto on = check(1 << AlarmBit::Alarm1, static_cast<int16_t>(1 << 7));
    ASSERT_EQ(on.size(), 2u);
    EXPECT_EQ(on[0].eventName, "Alarm1");
    EXPECT_EQ(on[1].eventName, "TS8");
    host.clock.set(2026, 12, 12, 21, 8, 0);
    // At 21:08:00 Alarm1 goes off while time signal 8 stays on, so only the off entry is recorded.
    const auto off = check(0, static_cast<int16_t>(1 << 7));
    ASSERT_EQ(off.size(), 1u);

    std::vector<HistoryEntry> all = on;
    all.push_back(off[0]);
    const bool states[] = {true, true, false};
    const auto lines = fileEvents();
    ASSERT_EQ(lines.size(), all.size());
    // Each entry must match three things: the ring row at the same index, the file's line with its
    // three fields quoted, and the clock at the time it was checked.
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(i);
        const HistoryEntry& e = all[i];
        EXPECT_EQ(e.unit, 4);
        EXPECT_EQ(e.on, states[i]);
        EXPECT_EQ(e.message, eventMessage(e.eventName, e.on));
        EXPECT_EQ(state.history.rows[i], (std::array<std::string, 4>{e.date, e.time, e.channel, e.message}));
        EXPECT_EQ(lines[i], "\"" + e.time + "\",\"" + e.channel + "\",\"" + e.message + "\"");
        EXPECT_EQ(isoLocalTime(e.when), i < 2 ? "2026-12-12T21:07:05" : "2026-12-12T21:08:00");
    }
    EXPECT_EQ(all[2].message, "Alarm 1(P.END) was turned off.");
    EXPECT_EQ(all[0].channel, "Zone 5");

    // eventPayload adds the sequence number and the run text it is given. date and time are the
    // ring row's texts, and timestamp is the entry's ISO time.
    const Json j = parsed(eventPayload(all[1], 7, "2026-12-12T20:59:58"));
    EXPECT_EQ(j.names(),
              (Names{"seq", "run", "unit", "channel", "event", "state", "date", "time", "message", "timestamp"}));
    EXPECT_EQ(j["seq"], 7);
    EXPECT_EQ(j["run"], "2026-12-12T20:59:58");
    EXPECT_EQ(j["unit"], 4);
    EXPECT_EQ(j["channel"], "Zone 5");
    EXPECT_EQ(j["event"], "TS8");
    EXPECT_EQ(j["state"], "on");
    EXPECT_EQ(j["date"], state.history.rows[1][0]);
    EXPECT_EQ(j["time"], state.history.rows[1][1]);
    EXPECT_EQ(j["message"], "Time signal 8 was turned on.");
    EXPECT_EQ(j["timestamp"], "2026-12-12T21:07:05");
    // An entry for a bit turned off publishes state "off".
    EXPECT_EQ(parsed(eventPayload(all[2], 8, "r"))["state"], "off");
}

TEST_F(PublishEvents, AnEntryTheFileCouldNotTakeIsStillTold)
{
    std::filesystem::remove(state.history.HistoryFileName);
    // A directory where the history file should be makes the file write fail.
    std::filesystem::create_directory(state.history.HistoryFileName); // cannot be written as a file
    state.names[4].unit = "Ofen \"S\xC3\xBC"
                          "d\"";
    // The entry still reaches the callback with its message, and one notice tells of the failed
    // write. A name with quotes and non-ASCII bytes still reads back equal from the event payload.
    const auto entries = check(1 << AlarmBit::LoopBreak, 0);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "Loop break alarm was turned on.");
    EXPECT_EQ(host.prompter.notices.size(), 1u);
    EXPECT_EQ(parsed(eventPayload(entries[0], 1, "r"))["channel"], state.names[4].unit);
}

// --- The line and the program ----------------------------------------------------

TEST(PublishLinePayload, SaysOpenLostOrReopening)
{
    struct Case {
        LineStatus status;
        bool lost;
        const char* state;
    };
    // Up is "open" whether or not lost is set. Lost with lost set is "lost", while Lost without
    // it, and NotOpened, both give "reopening".
    const Case cases[] = {
        {LineStatus::Up, false, "open"},
        {LineStatus::Up, true, "open"},
        {LineStatus::Lost, true, "lost"},
        {LineStatus::Lost, false, "reopening"},
        {LineStatus::NotOpened, false, "reopening"},
    };
    const LocalDateTime now{2026, 1, 2, 3, 4, 5};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        // A line that is up carries no reason. The others carry a reason with quotes in it, which
        // tests the escaping.
        LineState line{c.status, "COM2", c.status == LineStatus::Up ? "" : "device \"gone\""};
        const Json j = parsed(linePayload(line, c.lost, "COM1", now));
        EXPECT_EQ(j.names(), (Names{"state", "port", "reason", "text", "time"}));
        EXPECT_EQ(j["state"], c.state);
        EXPECT_EQ(j["port"], "COM2");
        EXPECT_EQ(j["reason"], line.Reason);
        EXPECT_EQ(j["text"], lineStateText(line));
        EXPECT_EQ(j["time"], "2026-01-02T03:04:05");
    }
    // A line not named yet goes by the program's port.
    EXPECT_EQ(parsed(linePayload(LineState{}, false, "COM1", now))["port"], "COM1");

    // The status payload is compared as exact text, so its field order is fixed too.
    EXPECT_EQ(statusPayload("offline", "COM3", now),
              R"({"state":"offline","port":"COM3","since":"2026-01-02T03:04:05"})");
}

// --- The broker's state as the status bar shows it ------------------------------------

TEST(PublishBrokerStatus, TextAndAlarm)
{
    struct Case {
        BrokerStatus status;
        const char* text;
        bool alarming;
    };
    // at() makes a status in one state for a fixed broker address. with() copies a status, applies
    // one change and returns the copy, so each table row is one expression.
    const auto at = [](BrokerState state) {
        BrokerStatus s;
        s.state = state;
        s.broker = "10.0.0.7:1883";
        return s;
    };
    const auto with = [](BrokerStatus s, auto change) {
        change(s);
        return s;
    };
    // clang-format off
    const Case cases[] = {
        {BrokerStatus{}, "", false},
        {at(BrokerState::Connecting), "Broker 10.0.0.7:1883: connecting", false},
        {at(BrokerState::Connected), "Broker 10.0.0.7:1883: connected", false},
        {with(at(BrokerState::Connected), [](BrokerStatus& s) { s.waiting = 12; }),
         "Broker 10.0.0.7:1883: connected, 12 waiting", false},
        // Values given up are replaced by newer ones; events given up are lost.
        {with(at(BrokerState::Connected), [](BrokerStatus& s) { s.droppedValues = 3; }),
         "Broker 10.0.0.7:1883: connected, 3 values and 0 events given up", false},
        {with(at(BrokerState::Connected), [](BrokerStatus& s) { s.droppedEvents = 2; }),
         "Broker 10.0.0.7:1883: connected, 0 values and 2 events given up", true},
        {with(at(BrokerState::Lost), [](BrokerStatus& s) { s.reason = "Connection refused"; s.retrying = true; s.retrySeconds = 4; s.waiting = 7; }),
         "Broker 10.0.0.7:1883: not connected (Connection refused) \u2014 trying again in 4 s, 7 waiting", true},
        {with(at(BrokerState::Lost), [](BrokerStatus& s) { s.reason = "timed out"; s.retrying = true; }),
         "Broker 10.0.0.7:1883: not connected (timed out) \u2014 trying again", true},
        {with(at(BrokerState::Refused), [](BrokerStatus& s) { s.reason = "not authorised"; s.retrying = true; s.retrySeconds = 30; s.droppedValues = 5; s.droppedEvents = 1; }),
         "Broker 10.0.0.7:1883: refused (not authorised) \u2014 trying again in 30 s, 5 values and 1 events given up", true},
        {with(at(BrokerState::Refused), [](BrokerStatus& s) { s.reason = "TLS with ca.pem: bad file"; }),
         "Broker 10.0.0.7:1883: refused (TLS with ca.pem: bad file)", true},
        {at(BrokerState::Stopped), "Broker 10.0.0.7:1883: stopped", false},
        // What was given up stays told after the end and while publishing is off.
        {with(at(BrokerState::Stopped), [](BrokerStatus& s) { s.droppedEvents = 1; }),
         "Broker 10.0.0.7:1883: stopped, 0 values and 1 events given up", true},
        {with(BrokerStatus{}, [](BrokerStatus& s) { s.droppedValues = 4; }),
         "Publishing off, 4 values and 0 events given up", false},
    };
    // clang-format on
    for (const auto& c : cases) {
        // The rows show the rules. The default status gives empty text. Counts of waiting and
        // given-up messages follow a comma, a reason goes in parentheses, and a retry follows a
        // dash, with its seconds when known. A status alarms when lost or refused, or when any
        // event was given up, but values given up alone do not alarm.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(brokerStatusText(c.status), c.text);
        EXPECT_EQ(brokerStatusAlarming(c.status), c.alarming);
    }
}

} // namespace
