// Exit statuses of the solver. They follow the BSD sysexits convention so that
// a caller can tell a bad input file from a missing one or a full disk.
#pragma once

enum : int {
  kStatusOk = 0,
  kStatusDataErr = 65,     // .20.in is malformed
  kStatusNoInput = 66,     // .20.in cannot be opened or read
  kStatusOsErr = 71,       // /dev/null cannot be opened for a closed standard descriptor
  kStatusCantCreate = 73,  // .20.out cannot be created or emptied, or is .20.in
  kStatusIoErr = 74,       // writing or flushing .20.out failed
};
