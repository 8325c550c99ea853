/*
 * Computes the geometry of two pictures of one tree, and picks a zone under a point. Constructing
 * a Model does all the work: parcours cuts the unit square into nested rectangles, then profmax
 * finds the depth that sets the level step for arbre. Both append to `out`, a call and a zone
 * together, so equal indexes describe the same node. ModelChoice depends on that order, as a later
 * zone can replace an earlier one.
 */
#include "view_model.h"

namespace {

class Model {
  public:
    ViewModel out;

    explicit Model(Tree::SNode* root) {
        parcours(root, 0, 0, 1, 1, 0, 0);
        float depth = profmax(root, 0);
        // A root without children has depth 0, and `pas` would divide by zero.
        if (depth > 0) {
            float pas = 1 / depth;
            arbre(root, 0, -1, 2, pas, -1 + 2 / 2, 0, 0.01f);
        }
    }

  private:
    void parcours(Tree::SNode* node, float x1, float y1, float x2, float y2, float c, int dir) {
        if (node->getNbChild() == 0) {
            return;
        }
        double W = node->weight;
        // The root call cuts along x and every deeper one along y, since the recursion passes 1.
        float s = dir == 0 ? x1 : y1;
        float L = dir == 0 ? x2 - x1 : y2 - y1;
        float e = s;
        for (unsigned i = 0; i < node->getNbChild(); ++i) {
            Tree::SNode* child = node->getChild(static_cast<int>(i));
            if (i > 0) {
                s = e;
            }
            e = W > 0 ? s + (L * child->weight) / W : s;
            // Each sibling steps on from the last, wrapped into range: from 0 the values run 0.6,
            // 0.2, 0.8.
            c = c + 0.6;
            if (c > 1) {
                c = c - 1;
            }
            float l = dir == 0 ? s : x1, b = dir == 0 ? y1 : s;
            float r = dir == 0 ? e : x2, t = dir == 0 ? y2 : e;
            out.calls.push_back({false, l, b, r, t, c});
            out.zones.push_back({l, r, b, t, child->getName()});
            parcours(child, l, b, r, t, c, 1);
        }
    }

    float profmax(Tree::SNode* node, float prof) {
        float result = prof;
        for (unsigned i = 0; i < node->getNbChild(); ++i) {
            float v = profmax(node->getChild(static_cast<int>(i)), prof + 1);
            if (v > result) {
                result = v;
            }
        }
        return result;
    }

    void mark(Tree::SNode* k, float px, float py, float cx, float cy) {
        out.calls.push_back({true, px, py, cx, cy, 0});
        out.zones.push_back({static_cast<float>(cx - 0.1), static_cast<float>(cx + 0.1),
                             static_cast<float>(cy - 0.1), static_cast<float>(cy + 0.1),
                             k->getName()});
    }

    void arbre(Tree::SNode* node, float y, float debut, float largeur, float pas, float px,
               float py, float ecart) {
        double W = node->weight;
        unsigned n = node->getNbChild();
        if (n == 0) {
            return;
        }
        unsigned L = n;
        bool placed = false;
        float start = debut, end = debut;
        for (unsigned i = 0; i < n; ++i) {
            Tree::SNode* k = node->getChild(static_cast<int>(i));
            if (k->getNbChild() == 0) {
                continue;
            }
            if (placed) {
                start = end + ecart;
            }
            end = W > 0 ? start + largeur * k->weight / W : start;
            float cx = start + (end - start) / 2, cy = y - pas;
            mark(k, px, py, cx, cy);
            placed = true;
            L = L - 1;
            arbre(k, cy, start, end - start, pas, cx, cy, ecart);
        }
        // Leaves are spread from the middle of the last folder's slot to the right edge. With
        // debut -1, largeur 2 and one folder of half the weight, the pivot is -0.5; two leaves
        // then step by 0.75, to 0.25 and 1.
        float pivot = placed ? start + (end - start) / 2 : debut;
        placed = false;
        float w = L > 0 ? (debut + largeur - pivot) / static_cast<float>(L) : 0;
        float cx = 0;
        for (unsigned i = 0; i < n; ++i) {
            Tree::SNode* k = node->getChild(static_cast<int>(i));
            if (k->getNbChild() > 0) {
                continue;
            }
            cx = placed ? cx + w : pivot + w;
            mark(k, px, py, cx, y - pas);
            placed = true;
        }
    }
};

} // namespace

ViewModel ModelViews(Tree::SNode* root) {
    return Model(root).out;
}

int ModelChoice(const std::vector<ModelZone>& zones, float x, float y) {
    float bestWidth = 1.0f, bestHeight = 1.0f;
    int best = -1;
    for (std::size_t i = 0; i < zones.size(); ++i) {
        const ModelZone& z = zones[i];
        if (!(z.xmin < x && x < z.xmax && z.ymin < y && y < z.ymax)) {
            continue;
        }
        float w = z.xmax - z.xmin, h = z.ymax - z.ymin;
        // Being no larger in one direction is enough, and ties go to the later zone. A nested
        // treemap zone below the first level has its parent's width, so it wins over the parent.
        if (bestWidth >= w || bestHeight >= h) {
            bestWidth = w;
            bestHeight = h;
            best = static_cast<int>(i);
        }
    }
    return best;
}
