#pragma once

#include "Capture/CaptureMetadata.h"

#include <QImage>

// One cached capture in memory: its record and its image, as they were saved.
struct CacheEntry {
    CaptureMetadata metadata;
    QImage image;
};
