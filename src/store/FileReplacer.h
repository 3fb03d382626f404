// Writes a file as a whole or not at all.
//
// The bytes go to a new temporary file in the target's directory; only once
// every byte was written and that file was closed without error does it take
// the target's place. On any failure the target stays byte for byte as it was
// and the temporary file is removed. A target that lies in a missing
// directory, is read-only or has other hard links (which a replacement would
// split from it) is never replaced; that it is a regular file or missing is
// for the caller (TOutputSet) to make sure.
//
// What belongs to the old file stays with it: a symbolic link is followed and
// the file it leads to is replaced in its own directory, the link kept; the
// new file takes the old one's mode and, where the process may set them, its
// owner and group.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class TFileReplacer {
public:
    explicit TFileReplacer(std::string target);
    ~TFileReplacer();  // removes the temporary file unless committed
    TFileReplacer(const TFileReplacer&) = delete;
    TFileReplacer& operator=(const TFileReplacer&) = delete;

    // Creates the temporary file; false when the target may not be replaced
    // or the file cannot be created. Its name is ".decodesrc-", 16 random hex
    // digits and ".tmp", created exclusively: files left by a killed run
    // (whatever their process) never stand in its way.
    bool Open();

    // Appends bytes; false once any write has failed.
    bool Write(const void* data, size_t size);

    // Flushes the temporary file to disk and closes it, keeping only its
    // name, so that any number of files can wait for their commit. With
    // `flush` false the file is closed unflushed: the caller then flushes it
    // (FlushTogether) before it commits it.
    bool Finish(bool flush = true);

    // Flushes the finished temporary files of `files` to disk, together:
    // one flush of each file system they lie on where the system has it
    // (Linux), else each file's own. False when any flush fails.
    static bool FlushTogether(const std::vector<TFileReplacer*>& files);

    // Finishes the temporary file if that is still to do, and renames it
    // over the target.
    bool Commit();

    // Removes the temporary file; the target stays as it was.
    void Discard();

    const std::string& TargetPath() const { return Target; }
    // Why the target could not be written, in words, once a step failed:
    // "no space left on the device", "the directory 'obj/' does not exist".
    const std::string& Why() const { return Reason; }
    // Whether an old file stands at the target (it is then kept as it was).
    bool HadOldFile() const;

    std::string Target;
    std::string Replaced;   // the file the target's links lead to
    std::string Temporary;
    int Descriptor = -1;
    bool Failed = false;
    std::string Reason;

private:
    // Marks the file failed for the system's error `error` (an errno value).
    void FailWith(int error);
    void FailBecause(std::string why);
};

// An errno value in the words of a message: the common causes of a failed
// write in plain words, every other one as the system words it.
std::string WhyOf(int error);
