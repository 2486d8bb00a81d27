// The built program, run in a fresh directory per case: what it leaves in
// .20.out, what it prints and how it exits.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

void write_file(const std::string &path, const std::string &content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

// Everything the child writes to a descriptor until it exits or closes it.
std::string read_all(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      text.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      return text;
    }
  }
}

// The contents of a regular file, or "<none>" when there is none.
std::string file_or_none(const std::string &path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? read_file(path) : "<none>";
}

// A coverage build's program also writes its counts on exit, which a file
// size limit makes fail, with a line of its own on standard error; those
// lines are no part of what the program says.
std::string without_coverage_lines(const std::string &text) {
#if SOLVER_COVERAGE_BUILD
  std::string kept;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    if (text.compare(at, 24, "libgcov profiling error:") != 0) kept.append(text, at, end - at);
    at = end;
  }
  return kept;
#else
  return text;
#endif
}

struct RunResult {
  int status;
  std::string in;   // .20.in afterwards, or "<none>"
  std::string out;  // .20.out, or "<none>" when the program left none
  std::string stdout_text;
  std::string stderr_text;
};

// The program's command line: through the emulator when there is one.
std::vector<char *> command_line(const char *arg) {
  static const char *const emulator_args[] = {SOLVER_EMULATOR_ARGS nullptr};
  std::vector<char *> argv;
  if (SOLVER_EMULATOR[0] != '\0') {
    argv.push_back(const_cast<char *>(SOLVER_EMULATOR));
    for (const char *const *a = emulator_args; *a != nullptr; ++a)
      argv.push_back(const_cast<char *>(*a));
  }
  argv.push_back(const_cast<char *>(SOLVER_PATH));
  argv.push_back(const_cast<char *>(arg));
  argv.push_back(nullptr);
  return argv;
}

class SolverRun : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/solver-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    const std::string command = "rm -rf '" + dir_ + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }

  std::string path(const std::string &name) const { return dir_ + "/" + name; }

  // Runs the program in dir_; in_child runs in the child just before exec,
  // to close descriptors or set limits. Standard output and error are pipes,
  // not files, so that a file-size limit leaves the messages whole.
  RunResult run(const char *arg = nullptr,
                const std::function<void()> &in_child = std::function<void()>()) const {
    const std::vector<char *> argv = command_line(arg);
    int out_pipe[2];
    int err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return RunResult{-1, "", "", "", "pipe"};
    const pid_t child = fork();
    if (child == 0) {
      if (chdir(dir_.c_str()) != 0) _exit(120);
      if (dup2(out_pipe[1], 1) < 0 || dup2(err_pipe[1], 2) < 0) _exit(121);
      for (const int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) close(fd);
      if (in_child) in_child();
      execvp(argv[0], argv.data());
      _exit(122);
    }
    close(out_pipe[1]);
    close(err_pipe[1]);
    RunResult r;
    // The program writes at most a line to each, far less than a pipe holds,
    // so reading one to its end before the other cannot block it.
    r.stdout_text = read_all(out_pipe[0]);
    r.stderr_text = without_coverage_lines(read_all(err_pipe[0]));
    close(out_pipe[0]);
    close(err_pipe[0]);
    int wait_status = 0;
    waitpid(child, &wait_status, 0);
    r.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
    r.in = file_or_none(path(".20.in"));
    r.out = file_or_none(path(".20.out"));
    return r;
  }

  std::string dir_;
};

TEST_F(SolverRun, AnswersTheExampleSilently) {
  write_file(path(".20.in"), read_file(EXAMPLE_GRID));
  const RunResult r = run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "9\n");
  EXPECT_EQ(r.stdout_text, "");
  EXPECT_EQ(r.stderr_text, "");
}

TEST_F(SolverRun, IgnoresArgumentsAndReplacesAStaleAnswer) {
  write_file(path(".20.in"), "2 3\n101\n111\n");
  write_file(path(".20.out"), "12345\nstale\n");
  const RunResult r = run("--ignored");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "3\n");
}

TEST_F(SolverRun, EachCaseGivesItsStatusMessagesAndFiles) {
  struct Case {
    const char *name;
    std::optional<std::string> input;  // written to .20.in, which must hold it afterwards
    std::function<void()> prepare;     // anything else the directory holds
    std::function<void()> in_child;    // run in the child before exec
    int status;
    std::string stderr_text;
    std::string out;
  };
  const std::string in = path(".20.in");
  const std::string out = path(".20.out");
  const auto nothing = [] {};
  const auto limit_file_size = [](rlim_t bytes) {
    return [bytes] {
      const struct rlimit limit = {bytes, bytes};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(123);
    };
  };
  const auto close_fds = [](std::vector<int> fds) {
    return [fds = std::move(fds)] {
      for (const int fd : fds) close(fd);
    };
  };
  const std::string good = "1 1\n1\n";
  const std::string short_row = "2 3\n111\n11\n";
  const Case cases[] = {
      {"missing input", std::nullopt, nothing, nullptr, 66,
       "solver: .20.in: cannot open: No such file or directory\n", ""},
      {"missing input empties a stale answer", std::nullopt, [&] { write_file(out, "7\n"); },
       nullptr, 66, "solver: .20.in: cannot open: No such file or directory\n", ""},
      {"input is a directory", std::nullopt, [&] { mkdir(in.c_str(), 0755); }, nullptr, 66,
       "solver: .20.in: cannot read: Is a directory\n", ""},
      {"short row", short_row, nothing, nullptr, 65,
       "solver: .20.in: row 2 has 2 cells, expected 3\n", ""},
      {"missing row", "3 1\n1\n1\n", nothing, nullptr, 65,
       "solver: .20.in: row 3 is missing: the file ends after 2 of 3 rows\n", ""},
      {"bad header", "rows cols\n", nothing, nullptr, 65,
       "solver: .20.in: header: expected the row count n, found 'rows'\n", ""},
      {"range error after leading zeros", "000000000000000000000000000000099999999999 1", nothing,
       nullptr, 65,
       "solver: .20.in: header: the row count n 99999999999 is outside the signed 32-bit range\n",
       ""},
      {"stale answer is emptied", "1 2\n1\n", [&] { write_file(out, "7\n"); }, nullptr, 65,
       "solver: .20.in: row 1 has 1 cells, expected 2\n", ""},
      {"empty input", "", nothing, nullptr, 65,
       "solver: .20.in: header: expected the row count n, found the end of the file\n", ""},
      {"input of NUL bytes", std::string(3, '\0'), nothing, nullptr, 65,
       "solver: .20.in: header: expected the row count n, found '\\x00\\x00\\x00'\n", ""},
      {"output in a missing directory", good,
       [&] { ASSERT_EQ(symlink("no-such-dir/.20.out", out.c_str()), 0); }, nullptr, 73,
       "solver: .20.out: cannot create: No such file or directory\n", "<none>"},
      {"output is a directory", good, [&] { mkdir(out.c_str(), 0755); }, nullptr, 73,
       "solver: .20.out: cannot create: Is a directory\n", "<none>"},
      {"stderr closed, input missing", std::nullopt, nothing, close_fds({2}), 66, "", ""},
      {"stdin and stderr closed, short row", short_row, nothing, close_fds({0, 2}), 65, "", ""},
      {"all standard descriptors closed", good, nothing, close_fds({0, 1, 2}), 0, "", "1\n"},
      {"no file may grow", good, [&] { write_file(out, "7\n"); }, limit_file_size(0), 74,
       "solver: .20.out: cannot write: File too large\n", ""},
      {"one byte goes through, then the file is emptied", good, nothing, limit_file_size(1), 74,
       "solver: .20.out: cannot write: File too large\n", ""},
      {"output is a symlink to the input", good,
       [&] { ASSERT_EQ(symlink(".20.in", out.c_str()), 0); }, nullptr, 73,
       "solver: .20.out: is the same file as .20.in\n", good},
      {"output is a hard link to the input", short_row,
       [&] { ASSERT_EQ(link(in.c_str(), out.c_str()), 0); }, nullptr, 73,
       "solver: .20.out: is the same file as .20.in\n", short_row},
      {"output device is full", good, [&] { ASSERT_EQ(symlink("/dev/full", out.c_str()), 0); },
       nullptr, 74, "solver: .20.out: cannot write: No space left on device\n", "<none>"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string command = "rm -rf '";
    command.append(in).append("' '").append(out).append("'");
    ASSERT_EQ(std::system(command.c_str()), 0);
    if (c.input) write_file(in, *c.input);
    c.prepare();
    const RunResult r = run(nullptr, c.in_child);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.stderr_text, c.stderr_text);
    EXPECT_EQ(r.stdout_text, "");
    EXPECT_EQ(r.in, c.input.value_or("<none>"));
    EXPECT_EQ(r.out, c.out);
  }
}

}  // namespace
