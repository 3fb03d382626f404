#include "source/BaseImage.h"

#include "platform/FileSystem.h"

#include <cstdio>

TBaseImage LoadImage(const std::string& path, size_t headSize, bool oldImage, bool mayRead) {
    TBaseImage base;
    base.Path = path;
    fs::TFileKind kind = path.empty() || (oldImage && !mayRead) ? fs::TFileKind::Missing : fs::KindOf(path);
    // An old image that is no regular file is a target that gives Error 018,
    // not a base; a directory, FIFO or device is never opened.
    if (kind == fs::TFileKind::Other && oldImage) kind = fs::TFileKind::Missing;
    // Only a base that is not there has no bytes; one that cannot be looked
    // at (a loop of links) cannot be read.
    if (kind == fs::TFileKind::Missing && (path.empty() || oldImage || fs::IsAbsent(path))) return base;
    base.Known = false;
    if (kind != fs::TFileKind::Regular) return base;
    long long length = -1;
    fs::TFile file(fs::OpenForReading(path, &length));
    if (!file) return base;
    // As much as the file holds, when its length is known: most bases are
    // small, and the head is read whole either way.
    base.Head.resize(length >= 0 && static_cast<unsigned long long>(length) < headSize ? static_cast<size_t>(length) + 1
                                                                                      : headSize);
    base.Head.resize(std::fread(&base.Head[0], 1, base.Head.size(), file.get()));
    base.Known = !std::ferror(file.get());
    return base;
}
