// Feeds the reader from memory, in fills of a chosen size, so that tests and
// fuzzers run the program's own reading code and can place block boundaries
// anywhere in a row.
#pragma once

#include <cstddef>

// Starts the reader on bytes [data, data + size), served at most chunk bytes
// per fill (0 = as much as the reader asks for). The bytes must outlive the
// reading.
void start_memory_input(const char *data, std::size_t size, std::size_t chunk = 0);

// Makes the memory source fail with errno EIO once fail_after more bytes are
// served, as a failing disk would.
void fail_memory_input_after(std::size_t fail_after);
