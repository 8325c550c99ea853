// ChooseZoneNode and ChooseZoneName over random zone tables. The node chosen is that of a
// zone strictly containing the point, none only when no zone does (for zones the views can
// register: at most 1.0 wide), it is the zone a restatement of the rule picks, the name is
// that node's (or the default), and the table is left as it was. Names repeat, and one is
// the default text itself, so the checks go by node, not by name alone.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "check.h"
#include "click.h"
#include "zones.h"

namespace {

const char* const unknownZone = "erreur_zone_non_reconnue";

class Input {
  public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return pos_ >= size_; }
    uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    uint16_t word() { return static_cast<uint16_t>(byte() | (byte() << 8)); }
    float raw() {
        uint32_t bits = static_cast<uint32_t>(word()) | (static_cast<uint32_t>(word()) << 16);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// Multiples of 1/128 are exact in a float, so edges and widths built from them carry no
// rounding, and points fall on edges often.
float grid(int steps) {
    return static_cast<float>(steps) / 128.0f;
}

bool contains(const Bouton& z, float x, float y) {
    return z.xmin < x && x < z.xmax && z.ymin < y && y < z.ymax;
}

// The rule restated: the index of the zone chosen, or -1.
int referenceChoice(float x, float y) {
    float bestWidth = 1.0f, bestHeight = 1.0f;
    int best = -1;
    for (int i = 0; i < countbtnr; ++i) {
        const Bouton& z = btnr[i];
        if (!contains(z, x, y)) {
            continue;
        }
        float w = z.xmax - z.xmin, h = z.ymax - z.ymin;
        if (bestWidth >= w || bestHeight >= h) {
            bestWidth = w;
            bestHeight = h;
            best = i;
        }
    }
    return best;
}

std::string nameFor(uint8_t selector, int index) {
    static const char* const pool[] = {"a", "b", "root child", unknownZone, ""};
    uint8_t s = selector % 6;
    return s < 5 ? pool[s] : "z" + std::to_string(index);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    // Views register zones of the drawing space at most 1.0 wide; raw mode drops that
    // (any float, NaN and infinities included) and checks against the rule alone.
    const bool drawable = (in.byte() & 1) == 0;
    float x, y;
    if (drawable) {
        // Half a step off the grid now and then, so points fall inside as well as on edges.
        uint16_t a = in.word(), b = in.word();
        x = grid(a % 257) - 1.0f + ((a & 0x8000) ? 1.0f / 256 : 0.0f);
        y = grid(b % 257) - 1.0f + ((b & 0x8000) ? 1.0f / 256 : 0.0f);
    } else {
        x = in.raw();
        y = in.raw();
    }

    Tree names;
    Tree::SNode* root = names.addRoot("root");
    vider_boutons();
    for (int i = 0; !in.empty() && i < 256; ++i) {
        float xmin, xmax, ymin, ymax;
        if (drawable) {
            xmin = grid(in.byte() % 129) * 2 - 1.0f; // -1 .. 1
            xmax = xmin + grid(in.byte() % 129);     // width 0 .. 1
            ymin = grid(in.byte() % 257) - 1.0f;
            ymax = ymin + grid(in.byte() % 257); // height 0 .. 2
        } else {
            xmin = in.raw();
            xmax = in.raw();
            ymin = in.raw();
            ymax = in.raw();
        }
        stocker_bouton(xmin, xmax, ymin, ymax, root->addChild(nameFor(in.byte(), i).c_str()));
    }
    const std::vector<Bouton> before(btnr, btnr + countbtnr);

    const Tree::SNode* node = ChooseZoneNode(x, y);
    const std::string chosen = ChooseZoneName(x, y);

    FUZZ_CHECK(countbtnr == static_cast<int>(before.size()) &&
                   (before.empty() ||
                    std::memcmp(before.data(), btnr, before.size() * sizeof(Bouton)) == 0),
               "the lookup changed the table");
    const int expected = referenceChoice(x, y);
    FUZZ_CHECK(node == (expected >= 0 ? btnr[expected].node : nullptr),
               "not the zone the rule picks");
    // Names here are short, so the name passed on is the node's whole.
    FUZZ_CHECK(chosen == (node ? node->getName() : unknownZone), "not the chosen node's name");
    if (drawable) {
        bool anyContains = false, chosenContains = false;
        for (int i = 0; i < countbtnr; ++i) {
            if (contains(btnr[i], x, y)) {
                anyContains = true;
                chosenContains = chosenContains || node == btnr[i].node;
            }
        }
        FUZZ_CHECK(anyContains == (expected >= 0), "a containing zone was passed over");
        FUZZ_CHECK(!anyContains || chosenContains, "the node is no containing zone's");
        FUZZ_CHECK(anyContains || node == nullptr, "a node without a containing zone");
    }
    return 0;
}
