/*
 * Checks how a command line is split into items and read into a PreviewRequest. Two parameterized
 * suites each run a table of rows. The first compares the pieces splitText returns. The second
 * puts a quoted executable before the row's parameters, has readLaunchParameters fill a request
 * that may already hold old values, and compares the whole request, so a value in the wrong field
 * fails too. The small builder functions make the expected requests, and the PrintTo overloads and
 * caseName make failures and test names readable.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "app/launch_parameters.h"

namespace movira {

// Readable failures: ASCII as is, other code units as \uXXXX.
void PrintTo(const std::u16string& text, std::ostream* out)
{
    *out << '"';
    for (char16_t unit : text) {
        if (unit >= 0x20 && unit < 0x7F) {
            *out << static_cast<char>(unit);
        } else {
            // A backslash, the u, four digits and the terminating zero take 7 bytes; a 16-bit unit
            // never needs a fifth digit.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(unit));
            *out << escaped;
        }
    }
    *out << '"';
}

void PrintTo(const PreviewRequest& request, std::ostream* out)
{
    // Pairs each label with a pointer, so no text is copied. A text field added to PreviewRequest
    // needs a row here, or a mismatch in it would not show in the failure message.
    const std::pair<const char*, const std::u16string*> texts[] = {{"file_path_name_", &request.file_path_name_},
                                                                   {"file_path_", &request.file_path_},
                                                                   {"file_name_", &request.file_name_},
                                                                   {"file_icon_", &request.file_icon_},
                                                                   {"title_text_", &request.title_text_},
                                                                   {"file_info_", &request.file_info_},
                                                                   {"offset_", &request.offset_},
                                                                   {"data_", &request.data_},
                                                                   {"text_", &request.text_},
                                                                   {"reference_path_name_",
                                                                    &request.reference_path_name_}};
    for (const auto& [name, text] : texts) {
        *out << name << '=';
        // Needs the overload above to be declared first: argument-dependent lookup for a
        // std::u16string searches std, not this namespace.
        PrintTo(*text, out);
        *out << ' ';
    }
    *out << "file_alloc_size_=" << request.file_alloc_size_;
}

namespace {

// The case's name as a test name: letters and digits, the rest as underscores.
template <typename Case>
std::string caseName(const testing::TestParamInfo<Case>& testCase)
{
    std::string name = testCase.param.name;
    // GoogleTest accepts only such names and wants them unique within a suite, so two cases must
    // not differ in punctuation alone: "a b" and "a-b" would both become a_b. The cast matters
    // because isalnum is undefined for negative char values.
    for (char& letter : name)
        if (!std::isalnum(static_cast<unsigned char>(letter)))
            letter = '_';
    return name;
}

// How the system reports the player's command line: the quoted executable and one blank first.
const std::u16string Executable = u"\"D:\\Apps\\Player\\Movira.exe\" ";

struct SplitCase {
    const char* name;
    std::u16string text;
    std::u16string delimiter;
    // In order from the left, with the empty pieces included.
    std::vector<std::u16string> pieces;
};

// GoogleTest finds this through the type's own namespace; without it a failure would dump the
// struct's bytes.
void PrintTo(const SplitCase& split, std::ostream* out)
{
    *out << split.name;
}

class SplitText : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitText, givesThePiecesBetweenDelimiters)
{
    EXPECT_EQ(splitText(GetParam().text, GetParam().delimiter), GetParam().pieces);
}

// A text with n delimiters is expected to give n + 1 pieces: "doubled and trailing" has three and
// gives four, two of them empty. Matches are taken from the left without overlap, so "aaa" cut at
// "aa" leaves an empty piece and "a". An empty delimiter gives the whole text back as one piece.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitText,
    testing::Values(SplitCase{"two items", u"a[.#.]b", u"[.#.]", {u"a", u"b"}},
                    SplitCase{"no delimiter", u"abc", u"[.#.]", {u"abc"}},
                    SplitCase{"empty text", u"", u"[.#.]", {u""}},
                    SplitCase{"only the delimiter", u"[.#.]", u"[.#.]", {u"", u""}},
                    SplitCase{"doubled and trailing", u"a[.#.][.#.]b[.#.]", u"[.#.]", {u"a", u"", u"b", u""}},
                    SplitCase{"no overlap, from the left", u"aaa", u"aa", {u"", u"a"}},
                    SplitCase{"near miss", u"a[.#]b", u"[.#.]", {u"a[.#]b"}},
                    SplitCase{"several equals", u"k=a=b", u"=", {u"k", u"a", u"b"}},
                    SplitCase{"empty delimiter", u"abc", u"", {u"abc"}}),
    caseName<SplitCase>);

// The request starts out as `before`, which is a default one unless the row names another, as the
// two rows with leftOver() do.
struct LaunchCase {
    const char* name;
    std::u16string parameters;  // what follows the executable on the command line
    PreviewRequest expected;
    PreviewRequest before{};
};

void PrintTo(const LaunchCase& launch, std::ostream* out)
{
    *out << launch.name;
}

PreviewRequest withPath(std::u16string path)
{
    PreviewRequest request;
    request.file_path_name_ = std::move(path);
    return request;
}

PreviewRequest withTitle(std::u16string title)
{
    PreviewRequest request;
    request.title_text_ = std::move(title);
    return request;
}

PreviewRequest withSize(std::int64_t size)
{
    PreviewRequest request;
    request.file_alloc_size_ = size;
    return request;
}

// The size is 700, not 300, because the row gives that key twice and the last one counts; the
// unknown key extra_ leaves no trace.
PreviewRequest workedExample()
{
    PreviewRequest request = withPath(u"E:\\Restore\\tmp\\holiday.mp4");
    request.title_text_ = u"holiday.mp4 [0.7KB]";
    request.file_alloc_size_ = 700;
    return request;
}

// The values go by position, so they depend on the order of the fields. Each text is a different
// letter, which makes two swapped keys show up as a mismatch.
PreviewRequest everyField()
{
    return {u"p", u"d", u"n", u"i", u"t", u"f", u"o", u"x", u"s", u"r", 9};
}

// Stands for a request that was already used, to show what a new reading resets and what it
// leaves.
PreviewRequest leftOver()
{
    return {u"old", u"old", u"old", u"old", u"old", u"old", u"old", u"old", u"old", u"old", 42};
}

class ReadLaunchParameters : public testing::TestWithParam<LaunchCase> {};

TEST_P(ReadLaunchParameters, fillsTheRequestAndEmptiesTheTable)
{
    PreviewRequest request = GetParam().before;
    // The executable ends in a blank and the rows' parameters, but for one, begin with the
    // delimiter, so the executable forms an item of its own.
    readLaunchParameters(Executable + GetParam().parameters, request);
    EXPECT_EQ(request, GetParam().expected);
    // The table is reached without the request, so entries left behind could outlive this reading;
    // it must be empty even after unknown keys.
    EXPECT_TRUE(processParameterTable().empty());
}

// An item splits at its first '=', so "title_text_=a=b" gives the title "a=b", and an item without
// one serves as both key and value. Sizes are read like strtoll does: leading white space, an
// optional sign, then digits up to the first other character, held to the 64-bit range, so
// 9223372036854775808 gives INT64_MAX instead of wrapping round.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadLaunchParameters,
    testing::Values(
        LaunchCase{"worked example",
                   u"[.#.]file_path_name_=E:\\Restore\\tmp\\holiday.mp4[.#.]file_alloc_size_=300"
                   u"[.#.]title_text_=holiday.mp4 [0.7KB][.#.]extra_=1[.#.]file_alloc_size_=700",
                   workedExample()},
        LaunchCase{"every key to its own field",
                   u"[.#.]file_path_name_=p[.#.]file_path_=d[.#.]file_name_=n[.#.]file_icon_=i"
                   u"[.#.]title_text_=t[.#.]file_info_=f[.#.]offset_=o[.#.]data_=x[.#.]text_=s"
                   u"[.#.]reference_path_name_=r[.#.]file_alloc_size_=9",
                   everyField()},
        LaunchCase{"no delimiter: the key belongs to the executable's item", u"file_path_name_=E:\\a.mp4",
                   PreviewRequest{}},
        LaunchCase{"trailing delimiter", u"[.#.]file_path_name_=E:\\a.mp4[.#.]", withPath(u"E:\\a.mp4")},
        LaunchCase{"doubled delimiter", u"[.#.]file_path_name_=E:\\a.mp4[.#.][.#.]title_text_=a",
                   [] {
                       // The empty item between the two delimiters sets nothing and does not stop
                       // the reading.
                       PreviewRequest r = withPath(u"E:\\a.mp4");
                       r.title_text_ = u"a";
                       return r;
                   }()},
        LaunchCase{"keys are case-sensitive", u"[.#.]FILE_PATH_NAME_=E:\\a.mp4[.#.]File_alloc_size_=5",
                   PreviewRequest{}},
        LaunchCase{"blanks and quotes kept", u"[.#.]file_path_name_=\"E:\\my clip.mp4\" [.#.]title_text_=  a  ",
                   [] {
                       // A value runs right up to the next delimiter, so the blank after the
                       // closing quote belongs to the path.
                       PreviewRequest r = withPath(u"\"E:\\my clip.mp4\" ");
                       r.title_text_ = u"  a  ";
                       return r;
                   }()},
        LaunchCase{"text beyond ASCII", u"[.#.]title_text_=\u5047\u671f.mp4 \U0001F3A5",
                   withTitle(u"\u5047\u671f.mp4 \U0001F3A5")},
        LaunchCase{"a value holding '='", u"[.#.]title_text_=a=b", withTitle(u"a=b")},
        LaunchCase{"a path holding '='", u"[.#.]file_path_name_=E:\\x=y\\clip.mp4", withPath(u"E:\\x=y\\clip.mp4")},
        LaunchCase{"a reference recording's path, byte for byte", u"[.#.]reference_path_name_= E:\\cam\\A=1.MP4",
                   [] {
                       PreviewRequest r;
                       r.reference_path_name_ = u" E:\\cam\\A=1.MP4";
                       return r;
                   }()},
        LaunchCase{"empty value", u"[.#.]title_text_=", PreviewRequest{}},
        LaunchCase{"empty key", u"[.#.]=title_text_", PreviewRequest{}},
        LaunchCase{"item without '=' is its own value", u"[.#.]title_text_", withTitle(u"title_text_")},
        LaunchCase{"a key given twice takes the last", u"[.#.]title_text_=a[.#.]title_text_=b", withTitle(u"b")},
        LaunchCase{"size after blanks, up to a non-digit", u"[.#.]file_alloc_size_=  123abc", withSize(123)},
        LaunchCase{"size after other white space", u"[.#.]file_alloc_size_=\t\r\n\v\f7", withSize(7)},
        LaunchCase{"negative size", u"[.#.]file_alloc_size_=-5", withSize(-5)},
        LaunchCase{"size with plus", u"[.#.]file_alloc_size_=+42", withSize(42)},
        LaunchCase{"size without digits", u"[.#.]file_alloc_size_=abc", withSize(0)},
        LaunchCase{"size of a lone sign", u"[.#.]file_alloc_size_=-", withSize(0)},
        LaunchCase{"size too large", u"[.#.]file_alloc_size_=99999999999999999999", withSize(INT64_MAX)},
        LaunchCase{"size too small", u"[.#.]file_alloc_size_=-99999999999999999999", withSize(INT64_MIN)},
        LaunchCase{"largest size", u"[.#.]file_alloc_size_=9223372036854775807", withSize(INT64_MAX)},
        LaunchCase{"one beyond the largest", u"[.#.]file_alloc_size_=9223372036854775808", withSize(INT64_MAX)},
        LaunchCase{"smallest size", u"[.#.]file_alloc_size_=-9223372036854775808", withSize(INT64_MIN)},
        LaunchCase{"absent keys empty the texts but keep the size", u"[.#.]extra_=1", withSize(42), leftOver()},
        LaunchCase{"an empty size keeps the size", u"[.#.]file_alloc_size_=[.#.]offset_=0000",
                   [] {
                       // The other texts lose their "old", but an empty size does not count as 0:
                       // the 42 stays. The offset remains text, with its leading zeros.
                       PreviewRequest r = withSize(42);
                       r.offset_ = u"0000";
                       return r;
                   }(),
                   leftOver()}),
    caseName<LaunchCase>);

}  // namespace
}  // namespace movira
