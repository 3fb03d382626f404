#include "app/SameFile.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace {

// A name in the form the file system compares names: without regard to case
// on Windows.
std::string Comparable(std::string name) {
#ifdef _WIN32
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
#endif
    return name;
}

std::string IdText(const fs::TFileId& id) { return std::to_string(id.Device) + ":" + std::to_string(id.Number); }

}  // namespace

const TRunFiles::TDirectory& TRunFiles::DirectoryOf(const std::string& directory) {
    auto found = Directories.find(directory);
    if (found != Directories.end()) return found->second;
    TDirectory known;
    known.Exists = fs::FileIdOf(directory.empty() ? std::string(".") : directory, known.Id);
    return Directories.emplace(directory, known).first->second;
}

void TRunFiles::AddKeys(TRunFile& file, const std::string& path, bool askIdentity) {
    // The keys of one name: as formed, the file's identity, and its
    // directory's identity with the file name.
    file.Keys.push_back("p" + Comparable(path));
    fs::TFileId id;
    if (askIdentity && fs::FileIdOf(path, id)) file.Keys.push_back("i" + IdText(id));
    const std::string directory = fs::DirectoryOf(path);
    const TDirectory& known = DirectoryOf(directory);
    if (known.Exists) file.Keys.push_back("d" + IdText(known.Id) + "/" + Comparable(path.substr(directory.size())));
}

TRunFile TRunFiles::Input(std::string what, const std::string& path) {
    TRunFile file;
    file.What = std::move(what);
    file.Path = path;
    AddKeys(file, path, true);
    return file;
}

void TRunFiles::AddLinkTarget(TRunFile& file, const std::string& path) {
    // A loop of links, or too many, leads nowhere: the writer refuses it.
    std::string resolved;
    if (fs::ResolveLinks(path, resolved) && resolved != path) AddKeys(file, resolved, true);
}

TRunFile TRunFiles::Output(std::string what, const std::string& path) {
    TRunFile file = Input(std::move(what), path);
    AddLinkTarget(file, path);
    return file;
}

TRunFile TRunFiles::OutputUnopened(std::string what, const std::string& path,
                                   const std::vector<std::string>& settled) {
#ifdef _WIN32
    const TDirectory& own = DirectoryOf(fs::DirectoryOf(path));
    bool settles = !own.Exists;  // then the file does not exist either
    for (const std::string& other : settled) {
        const TDirectory& known = DirectoryOf(other);
        settles = settles || (known.Exists && known.Id == own.Id);
    }
#else
    // Asking for an identity opens nothing here.
    (void)settled;
    const bool settles = false;
#endif
    TRunFile file;
    file.What = std::move(what);
    file.Path = path;
    AddKeys(file, path, !settles);
    AddLinkTarget(file, path);
    return file;
}

void TRunFileIndex::Add(const TRunFile& file, size_t index) {
    for (const std::string& key : file.Keys) First.emplace(key, index);
}

size_t TRunFileIndex::Find(const TRunFile& file) const {
    size_t first = None;
    for (const std::string& key : file.Keys) {
        const auto found = First.find(key);
        if (found != First.end()) first = std::min(first, found->second);
    }
    return first;
}
