// A real temporary directory for the tests, removed with everything in it when the
// TempTree goes away, at any depth, whatever the permissions left inside. Paths are
// absolute and canonical. Failures to build the tree throw.
#pragma once

#include <string>

class TempTree {
  public:
    TempTree();
    ~TempTree() { removeAll(root_); }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::string& path() const { return root_; }
    std::string at(const std::string& relative) const { return root_ + "/" + relative; }

    // A file of exactly `size` bytes; sizes past a few MiB are sparse.
    std::string file(const std::string& relative, long long size) const;
    std::string dir(const std::string& relative) const;
    std::string link(const std::string& target, const std::string& relative) const;

    // `depth` nested directories named `name` below the root, a file "leaf" of `leafSize`
    // bytes in the deepest; built relative to open directories, so any path length works.
    // Returns the deepest directory's full path.
    std::string chain(int depth, const std::string& name, long long leafSize) const;

    // Removes `root` and everything below it, at any depth and path length, restoring
    // permissions on the way. Holds one descriptor.
    static void removeAll(const std::string& root);

  private:
    std::string root_;
};
