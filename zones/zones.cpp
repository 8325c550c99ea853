#include "zones.h"

#include <cstdlib>
#include <cstring>
#include <new>

Bouton* btnr = nullptr;
int countbtnr = 0;

namespace {

int capacity = 0;

bool isUtf8Continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Length of the stored prefix of `name`: at most the room in `nom`, never ending inside a
// UTF-8 character. Bytes that are not UTF-8 are cut where the room ends.
std::size_t storedLength(const char* name) {
    const std::size_t room = sizeof(Bouton::nom) - 1;
    std::size_t n = strnlen(name, room + 1);
    if (n <= room) {
        return n;
    }
    std::size_t cut = room;
    // A character is at most 4 bytes, so its lead byte is at most 3 places back.
    for (int back = 0; back < 3 && cut > 0 && isUtf8Continuation(name[cut]); ++back) {
        --cut;
    }
    if (isUtf8Continuation(name[cut])) {
        return room; // not UTF-8 here: nothing to keep whole
    }
    return cut;
}

} // namespace

void stocker_bouton(float xmin, float xmax, float ymin, float ymax, const char* name) {
    if (countbtnr == capacity) {
        int grown = capacity ? capacity * 2 : 256;
        void* bigger = std::realloc(btnr, sizeof(Bouton) * static_cast<std::size_t>(grown));
        if (!bigger) {
            throw std::bad_alloc();
        }
        btnr = static_cast<Bouton*>(bigger);
        capacity = grown;
    }
    Bouton& b = btnr[countbtnr];
    b.xmin = xmin;
    b.xmax = xmax;
    b.ymin = ymin;
    b.ymax = ymax;
    std::size_t n = storedLength(name);
    std::memcpy(b.nom, name, n);
    b.nom[n] = '\0';
    ++countbtnr;
}

void vider_boutons() {
    countbtnr = 0;
}
