// stocker_bouton with nodes of names of any length and any bytes: each zone keeps its
// edges and its node; the name a click passes on (CutZoneName) is a prefix of the node's
// name of at most 151 bytes; a name that fits is kept whole; a UTF-8 name is cut only
// between characters, as late as the room allows. Earlier zones survive the growth of the
// table, whether or not its size was reserved.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "check.h"
#include "zones.h"

namespace {

constexpr std::size_t room = kZoneNameSize - 1;

bool isContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Strict UTF-8: no overlong form, no surrogate, nothing past U+10FFFF.
bool validUtf8(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t n;
        uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            n = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + n >= s.size()) { // truncated sequence
            return false;
        }
        for (std::size_t k = 1; k <= n; ++k) {
            unsigned char d = static_cast<unsigned char>(s[i + k]);
            if (!isContinuation(d)) {
                return false;
            }
            cp = (cp << 6) | (d & 0x3F);
        }
        if ((n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += n + 1;
    }
    return true;
}

// The longest prefix of a valid UTF-8 `name` that fits and ends between characters.
std::size_t boundaryCut(const std::string& name) {
    std::size_t cut = room;
    while (cut > 0 && isContinuation(static_cast<unsigned char>(name[cut]))) {
        --cut;
    }
    return cut;
}

struct Zone {
    float edges[4];
    std::string name;
};

// Input: zones one after the other, each 16 bytes of edges then its name up to a 0xFF
// byte or the end. NULs inside a name are dropped: names are C strings.
std::vector<Zone> readZones(const uint8_t* data, size_t size) {
    std::vector<Zone> zones;
    size_t pos = 0;
    while (pos + sizeof(Zone::edges) <= size && zones.size() < 64) {
        Zone z;
        std::memcpy(z.edges, data + pos, sizeof z.edges);
        pos += sizeof z.edges;
        while (pos < size && data[pos] != 0xFF) {
            if (data[pos] != 0) {
                z.name += static_cast<char>(data[pos]);
            }
            ++pos;
        }
        ++pos;
        zones.push_back(z);
    }
    return zones;
}

bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<Zone> zones = readZones(data, size);
    Tree names;
    Tree::SNode* root = names.addRoot("root");
    std::vector<const Tree::SNode*> nodes;
    for (const Zone& z : zones) {
        nodes.push_back(root->addChild(z.name.c_str()));
    }
    // Three rounds: the second runs on the storage the first left behind, the third on
    // storage reserved for fewer zones than it registers.
    for (int round = 0; round < 3; ++round) {
        vider_boutons();
        FUZZ_CHECK(countbtnr == 0, "not empty after vider_boutons");
        if (round == 2) {
            ReserveZones(zones.size() / 2);
        }
        for (std::size_t i = 0; i < zones.size(); ++i) {
            const Zone& z = zones[i];
            stocker_bouton(z.edges[0], z.edges[1], z.edges[2], z.edges[3], nodes[i]);
        }
        FUZZ_CHECK(countbtnr == static_cast<int>(zones.size()), "not one record per zone");
        for (std::size_t i = 0; i < zones.size(); ++i) {
            const Bouton& b = btnr[i];
            const Zone& z = zones[i];
            FUZZ_CHECK(sameBits(b.xmin, z.edges[0]) && sameBits(b.xmax, z.edges[1]) &&
                           sameBits(b.ymin, z.edges[2]) && sameBits(b.ymax, z.edges[3]),
                       "edges not kept");
            FUZZ_CHECK(b.node == nodes[i], "node not kept");
            char cut[kZoneNameSize + 1];
            cut[kZoneNameSize] = 'X'; // must survive: the cut writes kZoneNameSize at most
            CutZoneName(b.node->getName(), cut);
            FUZZ_CHECK(cut[kZoneNameSize] == 'X', "the cut wrote past its room");
            std::size_t stored = strnlen(cut, kZoneNameSize);
            FUZZ_CHECK(stored <= room, "name not NUL-terminated within its room");
            FUZZ_CHECK(z.name.compare(0, stored, cut, stored) == 0 && stored <= z.name.size(),
                       "not a prefix of the name");
            if (z.name.size() <= room) {
                FUZZ_CHECK(stored == z.name.size(), "a name that fits is not kept whole");
            } else if (validUtf8(z.name)) {
                FUZZ_CHECK(stored == boundaryCut(z.name),
                           "UTF-8 name not cut at the last character boundary that fits");
                FUZZ_CHECK(validUtf8(std::string(cut, stored)), "cut made invalid UTF-8");
            }
        }
    }
    return 0;
}
