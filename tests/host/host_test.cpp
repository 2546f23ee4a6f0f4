// The host layer on a real folder tree: DOS names with drive letters and
// either separator, look-up without regard to letter case, creating over a
// case twin, the existence probe, prefix reads, large writes and the
// wildcard listing.
// The host keeps each folder's listing for the whole process, so the whole
// tree is made before main runs, ahead of any host call.
#include "host/host.h"

#include <gtest/gtest.h>
#include <unistd.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include <algorithm>
#include <string>
#include <vector>

#include "host/failure.h"
#include "support/test_support.h"

namespace pixform {
namespace {

using test::ScratchDir;

// Builds one scratch folder tree and runs the host functions against it. Tests mostly name files
// through root() or dos_root() in another letter case than the disk has, then check the result by
// contents, length or listing. The disk side is checked through the test helpers, which are given
// the exact names. Tests that write keep to the folders create, held and reserve, which no other
// test uses, so their order does not matter. The sorting, wildcard and upper-case tests at the end
// work on strings alone.
struct Tree {
    ScratchDir dir;
    Tree()
    {
        const auto file = [this](const std::string& rel, const std::string& bytes) {
            test::write_file(dir / rel, bytes);
        };
        const auto folder = [this](const std::string& rel) { test::make_dir(dir / rel); };
        folder("lookup");
        folder("lookup/units");
        file("lookup/units/Guy.slp", "guy");
        file("lookup/units/Guy.bmp", "bmp");
        // These names differ only in letter case, so the tree needs a file system that tells case
        // apart; elsewhere the twins would fall together into one file. The differing contents
        // show which twin a look-up picked.
        folder("twins");
        file("twins/Abc.Txt", "mixed");
        file("twins/aBC.TXT", "third");
        file("twins/abc.txt", "lower");
        folder("twins/Dir");
        folder("twins/dir");
        file("twins/Dir/F.TXT", "Dir");
        file("twins/dir/F.TXT", "dir");
        folder("create");
        file("create/Old.bmp", "old contents");
        folder("probe");
        folder("probe/sub");
        file("probe/Full.bin", "12345");
        file("probe/Empty.bin", "");
        folder("list");
        for (const char* name : {"G1.bmp", "GA.BMP", "ga.bmp", "Gb.bmp", "Gxy.BMP", "note.txt"})
            file(std::string("list/") + name, "x");
        // A folder whose name fits G*.BMP, so that a listing which failed to leave folders out
        // would show it.
        folder("list/Gdir.bmp");
        // Here the wildcard characters are part of real folder names. Each folder gets a file, so
        // an empty listing means that the name was refused and not that there was nothing to list.
        folder("list/star*");
        folder("list/what?");
        file("list/star*/G1.bmp", "x");
        file("list/what?/G1.bmp", "x");
        folder("ties");
        // Makes forty names, enough that a sort which keeps ties in place only on short lists
        // would show. The lower-case twin is made first, the reverse of the expected order.
        for (int i = 1; i <= 20; ++i) {
            // Starting from 101 gives each number three digits. The names are then equally long,
            // and length plays no part in their order.
            const std::string number = std::to_string(100 + i);
            file("ties/x" + number, "x");
            file("ties/X" + number, "x");
        }
        file("list/Gdir.bmp/inner.bmp", "x");
        folder("held");
        for (const char* name : {"Same.bin", "Grows.bin", "Shrinks.bin", "Changes.bin"})
            file(std::string("held/") + name, "0123456789");
        folder("reserve");
        folder("drive");
        folder("drive/Sub");
        file("drive/A.TXT", "drive a");
        file("drive/Sub/B.TXT", "drive b");
    }
};

Tree& tree()
{
    static Tree t;
    return t;
}

// Binding this reference makes the first call of tree(), which builds the static object; later
// calls return the same one.
const Tree& TREE = tree();  // made during static initialisation

// The tree's absolute path with "/" as it stands, or with "\".
std::string root() { return TREE.dir.path(); }
std::string dos_root()
{
    std::string path = root();
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

std::string text_of(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Entries of the tree below one top folder.
std::vector<std::string> listing_of(const std::string& top)
{
    std::vector<std::string> names;
    // The name must be longer than the folder name plus its slash, and must start with both. For
    // "create" that lets "create/Old.bmp" through but neither "create" itself nor a sibling such
    // as "created/x".
    for (const std::string& name : TREE.dir.listing())
        if (name.size() > top.size() + 1 && name.compare(0, top.size() + 1, top + "/") == 0)
            names.push_back(name);
    return names;
}

TEST(Host, FindsFilesAndFoldersWithoutRegardToCase)
{
    struct Case {
        const char* name;
        std::string path;
        std::string contents;
    };
    // Each part of a path is matched on its own: an exact name first, otherwise the first in byte
    // order that is equal but for case. ABC.TXT has no exact match, and Abc.Txt comes before
    // aBC.TXT and abc.txt because A (0x41) is below a (0x61).
    const Case cases[] = {
        {"backslashes", dos_root() + "\\LOOKUP\\UNITS\\GUY.SLP", "guy"},
        {"slashes", root() + "/LOOKUP/UNITS/GUY.SLP", "guy"},
        {"mixed separators and case", root() + "/lookup\\Units/gUY.sLP", "guy"},
        {"other extension", root() + "/LOOKUP/UNITS/GUY.BMP", "bmp"},
        {"exact match wins: all lower", root() + "/TWINS/abc.txt", "lower"},
        {"exact match wins: mixed", root() + "/TWINS/Abc.Txt", "mixed"},
        {"exact match wins: other mix", root() + "/TWINS/aBC.TXT", "third"},
        {"otherwise the first in byte order", root() + "/TWINS/ABC.TXT", "mixed"},
        {"otherwise the first in byte order, lower", root() + "/TWINS/abc.TXT", "mixed"},
        {"folder twins, first in byte order", root() + "/TWINS/DIR/F.TXT", "Dir"},
        {"folder twins, exact match", root() + "/TWINS/dir/F.TXT", "dir"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text_of(host::read_file(c.path)), c.contents);
        const host::Probe probe = host::probe_file(c.path);
        EXPECT_EQ(probe.presence, host::Presence::PRESENT);
        EXPECT_EQ(probe.length, int64_t(c.contents.size()));
    }
}

TEST(Host, CreatingOverACaseTwinKeepsItsNameAndANewFileGetsTheNameAsGiven)
{
    const uint8_t NEW_BYTES[] = {'n', 'e', 'w'};
    host::File twin = host::create_file(dos_root() + "\\CREATE\\OLD.BMP");
    EXPECT_EQ(host::file_length(twin), 0);  // replaced, not appended to
    host::write_at(twin, 0, NEW_BYTES, 3);
    host::close_file(twin);

    host::File fresh = host::create_file(root() + "/CREATE/NEW.BMP");
    // One byte here against three in the twin, so the lengths tell the two files apart.
    host::write_at(fresh, 0, NEW_BYTES, 1);
    host::close_file(fresh);

    // Old.bmp keeps its spelling although it was created as OLD.BMP, and no second file appears
    // beside it.
    EXPECT_EQ(listing_of("create"), (std::vector<std::string>{"create/NEW.BMP", "create/Old.bmp"}));
    EXPECT_EQ(test::as_string(test::read_file(TREE.dir / "create/Old.bmp")), "new");
    EXPECT_EQ(test::as_string(test::read_file(TREE.dir / "create/NEW.BMP")), "n");

    // The new file is found by later look-ups in the same run.
    const host::Probe probe = host::probe_file(root() + "/create/new.bmp");
    // The folder's listing was already in use before this file existed, so creating a file has to
    // bring the kept listing up to date.
    EXPECT_EQ(probe.presence, host::Presence::PRESENT);
    EXPECT_EQ(probe.length, 1);

    // Creating a file does not make missing folders on the way; the listing after it shows that
    // nothing was left behind.
    EXPECT_THROW(host::create_file(root() + "/CREATE/NOPE/X.BMP"), Failure);
    EXPECT_EQ(listing_of("create"), (std::vector<std::string>{"create/NEW.BMP", "create/Old.bmp"}));
}

TEST(Host, DriveLettersNameTheOneFileTree)
{
    EXPECT_EQ(text_of(host::read_file("X:" + dos_root() + "\\DRIVE\\A.TXT")), "drive a");
    EXPECT_EQ(text_of(host::read_file("c:" + root() + "/drive/sub/b.txt")), "drive b");

    // "X:NAME" is NAME in the current folder, "X:" the current folder itself.
    struct InFolder {
        std::string previous;
        // Changes the current folder for the rest of the test. Errors are reported with
        // ADD_FAILURE because gtest's fatal assertions cannot be used in a constructor or
        // destructor. If getcwd fails, previous stays empty and the way back is reported as
        // failed.
        explicit InFolder(const std::string& path)
        {
            char buf[4096];
            if (getcwd(buf, sizeof buf)) previous = buf;
            if (chdir(path.c_str()) != 0) ADD_FAILURE() << "chdir " << path;
        }
        // Runs however the test is left, also by an exception, so later tests start in the folder
        // they expect.
        ~InFolder()
        {
            if (chdir(previous.c_str()) != 0) ADD_FAILURE() << "chdir back";
        }
    } in_drive(TREE.dir / "drive");
    EXPECT_EQ(text_of(host::read_file("X:A.TXT")), "drive a");
    EXPECT_EQ(text_of(host::read_file("X:SUB\\B.TXT")), "drive b");
    EXPECT_EQ(text_of(host::read_file("X:sub/b.txt")), "drive b");
    EXPECT_EQ(text_of(host::read_file("A.TXT")), "drive a");
    EXPECT_EQ(host::list_matching("X:", "*.TXT"), (std::vector<std::string>{"A.TXT"}));
    // An empty folder name means the current folder, the same as "X:" above. Sub is not listed,
    // since it is a folder.
    EXPECT_EQ(host::list_matching("", "*"), (std::vector<std::string>{"A.TXT"}));
    EXPECT_EQ(host::list_matching("X:SUB\\", "*"), (std::vector<std::string>{"B.TXT"}));
    EXPECT_EQ(host::probe_file("X:NONE.TXT").presence, host::Presence::MISSING);
}

TEST(Host, ProbeTellsAMissingFolderFromAMissingFileAndCreatesNothing)
{
    const std::vector<std::string> before = listing_of("probe");
    struct Case {
        const char* name;
        std::string path;
        host::Presence presence;
        int64_t length;
    };
    // MISSING means that the folder is there but the last name is not. NO_FOLDER means that some
    // part before the last is absent or is a file.
    const Case cases[] = {
        {"present", root() + "/PROBE/FULL.BIN", host::Presence::PRESENT, 5},
        {"present, empty", root() + "/PROBE/empty.bin", host::Presence::PRESENT, 0},
        {"missing file", root() + "/PROBE/NONE.BIN", host::Presence::MISSING, 0},
        {"missing file in a sub-folder", dos_root() + "\\PROBE\\SUB\\X.BIN", host::Presence::MISSING, 0},
        {"missing folder", root() + "/PROBE/NODIR/X.BIN", host::Presence::NO_FOLDER, 0},
        {"missing folder, deeper", root() + "/PROBE/NODIR/SUB/X.BIN", host::Presence::NO_FOLDER, 0},
        {"a file is no folder", root() + "/PROBE/FULL.BIN/X.BIN", host::Presence::NO_FOLDER, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const host::Probe probe = host::probe_file(c.path);
        EXPECT_EQ(probe.presence, c.presence);
        if (c.presence == host::Presence::PRESENT) {
            EXPECT_EQ(probe.length, c.length);
        }
    }
    EXPECT_EQ(listing_of("probe"), before);
}

TEST(Host, ReadFilePrefix)
{
    const std::vector<std::string> before = listing_of("probe");
    EXPECT_EQ(text_of(host::read_file_prefix(root() + "/PROBE/FULL.BIN", 3)), "123");
    EXPECT_EQ(text_of(host::read_file_prefix(root() + "/PROBE/FULL.BIN", 100)), "12345");
    // A missing file or folder gives an empty result here, whereas read_file throws for the same
    // path.
    EXPECT_EQ(host::read_file_prefix(root() + "/PROBE/NONE.BIN", 10), Bytes());
    EXPECT_EQ(host::read_file_prefix(root() + "/PROBE/NODIR/X.BIN", 10), Bytes());
    EXPECT_THROW(host::read_file(root() + "/PROBE/NONE.BIN"), Failure);
    EXPECT_THROW(host::read_file(root() + "/PROBE/SUB"), Failure);  // a folder is no file
    EXPECT_EQ(listing_of("probe"), before);
}

// A held file is read whole with the length it had when opened; one that
// another program has changed since is read as it now stands.
TEST(Host, HeldFileReadWholeAtTheLengthItHasWhenRead)
{
    struct Case {
        const char* name;  // as it stands on disk
        const char* now;   // what the file holds when it is read; nullptr: as it was
        const char* expected;
    };
    // The last row keeps the length at 10 and changes only the bytes, so a length check alone
    // could not notice the change.
    const Case cases[] = {
        {"Same.bin", nullptr, "0123456789"},
        {"Grows.bin", "0123456789abcd", "0123456789abcd"},
        {"Shrinks.bin", "0123", "0123"},
        {"Changes.bin", "abcdefghij", "abcdefghij"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at a value no file can have, so the 10 below must come from open_to_hold.
        int64_t length = -1;
        host::File file = host::open_to_hold(root() + "/HELD/" + host::ascii_upper(c.name), length);
        if (!file.is_open()) GTEST_SKIP() << "this host holds no files";
        EXPECT_EQ(length, 10);
        // Rewrites the file while the host still has it open; the length passed to read_held_file
        // below is then out of date for two of the rows.
        if (c.now != nullptr) test::write_file(TREE.dir / (std::string("held/") + c.name), c.now);
        // The result must be cut to the file's own length: any x left from these 50 bytes would
        // show in the comparison.
        Bytes bytes(50, 'x');  // storage of an earlier, longer file
        host::read_held_file(file, length, bytes);
        EXPECT_EQ(text_of(bytes), c.expected);
    }
}

#ifndef _WIN32
// A large write, whole and cut short by a file-size limit (on some file
// systems its blocks are reserved first): the file holds the bytes that
// went in, and no block stays reserved past its end.
TEST(Host, ALargeWriteLeavesNoBlockPastTheFileEndAlsoWhereItFails)
{
    const size_t SIZE = size_t(512) << 10, LIMIT = size_t(300) << 10;
    Bytes bytes(SIZE);
    // The second term shifts the pattern by one for each 4096 bytes: byte 0 is 0 and byte 4096 is
    // 1. No two such blocks are alike, so a swapped or repeated block would be noticed.
    for (size_t i = 0; i < SIZE; ++i) bytes[i] = uint8_t(i * 7 + i / 4096);
    host::prepare_process();  // a write past the limit fails rather than ending the process
    for (const bool limited : {false, true}) {
        SCOPED_TRACE(limited ? "limited" : "whole");
        const std::string name = limited ? "CUT.BIN" : "WHOLE.BIN";  // created as given
        host::File file = host::create_file(root() + "/RESERVE/" + name);
        struct rlimit before;
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
        struct rlimit held = before;
        // Lowers only the soft limit. The hard limit stays as it was, which is what lets an
        // ordinary process raise the soft one again afterwards.
        if (limited) held.rlim_cur = LIMIT;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &held), 0);
        bool failed = false;
        try {
            host::write_at(file, 0, bytes.data(), SIZE);
        } catch (const Failure&) {
            failed = true;
        }
        // The limit holds for the whole process, so it is put back before anything else is written
        // or checked. Failure is caught above so that this line is reached.
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);
        host::close_file(file);
        EXPECT_EQ(failed, limited);
        const size_t kept = limited ? LIMIT : SIZE;
        struct stat st;
        ASSERT_EQ(stat((TREE.dir / ("reserve/" + name)).c_str(), &st), 0);
        EXPECT_EQ(size_t(st.st_size), kept);
        // st_blocks counts units of 512 bytes. One block of 4096 is allowed on top: in the limited
        // case 307200 + 4096 = 311296 bytes, or 608 units, well below the 1024 units of the full
        // size.
        EXPECT_LE(size_t(st.st_blocks) * 512, kept + 4096);
        const Bytes back = host::read_file(root() + "/RESERVE/" + name);
        EXPECT_TRUE(back == Bytes(bytes.begin(), bytes.begin() + ptrdiff_t(kept)));
    }
}
#endif

TEST(Host, ListsMatchingFilesInListingOrder)
{
    using Names = std::vector<std::string>;
    const std::string LIST = root() + "/LIST/";
    struct Case {
        const char* name;
        std::string folder;
        std::string pattern;
        Names names;
    };
    // Shorter names come first, so Gxy.BMP follows Gb.bmp. A pattern without a wildcard can still
    // give two names, as case twins both fit. Wildcards in the folder part are not expanded, and a
    // folder that cannot be listed gives an empty list, not a Failure.
    const Case cases[] = {
        {"star, folders left out", LIST, "G*.BMP", {"G1.bmp", "GA.BMP", "ga.bmp", "Gb.bmp", "Gxy.BMP"}},
        {"question mark", LIST, "g?.bmp", {"G1.bmp", "GA.BMP", "ga.bmp", "Gb.bmp"}},
        {"everything", LIST, "*", {"G1.bmp", "GA.BMP", "ga.bmp", "Gb.bmp", "Gxy.BMP", "note.txt"}},
        {"extension only", dos_root() + "\\list\\", "*.TXT", {"note.txt"}},
        {"no wildcard", LIST, "GA.BMP", {"GA.BMP", "ga.bmp"}},
        {"no match", LIST, "X*", {}},
        {"star in the folder part", root() + "/LI*T/", "*", {}},
        {"question mark in the folder part", root() + "/L?ST/", "*", {}},
        {"star in a folder's own name", root() + "/LIST/STAR*/", "*", {}},
        {"question mark in a folder's own name", root() + "/LIST/WHAT?/", "*", {}},
        {"missing folder", root() + "/NOPE/", "*", {}},
        {"a file is no folder", root() + "/LIST/NOTE.TXT/", "*", {}},
        {"a colon that is no drive", "AB:", "*", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(host::list_matching(c.folder, c.pattern), c.names);
    }

    // Names equal but for case stay in byte order, however many there are.
    Names ties;
    // Builds the expected order directly: numbers rising, and for each the X (0x58) before the x
    // (0x78).
    for (int i = 1; i <= 20; ++i) {
        const std::string number = std::to_string(100 + i);
        ties.push_back("X" + number);
        ties.push_back("x" + number);
    }
    EXPECT_EQ(host::list_matching(root() + "/TIES/", "X*"), ties);
}

TEST(SortListing, ShorterNamesFirstThenUpperCaseThenBytes)
{
    using Names = std::vector<std::string>;
    struct Case {
        const char* name;
        Names names;
        Names sorted;
    };
    // Length is compared first, then the names as upper case, then the raw bytes. Folding to upper
    // case puts _ (0x5F) behind B (0x42); folding to lower case would put it in front of b (0x62).
    // Bytes above ASCII must compare as unsigned, or 0xC4 would come before Z.
    const Case cases[] = {
        {"empty", {}, {}},
        {"frame files across a digit more",
         {"G0030100.BMP", "G0030011.BMP", "G0030010.BMP", "G00300FF.BMP", "G003001.BMP" /* short */},
         {"G003001.BMP", "G0030010.BMP", "G0030011.BMP", "G00300FF.BMP", "G0030100.BMP"}},
        {"hexadecimal letters after digits",
         {"G0A.BMP", "G09.BMP", "G10.BMP", "G0F.BMP"},
         {"G09.BMP", "G0A.BMP", "G0F.BMP", "G10.BMP"}},
        {"four digits after three",
         {"G1000.BMP", "GFFF.BMP", "G100.BMP", "G1004.BMP"},
         {"G100.BMP", "GFFF.BMP", "G1000.BMP", "G1004.BMP"}},
        {"case ignored within a length", {"gb.bmp", "GA.BMP", "Gc.bmp"}, {"GA.BMP", "gb.bmp", "Gc.bmp"}},
        {"length before letters",
         {"A.BMP", "ZZ.BMP", "b.bmp", "AAA.BMP"},
         {"A.BMP", "b.bmp", "ZZ.BMP", "AAA.BMP"}},
        {"names equal but for case in byte order",
         {"ga.bmp", "GA.BMP", "Ga.bmp", "gA.BMP"},
         {"GA.BMP", "Ga.bmp", "gA.BMP", "ga.bmp"}},
        {"letters compared as upper case, before _", {"A_", "AB", "Aa"}, {"Aa", "AB", "A_"}},
        {"bytes above ASCII count as bytes",
         {"G\xC4.BMP", "GZ.BMP", "G\xE4.BMP"},
         {"GZ.BMP", "G\xC4.BMP", "G\xE4.BMP"}},
        {"a letter of two bytes counts as two",
         {"G\xD0\x96.BMP", "GAB.BMP", "GA.BMP"},
         {"GA.BMP", "GAB.BMP", "G\xD0\x96.BMP"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // sort_listing works in place and the cases are const, so it gets a copy.
        Names names = c.names;
        host::sort_listing(names);
        EXPECT_EQ(names, c.sorted);
    }
}

TEST(WildcardMatch, StarAndQuestionMarkWithoutRegardToCase)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    // A star may take no character at all, a question mark takes exactly one. For *C against CCC
    // the star has to take two characters, so stopping at the first C that fits would be wrong. [
    // and { differ by 0x20, as do 0xC4 and 0xE4, just like the two cases of a letter, yet they
    // must not match.
    const Case cases[] = {
        {"", "", true},
        {"", "A", false},
        {"A", "", false},
        {"*", "", true},
        {"*", "ABC", true},
        {"**", "A", true},
        {"?", "", false},
        {"?", "A", true},
        {"??", "A", false},
        {"*?", "", false},
        {"*?", "A", true},
        {"A*C", "ABBC", true},
        {"A*C", "AC", true},
        {"A*C", "ABCD", false},
        {"*C", "CCC", true},
        {"A*B*C", "AXBYC", true},
        {"A*B*C", "AXCYB", false},
        {"a?c", "ABC", true},
        {"*.bmp", "G1.BMP", true},
        {"*.BMP", "G1.BMPX", false},
        {"G?.BMP", "G12.BMP", false},
        {"[", "{", false},        // only letters fold
        {"\xE4", "\xC4", false},  // and only ASCII letters
        {"\xE4*", "\xE4X", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " / " + c.name);
        EXPECT_EQ(host::wildcard_match(c.pattern, c.name), c.match);
    }
}

// The characters around the ranges, ` and { beside a to z, @ and [ beside A to Z, must come
// through unchanged, as must the byte above ASCII.
TEST(AsciiUpper, RaisesOnlyAToZ) { EXPECT_EQ(host::ascii_upper("az`{AZ@[09.\xE4"), "AZ`{AZ@[09.\xE4"); }

}  // namespace
}  // namespace pixform
