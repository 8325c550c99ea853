// The scene of the program: the zone table and the drawing are built by the first frame,
// equal zone by zone and call by call to what the per-frame walk of the views gives, and
// later frames show the kept picture without walking the tree.

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "diagram.h"
#include "recording_picture.h"
#include "recording_primitives.h"
#include "scene.h"
#include "treemap.h"
#include "view_trees.h"
#include "zones.h"

namespace {

struct Table {
    std::vector<Bouton> zones;
    std::vector<std::string> names;
};

Table copyTable() {
    Table t{std::vector<Bouton>(btnr, btnr + countbtnr), {}};
    for (int k = 0; k < countbtnr; ++k) {
        t.names.push_back(zoneName(k));
    }
    return t;
}

// The walk every frame used to make: the table emptied, the treemap, the diagram.
Table perFrameWalk() {
    vider_boutons();
    treemap();
    base();
    return copyTable();
}

class SceneOnce : public ViewTestWithParam<int> {
  protected:
    void SetUp() override {
        ViewTest::SetUp();
        ResetScene();
    }
};

TEST_P(SceneOnce, FirstFrameBuildsWhatThePerFrameWalkBuiltLaterFramesWalkNothing) {
    use(makeRandomTree(11, GetParam()));
    const Table walk = perFrameWalk();
    const std::vector<PrimitiveCall> walkCalls = recordedCalls();
    recordedCalls().clear();
    ResetScene();
    EXPECT_EQ(countbtnr, 0) << "before the first frame the table is empty";

    DrawScene(768, 768);
    const Table once = copyTable();
    ASSERT_EQ(once.zones.size(), walk.zones.size());
    for (std::size_t k = 0; k < walk.zones.size(); ++k) {
        const Bouton& a = once.zones[k];
        const Bouton& b = walk.zones[k];
        ASSERT_TRUE(a.xmin == b.xmin && a.xmax == b.xmax && a.ymin == b.ymin && a.ymax == b.ymax)
            << "zone " << k;
        ASSERT_EQ(a.node, b.node) << "zone " << k;
        ASSERT_EQ(once.names[k], walk.names[k]) << "zone " << k;
    }
    ASSERT_EQ(recordedCalls().size(), walkCalls.size());
    for (std::size_t k = 0; k < walkCalls.size(); ++k) {
        const PrimitiveCall& a = recordedCalls()[k];
        const PrimitiveCall& b = walkCalls[k];
        ASSERT_TRUE(a.kind == b.kind && a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 &&
                    a.y2 == b.y2 && a.c == b.c)
            << "call " << k;
    }
    EXPECT_EQ(recordedPicture().keeps, 1);
    EXPECT_EQ(recordedPicture().width, 768);
    EXPECT_EQ(recordedPicture().height, 768);

    // Later frames: the picture, no primitive, the table as it was.
    for (int frame = 0; frame < 3; ++frame) {
        DrawScene(768, 768);
    }
    EXPECT_EQ(recordedCalls().size(), walkCalls.size()) << "a later frame walked the tree";
    EXPECT_EQ(recordedPicture().shows, 3);
    ASSERT_EQ(countbtnr, static_cast<int>(once.zones.size()));
    EXPECT_TRUE(once.zones.empty() ||
                std::memcmp(btnr, once.zones.data(), once.zones.size() * sizeof(Bouton)) == 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SceneOnce, testing::Values(1, 2, 300, 20000));

using SceneVisible = ViewTest;

// A picture kept from a window smaller than the drawing holds only what was visible: when
// more shows, it is drawn again, with the same zones.
TEST_F(SceneVisible, MoreVisibleThanKeptDrawsAgain) {
    use(makeTree("a(p:3,q:3),b:2"));
    ResetScene();
    DrawScene(500, 600);
    const std::size_t once = recordedCalls().size();
    const Table table = copyTable();
    DrawScene(400, 600); // less: the picture does
    EXPECT_EQ(recordedCalls().size(), once);
    EXPECT_EQ(recordedPicture().shows, 1);
    DrawScene(768, 768);
    EXPECT_EQ(recordedCalls().size(), 2 * once);
    EXPECT_EQ(recordedPicture().width, 768);
    EXPECT_EQ(copyTable().names, table.names);
    EXPECT_EQ(countbtnr, static_cast<int>(table.zones.size()));
}

TEST_F(SceneVisible, ResetEmptiesTheTableAndForgetsThePicture) {
    use(makeTree("a:3,b:1"));
    ResetScene();
    DrawScene(768, 768);
    EXPECT_EQ(countbtnr, 4);
    ResetScene();
    EXPECT_EQ(countbtnr, 0);
    EXPECT_FALSE(recordedPicture().kept);
    DrawScene(768, 768);
    EXPECT_EQ(countbtnr, 4);
    EXPECT_EQ(recordedPicture().keeps, 1);
}

} // namespace
