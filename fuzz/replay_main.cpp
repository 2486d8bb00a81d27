// Runs a fuzz target on the files given as arguments, and on every file in
// the directories given, so that each target builds with any compiler and its
// corpus and regression inputs replay as tests.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

namespace {

int replay_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    (void)std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
    return 1;
  }
  std::stringstream content;
  content << in.rdbuf();
  const std::string bytes = content.str();
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size());
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  int failures = 0;
  int replayed = 0;
  for (int i = 1; i < argc; ++i) {
    struct stat info {};
    if (stat(argv[i], &info) == 0 && S_ISDIR(info.st_mode)) {
      DIR *dir = opendir(argv[i]);
      if (dir == nullptr) {
        ++failures;
        continue;
      }
      std::vector<std::string> names;
      while (const dirent *entry = readdir(dir)) {
        if (entry->d_name[0] != '.') names.push_back(std::string(argv[i]) + "/" + entry->d_name);
      }
      closedir(dir);
      for (const std::string &name : names) {
        failures += replay_file(name);
        ++replayed;
      }
    } else {
      failures += replay_file(argv[i]);
      ++replayed;
    }
  }
  std::printf("replayed %d inputs\n", replayed);
  return failures == 0 ? 0 : 1;
}
