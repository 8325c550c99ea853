// The product's drawing (gathered, culled, batched) against the plain immediate-mode
// drawing of every call in order, on trees whose layouts are adversarial for a cull: the
// whole 768 x 768 read-back must be the same byte for byte, and the zone table the same.
// Also the scene's first draw stopped half way, then done again.
#include <cmath>
#include <cstring>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drawing.h"
#include "gl_window.h"
#include "opengl.h"
#include "platform.h"
#include "primitives.h"
#include "reference_primitives.h"
#include "scene.h"
#include "startup.h"
#include "treegen.h"
#include "views.h"
#include "zones.h"

namespace {

// The test's seam in front of both drawings: the layout's quad and ligne go to the
// reference or to the product's drawing.
bool toReference = false;

} // namespace

void quad(float x1, float y1, float x2, float y2, float c) {
    toReference ? ReferenceQuad(x1, y1, x2, y2, c) : DrawingQuad(x1, y1, x2, y2, c);
}

void ligne(float x1, float y1, float x2, float y2, float c) {
    toReference ? ReferenceLigne(x1, y1, x2, y2, c) : DrawingLigne(x1, y1, x2, y2, c);
}

namespace {

constexpr int kSize = 768;

struct Shape {
    const char* name;
    std::unique_ptr<Tree> (*make)();
};

std::ostream& operator<<(std::ostream& out, const Shape& s) {
    return out << s.name;
}

std::unique_ptr<Tree> rootOnly(Tree::SNode** root) {
    auto t = std::make_unique<Tree>();
    *root = t->addRoot("root");
    (*root)->weight = 0;
    return t;
}

std::unique_ptr<Tree> weighed(std::unique_ptr<Tree> t) {
    treepoids(t->getRoot());
    return t;
}

std::unique_ptr<Tree> generated(std::uint64_t entries, std::uint32_t seed) {
    treegen::Options o;
    o.entries = entries;
    o.seed = seed;
    return treegen::BuildTree(o, "root");
}

// Mixed shapes: long and short branches, clustered siblings, weights of 0, a few bytes
// or up to 2^53.
std::unique_ptr<Tree> mixed(unsigned seed, int nodes) {
    std::mt19937 random(seed);
    Tree::SNode* root;
    auto t = rootOnly(&root);
    std::vector<Tree::SNode*> all{root};
    for (int i = 1; i < nodes; ++i) {
        const std::size_t n = all.size();
        const std::size_t parent =
            random() % 2 ? n - 1 - random() % std::min<std::size_t>(n, 6) : random() % n;
        Tree::SNode* node = all[parent]->addChild(("n" + std::to_string(i)).c_str());
        const unsigned kind = random() % 8;
        node->weight = kind < 2    ? 0
                       : kind == 2 ? std::ldexp(static_cast<double>(random() % 1024 + 1), 43)
                                   : static_cast<double>(random() % 100000);
        all.push_back(node);
    }
    return weighed(std::move(t));
}

// `levels` folders each the only entry of the one above; with `comb`, each also holds a
// file beside the next folder.
std::unique_ptr<Tree> chain(int levels, bool comb) {
    Tree::SNode* node;
    auto t = rootOnly(&node);
    for (int level = 1; level <= levels; ++level) {
        if (comb) {
            node->addChild(("f" + std::to_string(level)).c_str())->weight = level % 7 + 1;
        }
        node = node->addChild(("d" + std::to_string(level)).c_str());
    }
    node->weight = 1;
    return weighed(std::move(t));
}

// `count` files in one folder below the root, weighing `weight(i)`; `first` (if not
// negative) is a file beside the folder, before it.
std::unique_ptr<Tree> wide(int count, double (*weight)(int), double first) {
    Tree::SNode* root;
    auto t = rootOnly(&root);
    if (first >= 0) {
        root->addChild("huge")->weight = first;
    }
    Tree::SNode* folder = root->addChild("many");
    for (int i = 0; i < count; ++i) {
        folder->addChild(("f" + std::to_string(i)).c_str())->weight = weight(i);
    }
    return weighed(std::move(t));
}

const Shape kShapes[] = {
    {"EmptyRoot",
     [] {
         Tree::SNode* root;
         return rootOnly(&root);
     }},
    {"OneFile",
     [] {
         Tree::SNode* root;
         auto t = rootOnly(&root);
         root->addChild("only")->weight = 5;
         return weighed(std::move(t));
     }},
    {"Generated20k", [] { return generated(20000, 1); }},
    {"Generated60kSeed7", [] { return generated(60000, 7); }},
    {"Mixed3000", [] { return mixed(3, 3000); }},
    {"Mixed20000", [] { return mixed(11, 20000); }},
    {"Chain5000", [] { return chain(5000, false); }},
    {"Comb5000", [] { return chain(5000, true); }},
    {"EmptyFiles100k",
     [] {
         return wide(
             100000, [](int) { return 0.0; }, -1);
     }},
    {"HugeBesideTiny100k",
     [] {
         return wide(
             100000, [](int) { return 1.0; }, 9e15);
     }},
    {"OneFolder100k",
     [] {
         return wide(
             100000, [](int i) { return 1.0 + i % 97 * 1000.0; }, -1);
     }},
};

struct Picture {
    std::vector<unsigned char> pixels;
    std::vector<Bouton> zones;
};

class Identity : public ::testing::TestWithParam<Shape> {
  protected:
    static void SetUpTestSuite() { gl_ = std::make_unique<GlWindow>("IdentityTest", kSize, kSize); }
    static void TearDownTestSuite() { gl_.reset(); }
    void SetUp() override { ASSERT_NE(gl_->context(), nullptr) << PlatformErrorText(); }
    void TearDown() override {
        tree = nullptr;
        vider_boutons();
    }

    static void clear() {
        glViewport(0, 0, kSize, kSize);
        glClearColor(1, 1, 1, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    static Picture read() {
        glFinish();
        Picture p;
        p.pixels.resize(static_cast<std::size_t>(kSize) * kSize * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, p.pixels.data());
        p.zones.assign(btnr, btnr + countbtnr);
        return p;
    }

    static Picture reference(Tree::SNode* root) {
        clear();
        vider_boutons();
        toReference = true;
        DrawViews(root);
        toReference = false;
        return read();
    }

    static Picture product(Tree::SNode* root) {
        clear();
        vider_boutons();
        BeginDrawing({});
        DrawViews(root);
        FinishDrawing();
        return read();
    }

    static std::unique_ptr<GlWindow> gl_;
};

std::unique_ptr<GlWindow> Identity::gl_;

// Where two read-backs first differ, for the failure message.
std::string firstDifference(const Picture& a, const Picture& b) {
    for (std::size_t i = 0; i < a.pixels.size(); i += 4) {
        if (std::memcmp(&a.pixels[i], &b.pixels[i], 3) != 0) {
            const std::size_t pixel = i / 4;
            return "pixel (" + std::to_string(pixel % kSize) + ", " +
                   std::to_string(kSize - 1 - pixel / kSize) + " from the top): reference " +
                   std::to_string(a.pixels[i]) + "," + std::to_string(a.pixels[i + 1]) + "," +
                   std::to_string(a.pixels[i + 2]) + ", product " + std::to_string(b.pixels[i]) +
                   "," + std::to_string(b.pixels[i + 1]) + "," + std::to_string(b.pixels[i + 2]);
        }
    }
    return "none";
}

bool sameZones(const std::vector<Bouton>& a, const std::vector<Bouton>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (std::memcmp(&a[k], &b[k], sizeof(Bouton)) != 0) {
            return false;
        }
    }
    return true;
}

TEST_P(Identity, ProductDrawsTheReferencesPixelsAndZones) {
    std::unique_ptr<Tree> t = GetParam().make();
    tree = t.get();
    const Picture expected = reference(t->getRoot());
    const Picture got = product(t->getRoot());
    ASSERT_EQ(got.pixels.size(), expected.pixels.size());
    EXPECT_TRUE(got.pixels == expected.pixels)
        << "first difference at " << firstDifference(expected, got);
    EXPECT_TRUE(sameZones(expected.zones, got.zones));
}

// The product's cull must not depend on which subtree is drawn: a folder's picture, as
// the views draw any subtree, is the reference's too.
TEST_P(Identity, SubtreeOfTheRootIsTheReferencesToo) {
    std::unique_ptr<Tree> t = GetParam().make();
    tree = t.get();
    Tree::SNode* root = t->getRoot();
    Tree::SNode* sub = nullptr;
    for (unsigned i = 0; i < root->getNbChild(); ++i) {
        Tree::SNode* child = root->getChild(static_cast<int>(i));
        if (child->getNbChild() > 0 && (!sub || child->getNbChild() > sub->getNbChild())) {
            sub = child;
        }
    }
    if (!sub) {
        GTEST_SKIP() << "no folder below the root";
    }
    const Picture expected = reference(sub);
    const Picture got = product(sub);
    EXPECT_TRUE(got.pixels == expected.pixels)
        << "first difference at " << firstDifference(expected, got);
    EXPECT_TRUE(sameZones(expected.zones, got.zones));
}

INSTANTIATE_TEST_SUITE_P(Shapes, Identity, ::testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(info.param.name); });

// The scene's first draw, stopped by its `between`, leaves no zone and no picture; the
// next draw builds the whole picture, the reference's, and the one after shows it kept.
TEST_F(Identity, StoppedFirstDrawLeavesNothingAndTheNextDrawsItAll) {
    std::unique_ptr<Tree> t = generated(200000, 3);
    tree = t.get();
    const Picture expected = reference(t->getRoot());

    ResetScene();
    clear();
    int looks = 0;
    const bool finished = DrawScene(kSize, kSize, [&looks] { return ++looks < 2; });
    EXPECT_FALSE(finished);
    EXPECT_EQ(looks, 2) << "the drawing looks between chunks, and stops when told";
    EXPECT_EQ(countbtnr, 0);

    clear();
    EXPECT_TRUE(DrawScene(kSize, kSize, [] { return true; }));
    const Picture got = read();
    EXPECT_TRUE(got.pixels == expected.pixels)
        << "first difference at " << firstDifference(expected, got);
    EXPECT_TRUE(sameZones(expected.zones, got.zones));

    // The next frame shows the picture kept then: the reference's too.
    clear();
    EXPECT_TRUE(DrawScene(kSize, kSize));
    const Picture kept = read();
    EXPECT_TRUE(kept.pixels == expected.pixels)
        << "first difference at " << firstDifference(expected, kept);
    ResetScene();
}

} // namespace
