// The output goes to a temporary file in the output's own folder and is renamed into place only
// when complete, so a failed or interrupted run leaves no file behind. One output file at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

class output_file {
  public:
    output_file() = default;
    ~output_file(); // removes the temporary file unless committed
    output_file(const output_file&) = delete;
    output_file& operator=(const output_file&) = delete;

    // Makes the temporary file beside path. False, with the reason in error, when the folder does
    // not exist or cannot be written.
    bool open(const std::string& path, std::string& error);
    // Writes the bytes, flushes them to the disk and renames the file to the path given to open.
    bool commit(const std::vector<uint8_t>& bytes, std::string& error);

  private:
    void discard();

    std::string final_path;
#ifdef _WIN32
    void* handle = nullptr;
#else
    int fd = -1;
#endif
    bool committed = false;
};

} // namespace tools
