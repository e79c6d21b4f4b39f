// Settings data files: the exact text of both kinds, load and save through the
// dialogs, and loads that must leave the store as it was.
#include "settings/setting_files.h"

#include "../fakes/fake_host.h"
#include "core/setting_defaults.h"
#include "file_bytes.h"
#include "store_walk.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace vantrel;
using namespace vantrel::test;

namespace {

// Splits text at each CR LF and keeps the CR LF on its line, so joining the pieces rebuilds the
// text exactly; a tail without CR LF becomes the last piece, and empty text gives no lines.
// Example: "a\r\nb" gives "a\r\n" and "b".
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        // The + 2 keeps the terminator inside the line, which replaceLine and firstLines rely on
        // to rebuild files byte for byte.
        lines.push_back(text.substr(start, end - start + 2));
        start = end + 2;
    }
    return lines;
}

// The caller must keep from + count within lines; the iterators are not checked.
std::vector<std::string> slice(const std::vector<std::string>& lines, std::size_t from, std::size_t count)
{
    return {lines.begin() + from, lines.begin() + from + count};
}

} // namespace

TEST(SettingFileLine, SpaceBeforeNonNegativeAndAfterEvery)
{
    // A non-negative value gets a leading space where a negative one has its minus sign, and every
    // value gets a trailing space before CR LF.
    const struct {
        int16_t value;
        const char* line;
    } cases[] = {{0, " 0 \r\n"}, {7, " 7 \r\n"}, {-1, "-1 \r\n"}, {32767, " 32767 \r\n"}, {-32768, "-32768 \r\n"}};
    for (const auto& c : cases)
        EXPECT_EQ(settingFileLine(c.value), c.line) << c.value;
}

TEST(SettingFileText, OneUnitLayout)
{
    // Only a few fields get marks; the rest keep their default, written as " 0 ".
    UnitSettings u;
    u.pattern[0].step[0].StepSV = -15;
    u.pattern[0].step[0].Tm = 125;
    u.pattern[0].step[0].Ts[7] = 15;
    u.pattern[0].step[0].Obk = 9;
    u.pattern[0].Rep = 3;
    u.pattern[0].Chain = 1;
    // Fifteen block values, one per line, with the block's two tsblock time signals written right
    // after them.
    u.block[0] = {25, 200, 50, 50, 10, 4, -30, 31, 32, 33, 100, -5, 105, 0, 7};
    u.tsblock[0] = {61, 62};
    u.block[9].Orat = 99;
    u.tsblock[9] = {91, 92};
    u.tsblock[10] = {101, 102};
    u.tsblock[15] = {5999, 1439};
    u.other.Al3f = 1;
    u.other.Ctim = 8;
    u.fixed.FSv = -200;
    u.fixed.FOrat = 100;

    const std::string text = oneUnitFileText(u);
    const auto lines = linesOf(text);
    ASSERT_EQ(lines.size(), 1843u);
    EXPECT_EQ(text.size(), [&] {
        std::size_t n = 0;
        for (const auto& l : lines)
            n += l.size();
        return n;
    }()) << "every line ends in CR LF";

    // Step 0 of pattern 0, with the pattern's Rep and Chain after it.
    EXPECT_EQ(slice(lines, 0, 16),
              (std::vector<std::string>{"-15 \r\n", " 125 \r\n", " 0 \r\n", " 0 \r\n", " 0 \r\n", " 0 \r\n", " 0 \r\n",
                                        " 0 \r\n", " 0 \r\n", " 0 \r\n", " 15 \r\n", " 0 \r\n", " 0 \r\n", " 9 \r\n",
                                        " 3 \r\n", " 1 \r\n"}));
    // Rep and Chain again at the end of step 9 of pattern 0.
    EXPECT_EQ(slice(lines, 158, 2), (std::vector<std::string>{" 3 \r\n", " 1 \r\n"}));
    // Block 0 and time-signal block 0 open the block section.
    EXPECT_EQ(slice(lines, 1600, 17),
              (std::vector<std::string>{" 25 \r\n", " 200 \r\n", " 50 \r\n", " 50 \r\n", " 10 \r\n", " 4 \r\n",
                                        "-30 \r\n", " 31 \r\n", " 32 \r\n", " 33 \r\n", " 100 \r\n", "-5 \r\n",
                                        " 105 \r\n", " 0 \r\n", " 7 \r\n", " 61 \r\n", " 62 \r\n"}));
    // Block 9 ends with Orat, Tsoff, Tson; blocks 10..15 carry only their time signals.
    EXPECT_EQ(slice(lines, 1600 + 9 * 17 + 14, 5),
              (std::vector<std::string>{" 99 \r\n", " 91 \r\n", " 92 \r\n", " 101 \r\n", " 102 \r\n"}));
    // Blocks 0..9 take 17 lines each (170) and blocks 10..15 take two each, so tsblock 15 is at
    // 1770 + 10 = 1780 and the other section opens with Al3f at 1782.
    EXPECT_EQ(slice(lines, 1780, 3), (std::vector<std::string>{" 5999 \r\n", " 1439 \r\n", " 1 \r\n"})); // ..Al3f
    EXPECT_EQ(lines[1827], " 8 \r\n");   // Ctim closes the other section
    EXPECT_EQ(lines[1828], "-200 \r\n"); // FSv
    EXPECT_EQ(lines[1842], " 100 \r\n"); // FOrat
}

TEST(SettingFileText, EveryFieldInFileOrder)
{
    UnitSettings u;
    fillDistinct(u, 11);
    // A one-unit file holds the unit's fields in the hand-built order, one line each.
    EXPECT_EQ(oneUnitFileText(u), textOf(values(handUnitOrder(u))));

    auto store = std::make_unique<SettingStore>();
    fillDistinct(*store, 5);
    std::string expected;
    // An all-units file writes each section for all 32 units before the next section, and fixed
    // sections only for as many units as the count passed, here 4.
    for (int u2 = 0; u2 < kMaxUnits; ++u2)
        expected += textOf(values(handPatternSection(store->unit[u2])));
    for (int u2 = 0; u2 < kMaxUnits; ++u2)
        expected += textOf(values(handBlockSection(store->unit[u2])));
    for (int u2 = 0; u2 < kMaxUnits; ++u2)
        expected += textOf(values(handOtherSection(store->unit[u2])));
    for (int u2 = 0; u2 < 4; ++u2)
        expected += textOf(values(handFixedSection(store->unit[u2])));
    const std::string text = allUnitsFileText(*store, 4);
    EXPECT_EQ(text, expected);
    // The first three sections take 1828 lines per unit, 32 * 1828 = 58496, plus 15 per fixed
    // section.
    EXPECT_EQ(linesOf(text).size(), 32u * 1828 + 4 * 15);
}

TEST(SettingFileValues, ReaderIgnoresSpacesAndTakesEitherLineEnd)
{
    const struct {
        const char* text;
        std::vector<int16_t> values;
    } accepted[] = {
        {" 1 \r\n-2 \r\n", {1, -2}},
        {"1\n-2\n", {1, -2}},
        {"  3\t\r\n+4", {3, 4}},
        {"-32768 \r\n 32767 \r\n", {-32768, 32767}},
        {"", {}},
    };
    // Spaces and tabs around a number are ignored, LF works like CR LF, a leading plus is taken,
    // the last line needs no line end, and empty text gives an empty list rather than a failure.
    for (const auto& c : accepted) {
        const auto values = parseSettingValues(c.text);
        ASSERT_TRUE(values) << c.text;
        EXPECT_EQ(*values, c.values) << c.text;
    }
    // Refused: blank or whitespace-only lines, words, decimals, two numbers on one line, values
    // beyond 16 bits, hex, a doubled sign and a lone sign.
    for (const char* refused : {" 1 \r\n\r\n 2 \r\n", "abc\r\n", " 1.5 \r\n", " 12 34 \r\n", " 32768 \r\n",
                                "-32769\r\n", " 1 \r\n \r\n", "0x10\r\n", "--1\r\n", "+\r\n"})
        EXPECT_FALSE(parseSettingValues(refused)) << refused;
}

TEST(SettingFileValues, UnitCountFromAnAllUnitsFilesLength)
{
    // The count is what lies past the 58496 section lines, divided by 15: 58496 + 45 gives 3.
    EXPECT_EQ(allUnitsFileUnitCount(58496 + 15), 1);
    EXPECT_EQ(allUnitsFileUnitCount(58496 + 3 * 15), 3);
    EXPECT_EQ(allUnitsFileUnitCount(58496 + 32 * 15), 32);
    // Refused: zero, a one-unit file's 1843, no fixed section, a remainder that is not a multiple
    // of 15, and 33 sections, one more than there are units.
    for (std::size_t count : {std::size_t{0}, std::size_t{1843}, std::size_t{58496}, std::size_t{58496 + 14},
                              std::size_t{58496 + 3 * 15 + 1}, std::size_t{58496 + 33 * 15}})
        EXPECT_FALSE(allUnitsFileUnitCount(count)) << count;
}

namespace {

// Each test gets its own temporary folder with a Setdata subfolder, where the save and open
// dialogs are pointed.
class SettingFilesTest : public ::testing::Test {
protected:
    test::TempFolder folder{"setting-files"};

    void SetUp() override
    {
        std::filesystem::create_directory(folder.path() / "Setdata");
        state = std::make_unique<ProgramState>();
    }

    SettingFiles files(ProgramState& s)
    {
        // A fresh SettingFiles per call, wired to the fake host; the last argument counts graph
        // redraws and redrawSettings counts setting redraws.
        SettingFiles made(s, host.host, folder.path().string(), [this] { ++graphRedraws; });
        made.redrawSettings = [this] { ++host.settingRedraws; };
        return made;
    }

    std::string setdata(const std::string& name) const { return (folder.path() / "Setdata" / name).string(); }

    // Saves `from` through the dialog under Setdata/name.
    void saveAs(ProgramState& from, SettingFileKind kind, int unit, const std::string& name)
    {
        // The queued path is the answer the fake save dialog gives, so the save goes to
        // Setdata/name.
        host.prompter.saveAnswers.push_back(setdata(name));
        ASSERT_EQ(files(from).save(kind, unit), SettingFileResult::Done);
    }

    SettingFileResult loadFrom(ProgramState& into, SettingFileKind kind, int unit, const std::string& path)
    {
        // Queues the path as the open dialog's answer before loading into the given unit of into.
        host.prompter.openAnswers.push_back(path);
        return files(into).load(kind, unit);
    }

    FakeHost host;
    std::unique_ptr<ProgramState> state;
    int graphRedraws = 0;
};

} // namespace

TEST_F(SettingFilesTest, OneUnitFileRoundTripIntoAnotherUnit)
{
    fillDistinct(state->settings, 1);
    saveAs(*state, SettingFileKind::OneUnit, 2, "unit2.dat");
    // The save dialog opens in Setdata and offers only .dat files.
    const FileDialogRequest& request = host.prompter.saveDialogs.at(0);
    EXPECT_EQ(request.folder, (folder.path() / "Setdata").string());
    EXPECT_EQ(request.filter, "*.dat(Data file)|*.dat");
    EXPECT_EQ(request.defaultExtension, "dat");
    // The file must hold unit 2's fields in the one-unit order, and the save asks for one settings
    // redraw.
    EXPECT_EQ(readBytes(setdata("unit2.dat")), textOf(values(handUnitOrder(state->settings.unit[2]))));
    EXPECT_EQ(host.settingRedraws, 1);

    std::vector<std::string> entries;
    for (const auto& e : std::filesystem::directory_iterator(folder.path() / "Setdata"))
        entries.push_back(e.path().filename().string());
    // The folder must hold only the saved file, with no temporary file beside it.
    EXPECT_EQ(entries, std::vector<std::string>{"unit2.dat"}) << "no temporary file left behind";

    auto target = std::make_unique<ProgramState>();
    fillDistinct(target->settings, 7);
    // Every unit is marked as received from its unit, so only the origin the load touches may
    // change; the visited mask must survive too.
    target->settings.Origin.fill(SettingOrigin::Unit);
    target->settings.UnitsVisitedMask = 0x3;
    auto expected = std::make_unique<SettingStore>(target->settings);
    ASSERT_EQ(loadFrom(*target, SettingFileKind::OneUnit, 5, setdata("unit2.dat")), SettingFileResult::Done);

    // Only unit 5 changes, values and origin; the other units are still their units', the visited marks kept.
    expected->unit[5] = state->settings.unit[2];
    // The loaded unit's origin becomes File, while every other origin stays Unit.
    expected->Origin[5] = SettingOrigin::File;
    EXPECT_EQ(dumpStore(target->settings), dumpStore(*expected));
    EXPECT_EQ(graphRedraws, 1);
    // Two setting redraws in all, one from the save and one from the load; the load also redraws
    // the graph once.
    EXPECT_EQ(host.settingRedraws, 2);
    // Distinct values lie far outside their limits: the one box names them, no file error.
    ASSERT_EQ(host.prompter.messages.size(), 1u);
    EXPECT_TRUE(host.prompter.messages[0].text.starts_with("The file was loaded. ")) << host.prompter.messages[0].text;
    EXPECT_EQ(host.prompter.openDialogs.at(0).folder, (folder.path() / "Setdata").string());

    // No unit chosen in the list: unit 0 takes the file.
    ASSERT_EQ(loadFrom(*target, SettingFileKind::OneUnit, -1, setdata("unit2.dat")), SettingFileResult::Done);
    EXPECT_EQ(dumpUnit(target->settings.unit[0]), dumpUnit(state->settings.unit[2]));
}

TEST_F(SettingFilesTest, AllUnitsFileRoundTrip)
{
    state->conditions.UnitCount = 32;
    fillDistinct(state->settings, 3);
    saveAs(*state, SettingFileKind::AllUnits, 0, "all.dat");
    const std::string bytes = readBytes(setdata("all.dat"));
    // An all-units file lies at or past the kind boundary, which is how loading tells the two
    // kinds apart.
    EXPECT_GE(bytes.size(), kSettingFileKindBoundary);
    // 32 units give 58496 section lines plus 32 fixed sections of 15 lines, 58976 lines in all.
    EXPECT_EQ(linesOf(bytes).size(), 32u * 1828 + 32 * 15);

    auto target = std::make_unique<ProgramState>();
    // Mixed origins before the load must all become File after it.
    target->settings.Origin[0] = SettingOrigin::Unit;
    target->settings.Origin[31] = SettingOrigin::Changed;
    ASSERT_EQ(loadFrom(*target, SettingFileKind::AllUnits, 0, setdata("all.dat")), SettingFileResult::Done);
    for (int u = 0; u < kMaxUnits; ++u) {
        EXPECT_EQ(dumpUnit(target->settings.unit[u]), dumpUnit(state->settings.unit[u])) << "unit " << u;
        EXPECT_EQ(target->settings.Origin[u], SettingOrigin::File) << "unit " << u;
    }
}

// The file has no header: the number of fixed-value sections it holds comes
// from its length, not from today's unit count.
TEST_F(SettingFilesTest, AllUnitsFileWrittenWithThreeUnitsLoadsWhileFiveAreConnected)
{
    state->conditions.UnitCount = 3;
    fillDistinct(state->settings, 3);
    saveAs(*state, SettingFileKind::AllUnits, 0, "three.dat");
    const auto lines = linesOf(readBytes(setdata("three.dat")));
    ASSERT_EQ(lines.size(), 58496u + 3 * 15);
    EXPECT_EQ(lines[58496], lineOf(state->settings.unit[0].fixed.FSv));
    EXPECT_EQ(lines.back(), lineOf(state->settings.unit[2].fixed.FOrat));

    auto target = std::make_unique<ProgramState>();
    target->conditions.UnitCount = 5;
    fillDistinct(target->settings, 9);
    const auto oldFixed = [&](int u) { return values(handFixedSection(target->settings.unit[u])); };
    // Fixed values of units the file does not cover, captured before the load.
    const auto old3 = oldFixed(3), old4 = oldFixed(4), old31 = oldFixed(31);
    ASSERT_EQ(loadFrom(*target, SettingFileKind::AllUnits, 0, setdata("three.dat")), SettingFileResult::Done);

    for (int u = 0; u < kMaxUnits; ++u) {
        UnitSettings& got = target->settings.unit[u];
        UnitSettings& want = state->settings.unit[u];
        EXPECT_EQ(values(handPatternSection(got)), values(handPatternSection(want))) << u;
        EXPECT_EQ(values(handBlockSection(got)), values(handBlockSection(want))) << u;
        EXPECT_EQ(values(handOtherSection(got)), values(handOtherSection(want))) << u;
        // Only units 0..2 get fixed values from the file, while the first three sections arrive
        // for all 32 units.
        if (u < 3) {
            EXPECT_EQ(values(handFixedSection(got)), values(handFixedSection(want))) << u;
        }
    }
    // Units 3 and 4, connected but beyond the file, and unit 31 keep their old fixed values.
    EXPECT_EQ(oldFixed(3), old3);
    EXPECT_EQ(oldFixed(4), old4);
    EXPECT_EQ(oldFixed(31), old31);
}

TEST_F(SettingFilesTest, BadFilesLeaveTheStoreAndItsFlagsUntouched)
{
    UnitSettings one;
    fillDistinct(one, 21);
    const std::string oneText = oneUnitFileText(one);
    auto source = std::make_unique<SettingStore>();
    fillDistinct(*source, 22);
    const std::string allText = allUnitsFileText(*source, 3);
    // Drops the final line: searching back from size - 3 skips the text's own final CR LF and
    // finds the one before it. Example: "a\r\nb\r\n" has size 6, the search from 3 finds 1 and
    // keeps "a\r\n". The text must end in CR LF and hold at least two lines.
    const auto withoutLastLine = [](const std::string& text) {
        return text.substr(0, text.rfind("\r\n", text.size() - 3) + 2);
    };
    // Swaps one line and rejoins the text; the replacement must bring its own line end.
    const auto replaceLine = [](const std::string& text, std::size_t index, const std::string& line) {
        auto lines = linesOf(text);
        lines.at(index) = line;
        std::string out;
        for (const auto& l : lines)
            out += l;
        return out;
    };
    const auto firstLines = [](const std::string& text, std::size_t count) {
        const auto lines = linesOf(text);
        std::string out;
        for (std::size_t i = 0; i < count; ++i)
            out += lines.at(i);
        return out;
    };
    const std::string form = kSettingFileFormMessage;
    const std::string kind = kSettingFileKindMessage;
    // Malformed contents give the form message, and a size on the wrong side of the kind boundary
    // gives the kind message. Index 58496 + 44 is the last of the three-unit file's 45 fixed
    // lines, three fixed sections plus 30 more make 33, and the space-only files can be judged
    // only by their length.
    const struct {
        const char* name;
        SettingFileKind dialog;
        std::string bytes; // written to the file unless `missing`
        std::string message;
        bool missing = false;
    } cases[] = {
        {"one unit, last line missing", SettingFileKind::OneUnit, withoutLastLine(oneText), form},
        {"one unit, one value too many", SettingFileKind::OneUnit, oneText + " 1 \r\n", form},
        {"one unit, a word in the middle", SettingFileKind::OneUnit, replaceLine(oneText, 900, "abc\r\n"), form},
        {"one unit, a blank line", SettingFileKind::OneUnit, replaceLine(oneText, 10, "\r\n"), form},
        {"one unit, beyond 16 bits in the last line", SettingFileKind::OneUnit,
         replaceLine(oneText, 1842, " 40000 \r\n"), form},
        {"one unit, empty file", SettingFileKind::OneUnit, "", form},
        {"all units, last line missing", SettingFileKind::AllUnits, withoutLastLine(allText), form},
        {"all units, no number in the last line", SettingFileKind::AllUnits,
         replaceLine(allText, 58496 + 44, " 1.5 \r\n"), form},
        {"all units, fixed sections for 33 units", SettingFileKind::AllUnits,
         allText + textOf(std::vector<int16_t>(30 * 15, 1)), form},
        {"all units, none of the fixed sections", SettingFileKind::AllUnits, firstLines(allText, 58496), form},
        {"one-unit file in the all-units dialog", SettingFileKind::AllUnits, oneText, kind},
        {"all-units file in the one-unit dialog", SettingFileKind::OneUnit, allText, kind},
        {"just under the boundary in the all-units dialog", SettingFileKind::AllUnits,
         std::string(kSettingFileKindBoundary - 1, ' '), kind},
        {"just over the boundary in the one-unit dialog", SettingFileKind::OneUnit,
         std::string(kSettingFileKindBoundary + 1, ' '), kind},
        {"no such file", SettingFileKind::OneUnit, "", form, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = setdata("bad.dat");
        // Removed first, so the no-such-file case finds nothing and every other case starts from
        // its own bytes.
        std::filesystem::remove(path);
        if (!c.missing)
            writeBytes(path, c.bytes);
        auto target = std::make_unique<ProgramState>();
        // Distinct values and two set origins make any partial write or flag change show in the
        // dump.
        fillDistinct(target->settings, 40);
        target->settings.Origin[0] = SettingOrigin::Unit;
        target->settings.Origin[4] = SettingOrigin::Changed;
        const auto before = dumpStore(target->settings);
        host.prompter.messages.clear();
        const int redrawsBefore = host.settingRedraws;

        // Every case loads into unit 4, whose origin was set to Changed.
        const SettingFileResult result = loadFrom(*target, c.dialog, 4, path);
        EXPECT_NE(result, SettingFileResult::Done);
        // The store, origins included, must be exactly as before, with exactly one message and no
        // redraw of either kind.
        EXPECT_EQ(dumpStore(target->settings), before);
        EXPECT_EQ(host.prompter.messageTexts(), std::vector<std::string>{c.message});
        EXPECT_EQ(host.settingRedraws, redrawsBefore);
        // graphRedraws is not reset between cases, so it must stay 0 across all of them.
        EXPECT_EQ(graphRedraws, 0);
    }
}

TEST_F(SettingFilesTest, CancelledDialogsDoNothingAndSayNothing)
{
    fillDistinct(state->settings, 2);
    const auto before = dumpStore(state->settings);
    // A dismissed open dialog, whether it gives no answer or an empty path, counts as cancelled;
    // so does a dismissed save dialog.
    host.prompter.openAnswers.push_back(std::nullopt);
    host.prompter.openAnswers.push_back(std::string{});
    host.prompter.saveAnswers.push_back(std::nullopt);
    EXPECT_EQ(files(*state).load(SettingFileKind::OneUnit, 0), SettingFileResult::Cancelled);
    EXPECT_EQ(files(*state).load(SettingFileKind::AllUnits, 0), SettingFileResult::Cancelled);
    EXPECT_EQ(files(*state).save(SettingFileKind::AllUnits, 0), SettingFileResult::Cancelled);
    EXPECT_EQ(dumpStore(state->settings), before);
    EXPECT_TRUE(host.prompter.messages.empty());
    // Nothing was written into Setdata, and neither redraw ran.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path() / "Setdata"));
    EXPECT_EQ(host.settingRedraws + graphRedraws, 0);
}

TEST_F(SettingFilesTest, ReplaceQuestionDecidesWhichFileIsWritten)
{
    fillDistinct(state->settings, 2);
    const std::string unit1 = textOf(values(handUnitOrder(state->settings.unit[1])));
    const struct {
        const char* name;
        std::vector<bool> answers;
        std::vector<std::optional<std::string>> names;
        SettingFileResult result;
        bool oldReplaced;
        bool otherWritten;
        // clang-format off
    } cases[] = {
        {"yes replaces", {true}, {"old.dat"}, SettingFileResult::Done, true, false},
        {"no, then another name", {false}, {"old.dat", "other.dat"}, SettingFileResult::Done, false, true},
        {"no, then cancel", {false}, {"old.dat", std::nullopt}, SettingFileResult::Cancelled, false, false},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(setdata("other.dat"));
        // old.dat exists before each save, so the save must ask before replacing it.
        writeBytes(setdata("old.dat"), "old");
        host.prompter.questions.clear();
        // The answer to the replace question is queued here, and below it the names that each save
        // dialog gives in turn.
        host.prompter.yesNoAnswers.assign(c.answers.begin(), c.answers.end());
        host.prompter.saveAnswers.clear();
        for (const auto& n : c.names)
            host.prompter.saveAnswers.push_back(n ? std::optional<std::string>(setdata(*n)) : std::nullopt);

        EXPECT_EQ(files(*state).save(SettingFileKind::OneUnit, 1), c.result);
        ASSERT_EQ(host.prompter.questions.size(), 1u);
        EXPECT_EQ(host.prompter.questions[0].text,
                  "The file of the same name exists. Would you like to replace the existing file with this one?");
        EXPECT_EQ(host.prompter.questions[0].icon, QuestionIcon::Warning);
        // old.dat holds unit 1's text only when yes was answered; otherwise it keeps its three
        // bytes.
        EXPECT_EQ(readBytes(setdata("old.dat")), c.oldReplaced ? unit1 : "old");
        EXPECT_EQ(std::filesystem::exists(setdata("other.dat")), c.otherWritten);
        if (c.otherWritten) {
            EXPECT_EQ(readBytes(setdata("other.dat")), unit1);
        }
        EXPECT_EQ(host.prompter.unanswered, 0);
    }
    EXPECT_TRUE(host.prompter.messages.empty());
}

TEST_F(SettingFilesTest, FailedSaveSaysSoAndLeavesNoTemporaryFile)
{
    // A folder where the file should go: the rename over it fails.
    std::filesystem::create_directory(setdata("taken.dat"));
    host.prompter.saveAnswers.push_back(setdata("taken.dat"));
    // The directory already sits at that path, so the replace question comes, and yes lets the
    // save go on to the failing step.
    host.prompter.yesNoAnswers.push_back(true);
    // The failure returns WriteFailed, shows the form message and asks for no redraw.
    EXPECT_EQ(files(*state).save(SettingFileKind::AllUnits, 0), SettingFileResult::WriteFailed);
    EXPECT_EQ(host.prompter.messageTexts(), std::vector<std::string>{kSettingFileFormMessage});
    EXPECT_EQ(host.settingRedraws, 0);
    std::vector<std::string> entries;
    for (const auto& e : std::filesystem::directory_iterator(folder.path() / "Setdata"))
        entries.push_back(e.path().filename().string());
    // Only the directory remains; the temporary file was removed after the failure.
    EXPECT_EQ(entries, std::vector<std::string>{"taken.dat"});

    // A folder that does not exist.
    host.prompter.saveAnswers.push_back((folder.path() / "missing" / "x.dat").string());
    EXPECT_EQ(files(*state).save(SettingFileKind::OneUnit, 0), SettingFileResult::WriteFailed);
    // The second failure adds a second message.
    EXPECT_EQ(host.prompter.messages.size(), 2u);
}

// A value out of its limits is loaded as the file has it (the window shows it
// clamped); the box after the load names it, for the units the program serves.
TEST_F(SettingFilesTest, LoadNamesTheValuesOutOfTheRange)
{
    // Both cases that name a value end at store index 1, the one-unit case through list index 1
    // and the all-units case through bad unit 1, so one text fits both.
    const std::string named =
        "1 setting value is out of the range: unit 1, Step SV, pattern 0, step 2: 9999 (-200 to 1370).";
    const struct {
        const char* name;
        SettingFileKind kind;
        int badUnit;   // -1: none
        int unitCount; // of the loading program
        int listIndex; // the one-unit dialog's unit
        std::string message;
    } cases[] = {
        {"one unit", SettingFileKind::OneUnit, 1, 1, 1,
         "The file was loaded. " + named + " A unit would refuse it: correct it before sending."},
        {"one unit, all in range", SettingFileKind::OneUnit, -1, 1, 1, ""},
        {"all units, a connected one", SettingFileKind::AllUnits, 1, 2, 0,
         "The file was loaded. " + named + " A unit would refuse it: correct it before sending."},
        {"all units, beyond the connected ones", SettingFileKind::AllUnits, 5, 2, 0, ""},
    };
    // Each case saves under a new name, so no replace question comes up.
    int files = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.prompter.messages.clear();
        const std::string name = "file" + std::to_string(++files) + ".dat";
        auto source = std::make_unique<ProgramState>();
        source->conditions.UnitCount = 32;
        // Defaults keep every other value in range, so the planted value is the only one named;
        // with 32 units, the save writes every fixed section.
        Datainitial(*source);
        // A one-unit save takes unit 0, so the bad value is planted there; an all-units file
        // carries it at its own unit.
        const int fileUnit = c.kind == SettingFileKind::OneUnit ? 0 : c.badUnit;
        if (c.badUnit >= 0)
            source->settings.unit[fileUnit].pattern[0].step[2].StepSV = 9999;
        saveAs(*source, c.kind, 0, name);

        auto target = std::make_unique<ProgramState>();
        // The loading program's unit count decides which units are checked: a bad value at unit 5
        // while 2 units are connected is loaded but not named.
        target->conditions.UnitCount = static_cast<int16_t>(c.unitCount);
        Datainitial(*target);
        ASSERT_EQ(loadFrom(*target, c.kind, c.listIndex, setdata(name)), SettingFileResult::Done);
        const int loadedUnit = c.kind == SettingFileKind::OneUnit ? c.listIndex : c.badUnit;
        if (c.badUnit >= 0) {
            // The out-of-range value is stored as the file has it, not clamped.
            EXPECT_EQ(target->settings.unit[loadedUnit].pattern[0].step[2].StepSV, 9999); // kept as loaded
        }
        std::vector<std::string> expected;
        // An empty message means no box at all after the load.
        if (!c.message.empty())
            expected.push_back(c.message);
        EXPECT_EQ(host.prompter.messageTexts(), expected);
    }
}
