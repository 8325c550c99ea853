#include "zones.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

Bouton* btnr = nullptr;
int countbtnr = 0;

namespace {

std::size_t capacity = 0;

bool isUtf8Continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Length of the prefix of `name` a click passes on: at most the room, never ending
// inside a UTF-8 character. Bytes that are not UTF-8 are cut where the room ends.
std::size_t cutLength(const char* name) {
    const std::size_t room = kZoneNameSize - 1;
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

void resize(std::size_t count) {
    void* moved = std::realloc(btnr, sizeof(Bouton) * count);
    if (!moved) {
        throw std::bad_alloc();
    }
    btnr = static_cast<Bouton*>(moved);
    capacity = count;
}

} // namespace

void ReserveZones(std::size_t count) {
    const std::size_t held = static_cast<std::size_t>(countbtnr);
    const std::size_t wanted = count > held ? count : held;
    if (wanted != capacity && wanted > 0) {
        resize(wanted);
    }
}

void stocker_bouton(float xmin, float xmax, float ymin, float ymax, const Tree::SNode* node) {
    if (static_cast<std::size_t>(countbtnr) == capacity) {
        resize(capacity ? capacity * 2 : 256);
    }
    Bouton& b = btnr[countbtnr];
    b.xmin = xmin;
    b.xmax = xmax;
    b.ymin = ymin;
    b.ymax = ymax;
    b.node = node;
    ++countbtnr;
}

void vider_boutons() {
    countbtnr = 0;
}

void SwapZones(HeldZones& held) {
    std::swap(btnr, held.zones);
    std::swap(countbtnr, held.count);
    std::swap(capacity, held.capacity);
}

void FreeZones(HeldZones& held) {
    std::free(held.zones);
    held = HeldZones{};
}

char* CutZoneName(const char* name, char* out) {
    const std::size_t n = cutLength(name);
    std::memcpy(out, name, n);
    out[n] = '\0';
    return out;
}
