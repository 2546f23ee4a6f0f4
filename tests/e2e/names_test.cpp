// Names as users type them: a folder more than 300 characters deep, and names
// in Cyrillic, Japanese and Latin beyond ASCII, through /L, /X and /B, every
// byte worked out by hand and, under another build's runner, compared with
// the build made here; and the program's name quoted in part on Windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "support/test_support.h"

namespace pixform::test {
namespace {

// Two frames. A, 3 x 2, centre 1, 2: top row opaque 5 5 and a transparent
// pixel, bottom row a transparent pixel, shadow and player colour 0. B,
// 2 x 1, centre -3, 4: opaque 7 8. Their rows are the commands that /B
// writes for them, so that /X then /B gives this file back byte for byte.
const ByteString TWO_FRAMES = cat({
    hex("32 2E 30 4E"),                                            // +0 "2.0N"
    le32(2),                                                       // +4 frame_count
    hex("52 47 45 20 52 4C 45 20 73 68 61 70 65 20 66 69 6C 65"),  // +8 "RGE RLE shape file"
    hex("00 00 00 00 00 00"),                                      // +26 rest of the comment
    le32(104),
    le32(96),
    le32(0),
    le32(0),
    le32(3),
    le32(2),
    le32(1),
    le32(2),  // +32 record A
    le32(123),
    le32(119),
    le32(0),
    le32(0),
    le32(2),
    le32(1),
    le32(-3),
    le32(4),                          // +64 record B
    hex("00 00 01 00  01 00 00 00"),  // +96 A's outline: row 0 right padding 1, row 1 left padding 1
    le32(112),
    le32(115),              // +104 A's command offsets
    hex("27 05 0F"),        // +112 row 0: Fill of 2 (5), EndOfRow
    hex("1B 1A 00 0F"),     // +115 row 1: ShadowRun of 1, PlayerFill of 1 (0), EndOfRow
    hex("00 00 00 00"),     // +119 B's outline: no padding
    le32(127),              // +123 B's command offset
    hex("17 07 17 08 0F"),  // +127 row 0: Fill of 1 (7), Fill of 1 (8), EndOfRow
});

// What /L prints for it: each number with its sign byte and a blank, in
// zones of 14 columns.
const std::string S11(11, ' ');
const std::string LIST_TWO_FRAMES =
    "Img #         X Size        Y Size        X Center      YCenter\r\n"
    "-----         ------        ------        --------      -------\r\n" +
    (" 1 " + S11 + " 3 " + S11 + " 2 " + S11 + " 1 " + S11 + " 2 \r\n") +
    (" 2 " + S11 + " 2 " + S11 + " 1 " + S11 + "-3 " + S11 + " 4 \r\n");

const std::string FINISHED = "Finished Processing\r\n";

// The six files that /X writes for TWO_FRAMES, under the stem that
// characters 4 to 8 of the SLP file's name give. Pixels of player colour
// show with player 1's colours (16 + colour).
std::vector<std::pair<std::string, ByteString>> extracted(const std::string& folder, const std::string& stem)
{
    return {
        {folder + "C" + stem + "01.TXT", as_bytes(" 1 , 2 \r\n")},
        {folder + "C" + stem + "02.TXT", as_bytes("-3 , 4 \r\n")},
        {folder + "G" + stem + "01.BMP", frame_bitmap(3, 2, hex("00 78 10 00  05 05 00 00"))},
        {folder + "G" + stem + "02.BMP", frame_bitmap(2, 1, hex("07 08 00 00"))},
        {folder + "S" + stem + "01.BMP", frame_bitmap(3, 2, hex("00 78 10 00  FF FF 00 00"))},
        {folder + "S" + stem + "02.BMP", frame_bitmap(2, 1, hex("FF FF 00 00"))},
    };
}

struct Step {
    std::vector<std::string> args;
    std::string out;  // standard output, exactly
};

// A folder tree: folders (paths ending in "/") and files, made in order.
using Tree = std::vector<std::pair<std::string, ByteString>>;

struct Scenario {
    Tree before;
    std::vector<Step> steps;
    Tree after;  // every folder and file afterwards, with its bytes
};

void make_tree(const ScratchDir& dir, const Tree& tree)
{
    for (const auto& [path, bytes] : tree) {
        if (path.back() == '/')
            make_dir(dir / path.substr(0, path.size() - 1));
        else
            write_file(dir / path, bytes);
    }
}

// Every folder and file of the scratch folder, files with their bytes.
Tree tree_of(const ScratchDir& dir)
{
    Tree tree;
    for (const std::string& path : dir.listing())
        tree.emplace_back(path, path.back() == '/' ? ByteString() : read_file(dir / path));
    return tree;
}

struct Outcome {
    std::vector<std::string> outs;
    std::vector<int> statuses;
    Tree tree;
};

// Runs the steps in a fresh tree, with the binary under test or with the
// build made here.
Outcome play(const Scenario& s, bool native)
{
    ScratchDir dir;
    make_tree(dir, s.before);
    Outcome outcome;
    for (const Step& step : s.steps) {
        std::vector<std::string> argv = {PIXFORM_BINARY};
        argv.insert(argv.end(), step.args.begin(), step.args.end());
        const RunResult r = native ? run_command(dir.path(), argv) : run_pixform(dir.path(), step.args);
        outcome.outs.push_back(r.out);
        outcome.statuses.push_back(r.status);
    }
    outcome.tree = tree_of(dir);
    return outcome;
}

std::vector<std::string> paths(const Tree& tree)
{
    std::vector<std::string> names;
    for (const auto& entry : tree) names.push_back(entry.first);
    return names;
}

void expect_same_tree(const Tree& got, const Tree& want)
{
    ASSERT_EQ(paths(got), paths(want));
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(want[i].first);
        EXPECT_EQ(to_hex(got[i].second), to_hex(want[i].second));
    }
}

void check(const Scenario& s)
{
    const Outcome got = play(s, false);
    for (size_t i = 0; i < s.steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i + 1) + ": " + s.steps[i].args[0]);
        EXPECT_EQ(got.statuses[i], 0);
        EXPECT_EQ(got.outs[i], s.steps[i].out);
    }
    Tree want = s.after;
    std::sort(want.begin(), want.end());
    expect_same_tree(got.tree, want);
    if (std::getenv("PIXFORM_TEST_RUNNER") == nullptr) return;
    SCOPED_TRACE("the build made here, on a copy of the tree");
    const Outcome native = play(s, true);
    EXPECT_EQ(native.outs, got.outs);
    EXPECT_EQ(native.statuses, got.statuses);
    expect_same_tree(native.tree, got.tree);
}

std::string upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    return text;
}

Tree operator+(Tree a, const Tree& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Three folders of 100 characters each, the middle one in lower case on
// disk: 302 characters from the current folder, and more than 320 as a full
// path, beyond the 260 that Windows allows a name without the "\\?\" prefix.
TEST(Names, FolderPathLongerThan300Characters)
{
    const std::string one = "FOLDER_ONE_" + std::string(89, 'A');
    const std::string two = "folder_two_" + std::string(89, 'b');
    const std::string three = "FOLDER_THREE_" + std::string(87, 'C');
    const std::string deep = one + "/" + two + "/" + three + "/";
    const std::string typed = one + "\\" + two + "\\" + three;  // as the user types it
    ASSERT_GT(typed.size(), 300u);
    Scenario s;
    s.before = {{one + "/", {}},
                {one + "/" + two + "/", {}},
                {deep, {}},
                {deep + "OUT/", {}},
                {deep + "SLP00500.SLP", TWO_FRAMES}};
    s.steps = {
        {{"/l", typed + "\\slp00500"}, LIST_TWO_FRAMES},
        {{"/x", typed + "\\slp00500", "/o" + typed + "\\out"},
         "Processing 2 images from SLP00500.SLP\r\n" + FINISHED},
        // The name is longer than the line, so it starts a line of its own.
        {{"/b", typed + "\\out\\slp00501", typed + "\\out\\g00500*.bmp"},
         "Processing 2 images into file \r\n" + upper(typed) + "\\OUT\\SLP00501.SLP\r\n" + FINISHED},
        {{"/l", typed + "\\out\\slp00501"}, LIST_TWO_FRAMES},
    };
    s.after = s.before + extracted(deep + "OUT/", "00500") + Tree{{deep + "OUT/SLP00501.SLP", TWO_FRAMES}};
    check(s);
}

struct NamesCase {
    const char* script;
    const char* sprite;  // an SLP file's name: its characters 4 to 8 are whole characters
    const char* stem;    // those characters
    const char* built;   // the name of the SLP file that /B makes
    Tree decoys;         // files that a name mangled to ASCII would take
};

// Names in UTF-8. Japanese: ソ and 表 are 0x83 0x5C and 0x95 0x5C in code
// page 932, where 0x5C is the folder separator; ユニット holds 0x6A, 0x62
// and 0x67 there, which upper-casing would change. Latin: Ā has no place in
// code page 1252, whose best-fit mapping turns it into A.
const NamesCase NAMES_CASES[] = {
    {"Cyrillic", "slpЖЮ0", "ЖЮ0", "НОВЫЙ", {}},
    {"Japanese", "表ソ00", "ソ00", "ユニット", {}},
    {"Latin beyond ASCII",
     "slpĀ000",
     "Ā000",
     "ĀĒĪŌŪ",
     {{"GA00001.BMP", as_bytes("decoy")},
      {"SA00001.BMP", as_bytes("decoy")},
      {"CA00001.TXT", as_bytes("decoy")}}},
};

// The sprite is listed, extracted, its frames built into a new file through
// a wildcard that holds such characters, and the new file listed back.
TEST(Names, SpriteAndFramesNamedBeyondAscii)
{
    for (const NamesCase& c : NAMES_CASES) {
        SCOPED_TRACE(c.script);
        const std::string sprite = c.sprite, stem = c.stem, built = c.built;
        Scenario s;
        s.before = c.decoys + Tree{{sprite + ".slp", TWO_FRAMES}};
        s.steps = {
            {{"/l", sprite}, LIST_TWO_FRAMES},
            {{"/x", sprite}, "Processing 2 images from " + upper(sprite) + ".SLP\r\n" + FINISHED},
            {{"/b", built, "G" + stem + "*.bmp"},
             "Processing 2 images into file " + built + ".SLP\r\n" + FINISHED},
            {{"/l", built}, LIST_TWO_FRAMES},
        };
        s.after = s.before + extracted("", stem) + Tree{{built + ".SLP", TWO_FRAMES}};
        check(s);
    }
}

// Only a missing file or folder is "not found". A name that Windows cannot
// hold is refused there by the system, which is a failure like any other and
// reaches the error trap in the probe (/X), the open (/L) and the folder
// listing (/B); on POSIX the same bytes are merely a name that is missing.
TEST(Names, NameTheSystemRefusesIsAFailureNotAMissingFile)
{
    const bool windows = std::getenv("PIXFORM_TEST_RUNNER") != nullptr;
    const std::string unexpected = "Unexpected error, Sorry!\r\n";
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string posix_out, windows_out;
        Tree posix_after, windows_after;
    } cases[] = {
        {"probe", {"/x", "a|b"}, "File not found!\r\n", unexpected, {}, {}},
        {"open", {"/l", "a<b"}, "File not found!\r\n", unexpected, {}, {}},
        {"listing",
         {"/b", "new", "a|b\\g*.bmp"},
         "Processing 0 images into file NEW.SLP\r\n" + FINISHED,
         unexpected,
         {{"NEW.SLP", cat({hex("32 2E 30 4E"), le32(0),  // "2.0N", no frame
                           hex("52 47 45 20 52 4C 45 20 73 68 61 70 65 20 66 69 6C 65 00 00 00 00 00 00")})}},
         {{"NEW.SLP", {}}}},  // taken before the listing, and left empty
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const RunResult r = run_pixform(dir.path(), c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, windows ? c.windows_out : c.posix_out);
        expect_same_tree(tree_of(dir), windows ? c.windows_after : c.posix_after);
    }
}

// The program's name on a Windows command line ends at the first blank or
// tab outside quotation marks, each mark turning quoting on or off. A
// helper starts the Windows build with each line exactly as written, under
// a name that need not exist (the system starts the program it is given);
// every line must list A.SLP of the current folder.
TEST(Names, ProgramNameQuotedInPartIsSkippedWhole)
{
    const char* runner = std::getenv("PIXFORM_TEST_RUNNER");
    const char* helper = std::getenv("PIXFORM_TEST_START_WITH_LINE");
    if (runner == nullptr) GTEST_SKIP() << "a POSIX program gets its arguments split, its name apart";
    if (helper == nullptr) GTEST_SKIP() << "PIXFORM_TEST_START_WITH_LINE names no helper";
    // The binary's path as the program under wine sees it: wine's drive Z:
    // is the root of the file tree.
    std::string program = std::string("Z:") + std::getenv("PIXFORM_TEST_BINARY");
    for (char& ch : program)
        if (ch == '/') ch = '\\';
    const struct {
        const char* name;
        const char* line;
    } cases[] = {
        {"unquoted", "pixform.exe /l a"},
        {"quoted whole", "\"C:\\Program Files\\px\\pixform.exe\" /l a"},
        {"quoted folders, name outside", "\"C:\\Program Files\\px\"\\pixform.exe /l a"},
        {"quotes inside the path", "C:\\\"Program Files\"\\px\\pixform.exe /l a"},
        {"blank and switch inside quotes", "\"C:\\Program Files\\px\\pixform.exe /l x\" /l a"},
        {"tab after the name", "\"C:\\Program Files\\px\"\\pixform.exe\t/l a"},
    };
    ScratchDir dir;
    write_file(dir / "A.SLP", TWO_FRAMES);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string line_hex = to_hex(as_bytes(c.line));
        line_hex.erase(std::remove(line_hex.begin(), line_hex.end(), ' '), line_hex.end());
        const RunResult r = run_command(dir.path(), {runner, helper, program, line_hex});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, LIST_TWO_FRAMES);
    }
    EXPECT_EQ(dir.listing(), std::vector<std::string>{"A.SLP"});
}

}  // namespace
}  // namespace pixform::test
