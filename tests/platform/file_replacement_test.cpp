/*
 * Checks the names a save gives to the files it makes beside its target, then the saves
 * themselves. The naming tests work on strings alone: a name is cut so that it and a tag of 22
 * units fit the limit, which leaves 233 of 255. The saving tests run in a temporary folder and,
 * after each save, compare the file's text and count the folder's entries, so that a temporary
 * file left behind shows up as one entry too many. For that count to hold, each round must start
 * with an empty folder.
 */
#include "platform/Platform.h"
#include "platform/SiblingName.h"
#include "support/FileContent.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>

namespace zu::common::platform {
namespace {

namespace fs = std::filesystem;

TEST(PlatformSiblingName, ShortensTheNameAtACharacterStartToFitTheLimit) {
    // ".~", the number as sixteen hexadecimal digits (0xFF here) and ".tmp": 2 + 16 + 4 units.
    const std::string tag = ".~00000000000000ff.tmp";  // 22 units
    struct Case {
        const char* what;
        std::string name;
        std::size_t limit;
        std::string expected;
    };
    const std::string e = "\xC3\xA9";             // two bytes
    const std::string face = "\xF0\x9F\x98\x80";  // four bytes
    // The room for the name is the limit less 22. With 24 that is 2 bytes, "a" and half of the
    // next character, so the cut moves back to "a"; with 25 the 3 bytes hold both characters. With
    // 27 the 5 bytes end inside the second face, and one face stays. The tag is never shortened:
    // under a limit of 5 it still comes back whole.
    const Case cases[] = {
        {"short name kept whole", "doc.json", 255, "doc.json" + tag},
        {"exactly fits", std::string(233, 'a'), 255, std::string(233, 'a') + tag},
        {"one unit too long", std::string(234, 'a'), 255, std::string(233, 'a') + tag},
        {"longest legal name", std::string(255, 'a'), 255, std::string(233, 'a') + tag},
        {"cut would split a two-byte character", "a" + e + std::string(240, 'b'), 24, "a" + tag},
        {"cut falls after a whole character", "a" + e + "bcd", 25, "a" + e + tag},
        {"cut would split a four-byte character", face + face, 27, face + tag},
        {"only the tag fits", std::string(10, 'a'), 22, tag},
        {"limit below the tag", std::string(10, 'a'), 5, tag},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SiblingTemporaryName<char>(c.name, 0xFF, c.limit), c.expected);
    }
    // UTF-16: a surrogate pair is never cut apart.
    const std::u16string pair = u"\U0001F600";
    // "a" and the pair are 3 units: a limit of 24 leaves room for 2, which would split the pair,
    // and 25 leaves room for all 3. The tag is ASCII, so copying it char by char gives valid
    // UTF-16.
    EXPECT_EQ(SiblingTemporaryName<char16_t>(u"a" + pair, 0xFF, 24),
              u"a" + std::u16string(tag.begin(), tag.end()));
    EXPECT_EQ(SiblingTemporaryName<char16_t>(u"a" + pair, 0xFF, 25),
              u"a" + pair + std::u16string(tag.begin(), tag.end()));
}

// The old file a save moves aside has a name of its own, which no pattern of
// a new file's name takes for one, nor the other way round.
TEST(PlatformSiblingName, TellsTheMovedAsideOldFileFromTheNewFile) {
    // Longer than 233, so both names are shortened as well as tagged.
    const std::string name(240, 'n');
    const std::string newFile = SiblingTemporaryName<char>(name, 0xFF);
    const std::string movedAside =
        SiblingTemporaryName<char>(name, 0xFF, kMaxFileNameUnits, SiblingRole::MovedAside);
    EXPECT_EQ(movedAside, std::string(233, 'n') + ".~00000000000000ff.old");
    // Without their last four characters the names are equal: only the ending tells the two roles
    // apart.
    EXPECT_EQ(movedAside.substr(0, movedAside.size() - 4), newFile.substr(0, newFile.size() - 4));
    // A pattern is a name made with the number 0. Names made with 0xFF must match it, so the
    // digits may differ while the shortened name and the ending may not.
    const std::string newPattern = SiblingTemporaryName<char>(name, 0);
    const std::string movedPattern =
        SiblingTemporaryName<char>(name, 0, kMaxFileNameUnits, SiblingRole::MovedAside);
    EXPECT_TRUE(MatchesTemporaryNamePattern<char>(newFile, newPattern));
    EXPECT_TRUE(MatchesTemporaryNamePattern<char>(movedAside, movedPattern));
    EXPECT_FALSE(MatchesTemporaryNamePattern<char>(movedAside, newPattern));
    EXPECT_FALSE(MatchesTemporaryNamePattern<char>(newFile, movedPattern));
    EXPECT_FALSE(IsSiblingTemporaryName<char>(movedAside, name));
}

using PlatformFileReplacement = test::TemporaryFolder;

// The iterator leaves out "." and "..", so an empty folder counts 0. A folder that cannot be
// opened throws.
std::size_t EntryCount(const fs::path& folder) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST_F(PlatformFileReplacement, SavesUnderNamesOfEveryLegalLength) {
    const std::string e = "\xC3\xA9";
    struct Case {
        const char* what;
        std::string name;
    };
    // The last name shows the cut inside a character: 233 bytes are 116 characters of two bytes
    // and a half, so only 232 bytes can stay before the tag.
    const Case cases[] = {
        {"one byte", "a"},
        {"229 bytes", std::string(229, 'n')},
        {"230 bytes", std::string(230, 'n')},
        {"231 bytes", std::string(231, 'n')},
        {"254 bytes", std::string(254, 'n')},
        {"255 bytes", std::string(255, 'n')},
        {"254 bytes of two-byte characters",
         [&] {
             std::string name;
             while (name.size() < 254) name += e;
             return name;
         }()},
    };
    const std::string text = "{\n    \"Format\": \"x\"\n}\n";
    for (const Case& c : cases) {
        for (const bool existing : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (existing ? ", existing" : ", new"));
            fs::path path;
            ASSERT_TRUE(MakeNativePath(m_folder.string() + "/" + c.name, path));
            // 41 bytes against the 22 of the new text: a file written over without being cut would
            // keep an old tail, and the comparison below would fail.
            if (existing) test::WriteFile(path, "an older text, longer than the new one is");
            EXPECT_TRUE(ReplaceFileWithText(path, text));
            EXPECT_EQ(test::ReadText(path), text);
            EXPECT_EQ(EntryCount(m_folder), 1U);
            // The next round expects to find exactly one entry again.
            fs::remove(path);
        }
    }
    // One byte more is no legal name: nothing is made.
    fs::path tooLong;
    // The path itself can be made; it is the save that has to refuse it. The folder is empty by
    // now, so the count of 0 also rules out a leftover temporary file.
    ASSERT_TRUE(MakeNativePath(m_folder.string() + "/" + std::string(256, 'n'), tooLong));
    EXPECT_FALSE(ReplaceFileWithText(tooLong, text));
    EXPECT_EQ(EntryCount(m_folder), 0U);
}

// Read-only for everybody: no save may change it, whoever saves.
TEST_F(PlatformFileReplacement, RefusesAReadOnlyFileAndLeavesItUnchanged) {
    const fs::path path = m_folder / "doc.json";
    const std::string previous = "the previous text\n";
    test::WriteFile(path, previous);
    const auto readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(path, readOnly);
    EXPECT_FALSE(ReplaceFileWithText(path, "{}\n"));
    // The text shows that the file was not written in place, the count that no new file stayed
    // beside it.
    EXPECT_EQ(test::ReadFile(path), previous);
    EXPECT_EQ(EntryCount(m_folder), 1U);
    // Writable again, it is saved.
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
    // Only the owner's write permission has changed, so it was the mode that made the first save
    // fail.
    EXPECT_TRUE(ReplaceFileWithText(path, "{}\n"));
    EXPECT_EQ(test::ReadText(path), "{}\n");
    fs::permissions(path, fs::perms::owner_all);
}

}  // namespace
}  // namespace zu::common::platform
