#include "store/OutputSet.h"

#include "report/Console.h"
#include "platform/FileSystem.h"
#include "output/IntelHex.h"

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

// Hands the bytes of `content` to `take`, in chunks, in order; false when
// its tail cannot be read or `take` refuses a chunk.
template <typename TTake>
bool EachChunk(const TOutputBytes& content, TTake take) {
    if (content.Stream) return content.Stream(take);
    if (!content.AsIntelHex) {
        if (!take(content.Bytes.data(), content.Bytes.size())) return false;
        return content.TailFile.empty() || ReadTail(content.TailFile, content.TailFrom, take);
    }
    TIntelHexEncoder encoder(content.Covered);
    std::string text;
    encoder.Add(reinterpret_cast<const unsigned char*>(content.Bytes.data()), content.Bytes.size(), text);
    if (!content.TailFile.empty() && !ReadTail(content.TailFile, content.TailFrom, [&](const char* data, size_t size) {
            encoder.Add(reinterpret_cast<const unsigned char*>(data), size, text);
            const bool taken = take(text.data(), text.size());
            text.clear();
            return taken;
        })) {
        return false;
    }
    encoder.Finish(text);
    return take(text.data(), text.size());
}

// True when the regular file at `path` holds exactly `content`. Raw bytes
// without a tail are not read at all from a file of another length.
bool Holds(const std::string& path, const TOutputBytes& content) {
    long long length = 0;
    fs::TFile file(fs::OpenForReading(path, &length));
    if (!file) return false;
    if (!content.Stream && !content.AsIntelHex && content.TailFile.empty() &&
        static_cast<unsigned long long>(length) != content.Bytes.size()) {
        return false;
    }
    // Compared in pieces of a bounded size, whatever size the chunks have.
    std::vector<char> mine(64 * 1024);
    const bool same = EachChunk(content, [&](const char* data, size_t size) {
        for (size_t done = 0; done < size;) {
            const size_t piece = std::min(mine.size(), size - done);
            if (std::fread(mine.data(), 1, piece, file.get()) != piece || std::memcmp(mine.data(), data + done, piece) != 0) {
                return false;
            }
            done += piece;
        }
        return true;
    });
    return same && std::fgetc(file.get()) == EOF && !std::ferror(file.get());
}

bool Fill(TFileReplacer& file, const TOutputBytes& content) {
    return EachChunk(content, [&file](const char* data, size_t size) { return file.Write(data, size); });
}

}  // namespace

bool TOutputSet::Write(const std::string& target, const TOutputBytes& content, std::string* heldAt) {
    if (heldAt) heldAt->clear();
    // What the target's links lead to decides. A node that is no regular
    // file (a FIFO would block the run, a device would be replaced by a
    // file) is left alone.
    std::string resolved;
    fs::TFileKind kind = fs::TFileKind::Other;
    const bool resolvedAll = fs::ResolveLinks(target, resolved, kind);
    // Only a regular file is opened, to compare its bytes; anything else is
    // looked at, never opened.
    if (!resolvedAll) kind = fs::TFileKind::Other;
    if (kind == fs::TFileKind::Regular && Holds(resolved, content)) {
        if (heldAt) *heldAt = resolved;
        return true;
    }
    if (resolvedAll && kind == fs::TFileKind::Other) {
        console::ReportCannotWrite(target, "it is not a regular file (a directory, FIFO or device), which is left alone",
                                   false);
        return false;
    }
    auto file = std::make_unique<TFileReplacer>(target);
    bool written = false;
    if (file->Open()) {
        if (!Fill(*file, content)) {
            file->Discard();
        } else if (!Deferred) {
            written = file->Commit();
            if (written && heldAt) *heldAt = file->Replaced;
        } else if (file->Finish(false)) {  // flushed with the others at the commit
            if (heldAt) *heldAt = file->Temporary;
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
