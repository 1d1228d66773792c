// Programs that write a file and the files that go with it (a timer file and
// its FILE.sun) take turns: while one holds the turn of the folder they lie in,
// another waits for it, so two writers never leave one's file beside the
// other's. Each file is still replaced whole; the turn only keeps the group
// together.
#pragma once

#include <string>

class FolderTurn {
  public:
    // Waits for the turn of the folder that holds `fileInFolder`, as named
    // (not where a link there leads), since the files that go with it lie
    // beside that name.
    explicit FolderTurn(const std::string& fileInFolder);
    ~FolderTurn();
    FolderTurn(const FolderTurn&) = delete;
    FolderTurn& operator=(const FolderTurn&) = delete;

    // Empty when the turn is held, otherwise why it could not be taken.
    const std::string& Error() const { return error_; }

  private:
    int fd_ = -1;
    std::string error_;
};
