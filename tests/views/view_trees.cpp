/*
 * Builds trees from a short text, as one long chain or at random, and checks what the views left
 * behind. Each builder sets leaf weights first and runs treepoids on the root last, since the
 * weights of inner nodes depend on those below. A test hands its tree to the fixture, lets a view
 * draw, then looks at two global tables: the recorded primitive calls and the zones. The fixture
 * empties both before each test.
 */
#include "view_trees.h"

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "recording_primitives.h"
#include "startup.h"
#include "zones.h"

namespace {

// Reads entries into `parent` from `p` up to a ")" or the end; returns where it stopped.
const char* parseEntries(Tree::SNode* parent, const char* p) {
    // Stops on ")" without consuming it, so the call that opened the bracket can skip it. For
    // "img(i1:60),log:10" the inner call adds i1 and returns at ")", then the outer one skips ")"
    // and "," and adds log.
    while (*p && *p != ')') {
        const char* nameEnd = p;
        // A name may be empty: "a,,b" gives three nodes, the middle one nameless, while a trailing
        // "," adds none.
        while (*nameEnd && *nameEnd != '(' && *nameEnd != ':' && *nameEnd != ',' &&
               *nameEnd != ')') {
            ++nameEnd;
        }
        Tree::SNode* node = parent->addChild(std::string(p, nameEnd).c_str());
        node->weight = 0;
        p = nameEnd;
        if (*p == ':') {
            char* end = nullptr;
            // Without a number after ":" strtod gives 0 and leaves end just behind the colon, so
            // parsing still moves on.
            node->weight = std::strtod(p + 1, &end);
            p = end;
        } else if (*p == '(') {
            p = parseEntries(node, p + 1);
            // When the bracket is never closed, p is at the terminating zero and must not step
            // past it.
            if (*p == ')') {
                ++p;
            }
        }
        if (*p == ',') {
            ++p;
        }
    }
    return p;
}

} // namespace

std::unique_ptr<Tree> makeTree(const std::string& text) {
    auto t = std::make_unique<Tree>();
    Tree::SNode* root = t->addRoot("root");
    root->weight = 0;
    parseEntries(root, text.c_str());
    treepoids(root);
    return t;
}

std::unique_ptr<Tree> makeChain(int levels) {
    auto t = std::make_unique<Tree>();
    Tree::SNode* node = t->addRoot("root");
    for (int level = 1; level <= levels; ++level) {
        node = node->addChild(("n" + std::to_string(level)).c_str());
    }
    // With levels at 0 this is the root itself.
    node->weight = 1;
    treepoids(t->getRoot());
    return t;
}

std::unique_ptr<Tree> makeRandomTree(unsigned seed, int nodes) {
    // The generator's sequence is fixed by the standard and reduced with %, so a seed gives the
    // same tree with each library.
    std::mt19937 random(seed);
    auto t = std::make_unique<Tree>();
    std::vector<Tree::SNode*> all{t->addRoot("root")};
    all[0]->weight = 0;
    for (int i = 1; i < nodes; ++i) {
        // Half the time one of the last few nodes: long branches and clustered siblings.
        std::size_t n = all.size();
        // The minimum keeps the index from going below 0: with n = 3 it picks 0 to 2, with n = 10
        // it picks 4 to 9.
        std::size_t parent =
            random() % 2 ? n - 1 - random() % std::min<std::size_t>(n, 6) : random() % n;
        Tree::SNode* node = all[parent]->addChild(("n" + std::to_string(i)).c_str());
        switch (random() % 8) {
        case 0:
        case 1:
            node->weight = 0;
            break;
        case 2:
            // From 1 * 2^43 up to 1024 * 2^43 = 2^53, the limit up to which a double holds each
            // whole number exactly.
            node->weight = std::ldexp(static_cast<double>(random() % 1024 + 1), 43);
            break;
        default:
            node->weight = static_cast<double>(random() % 100000);
        }
        all.push_back(node);
    }
    treepoids(all[0]);
    return t;
}

testing::AssertionResult allFinite() {
    const auto& calls = recordedCalls();
    for (std::size_t k = 0; k < calls.size(); ++k) {
        const PrimitiveCall& a = calls[k];
        for (float v : {a.x1, a.y1, a.x2, a.y2, a.c}) {
            if (!std::isfinite(v)) {
                return testing::AssertionFailure() << "primitive call " << k << " gets " << v;
            }
        }
    }
    for (int k = 0; k < countbtnr; ++k) {
        const Bouton& b = btnr[k];
        for (float v : {b.xmin, b.xmax, b.ymin, b.ymax}) {
            if (!std::isfinite(v)) {
                return testing::AssertionFailure()
                       << "zone " << k << " (" << zoneName(k) << ") has an edge " << v;
            }
        }
    }
    return testing::AssertionSuccess();
}

std::string zoneName(int k) {
    char name[kZoneNameSize];
    // The zone points at its node, so the tree must still exist; the result becomes a std::string
    // while the local buffer is alive.
    return CutZoneName(btnr[k].node->getName(), name);
}

void ViewTest::SetUp() {
    // Zones left by an earlier test would point into a tree that was freed with its fixture.
    vider_boutons();
    recordedCalls().clear();
}

void ViewTest::TearDown() {
    // The fixture frees the tree only after this, so the global never points at a deleted one
    // between tests.
    tree = nullptr;
}

void ViewTest::use(std::unique_ptr<Tree> t) {
    // A second call frees the earlier tree here, so the global must be set again at once.
    owned = std::move(t);
    tree = owned.get();
}
