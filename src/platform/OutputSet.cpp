#include "OutputSet.h"

#include "Console.h"
#include "FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Hands the bytes of the file from `offset` to its end to `take`, in chunks;
// false when the file cannot be read or `take` refuses a chunk.
template <typename TTake>
bool ReadTail(const std::string& path, long long offset, TTake take) {
    fs::TFile file(fs::OpenForReading(path));
    if (!file || !fs::SeekTo(file.get(), offset)) return false;
    std::vector<char> chunk(64 * 1024);
    for (;;) {
        const size_t read = std::fread(chunk.data(), 1, chunk.size(), file.get());
        if (read > 0 && !take(chunk.data(), read)) return false;
        if (read < chunk.size()) return std::ferror(file.get()) == 0;
    }
}

// True when the regular file at `path` holds exactly `content`. Without a
// tail, a file of another length is not read at all.
bool Holds(const std::string& path, const TOutputBytes& content) {
    long long length = 0;
    fs::TFile file(fs::OpenForReading(path, &length));
    if (!file || (content.TailFile.empty() && static_cast<unsigned long long>(length) != content.Bytes.size())) {
        return false;
    }
    std::vector<char> mine(std::max<size_t>(content.Bytes.size(), 64 * 1024));
    if (std::fread(mine.data(), 1, content.Bytes.size(), file.get()) != content.Bytes.size() ||
        std::memcmp(mine.data(), content.Bytes.data(), content.Bytes.size()) != 0) {
        return false;
    }
    const bool same = content.TailFile.empty() ||
                      ReadTail(content.TailFile, content.TailFrom, [&](const char* data, size_t size) {
                          if (mine.size() < size) mine.resize(size);
                          return std::fread(mine.data(), 1, size, file.get()) == size &&
                                 std::memcmp(mine.data(), data, size) == 0;
                      });
    return same && std::fgetc(file.get()) == EOF && !std::ferror(file.get());
}

bool Fill(TFileReplacer& file, const TOutputBytes& content) {
    if (!file.Write(content.Bytes.data(), content.Bytes.size())) return false;
    return content.TailFile.empty() ||
           ReadTail(content.TailFile, content.TailFrom, [&file](const char* data, size_t size) {
               return file.Write(data, size);
           });
}

}  // namespace

bool AllBytes(const TOutputBytes& content, std::string& bytes) {
    bytes = content.Bytes;
    return content.TailFile.empty() || ReadTail(content.TailFile, content.TailFrom, [&bytes](const char* data, size_t size) {
               bytes.append(data, size);
               return true;
           });
}

bool TOutputSet::Write(const std::string& target, const TOutputBytes& content) {
    // What the target's links lead to decides. A node that is no regular
    // file (a FIFO would block the run, a device would be replaced by a
    // file) is left alone.
    std::string resolved;
    const bool resolvedAll = fs::ResolveLinks(target, resolved);
    // Only a regular file is opened, to compare its bytes; anything else is
    // looked at, never opened.
    const fs::TFileKind kind = resolvedAll ? fs::KindOf(resolved) : fs::TFileKind::Other;
    if (kind == fs::TFileKind::Regular && Holds(resolved, content)) return true;
    if (resolvedAll && kind == fs::TFileKind::Other) {
        console::ReportCannotWrite(target, "it is not a regular file (a directory, FIFO or device), which is left alone",
                                   false);
        return false;
    }
    auto file = std::make_unique<TFileReplacer>(target);
    bool written = false;
    if (file->Open(NextNumber)) {
        NextNumber = file->NextNumber();
        if (!Fill(*file, content)) {
            file->Discard();
        } else if (!Deferred) {
            written = file->Commit();
        } else if (file->Finish(false)) {  // flushed with the others at the commit
            Prepared.push_back(std::move(file));
            return true;
        }
    }
    if (!written) {
        console::ReportCannotWrite(target, file->Why().empty() ? "its bytes could not be read" : file->Why(),
                                   file->HadOldFile());
    }
    return written;
}

bool TOutputSet::Write(const std::string& target, std::string bytes) {
    TOutputBytes content;
    content.Bytes = std::move(bytes);
    return Write(target, content);
}

size_t TOutputSet::Commit(bool& failed) {
    failed = false;
    size_t committed = 0;
    // No file replaces its target before its bytes are on disk.
    std::vector<TFileReplacer*> files;
    for (auto& file : Prepared) files.push_back(file.get());
    errno = 0;
    if (!files.empty() && !TFileReplacer::FlushTogether(files)) {
        failed = true;
        console::ReportCannotWrite(files.front()->TargetPath(), WhyOf(errno), files.front()->HadOldFile());
        Prepared.clear();
        return 0;
    }
    for (auto& file : Prepared) {
        if (!file->Commit()) {
            failed = true;
            console::ReportCannotWrite(file->TargetPath(), file->Why(), file->HadOldFile());
            break;
        }
        ++committed;
    }
    Prepared.clear();  // discards what was not committed
    return committed;
}

void TOutputSet::Discard() { Prepared.clear(); }
