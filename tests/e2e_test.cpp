// The built program, run in a fresh directory per case: what it leaves in
// .20.out, what it prints and how it exits.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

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

struct RunResult {
  int status;
  std::string out;  // .20.out, or "<none>" when the program left none
  std::string stdout_text;
  std::string stderr_text;
};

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

  RunResult run(const char *arg = nullptr) const {
    const pid_t child = fork();
    if (child == 0) {
      if (chdir(dir_.c_str()) != 0) _exit(120);
      const int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(121);
      char *argv[] = {const_cast<char *>(SOLVER_PATH), const_cast<char *>(arg), nullptr};
      execv(SOLVER_PATH, argv);
      _exit(122);
    }
    int wait_status = 0;
    waitpid(child, &wait_status, 0);
    RunResult r;
    r.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
    struct stat info {};
    r.out = (stat(path(".20.out").c_str(), &info) == 0 && S_ISREG(info.st_mode))
                ? read_file(path(".20.out"))
                : "<none>";
    r.stdout_text = read_file(path("stdout.txt"));
    r.stderr_text = read_file(path("stderr.txt"));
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

TEST_F(SolverRun, FailuresAreReportedAndLeaveNoAnswer) {
  struct Case {
    const char *name;
    std::function<void()> prepare;
    int status;
    std::string stderr_text;
    std::string out;
  };
  const std::string in = path(".20.in");
  const std::string out = path(".20.out");
  const Case cases[] = {
      {"missing input", [] {}, 66, "solver: .20.in: cannot open: No such file or directory\n", ""},
      {"input is a directory", [&] { mkdir(in.c_str(), 0755); }, 66,
       "solver: .20.in: cannot read: Is a directory\n", ""},
      {"short row", [&] { write_file(in, "2 3\n111\n11\n"); }, 65,
       "solver: .20.in: row 2 has 2 cells, expected 3\n", ""},
      {"missing row", [&] { write_file(in, "3 1\n1\n1\n"); }, 65,
       "solver: .20.in: row 3 is missing: the file ends after 2 of 3 rows\n", ""},
      {"bad header", [&] { write_file(in, "rows cols\n"); }, 65,
       "solver: .20.in: header: expected the row count n, found 'rows'\n", ""},
      {"stale answer is emptied",
       [&] {
         write_file(in, "1 2\n1\n");
         write_file(out, "7\n");
       },
       65, "solver: .20.in: row 1 has 1 cells, expected 2\n", ""},
      {"empty input", [&] { write_file(in, ""); }, 65,
       "solver: .20.in: header: expected the row count n, found the end of the file\n", ""},
      {"input of NUL bytes", [&] { write_file(in, std::string(3, '\0')); }, 65,
       "solver: .20.in: header: expected the row count n, found '\\x00\\x00\\x00'\n", ""},
      {"output in a missing directory",
       [&] {
         write_file(in, "1 1\n1\n");
         ASSERT_EQ(symlink("no-such-dir/.20.out", out.c_str()), 0);
       },
       73, "solver: .20.out: cannot create: No such file or directory\n", "<none>"},
      {"output is a directory",
       [&] {
         write_file(in, "1 1\n1\n");
         mkdir(out.c_str(), 0755);
       },
       73, "solver: .20.out: cannot create: Is a directory\n", "<none>"},
      {"output device is full",
       [&] {
         write_file(in, "1 1\n1\n");
         ASSERT_EQ(symlink("/dev/full", out.c_str()), 0);
       },
       74, "solver: .20.out: cannot write: No space left on device\n", "<none>"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string command = "rm -rf '";
    command.append(in).append("' '").append(out).append("'");
    ASSERT_EQ(std::system(command.c_str()), 0);
    c.prepare();
    const RunResult r = run();
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.stderr_text, c.stderr_text);
    EXPECT_EQ(r.stdout_text, "");
    EXPECT_EQ(r.out, c.out);
  }
}

}  // namespace
