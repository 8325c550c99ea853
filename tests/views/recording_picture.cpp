/*
 * Keeps, shows and size checks share one static record, which ForgetPicture resets.
 */
#include "recording_picture.h"

#include "picture.h"

PictureRecord& recordedPicture() {
    static PictureRecord record;
    return record;
}

void KeepPicture(int width, int height) {
    PictureRecord& r = recordedPicture();
    r.kept = true;
    r.width = width;
    r.height = height;
    ++r.keeps;
}

bool PictureCovers(int width, int height) {
    const PictureRecord& r = recordedPicture();
    // Both sides must fit: a kept 500 x 600 covers 400 x 600, not 768 x 768.
    return r.kept && r.width >= width && r.height >= height;
}

void ShowPicture() {
    ++recordedPicture().shows;
}

void ForgetPicture() {
    recordedPicture() = PictureRecord{};
}
