// Every file a run writes goes through here: the one place that decides
// about a target.
//
// - A target that exists and is not a regular file once its links are
//   followed (a directory, FIFO, socket or device node) is never opened,
//   not even to compare bytes, and never replaced: Error 018.
// - A target that already holds the bytes is left untouched, so that its
//   time stamp stays and nothing that depends on it is built again.
// - Otherwise it is replaced as a whole (TFileReplacer). Written at once, it
//   replaces its old file as soon as its bytes are complete. Deferred, it is
//   prepared first (written to its temporary file and closed, only its name
//   kept); the run then commits them all, flushing them to disk together and
//   renaming each over its target in the order they were written, or
//   discards them all, and no target is touched.
//
// Every failure prints Error 018 with the target's path.
#pragma once

#include "store/FileReplacer.h"
#include "output/OutputBytes.h"

#include <memory>
#include <string>
#include <vector>

class TOutputSet {
public:
    explicit TOutputSet(bool deferred) : Deferred(deferred) {}
    ~TOutputSet() { Discard(); }
    TOutputSet(const TOutputSet&) = delete;
    TOutputSet& operator=(const TOutputSet&) = delete;

    // Writes `content` as the file at `target` (prepares it, when deferred),
    // unless the target holds it already. False, after Error 018, when the
    // target may not or cannot be written; it then stays as it was. `heldAt`,
    // when given, receives the path of a file that holds exactly `content`
    // until the commit (the target, or the prepared file), or nothing.
    bool Write(const std::string& target, const TOutputBytes& content, std::string* heldAt = nullptr);
    bool Write(const std::string& target, std::string bytes);

    bool IsDeferred() const { return Deferred; }

    // Flushes every prepared file to disk, then renames each over its
    // target, in the order they were written, and stops at the first that
    // fails: Error 018 for it, and the ones after it are discarded (all of
    // them when the flush fails, which is reported for the first). Gives
    // the number of targets replaced; `failed` tells whether one failed.
    size_t Commit(bool& failed);

    // Removes every prepared file.
    void Discard();

private:
    bool Deferred;
    std::vector<std::unique_ptr<TFileReplacer>> Prepared;
};
