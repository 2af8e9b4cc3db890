#pragma once
// A file that replaces another only once it is whole: written under a unique temporary name in
// the folder of its final name (created with O_EXCL, so two writers never share one), then
// renamed over the final name. Until Commit the old file stays exactly as it was, whatever
// fails; a ReplacingFile that is destroyed uncommitted removes its temporary. Two writers of
// one name each write their own temporary, and the last to commit wins whole.

#include <string>

namespace voluminar {

class ReplacingFile {
 public:
  // The final name as a path. Throws std::system_error naming it when the name has no file
  // part ("", "dir/", ".", ".."), when what stands there is not a regular file (a folder, a
  // device, a pipe) or when the folder takes no new file. A link at the final name is
  // followed: the file it leads to is the one replaced.
  explicit ReplacingFile(const std::string& finalPath);
  // The final name as one component of a folder already open (extraction). shownPath names
  // the file in messages. The folder descriptor must outlive this object. A link at the final
  // name is itself replaced, never followed. knownAbsent: the caller has just seen that
  // nothing stands at the name, which spares looking again. A new file is made without any
  // name (O_TMPFILE) where the file system allows it and linked in whole on Commit: one
  // directory change instead of a create and a rename, which counts when a run makes many
  // thousands of files.
  ReplacingFile(int folderFd, const std::string& name, const std::string& shownPath, bool knownAbsent = false);
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Open for reading and writing, at position 0; -1 once closed.
  int Descriptor() const { return fd_; }
  const std::string& ShownPath() const { return shownPath_; }
  const std::string& TemporaryName() const { return temporary_; }
  // True when a file stood at the final name when this was made.
  bool Replaces() const { return replaces_; }

  // Closes the temporary without renaming it, so that several files can all be finished
  // before the first of them replaces anything. A failing close (some file systems report
  // a full disk only there) throws std::system_error naming the file. Does nothing once closed,
  // and nothing to a file without a name, which stays open until Commit links it in.
  void Close();
  // Closes the file if still open and renames (or links) it over the final name. Throws
  // std::system_error naming the file; the temporary is then removed.
  void Commit();
  // Closes and removes the temporary; the final name is left as it is.
  void Discard();

 private:
  void Create(bool knownAbsent, bool mayBeUnnamed);
  void CreateNamed();
  void LinkUnnamed();

  int folderFd_ = -1;
  bool ownsFolder_ = false;
  std::string name_;       // final name inside the folder
  std::string shownPath_;  // for messages
  std::string temporary_;  // temporary name inside the folder
  int fd_ = -1;
  bool replaces_ = false;
  bool unnamed_ = false;  // O_TMPFILE: no name until Commit
};

}  // namespace voluminar
