#pragma once
// Local paths as the bytes the file system holds. Qt decodes file names as UTF-8 and turns
// bytes that are not UTF-8 into U+FFFD, so a path from a chooser, the explorer pane or a
// parsed URL may name no file at all. The bytes are found again on disk, or read straight from
// a dropped URI list, which carries them percent-encoded.

#include <QByteArray>
#include <QString>
#include <string>
#include <vector>

namespace voluminar::ui {

struct LocalPath {
  std::string bytes;
  std::string refusal;  // why the path cannot be told; bytes is empty then
};

// The bytes of path: its UTF-8 form when that exists; otherwise each component holding U+FFFD
// is matched against the entries of its folder, each read as UTF-8 with U+FFFD for bad bytes.
// A component no entry matches stays as it is (a file still to be made); one that two entries
// match is refused rather than guessed.
LocalPath LocalPathBytes(const QString& path);

// The last component of path, trailing '/' left out.
std::string NameOfPath(std::string path);

// The local file paths of a text/uri-list, percent-decoded to bytes, in order, without a
// trailing '/'. Comments, other schemes and other hosts are passed over.
std::vector<std::string> LocalPathsOfUriList(const QByteArray& uriList);

}  // namespace voluminar::ui
