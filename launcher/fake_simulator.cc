// A stand-in simulator for the launcher's tests: records its argument vector,
// one variable of its environment and its current folder in the file named by
// FAKE_SIMULATOR_RECORD, copies standard input to standard output, and ends
// with the status given in FAKE_SIMULATOR_STATUS.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  const char* record_path = std::getenv("FAKE_SIMULATOR_RECORD");
  if (record_path == nullptr) return 100;
  // Fields separated by NUL bytes, so that any argument survives.
  std::string record = "argc=" + std::to_string(argc) + '\0';
  for (int i = 0; i < argc; ++i) record += "arg=" + std::string(argv[i]) + '\0';
  const char* mark = std::getenv("FAKE_SIMULATOR_MARK");
  record += "mark=" + std::string(mark ? mark : "(unset)") + '\0';
  char cwd[4096];
  record += "cwd=" + std::string(getcwd(cwd, sizeof cwd) ? cwd : "(unknown)") + '\0';
  std::FILE* file = std::fopen(record_path, "wb");
  if (file == nullptr) return 101;
  std::fwrite(record.data(), 1, record.size(), file);
  if (std::fclose(file) != 0) return 102;

  char buffer[4096];
  size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) std::fwrite(buffer, 1, count, stdout);
  const char* status = std::getenv("FAKE_SIMULATOR_STATUS");
  return status ? std::atoi(status) : 0;
}
