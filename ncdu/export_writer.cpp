#include "export_writer.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <ctime>
#include <stdexcept>
#include <thread>

namespace {

std::atomic<std::uint64_t> recorders{0};

// Text of the export built in memory, written into directly, integers formatted here:
// the export of a big scan is tens of megabytes, and its writing must cost little beside
// the scan.
class Out {
  public:
    Out() = default;
    Out(const Out&) = delete;
    Out& operator=(const Out&) = delete;
    Out(Out&& other) noexcept { *this = std::move(other); }
    Out& operator=(Out&& other) noexcept {
        std::swap(buffer_, other.buffer_);
        std::swap(size_, other.size_);
        std::swap(used_, other.used_);
        return *this;
    }
    ~Out() { std::free(buffer_); }

    // Room for `bytes` more. Grown by realloc: nothing is cleared that is written anyway.
    void reserve(std::size_t bytes) {
        if (used_ + bytes > size_) {
            const std::size_t grown = std::max(size_ * 2, used_ + bytes + 4096);
            char* block = static_cast<char*>(std::realloc(buffer_, grown));
            if (!block) {
                throw std::bad_alloc();
            }
            buffer_ = block;
            size_ = grown;
        }
    }
    template <std::size_t N> Out& text(const char (&s)[N]) {
        std::memcpy(&buffer_[used_], s, N - 1);
        used_ += N - 1;
        return *this;
    }
    Out& number(std::uint64_t value) {
        char* at = &buffer_[used_];
        used_ += static_cast<std::size_t>(std::to_chars(at, at + 20, value).ptr - at);
        return *this;
    }
    // A JSON string of the bytes as they are, escaping only what JSON and ncdu need; room
    // for 6 bytes per byte and the quotes must have been reserved.
    Out& name(const char* s, std::size_t length) {
        static const char hex[] = "0123456789abcdef";
        char* out = buffer_ + used_;
        *out++ = '"';
        for (std::size_t i = 0; i < length; ++i) {
            const auto c = static_cast<unsigned char>(s[i]);
            if (c >= 0x20 && c != '"' && c != '\\' && c != 0x7f) {
                *out++ = static_cast<char>(c);
            } else if (c == '"' || c == '\\') {
                *out++ = '\\';
                *out++ = static_cast<char>(c);
            } else if (c == '\n') {
                *out++ = '\\';
                *out++ = 'n';
            } else if (c == '\t') {
                *out++ = '\\';
                *out++ = 't';
            } else {
                std::memcpy(out, "\\u00", 4);
                out[4] = hex[c >> 4];
                out[5] = hex[c & 15];
                out += 6;
            }
        }
        *out++ = '"';
        used_ = static_cast<std::size_t>(out - buffer_);
        return *this;
    }
    bool empty() const { return used_ == 0; }
    bool writeTo(std::FILE* file) const {
        return used_ == 0 || std::fwrite(buffer_, 1, used_, file) == used_;
    }

  private:
    char* buffer_ = nullptr;
    std::size_t size_ = 0;
    std::size_t used_ = 0;
};

// The most an entry's info object takes beside its name: keys, eight numbers, brackets.
constexpr std::size_t kInfoBytes = 256;

} // namespace

ExportRecorder::ExportRecorder() : id_(++recorders) {}

namespace {

constexpr std::size_t kChunkNotes = 8192;

} // namespace

std::uint16_t ExportRecorder::volumeNumber(std::uint64_t volume) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::size_t i = 0; i < volumes_.size(); ++i) {
        if (volumes_[i] == volume) {
            return static_cast<std::uint16_t>(i);
        }
    }
    if (volumes_.size() == 0xffff) {
        throw std::length_error("more than 65,535 volumes in one scan");
    }
    volumes_.push_back(volume);
    return static_cast<std::uint16_t>(volumes_.size() - 1);
}

void ExportRecorder::described(const Tree::SNode* node, const EntryAttributes& attributes) {
    // Each thread finds its own buffer and its last volume without a lock after its first
    // call; recorders are told apart by a number, never reused, so a thread cannot find a
    // dead one's.
    thread_local std::uint64_t owner = 0;
    thread_local Notes* mine = nullptr;
    thread_local std::uint64_t lastVolume = 0;
    thread_local std::uint16_t lastNumber = 0;
    if (owner != id_) {
        std::lock_guard<std::mutex> lock(mutex_);
        buffers_.push_back(std::make_unique<Notes>());
        mine = buffers_.back().get();
        owner = id_;
        lastVolume = ~attributes.volume; // not yet known
    }
    if (attributes.volume != lastVolume) {
        lastNumber = volumeNumber(attributes.volume);
        lastVolume = attributes.volume;
    }
    std::vector<Chunk>& chunks = mine->chunks;
    bool fresh = false;
    if (chunks.empty() || chunks.back().notes.size() == kChunkNotes) {
        chunks.emplace_back();
        chunks.back().notes.reserve(kChunkNotes); // never grows again: notes stay put
        fresh = true;
    }
    std::vector<Stored>& notes = chunks.back().notes;
    notes.push_back({node, attributes.size, attributes.allocated, attributes.fileId,
                     attributes.links, lastNumber, attributes.kind});
    const auto at = reinterpret_cast<std::uintptr_t>(node);
    Run* last = mine->runs.empty() ? nullptr : &mine->runs.back();
    if (!fresh && last && at == last->first + last->count * sizeof(Tree::SNode)) {
        ++last->count;
    } else {
        mine->runs.push_back({at, 1, &notes.back()});
    }
}

void ExportRecorder::excluded(const Tree::SNode* node) {
    std::lock_guard<std::mutex> lock(mutex_); // rare
    flags_.push_back({node, {}, false, false, false, true});
}

void ExportRecorder::finish(const std::vector<ScanProblem>& problems) {
    for (const ScanProblem& p : problems) {
        if (p.step != ScanStep::Descriptors) {
            const bool unlisted = p.step == ScanStep::Listing;
            flags_.push_back({p.node, {}, false, unlisted, !unlisted, false});
        }
    }
    runs_.clear();
    std::size_t total = 0;
    for (const auto& buffer : buffers_) {
        total += buffer->runs.size();
    }
    runs_.reserve(total);
    for (auto& buffer : buffers_) {
        runs_.insert(runs_.end(), buffer->runs.begin(), buffer->runs.end());
        std::vector<Run>().swap(buffer->runs);
    }
    // Stable: of two descriptions of one node (the root's), made by one thread, the later
    // comes later and is the one found.
    std::stable_sort(runs_.begin(), runs_.end(),
                     [](const Run& a, const Run& b) { return a.first < b.first; });
    std::stable_sort(flags_.begin(), flags_.end(),
                     [](const Note& a, const Note& b) { return a.node < b.node; });
}

bool ExportRecorder::find(const Tree::SNode* node, Cursor& cursor, Note& note) const {
    const auto at = reinterpret_cast<std::uintptr_t>(node);
    const Stored* found = nullptr;
    // The children of a folder lie side by side, and so do their notes: the next one is
    // nearly always the one after the last found.
    if (cursor.run < runs_.size() && cursor.next < runs_[cursor.run].count &&
        runs_[cursor.run].notes[cursor.next].node == node) {
        found = &runs_[cursor.run].notes[cursor.next++];
    } else {
        // Runs never overlap (a node is described once, but for the root, whose notes are
        // runs of one): the node can only lie in the last run that starts at or before it.
        auto it = std::upper_bound(runs_.begin(), runs_.end(), at,
                                   [](std::uintptr_t a, const Run& r) { return a < r.first; });
        if (it != runs_.begin()) {
            --it;
            const std::uintptr_t offset = at - it->first;
            const std::size_t index = offset / sizeof(Tree::SNode);
            if (offset % sizeof(Tree::SNode) == 0 && index < it->count &&
                it->notes[index].node == node) {
                found = &it->notes[index];
                cursor.run = static_cast<std::size_t>(it - runs_.begin());
                cursor.next = index + 1;
            }
        }
    }
    auto flag = std::lower_bound(flags_.begin(), flags_.end(), node,
                                 [](const Note& n, const Tree::SNode* p) { return n.node < p; });
    const bool flagged = flag != flags_.end() && flag->node == node;
    if (!found && !flagged) {
        return false;
    }
    note = Note{node, {}, found != nullptr, false, false, false};
    if (found) {
        note.attributes.kind = found->kind;
        note.attributes.size = found->size;
        note.attributes.allocated = found->allocated;
        note.attributes.volume = volumes_[found->volume];
        note.attributes.fileId = found->fileId;
        note.attributes.links = found->links;
    }
    for (; flag != flags_.end() && flag->node == node; ++flag) {
        note.unlisted = note.unlisted || flag->unlisted;
        note.unreadable = note.unreadable || flag->unreadable;
        note.excluded = note.excluded || flag->excluded;
    }
    return true;
}

namespace {

// One entry: its info object, opening its array first when it is a folder. Returns
// whether it is a folder; `volume` receives its volume.
bool WriteEntry(Out& out, Tree::SNode* node, const ExportRecorder::Note* note, bool root,
                std::uint64_t parentVolume, std::uint64_t& volume) {
    const bool described = note && note->described;
    const EntryAttributes a = described ? note->attributes : EntryAttributes{};
    const bool unlisted = note && note->unlisted;
    const bool excluded = note && note->excluded;
    // The root is a folder whatever it is (a file given as the root): readers want one.
    const bool folder = root || node->getNbChild() != 0 || unlisted || excluded ||
                        (described && a.kind == EntryKind::Directory);
    volume = described ? a.volume : parentVolume;
    const char* name = node->getName();
    const std::size_t length = std::strlen(name);
    out.reserve(kInfoBytes + 6 * length);
    if (folder) {
        out.text("[");
    }
    out.text("{\"name\":").name(name, length);
    out.text(",\"asize\":").number(a.size).text(",\"dsize\":").number(a.allocated);
    if (root || volume != parentVolume) {
        out.text(",\"dev\":").number(volume);
    }
    if (!folder && a.links > 1 && a.fileId != 0) {
        out.text(",\"ino\":").number(a.fileId).text(",\"hlnkc\":true,\"nlink\":");
        out.number(a.links);
    }
    if (described && !folder && a.kind != EntryKind::File) {
        out.text(",\"notreg\":true");
    }
    if (unlisted || (note && note->unreadable)) {
        out.text(",\"read_error\":true");
    }
    if (excluded) {
        out.text(",\"excluded\":\"othfs\"");
    }
    out.text("}");
    return folder;
}

// A piece of the export in its order: text the splitting wrote, or the whole subtree of
// `node`, written by whichever thread takes it.
struct Piece {
    Out text;
    Tree::SNode* node = nullptr;
    ExportRecorder::Note note{};
    bool noted = false;
    std::uint64_t parentVolume = 0;
};

// Folders this close to the root are cut into pieces; deeper ones are pieces whole.
constexpr int kSplitDepth = 3;
// How many pieces the helpers may make ahead of the one being written.
constexpr std::size_t kAhead = 64;

struct Frame {
    Tree::SNode* node;
    unsigned next;
    std::uint64_t volume;
    int depth;
    ExportRecorder::Cursor cursor;
};

void WriteSubtree(Piece& piece, const ExportRecorder& recorder) {
    Out& out = piece.text;
    std::uint64_t volume = 0;
    if (!WriteEntry(out, piece.node, piece.noted ? &piece.note : nullptr, false, piece.parentVolume,
                    volume)) {
        return;
    }
    std::vector<Frame> stack{{piece.node, 0, volume, 0, {}}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.node->getNbChild()) {
            out.reserve(1);
            out.text("]");
            stack.pop_back();
            continue;
        }
        Tree::SNode* child = top.node->getChild(static_cast<int>(top.next++));
        out.reserve(2);
        out.text(",\n");
        const std::uint64_t parentVolume = top.volume;
        ExportRecorder::Note note;
        const bool told = recorder.find(child, top.cursor, note);
        if (WriteEntry(out, child, told ? &note : nullptr, false, parentVolume, volume)) {
            stack.push_back({child, 0, volume, 0, {}});
        }
    }
}

} // namespace

bool WriteExport(std::FILE* file, Tree& tree, const ExportRecorder& recorder, const char* version) {
    // The text is made on several threads, one subtree at a time, and written in order: on
    // one thread the export would add a third to the scan's time.
    std::vector<Piece> pieces(1);
    auto text = [&pieces]() -> Out& {
        if (pieces.back().node) {
            pieces.emplace_back();
        }
        return pieces.back().text;
    };
    text().reserve(kInfoBytes + 6 * std::strlen(version));
    text()
        .text("[1,2,{\"progname\":\"disktree\",\"progver\":")
        .name(version, std::strlen(version))
        .text(",\"timestamp\":")
        .number(static_cast<std::uint64_t>(std::time(nullptr)))
        .text("},\n");
    ExportRecorder::Cursor cursor;
    Tree::SNode* root = tree.getRoot();
    std::uint64_t volume = 0;
    std::vector<Frame> stack;
    ExportRecorder::Note rootNote;
    const bool rootTold = recorder.find(root, cursor, rootNote);
    if (WriteEntry(text(), root, rootTold ? &rootNote : nullptr, true, 0, volume)) {
        stack.push_back({root, 0, volume, 0, {}});
    }
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.node->getNbChild()) {
            text().reserve(1);
            text().text("]");
            stack.pop_back();
            continue;
        }
        Tree::SNode* child = top.node->getChild(static_cast<int>(top.next++));
        text().reserve(2);
        text().text(",\n");
        ExportRecorder::Note told;
        const ExportRecorder::Note* note = recorder.find(child, top.cursor, told) ? &told : nullptr;
        const std::uint64_t parentVolume = top.volume;
        if (top.depth + 1 >= kSplitDepth && child->getNbChild() != 0) {
            Piece& piece = pieces.emplace_back();
            piece.node = child;
            piece.noted = note != nullptr;
            if (note) {
                piece.note = *note;
            }
            piece.parentVolume = parentVolume;
            continue;
        }
        const int depth = top.depth + 1;
        if (WriteEntry(text(), child, note, false, parentVolume, volume)) {
            stack.push_back({child, 0, volume, depth, {}});
        }
    }
    text().reserve(2);
    text().text("]\n");

    // Pieces are taken in order by the helpers and by this thread, which writes each as
    // soon as it is made and frees it: the text is never held whole.
    std::vector<std::atomic<int>> state(pieces.size()); // 0 free, 1 taken, 2 made
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        state[i].store(pieces[i].node ? 0 : 2, std::memory_order_relaxed);
    }
    auto take = [&](std::size_t i) {
        int free = 0;
        if (!state[i].compare_exchange_strong(free, 1, std::memory_order_acq_rel)) {
            return false;
        }
        WriteSubtree(pieces[i], recorder);
        state[i].store(2, std::memory_order_release);
        return true;
    };
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> written{0};
    std::atomic<bool> stop{false};
    auto help = [&] {
        for (std::size_t i; !stop.load(std::memory_order_relaxed) &&
                            (i = next.fetch_add(1, std::memory_order_relaxed)) < pieces.size();) {
            // Not too far ahead of the writing: the memory of pieces made and not yet
            // written stays small, and is used again.
            while (i >= written.load(std::memory_order_acquire) + kAhead &&
                   !stop.load(std::memory_order_relaxed)) {
                std::this_thread::yield();
            }
            take(i);
        }
    };
    const unsigned helpers = std::min(7u, std::max(1u, std::thread::hardware_concurrency()) - 1);
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < helpers && pieces.size() > 2; ++i) {
        threads.emplace_back(help);
    }
    bool ok = true;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (!take(i)) {
            while (state[i].load(std::memory_order_acquire) != 2) {
                std::this_thread::yield();
            }
        }
        ok = ok && pieces[i].text.writeTo(file);
        pieces[i].text = Out(); // freed as soon as written
        written.store(i + 1, std::memory_order_release);
        if (!ok) {
            stop.store(true, std::memory_order_relaxed);
        }
    }
    for (auto& t : threads) {
        t.join();
    }
    return ok;
}
