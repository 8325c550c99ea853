/*
 * Turns a seed and an entry budget into a depth-first stream of folder and file calls, received by
 * a visitor that builds a Tree or writes to disk. Generator sets entries aside for big folders and
 * splits the rest over the top level; each Folder call then spends its share on files, subfolders
 * and what lies below those. Both visitors track the current folder, so each EnterFolder needs its
 * LeaveFolder. One random engine supplies the draws, so adding, removing or moving a draw changes
 * the tree a seed gives.
 */
#include "treegen.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>
#include <vector>

namespace treegen {

namespace {

constexpr std::uint64_t kBigFolderFiles = 20000;
constexpr std::uint64_t kEntriesPerBigFolder = 330000;
constexpr double kEmptyFolderWeight = 4096;

class Generator {
  public:
    Generator(const Options& options, Visitor& visitor)
        : options_(options), visitor_(visitor), random_(options.seed) {}

    void Run() {
        std::uint64_t budget = options_.entries;
        // The few big folders hang under top-level folders of their own, as a photo
        // library or a cache would.
        std::uint64_t big = options_.entries / kEntriesPerBigFolder;
        // A big folder sits at depth 2 and its files at depth 3, so shallower trees get none.
        if (options_.maxDepth < 3) {
            big = 0;
        }
        std::uint64_t topLevel = std::min<std::uint64_t>(budget, 20 + random_() % 30);
        std::vector<std::uint64_t> shares(topLevel, 0);
        std::uint64_t reservedForBig = 0;
        // Each big folder costs 20,001 entries, itself included: for 660,000 entries, two of them
        // take 40,002 before the rest is split.
        for (std::uint64_t i = 0; i < big && budget > topLevel + reservedForBig; ++i) {
            reservedForBig += kBigFolderFiles + 1;
        }
        big = reservedForBig / (kBigFolderFiles + 1);
        Split(budget - topLevel - reservedForBig, shares);
        for (std::uint64_t i = 0; i < topLevel; ++i) {
            // A share above zero needs a folder to hold it; an entry with nothing to hold still
            // becomes a folder four times in ten, which gives some empty ones.
            const bool folder = i < big || shares[i] > 0 || Chance(0.4);
            if (!folder) {
                File(0, i);
                continue;
            }
            visitor_.EnterFolder(FolderName(0, i));
            if (i < big) {
                BigFolder();
            }
            Folder(2, shares[i]);
            visitor_.LeaveFolder();
        }
    }

  private:
    // The entries of a folder, themselves at `depth`: `budget` entries in all below it.
    void Folder(int depth, std::uint64_t budget) {
        if (budget == 0) {
            return;
        }
        if (depth >= options_.maxDepth) {
            for (std::uint64_t i = 0; i < budget; ++i) {
                File(depth, i);
            }
            return;
        }
        // Files: most folders hold a few, some hundreds.
        std::lognormal_distribution<double> fanOut(1.6, 1.3);
        // The median draw is about 5 (e to the power 1.6), truncated and capped by both 3,000 and
        // the folder's budget.
        std::uint64_t files = std::min<std::uint64_t>(
            budget, static_cast<std::uint64_t>(std::min(fanOut(random_), 3000.0)));
        std::uint64_t rest = budget - files;
        // Folders: more of them when more is to come, so that depth stays bounded.
        std::uint64_t folders = 0;
        if (rest > 0) {
            const double wanted =
                1 + random_() % 4 + std::log2(static_cast<double>(rest)) * (0.5 + Uniform());
            // Each folder with a dozen entries below it on average, few of them empty.
            const std::uint64_t most = std::max<std::uint64_t>(1, rest / 12);
            // A rest of 1,200 allows at most 100 folders, and wanted lies between about 6 and 19,
            // so wanted decides. Both limits are at least 1, so entries left over have a folder to
            // go into, and folders never exceeds rest, so rest - folders below cannot wrap.
            folders = std::min<std::uint64_t>(most, static_cast<std::uint64_t>(wanted));
            if (depth + 1 >= options_.maxDepth) {
                // What is left becomes files of the last level's folders: a few dozen each.
                folders = std::max<std::uint64_t>(folders, rest / 40);
            }
        }
        std::vector<std::uint64_t> shares(folders, 0);
        Split(rest - folders, shares);
        // Folders and files mixed, as a listing gives them.
        std::uint64_t fileIndex = 0, folderIndex = 0;
        while (fileIndex < files || folderIndex < folders) {
            // While both kinds remain, a folder comes next with chance folders / (files +
            // folders), one in four for 2 folders and 6 files. Once one kind runs out, the other
            // follows without a draw.
            const bool takeFolder =
                folderIndex < folders &&
                (fileIndex == files ||
                 Uniform() * static_cast<double>(files + folders) < static_cast<double>(folders));
            if (takeFolder) {
                visitor_.EnterFolder(FolderName(depth, folderIndex));
                Folder(depth + 1, shares[folderIndex]);
                visitor_.LeaveFolder();
                ++folderIndex;
            } else {
                File(depth, folders + fileIndex);
                ++fileIndex;
            }
        }
    }

    void BigFolder() {
        visitor_.EnterFolder("photos-" + std::to_string(2000 + bigMade_++));
        for (std::uint64_t i = 0; i < kBigFolderFiles; ++i) {
            visitor_.File("IMG_" + std::to_string(100000 + i) + ".jpg", FileSize());
        }
        visitor_.LeaveFolder();
    }

    // Spreads `amount` over `shares` with heavy-tailed weights.
    void Split(std::uint64_t amount, std::vector<std::uint64_t>& shares) {
        if (shares.empty()) {
            return;
        }
        std::lognormal_distribution<double> weight(0.0, 1.4);
        std::vector<double> weights(shares.size());
        double total = 0;
        for (double& w : weights) {
            w = weight(random_);
            total += w;
        }
        std::uint64_t given = 0;
        // Truncation leaves some over: 10 split by weights 1, 1 and 2 gives 2, 2 and 5, and the
        // last one is handed out below.
        for (std::size_t i = 0; i < shares.size(); ++i) {
            shares[i] =
                static_cast<std::uint64_t>(static_cast<double>(amount) * weights[i] / total);
            given += shares[i];
        }
        // What rounding left goes to random shares.
        for (; given < amount; ++given) {
            ++shares[random_() % shares.size()];
        }
        // Rounding in double can also overshoot. The excess is taken from the first shares, no
        // more than each holds, so the sum ends at exactly amount.
        for (std::size_t i = 0; given > amount && i < shares.size(); ++i) {
            const std::uint64_t back = std::min(shares[i], given - amount);
            shares[i] -= back;
            given -= back;
        }
    }

    void File(int depth, std::uint64_t index) {
        static const char* const kinds[] = {".txt", ".jpg", ".pdf",  ".o", ".h",      ".cpp",
                                            ".mp3", ".png", ".json", "",   ".tar.gz", ".log"};
        std::string name;
        // Two cases in eight give unusual names, one with blanks and non-ASCII letters, one very
        // short. The index is in all of them and keeps names unique within a folder.
        switch (random_() % 8) {
        case 0:
            name = "notes été " + std::to_string(index);
            break;
        case 1:
            name = "f" + std::to_string(index);
            break;
        default:
            name = "file-" + std::to_string(depth) + "-" + std::to_string(index);
            break;
        }
        visitor_.File(name + kinds[random_() % 12], FileSize());
    }

    std::string FolderName(int depth, std::uint64_t index) {
        return (random_() % 5 == 0 ? ".d" : "dir") + std::to_string(depth) + "_" +
               std::to_string(index);
    }

    std::uint64_t FileSize() {
        const double roll = Uniform();
        if (roll < 0.03) {
            return 0;
        }
        // Uniform() stays below 1, so the divisor is above zero. A draw of 0.9 gives 10 MB /
        // 0.1^0.909, about 81 MB; the cap limits rare extremes.
        if (roll < 0.04) {
            // Pareto from 10 MB, the tail of videos, images and archives.
            const double size = 10e6 / std::pow(1 - Uniform(), 1 / 1.1);
            return static_cast<std::uint64_t>(std::min(size, 64e9));
        }
        // The median is 4,000 bytes, and a sigma of 2 puts about two thirds of the draws between
        // 540 bytes and 30 KB.
        std::lognormal_distribution<double> typical(std::log(4000.0), 2.0);
        return static_cast<std::uint64_t>(std::min(typical(random_), 2e9));
    }

    double Uniform() { return std::uniform_real_distribution<double>(0, 1)(random_); }
    bool Chance(double p) { return Uniform() < p; }

    // Both references are borrowed and must outlive Run().
    const Options& options_;
    Visitor& visitor_;
    std::mt19937_64 random_;
    int bigMade_ = 0;
};

// Builds nodes as the calls arrive. open_ is the path from the root to the folder being filled,
// with the root at the bottom, where paired calls never pop it.
class TreeBuilder : public Visitor {
  public:
    explicit TreeBuilder(Tree::SNode* root) : open_{root} { root->weight = 0; }

    void EnterFolder(const std::string& name) override {
        Tree::SNode* node = open_.back()->addChild(name.c_str());
        // The SNode constructor leaves weight unset, and the sums below add to it.
        node->weight = 0;
        open_.push_back(node);
    }
    void File(const std::string& name, std::uint64_t size) override {
        Tree::SNode* node = open_.back()->addChild(name.c_str());
        node->weight = static_cast<double>(size);
        open_.back()->weight += node->weight;
    }
    void LeaveFolder() override {
        Tree::SNode* done = open_.back();
        open_.pop_back();
        // A folder's sum is complete only when it is left, and reaches its parent once, here.
        // Files of 100 and 50 bytes beside an empty subfolder make 4,246. The root is never left,
        // so an empty root keeps weight 0.
        if (done->getNbChild() == 0) {
            done->weight = kEmptyFolderWeight;
        }
        open_.back()->weight += done->weight;
    }

  private:
    std::vector<Tree::SNode*> open_;
};

// Creates the entries on disk, with path_ as the folder being filled. A visitor cannot stop the
// generator, so after a failure the remaining calls create nothing but still move path_, which
// keeps enter and leave in step.
class DiskWriter : public Visitor {
  public:
    explicit DiskWriter(const std::string& folder) : path_(folder) {}

    void EnterFolder(const std::string& name) override {
        path_ /= name;
        // Skipped after a failure, since a later success would clear error_ and hide it.
        if (ok()) {
            std::filesystem::create_directory(path_, error_);
        }
    }
    void File(const std::string& name, std::uint64_t size) override {
        if (!ok()) {
            return;
        }
        const std::filesystem::path file = path_ / name;
        {
            std::ofstream out(file, std::ios::binary);
            if (!out) {
                error_ = std::make_error_code(std::errc::io_error);
                return;
            }
        }
        // The block above has closed the stream by now; growing the empty file sets its size
        // without writing data.
        if (size > 0) {
            std::filesystem::resize_file(file, size, error_);
        }
    }
    void LeaveFolder() override { path_ = path_.parent_path(); }

    bool ok() const { return !error_; }
    std::string why() const { return path_.string() + ": " + error_.message(); }

  private:
    std::filesystem::path path_;
    std::error_code error_;
};

} // namespace

void Generate(const Options& options, Visitor& visitor) {
    Generator(options, visitor).Run();
}

std::unique_ptr<Tree> BuildTree(const Options& options, const std::string& rootName) {
    auto tree = std::make_unique<Tree>();
    TreeBuilder builder(tree->addRoot(rootName.c_str()));
    Generate(options, builder);
    return tree;
}

bool WriteTree(const Options& options, const std::string& folder, std::string* error) {
    DiskWriter writer(folder);
    Generate(options, writer);
    if (!writer.ok() && error) {
        *error = writer.why();
    }
    return writer.ok();
}

} // namespace treegen
