/*
 * Moves spooled event payloads between memory and the single spool file in the program folder.
 * Both paths read through split, which keeps only lines shaped like one JSON object and counts the
 * rest as damaged. takeSpool reads and removes the file, so its events are handed out once.
 * keepInSpool rebuilds the file from its usable old lines plus the new events and replaces it
 * whole.
 */
#include "monitor/publish_spool.h"

#include "platform/binary_file.h"
#include "platform/damaged_copy.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>

namespace vantrel {

namespace {

std::string spoolPath(const std::string& programFolder)
{
    return (std::filesystem::path(programFolder) / kPublishSpoolFile).string();
}

// A payload as this program makes them: one object, no line break, no NUL.
bool usableLine(std::string_view line)
{
    // Only the shape is checked, not JSON syntax: "{x}" passes, while a line holding a carriage
    // return or NUL fails.
    return line.size() >= 2 && line.front() == '{' && line.back() == '}' &&
           line.find_first_of(std::string_view("\r\0", 2)) == std::string_view::npos;
}

struct SpoolLines {
    std::vector<std::string> lines;
    uint64_t damaged = 0;
};

// For "{a}\n\n{b" this yields the line "{a}" and one damaged count. The blank line is skipped
// without counting, and the unterminated tail ends the scan.
SpoolLines split(const std::string& bytes)
{
    SpoolLines out;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t end = bytes.find('\n', at);
        if (end == std::string::npos) { // cut short: never a whole line
            ++out.damaged;
            break;
        }
        const std::string_view line(bytes.data() + at, end - at);
        if (usableLine(line))
            out.lines.emplace_back(line);
        else if (!line.empty())
            ++out.damaged;
        at = end + 1;
    }
    return out;
}

} // namespace

SpoolTaken takeSpool(const std::string& programFolder)
{
    SpoolTaken taken;
    const std::string path = spoolPath(programFolder);
    // No file is the ordinary case and gives no events and no problem.
    if (!fileExists(path))
        return taken;
    const std::optional<std::string> bytes = readWholeFile(path);
    if (!bytes) {
        taken.problem = path + ": " + std::strerror(errno);
        return taken;
    }
    SpoolLines lines = split(*bytes);
    taken.events = std::move(lines.lines);
    taken.damaged = lines.damaged;
    // The copy is made before the file is removed, so the damaged bytes remain for inspection.
    if (taken.damaged > 0)
        keepDamagedCopy(path, bytes, 0600);
    std::error_code error;
    // remove returns false without an error when the file is already gone; only a real error
    // counts here.
    if (!std::filesystem::remove(path, error) && error) {
        // Left in place it would be sent again at the next start: better not at all.
        taken.problem = path + ": " + error.message();
        // Every event that was read is counted as given up, along with the damaged lines.
        taken.damaged += taken.events.size();
        taken.events.clear();
    }
    return taken;
}

SpoolKept keepInSpool(const std::string& programFolder, const std::vector<std::string>& events)
{
    SpoolKept result;
    // With nothing new, an existing file is left exactly as it is, damaged lines included.
    if (events.empty())
        return result;
    const std::string path = spoolPath(programFolder);
    std::string bytes;
    if (fileExists(path)) {
        // Old lines pass through split again, so damaged ones drop out of the rewritten file and
        // count as not kept. A file that cannot be read contributes no lines.
        const SpoolLines before = split(readWholeFile(path).value_or(""));
        for (const std::string& line : before.lines)
            bytes += line + "\n";
        result.notKept += before.damaged;
    }
    for (const std::string& event : events) {
        if (!usableLine(event)) {
            ++result.notKept;
            continue;
        }
        bytes += event + "\n";
        ++result.kept;
    }
    // If the write fails, none of the new events count as kept. The old lines are not counted
    // either way.
    if (!writeFileAtomically(path, bytes, 0600)) {
        result.problem = path + ": " + std::strerror(errno);
        result.notKept += result.kept;
        result.kept = 0;
    }
    return result;
}

} // namespace vantrel
