// The export read as a stream of parser events (RapidJSON's SAX reader, iterative: no
// recursion on the nesting), each checked against what may come at that point.

#include "export_reader.h"

#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include "export_input.h"

namespace {

// Values the export never nests deeply: past this, an unknown value is taken as an attack
// on the parser's memory rather than as data to skip.
constexpr int kSkipDepthLimit = 256;

// The info keys the reader acts on or checks the type of; Other stands for any other key, whose
// value is passed over.
enum class Field { Name, Asize, Dsize, Dev, Ino, Nlink, Hlnkc, Notreg, ReadError, Excluded, Other };

Field KeyOf(const char* key, rapidjson::SizeType length) {
    static const std::pair<const char*, Field> keys[] = {
        {"name", Field::Name},        {"asize", Field::Asize},   {"dsize", Field::Dsize},
        {"dev", Field::Dev},          {"ino", Field::Ino},       {"nlink", Field::Nlink},
        {"hlnkc", Field::Hlnkc},      {"notreg", Field::Notreg}, {"read_error", Field::ReadError},
        {"excluded", Field::Excluded}};
    for (const auto& [name, k] : keys) {
        // The length is compared first, so memcmp stays within both strings and a longer key such
        // as "names" does not match "name".
        if (std::strlen(name) == length && std::memcmp(name, key, length) == 0) {
            return k;
        }
    }
    return Field::Other;
}

const char* KeyName(Field key) {
    switch (key) {
    case Field::Name:
        return "name";
    case Field::Asize:
        return "asize";
    case Field::Dsize:
        return "dsize";
    case Field::Dev:
        return "dev";
    case Field::Ino:
        return "ino";
    case Field::Nlink:
        return "nlink";
    case Field::Hlnkc:
        return "hlnkc";
    case Field::Notreg:
        return "notreg";
    case Field::ReadError:
        return "read_error";
    case Field::Excluded:
        return "excluded";
    case Field::Other:
        break;
    }
    return "?";
}

// What the parser itself found wrong, as what was expected there.
std::string Expected(rapidjson::ParseErrorCode code) {
    using namespace rapidjson;
    // A stop asked for by the handler also ends the parse with an error code, but ReadExport then
    // prefers the builder's own message and does not come here.
    switch (code) {
    case kParseErrorDocumentEmpty:
        return "expected an export, '['";
    case kParseErrorDocumentRootNotSingular:
        return "expected nothing after the export's closing ']'";
    case kParseErrorValueInvalid:
        return "expected a JSON value";
    case kParseErrorObjectMissName:
        return "expected a key in double quotes";
    case kParseErrorObjectMissColon:
        return "expected ':' after the key";
    case kParseErrorObjectMissCommaOrCurlyBracket:
        return "expected ',' or '}'";
    case kParseErrorArrayMissCommaOrSquareBracket:
        return "expected ',' or ']'";
    case kParseErrorStringUnicodeEscapeInvalidHex:
        return "expected four hexadecimal digits after \\u";
    case kParseErrorStringUnicodeSurrogateInvalid:
        return "expected a valid UTF-16 surrogate pair";
    case kParseErrorStringEscapeInvalid:
        return "expected a valid escape after '\\'";
    case kParseErrorStringMissQuotationMark:
        return "expected '\"' to end the string";
    case kParseErrorStringInvalidEncoding:
        return "expected valid text";
    case kParseErrorNumberTooBig:
    case kParseErrorNumberMissFraction:
    case kParseErrorNumberMissExponent:
        return "expected a valid number";
    default:
        break;
    }
    return std::string("expected valid JSON (") + GetParseError_En(code) + ")";
}

// An entry's info object as read so far.
struct Info {
    bool folder = false;
    bool hasName = false;
    std::size_t nameOffset = 0;
    std::size_t nameLength = 0;
    std::uint64_t asize = 0, dsize = 0, dev = 0, ino = 0, nlink = 0;
    // Flags, because 0 is a valid value: an absent dev takes the parent's, and an absent nlink
    // with hlnkc changes the weight.
    bool hasDev = false, hasIno = false, hasNlink = false;
    bool hlnkc = false, notreg = false;
};

// An entry of a folder still open, until the folder ends and its block is made.
struct Pending {
    // An offset rather than a pointer, since names_ may move its bytes as it grows.
    std::size_t nameOffset;
    std::size_t nameLength;
    double weight;
    EntryKind kind;
    Tree::SNode* holder; // a folder's children, held by a node of its own until then
};

struct Level {
    std::size_t nameOffset; // of the folder's own name, in names_
    std::size_t namesEnd;   // names_ beyond this are the level's entries' // names_ beyond this are
                            // the level's entries'
    std::uint64_t own;      // the folder's own size in the weighing's mode
    // Kept apart from own, which is the weight of a folder without entries; this is what diskUsage
    // adds to the sum of the entries.
    std::uint64_t dsize;
    std::uint64_t dev;
    std::vector<Pending> entries;
};

} // namespace

// The parser's handler: a state machine over the events, building the tree as it goes.
class ExportBuilder {
  public:
    ExportBuilder(ExportInput& in, const ScanOptions& options, ImportResult& result)
        : in_(in), options_(options), result_(result), tree_(std::make_unique<Tree>()) {}
    // Runs before the members go, so the holders are deleted while tree_ still exists. After a
    // full parse levels_ is empty and the loop does nothing.
    ~ExportBuilder() {
        // After a failure, the children of folders not yet placed.
        for (Level& level : levels_) {
            for (Pending& p : level.entries) {
                delete p.holder;
            }
        }
    }
    ExportBuilder(const ExportBuilder&) = delete;
    ExportBuilder& operator=(const ExportBuilder&) = delete;

    // No field takes null: it passes as an unknown key's value or inside a skipped one.
    bool Null() {
        in_.mark();
        return scalar("null");
    }
    bool Bool(bool b) {
        in_.mark();
        if (state_ == State::Value) {
            switch (key_) {
            case Field::Hlnkc:
                info_.hlnkc = b;
                return valueDone();
            case Field::Notreg:
                info_.notreg = b;
                return valueDone();
            case Field::ReadError:
            case Field::Excluded:
            case Field::Other:
                return valueDone();
            default:
                break;
            }
        }
        return scalar("true or false");
    }
    // Whole numbers meet in Uint64, whatever width the parser chose, so versions and fields are
    // checked in one place. A negative one is refused unless its value is being ignored.
    bool Int(int i) {
        return i >= 0 ? Uint64(static_cast<std::uint64_t>(i)) : scalar("a negative number");
    }
    bool Uint(unsigned u) { return Uint64(u); }
    bool Int64(std::int64_t i) {
        return i >= 0 ? Uint64(static_cast<std::uint64_t>(i)) : scalar("a negative number");
    }
    bool Uint64(std::uint64_t u) {
        in_.mark();
        switch (state_) {
        case State::Major:
            if (u != 1) {
                return fail("expected major version 1, found " + std::to_string(u));
            }
            state_ = State::Minor;
            return true;
        case State::Minor:
            state_ = State::Metadata;
            return true;
        case State::Value:
            switch (key_) {
            case Field::Asize:
                info_.asize = u;
                break;
            case Field::Dsize:
                info_.dsize = u;
                break;
            case Field::Dev:
                info_.dev = u;
                info_.hasDev = true;
                break;
            case Field::Ino:
                info_.ino = u;
                info_.hasIno = true;
                break;
            case Field::Nlink:
                info_.nlink = u;
                info_.hasNlink = true;
                break;
            case Field::Other:
            case Field::Excluded:
                break;
            default:
                return scalar("a number");
            }
            return valueDone();
        default:
            return scalar("a number");
        }
    }
    // RapidJSON sends a number with a fraction or an exponent here, and an integer too big for 64
    // bits, so 1e3 is refused for "asize" though it is whole.
    bool Double(double) {
        in_.mark();
        return scalar("a number that is not whole");
    }
    // The reader calls this only under its numbers-as-strings flag, which ReadExport does not set.
    bool RawNumber(const char*, rapidjson::SizeType, bool) { return false; }
    bool String(const char* text, rapidjson::SizeType length, bool) {
        in_.mark();
        if (state_ == State::Value) {
            switch (key_) {
            case Field::Name:
                if (std::memchr(text, '\0', length)) {
                    return fail("expected a name without a NUL character");
                }
                // Taken before the append, so it is where this name starts. With a repeated "name"
                // the last one counts, and it still ends at the end of names_, as the code for
                // folders expects.
                info_.nameOffset = names_.size();
                info_.nameLength = length;
                info_.hasName = true;
                names_.append(text, length);
                return valueDone();
            case Field::Excluded:
            case Field::Other:
                return valueDone();
            default:
                break;
            }
        }
        return scalar("a string");
    }
    bool StartObject() {
        in_.mark();
        const Bracket bracket(atBracket_);
        switch (state_) {
        case State::Metadata:
            return skip(State::Root);
        case State::FolderInfo:
            return startInfo(true);
        case State::Entries:
            return startInfo(false);
        case State::Value:
            if (key_ == Field::Other) {
                // Closing the object also completes the key's value, so reading resumes at the
                // next key.
                return skip(State::Keys);
            }
            return scalar("an object");
        case State::Skip:
            return deeper();
        default:
            return scalar("an object");
        }
    }
    bool Key(const char* text, rapidjson::SizeType length, bool) {
        in_.mark();
        if (state_ == State::Skip) {
            return true;
        }
        // Only inside an info object: the metadata is skipped whole.
        key_ = KeyOf(text, length);
        state_ = State::Value;
        return true;
    }
    // Objects are entered through skip() or startInfo() alone, so an end outside Skip closes an
    // info object.
    bool EndObject(rapidjson::SizeType) {
        in_.mark();
        const Bracket bracket(atBracket_);
        if (state_ == State::Skip) {
            return shallower();
        }
        return endInfo();
    }
    bool StartArray() {
        in_.mark();
        const Bracket bracket(atBracket_);
        switch (state_) {
        case State::Top:
            state_ = State::Major;
            return true;
        case State::Root:
        case State::Entries:
            // The root and a nested folder start alike; endInfo tells them apart by whether
            // levels_ is empty.
            state_ = State::FolderInfo;
            return true;
        case State::Value:
            if (key_ == Field::Other) {
                return skip(State::Keys);
            }
            return scalar("an array");
        case State::Skip:
            return deeper();
        default:
            return scalar("an array");
        }
    }
    bool EndArray(rapidjson::SizeType) {
        in_.mark();
        const Bracket bracket(atBracket_);
        switch (state_) {
        case State::Skip:
            return shallower();
        case State::Entries:
            return endFolder();
        case State::AfterRoot:
            state_ = State::Done;
            return true;
        default:
            // The array closed too early: [1] gives "expected the minor version, a number, found
            // ']'".
            return scalar("']'");
        }
    }

    // After a clean parse: the tree, its kinds sorted.
    void finish() {
        // kindOf does a binary search on these, and they were filled in the order folders closed,
        // not by address.
        std::sort(result_.kinds.leafFolders_.begin(), result_.kinds.leafFolders_.end());
        std::sort(result_.kinds.others_.begin(), result_.kinds.others_.end());
        result_.tree = std::move(tree_);
    }

    const std::string& error() const { return error_; }

  private:
    // What may come next. The export [1,2,{},[{"name":"/"}]] goes through Top, Major, Minor,
    // Metadata, Skip, Root, FolderInfo, Keys, Value, Keys, Entries, AfterRoot and Done.
    enum class State {
        Top,        // '[' of the export
        Major,      // 1
        Minor,      // any
        Metadata,   // an object, skipped
        Root,       // the root folder's '['
        FolderInfo, // a folder's info object, after its '['
        Keys,       // inside an info object: a key or '}'
        Value,      // the value of key_
        Entries,    // a folder's entries: '{' a file, '[' a folder, ']' its end
        AfterRoot,  // the export's closing ']'
        Done,
        Skip, // inside a value skipped whole
    };

    // What state_ wanted, for a message about anything else that came.
    std::string wanted() const {
        switch (state_) {
        case State::Top:
            return "expected an export, '['";
        case State::Major:
            return "expected the major version, 1";
        case State::Minor:
            return "expected the minor version, a number";
        case State::Metadata:
            return "expected the metadata, an object";
        case State::Root:
            return "expected the root folder, an array '[{...}, ...]'";
        case State::FolderInfo:
            return "expected the folder's info object '{...}' first in its array";
        case State::Keys:
            return "expected a key or '}'";
        case State::Value:
            switch (key_) {
            case Field::Name:
                return "expected a string for \"name\"";
            case Field::Hlnkc:
            case Field::Notreg:
            case Field::ReadError:
                return std::string("expected true or false for \"") + KeyName(key_) + "\"";
            case Field::Excluded:
                return "expected a string for \"excluded\"";
            default:
                return std::string("expected a whole number of 0 or more for \"") + KeyName(key_) +
                       "\"";
            }
        case State::Entries:
            return "expected an entry ('{' a file, '[' a folder) or ']'";
        case State::AfterRoot:
            return "expected ']' to end the export after the root folder";
        case State::Done:
        case State::Skip:
            break;
        }
        return "expected nothing more";
    }

    // Returns false so that a handler can pass it straight on, which makes the parser stop.
    bool fail(std::string what) {
        if (error_.empty()) {
            // The parser hands over a bracket before taking it, any other value after.
            error_ =
                (atBracket_ ? in_.where(in_.Tell()) : in_.whereLast()) + ": " + std::move(what);
        }
        return false;
    }

    // A value that has no place where it came (`came` says what it is): what was wanted,
    // and what came instead. Inside a value skipped whole, or as an unknown key's, any
    // value is fine.
    bool scalar(const char* came) {
        if (state_ == State::Skip) {
            return true;
        }
        if (state_ == State::Value && key_ == Field::Other) {
            return valueDone();
        }
        // A string given for "asize" reads: expected a whole number of 0 or more for "asize",
        // found a string. wanted() must run before state_ or key_ changes.
        return fail(wanted() + ", found " + came);
    }

    bool valueDone() {
        state_ = State::Keys;
        return true;
    }

    // Starts at depth 1 for the bracket just opened; the matching close brings it to 0 and
    // restores the state given. An unknown key's [[1],{}] counts 1, 2, 1, 2, 1, 0, and then a key
    // is expected again.
    bool skip(State after) {
        resume_ = after;
        skipDepth_ = 1;
        state_ = State::Skip;
        return true;
    }
    bool deeper() {
        // The outermost bracket counts, so the 257th level is refused. The parser keeps a stack
        // entry for each open bracket, which this bounds.
        if (++skipDepth_ > kSkipDepthLimit) {
            return fail("expected an unknown value nested at most " +
                        std::to_string(kSkipDepthLimit) + " levels deep");
        }
        return true;
    }
    bool shallower() {
        if (--skipDepth_ == 0) {
            state_ = resume_;
        }
        return true;
    }

    bool startInfo(bool folder) {
        // One info_ is enough, because an info object ends before any entry of its folder starts;
        // the reset keeps a field absent here from showing the last entry's value.
        info_ = Info();
        info_.folder = folder;
        state_ = State::Keys;
        return true;
    }

    std::uint64_t ownSize(const Info& info) const {
        return options_.diskUsage ? info.dsize : info.asize;
    }

    // Runs at the info object's '}': a folder opens a level and waits for its entries, while a
    // file is complete and joins the level on top.
    bool endInfo() {
        if (!info_.hasName) {
            return fail("expected a \"name\" in the entry's info object");
        }
        const std::uint64_t parentDev = levels_.empty() ? 0 : levels_.back().dev;
        const std::uint64_t dev = info_.hasDev ? info_.dev : parentDev;
        if (info_.folder) {
            if (levels_.empty()) {
                // The tree is given the root's name at once, so names_ starts empty for its
                // entries and the root's level holds no name.
                root_ = tree_->addRoot(std::string(names_, info_.nameOffset).c_str());
                arena_ = tree_->newArena();
                names_.clear();
                info_.nameOffset = 0;
                info_.nameLength = 0;
            }
            // The level's names start after the folder's own: with "ab" in names_ and then a
            // folder "src", nameOffset is 2 and namesEnd 5.
            levels_.push_back(
                {info_.nameOffset, names_.size(), ownSize(info_), info_.dsize, dev, {}});
            state_ = State::Entries;
            return true;
        }
        double weight = static_cast<double>(ownSize(info_));
        const bool linked = info_.hlnkc || (info_.hasNlink && info_.nlink > 1);
        // Without an ino two names cannot be matched, so such a link keeps its full weight.
        if (options_.linksOnce && linked && info_.hasIno) {
            // An ino is unique within one device, hence the pair. Two entries with the same dev
            // and ino, nlink 2 and an asize of 100 weigh 100 at the first and 0 at the second.
            const bool first = links_.insert({dev, info_.ino}).second;
            if (!first || !info_.hasNlink) {
                weight = 0;
            }
        }
        // levels_ is not empty here: a file is taken in the Entries state, which is entered while
        // a folder is open.
        levels_.back().entries.push_back({info_.nameOffset, info_.nameLength, weight,
                                          info_.notreg ? EntryKind::Other : EntryKind::File,
                                          nullptr});
        state_ = State::Entries;
        return true;
    }

    // Makes a folder's children in one block once their number is known, so the tree is built from
    // the deepest folders up. The folder itself then joins its parent's level as a Pending with
    // its weight.
    bool endFolder() {
        Level& level = levels_.back();
        const std::size_t n = level.entries.size();
        double weight = static_cast<double>(level.own);
        Tree::SNode* holder = nullptr;
        if (n != 0) {
            double sum = 0;
            for (const Pending& p : level.entries) {
                sum += p.weight;
            }
            // Entries of 10 and 20 in a folder whose asize and dsize are both 4 give 34 with
            // diskUsage and 30 without; with no entries it weighs 4 either way.
            weight = options_.diskUsage ? sum + static_cast<double>(level.dsize) : sum;
            // A nested folder's node will be part of its parent's block, not made until the parent
            // ends, so a temporary node holds the children meanwhile. The root's node exists
            // already.
            holder = levels_.size() == 1 ? root_ : new Tree::SNode("");
            Tree::SNode* block =
                arena_->giveChildren(holder, static_cast<std::uint32_t>(level.entries.size()));
            for (std::size_t i = 0; i < n; ++i) {
                const Pending& p = level.entries[i];
                Tree::SNode* child = block + i;
                arena_->nameChild(child, names_.data() + p.nameOffset, p.nameLength);
                child->weight = p.weight;
                // The subfolder's lasting node now exists and takes over the children, so the
                // holder can go. Popping the level below keeps the destructor from deleting it
                // again.
                if (p.holder) {
                    child->takeChildrenOf(*p.holder);
                    delete p.holder;
                } else if (p.kind == EntryKind::Directory) {
                    result_.kinds.leafFolders_.push_back(child);
                } else if (p.kind == EntryKind::Other) {
                    result_.kinds.others_.push_back(child);
                }
            }
        }
        // Copied out because pop_back destroys what level refers to.
        const std::size_t namesEnd = level.namesEnd;
        const std::size_t nameOffset = level.nameOffset;
        levels_.pop_back();
        if (levels_.empty()) {
            root_->weight = weight;
            state_ = State::AfterRoot;
            return true;
        }
        // The folder's own name stays, just before namesEnd; its entries' go.
        names_.resize(namesEnd);
        // With "ab", "src" and "x.c" in names_, the resize leaves "absrc", and 5 - 2 gives the
        // length 3 of "src".
        levels_.back().entries.push_back({nameOffset, namesEnd - nameOffset, weight,
                                          EntryKind::Directory,
                                          holder == root_ ? nullptr : holder});
        state_ = State::Entries;
        return true;
    }

    // Set while an event of a bracket is handled.
    struct Bracket {
        // A guard, so each return of a handler clears the flag, after any fail() in that return
        // has read it.
        explicit Bracket(bool& flag) : flag_(flag) { flag_ = true; }
        ~Bracket() { flag_ = false; }
        bool& flag_;
    };

    ExportInput& in_;
    bool atBracket_ = false;
    const ScanOptions& options_;
    ImportResult& result_;
    std::unique_ptr<Tree> tree_;
    Tree::SNode* root_ = nullptr;
    Tree::Arena* arena_ = nullptr;
    State state_ = State::Top;
    State resume_ = State::Top;
    int skipDepth_ = 0;
    Field key_ = Field::Other;
    Info info_;
    std::string names_; // names of the open folders' entries, in their order
    // One per open folder, so nesting uses heap memory rather than the call stack.
    std::vector<Level> levels_;
    // The dev and ino pairs met so far, kept for the whole read, since the names of one file may
    // lie in different folders.
    std::set<std::pair<std::uint64_t, std::uint64_t>> links_;
    std::string error_;
};

ImportResult ReadExport(std::FILE* file, const ScanOptions& options) {
    ImportResult result;
    ExportInput in(file);
    {
        // Keeps references to in and result, so both must outlive it.
        ExportBuilder builder(in, options, result);
        rapidjson::Reader reader;
        const rapidjson::ParseResult parsed =
            reader.Parse<rapidjson::kParseIterativeFlag>(in, builder);
        // Both checks are needed: a failed input looks like its end to the parser, so a complete
        // export followed by a gzip checksum that does not match still parses.
        if (parsed && in.failure().empty()) {
            builder.finish();
            return result;
        }
        if (!in.failure().empty()) {
            // The bytes stopped short: that, not what the parser made of it, is the fault.
            result.error = in.where(in.Tell()) + ": " + in.failure();
        } else if (!builder.error().empty()) {
            result.error = builder.error();
        } else {
            // Neither the input nor the handler objected, so the text itself is not valid JSON,
            // and the parser's offset gives the place.
            result.error = in.where(parsed.Offset()) + ": " + Expected(parsed.Code());
            if (in.atEnd()) {
                result.error += ", found the end of the file";
            }
        }
    }
    return result;
}

ImportResult ImportExport(const std::string& path, const ScanOptions& options) {
    // Standard input is left open, unlike a file opened here.
    if (path == "-") {
        return ReadExport(stdin, options);
    }
    // Binary, so that gzip data and byte offsets are not changed by line-end translation.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        ImportResult result;
        result.error = std::string("cannot open it: ") + std::strerror(errno);
        return result;
    }
    ImportResult result = ReadExport(file, options);
    std::fclose(file);
    return result;
}
