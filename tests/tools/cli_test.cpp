// The pallamore-data command line: exit codes, messages, atomic outputs and the decode/encode
// round trip on the built document.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

#include "tests/tools/test_support.hpp"

namespace pallamore::content {
namespace {

namespace fs = std::filesystem;
using test::RepoPath;
using test::ScratchDir;

struct ToolRun {
    // Stays -1 when the shell did not exit normally, which matches none of the codes the tests
    // expect.
    int exitCode = -1;
    std::string output;  // stdout and stderr together
};

// Keeps an argument one word for the shell, whatever spaces or signs it holds: don't becomes
// 'don'\''t'.
std::string Quote(const std::string& arg) {
    std::string quoted = "'";
    for (char c : arg) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// Runs the tool through the shell and waits for it. Each call overwrites tool.log in `scratch`, so
// that folder must exist, and a test that counts output files has to build into a folder below it.
ToolRun Tool(const std::vector<std::string>& args, const fs::path& scratch) {
    std::string command = Quote(PALLAMORE_DATA_TOOL);
    for (const std::string& arg : args) {
        command += " " + Quote(arg);
    }
    const fs::path log = scratch / "tool.log";
    command += " >" + Quote(log.string()) + " 2>&1";
    const int status = std::system(command.c_str());
    ToolRun run;
    // std::system returns a wait status, not the exit code, so the code has to be taken out of it.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(log);
    std::ostringstream text;
    text << in.rdbuf();
    run.output = std::move(text).str();
    return run;
}

// Reads in binary mode, so comparisons see the exact bytes. A file that cannot be opened reads as
// empty, so a test should first make sure that it was written.
std::vector<char> Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string bytes = std::move(text).str();
    return {bytes.begin(), bytes.end()};
}

// Covers the three exit codes: 0 for sound content, 1 for content with problems, 2 for a command
// line the tool cannot use.
TEST(DataToolCli, CheckPassesOnTheShippedContentAndFailsOnBadContent) {
    const fs::path scratch = ScratchDir("check");
    ToolRun good = Tool(
        {"check", RepoPath("content").string(), "--assets", PALLAMORE_TEST_ASSETS_DIR}, scratch);
    EXPECT_EQ(good.exitCode, 0) << good.output;

    ToolRun bad =
        Tool({"check", RepoPath("tests/tools/fixtures/probability_sum").string()}, scratch);
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.output.find("floors[floor.1].chef_grade_probs: the probabilities sum to 0.8"),
              std::string::npos)
        << bad.output;

    ToolRun malformed =
        Tool({"check", RepoPath("tests/tools/fixtures/malformed_json").string()}, scratch);
    EXPECT_EQ(malformed.exitCode, 1);
    EXPECT_NE(malformed.output.find("game.json: malformed JSON at line 2"), std::string::npos)
        << malformed.output;

    // A missing folder argument and an unknown command are both misuse, kept apart from the 1 of
    // bad content.
    EXPECT_EQ(Tool({"check"}, scratch).exitCode, 2);
    EXPECT_EQ(Tool({"frobnicate", "x"}, scratch).exitCode, 2);
}

// The drawings live in the content folder's art/: checked there unless --art names another.
TEST(DataToolCli, CheckNamesAPictureWithoutADrawing) {
    const fs::path scratch = ScratchDir("check_art");
    const fs::path content = RepoPath("tests/tools/fixtures/missing_drawing/content");
    ToolRun run = Tool({"check", content.string()}, scratch);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("foods[food.korean.1].icon: the picture \"icn_food_undrawn\" has "
                              "no drawing icn_food_undrawn.svg"),
              std::string::npos)
        << run.output;
    // The other picture of the fixture has its drawing, so the report must not mention it.
    EXPECT_EQ(run.output.find("food_drawn"), std::string::npos) << run.output;
    // Another folder of drawings: none of them is there.
    ToolRun elsewhere = Tool({"check", content.string(), "--art", scratch.string()}, scratch);
    // The picture that passed above fails now, which shows that --art replaces the content's own
    // art folder instead of adding to it.
    EXPECT_NE(elsewhere.output.find("\"food_drawn\" has no drawing"), std::string::npos)
        << elsewhere.output;
}

TEST(DataToolCli, BuildWritesEveryFileAndAFailedBuildWritesNothing) {
    const fs::path scratch = ScratchDir("build");
    const fs::path out = scratch / "CommonData";
    ToolRun run = Tool({"build", RepoPath("content").string(), out.string()}, scratch);
    // Fatal, because everything below compares against the files of this first build.
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const char* file : {"gamedata.pb", "string.en.pb", "string_forbidden.pb"}) {
        EXPECT_GT(fs::file_size(out / file), 0u) << file;
    }
    // Kept to show that the failed build leaves the same bytes behind.
    const auto before = Bytes(out / "gamedata.pb");

    // Bad content: the old outputs stay as they were and no stray temporary file is left.
    ToolRun bad = Tool(
        {"build", RepoPath("tests/tools/fixtures/unknown_field").string(), out.string()}, scratch);
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.output.find("guests[guest.1].colour: unknown field"), std::string::npos)
        << bad.output;
    EXPECT_EQ(Bytes(out / "gamedata.pb"), before);
    // The three outputs of the first build are all that may be here; a fourth entry would be a
    // leftover temporary file.
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(out)) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 3u);

    // A file that cannot be put in place (a folder stands there): none of the others is either.
    ASSERT_TRUE(fs::remove(out / "string_forbidden.pb"));
    // The inner folder keeps this one from being empty, so it can be neither simply removed nor
    // replaced by a rename.
    fs::create_directories(out / "string_forbidden.pb" / "inside");
    {
        // The same content would build the same bytes, so a replaced gamedata.pb could not be told
        // from an untouched one. The marker "old" makes a replacement visible. The block closes
        // the stream before the tool runs.
        std::ofstream old(out / "gamedata.pb", std::ios::binary | std::ios::trunc);
        old << "old";
    }
    // The content is good this time, so the blocked output is the one reason to fail.
    ToolRun blocked = Tool({"build", RepoPath("content").string(), out.string()}, scratch);
    EXPECT_EQ(blocked.exitCode, 1);
    EXPECT_NE(blocked.output.find("string_forbidden.pb: is a folder"), std::string::npos)
        << blocked.output;
    EXPECT_EQ(Bytes(out / "gamedata.pb"), (std::vector<char>{'o', 'l', 'd'}));
    // Still three entries: two files and the folder in place of the third. The iterator does not
    // go down into it.
    files = 0;
    for (const auto& entry : fs::directory_iterator(out)) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 3u) << "no temporary file is left";

    // A failed build into a folder that was not there before must not leave a game data file
    // either.
    const fs::path fresh = scratch / "fresh";
    EXPECT_EQ(
        Tool({"build", RepoPath("tests/tools/fixtures/malformed_json").string(), fresh.string()},
             scratch)
            .exitCode,
        1);
    EXPECT_FALSE(fs::exists(fresh / "gamedata.pb"));
}

// Turns each built file into JSON and back. Equal bytes mean that the JSON loses nothing and that
// encoding writes the fields just as the build does.
TEST(DataToolCli, DecodeThenEncodeGivesBackTheBuiltFilesByteForByte) {
    const fs::path scratch = ScratchDir("roundtrip");
    const fs::path out = scratch / "CommonData";
    ASSERT_EQ(Tool({"build", RepoPath("content").string(), out.string()}, scratch).exitCode, 0);
    // The tool has to be told the message type of a file, so each output is paired with its own.
    const struct {
        const char* type;
        const char* file;
    } documents[] = {{"MsgGameData", "gamedata.pb"},
                     {"MsgGameString", "string.en.pb"},
                     {"MsgGameForbiddenString", "string_forbidden.pb"}};
    for (const auto& doc : documents) {
        const std::string json = (scratch / (std::string(doc.file) + ".json")).string();
        // Run without Tool, which would mix stderr into the log; here stdout alone becomes the
        // JSON document.
        const std::string command = Quote(PALLAMORE_DATA_TOOL) + " decode " + doc.type + " " +
                                    Quote((out / doc.file).string()) + " >" + Quote(json);
        ASSERT_EQ(std::system(command.c_str()), 0) << doc.type;
        // A second name keeps the built file intact for the comparison.
        const fs::path again = scratch / (std::string(doc.file) + ".again");
        ToolRun encode = Tool({"encode", doc.type, json, again.string()}, scratch);
        ASSERT_EQ(encode.exitCode, 0) << encode.output;
        EXPECT_EQ(Bytes(again), Bytes(out / doc.file)) << doc.type;
    }
}

TEST(DataToolCli, InvalidInputExitsNonZeroWithAMessage) {
    const fs::path scratch = ScratchDir("invalid");
    {
        // The streams live in a block of their own so that the files are flushed and closed before
        // the tool reads them.
        std::ofstream garbage(scratch / "garbage.pb", std::ios::binary);
        garbage << "\x0a\x7f\x01";  // a length beyond the end
        std::ofstream json(scratch / "bad.json");
        // Broken syntax here, and below valid JSON with a value of the wrong type, so that the two
        // kinds of error are told apart.
        json << "{\"foods\": [ }";
        std::ofstream wrong(scratch / "wrong.json");
        wrong << R"({"version": "one"})";
    }
    ToolRun decode = Tool({"decode", "MsgGameData", (scratch / "garbage.pb").string()}, scratch);
    EXPECT_EQ(decode.exitCode, 1);
    EXPECT_NE(decode.output.find("garbage.pb: "), std::string::npos) << decode.output;

    // An unknown message type and a file that does not exist give 1, like bad input, not the 2 of
    // a misused command line.
    EXPECT_EQ(Tool({"decode", "MsgNothing", (scratch / "garbage.pb").string()}, scratch).exitCode,
              1);
    EXPECT_EQ(Tool({"decode", "MsgUser", (scratch / "missing.pb").string()}, scratch).exitCode, 1);

    ToolRun malformed = Tool(
        {"encode", "MsgGameData", (scratch / "bad.json").string(), (scratch / "out.pb").string()},
        scratch);
    EXPECT_EQ(malformed.exitCode, 1);
    EXPECT_NE(malformed.output.find("malformed JSON"), std::string::npos) << malformed.output;

    // The message must give the path of the field, not just say that the document is wrong.
    ToolRun wrong = Tool(
        {"encode", "MsgGameData", (scratch / "wrong.json").string(), (scratch / "out.pb").string()},
        scratch);
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_NE(wrong.output.find("MsgGameData.version: expected an unsigned integer"),
              std::string::npos)
        << wrong.output;
    // Both failed encodes were given this output, so one check covers them.
    EXPECT_FALSE(fs::exists(scratch / "out.pb"));
}

}  // namespace
}  // namespace pallamore::content
