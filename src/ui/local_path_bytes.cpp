/*
 * Recovers the bytes of a path in two separate ways. A QString path is walked from left to right,
 * and each damaged component is looked up in the folder rebuilt so far, so the earlier components
 * must be settled first. A URI list never becomes a QString: each line is cut down to its path and
 * percent-decoded as bytes, with no look at the disk.
 */
#include "ui/local_path_bytes.h"

#include <QByteArrayList>
#include <QStringList>

#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <optional>

namespace voluminar::ui {
namespace {

// lstat does not follow links, so a link whose target is gone still counts as existing.
bool Exists(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

// The entries of folder that Qt would show as shown.
std::vector<std::string> EntriesShownAs(const std::string& folder, const QString& shown) {
  std::vector<std::string> names;
  const std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(folder.c_str()), &::closedir);
  // A folder that cannot be opened gives no names, and LocalPathBytes then keeps the component as
  // it was.
  if (!directory) return names;
  while (const dirent* entry = ::readdir(directory.get()))
    if (QString::fromUtf8(entry->d_name) == shown) names.emplace_back(entry->d_name);
  return names;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A '%' without two hex digits stays as it is; a NUL would end the path early: no path then.
std::optional<std::string> PercentDecoded(QByteArrayView text) {
  std::string bytes;
  for (qsizetype i = 0; i < text.size(); ++i) {
    // In "a%20b" the '%' at 1 gives high 2 and low 0, so byte 32 is added and i moves on to the
    // 'b'. In "100%" no digits follow, and the '%' is copied.
    const int high = text[i] == '%' && i + 2 < text.size() ? HexDigit(text[i + 1]) : -1;
    const int low = high >= 0 ? HexDigit(text[i + 2]) : -1;
    if (low < 0) {
      bytes += text[i];
      continue;
    }
    const char byte = static_cast<char>(high * 16 + low);
    if (byte == '\0') return std::nullopt;
    bytes += byte;
    i += 2;
  }
  return bytes;
}

// The path of a file: URI on this machine, still encoded; empty when it is none.
QByteArrayView LocalPartOf(QByteArrayView uri) {
  constexpr QByteArrayView kScheme = "file:";
  if (uri.size() < kScheme.size() || uri.first(kScheme.size()).compare(kScheme, Qt::CaseInsensitive) != 0) return {};
  QByteArrayView rest = uri.sliced(kScheme.size());
  if (rest.startsWith("//")) {
    rest = rest.sliced(2);
    const qsizetype slash = rest.indexOf('/');
    if (slash < 0) return {};
    const QByteArrayView host = rest.first(slash);
    if (!host.isEmpty() && host.compare("localhost", Qt::CaseInsensitive) != 0) return {};
    rest = rest.sliced(slash);
  }
  // A query or fragment is no part of a file's path; a '?' or '#' in a name comes encoded.
  for (const char end : {'?', '#'})
    if (const qsizetype at = rest.indexOf(end); at >= 0) rest = rest.first(at);
  return rest.startsWith('/') ? rest : QByteArrayView();
}

}  // namespace

LocalPath LocalPathBytes(const QString& path) {
  const std::string whole = path.toUtf8().toStdString();
  // A name may truly contain U+FFFD, so the plain UTF-8 form is tried before the folders are
  // searched.
  if (!path.contains(QChar::ReplacementCharacter) || Exists(whole)) return {whole, {}};
  std::string found;
  const QStringList parts = path.split('/');
  for (qsizetype i = 0; i < parts.size(); ++i) {
    if (i > 0) found += '/';
    const QString& part = parts[i];
    if (!part.contains(QChar::ReplacementCharacter)) {
      found += part.toStdString();
      continue;
    }
    // found ends in '/' here unless it is empty: "/tmp/" is searched as "/tmp", the root stays
    // "/", and a relative path starts at ".".
    const std::string folder = found.empty() ? "." : found == "/" ? found : found.substr(0, found.size() - 1);
    const std::vector<std::string> names = EntriesShownAs(folder, part);
    if (names.size() > 1)
      return {{},
              "Cannot tell which file is meant by " + path.toStdString() + ": the folder " + folder + " holds " +
                  std::to_string(names.size()) + " names that read as \"" + part.toStdString() +
                  "\", told apart only by bytes that are not UTF-8. Rename them on disk, or drag the file in "
                  "from a file manager."};
    found += names.empty() ? part.toStdString() : names.front();
  }
  return {found, {}};
}

std::string NameOfPath(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // Without a '/' the search gives npos, and adding 1 wraps to 0, so the whole text is the name.
  // For "/" the result is empty.
  return path.substr(path.find_last_of('/') + 1);
}

std::vector<std::string> LocalPathsOfUriList(const QByteArray& uriList) {
  std::vector<std::string> paths;
  for (const QByteArray& line : uriList.split('\n')) {
    // Trimming also takes off the '\r' of CRLF line ends. The view in encoded points into uri, so
    // uri has to outlive it.
    const QByteArray uri = line.trimmed();
    if (uri.isEmpty() || uri.startsWith('#')) continue;
    const QByteArrayView encoded = LocalPartOf(uri);
    if (encoded.isEmpty()) continue;
    std::optional<std::string> path = PercentDecoded(encoded);
    if (!path) continue;
    while (path->size() > 1 && path->back() == '/') path->pop_back();
    paths.push_back(std::move(*path));
  }
  return paths;
}

}  // namespace voluminar::ui
