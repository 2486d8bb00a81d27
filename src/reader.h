// Reads the grid: the header "n m", then row words, from any byte source.
//
// The rules are those of formatted stream extraction for the two numbers and
// of the "%s" scan for the rows: items are separated by any run of the six
// whitespace bytes (space, \t, \n, \v, \f, \r), so line breaks carry no
// meaning; a number is an optional sign and decimal digits and ends at the
// first byte that is not a digit; a row word ends at the next whitespace byte
// or at the end of the input, and any byte of it other than '0' is a one.
//
// Unlike a bare "%s" scan, every word is read safely whatever its length:
// cells are looked at in place in the reader's block, or gathered into the
// row buffer t when a word crosses a block boundary, never copied anywhere
// else. Only the first m bytes of a word are cells.
#pragma once

#include <cstdint>

// A source of input bytes: copies up to cap bytes to dst and returns how many,
// 0 at the end of the input, or -1 when reading failed (errno says why).
using fill_fn = long (*)(char *dst, long cap);

// Starts reading a new input from fill. Nothing is read until read_header.
void reader_start(fill_fn fill);

// Reads n and m. Returns kStatusOk, kStatusDataErr when the header is not two
// signed 32-bit integers or m is more than the table holds, or kStatusNoInput
// when the source failed; reader_message() then says what was found.
int read_header(std::int32_t *n, std::int32_t *m);

// Reads the next row word and points *cells at its first m cells (m >= 1);
// they stay valid until the next call. Returns kStatusOk, kStatusDataErr for
// a missing row or a word shorter than m, or kStatusNoInput when the source
// failed.
int read_row(std::int32_t m, const char **cells);

// For callers that take many rows in place: the first byte of the next row
// word, when it starts inside the current block, and the end of the block in
// *block_end; nullptr when the next row must go through read_row. Reads no
// input, but passes over the rest of the last row's word when it ends in the
// block.
const char *next_word_in_block(const char **block_end);

// After the caller took rows in place from next_word_in_block: they count as
// read, and reading goes on at after, just past the last row's m cells or
// anywhere in the rest of its word.
void took_rows(const char *after, std::int64_t rows);

// What the last failure found, as one line without the file name.
const char *reader_message();
