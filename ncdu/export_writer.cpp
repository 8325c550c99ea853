#include "export_writer.h"

#include <algorithm>
#include <ctime>

namespace {

std::atomic<std::uint64_t> recorders{0};

// Output through one big buffer, integers formatted here: the export of a big scan is
// tens of megabytes.
class Out {
  public:
    explicit Out(std::FILE* file) : file_(file) { buffer_.reserve(kFlushAt + 4096); }

    Out& text(const char* s) {
        buffer_ += s;
        return *this;
    }
    Out& number(std::uint64_t value) {
        char digits[20];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (n > 0) {
            buffer_ += digits[--n];
        }
        return *this;
    }
    // A JSON string of the name's bytes as they are, escaping only what JSON and ncdu need.
    Out& name(const char* s) {
        static const char hex[] = "0123456789abcdef";
        buffer_ += '"';
        for (; *s; ++s) {
            const auto c = static_cast<unsigned char>(*s);
            if (c == '"' || c == '\\') {
                buffer_ += '\\';
                buffer_ += static_cast<char>(c);
            } else if (c == '\n') {
                buffer_ += "\\n";
            } else if (c == '\t') {
                buffer_ += "\\t";
            } else if (c < 0x20 || c == 0x7f) {
                buffer_ += "\\u00";
                buffer_ += hex[c >> 4];
                buffer_ += hex[c & 15];
            } else {
                buffer_ += static_cast<char>(c);
            }
        }
        buffer_ += '"';
        return *this;
    }
    void maybeFlush() {
        if (buffer_.size() >= kFlushAt) {
            flush();
        }
    }
    bool flush() {
        if (!buffer_.empty() &&
            std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
            ok_ = false;
        }
        buffer_.clear();
        return ok_;
    }

  private:
    static constexpr std::size_t kFlushAt = 1 << 16;
    std::FILE* file_;
    std::string buffer_;
    bool ok_ = true;
};

} // namespace

ExportRecorder::ExportRecorder() : id_(++recorders) {}

std::vector<ExportRecorder::Note>& ExportRecorder::buffer() {
    // Each thread finds its own buffer without a lock after its first call; recorders are
    // told apart by a number, never reused, so a thread cannot find a dead one's.
    thread_local std::uint64_t owner = 0;
    thread_local std::vector<Note>* mine = nullptr;
    if (owner != id_) {
        std::lock_guard<std::mutex> lock(mutex_);
        buffers_.push_back(std::make_unique<std::vector<Note>>());
        mine = buffers_.back().get();
        owner = id_;
    }
    return *mine;
}

void ExportRecorder::described(const Tree::SNode* node, const EntryAttributes& attributes) {
    buffer().push_back({node, attributes, true, false, false});
}

void ExportRecorder::unlisted(const Tree::SNode* node) {
    buffer().push_back({node, {}, false, true, false});
}

void ExportRecorder::excluded(const Tree::SNode* node) {
    buffer().push_back({node, {}, false, false, true});
}

void ExportRecorder::finish() {
    std::size_t total = 0;
    for (const auto& b : buffers_) {
        total += b->size();
    }
    notes_.clear();
    notes_.reserve(total);
    for (auto& b : buffers_) {
        notes_.insert(notes_.end(), b->begin(), b->end());
        std::vector<Note>().swap(*b);
    }
    buffers_.clear();
    // Stable: a node's notes come from one thread, in the order they were made.
    std::stable_sort(notes_.begin(), notes_.end(),
                     [](const Note& a, const Note& b) { return a.node < b.node; });
    std::size_t kept = 0;
    for (std::size_t i = 0; i < notes_.size(); ++i) {
        if (kept != 0 && notes_[kept - 1].node == notes_[i].node) {
            Note& merged = notes_[kept - 1];
            if (notes_[i].described) {
                merged.attributes = notes_[i].attributes;
                merged.described = true;
            }
            merged.unlisted = merged.unlisted || notes_[i].unlisted;
            merged.excluded = merged.excluded || notes_[i].excluded;
        } else {
            notes_[kept++] = notes_[i];
        }
    }
    notes_.resize(kept);
}

const ExportRecorder::Note* ExportRecorder::find(const Tree::SNode* node, std::size_t& hint) const {
    // The children of a folder lie side by side, and so do their notes: the next one is
    // nearly always the one after the last found.
    if (hint < notes_.size() && notes_[hint].node == node) {
        return &notes_[hint++];
    }
    auto it = std::lower_bound(notes_.begin(), notes_.end(), node,
                               [](const Note& n, const Tree::SNode* p) { return n.node < p; });
    if (it == notes_.end() || it->node != node) {
        return nullptr;
    }
    hint = static_cast<std::size_t>(it - notes_.begin()) + 1;
    return &*it;
}

bool WriteExport(std::FILE* file, Tree& tree, const ExportRecorder& recorder, const char* version) {
    Out out(file);
    out.text("[1,2,{\"progname\":\"disktree\",\"progver\":")
        .name(version)
        .text(",\"timestamp\":")
        .number(static_cast<std::uint64_t>(std::time(nullptr)))
        .text("},\n");

    // One entry: its info object, opening its array first when it is a folder. Returns
    // whether it is a folder, and its volume.
    auto entry = [&](Tree::SNode* node, const ExportRecorder::Note* note, bool root,
                     std::uint64_t parentVolume, std::uint64_t& volume) {
        const EntryAttributes a = note && note->described ? note->attributes : EntryAttributes{};
        const bool unlisted = note && note->unlisted;
        const bool excluded = note && note->excluded;
        const bool folder = node->getNbChild() != 0 || unlisted || excluded ||
                            (note && note->described && a.kind == EntryKind::Directory);
        volume = note && note->described ? a.volume : parentVolume;
        out.text(folder ? "[{\"name\":" : "{\"name\":").name(node->getName());
        out.text(",\"asize\":").number(a.size).text(",\"dsize\":").number(a.allocated);
        if (root || volume != parentVolume) {
            out.text(",\"dev\":").number(volume);
        }
        if (!folder && a.links > 1 && a.fileId != 0) {
            out.text(",\"ino\":").number(a.fileId).text(",\"hlnkc\":true,\"nlink\":");
            out.number(a.links);
        }
        if (note && note->described && !folder && a.kind != EntryKind::File) {
            out.text(",\"notreg\":true");
        }
        if (unlisted) {
            out.text(",\"read_error\":true");
        }
        if (excluded) {
            out.text(",\"excluded\":\"othfs\"");
        }
        out.text("}");
        return folder;
    };

    struct Frame {
        Tree::SNode* node;
        unsigned next;
        std::uint64_t volume;
        std::size_t hint;
    };
    std::size_t hint = 0;
    Tree::SNode* root = tree.getRoot();
    std::uint64_t volume = 0;
    const bool rootFolder = entry(root, recorder.find(root, hint), true, 0, volume);
    std::vector<Frame> stack;
    if (rootFolder) {
        stack.push_back({root, 0, volume, 0});
    }
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.node->getNbChild()) {
            out.text("]");
            stack.pop_back();
            continue;
        }
        Tree::SNode* child = top.node->getChild(static_cast<int>(top.next++));
        out.text(",\n");
        std::uint64_t childVolume = 0;
        const std::uint64_t parentVolume = top.volume;
        if (entry(child, recorder.find(child, top.hint), false, parentVolume, childVolume)) {
            stack.push_back({child, 0, childVolume, 0});
        }
        out.maybeFlush();
    }
    out.text("]\n");
    return out.flush();
}
