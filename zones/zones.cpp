/*
 * Keeps the zones in one realloc'd block described by a pointer, a count and a capacity. Appending
 * grows a full block, while emptying resets only the count. Swapping exchanges all three, so no
 * zone is copied.
 */
#include "zones.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "utf8.h"

Bouton* btnr = nullptr;
int countbtnr = 0;

namespace {

std::size_t capacity = 0;

// A failed realloc leaves the old block intact, so btnr is assigned only after the check and the
// table survives the exception. Success may move the block, invalidating pointers into it.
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
        // From no storage, the capacities run 256, 512, 1024.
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
    // Enough of the name to see whole the last character that could cross the room's end;
    // bytes that are not UTF-8 are cut where the room ends.
    const std::size_t room = kZoneNameSize - 1;
    // With a room of 151, at most 155 bytes of the name are examined.
    const std::size_t n = Utf8CutLength(name, strnlen(name, room + 4), room);
    std::memcpy(out, name, n);
    out[n] = '\0';
    return out;
}
