#include "OutputSet.h"

#include "FileSystem.h"

bool TOutputSet::Write(const std::string& target, const std::function<bool(TFileReplacer&)>& fill) {
    auto file = std::make_unique<TFileReplacer>(target);
    if (!file->Open(NextNumber)) return false;
    NextNumber = file->NextNumber();
    if (!fill(*file)) {
        file->Discard();
        return false;
    }
    if (!Deferred) return file->Commit();
    // Flushed with the others at the commit.
    if (!file->Finish(false)) return false;
    Prepared.push_back(std::move(file));
    return true;
}

bool TOutputSet::WriteUnlessSame(const std::string& target, const std::string& bytes) {
    // A file that holds these bytes already is left untouched, so that its
    // time stamp stays and nothing that depends on it is built again.
    if (fs::FileHolds(target, bytes)) return true;
    return Write(target, [&bytes](TFileReplacer& file) { return file.Write(bytes.data(), bytes.size()); });
}

std::string TOutputSet::Commit(size_t& committed) {
    committed = 0;
    std::string failed;
    // No file replaces its target before its bytes are on disk.
    std::vector<TFileReplacer*> files;
    for (auto& file : Prepared) files.push_back(file.get());
    if (!files.empty() && !TFileReplacer::FlushTogether(files)) {
        failed = files.front()->TargetPath();
        Prepared.clear();
        return failed;
    }
    for (auto& file : Prepared) {
        if (failed.empty() && file->Commit()) {
            ++committed;
        } else if (failed.empty()) {
            failed = file->TargetPath();
        }
    }
    Prepared.clear();  // discards what was not committed
    return failed;
}

void TOutputSet::Discard() { Prepared.clear(); }
