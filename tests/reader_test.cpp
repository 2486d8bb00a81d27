// Whole inputs through the reader and the counting, as one table of cases.
// Every case is also read with tiny fill chunks, so each item of it is split
// across block boundaries at every possible place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "oracle.h"
#include "reader.h"
#include "run_table.h"
#include "solve.h"
#include "solve_helpers.h"
#include "status.h"

namespace {

using std::string_literals::operator""s;

// Only one of answer and message is compared, chosen by status; the other holds a filler. The text
// is a std::string so that a case can carry NUL bytes, given an s literal or an explicit length.
struct ReaderCase {
  const char *name;
  std::string text;
  int status;
  std::int64_t answer;  // when status is kStatusOk
  std::string message;  // otherwise
};

// An expected answer is the best product of an interval's width and the rows all ones on it. In
// worked_example the second column is one in 3 rows, so 3 * 1 = 3 beats the 1 * 2 of the first
// row.
const ReaderCase kCases[] = {
    // Layouts and whitespace: line breaks carry no meaning.
    {"worked_example", "3 2\n11\n01\n01\n", kStatusOk, 3, ""},
    {"full_row_wins", "2 3\n101\n111\n", kStatusOk, 3, ""},
    {"rows_on_one_line", "3 2 11 01 01", kStatusOk, 3, ""},
    {"crlf_and_blank_lines", "3 2\r\n11\r\n\r\n01\r\n\r\n01\r\n", kStatusOk, 3, ""},
    {"crlf_rows", "3 2\r\n11\r\n01\r\n01\r\n", kStatusOk, 3, ""},
    {"every_whitespace_byte", " \t3\v2\f11\t\t01 \r\n01\n\n", kStatusOk, 3, ""},
    {"no_final_newline", "1 1\n1", kStatusOk, 1, ""},
    {"single_zero", "1 1\n0\n", kStatusOk, 0, ""},
    // Header numbers: optional sign, leading zeros, non-positive counts.
    {"plus_signs_and_zeros", "+003 0002\n11\n01\n01\n", kStatusOk, 3, ""},
    {"negative_n_reads_no_row", "-5 3\n", kStatusOk, 0, ""},
    {"negative_m_reads_no_row", "3 -2\n", kStatusOk, 0, ""},
    {"zero_rows", "0 5", kStatusOk, 0, ""},
    {"zero_columns", "4 0", kStatusOk, 0, ""},
    {"int32_min_rows", "-2147483648 1", kStatusOk, 0, ""},
    {"only_zeros_is_zero", "0000000000000000000000000000000 3", kStatusOk, 0, ""},
    {"zeros_past_the_shown_digits", "00000000000000000000000000000000003 2\n11\n01\n01\n",
     kStatusOk, 3, ""},
    {"widest_table", "0 " + std::to_string(kMaxColumns), kStatusOk, 0, ""},
    // Row words: only the first m bytes are cells, anything but '0' is a one.
    {"long_words_are_cut", "2 2\n110\n1111111\n", kStatusOk, 4, ""},
    {"any_byte_is_a_one", "1 4\nab\x01\x7F\n", kStatusOk, 4, ""},
    {"nul_and_high_bytes_are_ones", "1 3\n\0\xFF\x80\n"s, kStatusOk, 3, ""},
    {"word_right_after_header", "1 2ab", kStatusOk, 2, ""},
    {"rest_of_input_is_never_read", "1 2\n11\n0 garbage\n", kStatusOk, 2, ""},
    // Malformed headers.
    {"empty_file", "", kStatusDataErr, 0,
     "header: expected the row count n, found the end of the file"},
    {"only_whitespace", " \n\t\n", kStatusDataErr, 0,
     "header: expected the row count n, found the end of the file"},
    {"words", "abc 2\n", kStatusDataErr, 0, "header: expected the row count n, found 'abc'"},
    {"lone_number", "5\n", kStatusDataErr, 0,
     "header: expected the column count m, found the end of the file"},
    {"word_for_m", "5 x1\n", kStatusDataErr, 0, "header: expected the column count m, found 'x1'"},
    {"sign_without_digits", "- 3\n", kStatusDataErr, 0,
     "header: expected the row count n, found '-'"},
    {"unprintable_shown_escaped", "\x01\n", kStatusDataErr, 0,
     "header: expected the row count n, found '\\x01'"},
    {"only_nul_bytes", std::string(6, '\0'), kStatusDataErr, 0,
     "header: expected the row count n, found '\\x00\\x00\\x00\\x00\\x00\\x00'"},
    {"n_beyond_32_bits", "99999999999 2\n", kStatusDataErr, 0,
     "header: the row count n 99999999999 is outside the signed 32-bit range"},
    {"n_just_beyond", "2147483648 2\n", kStatusDataErr, 0,
     "header: the row count n 2147483648 is outside the signed 32-bit range"},
    {"m_just_below", "1 -2147483649\n", kStatusDataErr, 0,
     "header: the column count m -2147483649 is outside the signed 32-bit range"},
    {"n_beyond_32_bits_after_zeros", "000000000000000000000000000000099999999999 1", kStatusDataErr,
     0, "header: the row count n 99999999999 is outside the signed 32-bit range"},
    {"m_below_after_sign_and_zeros", "1 -000000000000000000000000002147483649", kStatusDataErr, 0,
     "header: the column count m -2147483649 is outside the signed 32-bit range"},
    {"long_number_cut_after_zeros", "+0000000000000000000000000000001234567890123456789012345678 1",
     kStatusDataErr, 0,
     "header: the row count n +123456789012345678901234... is outside the signed 32-bit range"},
    {"n_beyond_32_bits_in_magnitude", "-21474836480 1", kStatusDataErr, 0,
     "header: the row count n -21474836480 is outside the signed 32-bit range"},
    {"two_signs", "+-2 1", kStatusDataErr, 0, "header: expected the row count n, found '+-2'"},
    {"m_above_capacity", "1 " + std::to_string(kMaxColumns + 1) + "\n1\n", kStatusDataErr, 0,
     "header: m = " + std::to_string(kMaxColumns + 1) + " columns is more than the " +
         std::to_string(kMaxColumns) + " this solver holds"},
    {"m_above_capacity_without_rows", "0 100000\n", kStatusDataErr, 0,
     "header: m = 100000 columns is more than the " + std::to_string(kMaxColumns) +
         " this solver holds"},
    // Malformed rows.
    {"missing_rows", "3 2\n11\n01\n", kStatusDataErr, 0,
     "row 3 is missing: the file ends after 2 of 3 rows"},
    {"no_rows_at_all", "2 2\n", kStatusDataErr, 0,
     "row 1 is missing: the file ends after 0 of 2 rows"},
    {"huge_n_few_rows", "2147483647 3\n111\n101\n011\n", kStatusDataErr, 0,
     "row 4 is missing: the file ends after 3 of 2147483647 rows"},
    {"short_row", "2 3\n111\n11\n", kStatusDataErr, 0, "row 2 has 2 cells, expected 3"},
    {"short_first_row", "2 3\n11\n111", kStatusDataErr, 0, "row 1 has 2 cells, expected 3"},
    {"short_last_word_at_end", "1 5\n111", kStatusDataErr, 0, "row 1 has 3 cells, expected 5"},
    {"short_word_among_changing_separators", "6 3\n111 111\t111  11 111\n111", kStatusDataErr, 0,
     "row 4 has 2 cells, expected 3"},
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ReaderCase. Without it a failing case would be printed as a dump of the object's raw bytes.
void PrintTo(const ReaderCase &c, std::ostream *os) {
  *os << c.name;
}

class ReaderCases : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ReaderCases, GivesAnswerOrCleanError) {
  const ReaderCase &c = GetParam();
  // Chunk 0 hands over the whole text at once, the others cap each fill. With chunk 2 the worked
  // example arrives as "3 ", "2\n", "11", "\n0", "1\n" and so on, which cuts its second row
  // between the two cells.
  for (const std::size_t chunk :
       {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5}}) {
    const SolveResult got = solve_text(c.text, chunk);
    // The trace covers only checks made after it in this scope, and it names the chunk because the
    // same text runs five times.
    SCOPED_TRACE("fill chunk " + std::to_string(chunk) + ", input:\n" + escaped(c.text));
    EXPECT_EQ(got.status, c.status);
    if (c.status == kStatusOk) {
      EXPECT_EQ(got.answer, c.answer);
    } else {
      EXPECT_EQ(got.message, c.message);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, ReaderCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ReaderCase> &param) {
                           // googletest accepts only letters, digits and underscores here and
                           // needs each name to be unique, which binds the name field of every
                           // entry in kCases.
                           return std::string(param.param.name);
                         });

TEST(Reader, WordOfManyMegabytesIsReadSafely) {
  // One word far longer than any buffer: only its first m bytes are cells.
  std::string text = "2 3\n";
  // 10 << 20 is 10485760 ones, of which the first three form row 1. The reader has to skip the
  // rest to find row 2.
  text += std::string(10 << 20, '1');
  text += "\n101\n";
  // 4093 is three short of 4096, so the ends of the fills drift against 4096-byte blocks instead
  // of falling at the same place in each.
  for (const std::size_t chunk : {std::size_t{0}, std::size_t{4093}}) {
    const SolveResult got = solve_text(text, chunk);
    EXPECT_EQ(got.status, kStatusOk);
    // The rows count as 111 and 101: the full first row gives 1 * 3, while the first column gives
    // only 2 * 1.
    EXPECT_EQ(got.answer, 3);
  }
}

// Every prefix of a valid file is either the whole grid, when it holds all
// the cells, or a clean error; never anything else.
TEST(Reader, EveryTruncationIsAnAnswerOrACleanError) {
  const std::string text = "3 4\n1101\n0111\n1110\n";
  // The text has 19 bytes, so cells_end is 18: lengths 18 and 19 hold every cell, and 0 to 17 must
  // fail. At 14 the third row is missing, at 17 it has only 3 of its 4 cells.
  const std::size_t cells_end = text.size() - 1;  // the final line end is not needed
  for (std::size_t length = 0; length <= text.size(); ++length) {
    const std::string prefix = text.substr(0, length);
    for (const std::size_t chunk : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
      const SolveResult got = solve_text(prefix, chunk);
      SCOPED_TRACE("prefix of " + std::to_string(length) + " bytes, fill chunk " +
                   std::to_string(chunk));
      if (length >= cells_end) {
        EXPECT_EQ(got.status, kStatusOk) << got.message;
        // The middle two columns are all ones in rows 2 and 3, which gives 2 * 2 = 4; no single
        // row or column exceeds 3.
        EXPECT_EQ(got.answer, 4);
      } else {
        // An input that ends early is a data error, whereas a source that fails to deliver is
        // kStatusNoInput, as SourceFailureIsAnInputError checks.
        EXPECT_EQ(got.status, kStatusDataErr);
        EXPECT_FALSE(got.message.empty());
      }
    }
  }
}

// Moves the failure point through the text one byte at a time, from 0 to 11 of its 13 bytes. At 12
// the last row would already be complete and no error would be due.
TEST(Reader, SourceFailureIsAnInputError) {
  const std::string text = "3 2\n11\n01\n01\n";
  // The last byte is never needed: the final row is complete without it.
  for (std::size_t after = 0; after + 1 < text.size(); ++after) {
    start_memory_input(text.data(), text.size(), 1);
    // This has to follow start_memory_input, which cancels any planned failure; in the other order
    // the whole text would be served and status would end as kStatusOk.
    fail_memory_input_after(after);
    std::int32_t n = 0;
    std::int32_t m = 0;
    int status = read_header(&n, &m);
    // The loop stops at the first bad status, so the check below sees the error of whichever call
    // met it. Failing after 0 bytes stops the header, failing after 11 stops row 3 halfway, and in
    // the first case n is never used.
    for (std::int32_t i = 0; status == kStatusOk && i < n; ++i) {
      const char *cells = nullptr;
      status = read_row(m, &cells);
    }
    EXPECT_EQ(status, kStatusNoInput) << "failing after " << after << " bytes";
    EXPECT_STREQ(reader_message(), "cannot read: Input/output error");
  }
}

TEST(Reader, CellsOfARowCrossingBlocksAreGatheredInOrder) {
  const std::string text = "1 12\n100110111010 trailing";
  // The header takes 5 bytes, so chunk 7 delivers the row as 2, 7 and 3 cells over three fills.
  // The last chunk size equals the text's length and splits nothing.
  for (std::size_t chunk = 1; chunk <= text.size(); ++chunk) {
    start_memory_input(text.data(), text.size(), chunk);
    std::int32_t n = 0;
    std::int32_t m = 0;
    ASSERT_EQ(read_header(&n, &m), kStatusOk);
    const char *cells = nullptr;
    ASSERT_EQ(read_row(m, &cells), kStatusOk);
    // The cells are taken by count, since the row is followed by more input rather than by a
    // terminator that could mark its end.
    EXPECT_EQ(std::string(cells, 12), "100110111010") << "fill chunk " << chunk;
  }
}

// Serves "600000 4000" and then 600000 rows of 4000 ones, made on the fly.
long fill_all_ones(char *dst, long cap) {
  static const std::string text = "600000 4000\n";
  static const std::string row = std::string(4000, '1') + "\n";
  // The position has to survive between fills, as one call rarely ends on a row boundary. These
  // statics are set up once and no test rewinds them, so the source is good for one run per
  // process.
  static long rows_left = 600000;
  static std::size_t offset = 0;  // into the header, then into the current row
  static bool in_header = true;
  long put = 0;
  // Packs the buffer across piece boundaries. With a cap of 10000 the first call writes the 12
  // header bytes, two rows of 4001 bytes and 1986 bytes of the third, and offset stays at 1986 for
  // the next call.
  while (put < cap) {
    const std::string &piece = in_header ? text : row;
    // Once the rows run out the call returns what it has put so far, and the one after it returns
    // 0, which marks the end of the input.
    if (!in_header && rows_left == 0) break;
    const std::size_t take = std::min(piece.size() - offset, static_cast<std::size_t>(cap - put));
    std::copy_n(piece.data() + offset, take, dst + put);
    put += static_cast<long>(take);
    offset += take;
    if (offset == piece.size()) {
      offset = 0;
      if (in_header) {
        in_header = false;
      } else {
        --rows_left;
      }
    }
  }
  return put;
}

// Serves leading_zeros '0' bytes and then "1 1\n1\n", made on the fly: a
// header number with more digits than any 32-bit count holds. The zeros go
// out a whole fill at a time, so the cost is the reader's own.
std::uint64_t zeros_left = 0;
// The fill callback takes no context argument, so its progress lives at namespace scope, where
// each test case can reset it before starting the reader.
std::size_t tail_offset = 0;

long fill_zeros_then_one(char *dst, long cap) {
  static const std::string tail = "1 1\n1\n";
  if (zeros_left > 0) {
    // The minimum is taken in 64 bits because the count can be 2^32, which a 32-bit type would
    // turn into 0. A fill never mixes zeros with the tail: 5 zeros left and a cap of 8 give 5
    // bytes.
    const std::uint64_t take = std::min<std::uint64_t>(zeros_left, static_cast<std::uint64_t>(cap));
    std::memset(dst, '0', static_cast<std::size_t>(take));
    zeros_left -= take;
    return static_cast<long>(take);
  }
  // When the tail is used up take is 0, which reports the end of the input.
  const std::size_t take = std::min(tail.size() - tail_offset, static_cast<std::size_t>(cap));
  std::copy_n(tail.data() + tail_offset, take, dst);
  tail_offset += take;
  return static_cast<long>(take);
}

// The parameter is the number of zeros put before the tail's first 1, so n has one digit more than
// that and still equals 1.
class HeaderOfManyDigits : public ::testing::TestWithParam<std::uint64_t> {};

TEST_P(HeaderOfManyDigits, IsReadRight) {
  // Both counters have to be set before the reader starts, since the previous case leaves them
  // used up.
  zeros_left = GetParam();
  tail_offset = 0;
  reader_start(fill_zeros_then_one);
  std::int64_t answer = 0;
  ASSERT_EQ(solve(&answer), kStatusOk) << reader_message();
  EXPECT_EQ(answer, 1);
  // solve_text clears the table itself, but this test calls solve directly and must do so, or its
  // counts would carry over into the next solve.
  clear_table();
}

// With 2^32 - 1 zeros n has 2^32 digits, which wrap a 32-bit digit count to
// 0; past 2^31 digits a signed count overflows.
INSTANTIATE_TEST_SUITE_P(LeadingZeros, HeaderOfManyDigits,
                         ::testing::Values((std::uint64_t{1} << 32) - 1, std::uint64_t{1} << 32,
                                           (std::uint64_t{1} << 31) + 1),
                         [](const ::testing::TestParamInfo<std::uint64_t> &param) {
                           return "zeros_" + std::to_string(param.param);
                         });

TEST(Solve, AnswerBeyond32Bits) {
  reader_start(fill_all_ones);
  std::int64_t answer = 0;
  ASSERT_EQ(solve(&answer), kStatusOk) << reader_message();
  // All 600000 rows are ones across 4000 columns, so the answer is 600000 * 4000. That is above
  // 2147483647 and would wrap to -1894967296 in a signed 32-bit product.
  EXPECT_EQ(answer, 2400000000);
  clear_table();
}

}  // namespace
