// How a scan weighs and how far it goes: a plain value, read by the command line and
// handed to the scan. The defaults give the weights the README describes.
#pragma once

class ScanRecorder;

struct ScanOptions {
    // Worker threads: 0 for as many as the CPUs this process may run on, and more while
    // they wait on the disk (up to 8 per CPU or 128); N for exactly N; 1 for a plain walk
    // on the calling thread. The tree is the same, in the same order, for any value.
    unsigned threads = 0;
    // A folder on another filesystem than the root's is a leaf weighing its own size.
    bool oneFileSystem = false;
    // A file weighs the space allocated to it on disk instead of its size in bytes.
    bool diskUsage = false;
    // A file with several hard links weighs at its first place in pre-order, 0 elsewhere.
    bool linksOnce = false;
    // Told what the scan reads of each entry (scan_recorder.h); null: nothing is told.
    // Not owned; it must outlive the scan.
    ScanRecorder* recorder = nullptr;
};
