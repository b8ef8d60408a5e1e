#pragma once

#include <cstddef>
#include <string>

namespace fractal {

// A file the user named, opened for a save. Where the name leads to a regular file of the
// saver's own with no other links, or to no file yet, the bytes go to a temporary file beside it
// that commit() renames over it, so a failed save leaves the old file as it was. Everything else
// is written in place, so what the name stands for stays what it is: devices and FIFOs receive
// the bytes, a symbolic link keeps pointing at its target, hard links and another owner's file
// keep their links and owner, and a file in a folder the saver cannot write can still be saved.
//
// The name is taken as bytes, exactly as the file system spells it.
class OutputFile {
  public:
    // Throws Error("Cannot create file <name>").
    explicit OutputFile(std::string name);
    // Removes a temporary file that was never committed.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Throws Error("Stream write error") when the bytes do not all arrive.
    void write(const char* bytes, std::size_t size);
    // Makes the bytes the file's. Throws Error("Stream write error"), or
    // Error("Cannot create file <name>") when the temporary file cannot take the name.
    void commit();

  private:
    [[noreturn]] void cannotCreate() const;

    std::string name_;      // as given, for messages
    std::string target_;    // the name with its symbolic links followed
    std::string temporary_; // empty when writing in place
    int fd_ = -1;
};

} // namespace fractal
