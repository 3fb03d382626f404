// The files a run writes, written at once or all together at its end.
//
// Written at once, each file replaces its old one as soon as its bytes are
// complete (TFileReplacer). Deferred, every file is prepared first: written
// to its temporary file and closed, so that only its name is kept. The run
// then either commits them all, flushing them to disk together and then
// renaming each over its target, or discards them all, and no target is
// touched. A file whose
// target already holds the same bytes is never written.
#pragma once

#include "FileReplacer.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TOutputSet {
public:
    explicit TOutputSet(bool deferred) : Deferred(deferred) {}
    ~TOutputSet() { Discard(); }
    TOutputSet(const TOutputSet&) = delete;
    TOutputSet& operator=(const TOutputSet&) = delete;

    // Writes the file at `target` with what `fill` writes into it; `fill`
    // gives false when it could not produce every byte. False when the file
    // cannot be written (or prepared, when deferred); its target then stays
    // as it was.
    bool Write(const std::string& target, const std::function<bool(TFileReplacer&)>& fill);
    // Writes `bytes` as the file at `target`, unless the target holds them
    // already.
    bool WriteUnlessSame(const std::string& target, const std::string& bytes);

    bool IsDeferred() const { return Deferred; }

    // Flushes every prepared file to disk, then renames each over its
    // target, in the order they were written, and stops at the first that
    // fails: the ones after it are discarded (all of them when the flush
    // fails, which is reported for the first). Gives the failed target, or an empty text; `committed`
    // counts the targets replaced.
    std::string Commit(size_t& committed);

    // Removes every prepared file.
    void Discard();

private:
    bool Deferred;
    unsigned NextNumber = 0;
    std::vector<std::unique_ptr<TFileReplacer>> Prepared;
};
