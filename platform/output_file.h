#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>

namespace fractal {

// A file the user named, opened for a save. The name is taken as bytes, exactly as the file
// system spells it, and leads where the kernel would let it lead:
// - A symbolic link is followed only where fs.protected_symlinks would follow it: the link is
//   the saver's own or its folder owner's, or its folder is not both sticky and world-writable.
// - A name that leads to a descriptor the process has open (/dev/stdout, /dev/fd/N, a shell's
//   >(...)) writes into that descriptor as it is: at its offset, or appending where it was
//   opened for appending.
// - A new file, or a regular file of the saver's own with no other links, in a folder the saver
//   can write, is replaced atomically: the bytes go to a temporary file in the same folder that
//   commit() gives the name, carrying over the old file's permissions and group. A failure,
//   a signal that ends the process included, leaves the old file as it was.
// - Everything else is written in place, so what the name stands for stays what it is: devices
//   and FIFOs receive the bytes, hard links and another owner's file keep their links and owner,
//   and a file in a folder the saver cannot write can still be saved.
class OutputFile {
  public:
    // Throws Error("Cannot create file <name>").
    explicit OutputFile(std::string name);
    // Removes a temporary file that was never committed.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Throws Error(messages::kStreamWriteError) when the bytes do not all arrive.
    void write(const char* bytes, std::size_t size);
    // Makes the bytes the file's. Throws Error(messages::kStreamWriteError), or
    // Error("Cannot create file <name>") when the temporary file cannot take the name.
    void commit();

  private:
    enum class Way { kReplace, kInPlace, kGivenDescriptor };

    [[noreturn]] void cannotCreate() const;
    void startReplacement();
    void nameTemporary();
    void discard() noexcept;

    std::string name_; // as given, for messages
    int folder_ = -1;  // the folder the name leads to, after its links
    std::string leaf_; // the file's name there
    bool targetExists_ = false;
    Way way_ = Way::kInPlace;
    std::string temporary_;  // the temporary file's name in folder_, once it has one
    bool published_ = false; // its name known to the signal handler
    int fd_ = -1;
};

// Throws Error("Cannot create file <name>") when a save to the name could not start now: its
// folder is missing or not writable, or the file it leads to cannot be written. Opens nothing,
// so a FIFO is checked without waiting for a reader. For a check before a long render.
void checkOutputName(const std::string& name);

// The regular file the name leads to, opened for reading what an earlier save left there; nothing
// when it is missing or anything else, so that a FIFO or a device is never waited on.
std::FILE* openSavedFile(const std::string& name);

// The descriptor of the process's own that the name leads to (/dev/stdout is 1), if it does.
std::optional<int> descriptorNamed(const std::string& name);

} // namespace fractal
