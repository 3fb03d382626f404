// The same-file rule: whether two paths of a run name one file, so that a
// command line that would write one file over another is refused before
// anything is read.
//
// Two paths name one file when they are equal as formed, when both exist and
// are one file (a link, a second name), or when their directories exist and
// are one directory and the file names are equal (so "./a.h" and
// "sub/../a.h" meet "a.h" before any of them exists). Names compare without
// regard to ASCII case on Windows. An output is also known by the file its
// symbolic links lead to, as the writer follows them, so that a link to a
// file that does not exist yet meets that file.
//
// Each way of naming a file is a key; two files meet when they share a key,
// so that a run of any number of files is checked in linear time.
#pragma once

#include "platform/FileSystem.h"

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

// A file of the run as the rule compares it.
struct TRunFile {
    std::string What;  // how a message names it: "the image 'i.bin'"
    std::string Path;  // as formed
    std::vector<std::string> Keys;
};

// Looks up the files of a run in the file system: the identities of their
// directories are asked once each.
class TRunFiles {
public:
    // `path` as an input of the run, by its own name.
    TRunFile Input(std::string what, const std::string& path);
    // `path` as an output: by its own name and by the file its links lead to.
    TRunFile Output(std::string what, const std::string& path);
    // An output whose own identity is not asked where its directory settles
    // it: its directory is one of `settled` (paths of directories, as formed),
    // and the file names are then compared. (On Windows, asking for the
    // identity of an image opens it, and another run's rename over it would
    // fail.)
    TRunFile OutputUnopened(std::string what, const std::string& path, const std::vector<std::string>& settled);

private:
    struct TDirectory {
        bool Exists = false;
        fs::TFileId Id;
    };
    const TDirectory& DirectoryOf(const std::string& directory);
    void AddKeys(TRunFile& file, const std::string& path, bool askIdentity);
    // The keys of the file that `path`'s links lead to, when that is another.
    void AddLinkTarget(TRunFile& file, const std::string& path);

    std::unordered_map<std::string, TDirectory> Directories;
};

// The files added so far, by every key.
class TRunFileIndex {
public:
    static constexpr size_t None = static_cast<size_t>(-1);
    // Adds `file` as the one at `index`; a key already taken keeps its file.
    void Add(const TRunFile& file, size_t index);
    // The smallest index of an added file that names the same file as `file`,
    // or None.
    size_t Find(const TRunFile& file) const;

private:
    std::unordered_map<std::string, size_t> First;
};
