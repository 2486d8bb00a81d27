// A brute-force answer straight from the definition, independent of the
// run-count table: the largest (rows all ones on [l, r]) * (r - l + 1).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// rows[i][j] is cell j of row i; any byte other than '0' is a one. Every row
// holds at least m bytes; later bytes are ignored.
std::int64_t oracle_answer(const std::vector<std::string> &rows, int m);

// A printable rendering of arbitrary input bytes, for failure messages.
std::string escaped(const std::string &bytes);
