// Stand-in for the kept picture, linked into the layout tests in place of the OpenGL one:
// it remembers what was kept and counts how often it was shown.
#pragma once

struct PictureRecord {
    bool kept = false;
    int width = 0, height = 0; // kept
    int keeps = 0, shows = 0;
};

// What happened since the last ForgetPicture.
PictureRecord& recordedPicture();
